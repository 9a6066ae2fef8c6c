#pragma once

#include <csignal>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

namespace rasterline {

// Exit statuses of the converter. Shown by "rasterline --help" and documented
// in rasterline(1) and the README; scripts and tests rely on them.
enum class ExitStatus : int {
    Ok = 0,
    InternalError = 1,
    InputUnreadable = 2,
    NothingToDraw = 3,
    ImageTooLarge = 4,
    OutputNotWritable = 5,
    NoFont = 6,
    BadOption = 7,
};

// Each status with its meaning, in the words of the help's table (and of
// rasterline(1), which a test holds to them). A row that gave no PNG says
// the converter's own line for its file (failureLine); the meaning is for a
// status told without one.
struct StatusRow {
    ExitStatus status;
    const char *meaning;
};
inline constexpr StatusRow kStatuses[] = {
    {ExitStatus::Ok, "the image was written, or the usage, this help or the version was shown"},
    {ExitStatus::InternalError, "an internal error"},
    {ExitStatus::InputUnreadable, "the input is missing, unreadable, or too large to hold in memory"},
    {ExitStatus::NothingToDraw, "nothing to draw: the text is empty"},
    {ExitStatus::ImageTooLarge, "the image would be larger than the converter can make"},
    {ExitStatus::OutputNotWritable,
     "the output (or standard output) cannot be written: folder missing, read-only, disk full"},
    {ExitStatus::NoFont, "no usable font"},
    {ExitStatus::BadOption, "an unknown option, or an option's value that is not valid"},
};

// Every status has its row, in the order of their numbers.
constexpr bool everyStatusHasItsRow()
{
    for (std::size_t i = 0; i < std::size(kStatuses); ++i)
        if (static_cast<std::size_t>(kStatuses[i].status) != i)
            return false;
    return std::size(kStatuses) == static_cast<std::size_t>(ExitStatus::BadOption) + 1;
}
static_assert(everyStatusHasItsRow(), "kStatuses needs one row for each ExitStatus, in order");

// What a status means; an unknown one is an internal error.
inline const char *statusMeaning(ExitStatus status)
{
    const auto n = static_cast<std::size_t>(status);
    return n < std::size(kStatuses) ? kStatuses[n].meaning : kStatuses[1].meaning;
}

// The diagnosis of every allocation failure: the text, its layout or its
// image does not fit in memory. Status InputUnreadable, as documented.
inline constexpr const char *kTooLargeForMemory = "the text is too large to hold in memory";

// A failure with its status and one line of diagnosis for standard error.
struct Failure {
    ExitStatus status;
    const char *what;
    int sysErrno = 0;
    std::string subject = std::string();  // what it is about, printed before what (an option and its value)
};

// A failure told in one line: what a single conversion prints after
// "rasterline: ", what --serve answers and what the many-files form prints
// after "FILE: ", so a row says the same words in the window as on the
// command line.
inline std::string failureLine(const Failure &f)
{
    std::string line = f.subject.empty() ? std::string(f.what) : f.subject + ": " + f.what;
    if (f.subject.empty() && f.sysErrno)
        line += std::string(": ") + std::strerror(f.sysErrno);
    for (char &c : line)
        if (c == '\n' || c == '\t' || c == '\r')
            c = ' ';
    return line;
}

// The line for a converter that a signal ended before it told its outcome
// (a crash, SIGKILL, the out-of-memory killer).
inline std::string signalEndLine(int signal)
{
    const char *name = ::strsignal(signal);
    return "the converter was ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
}

// The line for a text file listed under its own output name: converting it
// would replace it with a picture of its bytes. Status OutputNotWritable.
inline constexpr const char *kOwnOutput = "the file is its own output PNG, so it is left alone";

} // namespace rasterline
