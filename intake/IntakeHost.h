/*
 * An abstract interface through which intake commands reach the main window's prompts, owner
 * widget, settings, file list, busy pointer and output-folder text; a window implements each pure
 * virtual.
 */
#pragma once

#include "SettingKeys.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace glyphpress {

class Prompts;

// What the intake commands use of the main window.
class IntakeHost {
public:
    // Virtual so that a window implementing this interface can be destroyed through an IntakeHost
    // pointer.
    virtual ~IntakeHost() = default;
    virtual Prompts &prompts() = 0;
    virtual QWidget *ownerWindow() = 0;
    virtual QString readSetting(SettingKey key, const QString &defaultValue) = 0;
    virtual void writeSetting(SettingKey key, const QString &value) = 0;
    virtual void appendRow(const QString &path) = 0;
    virtual void appendRows(const QStringList &paths) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void setOutputFolderText(const QString &text) = 0;
};

} // namespace glyphpress
