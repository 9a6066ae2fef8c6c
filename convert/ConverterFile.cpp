#include "ConverterFile.h"

#include "AppError.h"
#include "FileHelpers.h"
#include "NativePath.h"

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
    remove();
}

void ConverterFile::write(const QByteArray &bytes)
{
    remove();
    QByteArray folder = EncodePath(TempFolder() + QStringLiteral("/glyphpress-XXXXXX"));
    if (!::mkdtemp(folder.data())) {
        const int err = errno;
        if (err == ENOENT)
            raise(ErrPathNotFound);
        raiseErrno(err);
    }
    m_folder = DecodePath(folder);
    const QString path = m_folder + QStringLiteral("/rasterline");
    WriteBytesToFile(bytes, path);
    if (::chmod(EncodePath(path).constData(), 0700) != 0)
        raiseErrno(errno);
    m_path = path;
}

void ConverterFile::remove()
{
    if (!m_path.isEmpty())
        KillFile(m_path);
    else if (!m_folder.isEmpty())
        KillFile(m_folder + QStringLiteral("/rasterline"));  // written in part
    if (!m_folder.isEmpty())
        ::rmdir(EncodePath(m_folder).constData());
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
