#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How a program run to its end went: its exit status (-1: it did not end in
// time and was killed; -2: a signal ended it) and what it printed.
struct ProcessResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end, in the test's environment unless one is given.
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                         int timeoutMs = 60000);

// Whether a process still runs whose command line names path.
bool processNaming(const QString &path);
// The process numbers of those.
QList<qint64> processesNaming(const QString &path);
