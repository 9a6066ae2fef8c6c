#pragma once

#include "convert/ConverterFile.h"
#include "convert/RunAndWait.h"
#include "util/CommandContext.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>

namespace glyphpress {

class ErrorTrap;

// How a batch went: its rows, how many were done (converted or not), how
// many of those gave no PNG, and whether the user stopped it; when stopped,
// how many rows were cut short (taken, not finished) and whether the
// finished rows are the first ones.
struct BatchTally {
    int rows = 0;
    int finished = 0;
    int failed = 0;
    bool stopped = false;
    int cutShort = 0;
    bool firstFinished = true;
};

// Who else follows a batch (the desktop's progress and notifications): told
// when it starts, as rows finish, and when it ends, with the closing
// message's text (empty when the window is closing). Nothing here may wait.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    virtual void batchStarted(int rows) = 0;
    virtual void rowsFinished(int finished, int rows) = 0;
    virtual void batchEnded(const QString &message) = 0;
};

// The message that ends a batch: exactly "Done." when every row gave its PNG;
// otherwise how many did not and where to look, or how far a stopped batch got.
QString batchSummary(const BatchTally &tally);

// How many converters a batch runs at once: the settings' "Converters" when
// it is a positive whole number, else one per processor this program may
// run on (sched_getaffinity, so taskset and cgroup CPU sets count); at most
// kMostConverters.
int convertersAtOnce(const QString &setting);
// The most converters a batch runs at once.
constexpr int kMostConverters = 256;
// The compression threads each converter may use when converters run at
// once, so that the threads in flight stay near the processors; 0 leaves
// the converter's own default (one converter at a time).
int threadsPerConverter(int converters);

// "Start Converting To PNG": every row of the list, top row first, becomes a
// PNG, converted by the embedded converter written out for this batch. Rows
// that give no PNG are marked in the list with the reason; the next batch
// starts without marks.
//
// Up to convertersAtOnce() converters are kept for the batch, each taking
// one row after another (ConverterPool). The files, names, marks and
// closing message are those of one row at a time:
// names are claimed in list order, and a row whose name may depend on an
// earlier row's outcome waits for that row's end (BatchSchedule, shared with
// the converter's many-files form).
class BatchDriver {
public:
    explicit BatchDriver(CommandContext context) : m_context(context) {}

    // Where the converter's bytes come from: the embedded converter unless a
    // test sets another program.
    void setConverterSource(std::function<QByteArray()> converterBytes) { m_converterBytes = std::move(converterBytes); }
    // Which temporary folders serve for the converter (the real test unless
    // a test fakes one).
    void setTempFolderCheck(TempFolderCheck usable) { m_converter.setFolderCheck(std::move(usable)); }
    void setObserver(BatchObserver *observer) { m_observer = observer; }

    // Converts the whole list; returns when the batch is done or stopped
    // (the context's stop request: the row being converted is ended and
    // left unmarked, later rows are not reached). A second call while a
    // batch runs returns at once. A failing step is reported under location
    // (the name of the window's handler that runs the batch).
    void convertList(const QString &location);
    bool converting() const { return m_converting; }
    // The window is closing (its stop request says so): the converter file
    // goes at once, before the running conversion has been ended.
    void abandon();

private:
    struct Batch;
    struct Row;
    enum class RowEnd { Done, Stopped, Running };

    // The batch once the list and the folder have passed their checks: the
    // converter written out, every row, the closing message.
    void convertRows(ErrorTrap &trap);
    // One row up to its conversion: its progress, its output path; Running
    // when it waits for its converter (started, or to start once the rows
    // its name depends on have ended).
    RowEnd prepareRow(Batch &batch, int position, int serial);
    // A row has finished, with its PNG or without.
    static void countFinished(Batch &batch, int serial, bool failed);
    // Starts the waiting rows that may start, in list order, while fewer
    // converters than allowed run.
    void startReady(Batch &batch);
    // A row's converter has ended: its mark, its name, the tally.
    void finishRow(Batch &batch, int serial, const RunResult &run);
    // The bar shows the earliest row still running.
    void followEarliest(Batch &batch);
    void showMessage(const QString &text);
    // The batch's yields to the window's events: at most one every
    // kYieldEveryMs, so that small rows finishing by the hundred a second
    // do not each pay for a pass over the window's events (a repaint of the
    // list and the bar); the window still handles its events a hundred
    // times a second, and the waits for the converters handle them too.
    void paceYield();
    static constexpr qint64 kYieldEveryMs = 10;
    // Whether the converter takes these options (its status 7 says it does
    // not: a face that is not installed, or lacks the style asked for).
    bool converterTakes(const QStringList &options);

    CommandContext m_context;
    std::function<QByteArray()> m_converterBytes = embeddedConverter;
    bool m_converting = false;
    ConverterFile m_converter;
    BatchObserver *m_observer = nullptr;
    QElapsedTimer m_sinceYield;
};

} // namespace glyphpress
