/*
 * Works on "/"-separated path strings: it splits off a name or a folder, drops an extension, and
 * folds or trims slashes. GetFilePath and RemoveExtension raise overflow when their cut would pass
 * 32,767.
 */
#include "util/Paths.h"

#include "util/AppError.h"

namespace glyphpress {

namespace {

// Positions are kept in a signed 16-bit integer: beyond it, overflow.
constexpr qsizetype kMaxPosition = 32767;

} // namespace

QString GetFileName(const QString &path)
{
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole string.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString GetFilePath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash + 1 > kMaxPosition)
        raise(ErrOverflow);
    return path.left(slash + 1);
}

QString RemoveExtension(const QString &name)
{
    if (name.isEmpty())
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name;
    if (dot + 1 > kMaxPosition)
        raise(ErrOverflow);
    // A dot at index 0, as in ".bashrc", is not an extension, so the name comes back whole.
    return dot >= 1 ? name.left(dot) : name;
}

QString CleanPath(const QString &path)
{
    if (!path.contains(QStringLiteral("//")))
        return path;
    QString result = path;
    // replace does not rescan its own output, so "///" becomes "//" rather than "/".
    result.replace(QStringLiteral("//"), QStringLiteral("/"));
    return result;
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString withoutTrailingSlash(const QString &path)
{
    qsizetype end = path.size();
    // The loop stops at index 1, so "/" and "///" both give "/".
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

} // namespace glyphpress
