#pragma once

// Clean-up when a signal ends the process: removes a temporary file (and the
// folder made for it), ends a child process the file belongs to, then lets
// the signal end the process as it would have. The paths are copied in
// advance: a signal handler may not allocate. Plain C++, shared by the
// converter and the program; one armed file and one child per process.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class RemoveOnSignal {
public:
    // Every signal that can be caught and whose default action ends the
    // process. The fault signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
    // SIGSYS) stay with whoever handles them (debuggers, sanitizers).
    static constexpr int kTerminating[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGABRT, SIGALRM, SIGTERM,
                                           SIGUSR1, SIGUSR2,   SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                           SIGPROF, SIGIO,     SIGPWR,  SIGSTKFLT};

    // The set of those signals, for holding them off around a step that must
    // not be cut short.
    static sigset_t terminatingSet()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kTerminating)
            sigaddset(&set, sig);
        return set;
    }

    // Arms the removal of file and, when given, of the folder after it;
    // paths too long to copy are not armed.
    static void arm(const char *file, const char *folder = nullptr)
    {
        s_armed = 0;
        const std::size_t fileLength = std::strlen(file);
        const std::size_t folderLength = folder ? std::strlen(folder) : 0;
        if (fileLength >= sizeof s_file || folderLength >= sizeof s_folder)
            return;
        std::memcpy(s_file, file, fileLength + 1);
        std::memcpy(s_folder, folder ? folder : "", folderLength + 1);
        installOnce();
        s_armed = 1;
    }
    // The file was renamed into place or removed: nothing to do any more.
    static void disarm() { s_armed = 0; }

    // A child that runs the armed file: a signal that ends this process asks
    // it to end (SIGTERM) and waits up to two seconds for it, so it never
    // runs on alone.
    static void watchChild(pid_t pid)
    {
        installOnce();
        s_child = pid;
    }
    // The child has ended and was reaped.
    static void forgetChild() { s_child = 0; }

    // Asks a child to end (SIGTERM), waits up to two seconds for it, then
    // kills it; reaps it either way and gives its wait status. Safe inside a
    // signal handler.
    static int endProcess(pid_t child)
    {
        int status = 0;
        ::kill(child, SIGTERM);
        const struct timespec pause {0, 10 * 1000 * 1000};
        for (int i = 0; i < 200; ++i) {
            const pid_t r = ::waitpid(child, &status, WNOHANG);
            if (r == child || (r < 0 && errno != EINTR))
                return status;
            ::nanosleep(&pause, nullptr);
        }
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

private:
    static void installOnce()
    {
        static const bool installed = [] {
            struct sigaction sa {};
            sa.sa_handler = onSignal;
            sa.sa_flags = SA_RESETHAND;  // the next delivery takes the default action
            sigemptyset(&sa.sa_mask);
            for (int sig : kTerminating) {
                // A signal the process was told to ignore (nohup) stays ignored.
                struct sigaction old {};
                if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
                    ::sigaction(sig, &sa, nullptr);
            }
            return true;
        }();
        (void)installed;
    }

    static void onSignal(int sig)
    {
        const int savedErrno = errno;
        if (const pid_t child = s_child; child > 0)
            endProcess(child);
        if (s_armed) {
            ::unlink(s_file);
            if (s_folder[0])
                ::rmdir(s_folder);
        }
        errno = savedErrno;
        // Blocked while the handler runs, the signal ends the process as
        // soon as it returns.
        ::raise(sig);
    }

    inline static char s_file[4097];
    inline static char s_folder[4097];
    inline static volatile std::sig_atomic_t s_armed = 0;
    inline static volatile pid_t s_child = 0;
};
