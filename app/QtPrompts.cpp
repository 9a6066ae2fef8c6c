#include "app/QtPrompts.h"

#include "util/FileHelpers.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace glyphpress {

namespace {

QString titleOrApplication(const QString &title)
{
    return title.isEmpty() ? Prompts::applicationTitle() : title;
}

// The window's pointer (the hand over a button just clicked, the hourglass)
// is the application's override cursor; a dialog shows the ordinary arrow
// while it is open, and the window's pointer returns with it closed.
class ArrowOverDialog {
public:
    ArrowOverDialog() : m_pushed(QApplication::overrideCursor() != nullptr)
    {
        if (m_pushed)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowOverDialog()
    {
        if (m_pushed)
            QApplication::restoreOverrideCursor();
    }
    ArrowOverDialog(const ArrowOverDialog &) = delete;
    ArrowOverDialog &operator=(const ArrowOverDialog &) = delete;

private:
    bool m_pushed;
};

// Qt's file dialog keeps its history in "QtProject.conf" in the user's
// configuration folder, read with a blocking open and to the end as the
// dialog is made, and written as it closes: a FIFO or a link to a device
// there would hold the dialog for ever. Then Qt is pointed at a folder that
// can never exist, the special file itself, so the dialogs keep no history
// in this run and that file is left alone.
void keepDialogStateOffSpecialFile()
{
    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QtProject.conf");
    if (isSpecialFile(file))
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, file);
}

} // namespace

QString displayText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;  // CR LF: the LF makes the break
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

Prompts::Answer QtPrompts::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                                      Answer defaultButton)
{
    const ArrowOverDialog arrow;
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, titleOrApplication(title),
                    displayText(text), QMessageBox::NoButton, QApplication::activeWindow());
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultButton == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    if (buttons == Buttons::YesNo)
        return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

QString QtPrompts::inputBox(const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    const ArrowOverDialog arrow;
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), titleOrApplication(title),
                                                 displayText(prompt), QLineEdit::Normal, defaultAnswer, &ok);
    return ok ? answer : QString();
}

QStringList QtPrompts::openFileNames(QWidget *owner, const QString &title, const QString &filter)
{
    // Qt's own dialog: a desktop's native one would match the filter by its own rules.
    const ArrowOverDialog arrow;
    keepDialogStateOffSpecialFile();
    QFileDialog dialog(owner, titleOrApplication(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(filter);
    // Without QDir::CaseSensitive the name filter matches in any letter case.
    dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtPrompts::browseForFolder(QWidget *owner, const QString &prompt, const QString &startFolder)
{
    const ArrowOverDialog arrow;
    keepDialogStateOffSpecialFile();
    return QFileDialog::getExistingDirectory(owner, prompt, startFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QString QtPrompts::chooseColour(QWidget *owner, const QString &title, const QString &initial)
{
    const ArrowOverDialog arrow;
    const QColor chosen = QColorDialog::getColor(QColor(initial), owner, title);
    return chosen.isValid() ? chosen.name(QColor::HexRgb) : QString();
}

void QtPrompts::openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtPrompts::openWebPage(const QString &address)
{
    // Only a web address: a build setting must not open a local program.
    const QUrl url(address);
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(url);
}

} // namespace glyphpress
