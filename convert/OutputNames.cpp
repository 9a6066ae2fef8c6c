#include "convert/OutputNames.h"

#include "convert/OutputPath.h"
#include "util/NativePath.h"
#include "util/Paths.h"
#include "util/plain/OriginRecord.h"

#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

std::optional<OutputNames::FileId> OutputNames::identity(const QString &path)
{
    struct stat st;
    if (::stat(EncodePath(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

void OutputNames::addSource(const QString &source)
{
    if (const std::optional<FileId> id = identity(source))
        m_sources.insert(*id);
}

QString OutputNames::folderKey(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    if (const std::optional<FileId> id = identity(folder))
        return QStringLiteral("%1:%2/").arg(id->device).arg(id->inode);
    return CleanPath(folder) + QLatin1Char('/');
}

QString OutputNames::claim(const QString &output, const QString &source)
{
    const QString target = freeName(output, source);
    m_reserved.insert(folderKey(target) + GetFileName(target));
    return target;
}

QString OutputNames::freeName(const QString &output, const QString &source) const
{
    // Every candidate lies in the output's folder: it is resolved once.
    const QString folder = folderKey(output);
    // Taken: the name of a PNG written in that folder, or whatever the path
    // leads to is a source or a PNG of this batch (also through a link to
    // it, or in another case on a file system that ignores case).
    const std::optional<FileId> id = identity(output);
    auto taken = [&](const QString &name) {
        return m_written.contains(folder + name) || m_reserved.contains(folder + name);
    };
    if (!taken(GetFileName(output)) && !(id && (m_sources.contains(*id) || m_writtenFiles.contains(*id))))
        return output;
    const std::string origin = OriginUrlOf(EncodePath(source).constData());
    // A regular file (not a link) whose record says it was drawn from this
    // row's source, and that is neither a source nor a PNG of this batch.
    auto isOwnEarlierOutput = [&](const QByteArray &path, const struct stat &st) {
        return S_ISREG(st.st_mode) && !origin.empty() && RecordedOrigin(path.constData()) == origin
               && !m_sources.contains(FileId{st.st_dev, st.st_ino})
               && !m_writtenFiles.contains(FileId{st.st_dev, st.st_ino});
    };
    for (int n = 2;; ++n) {
        const QString candidate = NumberedOutputPath(output, n);
        if (taken(GetFileName(candidate)))
            continue;
        const QByteArray path = EncodePath(candidate);
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || isOwnEarlierOutput(path, st))
            return candidate;
    }
}

void OutputNames::written(const QString &path, const QString &source)
{
    m_reserved.remove(folderKey(path) + GetFileName(path));
    m_written.insert(folderKey(path) + GetFileName(path));
    if (const std::optional<FileId> id = identity(path))
        m_writtenFiles.insert(*id);
    if (const std::optional<FileId> id = identity(source))
        m_writtenSources.insert(*id);
}

void OutputNames::released(const QString &path)
{
    m_reserved.remove(folderKey(path) + GetFileName(path));
}

QStringList OutputNames::familiesOf(const QString &output)
{
    static const QRegularExpression numbered(QStringLiteral(R"(^(.*) \(\d+\)$)"));
    QStringList families;
    auto add = [&](const QString &path) {
        QString base = GetFileName(path);
        if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            base.chop(4);
        const QRegularExpressionMatch m = numbered.match(base);
        if (m.hasMatch())
            base = m.captured(1);
        // Case folded: a file system that ignores case sees one name.
        families << folderKey(path) + base.toCaseFolded();
    };
    add(output);
    // A link at the output is written through: the file it leads to counts.
    const QByteArray native = EncodePath(output);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(native.constData(), target, sizeof target - 1);
        if (n > 0) {
            QString resolved = DecodePath(QByteArray(target, n));
            if (!resolved.startsWith(QLatin1Char('/')))
                resolved = output.left(output.lastIndexOf(QLatin1Char('/')) + 1) + resolved;
            add(resolved);
        }
    }
    return families;
}

QString OutputNames::sourceKey(const QString &source)
{
    if (const std::optional<FileId> id = identity(source))
        return QStringLiteral("%1:%2").arg(id->device).arg(id->inode);
    return source;
}

bool OutputNames::sourceWritten(const QString &source) const
{
    const std::optional<FileId> id = identity(source);
    return id && m_writtenSources.contains(*id);
}

} // namespace glyphpress
