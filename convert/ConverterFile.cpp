/*
 * Writes the batch's converter into a fresh private folder, removes it again, and clears folders
 * left by earlier runs that were killed. write first drops any converter this object already
 * holds, then sweeps the chosen temporary folder for stale folders, then creates, locks and arms
 * the new folder before writing the bytes; discard undoes these steps. The lock held on the
 * folder's descriptor is what tells a live run's folder from a stale one, and it lasts until
 * m_lock is reset. The embedded converter's bytes are read from a Qt resource.
 */
#include "convert/ConverterFile.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/posix/RemoveOnSignal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

ConverterFile::~ConverterFile()
{
    discard();
}

void ConverterFile::write(const QByteArray &bytes)
{
    // Dropping the previous converter first means one object holds at most one folder, so a second
    // write leaves nothing behind.
    discard();
    const QString temp = chooseTempFolder(tempFolderCandidates(), m_usable);
    removeStaleConverterFolders(temp);
    // mkdtemp replaces the six X's inside the buffer itself, which is why the folder's name is
    // read back from it afterwards.
    QByteArray folder = encodePath(temp + QStringLiteral("/glyphpress-XXXXXX"));
    if (!::mkdtemp(folder.data()))
        raiseErrno(errno);
    m_folder = decodePath(folder);
    // Locked at once: from here on no other batch takes the folder for stale.
    m_lock.reset(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_lock || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0)
        raiseErrno(errno);
    const QString path = m_folder + QStringLiteral("/rasterline");
    // Killed while the converter exists, the program removes it first.
    m_armed = RemoveOnSignal::arm(m_slot, encodePath(path).constData(), folder.constData());
    WriteBytesToFile(bytes, path);
    // Mode 0700 lets only the owning user read, write and run the converter.
    if (::chmod(encodePath(path).constData(), 0700) != 0)
        raiseErrno(errno);
    m_path = path;
}

void ConverterFile::remove()
{
    yield();
    discard();
}

void ConverterFile::discard()
{
    if (!m_folder.isEmpty()) {
        RemoveOnSignal::disarm(m_armed);
        m_armed = -1;
        removeFileQuietly(m_folder + QStringLiteral("/rasterline"));  // also when written in part
        ::rmdir(encodePath(m_folder).constData());
    }
    // Closing the descriptor also releases the flock; this runs even when no folder was held.
    m_lock.reset();
    m_path.clear();
    m_folder.clear();
}

namespace {

// Whether a folder is empty or holds nothing but a file named "rasterline".
bool holdsOnlyTheConverter(int folder)
{
    DIR *listing = ::fdopendir(::dup(folder));
    if (!listing)
        return false;
    bool only = true;
    while (const struct dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        // Any other entry, including a link or folder named rasterline, means the folder holds
        // something else and is kept.
        if (std::strcmp(name, "rasterline") != 0 || ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode))
            only = false;
    }
    ::closedir(listing);
    return only;
}

}  // namespace

void removeStaleConverterFolders(const QString &temp)
{
    const UniqueFd parent(::open(encodePath(temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return;
    DIR *listing = ::fdopendir(::dup(parent.get()));
    if (!listing)
        return;
    static constexpr char prefix[] = "glyphpress-";
    while (const struct dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        // Only names of the prefix plus exactly six characters count, as mkdtemp makes them: 11 +
        // 6 = 17 characters.
        if (std::strncmp(name, prefix, sizeof prefix - 1) != 0 || std::strlen(name) != sizeof prefix - 1 + 6)
            continue;
        // Opened without following a link; checked on the descriptor itself.
        const UniqueFd folder(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::getuid())
            continue;
        // The lock taken here is released when folder's descriptor closes at the end of this pass
        // of the loop.
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
            continue;  // a live program's folder
        // Only the converter is removed; a folder holding anything else stays.
        if (!holdsOnlyTheConverter(folder.get()))
            continue;
        ::unlinkat(folder.get(), "rasterline", 0);
        ::unlinkat(parent.get(), name, AT_REMOVEDIR);
    }
    ::closedir(listing);
}

} // namespace glyphpress

static QByteArray loadConverterResource()
{
    Q_INIT_RESOURCE(converter);
    QFile f(QStringLiteral(":/CUSTOM/101"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray glyphpress::embeddedConverter()
{
    const QByteArray bytes = loadConverterResource();
    // An empty resource counts as missing, so a converter of zero bytes is never written out.
    if (bytes.isEmpty())
        raise(ErrFileNotFound);
    return bytes;
}
