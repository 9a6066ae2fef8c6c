#pragma once

#include <QCursor>
#include <QString>

#include <optional>

namespace glyphpress {

// A pointer image from a Windows cursor (.cur) or icon (.ico) file. Qt's
// icon reader takes the picture but not a cursor's hotspot, so the hotspot
// is read from the file's directory entry; an icon's is its centre.
// Nothing when the file cannot be read or holds no picture. The picture is
// scaled by the screen's device pixel ratio, so it grows with the scale
// factor like everything else on the screen.
std::optional<QCursor> loadCursorFile(const QString &path, qreal devicePixelRatio = 1);

} // namespace glyphpress
