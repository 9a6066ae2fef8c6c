/*
 * Remembers, between runs, which face fontconfig resolved, in one small text file. An entry has a
 * header line, the environment line, the face line, one "dep" line for each dependency, and a
 * closing "end <count>". load accepts an entry only when all of it is present, its header and
 * environment match exactly, and the current pathState of every dependency equals the state that
 * was recorded; anything else returns nothing, so the face is resolved afresh. store builds the
 * whole entry in memory and writes it under a temporary name before renaming it. environmentKey
 * and pathState are used by both sides, so stored and fresh strings compare as equal text.
 */
#include "renderer/FaceCache.h"

#include "util/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace rasterline {

namespace {

// load compares this header exactly, so changing it makes every existing cache file be ignored.
constexpr const char *kHeader = "rasterline face cache 1";
// readAll refuses any cache file larger than 1 MiB.
constexpr std::size_t kMaxCacheBytes = 1 << 20;

// Every variable that changes which configuration fontconfig reads or what
// its match prefers (the language comes from the locale).
constexpr const char *kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "HOME",
                                        "LC_ALL",          "LC_CTYPE",        "LANG",               "LANGUAGE"};

// A newline would split a record and a NUL would end the C string, so store refuses any value
// containing either.
bool safeInLine(const std::string &s)
{
    return s.find('\n') == std::string::npos && s.find('\0') == std::string::npos;
}

bool readAll(const std::string &path, std::string &out)
{
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open of a
    // FIFO from waiting for a writer.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > kMaxCacheBytes)
        return false;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero bytes before the stat size is reached means the file shrank, and it is
        // treated as unreadable.
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

bool writeAll(int fd, const std::string &data)
{
    std::size_t put = 0;
    while (put < data.size()) {
        const ssize_t n = ::write(fd, data.data() + put, data.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        put += std::size_t(n);
    }
    return true;
}

// Makes the folders of a path, each private to the user when new.
bool makeFolders(const std::string &folder)
{
    // The search starts at index 1 so an absolute path does not try to make "": "/a/b" makes "/a"
    // and then "/a/b". An existing folder (EEXIST) is accepted.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

std::string FaceCache::defaultPath()
{
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    // A relative XDG_CACHE_HOME is ignored and HOME is used instead.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return std::string();
        base = std::string(home) + "/.cache";
    }
    return base + "/glyphpress/rasterline-face";
}

std::string FaceCache::environmentKey()
{
    std::string key;
    for (const char *name : kEnvironment) {
        const char *value = std::getenv(name);
        key += name;
        // An unset variable is written "NAME!" and an empty one "NAME=", so the two never give the
        // same key.
        key += value ? "=" + std::string(value) : std::string("!");
        key += '\t';
    }
    return key;
}

std::string FaceCache::pathState(const std::string &path)
{
    struct stat st;
    // A missing path records "-", so a file that appears later no longer matches its entry.
    if (::stat(path.c_str(), &st) != 0)
        return "-";
    char buffer[160];
    // Records modification and change times to the nanosecond, together with size, inode and
    // device.
    std::snprintf(buffer, sizeof buffer, "%lld.%09ld/%lld.%09ld/%lld/%llu/%llu",
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec, static_cast<long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_dev));
    return buffer;
}

std::optional<CachedFace> FaceCache::load() const
{
    std::string text;
    if (m_path.empty() || !readAll(m_path, text))
        return std::nullopt;
    // Lines: the header, the environment, the face, "dep <state>\t<path>"
    // for each dependency, and "end <count>" closing a whole entry.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Every line must end in a newline; a final line without one means the file was cut short.
        if (end == std::string::npos)
            return std::nullopt;  // cut short
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // At least four lines are needed: header, environment, face and end.
    if (lines.size() < 4 || lines[0] != kHeader || lines[1] != "env " + environmentKey())
        return std::nullopt;
    CachedFace face;
    const std::string &faceLine = lines[2];
    if (faceLine.rfind("face ", 0) != 0)
        return std::nullopt;
    const std::size_t tab = faceLine.find('\t');
    if (tab == std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    const long index = std::strtol(faceLine.c_str() + 5, &end, 10);
    // The number must run from just after "face " right up to the tab, and lie between 0 and
    // 65535.
    if (end != faceLine.c_str() + tab || index < 0 || index > 0xFFFF)
        return std::nullopt;
    face.index = static_cast<int>(index);
    face.file = faceLine.substr(tab + 1);
    if (face.file.empty() || face.file[0] != '/')
        return std::nullopt;
    // For example, seven lines hold three dependencies and must close with "end 3".
    const std::size_t deps = lines.size() - 4;
    if (lines.back() != "end " + std::to_string(deps))
        return std::nullopt;
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string &dep = lines[i];
        const std::size_t sep = dep.find('\t');
        if (dep.rfind("dep ", 0) != 0 || sep == std::string::npos)
            return std::nullopt;
        if (pathState(dep.substr(sep + 1)) != dep.substr(4, sep - 4))
            return std::nullopt;  // changed since: resolve afresh
    }
    return face;
}

bool FaceCache::store(const CachedFace &face, const std::vector<std::string> &dependencies) const
{
    if (m_path.empty() || !safeInLine(face.file) || !safeInLine(environmentKey()))
        return false;
    std::string text = std::string(kHeader) + "\n" + "env " + environmentKey() + "\n" + "face "
                       + std::to_string(face.index) + "\t" + face.file + "\n";
    std::set<std::string> seen;
    std::size_t count = 0;
    for (const std::string &path : dependencies) {
        // Empty and unsafe paths are skipped, and so are paths already seen, so the count matches
        // the dep lines written.
        if (path.empty() || !safeInLine(path) || !seen.insert(path).second)
            continue;
        text += "dep " + pathState(path) + "\t" + path + "\n";
        ++count;
    }
    text += "end " + std::to_string(count) + "\n";

    const std::size_t slash = m_path.rfind('/');
    // A cache path directly under "/" or without a slash is refused.
    if (slash == std::string::npos || slash == 0 || !makeFolders(m_path.substr(0, slash)))
        return false;
    // The temporary file sits in the cache's own folder, so rename replaces the entry in one step
    // on the same file system.
    std::string temp = m_path + ".XXXXXX";
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd)
        return false;
    // The close result is checked as well, since a write error can surface only when the file is
    // closed.
    const bool written = writeAll(fd.get(), text) && fd.close() == 0;
    // On failure the temporary file is removed, leaving the previous entry untouched.
    if (!written || ::rename(temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace rasterline
