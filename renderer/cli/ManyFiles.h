#pragma once

#include "renderer/cli/Options.h"

#include <string>
#include <vector>

namespace rasterline {

// Converts every file of a Kind::Many invocation, several at once, each in
// a worker process of its own, naming the PNGs as the window does
// (OutputNaming); prints one line "FILE: reason" on standard
// error for each file that gives no PNG. The exit status: 0 when every file
// gave its PNG, else the highest status met.
int convertMany(const Invocation &run);

}  // namespace rasterline
