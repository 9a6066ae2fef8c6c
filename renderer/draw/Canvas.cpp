/*
 * Keeps a sliding band of coverage rows. draw clips each glyph to the band's columns and to image
 * rows [top, top + rows) and blends it into the coverage there. advance shifts rows already handed
 * on out of the band and moves top further down the image.
 */
#include "renderer/draw/Canvas.h"

#include "renderer/draw/FontSet.h"

#include <algorithm>
#include <cstring>

namespace rasterline {

Canvas::Canvas(std::uint32_t width, std::uint32_t rows)
    : m_width(width), m_rows(rows), m_data(std::size_t(width) * rows, 0)
{
}

void Canvas::draw(const GlyphBitmap &g, std::int64_t x, std::int64_t y, unsigned strength)
{
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + g.width, m_width);
    const std::int64_t y0 = std::max<std::int64_t>(y, m_top);
    const std::int64_t y1 = std::min<std::int64_t>(y + g.rows, m_top + m_rows);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (std::int64_t yy = y0; yy < y1; ++yy) {
        const std::uint8_t *src = g.pixels.data() + std::size_t(yy - y) * g.width + (x0 - x);
        std::uint8_t *dst = m_data.data() + std::size_t(yy - m_top) * m_width + x0;
        for (std::int64_t xx = x0; xx < x1; ++xx, ++src, ++dst) {
            // Scales coverage with rounding: coverage 200 at strength 128 gives (25600 + 127) /
            // 255 = 100.
            const unsigned s = strength == 255 ? *src : (*src * strength + 127) / 255;
            if (!s)
                continue;
            // 128 over 128 gives 128 + (127 * 128 + 127) / 255 = 192; full coverage over anything
            // gives exactly 255, so the byte never overflows.
            const unsigned d = *dst;
            // Ink over ink: coverage adds up like paint over paint.
            *dst = static_cast<std::uint8_t>(d + ((255 - d) * s + 127) / 255);
        }
    }
}

void Canvas::advance(std::uint32_t n)
{
    // Dropping more rows than the band holds clears all of it, and top moves by the band's height
    // only.
    n = std::min(n, m_rows);
    const std::size_t keep = std::size_t(m_rows - n) * m_width;
    std::memmove(m_data.data(), m_data.data() + std::size_t(n) * m_width, keep);
    std::memset(m_data.data() + keep, 0, std::size_t(n) * m_width);
    m_top += n;
}

}  // namespace rasterline
