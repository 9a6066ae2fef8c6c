#pragma once

#include "renderer/text/CharProps.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rasterline {

// How lines longer than the columns are broken: at any character, or after
// the last space that fits (a line without one breaks at a character).
enum class WrapMode { Char, Word };

// The decoded text with every line longer than columns cells broken into
// lines of at most columns cells, counted as the layout counts them (wide
// characters two cells, marks none, tabs to the next stop). A space at
// which a word-wrapped line breaks is dropped; a mark stays with the
// character before it; a character wider than the columns takes a line of
// its own. Lines end in LF. continued, when given, gets one flag per line
// out: whether the line continues the one before it (false for the first
// piece of each line of the text).
std::string wrapText(std::string_view text, std::uint64_t columns, WrapMode mode, std::uint64_t tabCells = kTabCells,
                     std::vector<bool> *continued = nullptr);

}  // namespace rasterline
