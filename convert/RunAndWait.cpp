#include "convert/RunAndWait.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/ProgressSink.h"
#include "util/posix/FdIo.h"
#include "util/posix/RemoveOnSignal.h"
#include "util/posix/UniqueFd.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace glyphpress {

namespace {

constexpr char kParentVariable[] = "RASTERLINE_PARENT_PID=";

RunResult notStarted(int err)
{
    RunResult result;
    result.startError = errorFromErrno(err);
    return result;
}

// A started child: its pid and a pidfd that turns readable when it ends.
struct Child {
    int tag = 0;
    pid_t pid = -1;
    UniqueFd pidfd;
    bool ended = false;
    int status = 0;
    // A conversing child: the write end of its standard input, the read end
    // of its standard output (non-blocking), and what it printed, not taken.
    UniqueFd in;
    UniqueFd out;
    QByteArray output;

    // Reads what the child has printed and is there to read now.
    void drain()
    {
        if (!out)
            return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(out.get(), buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                out.reset();  // its end: nothing more comes
            break;
        }
    }

    void finish(int waitStatus)
    {
        ended = true;
        status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus)
                                       : 128 + (WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0);
        RemoveOnSignal::forgetChild(pid);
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
};

}  // namespace

struct ProgramGroup::Children {
    std::vector<std::unique_ptr<Child>> all;  // started, not yet taken as ended
};

ProgramGroup::ProgramGroup() : m_children(std::make_unique<Children>())
{
}

ProgramGroup::~ProgramGroup()
{
    endAll(false);
}

int ProgramGroup::running() const
{
    int n = 0;
    for (const auto &c : m_children->all)
        n += c->ended ? 0 : 1;
    return n;
}

