#pragma once

#include <string>
#include <vector>

namespace rasterline {

// Reads the names of a list (--files-from): one per line, or each ended by
// NUL when nulSeparated (then a line break is part of a name). Empty names
// are skipped; the last name needs no separator after it. Appends them to
// names in their order; false when reading fd failed (errno tells why),
// with the names read so far appended.
bool readNameList(int fd, bool nulSeparated, std::vector<std::string> &names);

}  // namespace rasterline
