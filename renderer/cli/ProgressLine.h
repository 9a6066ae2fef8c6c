#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace rasterline {

// The many-files form's --progress: how many files of how many are done,
// the rate and the time left, on a file descriptor (standard error). On a
// terminal one line is redrawn in place, at most ten times a second; else a
// plain line is written every five seconds. The last count is always told.
class ProgressLine {
public:
    ProgressLine(int fd, std::uint64_t total);

    // done files of the total are done.
    void update(std::uint64_t done);
    // Before another line is written to the same descriptor: the redrawn
    // line is cleared, to be drawn again at the next update.
    void clear();
    // The run is over: the last count, and the line ended.
    void finish(std::uint64_t done);

    // The text of a count after elapsed seconds (for tests).
    static std::string text(std::uint64_t done, std::uint64_t total, double elapsed);

private:
    void draw(std::uint64_t done);

    int m_fd;
    std::uint64_t m_total;
    bool m_terminal;
    bool m_shown = false;  // a redrawn line is on the terminal
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace rasterline
