#pragma once

// Clean-up when a signal ends the process: ends the child processes it
// watches, removes the temporary files armed (and the folders made for
// them), then lets the signal end the process as it would have. The paths
// are copied in advance: a signal handler may not allocate. Plain C++,
// shared by the converter and the program.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glyphpress {

class RemoveOnSignal {
public:
    // Every signal that can be caught and whose default action ends the
    // process. The fault signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
    // SIGSYS) stay with whoever handles them (debuggers, sanitizers).
    static constexpr int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
                                           SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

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

    // The files that may be armed, each with a slot of its own: who arms
    // one names it, so the slots are exactly these.
    enum class Armed : int {
        OutputTemp,        // the converter's picture being written (one at a time in a process)
        BatchConverter,    // the converter file a batch writes out, with its folder
        PreviewConverter,  // the one the preferences' preview runs, with its folder
        PreviewText,       // the preferences' preview: its text,
        PreviewPicture,    // and its picture, with their folder
        Count
    };
    static constexpr int kMaxArmed = static_cast<int>(Armed::Count);

    // Arms the removal of file and, when given, of the folder once every
    // armed file is gone. Returns the slot to disarm, or -1 when not armed
    // (paths too long to copy, or the slot armed already).
    static int arm(Armed which, const char *file, const char *folder = nullptr)
    {
        const int slot = static_cast<int>(which);
        const std::size_t fileLength = std::strlen(file);
        const std::size_t folderLength = folder ? std::strlen(folder) : 0;
        if (fileLength >= sizeof s_file[0] || folderLength >= sizeof s_folder[0] || s_armed[slot])
            return -1;
        std::memcpy(s_file[slot], file, fileLength + 1);
        std::memcpy(s_folder[slot], folder ? folder : "", folderLength + 1);
        installOnce();
        s_armed[slot] = 1;  // set last: the handler reads a whole slot or none
        return slot;
    }
    // The slot's file was renamed into place or removed: nothing to do any
    // more for it.
    static void disarm(int slot)
    {
        if (slot >= 0 && slot < kMaxArmed)
            s_armed[slot] = 0;
    }

    // Children that run the armed file: a signal that ends this process asks
    // each to end (SIGTERM), gives them the time EndGrace allows, and kills
    // those still running, so that none runs on alone. Holds up to
    // kMaxChildren at once; a child beyond that is not watched.
    static constexpr int kMaxChildren = 256;
    static void watchChild(pid_t pid)
    {
        installOnce();
        for (volatile pid_t &slot : s_children)
            if (slot == 0) {
                slot = pid;
                return;
            }
    }
    // A process made by fork() that is no parent of its parent's children:
    // it forgets them, and its handlers are in place before it makes any
    // temporary file.
    static void startForkedChild()
    {
        for (volatile pid_t &slot : s_children)
            slot = 0;
        installOnce();
    }
    // The child has ended and was reaped.
    static void forgetChild(pid_t pid)
    {
        for (volatile pid_t &slot : s_children)
            if (slot == pid)
                slot = 0;
    }

    // How long a child asked to end may take. Two seconds, except for a
    // converter completing a copy into its target: it holds its terminating
    // signals while it copies, so that the target ends as the old picture or
    // the whole new one, and is given the time the copy needs for as long as
    // it makes progress. Once it makes none for two seconds it is killed.
    // Safe inside a signal handler (reads /proc with open and read only).
    class EndGrace {
    public:
        EndGrace() = default;
        explicit EndGrace(pid_t child) : m_child(child) {}
        // Another ms have passed; false once the child has had its time.
        bool allows(int ms)
        {
            m_idleMs += ms;
            m_sinceLookMs += ms;
            if (m_sinceLookMs >= 500) {
                m_sinceLookMs = 0;
                unsigned long long progress = 0;
                if (completingCopy(m_child, progress) && progress != m_seen) {
                    m_seen = progress;
                    m_idleMs = 0;
                }
            }
            return m_idleMs < 2000;
        }

    private:
        pid_t m_child = 0;
        int m_idleMs = 0;
        int m_sinceLookMs = 0;
        unsigned long long m_seen = ~0ull;
    };

