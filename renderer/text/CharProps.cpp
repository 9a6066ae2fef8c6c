/*
 * Gives code points their cell widths and complexity from a sorted range table, and counts the
 * cells of each line and of a whole decoded text so the image can be sized.
 */
#include "renderer/text/CharProps.h"

#include "renderer/text/TextDecoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace rasterline {

namespace {

struct CharRange {
    char32_t first;
    std::uint8_t cells;
    std::uint8_t complex;
};

#include "renderer/text/CharPropsTable.inc"

}  // namespace

CharProps charPropsSlow(char32_t cp)
{
    // The first range starting above cp is found, and the one before it holds cp. This requires
    // kCharRanges sorted by first, with its first entry starting no higher than any cp asked for.
    auto it = std::upper_bound(std::begin(kCharRanges), std::end(kCharRanges), cp,
                               [](char32_t c, const CharRange &r) { return c < r.first; });
    const CharRange &r = *std::prev(it);
    return {r.cells, r.complex != 0};
}

std::uint64_t lineCells(std::string_view line, std::uint64_t tabCells)
{
    std::uint64_t col = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const auto *end = p + line.size();
    while (p < end) {
        unsigned c = *p;
        // Printable ASCII takes one cell, and other ASCII bytes, DEL included, take none. For
        // "a\tb" with stops every 8 cells, the column goes 1, then 8, then 9.
        if (c >= 0x20 && c < 0x7F) {
            ++col;
            ++p;
        } else if (c == '\t') {
            col = nextTabStop(col, tabCells);
            ++p;
        } else if (c < 0x80) {
            ++p;
        } else {
            // nextCodePoint advances p past the whole sequence.
            col += charPropsSlow(nextCodePoint(p)).cells;
        }
    }
    return col;
}

TextExtent measureText(std::string_view text, std::uint64_t tabCells)
{
    TextExtent e;
    // For example, with 8-cell tabs a 10-byte line can reach at most 80 cells, so it is counted
    // only while the widest line so far is under 80.
    forEachLine(text, [&](std::string_view line) {
        ++e.lines;
        // A line can be no wider in cells than a tab's per byte; skip the
        // count when it cannot beat the widest line so far.
        if (static_cast<std::uint64_t>(line.size()) * std::max<std::uint64_t>(tabCells, 2) > e.maxCells)
            e.maxCells = std::max(e.maxCells, lineCells(line, tabCells));
    });
    return e;
}

}  // namespace rasterline
