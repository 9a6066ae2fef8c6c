/*
 * Holds the faces a conversion draws with and the per-character lookups into them. open comes
 * first and loads the primary face, which stays at index 0 of m_faces. It comes from a given face
 * file, from the face cache, or from a fontconfig match that is then recorded in the cache.
 * measureCell derives line height, ascender and cell width from that face. A character the primary
 * face lacks goes to a fallback face, taken from the cached choice or else from fontconfig's
 * sorted list. New choices join the cache entry until rememberFallbacks writes them. glyphForChar
 * memoises each character's lookup and rendered bitmap, hbFont makes a HarfBuzz font per face on
 * demand, and the destructor releases faces, fontconfig objects and the FreeType library.
 */
#include "renderer/draw/FontSet.h"

#include "renderer/draw/FaceCache.h"
#include "renderer/draw/FontconfigDependencies.h"
#include "util/posix/RegularFile.h"

#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb-ft.h>
#include FT_ADVANCES_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

using glyphpress::openRegularFile;
using glyphpress::UniqueFd;

namespace rasterline {

namespace {

// Characters below U+0800 get a slot in a vector of this size; higher ones go to a map.
constexpr char32_t kLowCharLimit = 0x800;

bool isFixedPitch(FcPattern *p)
{
    int spacing = FC_PROPORTIONAL;
    if (FcPatternGetInteger(p, FC_SPACING, 0, &spacing) != FcResultMatch)
        return false;
    // Only mono or charcell spacing counts; a face with no spacing value is not taken as
    // fixed-pitch.
    return spacing == FC_MONO || spacing == FC_CHARCELL;
}

// Whether a matched face is of the weight and slant asked for, near enough
// that it reads as that style.
bool hasStyle(FcPattern *match, int weight, int slant)
{
    int matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
    FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
    // Weights within 20 match, so regular (80) passes against book (75) or medium (100) but not
    // against bold (200); for slant only roman versus not roman matters.
    return std::abs(matchedWeight - weight) <= 20 && (matchedSlant == FC_SLANT_ROMAN) == (slant == FC_SLANT_ROMAN);
}

FcPattern *matchFamily(const char *family, double pointSize, double dpi, int weight = FC_WEIGHT_REGULAR,
                       int slant = FC_SLANT_ROMAN)
{
    FcPattern *pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddDouble(pat, FC_SIZE, pointSize);
    FcPatternAddDouble(pat, FC_DPI, dpi);
    FcPatternAddInteger(pat, FC_WEIGHT, weight);
    FcPatternAddInteger(pat, FC_SLANT, slant);
    // Configuration substitution, then default substitution, must run before the match; the caller
    // owns the returned pattern, or gets null.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern *match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    return match;
}

}  // namespace

namespace {

// The face cache's variant for what the options ask: none for the
// defaults, so the two-argument call keeps its entry.
std::string cacheVariant(const RenderOptions &o)
{
    // A default-constructed RenderOptions supplies the defaults to compare against.
    const RenderOptions standard;
    if (o.pointSize == standard.pointSize && o.dpi == standard.dpi && o.family.empty() && o.weight == standard.weight
        && o.slant == standard.slant)
        return std::string();
    char text[96];
    // %.17g writes each double exactly, so two different sizes never share a key.
    std::snprintf(text, sizeof text, "size=%.17g\tdpi=%.17g\tweight=%d\tslant=%d\tfamily=", o.pointSize, o.dpi,
                  o.weight, o.slant);
    return text + o.family + "\t";
}

// Whether a match is of the family asked for, or the family is one of
// fontconfig's generic names, which every match answers.
bool isOfFamily(FcPattern *match, const std::string &family)
{
    // A generic name is accepted without looking at the match's family names.
    static constexpr const char *kGeneric[] = {"monospace", "mono",    "sans-serif", "sans",
                                               "serif",     "cursive", "fantasy",    "system-ui"};
    for (const char *g : kGeneric)
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8 *>(g), reinterpret_cast<const FcChar8 *>(family.c_str()))
            == 0)
            return true;
    FcChar8 *name = nullptr;
    // A match may carry several family names; any one equal to the request, ignoring case, will
    // do.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8 *>(family.c_str())) == 0)
            return true;
    return false;
}

}  // namespace

