#include "convert/BatchDriver.h"

#include "convert/FailureReason.h"
#include "convert/OutputNames.h"
#include "convert/OutputPath.h"
#include "convert/RunAndWait.h"
#include "util/ErrorTrap.h"
#include "util/FileHelpers.h"
#include "util/Paths.h"
#include "util/ProgressSink.h"
#include "util/Prompts.h"

#include <optional>

namespace glyphpress {

namespace {

// "3 of 10 files", "1 of 1 file".
QString countOfRows(int count, int rows)
{
    const QString files = rows == 1 ? QStringLiteral("file") : QStringLiteral("files");
    return QStringLiteral("%1 of %2 %3").arg(count).arg(rows).arg(files);
}

} // namespace

QString BatchSummary(const BatchTally &tally)
{
    const QString look = QStringLiteral("point at a marked row to see why.");
    if (tally.stopped) {
        QString text = QStringLiteral("Stopped after ") + countOfRows(tally.finished, tally.rows) + QLatin1Char('.');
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

// What the rows of one running batch share.
struct BatchDriver::Batch {
    explicit Batch(ErrorTrap &t) : trap(t) {}
    ErrorTrap &trap;
    BatchTally tally;
    OutputNames names;  // no PNG of this batch replaces a source or another PNG of it
    // Kept from row to row: with neither save option chosen a row keeps the
    // previous row's output path.
    QString output;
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
    trap.step(116, [&] { m_context.busyPointer.setBusy(true); });
    int n = 0;
    trap.step(120, [&] { n = files.rowCount(); });

    Batch batch(trap);
    batch.tally.rows = n;
    for (int i = 1; i <= n && i <= files.rowCount(); ++i)
        batch.names.addSource(files.rowText(i));
    int i = 1;
    for (; i <= n && !stop.requested(); ++i) {
        // Rows removed during the batch are skipped.
        if (i <= files.rowCount() && convertRow(batch, i) == RowEnd::Stopped)
            break;
    }
    // A stop that came once every row had finished cut nothing short: the
    // batch ends as it would have without it.
    batch.tally.stopped = i <= n;

    trap.step(170, [&] { m_converter.remove(); });
    if (stop.closing())
        return;  // the window is gone: nothing more to show
    trap.step(172, [&] { m_context.busyPointer.setBusy(false); });
    trap.step(174, [&] { bar.setValue(0); });
    trap.step(176, [&] { bar.setText(QStringLiteral("Progress Bar")); });
    trap.step(182, [&] { showMessage(BatchSummary(batch.tally)); });
}

BatchDriver::RowEnd BatchDriver::convertRow(Batch &batch, int i)
{
    ErrorTrap &trap = batch.trap;
    FileRows &files = m_context.files;
    SaveOptions &options = m_context.saveOptions;
    ProgressSink &bar = m_context.progress;
    QString source;
    QString &output = batch.output;

    trap.step(122, [&] { source = files.rowText(i); });
    trap.step(124, [&] { bar.setValue(double(i) / files.rowCount() * 100.0); });
    trap.step(126, [&] { bar.setText(QStringLiteral("Processing: ") + GetFileName(source)); });
    trap.step(128, [&] { Yield(); });
    if (m_context.stop.requested())
        return RowEnd::Stopped;
    trap.step(130, [&] { m_context.busyPointer.setBusy(true); });
    const QString input = source;  // 132
    // The save options and the folder are read anew for every row.
    bool named = true;  // false when making the output name failed (and was reported)
    if (trap.test(152, [&] { return options.saveToFolder(); })) {
        named = trap.step(
            154, [&] { output = OutputPathFor(source, SaveTarget::OutputFolder, options.outputFolder(), output); });
    } else if (trap.test(156, [&] { return options.saveBesideSource(); })) {
        named = trap.step(158, [&] { output = OutputPathFor(source, SaveTarget::BesideSource, QString(), output); });
    }
    // A row that gives no PNG is counted, and marked with the reason.
    auto fail = [&](const QString &reason) {
        ++batch.tally.finished;
        ++batch.tally.failed;
        if (!reason.isEmpty())
            files.markFailure(i, source, reason);
        return RowEnd::Done;
    };
    // A row whose name could not be made never runs the converter, whatever
    // output path an earlier row left behind.
    if (!named)
        return fail(UnnamedOutputReason());
    // With neither save option chosen the first row has no output path, and
    // every row keeps the previous one's: nothing to write.
    if (output.isEmpty())
        return fail(NoSaveOptionReason());
    // A file listed with its own output name (a picture found by "*") would
    // be replaced by a picture of its bytes: it is left alone.
    if (IsOwnOutput(input, output))
        return fail(OwnOutputReason());
    batch.names.addSource(input);  // also a row added while the batch runs
    // A file listed twice gives one PNG: the later row has nothing to add.
    if (batch.names.sourceWritten(input)) {
        ++batch.tally.finished;
        return RowEnd::Done;
    }
    const QString target = batch.names.claim(output, input);
    // The converter is started with an argument vector, so quotes or spaces
    // inside a path never change which files it reads and writes.
    std::optional<RunResult> run;  // none when the step failed (and was reported)
    trap.step(162, [&] {
        RunRequest request{m_converter.path(), {input, target}};
        request.bar = &bar;
        request.caption = bar.Text();
        request.value = static_cast<qint32>(RoundHalfEven(bar.Value()));
        request.count = files.rowCount();
        request.stop = &m_context.stop;
        run = RunAndWait(request);
    });
    if (run && run->succeeded()) {
        batch.names.written(target, input);
        ++batch.tally.finished;
        return RowEnd::Done;
    }
    if (run && run->stopped)
        return RowEnd::Stopped;  // ended by the stop: the row is neither done nor failed
    return fail(run ? FailureReason(*run) : QString());
}

} // namespace glyphpress
