#pragma once

#include "util/AppError.h"
#include "util/batch/StopRequest.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace glyphpress {

class ProgressSink;

struct WaitTiming {
    int roundMs = 100;  // the longest one round waits for the program's end
};

// One program to run and wait for: its arguments (an argument vector:
// nothing is split or re-quoted), and where its progress shows.
struct RunRequest {
    QString program = {};
    QStringList arguments = {};
    // With a bar, from round 50 on the caption reads "<caption>, Please wait..
    // N" and every 150 rounds the value is nudged forward within this file's
    // share of the bar (value, of count files); the caption comes back at
    // the end.
    ProgressSink *bar = nullptr;
    QString caption = {};
    qint32 value = 0;
    qint32 count = 0;
    // When a stop is requested (the user's, or the window closing) the wait
    // ends within one round: the program is asked to end (SIGTERM), given up
    // to two seconds, then killed. A converter completing a copy into its
    // target (SIGTERM held, bytes still being written) is given the time the
    // copy needs, so the target ends as the old picture or the whole new
    // one; it is killed once it makes no progress for two seconds.
    const StopRequest *stop = nullptr;
    WaitTiming timing = {};
    // Variables ("NAME=value") set for this program, in place of inherited ones.
    QByteArrayList environment = {};
    // Only in a ProgramGroup: the program's standard input and output are
    // pipes to the group (send(), takeOutput()) instead of /dev/null.
    bool converse = false;
};

// How a run ended.
struct RunResult {
    // Whether the program was started; when not, why (53 when the program
    // file does not exist, 70 when it cannot be executed).
    bool started = false;
    OptionalError startError;
    // The program's exit status; 128 plus the signal's number when a signal
    // ended it.
    int exitStatus = 0;
    // Whether the run was cut short (or never started) by a stop request.
    bool stopped = false;
    // A converter's own line on why it wrote no PNG, when it told one; and
    // how many pictures it wrote (more than one: pages).
    QString reason;
    qint64 pictures = 1;

    bool succeeded() const { return started && !stopped && exitStatus == 0; }
};

// Several programs running at once, each known by the caller's tag. Only a
// request's program, arguments, environment and whether it converses
// matter here; the caller shows progress and hears stops. Every program still running when the
// group goes is ended as a stop ends it.
class ProgramGroup {
public:
    struct Ended {
        int tag;
        RunResult result;
        QByteArray output = {};  // a conversing program's output not yet taken
    };

    ProgramGroup();
    ~ProgramGroup();
    ProgramGroup(const ProgramGroup &) = delete;
    ProgramGroup &operator=(const ProgramGroup &) = delete;

    // Starts one; whether it started, and why not (RunResult::errorNumber).
    RunResult start(const RunRequest &request, int tag);
    // How many have not ended yet.
    int running() const;
    // Waits up to ms for one of them to end, or a conversing one to print,
    // processing the window's events meanwhile; returns at once when one has
    // ended or printed already.
    void waitRound(int ms);
    // Those that have ended since the last call, reaped.
    QList<Ended> takeEnded();
    // A conversing program: writes to its standard input (false when it is
    // gone); takes what it has printed so far; closes its standard input.
    bool send(int tag, const QByteArray &bytes);
    QByteArray takeOutput(int tag);
    void closeInput(int tag);
    // Ends every one still running: all are asked (SIGTERM) at once, each is
    // given two seconds, or the time a copy into its target needs while it
    // makes progress (RemoveOnSignal::EndGrace), then killed; all are
    // reaped. One that ended by itself meanwhile, or that ended with status
    // 0 all the same (its work was done), keeps its own status; the others
    // count as stopped. The window's events are processed meanwhile
    // while it stays; once it is closing, the wait only sleeps.
    QList<Ended> endAll(bool windowStays, int roundMs = 100);

private:
    // A round of waitRound; a conversing program's output wakes it only
    // when wakeOnOutput. The first kQuietMs of it wait without the
    // window's events.
    void waitFor(int ms, bool wakeOnOutput);
    static constexpr int kQuietMs = 4;

    struct Children;
    std::unique_ptr<Children> m_children;
};

// Starts the program and waits until it has ended, in rounds that wait up to
// timing.roundMs each for its end while the window's events are processed.
// The batch calls it once, to ask its converter whether it takes the look's
// options (BatchDriver::converterTakes); the rows themselves go to the
// converters the batch keeps (ConverterPool, over ProgramGroup).
// Should a signal end this process meanwhile, the program is ended the same
// way a stop ends it. The program finds this process's number in
// RASTERLINE_PARENT_PID, so that the converter ends even when this process
// is killed outright.
RunResult RunAndWait(const RunRequest &request);

// The long-run caption and the nudge, one round at a time (round counter
// from 1). Exposed for the arithmetic's tests.
void showLongRun(ProgressSink &bar, const QString &caption, qint32 value, qint32 count, int round);
// Rounds half to even, as the nudge's step and limit do.
double roundHalfEven(double x);

} // namespace glyphpress
