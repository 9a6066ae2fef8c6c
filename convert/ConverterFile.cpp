#include "convert/ConverterFile.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

QString TempFolder()
{
    if (const char *temp = std::getenv("TEMP"))
        return DecodePath(temp);
    if (const char *tmpdir = std::getenv("TMPDIR"))
        return DecodePath(tmpdir);
    return QStringLiteral("/tmp");
}

ConverterFile::~ConverterFile()
{
    discard();
}

void ConverterFile::write(const QByteArray &bytes)
{
    discard();
    QByteArray folder = EncodePath(TempFolder() + QStringLiteral("/glyphpress-XXXXXX"));
    // A temporary folder that does not exist is a path not found.
    if (!::mkdtemp(folder.data()))
        raise(errno == ENOENT ? ErrPathNotFound : ErrorNumberFromErrno(errno));
    m_folder = DecodePath(folder);
    const QString path = m_folder + QStringLiteral("/rasterline");
    WriteBytesToFile(bytes, path);
    if (::chmod(EncodePath(path).constData(), 0700) != 0)
        raiseErrno(errno);
    m_path = path;
}

void ConverterFile::remove()
{
    Yield();
    discard();
}

void ConverterFile::discard()
{
    if (!m_folder.isEmpty()) {
        RemoveFileQuietly(m_folder + QStringLiteral("/rasterline"));  // also when written in part
        ::rmdir(EncodePath(m_folder).constData());
    }
    m_path.clear();
    m_folder.clear();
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

QByteArray glyphpress::EmbeddedConverter()
{
    const QByteArray bytes = loadConverterResource();
    if (bytes.isEmpty())
        raise(ErrFileNotFound);
    return bytes;
}
