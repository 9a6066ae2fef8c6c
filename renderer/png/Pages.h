#pragma once

#include "renderer/ExitStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rasterline {

// How a text's lines fall into pictures: every page but the last holds
// linesPerPage lines (as drawn, after wrapping); a text that fits one page
// is one picture, written under the output's own name.
struct PagePlan {
    std::uint64_t linesPerPage = 0;
    std::uint64_t pages = 1;
};

// The plan for lines lines of lineHeight pixels with top and bottom margins:
// at most pageLines lines a page (0: no bound), and at most pageHeight
// pixels (0: no bound; whole lines, at least one a page).
PagePlan planPages(std::uint64_t lines, double lineHeight, double topAndBottom, std::uint64_t pageLines,
                   std::uint32_t pageHeight);

// The height of the page of lines [first, last): its margins and the rows
// its lines take in the one picture of the whole text, so that pages without
// top or bottom margins stacked in order are that picture's rows exactly.
std::uint32_t pageHeightOf(std::uint64_t first, std::uint64_t last, double lineHeight, double topAndBottom);

// Whether each page name may be written: a file there already is replaced
// only when its recorded origin is origin (an earlier run's page of the same
// text); any other file is the user's, and the conversion is refused.
std::optional<Failure> pageNamesFree(const std::vector<std::string> &names, const std::string &origin);

// Removes the pages an earlier run of the same text left beyond those just
// written: files named as pages of output ("name-N.png", any padding, from
// page 1 up to the first one missing) whose recorded origin is origin,
// other than kept. Without an origin (a text given on the command line)
// nothing is removed.
void removeStalePages(const std::string &output, const std::string &origin, const std::vector<std::string> &kept);

}  // namespace rasterline
