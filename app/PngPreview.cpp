#include "app/PngPreview.h"

#include "util/NativePath.h"
#include "util/plain/FdIo.h"
#include "util/plain/UniqueFd.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace glyphpress {

namespace {

// How much of a picture a preview shows before scaling, and the most bytes
// it inflates to get there (a row of a million-column picture alone is
// tens of megabytes).
constexpr int kMostColumns = 640;
constexpr int kMostRows = 400;
constexpr std::size_t kMostInflated = 48u << 20;
// Pictures in a form the row reader below does not take (palette, 16 bits
// per sample, interlaced) are read whole by Qt up to this size.
constexpr qint64 kMostForQt = 8 << 20;

FileStamp stampOfStatus(const struct stat &st)
{
    return FileStamp{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::uint32_t be32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The top left of an 8-bit, non-interlaced PNG of colour type 0, 2, 4 or 6,
// row by row from the compressed stream; null when the stream is not what
// the header said.
QImage readTopRows(int fd, std::uint32_t width, std::uint32_t height, int channels)
{
    const std::size_t rowBytes = std::size_t(width) * channels + 1;
    const int columns = int(std::min<std::uint32_t>(width, kMostColumns));
    const int rows = int(std::min<std::uint32_t>(height, kMostRows));
    // Only the first columns of each row are unfiltered: every filter looks
    // only left and up.
    const std::size_t keep = std::size_t(columns) * channels;
    std::vector<unsigned char> previous(keep, 0), current(keep + 1, 0);
    QImage image(columns, rows, QImage::Format_RGBA8888);
    image.fill(Qt::white);

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    std::vector<unsigned char> in(1 << 16), out(1 << 16);
    std::size_t inRow = 0;  // bytes of the current row seen
    int row = 0;
    std::size_t inflated = 0;
    std::uint32_t chunkLeft = 0;  // IDAT bytes still to read in this chunk
    bool ended = false;
    while (row < rows && inflated < kMostInflated && !ended) {
        if (chunkLeft == 0) {
            // The next chunk: IDAT chunks feed the stream, others are passed.
            unsigned char head[8];
            if (!readExactly(fd, head, 8))
                break;
            const std::uint32_t length = be32(head);
            if (std::memcmp(head + 4, "IDAT", 4) == 0) {
                chunkLeft = length;
                if (length == 0 && ::lseek(fd, 4, SEEK_CUR) < 0)
                    break;
                continue;
            }
            if (std::memcmp(head + 4, "IEND", 4) == 0 || ::lseek(fd, off_t(length) + 4, SEEK_CUR) < 0)
                break;
            continue;
        }
        const std::size_t take = std::min<std::size_t>(chunkLeft, in.size());
        if (!readExactly(fd, in.data(), take))
            break;
        chunkLeft -= std::uint32_t(take);
        if (chunkLeft == 0 && ::lseek(fd, 4, SEEK_CUR) < 0)  // the chunk's CRC
            break;
        z.next_in = in.data();
        z.avail_in = uInt(take);
        while (z.avail_in > 0 && row < rows && !ended) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                ended = true;
                break;
            }
            ended = status == Z_STREAM_END;
            const std::size_t produced = out.size() - z.avail_out;
            inflated += produced;
            for (std::size_t i = 0; i < produced && row < rows;) {
                // The row's bytes: its filter byte and its kept columns are
                // copied; the rest of a wide row is passed over.
                const std::size_t n = std::min(produced - i, rowBytes - inRow);
                if (inRow <= keep) {
                    const std::size_t copy = std::min(n, keep + 1 - inRow);
                    std::memcpy(current.data() + inRow, out.data() + i, copy);
                }
                inRow += n;
                i += n;
                if (inRow < rowBytes)
                    continue;
                // A whole row: unfiltered, and put into the image.
                const int filter = current[0];
                unsigned char *x = current.data() + 1;
                for (std::size_t k = 0; k < keep; ++k) {
                    const int a = k >= std::size_t(channels) ? x[k - channels] : 0;
                    const int b = previous[k];
                    const int c = k >= std::size_t(channels) ? previous[k - channels] : 0;
                    switch (filter) {
                    case 1:
                        x[k] = static_cast<unsigned char>(x[k] + a);
                        break;
                    case 2:
                        x[k] = static_cast<unsigned char>(x[k] + b);
                        break;
                    case 3:
                        x[k] = static_cast<unsigned char>(x[k] + (a + b) / 2);
                        break;
                    case 4:
                        x[k] = static_cast<unsigned char>(x[k] + paeth(a, b, c));
                        break;
                    default:
                        break;
                    }
                }
                uchar *line = image.scanLine(row);
                for (int col = 0; col < columns; ++col) {
                    const unsigned char *px = x + std::size_t(col) * channels;
                    uchar *o = line + 4 * col;
                    switch (channels) {
                    case 1:
                        o[0] = o[1] = o[2] = px[0], o[3] = 255;
                        break;
                    case 2:
                        o[0] = o[1] = o[2] = px[0], o[3] = px[1];
                        break;
                    case 3:
                        o[0] = px[0], o[1] = px[1], o[2] = px[2], o[3] = 255;
                        break;
                    default:
                        std::memcpy(o, px, 4);
                    }
                }
                std::memcpy(previous.data(), x, keep);
                inRow = 0;
                ++row;
            }
        }
    }
    inflateEnd(&z);
    if (row == 0)
        return {};
    return image.copy(0, 0, columns, row);
}

}  // namespace

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat st;
    if (::stat(encodePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOfStatus(st);
}

PngPreview readPngPreview(const QString &path, const FileStamp &stamp, int maxWidth)
{
    PngPreview preview;
    // Looked at through a path descriptor first, which opens nothing: only
    // the regular file stamped is then opened for reading, through it.
    const UniqueFd at(::open(encodePath(path).constData(), O_PATH | O_CLOEXEC));
    struct stat st;
    if (!at || ::fstat(at.get(), &st) != 0 || !S_ISREG(st.st_mode) || !(stampOfStatus(st) == stamp))
        return preview;
    const UniqueFd fd(::open(("/proc/self/fd/" + std::to_string(at.get())).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0 || !(stampOfStatus(st) == stamp))
        return preview;
    preview.there = true;
    preview.bytes = st.st_size;

    unsigned char head[33];
    if (::read(fd.get(), head, sizeof head) != sizeof head || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0
        || std::memcmp(head + 12, "IHDR", 4) != 0)
        return preview;
    const std::uint32_t width = be32(head + 16), height = be32(head + 20);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return preview;
    preview.width = int(width);
    preview.height = int(height);
    const int depth = head[24], colourType = head[25], interlace = head[28];
    const int channels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : colourType == 6 ? 4 : 0;
    QImage image;
    if (depth == 8 && channels && interlace == 0) {
        image = readTopRows(fd.get(), width, height, channels);
    } else if (st.st_size <= kMostForQt && std::uint64_t(width) * height <= 4096u * 4096u) {
        QFile file;
        if (::lseek(fd.get(), 0, SEEK_SET) == 0 && file.open(fd.get(), QIODevice::ReadOnly)) {
            QImageReader reader(&file, "png");
            const QImage whole = reader.read();
            image = whole.copy(0, 0, std::min(whole.width(), kMostColumns), std::min(whole.height(), kMostRows));
        }
    }
    if (!image.isNull() && image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    preview.image = image;
    return preview;
}

}  // namespace glyphpress
