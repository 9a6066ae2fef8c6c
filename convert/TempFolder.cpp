/*
 * Picks a folder where a batch can write its converter and run it. The candidates come from TEMP,
 * TMPDIR, /tmp, XDG_RUNTIME_DIR and the user's cache folder, with duplicates dropped and the first
 * occurrence kept. Each candidate is checked in turn: it must be a directory that the effective
 * user may write and search, on a file system not mounted noexec.
 */
#include "convert/TempFolder.h"

#include "util/AppError.h"
#include "util/NativePath.h"

#include <QDir>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace glyphpress {

namespace {

QString fromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable and one set to an empty value both give an empty string, which
    // tempFolderCandidates then drops.
    return value && *value ? decodePath(QByteArray(value)) : QString();
}

QString ownCacheFolder()
{
    const QString home = fromEnvironment("HOME");
    return home.isEmpty() ? QString() : home + QStringLiteral("/.cache/glyphpress");
}

} // namespace

QStringList tempFolderCandidates()
{
    QStringList out;
    for (const QString &c : {fromEnvironment("TEMP"), fromEnvironment("TMPDIR"), QStringLiteral("/tmp"),
                             fromEnvironment("XDG_RUNTIME_DIR"), ownCacheFolder()})
        if (!c.isEmpty() && !out.contains(c))
            out << c;
    return out;
}

bool isUsableTempFolder(const QString &folder)
{
    const QByteArray path = encodePath(folder);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    struct statvfs fs;
    return ::statvfs(path.constData(), &fs) == 0 && !(fs.f_flag & ST_NOEXEC);
}

QString chooseTempFolder(const QStringList &candidates, const TempFolderCheck &usable)
{
    for (const QString &c : candidates) {
        // The cache folder is only created when the loop reaches it, so a usable earlier candidate
        // leaves it uncreated.
        if (c == ownCacheFolder())
            QDir().mkpath(c);
        if (usable(c))
            return c;
    }
    raise(ErrPathNotFound);
}

} // namespace glyphpress
