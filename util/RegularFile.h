#pragma once

// Opening a file that someone else may have replaced by a FIFO, a device or
// a folder: opened without blocking (a FIFO never waits for a writer) and
// kept only when it is a regular file, before a byte is read. Plain C++,
// shared by the converter and the program.
#include "util/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

// The descriptor of a regular file opened for reading, its status filled
// in; an invalid descriptor with errno set otherwise (EINVAL: not a regular
// file; EISDIR: a folder).
inline UniqueFd OpenRegularFile(const char *path, struct stat &status, int extraFlags = 0)
{
    UniqueFd fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags));
    if (!fd)
        return fd;
    if (::fstat(fd.get(), &status) != 0)
        return UniqueFd();
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    // Reads of a regular file never block; the flag is dropped for clarity.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}
