#pragma once

#include <cstdint>
#include <string_view>

namespace rasterline {

// How a code point takes part in the fixed-pitch layout.
struct CharProps {
    std::uint8_t cells;  // 0 (controls, marks, format characters), 1, or 2 (East Asian Wide/Fullwidth)
    bool complex;        // a line segment holding it needs shaping or bidi reordering
};

CharProps charPropsSlow(char32_t cp);

inline CharProps charProps(char32_t cp)
{
    if (cp < 0x7F)
        return {static_cast<std::uint8_t>(cp >= 0x20 ? 1 : 0), false};
    return charPropsSlow(cp);
}

// Tab stops every kTabCells cells unless --tab-width says otherwise.
constexpr int kTabCells = 8;

inline std::uint64_t nextTabStop(std::uint64_t column, std::uint64_t tabCells = kTabCells)
{
    return (column / tabCells + 1) * tabCells;
}

// Lines of the decoded text: a line ends at LF or CR LF; a final line break
// adds no empty line. Calls f(line) for each line, without its break.
template <typename F>
void forEachLine(std::string_view text, F &&f)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        std::size_t end = nl;
        if (end > start && text[end - 1] == '\r')
            --end;
        f(text.substr(start, end - start));
        start = nl + 1;
    }
}

// Number of cells a line takes: characters by their cells, tabs to the next stop.
std::uint64_t lineCells(std::string_view line, std::uint64_t tabCells = kTabCells);

struct TextExtent {
    std::uint64_t lines = 0;
    std::uint64_t maxCells = 0;
};

TextExtent measureText(std::string_view text, std::uint64_t tabCells = kTabCells);

}  // namespace rasterline
