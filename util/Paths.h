#pragma once

#include <QString>

// Pure string work on "/"-separated paths; characters compare exactly.
namespace glyphpress {

// Everything after the last "/" (the whole string without one).
QString GetFileName(const QString &path);
// Everything up to and including the last "/" (empty without one). Raises
// overflow (6) when that "/" stands beyond position 32,767.
QString GetFilePath(const QString &path);
// The name without its last extension: cut before the last dot when it stands
// at position 2 or later. Raises overflow (6) beyond position 32,767.
QString RemoveExtension(const QString &name);
// Folds "//" into "/" in one pass from left to right.
QString CleanPath(const QString &path);

// The path with one "/" at its end (added only when it has none).
QString withTrailingSlash(const QString &path);
// The path without its trailing "/"s; the root "/" stays itself.
QString withoutTrailingSlash(const QString &path);

} // namespace glyphpress
