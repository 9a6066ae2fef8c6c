#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace glyphpress {

// Every modal box, prompt and picker of the program goes through this one
// interface: the window gets the Qt dialogs, tests a scripted stand-in.
// An empty title means the application title.
class Prompts {
public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Warning };
    enum class Answer { Ok, Yes, No };

    virtual ~Prompts() = default;

    virtual Answer messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                              Answer defaultButton) = 0;
    // A line of text with a default answer; cancel gives the empty string.
    virtual QString inputBox(const QString &prompt, const QString &title, const QString &defaultAnswer) = 0;
    // A multi-selection open dialog; the picked files' full paths, in the
    // dialog's order, or nothing on cancel.
    virtual QStringList openFileNames(QWidget *owner, const QString &title, const QString &filter) = 0;
    // A folder picker opened at startFolder (when it exists); the chosen
    // folder, or the empty string on cancel.
    virtual QString browseForFolder(QWidget *owner, const QString &prompt, const QString &startFolder) = 0;
    // A colour picker opened at initial ("#rrggbb"); the chosen colour as
    // "#rrggbb", or the empty string on cancel.
    virtual QString chooseColour(QWidget *owner, const QString &title, const QString &initial) = 0;
    // Opens a folder in the desktop's file manager.
    virtual void openFolder(const QString &path) = 0;
    // Opens a web page in the user's browser.
    virtual void openWebPage(const QString &address) = 0;

    // The caption of boxes that give none of their own.
    static QString applicationTitle();
    static void setApplicationTitle(const QString &title);
};

// The application title of a product name: cut before its last space at
// least once, and again while longer than 40 characters.
QString applicationTitleFor(const QString &productName);

} // namespace glyphpress
