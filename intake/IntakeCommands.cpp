#include "IntakeCommands.h"

#include "AppError.h"
#include "ErrorTrap.h"
#include "FileHelpers.h"
#include "FolderScan.h"
#include "IntakeHost.h"
#include "NativePath.h"
#include "Paths.h"
#include "Prompts.h"

#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace glyphpress {

namespace {

constexpr qsizetype kMaxPickedPath = 260;
const QChar kNul = QChar(0);

} // namespace

QString ComposeDialogResult(const QStringList &picked)
{
    if (picked.size() == 1)
        return picked.first();
    if (picked.isEmpty())
        return QString();
    const QString folder = GetFilePath(picked.first());
    QString result = folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    for (const QString &p : picked) {
        result += kNul;
        // A file outside the first one's folder keeps its whole path.
        result += GetFilePath(p) == folder ? GetFileName(p) : p;
    }
    return result;
}

void AddFilesViaOpenDialog(IntakeHost &host)
{
    Prompts &prompts = host.prompts();
    ErrorTrap trap(prompts, Form1Location("PushButton1_Click"));
    const QString title = QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");  // 104-110
    const QString filter = QStringLiteral("Text Files (*.txt)");
    QString fileName;
    bool tooMany = false;
    trap.step(112, [&] {
        fileName = ComposeDialogResult(prompts.openFileNames(host.ownerWindow(), title, filter));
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
        trap.step(120, [&] { host.appendRow(parts.first()); });
        return;
    }
    for (qsizetype i = 1; i < parts.size(); ++i)      // 124-142
        trap.step(126, [&] { host.appendRow(CleanPath(parts.first() + QLatin1Char('/') + parts.at(i))); });
}

QString BrowseForFolder(Prompts &prompts, QWidget *owner, const QString &prompt, const QString &startFolder)
{
    QString chosen = prompts.browseForFolder(owner, prompt, startFolder);
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    if (chosen.size() >= kMaxPickedPath)
        return QString();
    return chosen;
}

void AppendFolderTree(IntakeHost &host, FolderScan &scan, const QString &folder, const QString &pattern, bool trapped)
{
    ErrorTrap trap(host.prompts(), Form1Location("PushButton4_Click"));
    auto step = [&](int line, auto &&action) {
        if (trapped) {
            trap.step(line, action);
        } else {
            try {
                action();
            } catch (const ErrorRaised &) {
                // A drop has no report of its own: the item is skipped.
            }
        }
    };
    QStringList folders{folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')};
    step(116, [&] { scan.GetSubDirectories2016(folders, true); });
    // The command does not yield while it lists and appends, so the rows of
    // all folders go in with one insertion, in the same order.
    QStringList rows;
    for (const QString &entry : folders) {  // 120-136
        const QString dir = entry.chopped(1);  // 122
        std::vector<FoundFile> files;
        step(124, [&] { files = scan.GetFileEntries(dir, pattern); });
        for (const FoundFile &f : files) {
            if (f.name.startsWith(QLatin1Char('~')))  // 128
                continue;
            // 130-134: the search found the file as it is now (it exists and is
            // no folder); a word of exactly hidden and archive is skipped.
            if (!f.hiddenArchiveOnly)
                rows << CleanPath(dir + QLatin1Char('/') + f.name);
        }
    }
    step(132, [&] { host.appendRows(rows); });
}

void AddAllFilesOfExtension(IntakeHost &host)
{
    Prompts &prompts = host.prompts();
    ErrorTrap trap(prompts, Form1Location("PushButton4_Click"));
    QString answer;
    trap.step(100, [&] {
        answer = prompts.inputBox(QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                                 "files, doc for all doc files, etc.)"),
                                  QString(), host.readSetting(SettingKey::Extension, QStringLiteral("txt")));
        if (!answer.isEmpty())
            host.writeSetting(SettingKey::Extension, answer);
    });
    if (answer.isEmpty())  // 102
        return;
    trap.step(104, [&] { host.writeSetting(SettingKey::Extension, answer); });
    QString folder;
    trap.step(106, [&] {
        folder = BrowseForFolder(prompts, host.ownerWindow(), QStringLiteral("Please select folder:"),
                                 host.readSetting(SettingKey::LastFolder, QString()));
    });
    if (folder.isEmpty())  // 108
        return;
    trap.step(333, [&] { host.writeSetting(SettingKey::LastFolder, folder); });
    trap.step(114, [&] { host.setBusyPointer(true); });
    FolderScan scan(prompts);
    AppendFolderTree(host, scan, folder, QStringLiteral("*.") + answer, true);
    trap.step(138, [&] { host.setBusyPointer(false); });
}

void PickOutputFolder(IntakeHost &host)
{
    Prompts &prompts = host.prompts();
    ErrorTrap trap(prompts, Form1Location("PushButton7_Click"));
    QString chosen;
    trap.step(100, [&] {
        chosen = BrowseForFolder(prompts, host.ownerWindow(), QStringLiteral("Please select folder:"),
                                 host.readSetting(SettingKey::LastFolderDot, QString()));
    });
    if (chosen.isEmpty())  // 102
        return;
    trap.step(104, [&] { host.writeSetting(SettingKey::LastFolderDot, chosen); });
    if (!chosen.endsWith(QLatin1Char('/')))
        trap.step(106, [&] { host.setOutputFolderText(chosen + QLatin1Char('/')); });
    else
        trap.step(108, [&] { host.setOutputFolderText(chosen); });
}

bool OffersFileList(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

QStringList DroppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // From the URL's own bytes: a name that is not valid UTF-8 survives.
        paths << DecodePath(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return paths;
}

void AddDroppedPaths(IntakeHost &host, const QStringList &paths)
{
    for (const QString &p : paths) {
        struct stat st;
        const bool folder = ::stat(EncodePath(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!folder) {
            host.appendRow(p);
            continue;
        }
        // Every dropped folder is walked on its own.
        FolderScan scan(host.prompts());
        AppendFolderTree(host, scan, p, QStringLiteral("*.*"), false);
    }
}

} // namespace glyphpress
