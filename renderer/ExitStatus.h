#pragma once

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

} // namespace rasterline
