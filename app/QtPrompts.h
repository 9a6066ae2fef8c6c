#pragma once

#include "util/Prompts.h"

namespace glyphpress {

// The prompts as Qt's own dialogs.
class QtPrompts : public Prompts {
public:
    Answer messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                      Answer defaultButton) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultAnswer) override;
    QStringList openFileNames(QWidget *owner, const QString &title, const QString &filter) override;
    QString browseForFolder(QWidget *owner, const QString &prompt, const QString &startFolder) override;
    QString chooseColour(QWidget *owner, const QString &title, const QString &initial) override;
    void openFolder(const QString &path) override;
    void openWebPage(const QString &address) override;
};

// A carriage return without a line feed shows as a line break.
QString displayText(const QString &text);

} // namespace glyphpress
