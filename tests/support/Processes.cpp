/*
 * Helps tests run a program to its end and find running processes by their command line under
 * /proc.
 */
#include "tests/support/Processes.h"

#include <QDir>
#include <QFile>
#include <QProcess>

ProcessResult runProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                         int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    // On timeout the process is killed and waited for, so it does not outlive the call, and the
    // result is -1 with "timed out" as its error text.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "timed out"};
    }
    // A crash gives -2, since the exit code means nothing then.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QList<qint64> processesNaming(const QString &path)
{
    QList<qint64> found;
    // Entries without a readable cmdline are skipped; the match is a substring of the
    // NUL-separated arguments.
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        // A zombie has an empty command line: only those still running count.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(path.toLocal8Bit()))
            found << pid.toLongLong();
    }
    return found;
}

bool processNaming(const QString &path)
{
    return !processesNaming(path).isEmpty();
}
