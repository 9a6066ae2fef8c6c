#pragma once

#include <cstdint>
#include <vector>

namespace rasterline {

struct GlyphBitmap;

// A band of image rows holding 8-bit ink coverage (0 white, 255 black).
// Rows [top, top + rows) of the image live here; drawing is clipped to them.
class Canvas {
public:
    Canvas(std::uint32_t width, std::uint32_t rows);

    std::uint32_t width() const { return m_width; }
    std::uint32_t rows() const { return m_rows; }
    std::int64_t top() const { return m_top; }
    const std::uint8_t *row(std::uint32_t i) const { return m_data.data() + std::size_t(i) * m_width; }

    // Draws a glyph whose top-left pixel lands on image column x, image row
    // y, its coverage scaled by strength (255: as it is; 128: half, a colour
    // halfway between the text's and the background's).
    void draw(const GlyphBitmap &g, std::int64_t x, std::int64_t y, unsigned strength = 255);

    // Drops the first n rows (already handed on), moves the rest up and
    // clears the freed rows at the bottom.
    void advance(std::uint32_t n);

private:
    std::uint32_t m_width;
    std::uint32_t m_rows;
    std::int64_t m_top = 0;
    std::vector<std::uint8_t> m_data;
};

}  // namespace rasterline
