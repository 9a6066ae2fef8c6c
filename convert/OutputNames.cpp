#include "convert/OutputNames.h"

#include "convert/OutputPath.h"
#include "util/NativePath.h"
#include "util/Paths.h"

#include <sys/stat.h>

namespace glyphpress {

void OutputNames::addSource(const QString &source)
{
    struct stat st;
    if (::stat(EncodePath(source).constData(), &st) == 0)
        m_sources.insert(FileId{st.st_dev, st.st_ino});
}

QString OutputNames::folderKey(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    struct stat st;
    if (::stat(EncodePath(folder).constData(), &st) == 0)
        return QStringLiteral("%1:%2/").arg(st.st_dev).arg(st.st_ino);
    return CleanPath(folder) + QLatin1Char('/');
}

bool OutputNames::isSource(const QString &path) const
{
    struct stat st;
    return ::stat(EncodePath(path).constData(), &st) == 0 && m_sources.contains(FileId{st.st_dev, st.st_ino});
}

bool OutputNames::isWritten(const QString &folder, const QString &path) const
{
    if (m_written.contains(folder + GetFileName(path)))
        return true;
    // Another name for a PNG of this batch: a link to it, or a spelling that
    // differs only in case on a file system that ignores case.
    struct stat st;
    return ::stat(EncodePath(path).constData(), &st) == 0 && m_writtenFiles.contains(FileId{st.st_dev, st.st_ino});
}

QString OutputNames::claim(const QString &output) const
{
    // Every candidate lies in the output's folder: it is resolved once.
    const QString folder = folderKey(output);
    if (!isWritten(folder, output) && !isSource(output))
        return output;
    for (int n = 2;; ++n) {
        const QString candidate = NumberedOutputPath(output, n);
        struct stat st;
        if (!isWritten(folder, candidate) && ::lstat(EncodePath(candidate).constData(), &st) != 0)
            return candidate;
    }
}

void OutputNames::written(const QString &path)
{
    m_written.insert(folderKey(path) + GetFileName(path));
    struct stat st;
    if (::stat(EncodePath(path).constData(), &st) == 0)
        m_writtenFiles.insert(FileId{st.st_dev, st.st_ino});
}

} // namespace glyphpress
