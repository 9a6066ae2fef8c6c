#include "FileAttributes.h"

#include "AppError.h"
#include "NativePath.h"
#include "Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace glyphpress {

int AttributeWord(const QString &name, const struct stat &own, const struct stat *target)
{
    int word = 0;
    const struct stat &what = (S_ISLNK(own.st_mode) && target) ? *target : own;
    if (S_ISLNK(own.st_mode))
        word |= AttrReparsePoint;
    if (S_ISDIR(what.st_mode))
        word |= AttrDirectory;
    else
        word |= AttrArchive;
    if (!(what.st_mode & S_IWUSR))
        word |= AttrReadOnly;
    if (name.startsWith(QLatin1Char('.')))
        word |= AttrHidden;
    return word;
}

int GetAttributes(const QString &path)
{
    const QByteArray native = EncodePath(path);
    struct stat own, target;
    if (::lstat(native.constData(), &own) != 0)
        raiseErrno(errno);
    const bool haveTarget = S_ISLNK(own.st_mode) && ::stat(native.constData(), &target) == 0;
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return AttributeWord(GetFileName(name), own, haveTarget ? &target : nullptr);
}

} // namespace glyphpress
