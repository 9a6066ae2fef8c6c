#pragma once

#include "Form1.h"
#include "SettingsStore.h"
#include "support/ScriptedPrompts.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A main window over scripted prompts and a settings store in a throwaway
// folder. Call setUpStore() once per process, before any store is opened.
struct WindowFixture {
    static QTemporaryDir &storeFolder();
    static void setUpStore();
    static QString storeFile();
    static void clearStore();
    // Writes a raw value into the store file, as an earlier run would have.
    static void storeValue(const QString &key, const QString &value);

    ScriptedPrompts prompts;
    glyphpress::SettingsStore settings;
    std::unique_ptr<glyphpress::Form1> form;

    // Creates the window and runs its start-up sequence.
    glyphpress::Form1 &start();
};
