#pragma once

#include "tests/support/ScriptedPrompts.h"
#include "util/CommandContext.h"
#include "util/ProgressSink.h"
#include "util/SettingsStore.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The commands' context without a window: rows, save options, progress and
// the pointer in memory, scripted prompts, the (sandboxed) settings store.
struct FakeContext : glyphpress::FileRows, glyphpress::SaveOptions, glyphpress::BusyPointer, glyphpress::ProgressSink {
    ScriptedPrompts prompts;
    glyphpress::SettingsStore settings;
    QStringList rows;
    QString folder;
    bool toFolder = true;
    QList<bool> busy;  // every change of the busy pointer
    double value = 0;
    QString text;
    QMap<int, QString> marks;  // failure reasons by row position
    QMap<int, QString> results;  // PNG paths by row position
    QList<bool> taken;           // by row position; rows beyond its end are not taken
    glyphpress::StopRequest stop;
    glyphpress::CommandContext context{prompts, settings, *this, *this, *this, *this, nullptr, stop};

    int rowCount() const override { return int(rows.size()); }
    QString rowText(int position) const override;
    void appendRow(const QString &path) override { rows << path; }
    void appendRows(const QStringList &paths) override { rows << paths; }
    void markFailure(int position, const QString &, const QString &reason) override { marks[position] = reason; }
    void markResult(int position, const QString &, const QString &png, qint64) override { results[position] = png; }
    void clearMarks() override
    {
        marks.clear();
        results.clear();
        taken.clear();
    }
    int takeNextRow() override;
    int rowsNotTaken() const override;
    bool saveToFolder() const override { return toFolder; }
    bool saveBesideSource() const override { return !toFolder; }
    QString outputFolder() const override { return folder; }
    void setOutputFolder(const QString &f) override { folder = f; }
    void setBusy(bool b) override { busy << b; }
    double Value() const override { return value; }
    void setValue(double v) override { value = v; }
    QString Text() const override { return text; }
    void setText(const QString &t) override { text = t; }
};

// Every row's text, top to bottom.
QStringList rowsOf(const glyphpress::FileRows &files);
