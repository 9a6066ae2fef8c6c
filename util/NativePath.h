#pragma once

#include <QByteArray>
#include <QString>

namespace glyphpress {

// File names on Linux are bytes, usually UTF-8. Paths are decoded as UTF-8
// and every byte that is not part of valid UTF-8 becomes one of the code
// units U+DC80..U+DCFF, which encode back to exactly that byte: a name that
// is not valid UTF-8 (Latin-1 from an old archive, say) survives the list and
// reaches the converter unchanged.
QString decodePath(const QByteArray &bytes);
QByteArray encodePath(const QString &path);

} // namespace glyphpress
