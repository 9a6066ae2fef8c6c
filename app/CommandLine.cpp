/*
 * Turns the program's arguments into a CommandLine: either the text to print with an exit status
 * (help, version, or a parse error with the usage), or the window's start-up paths and the Qt
 * options to hand on. A QCommandLineParser is set up with help, version, one hidden option per
 * toolkit option and the positional files; then its result is read in that order of precedence.
 * decodedArguments and workingFolder supply the inputs readCommandLine expects, both decoded as
 * paths.
 */
#include "app/CommandLine.h"

#include "util/BuildConfig.h"
#include "util/NativePath.h"
#include "util/posix/CurrentFolder.h"

#include <QCommandLineParser>

namespace glyphpress {

namespace {

// Qt's own options, as QApplication and QGuiApplication document them (with
// the X11 ones the xcb platform reads), and whether each takes a value.
// The parser takes them here, so that they never count as unknown, and
// hands them on to the application object on their own: names of files
// never reach Qt's option parsing.
struct ToolkitOption {
    const char *name;
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true},     {"style", true},
    {"stylesheet", true},      {"session", true},
    {"display", true},         {"geometry", true},
    {"title", true},           {"name", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// Drops "." segments and empty ones (repeated or trailing slashes) but keeps ".."; e.g.
// "/a/./b//c/" splits to "", "a", ".", "b", "", "c", "" and joins back as "/a/b/c".
QString withoutDotSegments(const QString &path)
{
    QStringList kept;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        // The first empty part is kept, because kept is still empty then: it is what makes the
        // joined path start with "/".
        if (part == QLatin1String(".") || (part.isEmpty() && !kept.isEmpty()))
            continue;
        kept << part;
    }
    QString joined = kept.join(QLatin1Char('/'));
    // A path of only slashes and dots, such as "/" or "/.", keeps just the leading empty part and
    // joins to an empty string.
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments, const QString &workingFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Turns plain-text files into PNG images of their text. Files and folders\n"
        "named here are listed at start-up, as dropping them onto the list lists them."));
    // Reads "-platform xcb" as the option "platform", as Qt itself does, rather than as the
    // letters p, l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version."));
    parser.addOption(help);
    parser.addOption(version);
    for (const ToolkitOption &t : kToolkitOptions) {
        QCommandLineOption option(QLatin1String(t.name));
        if (t.takesValue)
            option.setValueName(QStringLiteral("value"));
        // Accepted and collected, but left out of the help text.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Text files or folders to list."),
                                 QStringLiteral("[files or folders...]"));

    CommandLine line;
    // The usage line names the program as it is installed, not the path it
    // was started by.
    QString usage = parser.helpText();
    // The help text begins "Usage: " and the program's path; when no space or no " [options]" is
    // found, the text is left as it is.
    const qsizetype start = usage.indexOf(QLatin1Char(' ')) + 1;
    const qsizetype end = usage.indexOf(QLatin1String(" [options]"));
    if (start > 0 && end > start)
        usage.replace(start, end - start, QStringLiteral("glyphpress"));
    // An unknown option or a missing value gives status 2, with the parser's message followed by
    // the usage.
    if (!parser.parse(arguments)) {
        line.openWindow = false;
        line.exitStatus = 2;
        line.standardError = QStringLiteral("glyphpress: ") + parser.errorText() + QStringLiteral("\n\n") + usage;
        return line;
    }
    if (parser.isSet(help)) {
        line.openWindow = false;
        line.standardOutput = usage;
        return line;
    }
    if (parser.isSet(version)) {
        line.openWindow = false;
        line.standardOutput = QStringLiteral("glyphpress %1\n").arg(QLatin1String(kVersion));
        return line;
    }
    // Options are handed on in the table's order, not the order given; each value repeats its
    // option, so "-style a -style b" gives "-style", "a", "-style", "b".
    for (const ToolkitOption &t : kToolkitOptions) {
        const QString name = QLatin1String(t.name);
        if (!t.takesValue) {
            if (parser.isSet(name))
                line.toolkitArguments << QLatin1Char('-') + name;
            continue;
        }
        for (const QString &value : parser.values(name))
            line.toolkitArguments << QLatin1Char('-') + name << value;
    }
    for (const QString &name : parser.positionalArguments()) {
        // An empty argument names nothing and is skipped.
        if (name.isEmpty())
            continue;
        // "notes.txt" with working folder "/home/u" becomes "/home/u/notes.txt", and "./x" becomes
        // "/home/u/x".
        line.paths << withoutDotSegments(name.startsWith(QLatin1Char('/')) ? name
                                                                           : workingFolder + QLatin1Char('/') + name);
    }
    return line;
}

QStringList decodedArguments(int argc, char **argv)
{
    QStringList arguments;
    // The program's name at argv[0] is kept, as readCommandLine expects it first.
    for (int i = 0; i < argc; ++i)
        arguments << decodePath(QByteArray(argv[i]));
    return arguments;
}

QString workingFolder()
{
    // When the current folder cannot be read, relative names resolve against the root.
    if (const std::optional<std::string> folder = currentFolder())
        return decodePath(QByteArray::fromStdString(*folder));
    return QStringLiteral("/");
}

} // namespace glyphpress
