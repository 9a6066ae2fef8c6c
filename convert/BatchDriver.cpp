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

void BatchDriver::abandon()
{
    m_abandoned = true;
    m_converter.discard();
}

void BatchDriver::convertList()
{
    if (m_converting)  // 100
        return;
    Prompts &prompts = m_context.prompts;
    FileRows &files = m_context.files;
    SaveOptions &options = m_context.saveOptions;
    ProgressSink &bar = m_context.progress;
    ErrorTrap trap(prompts, Form1Location("PushButton2_Click"));
    auto show = [&](const QString &text) {
        prompts.messageBox(text, QString(), Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::Answer::Ok);
    };

    trap.step(102, [&] {
        m_converting = true;
        m_abandoned = false;
        files.clearMarks();
    });
    if (!trap.test(104, [&] { return files.rowCount() != 0; })) {
        trap.step(186, [&] { show(QStringLiteral("No files added.")); });
    } else if (!trap.test(106, [&] { return FolderExists(options.outputFolder()) || options.saveBesideSource(); })) {
        trap.step(184, [&] { show(QStringLiteral("Folder does not exist. Please select another folder.")); });
    } else {
        QByteArray bytes;
        trap.step(108, [&] { m_context.busyPointer.setBusy(true); });
        trap.step(110, [&] { bytes = m_converterBytes(); });
        trap.step(112, [&] { m_converter.write(bytes); });
        trap.step(116, [&] { m_context.busyPointer.setBusy(true); });
        int n = 0;
        trap.step(120, [&] { n = files.rowCount(); });
        QString source, output;
        OutputNames names;  // no PNG of this batch replaces a source or another PNG of it
        for (int i = 1; i <= n && i <= files.rowCount(); ++i)
            names.addSource(files.rowText(i));
        for (int i = 1; i <= n && !m_abandoned; ++i) {
            // Rows removed during the batch are skipped.
            if (i > files.rowCount())
                continue;
            trap.step(122, [&] { source = files.rowText(i); });
            trap.step(124, [&] { bar.setValue(double(i) / files.rowCount() * 100.0); });
            trap.step(126, [&] { bar.setText(QStringLiteral("Processing: ") + GetFileName(source)); });
            trap.step(128, [&] { Yield(); });
            trap.step(130, [&] { m_context.busyPointer.setBusy(true); });
            const QString input = source;  // 132
            // The save options and the folder are read anew for every row.
            if (trap.test(152, [&] { return options.saveToFolder(); })) {
                trap.step(154, [&] { output = OutputPathFor(source, true, false, options.outputFolder(), output); });
            } else if (trap.test(156, [&] { return options.saveBesideSource(); })) {
                trap.step(158, [&] { output = OutputPathFor(source, false, true, QString(), output); });
            }
            // With neither save option chosen the first row has no output
            // path, and every row keeps the previous one's: nothing to write.
            if (output.isEmpty()) {
                files.markFailure(i, source, NoSaveOptionReason());
                continue;
            }
            // A file listed with its own output name (a picture found by "*")
            // would be replaced by a picture of its bytes: it is left alone.
            if (IsOwnOutput(input, output)) {
                files.markFailure(i, source, OwnOutputReason());
                continue;
            }
            names.addSource(input);  // also a row added while the batch runs
            const QString target = names.claim(output);
            // The converter is started with an argument vector, so quotes or
            // spaces inside a path never change which files it reads and writes.
            std::optional<qint32> status;  // none when the step failed (and was reported)
            trap.step(162, [&] {
                status = RunAndWait(m_converter.path(), {input, target}, &bar, bar.Text(),
                                    static_cast<qint32>(RoundHalfEven(bar.Value())), files.rowCount(), &m_abandoned);
            });
            if (status == 0)
                names.written(target);
            else if (status && !m_abandoned)
                files.markFailure(i, source, FailureReason(*status));
        }
        trap.step(170, [&] { m_converter.remove(); });
        if (m_abandoned) {
            m_converting = false;
            return;
        }
        trap.step(172, [&] { m_context.busyPointer.setBusy(false); });
        trap.step(174, [&] { bar.setValue(0); });
        trap.step(176, [&] { bar.setText(QStringLiteral("Progress Bar")); });
        trap.step(182, [&] { show(QStringLiteral("Done.")); });
    }
    trap.step(188, [&] { m_converting = false; });
}

} // namespace glyphpress
