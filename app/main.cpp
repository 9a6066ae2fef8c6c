// glyphpress: the main window of the batch converter.
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/QtPrompts.h"
#include "util/NativePath.h"
#include "util/SettingsStore.h"

#include <QApplication>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    using namespace glyphpress;
    // The command line is read before the window system is reached, so that
    // --help and --version work without a display.
    const CommandLine line = readCommandLine(decodedArguments(argc, argv), workingFolder());
    if (!line.openWindow) {
        std::fputs(line.standardError.toLocal8Bit().constData(), stderr);
        // The help or the version that cannot be written is an error, as
        // the standard tools treat it.
        const QByteArray out = line.standardOutput.toLocal8Bit();
        if (std::fputs(out.constData(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "glyphpress: cannot write to standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return line.exitStatus;
    }

    // Qt is given the program's name and its own options only: a file named
    // "-platform" or "-reverse" is never taken for one.
    std::vector<QByteArray> qtArguments{QByteArray(argv[0])};
    for (const QString &a : line.toolkitArguments)
        qtArguments.push_back(encodePath(a));
    std::vector<char *> qtArgv;
    for (QByteArray &a : qtArguments)
        qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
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
