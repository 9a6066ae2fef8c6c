#pragma once

// Opening a file that someone else may have replaced by a FIFO, a device or
// a folder: opened without blocking (a FIFO never waits for a writer) and
// kept only when it is a regular file, before a byte is read. The descriptor
// stays non-blocking: a file that only looks regular (/proc/kmsg) fails its
// read with EAGAIN instead of waiting. Plain C++, shared by the converter and
// the program.
#include "util/posix/FdIo.h"
#include "util/posix/UniqueFd.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace glyphpress {

// The descriptor of a regular file opened for reading (non-blocking), its
// status filled in; an invalid descriptor with errno set otherwise (EINVAL:
// not a regular file; EISDIR: a folder).
inline UniqueFd openRegularFile(const char *path, struct stat &status, int extraFlags = 0)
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
    return fd;
}

// Reads a whole regular file of at most limit bytes into text; 0, or an
// errno value (EINVAL: not a regular file; EFBIG: larger than limit; EAGAIN:
// a file whose read would wait, as /proc/kmsg does). A file
// that turns out shorter than its status said gives what is there.
inline int readRegularFile(const char *path, std::size_t limit, std::string &text, int extraFlags = 0)
{
    struct stat st;
    const UniqueFd fd = openRegularFile(path, st, extraFlags);
    if (!fd)
        return errno;
    if (std::size_t(st.st_size) > limit)
        return EFBIG;
    std::string out(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = readSome(fd.get(), out.data() + got, out.size() - got);
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    out.resize(got);
    text = std::move(out);
    return 0;
}

}  // namespace glyphpress