// Only keeps the settings; nothing is loaded until open. A given face file leaves the cache path
// empty, so load and store do nothing.
FontSet::FontSet(const RenderOptions &options)
    : m_pointSize(options.pointSize), m_dpi(options.dpi), m_family(options.family), m_weight(options.weight),
      m_slant(options.slant), m_fontFile(options.fontFile),
      // A face file given by path is loaded as it is: nothing to remember.
      m_cacheFile(options.fontFile.empty() ? FaceCache::defaultPath() : std::string(), cacheVariant(options)),
      m_lowChars(kLowCharLimit)
{
}

FontSet::~FontSet()
{
    for (Face &f : m_faces) {
        if (f.hb)
            hb_font_destroy(f.hb);
        if (f.ft)
            FT_Done_Face(f.ft);
        if (f.data)
            ::munmap(f.data, f.size);
    }
    if (m_fallbacks)
        FcFontSetDestroy(m_fallbacks);
    if (m_pattern)
        FcPatternDestroy(m_pattern);
    if (m_library)
        FT_Done_FreeType(m_library);
}

int FontSet::loadFace(const std::string &file, int index)
{
    // Each file and index pair is loaded once and later asks return the earlier slot; the first
    // face loaded takes index 0, which open relies on.
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i].file == file && m_faces[i].index == index)
            return static_cast<int>(i);
    // The file a cache names may have been replaced by a FIFO or a device
    // since: only a regular file is opened, without ever blocking.
    struct stat st;
    const UniqueFd fd = openRegularFile(file.c_str(), st);
    // A file that cannot be opened as a regular file, or is empty, gives -1.
    if (!fd || st.st_size <= 0)
        return -1;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // The mapping stays alive as long as the face, since FreeType reads a memory face from it; the
    // descriptor is closed when fd goes out of scope.
    void *data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED)
        return -1;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(m_library, static_cast<const FT_Byte *>(data), static_cast<FT_Long>(size), index, &ft)
        != 0) {
        ::munmap(data, size);
        return -1;
    }
    // Faces without outlines are rejected; the size is in 26.6 fixed point, so 10 points becomes
    // 640.
    if (!FT_IS_SCALABLE(ft)
        || FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(m_pointSize * 64), static_cast<FT_UInt>(m_dpi),
                            static_cast<FT_UInt>(m_dpi))
               != 0) {
        FT_Done_Face(ft);
        ::munmap(data, size);
        return -1;
    }
    // With the Unicode charmap selected, FT_Get_Char_Index takes code points.
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    m_faces.push_back(Face{file, index, ft, nullptr, data, size});
    return static_cast<int>(m_faces.size() - 1);
}

bool FontSet::resolveWithFontconfig()
{
    // A successful match is kept and reused; after a failure the next call tries again.
    if (m_pattern)
        return true;
    if (!FcInit())
        return false;
    FcPattern *match = nullptr;
    if (!m_family.empty()) {
        // The face the user named: another family in its place is no answer.
        match = matchFamily(m_family.c_str(), m_pointSize, m_dpi, m_weight, m_slant);
        // m_familyMissing and m_styleMissing record why no face was chosen.
        if (match && !isOfFamily(match, m_family)) {
            FcPatternDestroy(match);
            match = nullptr;
            m_familyMissing = true;
        }
    } else {
        // The standard family, in the style asked for.
        match = matchFamily("Lucida Console", m_pointSize, m_dpi, m_weight, m_slant);
        // Lucida Console is kept only when it is fixed-pitch; otherwise the generic monospace
        // family is asked for.
        if (!match || !isFixedPitch(match)) {
            if (match)
                FcPatternDestroy(match);
            match = matchFamily("monospace", m_pointSize, m_dpi, m_weight, m_slant);
        }
    }
    // Nor is another style: "Bold" from a family without a bold face would
    // draw the regular one. Book and regular, or semibold and bold, are
    // close enough; italic and oblique are both slanted.
    if (match && !hasStyle(match, m_weight, m_slant)) {
        FcPatternDestroy(match);
        match = nullptr;
        m_styleMissing = true;
    }
    m_pattern = match;
    return m_pattern != nullptr;
}

