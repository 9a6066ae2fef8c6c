#pragma once

#include <QString>
#include <QStringList>

namespace glyphpress {

// What the program's command line asks for: the window, with the files and
// folders named there listed at start-up as a drop lists them; or only a
// text (the help, the version, an error with the usage) and an exit status.
struct CommandLine {
    bool openWindow = true;
    int exitStatus = 0;
    QString standardOutput;
    QString standardError;
    // Absolute paths, in the order given.
    QStringList paths;
    // Qt's own options with their values, the only arguments the
    // application object is given after the program's name.
    QStringList toolkitArguments;
};

// Reads the arguments (the program's name first), decoded as paths are so
// that names which are not UTF-8 survive. A relative name is made absolute
// against workingFolder, as a drop always delivers full paths. The options
// of Qt's window system (-platform, -style, -geometry, ...) before a "--"
// are accepted and collected for the application object; every name after
// "--" is a file or folder, whatever it looks like.
CommandLine readCommandLine(const QStringList &arguments, const QString &workingFolder);

// The arguments of main(), decoded as paths, and the working folder.
QStringList decodedArguments(int argc, char **argv);
QString workingFolder();

} // namespace glyphpress
