/*
 * Writes a PNG's signature and chunks to one file descriptor, remembering only the first failure.
 * Each write goes through writeAll, which does nothing once a failure is recorded, so later chunks
 * are skipped silently.
 */
#include "renderer/png/PngFraming.h"

#include "util/posix/FdIo.h"

#include <cerrno>
#include <cstring>
#include <zlib.h>

namespace rasterline {

bool PngFraming::writeAll(const void *data, std::size_t length)
{
    // errno is read straight after the failed write, before any other call can change it.
    if (!m_failed && !glyphpress::writeAll(m_fd, data, length))
        fail(errno);
    return !m_failed;
}

void PngFraming::fail(int err)
{
    // A later failure never overwrites the first one's errno.
    if (m_failed)
        return;
    m_failed = true;
    m_errno = err;
}

bool PngFraming::writeChunk(const char type[4], const std::uint8_t *data, std::size_t length)
{
    std::uint8_t head[8];
    put32(head, static_cast<std::uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    // The CRC covers the type and data but not the length field.
    uLong crc = crc32(0, head + 4, 4);
    if (length)
        crc = crc32_z(crc, data, length);
    std::uint8_t tail[4];
    put32(tail, static_cast<std::uint32_t>(crc));
    return writeAll(head, 8) && (length == 0 || writeAll(data, length)) && writeAll(tail, 4);
}

bool PngFraming::writeHeader(std::uint32_t width, std::uint32_t height, std::uint8_t colourType)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t ihdr[13];
    put32(ihdr, width);
    put32(ihdr + 4, height);
    ihdr[8] = 8;  // bits per sample
    ihdr[9] = colourType;
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering (every row uses None)
    ihdr[12] = 0;  // not interlaced
    return writeAll(signature, 8) && writeChunk("IHDR", ihdr, 13);
}

}  // namespace rasterline
