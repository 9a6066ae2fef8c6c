#include "convert/BatchDriver.h"

#include "convert/ConverterLook.h"
#include "convert/ConverterPool.h"
#include "convert/FailureReason.h"
#include "convert/OutputPath.h"
#include "convert/RunAndWait.h"
#include "renderer/ExitStatus.h"
#include "util/ErrorTrap.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/Paths.h"
#include "util/ProgressSink.h"
#include "util/Prompts.h"
#include "util/SettingsStore.h"
#include "util/batch/BatchSchedule.h"
#include "util/batch/Processors.h"
#include "util/posix/RemoveOnSignal.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glyphpress {

namespace {

// "3 of 10 files", "1 of 1 file".
QString countOfRows(int count, int rows)
{
    const QString files = rows == 1 ? QStringLiteral("file") : QStringLiteral("files");
    return QStringLiteral("%1 of %2 %3").arg(count).arg(rows).arg(files);
}

} // namespace

QString batchSummary(const BatchTally &tally)
{
    const QString look = QStringLiteral("point at a marked row, or open its menu, to see why.");
    if (tally.stopped) {
        // "after N" reads as the first N: said only when it is so (always
        // with one converter at a time).
        QString text = tally.firstFinished ? QStringLiteral("Stopped after ") + countOfRows(tally.finished, tally.rows)
                                                 + QLatin1Char('.')
                                           : QStringLiteral("Stopped: ") + countOfRows(tally.finished, tally.rows)
                                                 + QStringLiteral(" finished, %1 cut short.").arg(tally.cutShort);
        if (tally.failed > 0)
            text += QStringLiteral(" %1 of them gave no PNG: ").arg(tally.failed) + look;
        return text;
    }
    if (tally.failed == 0)
        return QStringLiteral("Done.");
    return QStringLiteral("Done. ") + countOfRows(tally.failed, tally.rows) + QStringLiteral(" gave no PNG: ") + look;
}

void BatchDriver::abandon()
{
    m_converter.discard();
}

// Every converter of a batch is watched by the signal clean-up, which ends
// them when a signal ends the program.
static_assert(kMostConverters <= RemoveOnSignal::kMaxChildren, "the signal clean-up must hold every converter");

int convertersAtOnce(const QString &setting)
{
    bool ok = false;
    const int chosen = setting.trimmed().toInt(&ok);
    int n = ok && chosen > 0 ? chosen : processorsAvailable();
    return std::clamp(n, 1, kMostConverters);
}

int threadsPerConverter(int converters)
{
    return converters > 1 ? std::max(1, processorsAvailable() / converters) : 0;
}

// One row on its way through the batch, known to the schedule by the order
// in which the batch took it (its serial): its place in the list when taken
// (where its mark goes, unless it moved since) and its file.
struct BatchDriver::Row {
    int position = 0;
    QString source;
};

// What the rows of one running batch share.
struct BatchDriver::Batch {
    Batch(ErrorTrap &t, int converters) : trap(t), converters(converters), schedule(std::size_t(converters)) {}
    ErrorTrap &trap;
    BatchTally tally;
    // By serial, one for each row taken from the list so far: whether it
    // has finished.
    std::vector<bool> finishedInOrder;
    int taken() const { return int(finishedInOrder.size()); }
    // Kept from row to row: with neither save option chosen a row keeps the
    // previous row's output path.
    QString output;
    int converters = 1;
    // The rows waiting or running, in list order, and their names: no PNG of
    // this batch replaces a source or another PNG of it.
    BatchSchedule schedule;
    std::map<int, Row> unfinished;  // by serial
    QByteArrayList environment;     // for each converter: its share of the threads
    // Rows that gave pages: by their first page, the name they come from and
    // how many.
    std::map<std::string, std::pair<std::string, qint64>> pagesFrom;
    // The converters, kept for the whole batch; made once the look is known.
    std::unique_ptr<ConverterPool> pool;
    QStringList options;  // the converter's, before each row's paths
    // The row the bar shows (a serial; -1: none), and what its long-run
    // caption builds on.
    int barRow = -1;
    int barPreparedFor = -1;  // the row whose own steps set the bar
    QString caption;
    qint32 value = 0;
    qint32 count = 0;
    int round = 0;
};

void BatchDriver::paceYield()
{
    if (m_sinceYield.isValid() && m_sinceYield.elapsed() < kYieldEveryMs)
        return;
    yield();
    m_sinceYield.start();
}

void BatchDriver::showMessage(const QString &text)
{
    m_context.prompts.messageBox(text, QString(), Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::Answer::Ok);
}

