/*
 * Keeps a progress count on one descriptor. update limits how often it draws; draw formats the
 * count through text and writes it. On a terminal each line redraws in place with a carriage
 * return and erase-to-end-of-line, and elsewhere each is a plain line. clear wipes a redrawn line
 * so other output can use the descriptor, and finish always draws the last count and ends the
 * line. m_shown says whether a redrawn line is on screen, and m_last starts at construction, so
 * off a terminal the first line waits out the interval.
 */
#include "renderer/cli/ProgressLine.h"

#include "util/posix/FdIo.h"

#include <cinttypes>
#include <cstdio>
#include <unistd.h>

using glyphpress::writeAll;

namespace rasterline {

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::string clock(double seconds)
{
    // Rounds to whole seconds: 59.6 becomes 60 and prints as 1:00, and 3725 prints as 1:02:05.
    const auto s = static_cast<std::uint64_t>(seconds + 0.5);
    char out[32];
    if (s >= 3600)
        std::snprintf(out, sizeof out, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(out, sizeof out, "%" PRIu64 ":%02" PRIu64, s / 60, s % 60);
    return out;
}

}  // namespace

ProgressLine::ProgressLine(int fd, std::uint64_t total)
    : m_fd(fd), m_total(total), m_terminal(::isatty(fd) == 1), m_start(Clock::now()), m_last(m_start)
{
}

std::string ProgressLine::text(std::uint64_t done, std::uint64_t total, double elapsed)
{
    char line[160];
    // An empty total counts as 100%; otherwise the percentage is truncated, so 3 of 8 shows 37%.
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    std::snprintf(line, sizeof line, "%" PRIu64 " of %" PRIu64 " files (%d%%)", done, total, percent);
    std::string out = line;
    // No rate until a file is done and time has passed, which keeps the division defined; 4 done
    // in 2 s gives 2.0 files/s, and 6 more at that rate shows 0:03 left.
    if (elapsed > 0 && done > 0) {
        const double rate = double(done) / elapsed;
        std::snprintf(line, sizeof line, ", %.1f files/s", rate);
        out += line;
        if (done < total)
            out += ", " + clock(double(total - done) / rate) + " left";
        else
            out += ", " + clock(elapsed) + " in all";
    }
    return out;
}

void ProgressLine::draw(std::uint64_t done)
{
    const std::string line = text(done, m_total, secondsBetween(m_start, Clock::now()));
    if (m_terminal) {
        const std::string redrawn = "\r\033[K" + line;
        writeAll(m_fd, redrawn.data(), redrawn.size());
        m_shown = true;
    } else {
        const std::string plain = line + "\n";
        writeAll(m_fd, plain.data(), plain.size());
    }
}

void ProgressLine::update(std::uint64_t done)
{
    // On a terminal a cleared line is drawn again at once; otherwise at most
    // every tenth of a second there, every five seconds elsewhere.
    const Clock::time_point now = Clock::now();
    // A terminal line that was never drawn, or was wiped by clear, is drawn at this update
    // whatever the interval.
    const bool cleared = m_terminal && !m_shown;
    if (!cleared && secondsBetween(m_last, now) < (m_terminal ? 0.1 : 5.0))
        return;
    m_last = now;
    draw(done);
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    writeAll(m_fd, "\r\033[K", 4);
    m_shown = false;
}

void ProgressLine::finish(std::uint64_t done)
{
    // Clears first so the final count replaces a redrawn line instead of following it.
    clear();
    draw(done);
    if (m_terminal)
        writeAll(m_fd, "\n", 1);
    // The line is ended, so a later clear leaves it alone.
    m_shown = false;
}

}  // namespace rasterline
