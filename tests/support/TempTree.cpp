#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