void BatchDriver::convertList(const QString &location)
{
    if (m_converting)  // 100
        return;
    FileRows &files = m_context.files;
    SaveOptions &options = m_context.saveOptions;
    ErrorTrap trap(m_context.prompts, location);
    trap.step(102, [&] {
        m_converting = true;
        files.clearMarks();
    });
    if (!trap.test(104, [&] { return files.rowCount() != 0; }))
        trap.step(186, [&] { showMessage(QStringLiteral("No files added.")); });
    else if (!trap.test(106, [&] { return FolderExists(options.outputFolder()) || options.saveBesideSource(); }))
        trap.step(184, [&] { showMessage(QStringLiteral("Folder does not exist. Please select another folder.")); });
    else
        convertRows(trap);
    trap.step(188, [&] { m_converting = false; });
}

void BatchDriver::convertRows(ErrorTrap &trap)
{
    FileRows &files = m_context.files;
    ProgressSink &bar = m_context.progress;
    StopRequest &stop = m_context.stop;
    StopRequest::Running running(stop);
    QByteArray bytes;
    trap.step(108, [&] { m_context.busyPointer.setBusy(true); });
    trap.step(110, [&] { bytes = m_converterBytes(); });
    trap.step(112, [&] { m_converter.write(bytes); });
    // The busy pointer is set here again, as at 108 and for every row (130):
    // not redundant, each is a step whose number a report can quote, and
    // they keep the order in which the user sees the pointer change.
    trap.step(116, [&] { m_context.busyPointer.setBusy(true); });
    // The rows are read in list order, each file once, as takeNextRow gives
    // them: a row moved above the one converting, or added, is still
    // reached; a row removed before it was reached is not.
    int n = 0;
    trap.step(120, [&] { n = files.rowCount(); });

    Batch batch(trap, convertersAtOnce(m_context.settings.read(SettingKey::Converters)));
    if (m_observer)
        m_observer->batchStarted(n);
    if (const int threads = threadsPerConverter(batch.converters))
        batch.environment << "RASTERLINE_THREADS=" + QByteArray::number(threads);
    for (int i = 1; i <= files.rowCount(); ++i)
        batch.schedule.naming().addSource(encodePath(files.rowText(i)).toStdString());
    const int roundMs = 100;
    // The look chosen in the preferences, the same for every row. A value
    // that does not parse is reported once, as a type mismatch, and its
    // standard used.
    trap.step(118, [&] {
        LookReading look = readConverterLook(m_context.settings);
        // A face is known only to the converter: asked once, before any row,
        // rather than failing every row.
        if (!look.look.face.isEmpty() && !converterTakes(converterOptions(look.look))) {
            look.look.face.clear();
            look.badKeys << QString::fromLatin1(definitionOf(SettingKey::Face).name);
        }
        batch.options = converterOptions(look.look);
        if (!look.badKeys.isEmpty())
            raise(ErrTypeMismatch);
    });
    RunRequest converter{m_converter.path(), batch.options};
    converter.environment = batch.environment;
    batch.pool = std::make_unique<ConverterPool>(converter, batch.converters);
    // Rows are prepared in list order while a converter may start; a row
    // that waits for an earlier one holds no converter, and the schedule's
    // read-ahead bounds how many wait.
    auto fill = [&] {
        startReady(batch);
        while (!stop.requested() && batch.schedule.running() < std::size_t(batch.converters)
               && batch.schedule.wantsRows()) {
            const int position = files.takeNextRow();
            if (!position)
                break;
            const int serial = batch.taken();
            batch.finishedInOrder.push_back(false);
            if (prepareRow(batch, position, serial) == RowEnd::Stopped)
                break;
            startReady(batch);
        }
    };
    for (;;) {
        fill();
        if (stop.requested()) {
            for (const ProgramGroup::Ended &e : batch.pool->endAll(!stop.closing(), roundMs))
                finishRow(batch, e.tag, e.result);
            break;
        }
        // Nothing running or waiting, and no row left to take.
        if (batch.unfinished.empty())
            break;
        // One round of the wait, as a single conversion's: events, the
        // bar's long-run caption for the earliest row.
        // Four yields a round, two before the bar's caption and two after,
        // as one conversion's wait has them: queued events (a click on Stop,
        // a repaint) are handled as often as a single conversion handles them.
        // Rows that ended are taken, and their converters given the next
        // rows, before the yields: no converter waits for the window's events.
        batch.pool->waitRound(roundMs);
        for (const ProgramGroup::Ended &e : batch.pool->takeEnded())
            finishRow(batch, e.tag, e.result);
        if (!stop.requested())
            fill();
        paceYield();
        paceYield();
        if (batch.barRow >= 0) {
            ++batch.round;
            showLongRun(bar, batch.caption, batch.value, batch.count, batch.round);
        }
        paceYield();
        paceYield();
        for (const ProgramGroup::Ended &e : batch.pool->takeEnded())
            finishRow(batch, e.tag, e.result);
        if (m_observer)
            m_observer->rowsFinished(batch.tally.finished, std::max(n, batch.taken()));
    }
    // The converters end with the rows: none is left idle while the closing
    // message waits for the user, nor outlives its file.
    batch.pool.reset();
    // Every file listed now or converted in this batch: those taken, and
    // those a stop kept from being taken.
    const int notReached = files.rowsNotTaken();
    batch.tally.rows = batch.taken() + notReached;
    // A stop that came once every row had finished cut nothing short: the
    // batch ends as it would have without it.
    batch.tally.stopped = notReached > 0 || batch.tally.finished < batch.taken();
    batch.tally.cutShort = batch.tally.stopped ? batch.taken() - batch.tally.finished : 0;
    batch.tally.firstFinished =
        std::find(batch.finishedInOrder.begin(), batch.finishedInOrder.end(), false) - batch.finishedInOrder.begin()
        == batch.tally.finished;

    trap.step(170, [&] { m_converter.remove(); });
    if (stop.closing()) {
        if (m_observer)
            m_observer->batchEnded(QString());
        return;  // the window is gone: nothing more to show
    }
    trap.step(172, [&] { m_context.busyPointer.setBusy(false); });
    trap.step(174, [&] { bar.setValue(0); });
    trap.step(176, [&] { bar.setText(QStringLiteral("Progress Bar")); });
    // Told before the closing message, which waits for the user.
    if (m_observer)
        m_observer->batchEnded(batchSummary(batch.tally));
    trap.step(182, [&] { showMessage(batchSummary(batch.tally)); });
}

