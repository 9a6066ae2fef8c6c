#include "intake/IntakeCommands.h"

#include "intake/FolderScan.h"
#include "util/AppError.h"
#include "util/CommandContext.h"
#include "util/ErrorTrap.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/Paths.h"
#include "util/Prompts.h"
#include "util/SettingsStore.h"

#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace glyphpress {

namespace {

const QChar kNul = QChar(0);

} // namespace

QString composeDialogResult(const QStringList &picked)
{
    if (picked.size() == 1)
        return picked.first();
    if (picked.isEmpty())
        return QString();
    const QString folder = GetFilePath(picked.first());
    QString result = withoutTrailingSlash(folder);
    for (const QString &p : picked) {
        result += kNul;
        // A file outside the first one's folder keeps its whole path.
        result += GetFilePath(p) == folder ? GetFileName(p) : p;
    }
    return result;
}

void addFilesViaOpenDialog(CommandContext &context, const QString &location)
{
    Prompts &prompts = context.prompts;
    ErrorTrap trap(prompts, location);
    const QString title = QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");  // 104-110
    const QString filter = QStringLiteral("Text Files (*.txt)");
    QString fileName;
    bool tooMany = false;
    trap.step(112, [&] {
        fileName = composeDialogResult(prompts.openFileNames(context.owner, title, filter));
        // The name buffer holds 30,000 characters with its terminating NULs.
        const qsizetype needed = fileName.size() + (fileName.contains(kNul) ? 2 : 1);
        if (needed > kDialogBufferLength) {
            tooMany = true;
            fileName.clear();
        }
    });
    if (tooMany) {
        prompts.messageBox(QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."),
                           QString(), Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::Answer::Ok);
        return;
    }
    if (fileName.isEmpty())  // 114: cancelled
        return;
    const QStringList parts = fileName.split(kNul);  // 116
    if (parts.size() == 1) {                          // 118-122
        trap.step(120, [&] { context.files.appendRow(parts.first()); });
        return;
    }
    // A name is joined to the folder; a file from another folder (the dialog
    // returns those when full paths are typed) is listed by its own path.
    for (qsizetype i = 1; i < parts.size(); ++i) {    // 124-142
        const QString &part = parts.at(i);
        trap.step(126, [&] {
            context.files.appendRow(part.startsWith(QLatin1Char('/')) ? part
                                                                      : CleanPath(parts.first() + QLatin1Char('/') + part));
        });
    }
}

QString BrowseForFolder(Prompts &prompts, QWidget *owner, const QString &prompt, const QString &startFolder)
{
    const QString chosen = withoutTrailingSlash(prompts.browseForFolder(owner, prompt, startFolder));
    // The system's path limit, as the walk has it.
    if (encodePath(chosen).size() >= kMaxFolderPath)
        return QString();
    return chosen;
}

void appendFolderTree(CommandContext &context, FolderScan &scan, const QString &folder, const QString &pattern,
                      const WalkFailures &failures)
{
    ErrorTrap trap(context.prompts, failures.location);
    auto step = [&](int line, auto &&action) {
        if (failures.reported()) {
            trap.step(line, action);
        } else {
            ignoringErrors(action);  // a drop has no report of its own: the item is skipped
        }
    };
    StopRequest::Running running(context.stop);
    QStringList folders{withTrailingSlash(folder)};
    scan.stopWhen(&context.stop);
    step(116, [&] { scan.GetSubDirectories2016(folders, true); });
    // The rows of all folders go in with one insertion, in the order of the
    // walk. Stopped by the user, the walk keeps the files listed so far.
    QStringList rows;
    for (const QString &entry : folders) {  // 120-136
        scan.yieldToWindow();
        if (context.stop.requested())
            break;
        const QString dir = entry.chopped(1);  // 122
        std::vector<FoundFile> files;
        step(124, [&] { files = scan.getFileEntries(dir, pattern); });
        for (const FoundFile &f : files) {
            if (f.name.startsWith(QLatin1Char('~')))  // 128
                continue;
            // 130-134: the search found the file as it is now (it exists and is
            // no folder); a word of exactly hidden and archive is skipped.
            if (!f.hiddenArchiveOnly)
                rows << CleanPath(dir + QLatin1Char('/') + f.name);
        }
    }
    if (context.stop.closing())
        return;  // the program is ending: nothing more is listed
    step(132, [&] { context.files.appendRows(rows); });
}

void addAllFilesOfExtension(CommandContext &context, const QString &location)
{
    Prompts &prompts = context.prompts;
    ErrorTrap trap(prompts, location);
    QString answer;
    trap.step(100, [&] {
        answer = prompts.inputBox(QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                                 "files, doc for all doc files, etc.)"),
                                  QString(), context.settings.read(SettingKey::Extension));
        if (!answer.isEmpty())
            context.settings.write(SettingKey::Extension, answer);
    });
    if (answer.isEmpty())  // 102
        return;
    // Stored a second time as a step of its own: when the first write fails
    // the report quotes 100, when this one does, 104.
    trap.step(104, [&] { context.settings.write(SettingKey::Extension, answer); });
    QString folder;
    trap.step(106, [&] {
        folder = BrowseForFolder(prompts, context.owner, QStringLiteral("Please select folder:"),
                                 context.settings.read(SettingKey::LastFolder));
    });
    if (folder.isEmpty())  // 108
        return;
    trap.step(333, [&] { context.settings.write(SettingKey::LastFolder, folder); });
    trap.step(114, [&] { context.busyPointer.setBusy(true); });
    FolderScan scan(prompts);
    appendFolderTree(context, scan, folder, QStringLiteral("*.") + answer, WalkFailures::reportedAt(location));
    if (context.stop.closing())
        return;
    trap.step(138, [&] { context.busyPointer.setBusy(false); });
}

void pickOutputFolder(CommandContext &context, const QString &location)
{
    Prompts &prompts = context.prompts;
    ErrorTrap trap(prompts, location);
    QString chosen;
    trap.step(100, [&] {
        chosen = BrowseForFolder(prompts, context.owner, QStringLiteral("Please select folder:"),
                                 context.settings.read(SettingKey::LastFolderDot));
    });
    if (chosen.isEmpty())  // 102
        return;
    trap.step(104, [&] { context.settings.write(SettingKey::LastFolderDot, chosen); });
    if (!chosen.endsWith(QLatin1Char('/')))
        trap.step(106, [&] { context.saveOptions.setOutputFolder(withTrailingSlash(chosen)); });
    else
        trap.step(108, [&] { context.saveOptions.setOutputFolder(chosen); });
}

bool offersFileList(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // From the URL's own bytes: a name that is not valid UTF-8 survives.
        paths << decodePath(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return paths;
}

void addDroppedPaths(CommandContext &context, const QStringList &paths)
{
    StopRequest::Running running(context.stop);
    for (const QString &p : paths) {
        if (context.stop.requested())
            return;
        struct stat st;
        const bool folder = ::stat(encodePath(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!folder) {
            context.files.appendRow(p);
            continue;
        }
        // Every dropped folder is walked on its own.
        FolderScan scan(context.prompts);
        appendFolderTree(context, scan, p, QStringLiteral("*.*"), WalkFailures::skipped());
    }
}

} // namespace glyphpress
