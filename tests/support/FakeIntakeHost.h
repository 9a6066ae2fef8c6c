/*
 * Stands in for the intake host in tests: each override reads or writes a plain public member, so
 * a test fills settings or scripted answers beforehand and checks rows, busy and outputFolder
 * afterwards.
 */
#pragma once

#include "IntakeHost.h"
#include "support/ScriptedPrompts.h"

#include <QMap>

// An intake host without a window: rows, settings and the pointer in memory.
struct FakeIntakeHost : glyphpress::IntakeHost {
    ScriptedPrompts scripted;
    QStringList rows;
    QMap<glyphpress::SettingKey, QString> settings;
    QString outputFolder;
    QList<bool> busy;

    glyphpress::Prompts &prompts() override { return scripted; }
    // No owner window, so dialogs get a null parent.
    QWidget *ownerWindow() override { return nullptr; }
    QString readSetting(glyphpress::SettingKey key, const QString &defaultValue) override
    {
        // A stored key wins; an unset key gives the caller's default.
        return settings.value(key, defaultValue);
    }
    void writeSetting(glyphpress::SettingKey key, const QString &value) override { settings[key] = value; }
    void appendRow(const QString &path) override { rows << path; }
    void appendRows(const QStringList &paths) override { rows << paths; }
    // Keeps every change in order, so a test can check that the pointer was set and reset.
    void setBusyPointer(bool b) override { busy << b; }
    void setOutputFolderText(const QString &text) override { outputFolder = text; }
};
