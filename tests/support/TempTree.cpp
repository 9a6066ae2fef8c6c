#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString TempTree::file(const QString &relative, const QByteArray &content) const
{
    const QString path = at(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TempTree::folder(const QString &relative) const
{
    const QString path = at(relative);
    if (!QDir().mkpath(path))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

bool TempTree::fifo(const QString &relative) const
{
    const QString path = at(relative);
    QDir().mkpath(QFileInfo(path).path());
    return ::mkfifo(path.toLocal8Bit().constData(), 0644) == 0;
}

bool TempTree::socket(const QString &relative) const
{
    const QByteArray path = at(relative).toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (sock >= 0)
        ::close(sock);
    return bound;
}

QByteArray LongText(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "line " + QByteArray::number(i) + " of a long text that takes the converter a while\n";
    return text;
}

QStringList TempTree::entries() const
{
    return QDir(path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
