/*
 * Runs the request loop of --serve. Bytes from standard input gather in pending. Each complete
 * pair of NUL-ended paths is cut off and converted with the one FontSet opened at the start, and
 * its tab-separated answer is written before more input is read. Terminating signals held since an
 * output commit are released after each answer, so a stop never falls between a finished PNG and
 * the answer telling of it.
 */
#include "renderer/cli/ServeRows.h"

#include "renderer/Conversion.h"
#include "renderer/draw/FontSet.h"
#include "renderer/png/OutputFile.h"
#include "util/posix/FdIo.h"
#include "util/posix/RemoveOnSignal.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>

using glyphpress::readSome;
using glyphpress::RemoveOnSignal;
using glyphpress::writeAll;

namespace rasterline {

int serveRows(const Invocation &run)
{
    // A picture being put in place is whole before a stop acts; the answer
    // says so, then the stop acts.
    OutputFile::holdSignalsFromCommit();
    // Opened once for the whole run; if opening fails, that failure is the answer to every request
    // and nothing is converted.
    FontSet fonts(run.options);
    const std::optional<Failure> notOpened = openFontSet(fonts, run.options);
    std::string pending;
    char buffer[65536];
    for (;;) {
        // Every whole request read so far.
        for (;;) {
            const std::size_t sourceEnd = pending.find('\0');
            // A request is complete only when a second NUL follows the first; "a.txt\0b.png\0c"
            // yields one request and keeps "c" for the next read.
            const std::size_t targetEnd =
                sourceEnd == std::string::npos ? sourceEnd : pending.find('\0', sourceEnd + 1);
            if (targetEnd == std::string::npos)
                break;
            const std::string source = pending.substr(0, sourceEnd);
            const std::string target = pending.substr(sourceEnd + 1, targetEnd - sourceEnd - 1);
            pending.erase(0, targetEnd + 1);
            std::uint64_t pictures = 0;
            const std::optional<Failure> failure =
                notOpened ? notOpened : convertFileWith(fonts, source, target, run.options, &pictures);
            const std::string answer = std::to_string(failure ? static_cast<int>(failure->status) : 0) + "\t"
                                       + (failure ? failureLine(*failure) : std::string()) + "\t"
                                       + std::to_string(failure ? 0 : pictures) + "\n";
            // A failed answer write ends the run with OutputNotWritable.
            if (!writeAll(STDOUT_FILENO, answer.data(), answer.size()))
                return static_cast<int>(ExitStatus::OutputNotWritable);
            // The stop held off since the commit acts now.
            const sigset_t set = RemoveOnSignal::terminatingSet();
            ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        }
        const ssize_t n = readSome(STDIN_FILENO, buffer, sizeof buffer);
        // End of input ends with status 0, a read error with InternalError; an unfinished request
        // left in pending is dropped.
        if (n <= 0)
            return n == 0 ? 0 : static_cast<int>(ExitStatus::InternalError);
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace rasterline
