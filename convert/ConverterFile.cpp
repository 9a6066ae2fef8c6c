#include "convert/ConverterFile.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/plain/RemoveOnSignal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

ConverterFile::~ConverterFile()
{
    discard();
}

void ConverterFile::write(const QByteArray &bytes)
{
    discard();
    const QString temp = ChooseTempFolder(TempFolderCandidates(), m_usable);
    QByteArray folder = EncodePath(temp + QStringLiteral("/glyphpress-XXXXXX"));
    if (!::mkdtemp(folder.data()))
        raiseErrno(errno);
    m_folder = DecodePath(folder);
    const QString path = m_folder + QStringLiteral("/rasterline");
    // Killed while the converter exists, the program removes it first.
    RemoveOnSignal::arm(EncodePath(path).constData(), folder.constData());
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
        RemoveOnSignal::disarm();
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
