#pragma once

// Whole reads and writes on a file descriptor, retried when a signal
// interrupts them. Plain C++, shared by the converter and the program.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace glyphpress {

// Writes every byte; false with errno set when a write fails (a write that
// makes no progress counts as EIO).
inline bool writeAll(int fd, const void *data, std::size_t length)
{
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// One read, retried when interrupted: the byte count, 0 at the end, -1 with
// errno set on failure.
inline ssize_t readSome(int fd, void *buffer, std::size_t length)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, length);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Reads exactly length bytes, retried when interrupted; false at the end
// of the input or on failure (errno set then).
inline bool readExactly(int fd, void *buffer, std::size_t length)
{
    char *p = static_cast<char *>(buffer);
    while (length > 0) {
        const ssize_t n = readSome(fd, p, length);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace glyphpress
