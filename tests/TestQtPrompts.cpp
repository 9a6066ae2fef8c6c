#include "app/QtPrompts.h"
#include "tests/support/TempTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace glyphpress;

// The Qt dialogs behind the prompts, driven while they are open.
class TestQtPrompts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxShowsCarriageReturnsAsBreaks();
    void openDialogFilterMatchesAnyCase();
    void dialogsShowTheArrowOverTheWindowsPointer();
};

void TestQtPrompts::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Prompts::setApplicationTitle(QStringLiteral("Glyphpress"));
}

void TestQtPrompts::messageBoxShowsCarriageReturnsAsBreaks()
{
    QCOMPARE(DisplayText(QStringLiteral("a\r\rb\r\nc")), QStringLiteral("a\n\nb\nc"));
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    QtPrompts prompts;
    const auto answer = prompts.messageBox(QStringLiteral("Too many.\r\rTry again."), QString(), Prompts::Buttons::Ok,
                                           Prompts::Icon::Warning, Prompts::Answer::Ok);
    QCOMPARE(answer, Prompts::Answer::Ok);
    QCOMPARE(text, QStringLiteral("Too many.\n\nTry again."));
    QCOMPARE(title, QStringLiteral("Glyphpress"));
    QCOMPARE(icon, QMessageBox::Warning);
}

void TestQtPrompts::openDialogFilterMatchesAnyCase()
{
    TempTree dir;
    for (const QString &name : QStringList{"a.txt", "B.TXT", "c.doc"})
        dir.file(name, "");
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());  // the dialog opens where the platform's dialog opens: here
    QStringList filters, shown;
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    int polls = 0, settle = 0;
    std::function<void()> inspect = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *model = dialog ? dialog->findChild<QFileSystemModel *>() : nullptr;
        const QModelIndex root = model ? model->index(dir.path()) : QModelIndex();
        // The folder loads in the background: wait for rows, then a few more looks.
        const bool loading = !model || model->rowCount(root) == 0;
        if ((loading && ++polls < 250) || (!loading && settle++ < 5)) {
            QTimer::singleShot(20, this, inspect);
            return;
        }
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        for (int i = 0; i < model->rowCount(root); ++i) {
            const QModelIndex idx = model->index(i, 0, root);
            if (idx.flags().testFlag(Qt::ItemIsEnabled))
                shown << idx.data().toString();
        }
        dialog->reject();
    };
    QTimer::singleShot(0, this, inspect);
    QtPrompts prompts;
    const QStringList picked = prompts.openFileNames(nullptr, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
                                                     QStringLiteral("Text Files (*.txt)"));
    QDir::setCurrent(before);
    QVERIFY(picked.isEmpty());  // cancelled
    QCOMPARE(filters, QStringList({"Text Files (*.txt)"}));
    QCOMPARE(title, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    shown.sort(Qt::CaseInsensitive);
    QCOMPARE(shown, QStringList({"a.txt", "B.TXT"}));
}

void TestQtPrompts::dialogsShowTheArrowOverTheWindowsPointer()
{
    QCursor hand(Qt::PointingHandCursor);
    QApplication::setOverrideCursor(hand);  // the window's pointer after a click on a button
    Qt::CursorShape whileOpen = Qt::BlankCursor;
    QTimer::singleShot(0, this, [&] {
        whileOpen = QApplication::overrideCursor()->shape();
        qobject_cast<QMessageBox *>(QApplication::activeModalWidget())->button(QMessageBox::Yes)->click();
    });
    QtPrompts prompts;
    QCOMPARE(prompts.messageBox("Open?", QString(), Prompts::Buttons::YesNo, Prompts::Icon::None, Prompts::Answer::Yes),
             Prompts::Answer::Yes);
    QCOMPARE(whileOpen, Qt::ArrowCursor);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestQtPrompts)
#include "TestQtPrompts.moc"
