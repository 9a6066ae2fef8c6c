#pragma once

#include "app/FileList.h"
#include "app/Form1.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SettingsSandbox.h"
#include "tests/support/TempTree.h"
#include "util/SettingsStore.h"

#include <memory>

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// A main window over scripted prompts and the sandboxed settings store
// (SettingsSandbox::setUp() first), started as the program starts it.
struct WindowFixture {
    ScriptedPrompts prompts;
    glyphpress::SettingsStore settings;
    // A program folder of its own (empty unless a test fills it), no home
    // page, and a draw that never opens one.
    TempTree programFolder;
    glyphpress::StartupEnvironment environment{programFolder.path(), QString(), [] { return 1; }};
    std::unique_ptr<glyphpress::Form1> form;

    // Creates the window and runs its start-up sequence.
    glyphpress::Form1 &start();
};

// The window's controls, found by the object names they carry (as an
// accessibility tool or a user's script finds them), under those names.
struct WindowControls {
    QTreeWidget *ListView1;
    QPushButton *PushButton1;
    QPushButton *PushButton4;
    QPushButton *PushButton9;
    QPushButton *PushButton10;
    QGroupBox *Frame3;
    QRadioButton *Option1;
    QFrame *Frame4;
    QLineEdit *Text1;
    QPushButton *PushButton7;
    QRadioButton *Option2;
    QPushButton *PushButton2;
    glyphpress::ProgressBar *ProgressBar1;
};
// Stops the test program when a control is missing.
WindowControls ui(const glyphpress::Form1 &form);
