#include "renderer/png/PixelRows.h"

#include <cstring>

namespace rasterline {

PixelRows::PixelRows(Colour foreground, Colour background, bool grey)
    : m_bytesPerPixel(!grey                                        ? 4
                      : background.a == 255 && foreground.a == 255 ? 1
                                                                   : 2)
{
    // Over a transparent background the ink's colour is the foreground's:
    // only its opacity follows the coverage.
    if (background.a == 0)
        background = {foreground.r, foreground.g, foreground.b, 0};
    auto mix = [](std::uint8_t bg, std::uint8_t fg, unsigned c) {
        // Rounded to the nearest; black on white gives 255 - c exactly.
        const int v = int(bg) * 255 + (int(fg) - int(bg)) * int(c);
        return static_cast<std::uint8_t>((v + 127) / 255);
    };
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint8_t bytes[4] = {mix(background.r, foreground.r, c), mix(background.g, foreground.g, c),
                                       mix(background.b, foreground.b, c), mix(background.a, foreground.a, c)};
        std::memcpy(&m_pixels[c], bytes, 4);
        m_greys[c] = bytes[0];
    }
    m_greyIsInverse = true;
    for (unsigned c = 0; c < 256; ++c)
        m_greyIsInverse = m_greyIsInverse && m_greys[c] == 255 - c;
}

void PixelRows::make(const std::uint8_t *coverage, std::uint32_t width, std::uint32_t rows, std::uint8_t *out) const
{
    const std::size_t rowBytes = 1 + std::size_t(width) * m_bytesPerPixel;
    // Copies in locals: the byte stores below could otherwise alias them,
    // and the loops would read them again for every pixel.
    const auto pixels = m_pixels;
    const auto greys = m_greys;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t *src = coverage + std::size_t(y) * width;
        std::uint8_t *dst = out + y * rowBytes;
        *dst++ = 0;  // filter type None
        switch (m_bytesPerPixel) {
        case 4:
            for (std::uint32_t x = 0; x < width; ++x, dst += 4)
                std::memcpy(dst, &pixels[src[x]], 4);
            break;
        case 2:  // grey and alpha: the red and alpha bytes of the RGBA pixel
            for (std::uint32_t x = 0; x < width; ++x, dst += 2) {
                std::uint8_t rgba[4];
                std::memcpy(rgba, &pixels[src[x]], 4);
                dst[0] = rgba[0];
                dst[1] = rgba[3];
            }
            break;
        default:  // grey: black on white is the inverse of the coverage, which vectorises
            if (m_greyIsInverse) {
                // Eight pixels a word: the compiler's cheap vectoriser
                // leaves a loop of unknown length byte by byte.
                std::uint32_t x = 0;
                for (; x + 8 <= width; x += 8) {
                    std::uint64_t word;
                    std::memcpy(&word, src + x, 8);
                    word = ~word;
                    std::memcpy(dst + x, &word, 8);
                }
                for (; x < width; ++x)
                    dst[x] = static_cast<std::uint8_t>(~src[x]);
            } else {
                for (std::uint32_t x = 0; x < width; ++x)
                    dst[x] = greys[src[x]];
            }
        }
    }
}

}  // namespace rasterline
