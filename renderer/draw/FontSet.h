#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "renderer/RenderOptions.h"
#include "renderer/draw/FaceCache.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct _FcPattern;
struct _FcFontSet;
struct _FcCharSet;
struct hb_font_t;

namespace rasterline {

// A glyph rendered to 8-bit coverage (0 = nothing, 255 = full ink).
struct GlyphBitmap {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    double advance = 0;                // unhinted advance in pixels
    std::vector<std::uint8_t> pixels;  // rows * width, no padding
};

// A glyph of one face: which face and which glyph in it.
struct FaceGlyph {
    int face = 0;
    std::uint32_t glyph = 0;
};

// A character drawn alone: its face and glyph, and the rendered bitmap.
struct CharGlyph {
    FaceGlyph fg;
    const GlyphBitmap *bitmap = nullptr;
};

// The faces of one rendering: the primary face the options ask for (a
// family with its weight and slant, or a face file; without one, the
// standard fixed-pitch face or fontconfig's fixed-pitch substitute), at the
// options' size and resolution, and, found only when a character is missing
// from it, fontconfig's fallback faces. Holds the cache of rendered glyphs;
// kept across the files of a many-files worker or a --serve converter.
class FontSet {
public:
    // The face the options ask for (family, weight, slant), at their size
    // and resolution.
    explicit FontSet(const RenderOptions &options = RenderOptions());
    ~FontSet();
    FontSet(const FontSet &) = delete;
    FontSet &operator=(const FontSet &) = delete;

    // Resolves and loads the primary face; false when no face can be had.
    // The face remembered by the face cache is used while nothing it
    // depends on has changed; fontconfig is then loaded only when a
    // character needs a fallback face.
    bool open();
    // After a failed open(): the family asked for is not installed.
    bool familyMissing() const { return m_familyMissing; }
    // The family has no face of the weight and slant asked for.
    bool styleMissing() const { return m_styleMissing; }
    // After a failed open(): the face file given cannot be used.
    bool fileUnusable() const { return m_fileUnusable; }
    // Whether open() took the face from the cache.
    bool openedFromCache() const { return m_fromCache; }
    // Writes the fallback faces found through fontconfig in this run into
    // the face cache, so the next run finds them without fontconfig.
    void rememberFallbacks();

    double ppem() const { return m_ppem; }
    double cellWidth() const { return m_cellWidth; }
    double lineHeight() const { return m_lineHeight; }
    double ascender() const { return m_ascender; }
    const std::string &primaryFile() const { return m_faces.front().file; }

    // The face and glyph that draw a code point: the primary face when it has
    // the character, else the first fallback face that has it, else the
    // primary face's missing-glyph box.
    FaceGlyph lookup(char32_t cp);
    // True when the face has a glyph for the code point.
    bool faceHas(int face, char32_t cp);

    const GlyphBitmap &glyph(FaceGlyph fg);
    // The glyph for a character drawn alone (the fast path).
    const CharGlyph &glyphForChar(char32_t cp);

    hb_font_t *hbFont(int face);

private:
    struct Face {
        std::string file;
        int index = 0;
        FT_Face ft = nullptr;
        hb_font_t *hb = nullptr;
        void *data = nullptr;  // the face file, mapped into memory
        std::size_t size = 0;
    };

    int loadFace(const std::string &file, int index);
    int fallbackFace(char32_t cp);
    // The fallback the cache remembers for a code point: the face, -1 when
    // no face has it; nothing when it is not remembered (or unusable).
    std::optional<int> cachedFallback(char32_t cp);
    // Loads fontconfig's configuration and resolves the primary face's
    // pattern, once; false when fontconfig gives none.
    bool resolveWithFontconfig();
    // The size of the cell and the lines from the primary face.
    bool measureCell();

    FT_Library m_library = nullptr;
    std::vector<Face> m_faces;
    _FcPattern *m_pattern = nullptr;
    _FcFontSet *m_fallbacks = nullptr;
    bool m_fallbacksLoaded = false;
    bool m_fromCache = false;
    double m_pointSize;
    double m_dpi;
    std::string m_family;
    int m_weight;
    int m_slant;
    bool m_familyMissing = false;
    bool m_styleMissing = false;
    std::string m_fontFile;
    bool m_fileUnusable = false;
    FaceCache m_cacheFile;
    std::optional<CacheEntry> m_cache;  // what the cache file holds, or will
    bool m_cacheChanged = false;
    std::unordered_map<char32_t, FaceGlyph> m_charMap;
    std::unordered_map<std::uint64_t, std::unique_ptr<GlyphBitmap>> m_glyphs;
    std::vector<CharGlyph> m_lowChars;  // glyphForChar cache below U+0800
    std::unordered_map<char32_t, CharGlyph> m_highChars;
    double m_ppem = 0, m_cellWidth = 0, m_lineHeight = 0, m_ascender = 0;
};

}  // namespace rasterline
