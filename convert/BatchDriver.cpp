#include "convert/BatchDriver.h"

#include "convert/ConverterLook.h"
#include "convert/FailureReason.h"
#include "convert/OutputNames.h"
#include "convert/OutputPath.h"
#include "convert/RunAndWait.h"
#include "renderer/ExitStatus.h"
#include "util/ErrorTrap.h"
#include "util/FileHelpers.h"
#include "util/Paths.h"
#include "util/ProgressSink.h"
#include "util/Prompts.h"
#include "util/SettingsStore.h"
#include "util/plain/Processors.h"
#include "util/plain/RemoveOnSignal.h"

#include <QFileInfo>

#include <algorithm>
#include <deque>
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

int convertersAtOnce(const QString &setting)
{
    bool ok = false;
    const int chosen = setting.trimmed().toInt(&ok);
    int n = ok && chosen > 0 ? chosen : processorsAvailable();
    return std::clamp(n, 1, RemoveOnSignal::kMaxChildren);
}

int threadsPerConverter(int converters)
{
    return converters > 1 ? std::max(1, processorsAvailable() / converters) : 0;
}

// One row on its way through the batch.
struct BatchDriver::Row {
    int position = 0;
    QString source;
    QString target;        // the claimed name, once started
    QString output;        // the name asked for, before the claim
    QStringList families;  // OutputNames::familiesOf(output)
    QString sourceKey;     // OutputNames::sourceKey(source)
    int serial = 0;        // the order in which the batch took it, from 0
    bool started = false;
};

// What the rows of one running batch share.
struct BatchDriver::Batch {
    explicit Batch(ErrorTrap &t) : trap(t) {}
    ErrorTrap &trap;
    BatchTally tally;
    int taken = 0;                      // rows taken from the list so far
    std::vector<bool> finishedInOrder;  // by serial: whether the row has finished
    OutputNames names;  // no PNG of this batch replaces a source or another PNG of it
    // Kept from row to row: with neither save option chosen a row keeps the
    // previous row's output path.
    QString output;
    int converters = 1;
    QByteArrayList environment;  // for each converter: its share of the threads
    ProgramGroup group;
    std::deque<Row> unfinished;           // waiting or running, in list order
    QStringList options;                  // the converter's, before each row's paths
    int running = 0;
    // The row the bar shows, and what its long-run caption builds on.
    int barRow = 0;
    int barPreparedFor = 0;  // the row whose own steps set the bar
    QString caption;
    qint32 value = 0;
    qint32 count = 0;
    int round = 0;
};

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

    Batch batch(trap);
    if (m_observer)
        m_observer->batchStarted(n);
    batch.converters = convertersAtOnce(m_context.settings.read(SettingKey::Converters));
    if (const int threads = threadsPerConverter(batch.converters))
        batch.environment << "RASTERLINE_THREADS=" + QByteArray::number(threads);
    for (int i = 1; i <= files.rowCount(); ++i)
        batch.names.addSource(files.rowText(i));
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
    for (;;) {
        startReady(batch);
        // Rows are prepared in list order while a converter may start; a row
        // that waits for an earlier one holds no converter. So many waiting
        // rows (a list of one name in many folders) stop the preparing:
        // every start looks at each of them.
        const std::size_t mostUnfinished = std::size_t(batch.converters) + 64;
        while (!stop.requested() && batch.running < batch.converters && batch.unfinished.size() < mostUnfinished) {
            const int position = files.takeNextRow();
            if (!position)
                break;
            const int serial = batch.taken++;
            batch.finishedInOrder.push_back(false);
            if (prepareRow(batch, position, serial) == RowEnd::Stopped)
                break;
            startReady(batch);
        }
        if (stop.requested()) {
            for (const ProgramGroup::Ended &e : batch.group.endAll(!stop.closing(), roundMs))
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
        batch.group.waitRound(roundMs);
        yield();
        yield();
        if (batch.barRow) {
            ++batch.round;
            showLongRun(bar, batch.caption, batch.value, batch.count, batch.round);
        }
        yield();
        yield();
        for (const ProgramGroup::Ended &e : batch.group.takeEnded())
            finishRow(batch, e.tag, e.result);
        if (m_observer)
            m_observer->rowsFinished(batch.tally.finished, std::max(n, batch.taken));
    }
    // Every file listed now or converted in this batch: those taken, and
    // those a stop kept from being taken.
    const int notReached = files.rowsNotTaken();
    batch.tally.rows = batch.taken + notReached;
    // A stop that came once every row had finished cut nothing short: the
    // batch ends as it would have without it.
    batch.tally.stopped = notReached > 0 || batch.tally.finished < batch.taken;
    batch.tally.cutShort = batch.tally.stopped ? batch.taken - batch.tally.finished : 0;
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
    if (batch.running == 0) {
        trap.step(124, [&] { bar.setValue(double(i) / files.rowCount() * 100.0); });
        trap.step(126, [&] { bar.setText(QStringLiteral("Processing: ") + GetFileName(source)); });
        batch.barPreparedFor = i;
    }
    trap.step(128, [&] { yield(); });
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
    batch.names.addSource(input);  // also a row added while the batch runs
    Row row;
    row.position = i;
    row.source = input;
    row.output = output;
    row.families = OutputNames::familiesOf(output);
    row.sourceKey = OutputNames::sourceKey(input);
    row.serial = serial;
    batch.unfinished.push_back(std::move(row));
    return RowEnd::Running;
}

