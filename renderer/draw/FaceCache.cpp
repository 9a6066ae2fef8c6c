/*
 * Reads and writes the face cache as one file of newline-ended text lines. load accepts the file
 * only if it is complete and carries the current key. Every recorded dependency must still have
 * the state pathState gives now, and fallback and working-folder lines are checked as they are
 * read. store builds the same layout and counts the lines between the face line and the end line.
 * It then replaces the file by renaming a temporary file made beside it. dependencyLines and
 * pathState produce the records that load compares against.
 */
#include "renderer/draw/FaceCache.h"

#include "util/posix/CurrentFolder.h"
#include "util/posix/FdIo.h"
#include "util/posix/RegularFile.h"
#include "util/posix/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using glyphpress::currentFolder;
using glyphpress::readRegularFile;
using glyphpress::UniqueFd;
using glyphpress::writeAll;

namespace rasterline {

namespace {

// A file whose first line differs from this is not used.
constexpr const char *kHeader = "rasterline face cache 2";
// The size limit passed to readRegularFile, 1 MiB.
constexpr std::size_t kMaxCacheBytes = 1 << 20;

// Every variable that changes which configuration fontconfig reads or what
// its match prefers (the language comes from the locale).
constexpr const char *kEnvironment[] = {"FONTCONFIG_FILE",
                                        "FONTCONFIG_PATH",
                                        "FONTCONFIG_SYSROOT",
                                        "FC_LANG",
                                        "XDG_CONFIG_HOME",
                                        "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME",
                                        "HOME",
                                        "LC_ALL",
                                        "LC_CTYPE",
                                        "LANG",
                                        "LANGUAGE"};

// Every field sits on one line, so a value holding a newline or NUL would split or cut its line;
// such values are not written.
bool safeInLine(const std::string &s)
{
    return s.find('\n') == std::string::npos && s.find('\0') == std::string::npos;
}

// Makes the folders of a path, each private to the user when new.
bool makeFolders(const std::string &folder)
{
    // Starts after the first character so an absolute path does not try to make an empty name;
    // /a/b/c makes /a, /a/b, then /a/b/c, and a folder already there is accepted.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}  // namespace

std::string FaceCache::defaultPath()
{
    // A relative XDG_CACHE_HOME falls back to HOME, and a relative or missing HOME gives no cache
    // at all.
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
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
    // An unset variable (name!) and an empty one (name=) give different keys; each entry ends with
    // a tab.
    for (const char *name : kEnvironment) {
        const char *value = std::getenv(name);
        key += name;
        if (value) {
            key += '=';
            key += value;
        } else {
            key += '!';
        }
        key += '\t';
    }
    return key;
}

std::string FaceCache::pathState(const std::string &path)
{
    struct stat st;
    // A path that cannot be examined records "-", so its later appearance also counts as a change.
    if (::stat(path.c_str(), &st) != 0)
        return "-";
    char buffer[160];
    // Nanosecond modification and change times, size, inode and device; a change to any of them
    // makes the string differ from the recorded one.
    std::snprintf(buffer, sizeof buffer, "%lld.%09ld/%lld.%09ld/%lld/%llu/%llu",
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec, static_cast<long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_dev));
    return buffer;
}

namespace {

// "face <index>\t<file>"; false when malformed.
bool parseFace(const std::string &text, CachedFace &face)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return false;
    char *end = nullptr;
    // strtol must stop exactly at the tab, so "12x\t/f" is rejected, and the index must lie in
    // 0..65535.
    const long index = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + tab || index < 0 || index > 0xFFFF)
        return false;
    face.index = static_cast<int>(index);
    face.file = text.substr(tab + 1);
    // The face file must be an absolute path.
    return !face.file.empty() && face.file[0] == '/';
}

}  // namespace

