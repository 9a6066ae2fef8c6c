#pragma once

#include <QString>
#include <QStringList>

#include <utility>

class QMimeData;
class QWidget;

namespace glyphpress {

struct CommandContext;
class FolderScan;
class Prompts;

// The commands below report a failing step under location: the name of the
// window's handler that runs them.

// "Add TXT File(s)": the open dialog; every picked file becomes a row.
void addFilesViaOpenDialog(CommandContext &context, const QString &location);
// "Add All TXT File(s) In Folder": asks for an extension and a folder, then
// appends every qualifying file of that folder tree.
void addAllFilesOfExtension(CommandContext &context, const QString &location);
// "...": picks the output folder into the text box, with a trailing "/".
void pickOutputFolder(CommandContext &context, const QString &location);

// The folder picker: the chosen folder without a trailing "/" (except "/"
// itself), or the empty string on cancel or for a path of 4096 bytes or more.
QString BrowseForFolder(Prompts &prompts, QWidget *owner, const QString &prompt, const QString &startFolder);

// The file-name string of the open dialog for the picked paths: one path as
// it is; several as their folder, NUL, and the names separated by NULs.
QString composeDialogResult(const QStringList &picked);
constexpr qsizetype kDialogBufferLength = 30000;

// Drag and drop: whether the data offers a list of local files, the paths in
// the order delivered, and what a drop of them appends (a stop leaves the
// items not reached unlisted).
bool offersFileList(const QMimeData *data);
QStringList droppedPaths(const QMimeData *data);
void addDroppedPaths(CommandContext &context, const QStringList &paths);

// What a failing step of a folder walk does: reported under the running
// command's location (add-all), or the item skipped without a word (a drop
// has no report of its own).
struct WalkFailures {
    static WalkFailures reportedAt(QString location) { return {std::move(location)}; }
    static WalkFailures skipped() { return {}; }
    bool reported() const { return !location.isEmpty(); }
    QString location;
};

// Appends every qualifying file of a folder tree, breadth-first by depth:
// names matching the pattern, not starting with "~", whose attribute word is
// not exactly hidden and archive (34). A stop by the user ends the walk at its
// next step and lists the files found so far; closing lists nothing.
void appendFolderTree(CommandContext &context, FolderScan &scan, const QString &folder, const QString &pattern,
                      const WalkFailures &failures);

} // namespace glyphpress
