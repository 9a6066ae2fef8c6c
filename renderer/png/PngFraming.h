#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterline {

// The PNG file around the image data: the signature, the chunks with their
// lengths and CRCs, the header and the end. Writes to a file descriptor and
// keeps the first failure.
class PngFraming {
public:
    explicit PngFraming(int fd) : m_fd(fd) {}

    // The signature and IHDR: 8 bits a sample, no interlace, colourType
    // 0 (grey), 4 (grey and alpha) or 6 (RGBA).
    bool writeHeader(std::uint32_t width, std::uint32_t height, std::uint8_t colourType);
    bool writeChunk(const char type[4], const std::uint8_t *data, std::size_t length);
    bool writeEnd() { return writeChunk("IEND", nullptr, 0); }

    // A failure met by the caller (the image data could not be made).
    void fail(int err);
    bool failed() const { return m_failed; }
    // The errno of the first failure, or 0.
    int error() const { return m_errno; }
    // The next file (a later page), the failure state cleared.
    void restart(int fd)
    {
        m_fd = fd;
        m_failed = false;
        m_errno = 0;
    }

    static void put32(std::uint8_t *p, std::uint32_t v)
    {
        p[0] = static_cast<std::uint8_t>(v >> 24);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 8);
        p[3] = static_cast<std::uint8_t>(v);
    }

private:
    bool writeAll(const void *data, std::size_t length);

    int m_fd;
    bool m_failed = false;
    int m_errno = 0;
};

}  // namespace rasterline
