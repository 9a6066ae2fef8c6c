/*
 * Records every prompt as a Call of its kind, then answers from the matching queue in order, or a
 * default when that queue is empty. Message boxes take from answers; input boxes, folder pickers
 * and colour pickers all take from the one inputs queue, so a test queues their answers in the
 * order the command asks, as closingDuringAScan queues "txt" and then the folder. Opening a folder
 * or a web page only records the call.
 */
#include "ScriptedPrompts.h"

QList<ScriptedPrompts::Call> ScriptedPrompts::messages() const
{
    QList<Call> out;
    for (const Call &c : calls)
        if (c.kind == QLatin1String("message"))
            out << c;
    return out;
}

ScriptedPrompts::Answer ScriptedPrompts::messageBox(const QString &text, const QString &title, Buttons buttons,
                                                    Icon icon, Answer defaultButton)
{
    // An empty title is recorded as the application title, the one the real prompt shows.
    Call c{QStringLiteral("message"), text, title.isEmpty() ? applicationTitle() : title, buttons, icon,
           defaultButton, {}};
    calls << c;
    // The hook sees the call already recorded and before any answer is taken.
    if (onMessage)
        onMessage(c);
    if (!answers.isEmpty())
        return answers.dequeue();
    // With nothing scripted, a Yes/No box answers Yes and every other button set answers Ok.
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

QString ScriptedPrompts::inputBox(const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    calls << Call{QStringLiteral("input"), prompt, title.isEmpty() ? applicationTitle() : title, Buttons::Ok,
                  Icon::None, Answer::Ok, defaultAnswer};
    // An empty string stands for a cancelled input.
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QStringList ScriptedPrompts::openFileNames(QWidget *, const QString &title, const QString &filter)
{
    // The filter is kept in the text field.
    calls << Call{QStringLiteral("open"), filter, title, Buttons::Ok, Icon::None, Answer::Ok, {}};
    return openFiles.isEmpty() ? QStringList() : openFiles.dequeue();
}

QString ScriptedPrompts::browseForFolder(QWidget *, const QString &prompt, const QString &startFolder)
{
    calls << Call{QStringLiteral("folder"), prompt, QString(), Buttons::Ok, Icon::None, Answer::Ok, startFolder};
    // Shares the inputs queue with inputBox and chooseColour.
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QString ScriptedPrompts::chooseColour(QWidget *, const QString &title, const QString &initial)
{
    calls << Call{QStringLiteral("colour"), QString(), title, Buttons::Ok, Icon::None, Answer::Ok, initial};
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

void ScriptedPrompts::openFolder(const QString &path)
{
    calls << Call{QStringLiteral("openFolder"), path, QString(), Buttons::Ok, Icon::None, Answer::Ok, {}};
}

void ScriptedPrompts::openWebPage(const QString &address)
{
    calls << Call{QStringLiteral("openWebPage"), address, QString(), Buttons::Ok, Icon::None, Answer::Ok, {}};
}
