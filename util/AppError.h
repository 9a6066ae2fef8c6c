#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace glyphpress {

// Error numbers the commands report.
enum ErrorNumber : qint32 {
    ErrInvalidArgument = 5,  // invalid procedure call or argument
    ErrOverflow = 6,
    ErrTypeMismatch = 13,
    ErrFileNotFound = 53,
    ErrPermissionDenied = 70,
    ErrPathNotFound = 76,
    ErrInvalidPicture = 481,
    // Any other failure of the system: this base plus its errno.
    ErrSystemBase = 1000,
};

// An error as the error report shows it: a number and a description.
struct AppError {
    qint32 number = 0;
    QString description;

    static AppError fromNumber(qint32 number);
};

// Raised by operations whose errors reach the calling command, and caught by
// that command's ErrorTrap.
class ErrorRaised : public std::exception {
public:
    explicit ErrorRaised(AppError error) : m_error(std::move(error)) {}
    const AppError &error() const { return m_error; }
    const char *what() const noexcept override { return "glyphpress error"; }

private:
    AppError m_error;
};

// What an operation that returns its failure instead of raising it gives:
// nothing when it succeeded, else the error a report would show.
using OptionalError = std::optional<AppError>;

// The one mapping from an errno to the numbers above: a missing file,
// permission, a missing or unusable path; any other errno becomes
// ErrSystemBase plus the errno, described by the system's own text.
AppError errorFromErrno(int err);

// Runs an action whose raised error is deliberately dropped, where the
// caller's contract says a failure changes nothing.
template <typename F>
void ignoringErrors(F &&action)
{
    try {
        action();
    } catch (const ErrorRaised &) {
        // dropped: see the caller's contract
    }
}

// Where a command meets a helper's returned error: raised, for the
// command's ErrorTrap to report; nothing when there is none.
inline void raiseIfError(const OptionalError &error)
{
    if (error)
        throw ErrorRaised(*error);
}

[[noreturn]] inline void raise(qint32 number)
{
    throw ErrorRaised(AppError::fromNumber(number));
}

[[noreturn]] inline void raiseErrno(int err)
{
    throw ErrorRaised(errorFromErrno(err));
}

} // namespace glyphpress
