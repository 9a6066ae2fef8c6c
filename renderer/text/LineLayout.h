#pragma once

#include "renderer/draw/FontSet.h"
#include "renderer/text/CharProps.h"

#include <fribidi.h>
#include <harfbuzz/hb.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace rasterline {

// One glyph placed on a line: its pen position in pixels from the image's
// left edge, and its offset above the baseline.
struct PlacedGlyph {
    FaceGlyph fg;
    const GlyphBitmap *bitmap;
    double x;
    double rise;
};

// Lays out the lines of the text on the fixed-pitch grid. Every character
// owns its cells (two for East Asian Wide and Fullwidth, none for controls and
// marks), tabs reach the next stop (every eight cells unless told), and the layout never
// depends on the glyphs drawn, so measuring (CharProps) and drawing agree.
//
// Segments between tabs made only of simple characters take the fast path:
// one cached glyph per character, centred in its cells. Other segments are
// ordered by the bidirectional algorithm, split into runs of one level, face
// and script, and shaped with HarfBuzz; each cluster is centred in the cells
// of its characters.
class LineLayout {
public:
    // padding: the room left of the text, in pixels; below 0, one sixth of
    // an em. tabCells: the cells between tab stops.
    explicit LineLayout(FontSet &fonts, double padding = -1, std::uint64_t tabCells = kTabCells);
    ~LineLayout();
    LineLayout(const LineLayout &) = delete;
    LineLayout &operator=(const LineLayout &) = delete;

    // Left padding of the layout: one sixth of an em unless given.
    double padding() const { return m_padding; }

    // The glyphs of one line (without its line break), valid until the next call.
    const std::vector<PlacedGlyph> &layout(std::string_view line);

private:
    // A segment on the complex path: its code points and what the layout
    // learns of each, step by step.
    struct ComplexSegment {
        std::vector<FriBidiChar> chars;
        std::vector<std::uint64_t> cellsBefore;  // cells before each character, and in all (n + 1)
        std::vector<int> faces;
        std::vector<hb_script_t> scripts;
        std::vector<FriBidiLevel> levels;
    };
    // Characters of one level, face and script, shaped together.
    struct Run {
        std::size_t start;
        std::size_t length;
        int face;
        FriBidiLevel level;
        hb_script_t script;
    };

    // Each lays out one segment from a column and returns the column after it.
    std::uint64_t layoutSimple(std::string_view segment, std::uint64_t column);
    std::uint64_t layoutComplex(std::string_view segment, std::uint64_t column);

    // The steps of the complex path, in order: decode, faces and scripts,
    // bidirectional levels, runs, visual order, shaping.
    static ComplexSegment decode(std::string_view segment);
    void assignFacesAndScripts(ComplexSegment &text);
    static void assignBidiLevels(ComplexSegment &text);
    static std::vector<Run> cutRuns(const ComplexSegment &text);
    static void orderVisually(std::vector<Run> &runs);
    // Places the glyphs of one run from a column; returns the column after it.
    std::uint64_t shapeRun(const ComplexSegment &text, const Run &run, std::uint64_t column);
    double columnX(std::uint64_t column) const { return m_padding + double(column) * m_cell; }

    FontSet &m_fonts;
    double m_padding;
    double m_cell;
    std::uint64_t m_tabCells;
    std::vector<PlacedGlyph> m_glyphs;
    hb_buffer_t *m_buffer = nullptr;
};

}  // namespace rasterline
