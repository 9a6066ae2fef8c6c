#pragma once

#include "util/Prompts.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// Prompts for tests: records every call and answers from a script, so no
// test ever waits on a dialog. An empty script answers OK / Yes / cancel.
class ScriptedPrompts : public glyphpress::Prompts {
public:
    struct Call {
        QString kind;  // "message", "input", "open", "folder", "colour", "openFolder", "openWebPage"
        QString text;
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        Answer defaultButton = Answer::Ok;
        QString defaultAnswer;  // input: the default; folder: the start folder
    };

    QList<Call> calls;
    QQueue<Answer> answers;         // for message boxes
    QQueue<QString> inputs;         // for input boxes, folder pickers and colour pickers
    QQueue<QStringList> openFiles;  // for open dialogs
    // Called when a message box is shown, before it answers (for example to
    // look at the window in the middle of a command).
    std::function<void(const Call &)> onMessage;

    QList<Call> messages() const;

    Answer messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                      Answer defaultButton) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultAnswer) override;
    QStringList openFileNames(QWidget *owner, const QString &title, const QString &filter) override;
    QString browseForFolder(QWidget *owner, const QString &prompt, const QString &startFolder) override;
    QString chooseColour(QWidget *owner, const QString &title, const QString &initial) override;
    void openFolder(const QString &path) override;
    void openWebPage(const QString &address) override;
};
