#pragma once

// Removes a temporary file (and the folder made for it) when SIGTERM, SIGINT
// or SIGHUP ends the process, then lets the signal end it. The paths are
// copied in advance: a signal handler may not allocate. Plain C++, shared by
// the converter and the program; one armed file per process.
#include <csignal>
#include <cstddef>
#include <cstring>
#include <unistd.h>

class RemoveOnSignal {
public:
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

private:
    static void installOnce()
    {
        static const bool installed = [] {
            struct sigaction sa {};
            sa.sa_handler = onSignal;
            sa.sa_flags = SA_RESETHAND;  // the next delivery takes the default action
            sigemptyset(&sa.sa_mask);
            for (int sig : {SIGTERM, SIGINT, SIGHUP})
                ::sigaction(sig, &sa, nullptr);
            return true;
        }();
        (void)installed;
    }

    static void onSignal(int sig)
    {
        if (s_armed) {
            ::unlink(s_file);
            if (s_folder[0])
                ::rmdir(s_folder);
        }
        // Blocked while the handler runs, the signal ends the process as
        // soon as it returns.
        ::raise(sig);
    }

    inline static char s_file[4097];
    inline static char s_folder[4097];
    inline static volatile std::sig_atomic_t s_armed = 0;
};
