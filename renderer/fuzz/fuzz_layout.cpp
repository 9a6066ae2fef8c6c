// libFuzzer target: decoding by byte-order mark, measuring, and laying out
// every line, with the checks that tie them together; and wrapping at a tab
// width the input chooses, whose lines never outgrow the columns unless one
// character does, and whose flags start exactly one drawn line for each line
// of the text (the line numbers' count).
#include "renderer/draw/FontSet.h"
#include "renderer/text/CharProps.h"
#include "renderer/text/LineLayout.h"
#include "renderer/text/TextDecoder.h"
#include "renderer/text/Wrap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace rasterline;
    static FontSet fontSet;
    static FontSet *fonts = [] {
        if (!fontSet.open())
            std::abort();
        return &fontSet;
    }();
    static LineLayout layout(*fonts);

    const std::string text = decodeToUtf8(std::string(reinterpret_cast<const char *>(data), size));
    const TextExtent extent = measureText(text);
    std::uint64_t lines = 0;
    forEachLine(text, [&](std::string_view line) {
        ++lines;
        for (const PlacedGlyph &g : layout.layout(line)) {
            if (!g.bitmap || !std::isfinite(g.x) || !std::isfinite(g.rise))
                std::abort();
        }
    });
    if (lines != extent.lines)
        std::abort();

    const std::uint64_t columns = 1 + (size ? data[0] % 40 : 0);
    const std::uint64_t tab = size > 1 ? 1 + data[1] % 16 : kTabCells;
    // The widest line as measured at that tab width is no narrower than any.
    const TextExtent tabbed = measureText(text, tab);
    forEachLine(text, [&](std::string_view line) {
        if (lineCells(line, tab) > tabbed.maxCells)
            std::abort();
    });
    for (const WrapMode mode : {WrapMode::Word, WrapMode::Char}) {
        std::vector<bool> continued;
        const std::string wrapped = wrapText(text, columns, mode, tab, &continued);
        std::uint64_t wrappedLines = 0;
        forEachLine(wrapped, [&](std::string_view line) {
            ++wrappedLines;
            // Wider than the columns only by one character of its own: at
            // most two cells, or a tab's width.
            if (lineCells(line, tab) > columns && lineCells(line, tab) > std::max<std::uint64_t>(tab, 2))
                std::abort();
        });
        if (wrappedLines < extent.lines || continued.size() != wrappedLines
            || std::uint64_t(std::count(continued.begin(), continued.end(), false)) != extent.lines)
            std::abort();
    }
    return 0;
}
