#pragma once

#include "app/FileList.h"
#include "app/Form1.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SettingsSandbox.h"
#include "util/SettingsStore.h"

#include <QTemporaryDir>

#include <memory>

// A main window over scripted prompts and the sandboxed settings store
// (SettingsSandbox::setUp() first), started as the program starts it.
struct WindowFixture {
    ScriptedPrompts prompts;
    glyphpress::SettingsStore settings;
    // A program folder of its own (empty unless a test fills it), no home
    // page, and a draw that never opens one.
    QTemporaryDir programFolder;
    glyphpress::StartupEnvironment environment{programFolder.path(), QString(), [] { return 1; }};
    std::unique_ptr<glyphpress::Form1> form;

    // Creates the window and runs its start-up sequence.
    glyphpress::Form1 &start();
};
