#include "util/SettingsStore.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/posix/FdIo.h"
#include "util/posix/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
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

constexpr SettingDefinition kSettings[] = {
    {SettingKey::OutputFolder, "Output Folder", &GetDesktopFolder},
    {SettingKey::Option1, "Option1", [] { return QStringLiteral("1"); }},
    {SettingKey::Option2, "Option2", [] { return QStringLiteral("0"); }},
    {SettingKey::Extension, "Extension", [] { return QStringLiteral("txt"); }},
    {SettingKey::LastFolder, "LastFolder", &empty},
    {SettingKey::LastFolderDot, "LastFolderDot", &empty},
    {SettingKey::Snapshot, "Snapshot", &empty},
    {SettingKey::Converters, "Converters", &empty},
    {SettingKey::Face, "Face", &empty},
    {SettingKey::Size, "Size", &empty},
    {SettingKey::Foreground, "Foreground", &empty},
    {SettingKey::Background, "Background", &empty},
    {SettingKey::Margin, "Margin", &empty},
    {SettingKey::Columns, "Columns", &empty},
    {SettingKey::Wrap, "Wrap", &empty},
    {SettingKey::Grey, "Grey", &empty},
    {SettingKey::PageLines, "PageLines", &empty},
    {SettingKey::LineNumbers, "LineNumbers", &empty},
    {SettingKey::TabWidth, "TabWidth", &empty},
};

// Every key has its row, in the order of the keys: a key added without one
// does not compile.
constexpr bool everyKeyHasItsRow()
{
    if (std::size(kSettings) != std::size_t(SettingKey::Count))
        return false;
    for (std::size_t i = 0; i < std::size(kSettings); ++i)
        if (std::size_t(kSettings[i].key) != i)
            return false;
    return true;
}
static_assert(everyKeyHasItsRow(), "kSettings needs one row for each SettingKey, in the same order");

QString storedName(SettingKey key)
{
    return kSection + QLatin1Char('/') + QLatin1String(definitionOf(key).name);
}

} // namespace

const SettingDefinition &definitionOf(SettingKey key)
{
    return kSettings[std::size_t(key)];
}

namespace {

// The store's file: "Varnholt.ini" in the user's configuration folder.
QString storeFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + kApplication
           + QStringLiteral(".ini");
}

// The store keeps its values in a QSettings that can never reach a file
// (its path lies below a character device, so every open fails at once and
// never waits); reading and writing the real file is the store's own work,
// so that it is only ever read or written when it is a regular file, at
// every write, whatever has been put in its place since. Each store has
// its own path: QSettings shares the values of stores with the same one.
QString memoryOnlyPath()
{
    static std::atomic<int> stores{0};
    return QStringLiteral("/dev/null/glyphpress-settings-%1.ini").arg(++stores);
}

constexpr qint64 kMaxSettingsBytes = 1 << 20;

// The values of a settings file's text, parsed as QSettings parses INI
// files (so "[Glyphpress%20Software]" and a hand-written "[Glyphpress
// Software]" read alike). Empty when the text cannot be parsed.
QHash<QString, QVariant> parseSettings(const QByteArray &text)
{
    QHash<QString, QVariant> values;
    QTemporaryFile copy;
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush())
        return values;
    const QSettings parsed(copy.fileName(), QSettings::IniFormat);
    for (const QString &key : parsed.allKeys())
        values.insert(key, parsed.value(key));
    return values;
}

// The text QSettings writes for these values; empty (with the reason) when
// it cannot be made.
QByteArray formatSettings(const QSettings &values, QString &reason)
{
    QTemporaryFile file;
    if (!file.open()) {
        reason = file.errorString();
        return QByteArray();
    }
    file.close();
    {
        QSettings out(file.fileName(), QSettings::IniFormat);
        for (const QString &key : values.allKeys())
            out.setValue(key, values.value(key));
        out.sync();
        if (out.status() != QSettings::NoError) {
            reason = QStringLiteral("the file could not be written");
            return QByteArray();
        }
    }
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        reason = written.errorString();
        return QByteArray();
    }
    return written.readAll();
}

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Writes the settings file whole: a new file beside it, renamed over it, so
// a failed write leaves the old one. Only a regular file is replaced: in
// place of a device, a FIFO, a socket or a folder, or a link to one,
// nothing is written and the reason is returned. A link to a regular file
// stays a link: the file it leads to is replaced (as a dotfile manager's
// link expects). Empty on success.
QString publishSettings(const QString &file, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray target = encodePath(file);
    struct stat st;
    if (::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char *resolved = ::realpath(target.constData(), nullptr);
        if (!resolved)
            return QStringLiteral("it is a link that leads to no file");
        target = resolved;
        std::free(resolved);
    }
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return systemText(EISDIR);
    if (exists && !S_ISREG(st.st_mode))
        return QStringLiteral("Not a regular file");
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp = (slash < 0 ? QByteArray() : target.left(slash + 1)) + ".Varnholt.ini.XXXXXX";
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd) {
        const int err = errno;
        // No folder on the way: say which part fails.
        if (QString reason = folderFailureOf(QFileInfo(file).absolutePath()); !reason.isEmpty())
            return reason;
        return systemText(err);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), exists ? st.st_mode & 07777 : 0666 & ~mask);
    auto fail = [&](int err) {
        ::unlink(temp.constData());
        return systemText(err);
    };
    if (!writeAll(fd.get(), text.constData(), std::size_t(text.size())) || ::fsync(fd.get()) != 0)
        return fail(errno);
    if (fd.close() != 0)
        return fail(errno);
    // Looked at again just before the rename: nothing but a regular file
    // (or nothing) is ever replaced.
    if (::lstat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ::unlink(temp.constData());
        return S_ISDIR(st.st_mode) ? systemText(EISDIR) : QStringLiteral("Not a regular file");
    }
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    return QString();
}

}  // namespace

