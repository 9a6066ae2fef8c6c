/*
 * Splits a text's lines into page pictures and looks after the page files' names. planPages
 * chooses lines per page and the page count, and pageHeightOf gives each page's pixel height from
 * its line range. pageNamesFree accepts a page name only if no file has it, or if it is a regular
 * file whose recorded origin equals this text's. removeStalePages unlinks earlier "stem-N.ext"
 * pages of the same origin that are not in the kept list. An empty origin matches no file, so
 * nothing is then exempted or removed.
 */
#include "renderer/Pages.h"

#include "util/plain/OriginRecord.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using glyphpress::recordedOrigin;

namespace rasterline {

namespace {

// The output split where a page number goes: folder and stem, and the
// extension with its dot ("" when the name has none).
struct NameParts {
    std::string folder;  // with its trailing slash; empty for the current folder
    std::string stem;
    std::string extension;
};

NameParts partsOf(const std::string &output)
{
    NameParts parts;
    const std::size_t slash = output.rfind('/');
    parts.folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A name that only starts with a dot has no extension.
    if (dot == std::string::npos || dot == 0) {
        parts.stem = name;
    } else {
        parts.stem = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
    return parts;
}

}  // namespace

PagePlan planPages(std::uint64_t lines, double lineHeight, double topAndBottom, std::uint64_t pageLines,
                   std::uint32_t pageHeight)
{
    std::uint64_t most = lines;
    if (pageLines)
        most = std::min(most, pageLines);
    if (pageHeight) {
        // Rows of n lines: at most n * lineHeight + 1 (where the page falls
        // between rows), so n lines that fit the height less one row fit.
        const double room = (double(pageHeight) - topAndBottom) / lineHeight;
        // A height too small for one line still gives one line. For example, pageHeight 100,
        // topAndBottom 10 and lineHeight 16.5 give room 5.45, so 5 lines.
        std::uint64_t fit = room >= 1 ? static_cast<std::uint64_t>(room) : 1;
        while (fit > 1 && double(fit) * lineHeight + topAndBottom + 1 > double(pageHeight) + 1)
            --fit;
        most = std::min(most, fit);
    }
    PagePlan plan;
    // Page sizes of zero lines are not possible: at least one line goes on each page.
    plan.linesPerPage = std::max<std::uint64_t>(most, 1);
    // Rounds up, so 25 lines at 10 per page make 3 pages; an empty text still makes one page.
    plan.pages = lines ? (lines + plan.linesPerPage - 1) / plan.linesPerPage : 1;
    return plan;
}

std::uint32_t pageHeightOf(std::uint64_t first, std::uint64_t last, double lineHeight, double topAndBottom)
{
    const double rows = std::floor(double(last) * lineHeight) - std::floor(double(first) * lineHeight);
    return static_cast<std::uint32_t>(topAndBottom + rows);
}

std::optional<Failure> pageNamesFree(const std::vector<std::string> &names, const std::string &origin)
{
    for (const std::string &name : names) {
        struct stat st;
        // lstat judges a link by itself: a symlink is not a regular file, so one with a page's
        // name blocks the run.
        if (::lstat(name.c_str(), &st) != 0)
            continue;
        if (!origin.empty() && S_ISREG(st.st_mode) && recordedOrigin(name.c_str()) == origin)
            continue;
        return Failure{ExitStatus::OutputNotWritable,
                       "a file that is no page of this text has a page's name; it is left alone", 0, name};
    }
    return std::nullopt;
}

void removeStalePages(const std::string &output, const std::string &origin, const std::vector<std::string> &kept)
{
    if (origin.empty())
        return;
    const NameParts parts = partsOf(output);
    DIR *dir = ::opendir(parts.folder.empty() ? "." : parts.folder.c_str());
    if (!dir)
        return;
    const std::string prefix = parts.stem + "-";
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A name matches only as prefix, digits and extension: for "notes.png", "notes-12.png"
        // gives "12", while "notes-a.png" is skipped.
        if (name.size() <= prefix.size() + parts.extension.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - parts.extension.size(), parts.extension.size(), parts.extension) != 0)
            continue;
        const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - parts.extension.size());
        if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string path = parts.folder + name;
        // kept is compared with folder + name, so its paths must use the same folder spelling as
        // output.
        if (std::find(kept.begin(), kept.end(), path) != kept.end())
            continue;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && recordedOrigin(path.c_str()) == origin)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace rasterline
