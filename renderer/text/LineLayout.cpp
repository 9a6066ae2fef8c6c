#include "renderer/text/LineLayout.h"

#include "renderer/text/CharProps.h"
#include "renderer/text/TextDecoder.h"

#include <fribidi.h>
#include <harfbuzz/hb.h>

#include <algorithm>

namespace rasterline {

namespace {

bool isSimpleSegment(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (charPropsSlow(nextCodePoint(p)).complex)
            return false;
    }
    return true;
}

bool isWeakScript(hb_script_t s)
{
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

}  // namespace

LineLayout::LineLayout(FontSet &fonts, double padding, std::uint64_t tabCells)
    : m_fonts(fonts), m_padding(padding >= 0 ? padding : fonts.ppem() / 6.0), m_cell(fonts.cellWidth()),
      m_tabCells(tabCells)
{
}

LineLayout::~LineLayout()
{
    if (m_buffer)
        hb_buffer_destroy(m_buffer);
}

const std::vector<PlacedGlyph> &LineLayout::layout(std::string_view line)
{
    m_glyphs.clear();
    std::uint64_t column = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == '\t') {
            column = nextTabStop(column, m_tabCells);
            ++pos;
            continue;
        }
        std::size_t end = line.find('\t', pos);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view segment = line.substr(pos, end - pos);
        column = isSimpleSegment(segment) ? layoutSimple(segment, column) : layoutComplex(segment, column);
        pos = end;
    }
    return m_glyphs;
}

std::uint64_t LineLayout::layoutSimple(std::string_view segment, std::uint64_t column)
{
    const auto *p = reinterpret_cast<const unsigned char *>(segment.data());
    const auto *end = p + segment.size();
    while (p < end) {
        const char32_t cp = nextCodePoint(p);
        const CharProps props = charProps(cp);
        if (props.cells == 0)
            continue;  // controls take no room and draw nothing
        if (cp != ' ') {
            const CharGlyph &g = m_fonts.glyphForChar(cp);
            const double room = props.cells * m_cell;
            m_glyphs.push_back({g.fg, g.bitmap, columnX(column) + (room - g.bitmap->advance) / 2, 0});
        }
        column += props.cells;
    }
    return column;
}

std::uint64_t LineLayout::layoutComplex(std::string_view segment, std::uint64_t column)
{
    ComplexSegment text = decode(segment);
    assignFacesAndScripts(text);
    assignBidiLevels(text);
    std::vector<Run> runs = cutRuns(text);
    orderVisually(runs);
    std::uint64_t pen = column;
    for (const Run &run : runs)
        pen = shapeRun(text, run, pen);
    // The segment owns the cells of all its characters, whatever the shaper
    // made of them.
    return column + text.cellsBefore.back();
}

LineLayout::ComplexSegment LineLayout::decode(std::string_view segment)
{
    ComplexSegment text;
    text.chars.reserve(segment.size());
    const auto *p = reinterpret_cast<const unsigned char *>(segment.data());
    const auto *end = p + segment.size();
    while (p < end)
        text.chars.push_back(nextCodePoint(p));
    return text;
}

void LineLayout::assignFacesAndScripts(ComplexSegment &text)
{
    const std::size_t n = text.chars.size();
    text.cellsBefore.assign(n + 1, 0);
    text.faces.assign(n, 0);
    text.scripts.assign(n, HB_SCRIPT_COMMON);
    hb_unicode_funcs_t *ufuncs = hb_unicode_funcs_get_default();
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t cp = text.chars[i];
        const CharProps props = charProps(cp);
        text.cellsBefore[i + 1] = text.cellsBefore[i] + props.cells;
        const FaceGlyph fg = m_fonts.lookup(cp);
        // Marks and format characters stay in the face of their base, so
        // that they are shaped together with it.
        if (i > 0 && props.cells == 0 && (fg.glyph == 0 || m_fonts.faceHas(text.faces[i - 1], cp)))
            text.faces[i] = text.faces[i - 1];
        else
            text.faces[i] = fg.face;
        text.scripts[i] = hb_unicode_script(ufuncs, cp);
    }
    // Characters of no script of their own take the script around them.
    hb_script_t last = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < n; ++i) {
        if (isWeakScript(text.scripts[i]))
            text.scripts[i] = last;
        else
            last = text.scripts[i];
    }
    last = HB_SCRIPT_COMMON;
    for (std::size_t i = n; i-- > 0;) {
        if (isWeakScript(text.scripts[i]))
            text.scripts[i] = last;
        else
            last = text.scripts[i];
    }
}

