// libFuzzer target: decoding by byte-order mark, measuring, and laying out
// every line, with the checks that tie them together.
#include "renderer/CharProps.h"
#include "renderer/FontSet.h"
#include "renderer/LineLayout.h"
#include "renderer/TextDecoder.h"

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
    return 0;
}
