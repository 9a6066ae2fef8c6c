#pragma once

namespace glyphpress {

// Whether a long command (a batch, a folder walk) should stop at its next
// step, and why: the user asked it to (Escape), or the window is closing.
//
// A long command holds a StopRequest::Running for as long as it runs. The
// user's request is heard only while one runs and is forgotten when the
// outermost one ends, so it never stops a command started later. Closing
// is never forgotten: the program is ending.
class StopRequest {
public:
    class Running {
    public:
        explicit Running(StopRequest &stop) : m_stop(stop) { ++m_stop.m_running; }
        ~Running()
        {
            if (--m_stop.m_running == 0)
                m_stop.m_byUser = false;
        }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        StopRequest &m_stop;
    };

    bool anyRunning() const { return m_running > 0; }
    // The user's stop; returns whether something was running to hear it.
    bool requestByUser()
    {
        if (!anyRunning())
            return false;
        m_byUser = true;
        return true;
    }
    void requestClose() { m_closing = true; }

    bool requested() const { return m_byUser || m_closing; }
    bool closing() const { return m_closing; }

private:
    int m_running = 0;
    bool m_byUser = false;
    bool m_closing = false;
};

}  // namespace glyphpress
