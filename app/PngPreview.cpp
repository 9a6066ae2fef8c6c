#include "app/PngPreview.h"

#include "util/NativePath.h"
#include "util/posix/FdIo.h"
#include "util/posix/UniqueFd.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

namespace {

// How much of a picture a preview shows before scaling, and the most bytes
// it inflates to get there (a row of a million-column picture alone is
// tens of megabytes).
constexpr int kMostColumns = 640;
constexpr int kMostRows = 400;
constexpr std::size_t kMostInflated = 48u << 20;
// Interlaced pictures, which come in passes over the whole picture, are
// read whole by Qt up to this size.
constexpr qint64 kMostForQt = 8 << 20;

FileStamp stampOfStatus(const struct stat &st)
{
    return FileStamp{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::uint32_t be32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// libspng reads the file through this, from the descriptor's position.
int readFromFd(spng_ctx *, void *user, void *destination, std::size_t length)
{
    return readExactly(*static_cast<int *>(user), destination, length) ? 0 : SPNG_IO_EOF;
}

// The top left of a non-interlaced PNG of any colour type and depth, row by
// row from the compressed stream (libspng's progressive decoder), no more
// than kMostRows rows and kMostInflated bytes of rows; null when not even
// one row reads.
QImage readTopRows(int fd, std::uint32_t width, std::uint32_t height)
{
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx || ::lseek(fd, 0, SEEK_SET) != 0 || spng_set_png_stream(ctx.get(), readFromFd, &fd) != 0
        || spng_set_image_limits(ctx.get(), 0x7fffffff, 0x7fffffff) != 0
        || spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE) != 0)
        return {};
    const int columns = int(std::min<std::uint32_t>(width, kMostColumns));
    const int rows = int(std::min<std::uint32_t>(height, kMostRows));
    std::vector<unsigned char> line(std::size_t(width) * 4);
    QImage image(columns, rows, QImage::Format_RGBA8888);
    int row = 0;
    for (std::size_t inflated = 0; row < rows && inflated < kMostInflated; ++row, inflated += line.size()) {
        const int status = spng_decode_row(ctx.get(), line.data(), line.size());
        if (status != 0 && status != SPNG_EOI)
            break;
        std::memcpy(image.scanLine(row), line.data(), std::size_t(columns) * 4);
        if (status == SPNG_EOI) {
            ++row;
            break;
        }
    }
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
    const int interlace = head[28];
    QImage image;
    if (interlace == 0) {
        image = readTopRows(fd.get(), width, height);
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