    // Whether a process holds SIGTERM off (the converter does only while it
    // copies into its target), and how far it has come: the bytes it has
    // written, or its processor time where those cannot be read.
    static bool completingCopy(pid_t pid, unsigned long long &progress)
    {
        char path[64];
        char text[2048];
        formatProcPath(path, pid, "status");
        const char *blocked = findField(text, readAll(path, text, sizeof text), "SigBlk:");
        if (!blocked)
            return false;
        // The mask in hexadecimal, highest signal first.
        unsigned long long mask = 0;
        for (; *blocked == ' ' || *blocked == '\t'; ++blocked) {
        }
        for (; isHex(*blocked); ++blocked)
            mask = mask << 4 | hexValue(*blocked);
        if (!(mask & (1ull << (SIGTERM - 1))))
            return false;
        formatProcPath(path, pid, "io");
        if (const char *written = findField(text, readAll(path, text, sizeof text), "wchar:")) {
            progress = number(written);
            return true;
        }
        // /proc/<pid>/stat: fields 14 and 15 (user and system time) follow
        // the command name in parentheses.
        formatProcPath(path, pid, "stat");
        const std::size_t length = readAll(path, text, sizeof text);
        const char *p = nullptr;
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] == ')')
                p = text + i + 1;
        if (!p)
            return true;
        for (int field = 3; field < 14 && *p; ++p)
            if (*p == ' ')
                ++field;
        progress = number(p);
        for (; *p && *p != ' '; ++p) {
        }
        progress += number(p);
        return true;
    }

    // Asks children to end (SIGTERM), all together, gives each the time its
    // EndGrace allows, then kills those still running; reaps every one;
    // status[i] is pids[i]'s wait status. At most kMaxChildren. Safe inside
    // a signal handler.
    static void endProcesses(const pid_t *pids, int *status, int count)
    {
        bool ended[kMaxChildren] = {};
        EndGrace graces[kMaxChildren];
        for (int i = 0; i < count; ++i) {
            ::kill(pids[i], SIGTERM);
            graces[i] = EndGrace(pids[i]);
            status[i] = 0;
        }
        const struct timespec pause {
            0, 10 * 1000 * 1000
        };
        for (;;) {
            int left = 0;
            for (int i = 0; i < count; ++i) {
                if (ended[i])
                    continue;
                const pid_t r = ::waitpid(pids[i], &status[i], WNOHANG);
                if (r == pids[i] || (r < 0 && errno != EINTR))
                    ended[i] = true;
                else
                    ++left;
            }
            if (left == 0)
                return;
            ::nanosleep(&pause, nullptr);
            bool anyAllowed = false;
            for (int i = 0; i < count; ++i)
                if (!ended[i] && graces[i].allows(10))
                    anyAllowed = true;
            if (anyAllowed)
                continue;
            for (int i = 0; i < count; ++i)
                if (!ended[i])
                    ::kill(pids[i], SIGKILL);
            for (int i = 0; i < count; ++i)
                if (!ended[i])
                    while (::waitpid(pids[i], &status[i], 0) < 0 && errno == EINTR) {
                    }
            return;
        }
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
        pid_t children[kMaxChildren];
        int statuses[kMaxChildren];
        int count = 0;
        for (volatile pid_t &slot : s_children)
            if (const pid_t child = slot; child > 0)
                children[count++] = child;
        if (count > 0)
            endProcesses(children, statuses, count);
        // Every file first: a folder holding two armed files empties only then.
        for (int slot = 0; slot < kMaxArmed; ++slot)
            if (s_armed[slot])
                ::unlink(s_file[slot]);
        for (int slot = 0; slot < kMaxArmed; ++slot)
            if (s_armed[slot] && s_folder[slot][0])
                ::rmdir(s_folder[slot]);
        errno = savedErrno;
        // Blocked while the handler runs, the signal ends the process as
        // soon as it returns.
        ::raise(sig);
    }

    // Helpers of completingCopy, all safe inside a signal handler.
    static void formatProcPath(char *out, pid_t pid, const char *leaf)
    {
        char digits[24];
        int n = 0;
        for (unsigned long v = static_cast<unsigned long>(pid); n == 0 || v != 0; v /= 10)
            digits[n++] = char('0' + v % 10);
        const char prefix[] = "/proc/";
        std::size_t at = 0;
        for (const char *c = prefix; *c; ++c)
            out[at++] = *c;
        while (n > 0)
            out[at++] = digits[--n];
        out[at++] = '/';
        for (const char *c = leaf; *c; ++c)
            out[at++] = *c;
        out[at] = '\0';
    }
    // Reads up to size - 1 bytes and ends them with a zero; the count read.
    static std::size_t readAll(const char *path, char *text, std::size_t size)
    {
        std::size_t got = 0;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            for (ssize_t n; got + 1 < size && (n = ::read(fd, text + got, size - 1 - got)) != 0;) {
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    break;
                }
                got += std::size_t(n);
            }
            ::close(fd);
        }
        text[got] = '\0';
        return got;
    }
    // The text after "name" at the start of a line; null when absent.
    static const char *findField(const char *text, std::size_t length, const char *name)
    {
        const std::size_t nameLength = std::strlen(name);
        for (std::size_t i = 0; i + nameLength <= length; ++i)
            if ((i == 0 || text[i - 1] == '\n') && std::strncmp(text + i, name, nameLength) == 0)
                return text + i + nameLength;
        return nullptr;
    }
    static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static unsigned hexValue(char c)
    {
        return c <= '9' ? unsigned(c - '0') : c >= 'a' ? unsigned(c - 'a' + 10) : unsigned(c - 'A' + 10);
    }
    static unsigned long long number(const char *p)
    {
        for (; *p == ' ' || *p == '\t'; ++p) {
        }
        unsigned long long v = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            v = v * 10 + unsigned(*p - '0');
        return v;
    }

    inline static char s_file[kMaxArmed][4097];
    inline static char s_folder[kMaxArmed][4097];
    inline static volatile std::sig_atomic_t s_armed[kMaxArmed] = {};
    inline static volatile pid_t s_children[kMaxChildren] = {};
};

}  // namespace glyphpress
