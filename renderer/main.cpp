// rasterline: renders one text file into one PNG image.
#include "renderer/Converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// Only the first two arguments are used; with fewer, usage goes to stdout and the exit status is
// 0.
int main(int argc, char **argv)
{
    using namespace rasterline;
    if (argc < 3) {
        std::fputs("Usage: rasterline <text_file> <output_file>\n", stdout);
        return 0;
    }
    std::optional<Failure> failure;
    try {
        failure = convertFile(argv[1], argv[2]);
    } catch (const std::bad_alloc &) {
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    } catch (...) {
        failure = Failure{ExitStatus::InternalError, "internal error", 0};
    }
    if (!failure)
        return 0;
    // A nonzero sysErrno adds strerror's text after the description.
    if (failure->sysErrno)
        std::fprintf(stderr, "rasterline: %s: %s\n", failure->what, std::strerror(failure->sysErrno));
    else
        std::fprintf(stderr, "rasterline: %s\n", failure->what);
    return static_cast<int>(failure->status);
}
