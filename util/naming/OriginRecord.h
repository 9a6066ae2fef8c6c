#pragma once

// Where a PNG came from, recorded on the PNG itself as the freedesktop
// common extended attribute "user.xdg.origin.url": a file:// URL of the
// source text, resolved through its links. The converter writes it; the
// batch reads it to recognise its own earlier output under a numbered name.
// File systems without user extended attributes simply keep no record.
// Plain C++, shared by the converter and the program.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/xattr.h>

namespace glyphpress {

inline constexpr const char kOriginAttribute[] = "user.xdg.origin.url";

// "file://" and the absolute path, every byte other than the URL's
// unreserved characters and "/" written as %XX.
inline std::string fileUrlOf(const std::string &absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : absolutePath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// The origin URL of the file at path; empty when the path does not resolve.
inline std::string originUrlOf(const char *path)
{
    char *resolved = ::realpath(path, nullptr);
    if (!resolved)
        return std::string();
    std::string url = fileUrlOf(resolved);
    std::free(resolved);
    return url;
}

// The origin recorded on the file at path (the path itself, not a link's
// target); empty when there is none or it cannot be read.
inline std::string recordedOrigin(const char *path)
{
    char value[PATH_MAX * 3 + 16];
    const ssize_t n = ::lgetxattr(path, kOriginAttribute, value, sizeof value);
    return n > 0 ? std::string(value, std::size_t(n)) : std::string();
}

}  // namespace glyphpress
