#include "app/CursorFile.h"

#include "util/FileHelpers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace glyphpress {

namespace {

constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr quint16 kCursorType = 2;

} // namespace

std::optional<QCursor> loadCursorFile(const QString &path, qreal devicePixelRatio)
{
    QByteArray bytes;
    if (readSmallRegularFile(path, 1 << 20, bytes))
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
    // An icon's hotspot is its centre; a cursor's is the first entry's,
    // scaled to the picture Qt chose and kept inside it.
    int x = image.width() / 2, y = image.height() / 2;
    if (type == kCursorType) {
        const uchar *entry = p + kDirectorySize;
        const int entryWidth = entry[0] ? entry[0] : 256;
        const int entryHeight = entry[1] ? entry[1] : 256;
        x = qBound(0, qFromLittleEndian<quint16>(entry + 4) * image.width() / entryWidth, image.width() - 1);
        y = qBound(0, qFromLittleEndian<quint16>(entry + 6) * image.height() / entryHeight, image.height() - 1);
    }
    if (devicePixelRatio <= 1)
        return QCursor(QPixmap::fromImage(image), x, y);
    // The picture in device pixels. X11 takes the hotspot of such a picture
    // in device pixels too; Wayland takes it in the surface's pixels and
    // scales it itself.
    const QSize size = (QSizeF(image.size()) * devicePixelRatio).toSize();
    QPixmap scaled = QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(devicePixelRatio);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return QCursor(scaled, x, y);
    return QCursor(scaled, qRound(x * devicePixelRatio), qRound(y * devicePixelRatio));
}

} // namespace glyphpress
