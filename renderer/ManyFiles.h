#pragma once

#include "renderer/Options.h"

#include <string>
#include <vector>

namespace rasterline {

// The PNG path of each source, decided in list order before anything is
// converted, under the window's naming rules: the source's name without its
// last extension plus ".png", in the output folder or beside the source; a
// name another source of the list already takes, or a file that is itself a
// listed source, gives "name (2).png", "(3)"...: the first that names no
// file, or a file whose recorded origin is this very source (its own
// earlier picture, replaced). A user's own "name (2).png" stays. Empty for
// a source whose PNG would be the source itself.
std::vector<std::string> outputNamesFor(const std::vector<std::string> &sources, const std::string &outputDir);

// Converts every file of a Kind::Many invocation, several at once, each in
// a worker process of its own; prints one line "FILE: reason" on standard
// error for each file that gives no PNG. The exit status: 0 when every file
// gave its PNG, else the highest status met.
int convertMany(const Invocation &run);

}  // namespace rasterline
