#include "convert/ConverterFile.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

namespace {

// What a signal handler removes: the converter and its folder, as prepared
// when they were made (a handler may not allocate).
char g_signalFile[4200];
char g_signalFolder[4200];
volatile std::sig_atomic_t g_signalArmed = 0;

void removeOnSignal(int sig)
{
    if (g_signalArmed) {
        ::unlink(g_signalFile);
        ::rmdir(g_signalFolder);
    }
    ::raise(sig);  // the handler was reset on entry: this ends the program
}

void armSignalCleanup(const QByteArray &folder, const QByteArray &file)
{
    g_signalArmed = 0;
    if (std::size_t(file.size()) >= sizeof g_signalFile)
        return;
    std::memcpy(g_signalFolder, folder.constData(), std::size_t(folder.size()) + 1);
    std::memcpy(g_signalFile, file.constData(), std::size_t(file.size()) + 1);
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = removeOnSignal;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(sig, &sa, nullptr);
        return true;
    }();
    Q_UNUSED(installed);
    g_signalArmed = 1;
}

} // namespace

ConverterFile::~ConverterFile()
{
    discard();
}

void ConverterFile::write(const QByteArray &bytes)
{
    discard();
    const QString temp = ChooseTempFolder(TempFolderCandidates(), m_usable);
    QByteArray folder = EncodePath(temp + QStringLiteral("/glyphpress-XXXXXX"));
    // A temporary folder that does not exist is a path not found.
    if (!::mkdtemp(folder.data()))
        raise(errno == ENOENT ? ErrPathNotFound : ErrorNumberFromErrno(errno));
    m_folder = DecodePath(folder);
    const QString path = m_folder + QStringLiteral("/rasterline");
    armSignalCleanup(folder, EncodePath(path));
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
        g_signalArmed = 0;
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
