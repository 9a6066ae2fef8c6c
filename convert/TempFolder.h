#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace glyphpress {

// Where a batch may write the converter and run it, in the order they are
// tried: TEMP, TMPDIR (each only when set and not empty), /tmp,
// $XDG_RUNTIME_DIR, then ~/.cache/glyphpress. Read afresh at each call.
QStringList tempFolderCandidates();

// Whether programs can be written into and run from a folder: it exists, the
// user may write and search it, and it is not mounted noexec.
bool isUsableTempFolder(const QString &folder);

using TempFolderCheck = std::function<bool(const QString &folder)>;

// The first candidate that serves (made first, when it is the program's own
// cache folder). Raises path not found (76) when none does.
QString chooseTempFolder(const QStringList &candidates, const TempFolderCheck &usable);

} // namespace glyphpress
