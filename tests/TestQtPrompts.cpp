/*
 * Tests drive QtPrompts' blocking dialogs from inside their own modal loops. Each test queues a
 * timer callback before calling a prompt. That callback finds the active modal widget, records
 * what it shows through captured references, and then clicks or rejects it so the prompt returns.
 * The assertions run after the call. One test swaps Qt's configuration folder for one whose state
 * file is a FIFO, and uses a watchdog thread to show whether a dialog ever blocks on it.
 */
#include "app/QtPrompts.h"
#include "tests/support/TempTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace glyphpress;

// The Qt dialogs behind the prompts, driven while they are open.
class TestQtPrompts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxShowsCarriageReturnsAsBreaks();
    void openDialogFilterMatchesAnyCase();
    void dialogsShowTheArrowOverTheWindowsPointer();
    void fileDialogsNeverWaitOnASpecialStateFile_data();
    void fileDialogsNeverWaitOnASpecialStateFile();
};

void TestQtPrompts::initTestCase()
{
    // Native dialogs are not Qt widgets, so without this there would be no QFileDialog or
    // QFileSystemModel to find through activeModalWidget.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Prompts::setApplicationTitle(QStringLiteral("Glyphpress"));
}

void TestQtPrompts::messageBoxShowsCarriageReturnsAsBreaks()
{
    // Each \r\n becomes one \n and each lone \r becomes \n, so "a\r\rb\r\nc" gives a, two breaks,
    // b, one break, c.
    QCOMPARE(displayText(QStringLiteral("a\r\rb\r\nc")), QStringLiteral("a\n\nb\nc"));
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A zero-delay timer fires only once messageBox has entered its modal loop, so the box is the
    // active modal widget. Clicking Ok ends that loop.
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
    // The prompt is given an empty title, so the box shows the application title set in
    // initTestCase.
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
    // inspect reschedules itself every 20 ms. It polls up to 250 times while the folder has no
    // rows, then makes five more passes once rows appear, so late rows are included.
    std::function<void()> inspect = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *model = dialog ? dialog->findChild<QFileSystemModel *>() : nullptr;
        const QModelIndex root = model ? model->index(dir.path()) : QModelIndex();
        // The folder loads in the background: wait for rows, then a few more looks.
        const bool loading = !model || model->rowCount(root) == 0;
        // If rows appear on poll 10, settle counts from 0 to 4 with early returns, and on the
        // sixth pass the code falls through to read the dialog.
        if ((loading && ++polls < 250) || (!loading && settle++ < 5)) {
            QTimer::singleShot(20, this, inspect);
            return;
        }
        // If no dialog ever appeared, the captured values stay empty and the comparisons below
        // fail.
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        for (int i = 0; i < model->rowCount(root); ++i) {
            const QModelIndex idx = model->index(i, 0, root);
            // Files that don't match the filter may be listed but disabled, so only enabled rows
            // count as shown.
            if (idx.flags().testFlag(Qt::ItemIsEnabled))
                shown << idx.data().toString();
        }
        dialog->reject();
    };
    QTimer::singleShot(0, this, inspect);
    QtPrompts prompts;
    const QStringList picked = prompts.openFileNames(nullptr, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
                                                     QStringLiteral("Text Files (*.txt)"));
    // The working directory is restored before any assertion can return early.
    QDir::setCurrent(before);
    QVERIFY(picked.isEmpty());  // cancelled
    QCOMPARE(filters, QStringList({"Text Files (*.txt)"}));
    QCOMPARE(title, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    // The model's row order is not compared. Sorting gives a fixed order, and c.doc must be
    // absent.
    shown.sort(Qt::CaseInsensitive);
    QCOMPARE(shown, QStringList({"a.txt", "B.TXT"}));
}

