#pragma once

#include "util/look/LookOptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rasterline {

// A colour with its opacity, 8 bits each.
struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Colour &) const = default;
};

// Room around the text, in pixels, in CSS order.
struct Margins {
    double top = 0, right = 0, bottom = 0, left = 0;
};

// What a conversion may be told to do differently: one struct that travels
// from the command line into the drawing. The defaults are the picture of
// the two-argument call: 10 points at 96 dpi, black on opaque white, one
// sixth of an em on the left and right.
struct RenderOptions {
    static constexpr double kPointSize = glyphpress::look::kStandardPoints;
    static constexpr double kDpi = glyphpress::look::kDpi.standard;

    double pointSize = kPointSize;
    double dpi = kDpi;
    // The face by family, as --font names it ("DejaVu Sans Mono"), with
    // fontconfig's weight and slant; an empty family is the standard face.
    std::string family;
    int weight = 80;              // FC_WEIGHT_REGULAR
    int slant = 0;                // FC_SLANT_ROMAN
    std::string fontDescription;  // the option's text, for messages
    std::string fontFile;         // a face file that need not be installed; empty: by family
    Colour foreground = {0, 0, 0, 255};
    Colour background = {255, 255, 255, 255};
    std::optional<Margins> margins;  // none: the default room
    std::uint64_t columns = 0;       // lines longer than this many cells are wrapped; 0: none
    bool wrapWords = true;           // at the last space that fits, else at any character
    bool grey = false;               // an 8-bit greyscale PNG (both colours grey)
    std::uint64_t tabCells = glyphpress::look::kTabWidth.standard;  // the cells between tab stops
    bool lineNumbers = false;        // each line of the text numbered in a gutter at the left
    // Pictures of at most pageLines lines (as drawn) and at most pageHeight
    // pixels (whole lines, at least one), instead of one; 0: no such bound.
    std::uint64_t pageLines = 0;
    std::uint32_t pageHeight = 0;
    // How many threads one conversion may use in all, the drawing one among
    // them (not an option: RASTERLINE_THREADS, or a many-files worker's
    // share of the processors); 0: the PNG writer's own choice.
    unsigned threads = 0;

    bool paged() const { return pageLines != 0 || pageHeight != 0; }

    // The pixels per em the size and resolution give.
    double ppem() const { return pointSize * dpi / 72.0; }
    // The face's size in pixels that may be asked for: below one pixel
    // nothing can be drawn, and above this a glyph's bitmap alone costs tens
    // of megabytes and seconds (1000 points at 96 dpi is 1333 pixels; at
    // 300 dpi, 4167).
    static constexpr double kMinPpem = 1.0;
    static constexpr double kMaxPpem = 5000.0;
    // The room around the text: the margins given, else one sixth of an em
    // on the left and right.
    Margins room() const
    {
        if (margins)
            return *margins;
        const double side = ppem() / 6.0;
        return {0, side, 0, side};
    }
};

}  // namespace rasterline
