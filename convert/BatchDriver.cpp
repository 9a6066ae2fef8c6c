#include "BatchDriver.h"

#include "ErrorTrap.h"
#include "FileHelpers.h"
#include "OutputPath.h"
#include "Paths.h"
#include "ProgressSink.h"
#include "Prompts.h"

namespace glyphpress {

namespace {
const QChar kQuote = QLatin1Char('"');
}

BatchDriver::BatchDriver(BatchWindow &window, std::function<QByteArray()> converterBytes, WaitTiming timing)
    : m_window(window), m_converterBytes(std::move(converterBytes)), m_timing(timing)
{
}

void BatchDriver::abandon()
{
    AbandonWaits();
    m_converter.remove();
}

void BatchDriver::PushButton2_Click()
{
    if (m_converting)  // 100
        return;
    ErrorTrap trap(m_window.prompts(), Form1Location("PushButton2_Click"));
    Prompts &prompts = m_window.prompts();
    ProgressSink &bar = m_window.progressBar();
    auto show = [&](const QString &text) {
        prompts.messageBox(text, QString(), Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::Answer::Ok);
    };

    trap.step(102, [&] { m_converting = true; });
    if (!trap.test(104, [&] { return m_window.rowCount() != 0; })) {
        trap.step(186, [&] { show(QStringLiteral("No files added.")); });
    } else if (!trap.test(106, [&] { return FolderExists(m_window.outputFolderText()) || m_window.option2Chosen(); })) {
        trap.step(184, [&] { show(QStringLiteral("Folder does not exist. Please select another folder.")); });
    } else {
        QByteArray bytes;
        QString quotedConverter;
        trap.step(108, [&] { m_window.setBusyPointer(true); });
        trap.step(110, [&] { bytes = m_converterBytes(); });
        trap.step(112, [&] { m_converter.write(bytes); });
        trap.step(114, [&] { quotedConverter = kQuote + m_converter.path() + kQuote; });
        trap.step(116, [&] { m_window.setBusyPointer(true); });
        int n = 0;
        trap.step(120, [&] { n = m_window.rowCount(); });
        QString source, output;
        for (int i = 1; i <= n && !WaitsAbandoned(); ++i) {
            // Rows removed during the batch are skipped.
            if (i > m_window.rowCount())
                continue;
            trap.step(122, [&] { source = m_window.rowText(i); });
            trap.step(124, [&] { bar.setValue(double(i) / m_window.rowCount() * 100.0); });
            trap.step(126, [&] { bar.setText(QStringLiteral("Processing: ") + GetFileName(source)); });
            trap.step(128, [&] { Yield(); });
            trap.step(130, [&] { m_window.setBusyPointer(true); });
            const QString input = source;  // 132
            // The save options and the folder are read anew for every row.
            if (trap.test(152, [&] { return m_window.option1Chosen(); })) {
                trap.step(154, [&] {
                    output = OutputPathFor(source, true, false, m_window.outputFolderText(), output);
                });
            } else if (trap.test(156, [&] { return m_window.option2Chosen(); })) {
                trap.step(158, [&] { output = OutputPathFor(source, false, true, QString(), output); });
            }
            QString arguments;
            trap.step(160, [&] { arguments = kQuote + input + kQuote + QLatin1Char(' ') + kQuote + output + kQuote; });
            // The converter is started with an argument vector, so quotes or
            // spaces inside a path never change which files it reads and writes.
            trap.step(162, [&] {
                RunAndWait(m_converter.path(), {input, output}, 0, &bar, bar.Text(),
                           static_cast<qint32>(RoundHalfEven(bar.Value())), m_window.rowCount(), m_timing);
            });
        }
        trap.step(170, [&] { m_converter.remove(); });
        if (WaitsAbandoned()) {
            m_converting = false;
            return;
        }
        trap.step(172, [&] { m_window.setBusyPointer(false); });
        trap.step(174, [&] { bar.setValue(0); });
        trap.step(176, [&] { bar.setText(QStringLiteral("Progress Bar")); });
        trap.step(182, [&] { show(QStringLiteral("Done.")); });
    }
    trap.step(188, [&] { m_converting = false; });
}

} // namespace glyphpress
