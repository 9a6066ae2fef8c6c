#include "util/FileHelpers.h"

#include "util/AppError.h"
#include "util/NativePath.h"
#include "util/Paths.h"
#include "util/posix/FdIo.h"
#include "util/posix/RegularFile.h"
#include "util/posix/UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace glyphpress {

namespace {

QByteArray native(const QString &path)
{
    return encodePath(path);
}

} // namespace

void yield()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool onVirtualFileSystem(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
        return true;
    default:
        return false;
    }
}

bool isRegularFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // One lookup of the path: its type and its file system are read from the
    // same descriptor (O_PATH opens without reading, so a FIFO never waits).
    const UniqueFd fd(::open(native(path).constData(), O_PATH | O_CLOEXEC));
    struct stat st;
    return fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && !onVirtualFileSystem(fd.get());
}

bool isSpecialFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
           && !S_ISDIR(st.st_mode);
}

OptionalError readSmallRegularFile(const QString &path, qint64 limit, QByteArray &bytes)
{
    std::string text;
    if (const int err = readRegularFile(native(path).constData(), std::size_t(limit), text))
        return err == EINVAL || err == EISDIR || err == EFBIG ? AppError::fromNumber(ErrFileNotFound)
                                                              : errorFromErrno(err);
    bytes = QByteArray(text.data(), qsizetype(text.size()));
    return std::nullopt;
}

bool PathExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0;
}

bool FolderExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const UniqueFd fd(::open(native(path).constData(), O_PATH | O_CLOEXEC));
    struct stat st;
    return fd && ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void WriteBytesToFile(const QByteArray &bytes, const QString &path)
{
    yield();
    if (PathExists(path))
        return;
    // O_EXCL: a file that appeared since the check is not overwritten either.
    UniqueFd fd(::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
        const int err = errno;
        if (err == EEXIST)
            return;
        // A missing folder on the way is "path not found", not "file not found".
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (err == ENOENT && slash > 0 && !FolderExists(path.left(slash)))
            raise(ErrPathNotFound);
        raiseErrno(err);
    }
    if (!writeAll(fd.get(), bytes.constData(), std::size_t(bytes.size())))
        raiseErrno(errno);
    if (fd.close() != 0)
        raiseErrno(errno);
}

void KillFile(const QString &path)
{
    yield();
    removeFileQuietly(path);
}

void removeFileQuietly(const QString &path)
{
    if (::unlink(native(path).constData()) == 0)
        return;
    // KillFile never fails: a file that cannot go simply stays.
    ignoringErrors([&] { ForceDeleteFile(path); });
}

void ForceDeleteFile(const QString &path)
{
    const QByteArray name = native(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        raiseErrno(errno);
    if (S_ISDIR(st.st_mode))
        raiseErrno(EISDIR);
    if (::unlink(name.constData()) == 0)
        return;
    // A read-only file: give it its owner's write bit, then delete it again.
    const int err = errno;
    if (!S_ISLNK(st.st_mode) && ::chmod(name.constData(), st.st_mode | S_IWUSR) == 0
        && ::unlink(name.constData()) == 0)
        return;
    raiseErrno(err);
}

QString GetSpecialFolderPath(qint32 folder)
{
    if (folder != 0)
        return QString();
    // The XDG desktop folder; many Linux accounts have none, and then the
    // home folder serves, so a first Start does not fail on a missing folder.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && FolderExists(desktop))
        return desktop;
    return QDir::homePath();
}

QString GetDesktopFolder()
{
    const QString desktop = GetSpecialFolderPath(0);
    if (desktop.isEmpty())
        raise(ErrInvalidArgument);
    return withTrailingSlash(desktop);
}

} // namespace glyphpress
