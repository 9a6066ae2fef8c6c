#pragma once

#include <csignal>
#include <cstring>
#include <string>

namespace rasterline {

// Exit statuses of the converter. Shown by "rasterline --help" and documented
// in rasterline(1) and the README; the batch turns them into the reasons it
// marks rows with, scripts and tests rely on them.
enum class ExitStatus : int {
    Ok = 0,                 // image written, or the usage, help or version printed
    InternalError = 1,      // an unexpected failure inside the converter
    InputUnreadable = 2,    // input missing, unreadable, or too large to hold in memory
    NothingToDraw = 3,      // the text measures less than one pixel (an empty file)
    ImageTooLarge = 4,      // the image would exceed the sizes the converter can make
    OutputNotWritable = 5,  // output folder missing, output read-only, or the write failed
    NoFont = 6,             // fontconfig found no usable face at all
    BadOption = 7,          // an unknown option, or an option's value that is not valid
};

// What a status means, in the words of the help's table.
inline const char *statusMeaning(ExitStatus status)
{
    switch (status) {
    case ExitStatus::Ok:
        return "the image was written, or the usage, this help or the version was shown";
    case ExitStatus::InternalError:
        return "an internal error";
    case ExitStatus::InputUnreadable:
        return "the input is missing, unreadable, or too large to hold in memory";
    case ExitStatus::NothingToDraw:
        return "nothing to draw: the text is empty";
    case ExitStatus::ImageTooLarge:
        return "the image would be larger than the converter can make";
    case ExitStatus::OutputNotWritable:
        return "the output (or standard output) cannot be written: folder missing, read-only, disk full";
    case ExitStatus::NoFont:
        return "no usable font";
    case ExitStatus::BadOption:
        return "an unknown option, or an option's value that is not valid";
    }
    return "an internal error";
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
