#include "util/SettingsStore.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/plain/FdIo.h"
#include "util/plain/UniqueFd.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace glyphpress {

namespace {

const QString kApplication = QStringLiteral("Varnholt");
const QString kSection = QStringLiteral("Glyphpress Software");

QString empty()
{
    return QString();
}

const SettingDefinition kSettings[] = {
    {SettingKey::OutputFolder, "Output Folder", &GetDesktopFolder},
    {SettingKey::Option1, "Option1", [] { return QStringLiteral("1"); }},
    {SettingKey::Option2, "Option2", [] { return QStringLiteral("0"); }},
    {SettingKey::Extension, "Extension", [] { return QStringLiteral("txt"); }},
    {SettingKey::LastFolder, "LastFolder", &empty},
    {SettingKey::LastFolderDot, "LastFolderDot", &empty},
    {SettingKey::Snapshot, "Snapshot", &empty},
};

QString storedName(SettingKey key)
{
    return kSection + QLatin1Char('/') + QLatin1String(DefinitionOf(key).name);
}

} // namespace

const SettingDefinition &DefinitionOf(SettingKey key)
{
    for (const SettingDefinition &d : kSettings)
        if (d.key == key)
            return d;
    Q_UNREACHABLE();
}

namespace {

// The store's file: "Varnholt.ini" in the user's configuration folder.
QString StoreFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + kApplication
           + QStringLiteral(".ini");
}

// What QSettings is given to read and write. It reads its file as it is made,
// with a blocking open and to the end: in place of a special file (a FIFO, a
// device) it gets a path below that file, which can never exist, so nothing
// is read, every save fails (and is told), and the values live in memory.
QString SettingsBackingFile(const QString &file)
{
    return IsSpecialFile(file) ? file + QStringLiteral("/unsaved.ini") : file;
}

}  // namespace

SettingsStore::SettingsStore()
    : m_fileName(StoreFileName()), m_settings(SettingsBackingFile(m_fileName), QSettings::IniFormat)
{
}

QString SettingsStore::read(SettingKey key) const
{
    const QVariant v = m_settings.value(storedName(key));
    return v.isValid() ? v.toString() : DefinitionOf(key).defaultValue();
}

bool SettingsStore::readBoolean(SettingKey key) const
{
    return ToBoolean(read(key));
}

bool SettingsStore::contains(SettingKey key) const
{
    return m_settings.contains(storedName(key));
}

void SettingsStore::write(SettingKey key, const QString &value)
{
    m_settings.setValue(storedName(key), value);
    m_settings.sync();
    if (m_settings.status() != QSettings::AccessError || m_writeFailed)
        return;
    m_writeFailed = true;
    if (m_writeFailure)
        m_writeFailure(fileName(), WriteFailureReason(fileName()));
}

namespace {

QString systemMessage(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Why the folder cannot be made: the failure of the first missing part.
QString folderFailure(const QString &folder)
{
    QString made;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        const QByteArray path = EncodePath(made);
        struct stat st;
        if (::stat(path.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return systemMessage(ENOTDIR);
            continue;
        }
        if (errno != ENOENT || ::mkdir(path.constData(), 0700) != 0)
            return systemMessage(errno);
    }
    return QString();
}

} // namespace

QString WriteFailureReason(const QString &file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (QString reason = folderFailure(folder); !reason.isEmpty())
        return reason;
    if (FolderExists(file))
        return systemMessage(EISDIR);
    if (IsSpecialFile(file))
        return QStringLiteral("Not a regular file");
    // A probe beside the file meets what a save meets: making a file in the
    // folder, and room for the file's bytes.
    QByteArray probe = EncodePath(folder + QStringLiteral("/.write-probe-XXXXXX"));
    UniqueFd fd(::mkstemp(probe.data()));
    if (!fd)
        return systemMessage(errno);
    ::unlink(probe.constData());
    const std::vector<char> block(size_t(std::max<qint64>(info.size(), 4096)), '\n');
    if (!WriteAll(fd.get(), block.data(), block.size()) || ::fsync(fd.get()) != 0)
        return systemMessage(errno);
    const QByteArray path = EncodePath(info.absoluteFilePath());
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        UniqueFd existing(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!existing)
            return systemMessage(errno);
    }
    return QStringLiteral("the file could not be written");
}

QString BooleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool ToBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (!ok)
        raise(ErrTypeMismatch);
    return number != 0;
}

} // namespace glyphpress
