#pragma once

#include "util/StopRequest.h"

#include <QString>
#include <QStringList>

namespace glyphpress {

class ProgressSink;

// Added to the error number when a program cannot be started.
constexpr qint32 kStartFailureBase = -2147221504;

struct WaitTiming {
    int roundMs = 100;  // the longest one round waits for the program's end
};

// Starts a program with its arguments (an argument vector: nothing is split
// or re-quoted) and waits until it has ended, in rounds that wait up to
// roundMs each for its end while the window's events are processed. With a
// progress bar, from round 50 on the caption reads "<caption>, Please wait.. N"
// and every 150 rounds the value is nudged forward within this file's share
// of the bar; the caption given comes back at the end. Returns the program's
// exit status, or the error number plus kStartFailureBase when it cannot be
// started (53 when the program file does not exist, 70 when it cannot be
// executed). When a stop is requested (the user's, or the window closing) the
// wait ends within one round: the program is asked to end (SIGTERM), given up to
// two seconds, then killed. Should a signal end this process meanwhile, the
// program is ended the same way.
qint32 RunAndWait(const QString &program, const QStringList &arguments, ProgressSink *bar, const QString &caption,
                  qint32 value, qint32 count, const StopRequest *stop = nullptr, WaitTiming timing = {});

// The long-run caption and the nudge, one round at a time (round counter
// from 1). Exposed for the arithmetic's tests.
void ShowLongRun(ProgressSink &bar, const QString &caption, qint32 value, qint32 count, int round);
// Rounds half to even, as the nudge's step and limit do.
double RoundHalfEven(double x);

} // namespace glyphpress
