#pragma once

#include "renderer/RenderOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace rasterline {

// What one command line asks of the converter.
//
// The two-argument form is the program's own call and never changes:
// whenever the first argument does not begin with "--", the first two
// arguments are the text file and the output file and any further ones are
// ignored. A lone --help or --version prints the help or the version. A
// first argument that begins with "--" starts the options: each option is
// "--name=value" (or "--name value"), "--" ends them, and what follows them
// is the text file and the output file (only the output file with --text).
// A file whose name begins with "--" is named after "--", or as "./--name".
// With --output-dir, --beside or --files-from, every file named is a text
// file (Kind::Many), each converted into its own PNG.
struct Invocation {
    enum class Kind { Convert, Many, Serve, Usage, Help, Version, Bad };
    Kind kind = Kind::Usage;
    RenderOptions options;
    std::optional<std::string> text;  // --text: drawn instead of a file
    std::string input;
    std::string output;
    std::string error;  // for Bad: what is wrong, naming the option and its value
    std::string sizeFrom = "--size";  // the option that gave the size, for the pixel bound's refusal

    // Many files in one process (Kind::Many): the files named, those of
    // --files-from (read by the run), where the PNGs go, and how many
    // conversions run at once (0: one per processor).
    std::vector<std::string> files;
    std::string filesFrom;  // "-": standard input
    bool nullSeparated = false;
    std::string outputDir;
    bool beside = false;
    int jobs = 0;
    bool progress = false;  // a count, rate and time left on standard error
    // --serve: converts file after file as a caller asks on standard input
    // (ServeRows.h), keeping its face set.
    bool serve = false;
};

Invocation parseInvocation(const std::vector<std::string> &arguments);

// The options' lines of the help, from the same table the parser uses.
std::string optionsHelp();

// A colour by name ("black", "white", ...), "#rrggbb", "#rrggbbaa" or
// "transparent"; none when the text is none of these.
std::optional<Colour> parseColour(const std::string &text);

}  // namespace rasterline