bool FontSet::open()
{
    if (FT_Init_FreeType(&m_library) != 0)
        return false;
    if (!m_fontFile.empty()) {
        // A given face file must load as the first face, index 0; otherwise m_fileUnusable is set
        // and open fails.
        if (loadFace(m_fontFile, 0) != 0) {
            m_fileUnusable = true;
            return false;
        }
        return measureCell();
    }
    m_cache = m_cacheFile.load();
    // The cached primary face must load into index 0; if it cannot, the entry is dropped and
    // fontconfig chooses afresh.
    if (m_cache && loadFace(m_cache->primary.file, m_cache->primary.index) == 0) {
        m_fromCache = true;
    } else {
        m_cache.reset();
        if (!resolveWithFontconfig())
            return false;
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetString(m_pattern, FC_FILE, 0, &file) != FcResultMatch)
            return false;
        FcPatternGetInteger(m_pattern, FC_INDEX, 0, &index);
        const std::string path(reinterpret_cast<const char *>(file));
        if (loadFace(path, index) != 0)
            return false;
        m_cacheFile.makeFolder();  // before the state it changes is recorded
        const FontconfigDependencies deps = collectFontconfigDependencies(path);
        // A new entry starts with no fallbacks; lookup adds them as characters are met.
        m_cache = CacheEntry{{path, index}, {}, FaceCache::dependencyLines(deps.paths), deps.workingFolder};
        // A failed store is ignored: the face is loaded, and the run only goes without a cache
        // next time.
        m_cacheFile.store(*m_cache);
    }

    return measureCell();
}

bool FontSet::measureCell()
{
    FT_Face ft = m_faces[0].ft;
    // Pixels per em: 12 points at 96 dpi gives 16.
    m_ppem = m_pointSize * m_dpi / 72.0;
    const double scale = m_ppem / ft->units_per_EM;
    m_lineHeight = ft->height * scale;
    m_ascender = ft->ascender * scale;
    // The cell: the advance of the digit zero (every glyph of a fixed-pitch face has it).
    m_cellWidth = m_ppem * 0.6;
    // 0.6 em stands when the face has no zero or no advance for it, e.g. 9.6 pixels at 16 ppem; an
    // advance of 1229 of 2048 units at 16 ppem also gives 9.6.
    FT_UInt zero = FT_Get_Char_Index(ft, '0');
    FT_Fixed advance = 0;
    if (zero && FT_Get_Advance(ft, zero, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0)
        m_cellWidth = advance * scale;
    // A zero line height or cell width makes open fail.
    return m_lineHeight > 0 && m_cellWidth > 0;
}

bool FontSet::faceHas(int face, char32_t cp)
{
    return FT_Get_Char_Index(m_faces[face].ft, cp) != 0;
}

int FontSet::fallbackFace(char32_t cp)
{
    // The flag is set first, so the sorted list is built at most once per FontSet and a failure is
    // not retried for later characters.
    if (!m_fallbacksLoaded) {
        m_fallbacksLoaded = true;
        if (!resolveWithFontconfig())
            return -1;
        FcResult result;
        FcPattern *pat = FcPatternDuplicate(m_pattern);
        // The sort starts from a copy of the primary pattern without its charset, file and index;
        // FcFalse keeps every sorted face in the list.
        FcPatternDel(pat, FC_CHARSET);
        FcPatternDel(pat, FC_FILE);
        FcPatternDel(pat, FC_INDEX);
        m_fallbacks = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
        FcPatternDestroy(pat);
    }
    if (!m_fallbacks)
        return -1;
    for (int i = 0; i < m_fallbacks->nfont; ++i) {
        FcPattern *font = m_fallbacks->fonts[i];
        FcCharSet *cs = nullptr;
        // Faces are tried in fontconfig's order; the first whose charset has the character, that
        // is neither colour nor unscalable, loads, and whose own charmap also has it is chosen.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, cp))
            continue;
        FcBool color = FcFalse;
        if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color)
            continue;  // colour glyphs would break the black-on-white picture
        FcBool scalable = FcTrue;
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
            continue;
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        int face = loadFace(reinterpret_cast<const char *>(file), index);
        if (face >= 0 && faceHas(face, cp))
            return face;
    }
    return -1;
}

std::optional<int> FontSet::cachedFallback(char32_t cp)
{
    if (!m_cache)
        return std::nullopt;
    // Three outcomes: no record (nullopt, ask fontconfig), a record that no face has it (-1), or
    // the recorded face, checked again since its file may have changed.
    const auto it = m_cache->fallbacks.find(cp);
    if (it == m_cache->fallbacks.end())
        return std::nullopt;
    if (!it->second)
        return -1;
    const int face = loadFace(it->second->file, it->second->index);
    if (face < 0 || !faceHas(face, cp))
        return std::nullopt;  // not what it was: ask fontconfig
    return face;
}

void FontSet::rememberFallbacks()
{
    // Writes only when lookup has added a choice since the last store.
    if (m_cache && m_cacheChanged)
        m_cacheFile.store(*m_cache);
    m_cacheChanged = false;
}

