#include "app/CursorFile.h"

#include "util/FileHelpers.h"

#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace glyphpress {

namespace {

constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr quint16 kCursorType = 2;

} // namespace

std::optional<QCursor> LoadCursorFile(const QString &path)
{
    QByteArray bytes;
    if (ReadSmallRegularFile(path, 1 << 20, bytes) != 0)
        return std::nullopt;
    if (bytes.size() < kDirectorySize + kEntrySize)
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const quint16 type = qFromLittleEndian<quint16>(p + 2);
    if (qFromLittleEndian<quint16>(p) != 0 || (type != 1 && type != kCursorType))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(bytes, "ICO") || image.isNull())
        return std::nullopt;
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (type != kCursorType)
        return QCursor(pixmap);
    // The first entry's hotspot, scaled to the picture Qt chose, kept inside it.
    const uchar *entry = p + kDirectorySize;
    const int entryWidth = entry[0] ? entry[0] : 256;
    const int entryHeight = entry[1] ? entry[1] : 256;
    const int x = qFromLittleEndian<quint16>(entry + 4) * image.width() / entryWidth;
    const int y = qFromLittleEndian<quint16>(entry + 6) * image.height() / entryHeight;
    return QCursor(pixmap, qBound(0, x, image.width() - 1), qBound(0, y, image.height() - 1));
}

} // namespace glyphpress