void LineLayout::assignBidiLevels(ComplexSegment &text)
{
    // Embedding levels by the bidirectional algorithm, left to right paragraph.
    const std::size_t n = text.chars.size();
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    text.levels.assign(n, 0);
    fribidi_get_bidi_types(text.chars.data(), static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(text.chars.data(), static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n), &direction,
                                             text.levels.data()))
        std::fill(text.levels.begin(), text.levels.end(), 0);
}

std::vector<LineLayout::Run> LineLayout::cutRuns(const ComplexSegment &text)
{
    // Runs are also cut at a base character once they grow long, and
    // unconditionally at a hard limit: HarfBuzz takes time quadratic in the
    // length of a chain of stacked marks. Joining still sees the neighbours
    // across a cut, since each run is shaped with the whole segment as context.
    constexpr std::size_t kSoftRunLimit = 256, kHardRunLimit = 1024;
    std::vector<Run> runs;
    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        if (!runs.empty()) {
            Run &r = runs.back();
            const bool tooLong = r.length >= kHardRunLimit
                                 || (r.length >= kSoftRunLimit && text.cellsBefore[i + 1] > text.cellsBefore[i]);
            if (!tooLong && r.face == text.faces[i] && r.level == text.levels[i] && r.script == text.scripts[i]) {
                ++r.length;
                continue;
            }
        }
        runs.push_back({i, 1, text.faces[i], text.levels[i], text.scripts[i]});
    }
    return runs;
}

void LineLayout::orderVisually(std::vector<Run> &runs)
{
    // Reverse every sequence at or above each odd level, highest first.
    // Levels as int: FriBidiLevel is a signed char, where "no odd level
    // yet" (255) would read as -1.
    int maxLevel = 0, minOdd = 255;
    for (const Run &r : runs) {
        maxLevel = std::max(maxLevel, int(r.level));
        if (r.level & 1)
            minOdd = std::min(minOdd, int(r.level));
    }
    for (int level = maxLevel; level >= minOdd && level > 0; --level) {
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

std::uint64_t LineLayout::shapeRun(const ComplexSegment &text, const Run &run, std::uint64_t column)
{
    if (!m_buffer)
        m_buffer = hb_buffer_create();
    hb_buffer_clear_contents(m_buffer);
    hb_buffer_add_utf32(m_buffer, text.chars.data(), static_cast<int>(text.chars.size()),
                        static_cast<unsigned>(run.start), static_cast<int>(run.length));
    hb_buffer_set_direction(m_buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(m_buffer, run.script);
    hb_buffer_set_language(m_buffer, hb_language_get_default());
    hb_shape(m_fonts.hbFont(run.face), m_buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(m_buffer, &count);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(m_buffer, &count);

    // Cluster starts in logical order give each cluster its characters.
    std::vector<std::uint32_t> starts;
    starts.reserve(count);
    for (unsigned g = 0; g < count; ++g)
        starts.push_back(info[g].cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    auto clusterEnd = [&](std::uint32_t c) -> std::size_t {
        auto it = std::upper_bound(starts.begin(), starts.end(), c);
        return it == starts.end() ? run.start + run.length : *it;
    };

    for (unsigned g = 0; g < count;) {
        const std::uint32_t cluster = info[g].cluster;
        unsigned h = g;
        double advance = 0;
        while (h < count && info[h].cluster == cluster)
            advance += pos[h++].x_advance / 64.0;
        const std::uint64_t cells = text.cellsBefore[clusterEnd(cluster)] - text.cellsBefore[cluster];
        // Centred in its cells; a cluster wider than them (a long chain of
        // marks with advances) runs over into the cells to its right, at
        // most half a cell into its left neighbour.
        double pen = columnX(column);
        if (cells > 0)
            pen += std::max((cells * m_cell - advance) / 2, -m_cell / 2);
        for (; g < h; ++g) {
            const FaceGlyph fg{run.face, info[g].codepoint};
            const GlyphBitmap &bm = m_fonts.glyph(fg);
            if (!bm.pixels.empty())
                m_glyphs.push_back({fg, &bm, pen + pos[g].x_offset / 64.0, pos[g].y_offset / 64.0});
            pen += pos[g].x_advance / 64.0;
        }
        column += cells;
    }
    return column;
}

}  // namespace rasterline