void TestQtPrompts::dialogsShowTheArrowOverTheWindowsPointer()
{
    QCursor hand(Qt::PointingHandCursor);
    QApplication::setOverrideCursor(hand);  // the window's pointer after a click on a button
    Qt::CursorShape whileOpen = Qt::BlankCursor;
    QTimer::singleShot(0, this, [&] {
        // This is read while the box is open: messageBox must push an arrow over the hand.
        whileOpen = QApplication::overrideCursor()->shape();
        qobject_cast<QMessageBox *>(QApplication::activeModalWidget())->button(QMessageBox::Yes)->click();
    });
    QtPrompts prompts;
    QCOMPARE(prompts.messageBox("Open?", QString(), Prompts::Buttons::YesNo, Prompts::Icon::None, Prompts::Answer::Yes),
             Prompts::Answer::Yes);
    QCOMPARE(whileOpen, Qt::ArrowCursor);
    // After return, only the arrow is popped, so one restore empties the stack.
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
}

using OpenDialog = std::function<void(QtPrompts &)>;
// This lets a std::function sit in a QTest data column, so each row opens a different dialog.
Q_DECLARE_METATYPE(OpenDialog)

void TestQtPrompts::fileDialogsNeverWaitOnASpecialStateFile_data()
{
    QTest::addColumn<OpenDialog>("open");
    QTest::newRow("open files") << OpenDialog(
        [](QtPrompts &p) { p.openFileNames(nullptr, "Add", "Text Files (*.txt)"); });
    QTest::newRow("browse for folder") << OpenDialog([](QtPrompts &p) { p.browseForFolder(nullptr, "Folder", "/"); });
}

void TestQtPrompts::fileDialogsNeverWaitOnASpecialStateFile()
{
    QFETCH(OpenDialog, open);
    // Qt's dialog state file in a configuration folder of the test's own,
    // replaced by a FIFO that nothing writes.
    TempTree config;
    const QByteArray stateFile = QFile::encodeName(config.at("QtProject.conf"));
    // Opening a FIFO for reading blocks until a writer opens it, and vice versa, so a dialog that
    // read or wrote its state file here would hang.
    QVERIFY(::mkfifo(stateFile.constData(), 0600) == 0);
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    // The destructor runs on every exit, including a failed QVERIFY's early return, and resets the
    // variable and the settings path.
    struct Restore {
        QByteArray config;
        ~Restore()
        {
            if (config.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        }
    } restore{savedConfig};

    // Should the dialog wait on the FIFO (to read it as it opens, to write it
    // as it closes), a watchdog ends each wait and says so: it holds a reader
    // for a waiting writer and lets a writer come and go for a waiting reader.
    std::atomic<bool> done{false}, hadToEndTheWait{false};
    // The watchdog waits up to 50 × 100 ms, about 5 s, for done before it steps in.
    std::thread watchdog([&] {
        for (int i = 0; i < 50 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done)
            return;
        hadToEndTheWait = true;
        // The nonblocking read end lets a writer's blocked open succeed. The loop's brief write
        // ends let a blocked reader's open return and then see end of file.
        const int reader = ::open(stateFile.constData(), O_RDONLY | O_NONBLOCK);
        char sink[4096];
        while (!done) {
            const int writer = ::open(stateFile.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            // Draining what was written keeps a writer from stalling on a full pipe.
            while (reader >= 0 && ::read(reader, sink, sizeof sink) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (reader >= 0)
            ::close(reader);
    });
    // This polls every 20 ms until a dialog is modal, then rejects it so the prompt returns.
    std::function<void()> closeDialog = [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        else
            QTimer::singleShot(20, this, closeDialog);
    };
    QTimer::singleShot(0, this, closeDialog);
    QtPrompts prompts;
    open(prompts);
    // done is set only after the prompt returns, so the watchdog either exits from its first loop
    // or ends its draining loop.
    done = true;
    watchdog.join();
    // Any blocking that lasted past the watchdog's wait fails the test here.
    QVERIFY(!hadToEndTheWait);
    struct stat st {};
    // lstat checks the path itself, so the test fails if the FIFO was replaced by a regular file
    // or a link.
    QVERIFY(::lstat(stateFile.constData(), &st) == 0 && S_ISFIFO(st.st_mode));  // left as it was
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestQtPrompts)
#include "TestQtPrompts.moc"