SettingsStore::SettingsStore() : m_fileName(storeFileName()), m_settings(memoryOnlyPath(), QSettings::IniFormat)
{
    mergeStoredValues();
}

// The state of a file that tells whether it changed: device, inode, size,
// and the modification and change times; empty when it cannot be read.
QByteArray SettingsStore::fileState() const
{
    struct stat st;
    if (::stat(encodePath(m_fileName).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
           + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

void SettingsStore::mergeStoredValues()
{
    // Read again only when another run changed the file since this store
    // last read or wrote it: a change of a setting is one write, not a read
    // and a parse as well.
    const QByteArray state = fileState();
    if (!state.isEmpty() && state == m_knownState)
        return;
    QByteArray text;
    if (readSmallRegularFile(m_fileName, kMaxSettingsBytes, text))
        return;
    m_knownState = state;
    const QHash<QString, QVariant> stored = parseSettings(text);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!m_written.contains(it.key()))
            m_settings.setValue(it.key(), it.value());
}

QString SettingsStore::read(SettingKey key) const
{
    const QVariant v = m_settings.value(storedName(key));
    return v.isValid() ? v.toString() : definitionOf(key).defaultValue();
}

bool SettingsStore::readBoolean(SettingKey key) const
{
    return toBoolean(read(key));
}

bool SettingsStore::contains(SettingKey key) const
{
    return m_settings.contains(storedName(key));
}

void SettingsStore::write(SettingKey key, const QString &value)
{
    m_settings.setValue(storedName(key), value);
    m_written.insert(storedName(key));
    const QString reason = save();
    if (reason.isEmpty() || m_writeFailed)
        return;
    m_writeFailed = true;
    if (m_writeFailure)
        m_writeFailure(fileName(), reason);
}

QString SettingsStore::save()
{
    // Values another run of the program stored meanwhile are kept, and
    // read from now on; the values this store wrote win.
    mergeStoredValues();
    QString reason;
    const QByteArray formatted = formatSettings(m_settings, reason);
    if (!reason.isEmpty())
        return reason;
    reason = publishSettings(m_fileName, formatted);
    if (reason.isEmpty())
        m_knownState = fileState();
    return reason;
}

namespace {

QString systemMessage(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

// Why the folder cannot be made: the failure of the first missing part.
QString folderFailureOf(const QString &folder)
{
    QString made;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        const QByteArray path = encodePath(made);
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

QString writeFailureReason(const QString &file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (QString reason = folderFailureOf(folder); !reason.isEmpty())
        return reason;
    if (FolderExists(file))
        return systemMessage(EISDIR);
    if (isSpecialFile(file))
        return QStringLiteral("Not a regular file");
    // A probe beside the file meets what a save meets: making a file in the
    // folder, and room for the file's bytes.
    QByteArray probe = encodePath(folder + QStringLiteral("/.write-probe-XXXXXX"));
    UniqueFd fd(::mkstemp(probe.data()));
    if (!fd)
        return systemMessage(errno);
    ::unlink(probe.constData());
    const std::vector<char> block(size_t(std::max<qint64>(info.size(), 4096)), '\n');
    if (!writeAll(fd.get(), block.data(), block.size()) || ::fsync(fd.get()) != 0)
        return systemMessage(errno);
    const QByteArray path = encodePath(info.absoluteFilePath());
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        UniqueFd existing(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!existing)
            return systemMessage(errno);
    }
    return QStringLiteral("the file could not be written");
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool toBoolean(const QString &text)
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
