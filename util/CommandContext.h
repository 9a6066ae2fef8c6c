#pragma once

#include "util/batch/StopRequest.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace glyphpress {

class ProgressSink;
class Prompts;
class SettingsStore;

// The file list as the commands see it: one full path per row, appended at
// the end, read by position from 1 to the row count.
class FileRows {
public:
    virtual ~FileRows() = default;
    virtual int rowCount() const = 0;
    // Raises invalid argument (5) for a position outside 1 .. row count.
    virtual QString rowText(int position) const = 0;
    virtual void appendRow(const QString &path) = 0;
    // Appends many rows in one insertion.
    virtual void appendRows(const QStringList &paths) = 0;
    // Marks the row of source (at position, or where it has moved since) as
    // one that gave no PNG, telling why.
    virtual void markFailure(int position, const QString &source, const QString &reason) = 0;
    // Marks the row of source (at position, or where it has moved since) as
    // one that gave its PNG, at png; or, when pages is more than one, its
    // pages, named from png (OutputNaming::pageName).
    virtual void markResult(int position, const QString &source, const QString &png, qint64 pages) = 0;
    // Removes every mark, of failures and of results, and every row's
    // taking (takeNextRow).
    virtual void clearMarks() = 0;
    // The batch's reading of the list, so that every listed file is taken
    // exactly once whatever is reordered, removed or added meanwhile: the
    // position of the topmost row whose file has not been taken since
    // clearMarks(), which is now taken (the taking travels with the file
    // when rows are reordered, as its marks do); 0 when every row is taken.
    virtual int takeNextRow() = 0;
    // How many rows hold a file not taken yet.
    virtual int rowsNotTaken() const = 0;
};

// The save options: into one output folder, or beside each source.
class SaveOptions {
public:
    virtual ~SaveOptions() = default;
    virtual bool saveToFolder() const = 0;
    virtual bool saveBesideSource() const = 0;
    virtual QString outputFolder() const = 0;
    virtual void setOutputFolder(const QString &folder) = 0;
};

// The busy pointer shown over the whole window while a long command runs.
class BusyPointer {
public:
    virtual ~BusyPointer() = default;
    virtual void setBusy(bool busy) = 0;
};

// What a command works with: the prompts, the settings, the file list, the
// save options, the progress bar and the busy pointer, the window that owns
// the dialogs it opens, and the stop request that every long command asks at
// its steps (the user's Escape, or the window closing).
struct CommandContext {
    Prompts &prompts;
    SettingsStore &settings;
    FileRows &files;
    SaveOptions &saveOptions;
    ProgressSink &progress;
    BusyPointer &busyPointer;
    QWidget *owner;
    StopRequest &stop;
};

} // namespace glyphpress
