/*
 * Builds and tears down per-test folder trees. The constructor makes a QTemporaryDir with its own
 * removal turned off, and the destructor removes the tree through POSIX calls on raw bytes, so
 * undecodable names and read-only folders go too. The file, folder, FIFO and socket helpers make
 * parent folders first; file and folder stop the program on failure, while fifo and socket return
 * false.
 */
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Removes a tree by its bytes: QDir works on decoded names, and a name that
// is not UTF-8 does not survive decoding, so QTemporaryDir would leave such a
// tree behind. Folders are made accessible first, links are never followed.
void removeTree(const std::string &path)
{
    // lstat does not follow links; a missing path ends here.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    // Files, links and special files are unlinked, never followed.
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    ::chmod(path.c_str(), 0700);
    // A folder that cannot be opened keeps its children, and the rmdir below then fails.
    if (DIR *dir = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            // Skipping . and .. keeps the recursion from reaching the folder itself or its parent.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                removeTree(path + '/' + entry->d_name);
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

}  // namespace

TempTree::TempTree()
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder: %s", qPrintable(m_dir.errorString()));
    // The destructor removes the tree instead, since QTemporaryDir's removal would miss names that
    // are not UTF-8.
    m_dir.setAutoRemove(false);
}

TempTree::~TempTree()
{
    removeTree(QFile::encodeName(m_dir.path()).toStdString());
}

QString TempTree::file(const QString &relative, const QByteArray &content) const
{
    const QString path = at(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TempTree::folder(const QString &relative) const
{
    const QString path = at(relative);
    // mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(path))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

bool TempTree::fifo(const QString &relative) const
{
    const QString path = at(relative);
    QDir().mkpath(QFileInfo(path).path());
    // Fails when something already exists at the path.
    return ::mkfifo(path.toLocal8Bit().constData(), 0644) == 0;
}

bool TempTree::socket(const QString &relative) const
{
    const QByteArray path = at(relative).toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path plus the terminating NUL that the zeroed addr supplies, so a
    // path filling it is refused.
    if (std::size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    // Closing leaves the socket file in the tree.
    if (sock >= 0)
        ::close(sock);
    return bound;
}

QByteArray longText(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "line " + QByteArray::number(i) + " of a long text that takes the converter a while\n";
    return text;
}

QStringList TempTree::entries() const
{
    // QDir::Name sorts the names.
    return QDir(path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
