#include "convert/RunAndWait.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/ProgressSink.h"
#include "util/plain/RemoveOnSignal.h"
#include "util/plain/UniqueFd.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace glyphpress {

namespace {

constexpr char kParentVariable[] = "RASTERLINE_PARENT_PID=";

RunResult notStarted(int err)
{
    RunResult result;
    result.errorNumber = ErrorNumberFromErrno(err);
    return result;
}

// A started child: its pid and a pidfd that turns readable when it ends.
struct Child {
    pid_t pid = -1;
    UniqueFd pidfd;
    bool ended = false;
    int status = 0;

    void finish(int waitStatus)
    {
        ended = true;
        status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus)
                                       : 128 + (WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0);
        RemoveOnSignal::forgetChild();
    }

    // Reaps the child if it has ended.
    bool poll()
    {
        if (ended)
            return true;
        int st = 0;
        const pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid)
            finish(st);
        else if (r < 0 && errno == ECHILD)
            finish(0);  // reaped elsewhere: nothing more to wait for
        return ended;
    }

    // Asks the child to end (the converter removes its own temporary file on
    // SIGTERM), gives it two seconds, or the time a copy into its target
    // needs while it makes progress (RemoveOnSignal::EndGrace), then kills
    // it. While the window stays, its events are processed meanwhile; once
    // it is closing, the wait only sleeps.
    void end(int roundMs, bool windowStays)
    {
        if (poll())
            return;
        ::kill(pid, SIGTERM);
        RemoveOnSignal::EndGrace grace(pid);
        const int ms = std::min(roundMs, 100);
        do {
            if (windowStays) {
                waitRound(ms);
            } else {
                struct pollfd ready {pidfd.get(), POLLIN, 0};
                if (!pidfd || ::poll(&ready, 1, ms) == 0)
                    ::usleep(pidfd ? 0 : useconds_t(ms) * 1000);
                poll();
            }
            if (ended)
                return;
        } while (grace.allows(ms));
        ::kill(pid, SIGKILL);
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        finish(st);
    }

    // Waits up to ms for the end, processing the window's events meanwhile.
    void waitRound(int ms)
    {
        if (poll())
            return;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);  // a round never ends early
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        std::unique_ptr<QSocketNotifier> notifier;
        if (pidfd) {
            notifier = std::make_unique<QSocketNotifier>(pidfd.get(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        }
        timer.start(ms);
        loop.exec();
        poll();
    }
};

} // namespace

double RoundHalfEven(double x)
{
    return std::nearbyint(x);  // the default rounding mode rounds halves to even
}

void ShowLongRun(ProgressSink &bar, const QString &caption, qint32 value, qint32 count, int round)
{
    if (round < 50)
        return;
    Yield();
    const int waited = round - 50;
    bar.setText(caption + (caption.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Please wait.. ")
                + QString::number(waited));
    if (waited % 150 == 0 && count != 0) {
        const double step = RoundHalfEven(100.0 / count / 10.0);
        const double limit = RoundHalfEven(100.0 / count + value - step);
        const double nudged = double(waited) / 150.0 * step + value;
        bar.setValue(nudged >= limit ? limit : nudged);
    }
    Yield();
}

RunResult RunAndWait(const RunRequest &request)
{
    auto isStopped = [&request] { return request.stop && request.stop->requested(); };
    if (isStopped()) {
        RunResult result = notStarted(EINTR);
        result.stopped = true;
        return result;
    }

    std::vector<QByteArray> args;
    args.push_back(EncodePath(request.program));
    for (const QString &a : request.arguments)
        args.push_back(EncodePath(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The environment as it is, with this program's process number for the
    // converter, which then ends when this program does, however it ends.
    const QByteArray parent = kParentVariable + QByteArray::number(qint64(::getpid()));
    std::vector<char *> envp;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, kParentVariable, sizeof kParentVariable - 1) != 0)
            envp.push_back(*e);
    envp.push_back(const_cast<char *>(parent.constData()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Child child;
    const int err = ::posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return notStarted(err);
    // Should the program be ended by a signal while this runs, the child ends too.
    RemoveOnSignal::watchChild(child.pid);
    // A pidfd turns readable when the child ends (glibc's own wrapper lacks C linkage in Debian 12).
    child.pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));

    RunResult result;
    result.started = true;
    ProgressSink *bar = request.bar;
    int round = 0;
    for (;;) {
        child.waitRound(request.timing.roundMs);
        Yield();
        if (bar) {
            Yield();
            ++round;
            ShowLongRun(*bar, request.caption, request.value, request.count, round);
            Yield();
        }
        Yield();
        if (child.ended)
            break;
        if (isStopped()) {
            // A program that has ended by itself meanwhile ran to its end:
            // its own status counts, not the stop.
            if (!child.poll()) {
                child.end(request.timing.roundMs, !request.stop->closing());
                result.stopped = true;
            }
            break;
        }
    }
    if (bar)
        bar->setText(request.caption.isEmpty() ? QStringLiteral("Progress Bar") : request.caption);
    result.exitStatus = child.status;
    return result;
}

} // namespace glyphpress