RunResult ProgramGroup::start(const RunRequest &request, int tag)
{
    std::vector<QByteArray> args;
    args.push_back(encodePath(request.program));
    for (const QString &a : request.arguments)
        args.push_back(encodePath(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The environment as it is, with this program's process number for the
    // converter, which then ends when this program does, however it ends,
    // and with the request's own variables in place of inherited ones.
    const QByteArray parent = kParentVariable + QByteArray::number(qint64(::getpid()));
    std::vector<char *> envp;
    auto replaced = [&](const char *entry) {
        if (std::strncmp(entry, kParentVariable, sizeof kParentVariable - 1) == 0)
            return true;
        for (const QByteArray &own : request.environment) {
            const qsizetype equals = own.indexOf('=');
            if (equals > 0 && std::strncmp(entry, own.constData(), std::size_t(equals) + 1) == 0)
                return true;
        }
        return false;
    };
    for (char **e = environ; *e; ++e)
        if (!replaced(*e))
            envp.push_back(*e);
    envp.push_back(const_cast<char *>(parent.constData()));
    for (const QByteArray &own : request.environment)
        envp.push_back(const_cast<char *>(own.constData()));
    envp.push_back(nullptr);

    auto child = std::make_unique<Child>();
    child->tag = tag;
    // A conversing child's pipes; this end of each closed in the child.
    int input[2] = {-1, -1}, output[2] = {-1, -1};
    if (request.converse) {
        if (::pipe2(input, O_CLOEXEC) != 0)
            return notStarted(errno);
        if (::pipe2(output, O_CLOEXEC) != 0) {
            const int err = errno;
            ::close(input[0]);
            ::close(input[1]);
            return notStarted(err);
        }
        child->in.reset(input[1]);
        child->out.reset(output[0]);
        ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (request.converse) {
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const int err = ::posix_spawn(&child->pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (request.converse) {
        ::close(input[0]);
        ::close(output[1]);
    }
    if (err != 0)
        return notStarted(err);
    // Should the program be ended by a signal while this runs, the child ends too.
    RemoveOnSignal::watchChild(child->pid);
    // A pidfd turns readable when the child ends (glibc's own wrapper lacks C linkage in Debian 12).
    child->pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, child->pid, 0)));
    m_children->all.push_back(std::move(child));
    RunResult result;
    result.started = true;
    return result;
}

void ProgramGroup::waitRound(int ms)
{
    waitFor(ms, true);
}

void ProgramGroup::waitFor(int ms, bool wakeOnOutput)
{
    // Returns at once when one ends now; one that had ended before is no
    // reason not to wait.
    bool anyRunning = false;
    for (const auto &c : m_children->all) {
        c->drain();
        if (wakeOnOutput && !c->output.isEmpty())
            return;
        if (c->ended)
            continue;
        if (c->poll())
            return;
        anyRunning = true;
    }
    if (!anyRunning)
        return;
    // An end or an answer that comes within the first few milliseconds is
    // taken without running the window's events: rows that end by the
    // hundred a second then cost no repaint each, and the batch's own paced
    // yields keep the window answering meanwhile.
    std::vector<pollfd> watched;
    for (const auto &c : m_children->all) {
        if (c->ended || !c->pidfd)
            continue;
        watched.push_back(pollfd{c->pidfd.get(), POLLIN, 0});
        if (c->out && wakeOnOutput)
            watched.push_back(pollfd{c->out.get(), POLLIN, 0});
    }
    const int quiet = std::min(ms, kQuietMs);
    if (!watched.empty() && ::poll(watched.data(), watched.size(), quiet) > 0) {
        for (const auto &c : m_children->all) {
            c->drain();
            c->poll();
        }
        return;
    }
    ms -= quiet;
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a round never ends early
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (const auto &c : m_children->all) {
        if (!c->pidfd)
            continue;
        notifiers.push_back(std::make_unique<QSocketNotifier>(c->pidfd.get(), QSocketNotifier::Read));
        QObject::connect(notifiers.back().get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        if (c->out && wakeOnOutput) {
            notifiers.push_back(std::make_unique<QSocketNotifier>(c->out.get(), QSocketNotifier::Read));
            QObject::connect(notifiers.back().get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        }
    }
    timer.start(ms);
    loop.exec();
    for (const auto &c : m_children->all) {
        c->drain();
        c->poll();
    }
}

bool ProgramGroup::send(int tag, const QByteArray &bytes)
{
    for (const auto &c : m_children->all) {
        if (c->tag != tag || c->ended || !c->in)
            continue;
        // A child gone meanwhile makes the write fail with EPIPE, never
        // end this program with SIGPIPE: the signal is held off for the
        // write, and one it raised is taken before it is let through.
        sigset_t pipe, old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
        const bool written = writeAll(c->in.get(), bytes.constData(), std::size_t(bytes.size()));
        if (!written) {
            const timespec none{0, 0};
            while (::sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return written;
    }
    return false;
}

QByteArray ProgramGroup::takeOutput(int tag)
{
    for (const auto &c : m_children->all)
        if (c->tag == tag) {
            c->drain();
            return std::exchange(c->output, QByteArray());
        }
    return {};
}

void ProgramGroup::closeInput(int tag)
{
    for (const auto &c : m_children->all)
        if (c->tag == tag)
            c->in.reset();
}

QList<ProgramGroup::Ended> ProgramGroup::takeEnded()
{
    QList<Ended> out;
    auto &all = m_children->all;
    for (auto it = all.begin(); it != all.end();) {
        if ((*it)->poll()) {
            RunResult r;
            r.started = true;
            r.exitStatus = (*it)->status;
            (*it)->drain();
            out.append({(*it)->tag, r, std::exchange((*it)->output, QByteArray())});
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

QList<ProgramGroup::Ended> ProgramGroup::endAll(bool windowStays, int roundMs)
{
    // Asked together; each has its grace (two seconds, or the time a copy
    // into its target needs while it makes progress), then is killed.
    auto &all = m_children->all;
    std::vector<RemoveOnSignal::EndGrace> graces;
    std::vector<bool> askedToEnd;
    for (const auto &c : all) {
        const bool asked = !c->poll();
        if (asked)
            ::kill(c->pid, SIGTERM);
        askedToEnd.push_back(asked);
        graces.emplace_back(c->pid);
    }
    const int ms = std::clamp(roundMs, 1, 100);
    QElapsedTimer clock;
    clock.start();
    int elapsed = 0;
    qint64 last = 0;
    for (;;) {
        bool anyRunning = false;
        bool anyAllowed = false;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i]->poll())
                continue;
            anyRunning = true;
            if (graces[i].allows(elapsed))
                anyAllowed = true;
        }
        if (!anyRunning)
            break;
        if (!anyAllowed) {
            for (const auto &c : all) {
                if (c->poll())
                    continue;
                ::kill(c->pid, SIGKILL);
                int st = 0;
                while (::waitpid(c->pid, &st, 0) < 0 && errno == EINTR) {
                }
                c->finish(st);
            }
            break;
        }
        if (windowStays) {
            // Only their ends count here: what they print is read with them.
            waitFor(ms, false);
        } else {
            // The window is closing: no event may run any more; only sleep.
            std::vector<struct pollfd> ready;
            for (const auto &c : all)
                if (!c->ended && c->pidfd)
                    ready.push_back({c->pidfd.get(), POLLIN, 0});
            if (ready.empty() || ::poll(ready.data(), ready.size(), ms) == 0)
                ::usleep(ready.empty() ? useconds_t(ms) * 1000 : 0);
        }
        // The graces count the time that has really passed.
        const qint64 now = clock.elapsed();
        elapsed = int(now - last);
        last = now;
    }
    QList<Ended> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        RunResult r;
        r.started = true;
        r.exitStatus = all[i]->status;
        // One that had ended by itself ran to its end: its own status counts.
        // So does one that, asked to end, completed its work all the same (a
        // converter whose picture was already being put in place).
        r.stopped = askedToEnd[i] && all[i]->status != 0;
        all[i]->drain();
        out.append({all[i]->tag, r, std::exchange(all[i]->output, QByteArray())});
    }
    all.clear();
    return out;
}

double roundHalfEven(double x)
{
    return std::nearbyint(x);  // the default rounding mode rounds halves to even
}

void showLongRun(ProgressSink &bar, const QString &caption, qint32 value, qint32 count, int round)
{
    if (round < 50)
        return;
    yield();
    const int waited = round - 50;
    bar.setText(caption + (caption.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Please wait.. ")
                + QString::number(waited));
    if (waited % 150 == 0 && count != 0) {
        const double step = roundHalfEven(100.0 / count / 10.0);
        const double limit = roundHalfEven(100.0 / count + value - step);
        const double nudged = double(waited) / 150.0 * step + value;
        bar.setValue(nudged >= limit ? limit : nudged);
    }
    yield();
}

RunResult RunAndWait(const RunRequest &request)
{
    auto isStopped = [&request] { return request.stop && request.stop->requested(); };
    if (isStopped()) {
        RunResult result = notStarted(EINTR);
        result.stopped = true;
        return result;
    }
    ProgramGroup group;
    RunResult result = group.start(request, 0);
    if (!result.started)
        return result;
    ProgressSink *bar = request.bar;
    int round = 0;
    for (;;) {
        group.waitRound(request.timing.roundMs);
        yield();
        if (bar) {
            yield();
            ++round;
            showLongRun(*bar, request.caption, request.value, request.count, round);
            yield();
        }
        yield();
        QList<ProgramGroup::Ended> ended = group.takeEnded();
        if (ended.isEmpty() && isStopped())
            ended = group.endAll(!request.stop->closing(), request.timing.roundMs);
        if (!ended.isEmpty()) {
            result = ended.first().result;
            break;
        }
    }
    if (bar)
        bar->setText(request.caption.isEmpty() ? QStringLiteral("Progress Bar") : request.caption);
    return result;
}

} // namespace glyphpress
