#pragma once

// The names one run gives its PNGs, shared by the window's batch and the
// converter's many-files form. Paths are native byte strings.
//
// A PNG of the run never replaces another PNG of the same run, nor a file
// that is a source of the run; it then takes the first "name (n).png" that
// names no existing file and none written in this run. Two paths name the
// same output when they resolve to the same folder and name (a folder
// reached through a link is the folder itself), not when their texts are
// equal, and a path that leads to a PNG of the run (a link to it, or the
// same name in another case on a file system that ignores case) names that
// PNG. A file that was there before the run and is no source is replaced,
// as a single conversion would.
//
// So that the same list gives the same names on every run, a numbered
// "name (n).png" whose recorded origin (OriginRecord.h) is the row's own
// source is that row's earlier output: the row takes that name again and
// replaces it, also when a lower number has been freed since (that number
// stays free rather than holding a second copy). A numbered file without that record (the user's own) is
// never taken. Without extended attributes nothing is recorded, and every
// run takes the next free number.
//
// Several rows may convert at once. A claimed name is reserved until its row
// ends: written() keeps it, released() frees it for a later row. Whether a
// row's name may still change with an earlier row's outcome is told by
// their families (familiesOf): rows whose families meet are claimed one
// after the other's end, so that the names are those of one row at a time.
#include "util/naming/OriginRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace glyphpress {

class OutputNaming {
public:
    // Folds a name's case as a file system that ignores case would.
    using CaseFold = std::function<std::string(const std::string &)>;

    // A file listed in this run; no PNG of the run replaces it.
    void addSource(const std::string &source)
    {
        if (const std::optional<FileId> id = identity(source))
            m_sources.insert(*id);
    }

    // The path to write the PNG of source, meant for output, to; reserved
    // until written() or released().
    std::string claim(const std::string &output, const std::string &source)
    {
        // Every candidate lies in the output's folder: it is resolved once.
        const std::string folder = folderKey(output);
        const std::string target = freeName(output, folder, source);
        m_reserved.insert(folder + nameOf(target));
        return target;
    }

    // A row wrote the PNG of source at path: no later row takes it.
    void written(const std::string &path, const std::string &source)
    {
        const std::string key = folderKey(path) + nameOf(path);
        m_reserved.erase(key);
        m_written.insert(key);
        if (const std::optional<FileId> id = identity(path))
            m_writtenFiles.insert(*id);
        if (const std::optional<FileId> id = identity(source))
            m_writtenSources.emplace(*id, path);
    }

    // A row gave no PNG: it takes no name.
    void released(const std::string &path) { m_reserved.erase(folderKey(path) + nameOf(path)); }

    // Whether a PNG of the same file (the same device and inode, whatever
    // name it was listed under) was written in this run already.
    bool sourceWritten(const std::string &source) const { return !pngOfSource(source).empty(); }
    // The PNG written in this run from that file; empty when none.
    std::string pngOfSource(const std::string &source) const
    {
        const std::optional<FileId> id = identity(source);
        const auto it = id ? m_writtenSources.find(*id) : m_writtenSources.end();
        return it == m_writtenSources.end() ? std::string() : it->second;
    }

    // Whether the PNG would be the source itself (a picture listed under its
    // own output name): the same file, or the same path when either is
    // missing.
    static bool isOwnOutput(const std::string &source, const std::string &output)
    {
        const std::optional<FileId> a = identity(source), b = identity(output);
        return a && b ? *a == *b : source == output;
    }

    // The identity of a source file as text (device and inode), or its path
    // when it does not exist: two rows of one file share one PNG.
    static std::string sourceKey(const std::string &source)
    {
        if (const std::optional<FileId> id = identity(source))
            return std::to_string(id->first) + ":" + std::to_string(id->second);
        return source;
    }