void BatchDriver::countFinished(Batch &batch, int serial, bool failed)
{
    ++batch.tally.finished;
    if (failed)
        ++batch.tally.failed;
    batch.finishedInOrder[std::size_t(serial)] = true;
}

bool BatchDriver::converterTakes(const QStringList &options)
{
    // The many-files form with an empty list checks its options and its
    // face, and writes nothing.
    RunRequest request{m_converter.path(),
                       options
                           + QStringList{QStringLiteral("--files-from=/dev/null"),
                                         QStringLiteral("--output-dir=") + QFileInfo(m_converter.path()).path()}};
    request.stop = &m_context.stop;
    const RunResult run = RunAndWait(request);
    // Anything else (a converter that did not start, a stop) is for the
    // rows to tell.
    return !(run.started && !run.stopped && run.exitStatus == int(rasterline::ExitStatus::BadOption));
}

BatchDriver::RowEnd BatchDriver::prepareRow(Batch &batch, int i, int serial)
{
    ErrorTrap &trap = batch.trap;
    FileRows &files = m_context.files;
    SaveOptions &options = m_context.saveOptions;
    ProgressSink &bar = m_context.progress;
    QString source;
    QString &output = batch.output;

    trap.step(122, [&] { source = files.rowText(i); });
    // The bar shows the earliest row still running: this one, when no other
    // runs (always so with one converter at a time).
    if (batch.schedule.running() == 0) {
        trap.step(124, [&] {
            batch.value = static_cast<qint32>(roundHalfEven(double(i) / files.rowCount() * 100.0));
            bar.setValue(double(i) / files.rowCount() * 100.0);
        });
        trap.step(126, [&] {
            batch.caption = QStringLiteral("Processing: ") + GetFileName(source);
            bar.setText(batch.caption);
        });
        batch.barPreparedFor = serial;
    }
    trap.step(128, [&] { paceYield(); });
    if (m_context.stop.requested())
        return RowEnd::Stopped;
    trap.step(130, [&] { m_context.busyPointer.setBusy(true); });
    const QString input = source;  // 132
    // The save options and the folder are read anew for every row.
    bool named = true;  // false when making the output name failed (and was reported)
    if (trap.test(152, [&] { return options.saveToFolder(); })) {
        named = trap.step(
            154, [&] { output = outputPathFor(source, SaveTarget::OutputFolder, options.outputFolder(), output); });
    } else if (trap.test(156, [&] { return options.saveBesideSource(); })) {
        named = trap.step(158, [&] { output = outputPathFor(source, SaveTarget::BesideSource, QString(), output); });
    }
    // A row that gives no PNG is counted, and marked with the reason.
    auto fail = [&](const QString &reason) {
        countFinished(batch, serial, true);
        files.markFailure(i, source, reason);
        return RowEnd::Done;
    };
    // A row whose name could not be made never runs the converter, whatever
    // output path an earlier row left behind.
    if (!named)
        return fail(unnamedOutputReason());
    // With neither save option chosen the first row has no output path, and
    // every row keeps the previous one's: nothing to write.
    if (output.isEmpty())
        return fail(noSaveOptionReason());
    // A file listed with its own output name (a picture found by "*") would
    // be replaced by a picture of its bytes: it is left alone.
    if (isOwnOutput(input, output))
        return fail(ownOutputReason());
    // Also a row added while the batch runs is a source no PNG replaces.
    batch.schedule.add(std::size_t(serial), encodePath(input).toStdString(), encodePath(output).toStdString());
    batch.unfinished[serial] = Row{i, input};
    return RowEnd::Running;
}