void BatchDriver::startReady(Batch &batch)
{
    auto &rows = batch.unfinished;
    for (std::size_t k = 0; k < rows.size() && batch.running < batch.converters;) {
        Row &row = rows[k];
        if (row.started) {
            ++k;
            continue;
        }
        // Its name, or whether it has a PNG already, may depend on how an
        // earlier row still waiting or running ends: it waits.
        bool waits = false;
        for (std::size_t e = 0; e < k && !waits; ++e) {
            const Row &earlier = rows[e];
            waits = earlier.sourceKey == row.sourceKey
                    || std::any_of(row.families.begin(), row.families.end(),
                                   [&](const QString &f) { return earlier.families.contains(f); });
        }
        if (waits) {
            ++k;
            continue;
        }
        // A file listed twice gives one PNG: the later row has nothing to add.
        if (batch.names.sourceWritten(row.source)) {
            countFinished(batch, row.serial, false);
            m_context.files.markResult(row.position, row.source, batch.names.pngOfSource(row.source));
            rows.erase(rows.begin() + std::ptrdiff_t(k));
            continue;
        }
        row.target = batch.names.claim(row.output, row.source);
        // The converter is started with an argument vector, so quotes or
        // spaces inside a path never change which files it reads and writes.
        RunResult start;
        const bool stepped = batch.trap.step(162, [&] {
            // With options, "--" ends them: a path that starts with "-" stays a path.
            const QStringList arguments =
                batch.options.isEmpty() ? QStringList{row.source, row.target}
                                        : batch.options + QStringList{QStringLiteral("--"), row.source, row.target};
            RunRequest request{m_converter.path(), arguments};
            request.environment = batch.environment;
            start = batch.group.start(request, row.position);
        });
        if (stepped && start.started) {
            row.started = true;
            ++batch.running;
            ++k;
            continue;
        }
        batch.names.released(row.target);
        countFinished(batch, row.serial, true);
        if (stepped)  // a failed step was reported already
            m_context.files.markFailure(row.position, row.source, failureReason(start));
        rows.erase(rows.begin() + std::ptrdiff_t(k));
    }
    followEarliest(batch);
}

void BatchDriver::finishRow(Batch &batch, int position, const RunResult &run)
{
    auto &rows = batch.unfinished;
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.position == position; });
    if (it == rows.end())
        return;
    const Row row = *it;
    rows.erase(it);
    --batch.running;
    if (run.succeeded()) {
        batch.names.written(row.target, row.source);
        countFinished(batch, row.serial, false);
        m_context.files.markResult(row.position, row.source, row.target);
    } else {
        batch.names.released(row.target);
        if (!run.stopped) {  // one ended by the stop is neither done nor failed
            countFinished(batch, row.serial, true);
            m_context.files.markFailure(row.position, row.source, failureReason(run));
        }
    }
    followEarliest(batch);
}

void BatchDriver::followEarliest(Batch &batch)
{
    ProgressSink &bar = m_context.progress;
    int earliest = 0;
    QString source;
    for (const Row &r : batch.unfinished)
        if (r.started) {
            earliest = r.position;
            source = r.source;
            break;
        }
    if (earliest == batch.barRow)
        return;
    // The row the bar showed has ended: its caption comes back, as at the
    // end of a single conversion.
    if (batch.barRow)
        bar.setText(batch.caption.isEmpty() ? QStringLiteral("Progress Bar") : batch.caption);
    batch.barRow = earliest;
    batch.round = 0;  // the long-run caption counts from when a row became the earliest
    if (!earliest)
        return;
    if (batch.barPreparedFor != earliest) {
        bar.setValue(double(earliest) / m_context.files.rowCount() * 100.0);
        bar.setText(QStringLiteral("Processing: ") + GetFileName(source));
    }
    batch.caption = bar.Text();
    batch.value = static_cast<qint32>(roundHalfEven(bar.Value()));
    batch.count = m_context.files.rowCount();
}

} // namespace glyphpress
