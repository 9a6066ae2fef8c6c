#pragma once

#include "renderer/cli/Options.h"

namespace rasterline {

// --serve: converts one file after another for a program that keeps this
// converter for a whole batch, with one face set for all of them. Each
// request on standard input is the text file's path and the PNG's path, each
// ended by a NUL byte; each answer on standard output is one line, the
// conversion's exit status, a tab, its one-line reason (empty for 0), a tab,
// and the pictures written (0 on failure, 1, or the pages), in the order
// asked. The end of standard input ends the run, with status 0.
// A terminating signal during a conversion ends the process as it ends a
// single conversion (its temporary file removed); one that comes once the
// PNG is being put in place waits until the answer is written.
int serveRows(const Invocation &run);

}  // namespace rasterline