void BatchDriver::startReady(Batch &batch)
{
    for (;;) {
        const BatchSchedule::Start start = batch.schedule.next();
        if (start.kind == BatchSchedule::Start::Kind::None)
            break;
        const int serial = int(start.id);
        const Row row = batch.unfinished[serial];
        // A file listed twice gives one PNG: the later row has nothing to add.
        if (start.kind == BatchSchedule::Start::Kind::Repeat) {
            batch.unfinished.erase(serial);
            countFinished(batch, serial, false);
            const auto pages = batch.pagesFrom.find(start.target);
            if (pages == batch.pagesFrom.end())
                m_context.files.markResult(row.position, row.source,
                                           decodePath(QByteArray::fromStdString(start.target)), 1);
            else
                m_context.files.markResult(row.position, row.source,
                                           decodePath(QByteArray::fromStdString(pages->second.first)),
                                           pages->second.second);
            continue;
        }
        const QString target = decodePath(QByteArray::fromStdString(start.target));
        // The paths go to a converter kept for the batch as bytes of their
        // own, so quotes, spaces or a leading "-" never change which files
        // it reads and writes.
        RunResult started;
        const bool stepped = batch.trap.step(162, [&] { started = batch.pool->start(serial, row.source, target); });
        if (stepped && started.started)
            continue;
        batch.schedule.ended(start.id, false);
        batch.unfinished.erase(serial);
        countFinished(batch, serial, true);
        if (stepped)  // a failed step was reported already
            m_context.files.markFailure(row.position, row.source, failureReason(started));
    }
    followEarliest(batch);
}

void BatchDriver::finishRow(Batch &batch, int serial, const RunResult &run)
{
    const auto it = batch.unfinished.find(serial);
    if (it == batch.unfinished.end())
        return;
    const Row row = it->second;
    batch.unfinished.erase(it);
    const std::string target = batch.schedule.targetOf(std::size_t(serial));
    const qint64 pages = std::max<qint64>(run.pictures, 1);
    batch.schedule.ended(std::size_t(serial), run.succeeded(), std::uint64_t(pages));
    if (run.succeeded()) {
        countFinished(batch, serial, false);
        // A file listed again is told its pages by their first.
        if (pages > 1)
            batch.pagesFrom[OutputNaming::pageName(target, 1, std::uint64_t(pages))] = {target, pages};
        m_context.files.markResult(row.position, row.source, decodePath(QByteArray::fromStdString(target)), pages);
    } else if (!run.stopped) {  // one ended by the stop is neither done nor failed
        countFinished(batch, serial, true);
        m_context.files.markFailure(row.position, row.source, failureReason(run));
    }
    followEarliest(batch);
}

void BatchDriver::followEarliest(Batch &batch)
{
    ProgressSink &bar = m_context.progress;
    const std::optional<std::size_t> earliest = batch.schedule.earliestRunning();
    const int serial = earliest ? int(*earliest) : -1;
    if (serial == batch.barRow)
        return;
    // The row the bar showed has ended: its caption comes back, as at the
    // end of a single conversion.
    if (batch.barRow >= 0)
        bar.setText(batch.caption.isEmpty() ? QStringLiteral("Progress Bar") : batch.caption);
    batch.barRow = serial;
    batch.round = 0;  // the long-run caption counts from when a row became the earliest
    if (serial < 0)
        return;
    const Row &row = batch.unfinished[serial];
    // The caption and value the long-run caption starts from: those the
    // row's own steps set, or set here.
    if (batch.barPreparedFor != serial) {
        const double value = double(row.position) / m_context.files.rowCount() * 100.0;
        batch.value = static_cast<qint32>(roundHalfEven(value));
        batch.caption = QStringLiteral("Processing: ") + GetFileName(row.source);
        bar.setValue(value);
        bar.setText(batch.caption);
    }
    batch.count = m_context.files.rowCount();
}

} // namespace glyphpress