std::optional<CacheEntry> FaceCache::load() const
{
    std::string text;
    // Any failure to read the file means no entry.
    if (m_path.empty() || readRegularFile(m_path.c_str(), kMaxCacheBytes, text, O_NOFOLLOW) != 0)
        return std::nullopt;
    // Lines: the header, the environment, "face <index>\t<file>", then
    // "dep <state>\t<path>" for each dependency, "fb <code point> -" or
    // "fb <code point> <index>\t<file>" for each fallback, "cwd <folder>"
    // when the choice holds only in that working folder, and "end <count>"
    // closing a whole entry.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::nullopt;  // cut short
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // At least the header, env, face and end lines, and the env line must carry this cache's key,
    // variant included.
    if (lines.size() < 4 || lines[0] != kHeader || lines[1] != "env " + key())
        return std::nullopt;
    CacheEntry entry;
    if (lines[2].rfind("face ", 0) != 0 || !parseFace(lines[2].substr(5), entry.primary))
        return std::nullopt;
    // The end count is the number of lines between the face line and the end line: with two dep
    // lines and one fb line the file has 7 lines and ends "end 3".
    if (lines.back() != "end " + std::to_string(lines.size() - 4))
        return std::nullopt;
    // Stops before the end line; the lines in between may come in any order, and each kind is
    // checked as it is met.
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.rfind("dep ", 0) == 0) {
            const std::size_t sep = line.find('\t');
            if (sep == std::string::npos)
                return std::nullopt;
            // The recorded state lies between "dep " and the tab, the path after the tab.
            if (pathState(line.substr(sep + 1)) != line.substr(4, sep - 4))
                return std::nullopt;  // changed since: resolve afresh
            entry.dependencyLines.push_back(line);
        } else if (line.rfind("fb ", 0) == 0) {
            char *end = nullptr;
            // The code point is hexadecimal followed by exactly one space, and nothing above
            // U+10FFFF is accepted; "-" after it records that no face has the character.
            const unsigned long cp = std::strtoul(line.c_str() + 3, &end, 16);
            if (*end != ' ' || cp > 0x10FFFF)
                return std::nullopt;
            std::optional<CachedFace> face;
            if (std::string(end + 1) != "-") {
                face.emplace();
                if (!parseFace(end + 1, *face))
                    return std::nullopt;
            }
            // A repeated code point keeps its first record, since emplace does not overwrite.
            entry.fallbacks.emplace(static_cast<char32_t>(cp), std::move(face));
        } else if (line.rfind("cwd ", 0) == 0) {
            entry.workingFolder = line.substr(4);
            if (const std::optional<std::string> cwd = currentFolder(); !cwd || entry.workingFolder != *cwd)
                return std::nullopt;  // made in another working folder
        } else {
            return std::nullopt;
        }
    }
    return entry;
}

std::vector<std::string> FaceCache::dependencyLines(const std::vector<std::string> &paths)
{
    std::vector<std::string> lines;
    std::set<std::string> seen;
    for (const std::string &path : paths) {
        // Empty paths, paths that cannot sit on one line and repeated paths are skipped, so each
        // path is recorded once, in the order first met.
        if (path.empty() || !safeInLine(path) || !seen.insert(path).second)
            continue;
        lines.push_back("dep " + pathState(path) + "\t" + path);
    }
    return lines;
}

bool FaceCache::makeFolder() const
{
    const std::size_t slash = m_path.rfind('/');
    // A path with no slash, or only the root slash, has no folder to make and counts as failure.
    return slash != std::string::npos && slash != 0 && makeFolders(m_path.substr(0, slash));
}

bool FaceCache::store(const CacheEntry &entry) const
{
    // Nothing is stored without a path, or when the primary file or the key would break a line.
    if (m_path.empty() || !safeInLine(entry.primary.file) || !safeInLine(key()))
        return false;
    std::string text = std::string(kHeader) + "\n" + "env " + key() + "\n" + "face "
                       + std::to_string(entry.primary.index) + "\t" + entry.primary.file + "\n";
    std::size_t count = 0;
    for (const std::string &line : entry.dependencyLines) {
        text += line + "\n";
        ++count;
    }
    char code[16];
    for (const auto &[cp, face] : entry.fallbacks) {
        // A fallback whose file cannot sit on one line is left out alone, whereas a bad working
        // folder stops the whole store.
        if (face && !safeInLine(face->file))
            continue;
        // Upper-case hexadecimal, which load reads back with base 16.
        std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(cp));
        text += std::string("fb ") + code + " " + (face ? std::to_string(face->index) + "\t" + face->file : "-") + "\n";
        ++count;
    }
    if (!entry.workingFolder.empty()) {
        if (!safeInLine(entry.workingFolder))
            return false;
        text += "cwd " + entry.workingFolder + "\n";
        ++count;
    }
    // count is what load expects: the lines written after the face line.
    text += "end " + std::to_string(count) + "\n";
    if (!makeFolder())
        return false;
    std::string temp = m_path + ".XXXXXX";
    // mkstemp fills in the X's with a unique suffix in the cache's own folder, so the rename
    // replaces the cache file in one step.
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd)
        return false;
    const bool written = writeAll(fd.get(), text.data(), text.size()) && fd.close() == 0;
    // On any failure the temporary file is removed and the previous cache file stays as it was.
    if (!written || ::rename(temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace rasterline
