// glyphpress: the main window of the batch converter.
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/QtPrompts.h"
#include "util/SettingsStore.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace glyphpress;
    // The command line is read before the window system is reached, so that
    // --help and --version work without a display.
    const CommandLine line = ReadCommandLine(DecodedArguments(argc, argv), WorkingFolder());
    if (!line.openWindow) {
        std::fputs(line.standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(line.standardError.toLocal8Bit().constData(), stderr);
        return line.exitStatus;
    }

    QApplication app(argc, argv);
    QtPrompts prompts;
    SettingsStore settings;
    Form1 form(prompts, settings);
    form.Form_Load();
    form.show();
    // Files and folders named on the command line (a file manager's "Open
    // With") are listed once the window is up, as a drop lists them.
    if (!line.paths.isEmpty())
        QTimer::singleShot(0, &form, [&] { form.ListView1_OLEDragDrop(line.paths); });
    return app.exec();
}
