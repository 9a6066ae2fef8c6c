#pragma once

// The main window for the benchmarks: offscreen, over scripted prompts and a
// settings store in a throwaway folder, started as the program starts it.
#include "Form1.h"
#include "SettingsStore.h"
#include "support/ScriptedPrompts.h"

#include <QSettings>
#include <QTemporaryDir>

struct HeadlessWindow {
    QTemporaryDir store;
    ScriptedPrompts prompts;
    std::unique_ptr<glyphpress::SettingsStore> settings;
    std::unique_ptr<glyphpress::Form1> form;

    HeadlessWindow()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());
        settings = std::make_unique<glyphpress::SettingsStore>();
        form = std::make_unique<glyphpress::Form1>(prompts, *settings);
        form->Form_Load();
        form->show();
    }
};
