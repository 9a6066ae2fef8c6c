#include "tests/support/Processes.h"

#include <QDir>
#include <QFile>

bool ProcessNaming(const QString &path)
{
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(path.toLocal8Bit()))
            return true;
    }
    return false;
}
