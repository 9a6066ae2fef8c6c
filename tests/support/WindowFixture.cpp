/*
 * Builds the main window for tests and finds its controls by object name. start() constructs Form1
 * over the fixture's prompts, settings and environment, runs Form_Load, then shows it; ui()
 * collects the named controls, stopping the program when one is absent or of another type.
 */
#include "tests/support/WindowFixture.h"

#include "app/ProgressBar.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

template <typename T>
T *control(const glyphpress::Form1 &form, const char *name)
{
    // findChild searches every descendant; a control of this name but another type counts as
    // missing.
    T *found = form.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the window has no control %s", name);
    return found;
}

} // namespace

glyphpress::Form1 &WindowFixture::start()
{
    // Replacing the pointer destroys any window an earlier start() made.
    form = std::make_unique<glyphpress::Form1>(prompts, settings, environment);
    // Loaded before it is shown, in the program's order.
    form->Form_Load();
    form->show();
    return *form;
}

WindowControls ui(const glyphpress::Form1 &form)
{
    // The order must match the fields of WindowControls, since this initialisation is positional.
    return {control<QTreeWidget>(form, "ListView1"),    control<QPushButton>(form, "PushButton1"),
            control<QPushButton>(form, "PushButton4"),  control<QPushButton>(form, "PushButton9"),
            control<QPushButton>(form, "PushButton10"), control<QGroupBox>(form, "Frame3"),
            control<QRadioButton>(form, "Option1"),     control<QFrame>(form, "Frame4"),
            control<QLineEdit>(form, "Text1"),          control<QPushButton>(form, "PushButton7"),
            control<QRadioButton>(form, "Option2"),     control<QPushButton>(form, "PushButton2"),
            control<glyphpress::ProgressBar>(form, "ProgressBar1")};
}