FaceGlyph FontSet::lookup(char32_t cp)
{
    // Each code point is resolved once per FontSet.
    auto it = m_charMap.find(cp);
    if (it != m_charMap.end())
        return it->second;
    FaceGlyph fg;
    // The primary face always wins when it has the character.
    FT_UInt gi = FT_Get_Char_Index(m_faces[0].ft, cp);
    if (gi) {
        fg = {0, gi};
    } else {
        std::optional<int> face = cachedFallback(cp);
        if (!face) {
            face = fallbackFace(cp);
            // Only a fontconfig answer is added, including the answer that no face has it, and
            // only while the entry holds fewer than kMaxFallbacks choices; without a cache entry
            // nothing is recorded.
            if (m_cache && m_cache->fallbacks.size() < FaceCache::kMaxFallbacks) {
                std::optional<CachedFace> chosen;
                if (*face >= 0)
                    chosen = CachedFace{m_faces[*face].file, m_faces[*face].index};
                m_cache->fallbacks[cp] = chosen;
                m_cacheChanged = true;
            }
        }
        // When no face has the character, fg stays as default-constructed.
        if (*face >= 0)
            fg = {*face, FT_Get_Char_Index(m_faces[*face].ft, cp)};
    }
    m_charMap.emplace(cp, fg);
    return fg;
}

const GlyphBitmap &FontSet::glyph(FaceGlyph fg)
{
    // Face index in the high 32 bits, glyph index in the low, so glyph 5 of face 0 and glyph 5 of
    // face 1 are separate entries.
    const std::uint64_t key = (std::uint64_t(fg.face) << 32) | fg.glyph;
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end())
        return *it->second;
    auto g = std::make_unique<GlyphBitmap>();
    FT_Face ft = m_faces[fg.face].ft;
    // A glyph that fails to load is stored as an empty bitmap, so it is not tried again.
    if (FT_Load_Glyph(ft, fg.glyph, FT_LOAD_DEFAULT) == 0) {
        FT_GlyphSlot slot = ft->glyph;
        // linearHoriAdvance is 16.16 fixed point: 655360 is 10 pixels.
        g->advance = slot->linearHoriAdvance / 65536.0;
        // Bitmap glyphs are already rendered; outlines are rendered to 8-bit coverage here.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP)
            FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap &bm = slot->bitmap;
        g->left = slot->bitmap_left;
        g->top = slot->bitmap_top;
        g->width = static_cast<int>(bm.width);
        g->rows = static_cast<int>(bm.rows);
        g->pixels.assign(static_cast<std::size_t>(g->width) * g->rows, 0);
        for (int y = 0; y < g->rows; ++y) {
            // pitch is the byte length of one source row and can be larger than the width.
            const unsigned char *src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            std::uint8_t *dst = g->pixels.data() + static_cast<std::size_t>(y) * g->width;
            for (int x = 0; x < g->width; ++x) {
                switch (bm.pixel_mode) {
                case FT_PIXEL_MODE_MONO:
                    // One bit per pixel, the most significant bit first.
                    dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                    break;
                case FT_PIXEL_MODE_BGRA:
                    dst[x] = src[x * 4 + 3];  // coverage of a colour glyph, drawn in black
                    break;
                case FT_PIXEL_MODE_GRAY:
                    dst[x] = src[x];
                    break;
                default:
                    dst[x] = 0;
                }
            }
        }
    }
    // The reference stays valid while the map grows, since the bitmap lives on the heap and the
    // map holds only its owner.
    const GlyphBitmap &ref = *g;
    m_glyphs.emplace(key, std::move(g));
    return ref;
}

const CharGlyph &FontSet::glyphForChar(char32_t cp)
{
    // A null bitmap marks a slot not filled yet.
    CharGlyph &slot = cp < kLowCharLimit ? m_lowChars[cp] : m_highChars[cp];
    if (!slot.bitmap) {
        slot.fg = lookup(cp);
        slot.bitmap = &glyph(slot.fg);
    }
    return slot;
}

hb_font_t *FontSet::hbFont(int face)
{
    Face &f = m_faces[face];
    if (!f.hb) {
        f.hb = hb_ft_font_create_referenced(f.ft);
        // The HarfBuzz font loads glyphs without hinting.
        hb_ft_font_set_load_flags(f.hb, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
    }
    return f.hb;
}

}  // namespace rasterline
