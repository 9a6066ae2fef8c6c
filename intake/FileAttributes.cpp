/*
 * Builds the scan's attribute word from POSIX status. statEntry reads an entry's own status
 * without following a link, and also its target's status when the entry is a link. attributeWordOf
 * maps both to bits, and getAttributes chains the two for a path.
 */
#include "intake/FileAttributes.h"

#include "util/AppError.h"
#include "util/NativePath.h"
#include "util/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace glyphpress {

int attributeWordOf(const QString &name, const struct stat &own, const struct stat *target)
{
    int word = 0;
    // A link whose target is missing falls back to its own status, so it gets the archive bit
    // rather than the directory bit.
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

OptionalError statEntry(int dirFd, const char *name, EntryStatus &status)
{
    if (::fstatat(dirFd, name, &status.own, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFromErrno(errno);
    status.isLink = S_ISLNK(status.own.st_mode);
    // A failed second stat only leaves targetExists false; it is not reported as an error.
    status.targetExists = status.isLink && ::fstatat(dirFd, name, &status.target, 0) == 0;
    return std::nullopt;
}

int getAttributes(const QString &path)
{
    EntryStatus status;
    raiseIfError(statEntry(AT_FDCWD, encodePath(path).constData(), status));
    return status.attributeWord(GetFileName(withoutTrailingSlash(path)));
}

} // namespace glyphpress