    // The names whose claims may depend on each other: the output's folder
    // (resolved) and its name without ".png" and without a trailing " (n)",
    // case folded, also for the file a link at the output leads to; a name
    // that reads as a page ("name-2") is also of the family of the name its
    // pages come from. Two rows whose families meet may take each other's
    // name.
    static std::vector<std::string> familiesOf(const std::string &output, const CaseFold &fold)
    {
        std::vector<std::string> families;
        auto add = [&](const std::string &path) {
            std::string base = nameOf(path);
            if (base.size() >= 4 && asciiLower(base.substr(base.size() - 4)) == ".png")
                base.resize(base.size() - 4);
            families.push_back(folderKey(path) + fold(withoutNumber(base)));
            if (const std::string paged = withoutPage(base); paged != base)
                families.push_back(folderKey(path) + fold(withoutNumber(paged)));
        };
        add(output);
        // A link at the output is written through: the file it leads to counts.
        struct stat st;
        if (::lstat(output.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(output.c_str(), target, sizeof target - 1);
            if (n > 0) {
                std::string resolved(target, static_cast<std::size_t>(n));
                if (resolved[0] != '/')
                    resolved = output.substr(0, output.rfind('/') + 1) + resolved;
                add(resolved);
            }
        }
        return families;
    }

    // "name (n).ext" for "name.ext"; a name without an extension (or one
    // that only starts with a dot) gets the number at its end.
    static std::string numbered(const std::string &path, int n)
    {
        const std::size_t slash = path.rfind('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        std::size_t dot = path.rfind('.');
        if (dot == std::string::npos || dot <= nameStart)
            dot = path.size();
        return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
    }

    // The name of page (from 1) of pages drawn for output: "-N" before its
    // last extension, N zero-padded to the width of pages ("out.png" gives
    // "out-01.png" ... "out-11.png"). A row that gives pages writes these
    // instead of output, which stays its claim.
    static std::string pageName(const std::string &output, std::uint64_t page, std::uint64_t pages)
    {
        const std::size_t slash = output.rfind('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        std::size_t dot = output.rfind('.');
        if (dot == std::string::npos || dot <= nameStart)
            dot = output.size();
        std::string number = std::to_string(page);
        const std::size_t width = std::to_string(pages).size();
        if (number.size() < width)
            number.insert(0, width - number.size(), '0');
        return output.substr(0, dot) + "-" + number + output.substr(dot);
    }

    static std::string nameOf(const std::string &path)
    {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // A name without its last extension; a name that only starts with a dot
    // keeps it (".txt" stays ".txt"). The window's RemoveExtension says the
    // same of its names.
    static std::string stemOf(const std::string &name)
    {
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }

    // The PNG a run meant for source, before any number: in outputFolder, or
    // beside source when outputFolder is empty, named for the text.
    static std::string meantFor(const std::string &source, const std::string &outputFolder)
    {
        const std::string folder = outputFolder.empty() ? folderOf(source) : outputFolder;
        return folder + "/" + stemOf(nameOf(source)) + ".png";
    }

    // The folder a path names its file in: "." for a bare name, "/" for one
    // at the root.
    static std::string folderOf(const std::string &path)
    {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    }

private:
    using FileId = std::pair<dev_t, ino_t>;

    // The file a path leads to; none when nothing is there.
    static std::optional<FileId> identity(const std::string &path)
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        return FileId{st.st_dev, st.st_ino};
    }

    // The identity of a path's folder, resolved (device and inode, or the
    // text with doubled slashes made single when the folder does not
    // exist), ending in "/": with the file's name it says which output a
    // path is.
    static std::string folderKey(const std::string &path)
    {
        const std::string folder = folderOf(path);
        if (const std::optional<FileId> id = identity(folder))
            return std::to_string(id->first) + ":" + std::to_string(id->second) + "/";
        std::string clean;
        for (std::size_t i = 0; i < folder.size(); ++i) {
            clean += folder[i];
            if (folder[i] == '/' && i + 1 < folder.size() && folder[i + 1] == '/')
                ++i;
        }
        return clean + "/";
    }

    static std::string asciiLower(std::string s)
    {
        for (char &c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    // "name (12)" → "name"; anything else unchanged.
    // "name" for "name-12"; any other name as it is.
    static std::string withoutPage(const std::string &base)
    {
        std::size_t i = base.size();
        while (i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9')
            --i;
        if (i == base.size() || i < 2 || base[i - 1] != '-')
            return base;
        return base.substr(0, i - 1);
    }

    static std::string withoutNumber(const std::string &base)
    {
        if (base.size() < 4 || base.back() != ')')
            return base;
        std::size_t i = base.size() - 1;
        while (i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9')
            --i;
        if (i == base.size() - 1 || i < 2 || base[i - 1] != '(' || base[i - 2] != ' ')
            return base;
        return base.substr(0, i - 2);
    }

    // The first name for output (in folder, its folderKey) that no source,
    // PNG or reservation holds.
    std::string freeName(const std::string &output, const std::string &folder, const std::string &source) const
    {
        // Taken: the name of a PNG written in that folder, or whatever the
        // path leads to is a source or a PNG of this run (also through a
        // link to it, or in another case on a file system that ignores case).
        const std::optional<FileId> id = identity(output);
        auto taken = [&](const std::string &name) {
            return m_written.count(folder + name) || m_reserved.count(folder + name);
        };
        if (!taken(nameOf(output)) && !(id && (m_sources.count(*id) || m_writtenFiles.count(*id))))
            return output;
        const std::string origin = originUrlOf(source.c_str());
        // A regular file (not a link) whose record says it was drawn from
        // this row's source, and that is neither a source nor a PNG of this
        // run.
        auto isOwnEarlierOutput = [&](const std::string &path, const struct stat &st) {
            const FileId file{st.st_dev, st.st_ino};
            return S_ISREG(st.st_mode) && !origin.empty() && recordedOrigin(path.c_str()) == origin
                   && !m_sources.count(file) && !m_writtenFiles.count(file);
        };
        std::string firstFree;
        for (int n = 2;; ++n) {
            const std::string candidate = numbered(output, n);
            if (taken(nameOf(candidate)))
                continue;
            struct stat st;
            if (::lstat(candidate.c_str(), &st) != 0) {
                firstFree = candidate;
                break;
            }
            if (isOwnEarlierOutput(candidate, st))
                return candidate;
        }
        // A lower number freed since the last run (its file deleted, or its
        // row removed) must not make this row's picture twice: its own
        // earlier picture, further up, keeps its name.
        if (!origin.empty())
            if (std::string earlier = ownEarlierBeyond(output, firstFree, isOwnEarlierOutput, taken); !earlier.empty())
                return earlier;
        return firstFree;
    }

    // The lowest-numbered "name (n).png" above the free one whose record
    // says it is this row's earlier output; empty when there is none. The
    // folder is read once per name in a run (the numbers found there are
    // kept), not once per row: a folder of many files costs one pass.
    template <typename IsOwn, typename Taken>
    std::string ownEarlierBeyond(const std::string &output, const std::string &firstFree,
                                 const IsOwn &isOwnEarlierOutput, const Taken &taken) const
    {
        const std::string free = nameOf(firstFree);
        // "stem (" and ").ext" around the number, as numbered() writes them.
        const std::size_t open = free.rfind(" (");
        const std::size_t close = free.find(')', open);
        if (open == std::string::npos || close == std::string::npos)
            return {};
        const std::string head = free.substr(0, open + 2), tail = free.substr(close);
        const long freeNumber = std::strtol(free.c_str() + open + 2, nullptr, 10);
        const std::size_t slash = output.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : output.substr(0, slash + 1);
        const std::string prefix = slash == std::string::npos ? std::string() : folder;
        const auto found = m_numberedNames.try_emplace(folder + head + "\n" + tail);
        std::vector<long> &numbers = found.first->second;
        if (found.second) {
            if (DIR *dir = ::opendir(folder.c_str())) {
                while (const dirent *entry = ::readdir(dir)) {
                    const std::string name = entry->d_name;
                    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0
                        || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
                        continue;
                    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
                    if (!digits.empty() && digits.size() <= 9 && digits[0] != '0'
                        && digits.find_first_not_of("0123456789") == std::string::npos)
                        numbers.push_back(std::strtol(digits.c_str(), nullptr, 10));
                }
                ::closedir(dir);
            }
            std::sort(numbers.begin(), numbers.end());
        }
        for (auto it = std::upper_bound(numbers.begin(), numbers.end(), freeNumber); it != numbers.end(); ++it) {
            const std::string name = head + std::to_string(*it) + tail;
            struct stat st;
            if (!taken(name) && ::lstat((prefix + name).c_str(), &st) == 0 && isOwnEarlierOutput(prefix + name, st))
                return numbered(output, int(*it));
        }
        return {};
    }

    std::set<FileId> m_sources;
    std::set<std::string> m_written;                 // folderKey() + name of every PNG written
    std::set<std::string> m_reserved;                // and of every name claimed by a row still running
    std::set<FileId> m_writtenFiles;                 // and the file each one is
    std::map<FileId, std::string> m_writtenSources;  // the sources those PNGs were drawn from, and each one's PNG
    // The numbers of the "name (n).ext" files a folder held when it was first
    // read for that name, by folder and name.
    mutable std::map<std::string, std::vector<long>> m_numberedNames;
};

}  // namespace glyphpress
