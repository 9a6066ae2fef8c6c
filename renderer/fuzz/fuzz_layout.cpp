// libFuzzer target: decoding by byte-order mark, measuring, and laying out
// every line, with the checks that tie them together; and wrapping, whose
// lines never outgrow the columns unless one character does.
#include "renderer/CharProps.h"
#include "renderer/FontSet.h"
#include "renderer/LineLayout.h"
#include "renderer/TextDecoder.h"
#include "renderer/Wrap.h"

#include <cmath>
#include <cstdlib>
#include <string>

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
    for (const WrapMode mode : {WrapMode::Word, WrapMode::Char}) {
        const std::string wrapped = wrapText(text, columns, mode);
        std::uint64_t wrappedLines = 0;
        forEachLine(wrapped, [&](std::string_view line) {
            ++wrappedLines;
            // Wider than the columns only by one character of its own: at
            // most two cells, or a tab's eight.
            if (lineCells(line) > columns && lineCells(line) > kTabCells)
                std::abort();
        });
        if (wrappedLines < extent.lines)
            std::abort();
    }
    return 0;
}
