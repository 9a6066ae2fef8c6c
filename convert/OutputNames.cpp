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

QString OutputNames::outputKey(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);
    struct stat st;
    if (::stat(EncodePath(folder).constData(), &st) == 0)
        return QStringLiteral("%1:%2/").arg(st.st_dev).arg(st.st_ino) + name;
    return CleanPath(folder) + QLatin1Char('/') + name;
}

bool OutputNames::isSource(const QString &path) const
{
    struct stat st;
    return ::stat(EncodePath(path).constData(), &st) == 0 && m_sources.contains(FileId{st.st_dev, st.st_ino});
}

QString OutputNames::claim(const QString &output) const
{
    if (!m_written.contains(outputKey(output)) && !isSource(output))
        return output;
    for (int n = 2;; ++n) {
        const QString candidate = NumberedOutputPath(output, n);
        struct stat st;
        if (!m_written.contains(outputKey(candidate)) && ::lstat(EncodePath(candidate).constData(), &st) != 0)
            return candidate;
    }
}

void OutputNames::written(const QString &path)
{
    m_written.insert(outputKey(path));
}

} // namespace glyphpress
