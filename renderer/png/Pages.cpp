#include "renderer/png/Pages.h"

#include "util/naming/OriginRecord.h"
#include "util/naming/OutputNaming.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using glyphpress::recordedOrigin;

namespace rasterline {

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
        std::uint64_t fit = room >= 1 ? static_cast<std::uint64_t>(room) : 1;
        while (fit > 1 && double(fit) * lineHeight + topAndBottom + 1 > double(pageHeight) + 1)
            --fit;
        most = std::min(most, fit);
    }
    PagePlan plan;
    plan.linesPerPage = std::max<std::uint64_t>(most, 1);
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
    // Looked for by name, not by reading the folder: a many-files run puts
    // thousands of pictures in one folder, and this runs for each text. A
    // run's pages have one padding, the width of their count: with width w
    // they are numbered from 1 to at most 10^w - 1. Each padding is followed
    // from page 1 up to the first page missing.
    std::uint64_t least = 1;  // the least page count of this width: 10^(w-1)
    for (int width = 1; width <= 18; ++width, least *= 10) {
        for (std::uint64_t page = 1; page < least * 10; ++page) {
            const std::string path = glyphpress::OutputNaming::pageName(output, page, least);
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0)
                break;
            if (std::find(kept.begin(), kept.end(), path) == kept.end() && S_ISREG(st.st_mode)
                && recordedOrigin(path.c_str()) == origin)
                ::unlink(path.c_str());
        }
    }
}

}  // namespace rasterline
