// rasterline: renders a text file into one PNG image (or into pages); with
// options also many files in one run, or file after file as a calling
// program asks (--serve).
#include "renderer/Conversion.h"
#include "renderer/cli/ManyFiles.h"
#include "renderer/cli/Options.h"
#include "renderer/cli/ServeRows.h"
#include "renderer/png/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kUsage[] = "Usage: rasterline <text_file> <output_file>\n";

constexpr const char kOptionsHeading[] =
    "\n"
    "Options (rasterline [options] [--] <text_file> <output_file>; the first argument\n"
    "begins with \"--\"; \"--\" ends them, so a file named \"--x\" comes after it):\n";

// The help: the usage line, what the converter does and its exit statuses
// (the manual page rasterline(1) lists the same).
constexpr const char kHelp[] = "Draws the text of text_file into one PNG image at output_file: black on\n"
                               "white, in one fixed-pitch face, exactly as large as the text. The output\n"
                               "path is used as it is; a file already there is replaced.\n"
                               "\n"
                               "Exit statuses:\n";

// The exit statuses as the help lists them, from the one table of them.
std::string statusTable()
{
    std::string text;
    for (const rasterline::StatusRow &row : rasterline::kStatuses)
        text += "  " + std::to_string(static_cast<int>(row.status)) + "  " + row.meaning + "\n";
    return text;
}

// The positive whole number an environment variable holds; 0 when it is
// unset or holds anything else.
long positiveFromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return 0;
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    return errno == 0 && *end == '\0' && n > 0 ? n : 0;
}

// Started by a program that names itself in RASTERLINE_PARENT_PID, the
// converter ends with that program even when the program had no chance to
// end it (killed with SIGKILL, or crashed): the kernel sends SIGTERM when the
// parent goes, and SIGTERM removes the temporary file like any other ending.
// The variable is followed only when it names this process's parent: one
// inherited from further up (a shell that started a script that started the
// converter) is ignored, and the converter runs as from a shell. A parent
// that went while the request took hold ends the run at once.
void endWithParent()
{
    const long parent = positiveFromEnvironment("RASTERLINE_PARENT_PID");
    if (parent <= 1)
        return;  // not a process number: run as from a shell
    if (::getppid() != pid_t(parent))
        return;  // not the program that started this converter
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != pid_t(parent))
        ::raise(SIGTERM);
}

// Prints text to standard output and makes sure it got there: a full disk
// or a closed descriptor is an error, as the standard tools treat it.
int printOrFail(const char *text)
{
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    const int err = errno;
    std::fprintf(stderr, "rasterline: cannot write to standard output: %s\n", std::strerror(err));
    return static_cast<int>(rasterline::ExitStatus::OutputNotWritable);
}

// RASTERLINE_THREADS: how many threads a conversion may use in all (a
// program that runs several converters at once shares the processors out);
// 0, the PNG writer's own choice, for anything but a positive whole number.
unsigned threadLimit()
{
    return static_cast<unsigned>(std::min(positiveFromEnvironment("RASTERLINE_THREADS"), 1024L));
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace rasterline;
    endWithParent();
    Invocation run = parseInvocation(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    run.options.threads = threadLimit();
    switch (run.kind) {
    case Invocation::Kind::Help:
        return printOrFail((std::string(kUsage) + kHelp + statusTable() + kOptionsHeading + optionsHelp()).c_str());
    case Invocation::Kind::Version:
        return printOrFail("rasterline " RASTERLINE_VERSION "\n");
    case Invocation::Kind::Usage:
        return printOrFail(kUsage);
    case Invocation::Kind::Bad:
        std::fprintf(stderr, "rasterline: %s\n", run.error.c_str());
        return static_cast<int>(ExitStatus::BadOption);
    case Invocation::Kind::Many:
        return convertMany(run);
    case Invocation::Kind::Serve:
        return serveRows(run);
    case Invocation::Kind::Convert:
        break;
    }
    OutputFile::holdSignalsFromCommit();
    std::optional<Failure> failure;
    try {
        failure = run.text ? convertText(*run.text, run.output, run.options)
                           : convertFile(run.input, run.output, run.options);
    } catch (const std::bad_alloc &) {
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    } catch (...) {
        failure = Failure{ExitStatus::InternalError, "internal error", 0};
    }
    if (!failure)
        return 0;
    std::fprintf(stderr, "rasterline: %s\n", failureLine(*failure).c_str());
    return static_cast<int>(failure->status);
}
