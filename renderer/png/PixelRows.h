#pragma once

#include "renderer/RenderOptions.h"

#include <array>
#include <cstdint>

namespace rasterline {

// How ink coverage (0 none .. 255 full) becomes a PNG's pixel rows: the
// colour of each coverage, drawn in the foreground over the background
// (non-premultiplied RGBA; over a transparent background the ink keeps the
// foreground's colour and its coverage becomes the opacity), as RGBA, grey
// and alpha, or grey.
class PixelRows {
public:
    // grey: an 8-bit greyscale PNG (grey and alpha unless both colours are
    // opaque), for colours whose red, green and blue are equal (the caller
    // checks).
    PixelRows(Colour foreground, Colour background, bool grey);

    std::uint32_t bytesPerPixel() const { return m_bytesPerPixel; }
    // The PNG colour type of the rows: 6 (RGBA), 4 (grey and alpha), 0 (grey).
    std::uint8_t colourType() const { return m_bytesPerPixel == 4 ? 6 : m_bytesPerPixel == 2 ? 4 : 0; }
    // rows rows of width coverages into out, each its filter byte (None)
    // and its pixels, 1 + width * bytesPerPixel() bytes.
    void make(const std::uint8_t *coverage, std::uint32_t width, std::uint32_t rows, std::uint8_t *out) const;

private:
    std::uint32_t m_bytesPerPixel;            // 4: RGBA, 2: grey and alpha, 1: grey
    std::array<std::uint32_t, 256> m_pixels;  // the RGBA pixel of each coverage
    std::array<std::uint8_t, 256> m_greys;    // and its grey (the red byte)
    bool m_greyIsInverse = false;             // every grey is 255 - coverage
};

}  // namespace rasterline
