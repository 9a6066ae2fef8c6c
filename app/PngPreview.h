#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace glyphpress {

// What a PNG was when its row was marked: a PNG removed or replaced since
// (another file at the path, or the same file written again) no longer
// matches.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

// The stamp of the regular file at path (links followed); none for anything
// else or nothing.
std::optional<FileStamp> stampOf(const QString &path);

// A look at a row's PNG for its tool tip.
struct PngPreview {
    bool there = false;  // the file at the path is still the one stamped
    int width = 0;       // the picture's size, from its header
    int height = 0;
    qint64 bytes = 0;
    QImage image;  // its top left part, at most maxWidth wide; null when unreadable
};

// Reads the header and the top rows of the PNG at path, when it is still the
// file stamped. The image is the top left part of the picture, scaled down
// to at most maxWidth pixels wide. However large the picture (millions of
// rows, or of columns), only a bounded part of the file is read and
// inflated, so that a huge PNG previews about as fast as a small one. Only a
// regular file is ever opened: no FIFO or device, even one put at the path
// since the stamp. Plain code, for a worker thread.
PngPreview readPngPreview(const QString &path, const FileStamp &stamp, int maxWidth);

}  // namespace glyphpress
Q_DECLARE_METATYPE(glyphpress::FileStamp)
