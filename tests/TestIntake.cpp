/*
 * Drives the real main window through WindowFixture, with scripted answers queued in fx.prompts
 * and settings in a sandbox, to check every way rows enter the file list: the Add All button with
 * its extension prompt, folder picker and recursive walk, drag and drop onto the list's viewport,
 * the command line read by readCommandLine, the open dialog with its size limit, and the output
 * folder picker. init clears the settings sandbox and makes a new TempTree before each slot, so
 * files and stored answers never carry over between slots. Some slots start the built program as a
 * child process to see how Qt treats its arguments and how help output fails on a full disk.
 */
#include "app/CommandLine.h"
#include "tests/support/FakeContext.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"
#include "util/NativePath.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace glyphpress;

// Every way of filling the list, from the real window.
class TestIntake : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void addAllByExtension();
    void addAllEveryFileWithItsFilters();
    void cancellingThePickerKeepsTheExtension();
    void emptyAnswerEndsTheCommand();
    void dropFilesInOrderWithoutFilters();
    void dropFolderWithFilters();
    void dropTwoFoldersEachWalkedOnce();
    void dropOfNonFileDataRefused();
    void dropIsACopyNeverAMove();
    void commandLineListsAsADrop();
    void commandLineTextOnly_data();
    void commandLineTextOnly();
    void commandLineQtOptionsAndNamesLikeThem_data();
    void commandLineQtOptionsAndNamesLikeThem();
    void helpToAFullDiskFails();
    void escapeStopsAWalk_data();
    void escapeStopsAWalk();
    void openDialog_data();
    void openDialog();
    void openDialogTooManyFiles();
    void outputFolderPicker();

private:
    // Creates the entry in the slot's TempTree and returns its path; tests build expected rows
    // from it or from t().
    QString make(const QString &relative) { return m_tree->file(relative); }
    // Sends a drag enter and then a drop to the list's viewport; the caller keeps ownership of the
    // mime data and deletes it afterwards.
    void drop(Form1 &f, QMimeData *data);
    std::unique_ptr<TempTree> m_tree;
    QString t() const { return m_tree->path(); }
};

void TestIntake::initTestCase()
{
    // Once for the whole test case; init only clears what it set up.
    SettingsSandbox::setUp();
}

void TestIntake::init()
{
    SettingsSandbox::clear();
    // A new tree per slot, so each slot walks only the files it made itself.
    m_tree = std::make_unique<TempTree>();
}

void TestIntake::drop(Form1 &f, QMimeData *data)
{
    QWidget *vp = ui(f).ListView1->viewport();
    // Item views receive drag events on their viewport, so both events go there, at a point inside
    // it, in the order of a real drag.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &enter);
    QDropEvent dropEvent(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &dropEvent);
}

void TestIntake::addAllByExtension()
{
    make("a.txt");
    make("b.TXT");
    make("c.doc");
    make("sub/d.txt");
    WindowFixture fx;
    Form1 &f = fx.start();
    // Answers are consumed in order: first the extension prompt, then the folder picker.
    fx.prompts.inputs << "txt" << t();
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
    // The extension match ignores case (b.TXT is listed), c.doc is left out, and files of the
    // folder come before those of its subfolder.
    QCOMPARE(rowsOf(f.fileList()), QStringList({t() + "/a.txt", t() + "/b.TXT", t() + "/sub/d.txt"}));
    QCOMPARE(fx.prompts.calls.size(), 2);
    const auto &prompt = fx.prompts.calls[0];
    QCOMPARE(prompt.kind, QStringLiteral("input"));
    // The carriage returns are part of the expected prompt text exactly as written.
    QCOMPARE(prompt.text, QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                                         "doc for all doc files, etc.)"));
    QCOMPARE(prompt.title, QStringLiteral("Glyphpress"));
    QCOMPARE(prompt.defaultAnswer, QStringLiteral("txt"));
    const auto &picker = fx.prompts.calls[1];
    QCOMPARE(picker.kind, QStringLiteral("folder"));
    QCOMPARE(picker.text, QStringLiteral("Please select folder:"));
    QCOMPARE(picker.defaultAnswer, QString());  // first use: nothing preselected
    QVERIFY(fx.settings.contains(SettingKey::Extension));
    QCOMPARE(fx.settings.read(SettingKey::Extension), QStringLiteral("txt"));
    QCOMPARE(fx.settings.read(SettingKey::LastFolder), t());
    // The mouse pointer is back to 0 once the walk ends.
    QCOMPARE(f.mousePointer().value(), 0);
    // The next time: the last answer and folder are offered; rows are added again.
    fx.prompts.inputs << "doc" << t();
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
    // calls[2] is the second extension prompt, so calls[3] is the second picker, opened at the
    // folder stored by the first run.
    QCOMPARE(fx.prompts.calls[3].defaultAnswer, t());
    // The new rows are appended after the three from the first run.
    QCOMPARE(rowsOf(f.fileList()).last(), t() + "/c.doc");
}

void TestIntake::addAllEveryFileWithItsFilters()
{
    make("notes~.txt");
    make("~notes.txt");
    make("image.png");
    make(".dotfile.txt");
    const QString readOnlyDot = make(".readonly.txt");
    // Mode 0444 is the only difference from .dotfile.txt, and the expected rows keep this file
    // while the other is skipped.
    QVERIFY(::chmod(encodePath(readOnlyDot).constData(), 0444) == 0);
    make("deeper/more/README");
    WindowFixture fx;
    Form1 &f = fx.start();
    fx.prompts.inputs << "*" << t();
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
    // Skipped: "~notes.txt" (leading ~) and ".dotfile.txt" (hidden and archive, 34).
    QCOMPARE(rowsOf(f.fileList()), QStringList({t() + "/.readonly.txt", t() + "/image.png", t() + "/notes~.txt",
                                                t() + "/deeper/more/README"}));
}

void TestIntake::cancellingThePickerKeepsTheExtension()
{
    make("a.doc");
    WindowFixture fx;
    Form1 &f = fx.start();
    // The extension is stored even though the cancelled picker adds nothing, and LastFolder is
    // never written.
    fx.prompts.inputs << "doc";  // then the picker is cancelled
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 0);
    QCOMPARE(fx.settings.read(SettingKey::Extension), QStringLiteral("doc"));
    QCOMPARE(fx.settings.contains(SettingKey::LastFolder), false);
}

void TestIntake::emptyAnswerEndsTheCommand()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);  // the prompt cancelled
    // Only the extension prompt was shown; no picker followed the empty answer.
    QCOMPARE(fx.prompts.calls.size(), 1);
    QCOMPARE(fx.settings.contains(SettingKey::Extension), false);
}

void TestIntake::dropFilesInOrderWithoutFilters()
{
    const QString a = make("a.txt"), b = make("b.doc"), c = make("~c.txt");
    const QString missing = t() + "/not there.txt";
    WindowFixture fx;
    Form1 &f = fx.start();
    // A row already present before the drop, to show that a drop appends and never checks
    // duplicates.
    f.fileList().appendRow(a);
    auto *data = new QMimeData;
    // Dropped files keep the drop order, a leading ~ is not filtered, and a file that does not
    // exist is still listed.
    data->setUrls({QUrl::fromLocalFile(c), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(missing)});
    drop(f, data);
    QCOMPARE(rowsOf(f.fileList()), QStringList({a, c, a, b, missing}));  // a dropped again is added again
    // The events never take ownership, so the data is deleted only after they are handled.
    delete data;
}

void TestIntake::dropFolderWithFilters()
{
    make("drop/x.txt");
    make("drop/y.png");
    make("drop/~z.txt");
    make("drop/.w.txt");  // hidden and archive: 34
    make("drop/sub/v.txt");
    const QString file = make("single.txt");
    WindowFixture fx;
    Form1 &f = fx.start();
    auto *data = new QMimeData;
    // Contents of the dropped folder come first, with its subfolder after its own files, then the
    // file dropped after it; ~z.txt and .w.txt are skipped, y.png is not.
    data->setUrls({QUrl::fromLocalFile(t() + "/drop"), QUrl::fromLocalFile(file)});
    drop(f, data);
    QCOMPARE(rowsOf(f.fileList()),
             QStringList({t() + "/drop/x.txt", t() + "/drop/y.png", t() + "/drop/sub/v.txt", file}));
    delete data;
}

void TestIntake::dropTwoFoldersEachWalkedOnce()
{
    make("A/a.txt");
    make("A/inner/i.txt");
    make("B/b.txt");
    WindowFixture fx;
    Form1 &f = fx.start();
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(t() + "/A"), QUrl::fromLocalFile(t() + "/B")});
    drop(f, data);
    // Each folder's tree appears once, in drop order, with no row repeated.
    QCOMPARE(rowsOf(f.fileList()), QStringList({t() + "/A/a.txt", t() + "/A/inner/i.txt", t() + "/B/b.txt"}));
    delete data;
}

void TestIntake::commandLineListsAsADrop()
{
    make("rel.txt");
    make("with space.txt");
    make("dir/a.txt");
    make("dir/sub/b.txt");
    make("dir/~skipped.txt");
    // A name that is not UTF-8 (Latin-1 "café.txt").
    const QString odd = decodePath(QByteArray("caf\xe9.txt"));
    // Created with open() on encodePath's bytes, so the file exists on disk under exactly those
    // bytes.
    const int fd = ::open(encodePath(t() + "/" + odd).constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    const CommandLine line =
        readCommandLine({"glyphpress", "rel.txt", "./dir/", t() + "/with space.txt", "--", odd}, t());
    QVERIFY(line.openWindow);
    QCOMPARE(line.paths, QStringList({t() + "/rel.txt", t() + "/dir", t() + "/with space.txt", t() + "/" + odd}));
    WindowFixture fx;
    Form1 &f = fx.start();
    // The command line's paths go straight to the drop handler, so folders are walked with the
    // same filters; dir/~skipped.txt is left out.
    f.ListView1_OLEDragDrop(line.paths);
    QCOMPARE(rowsOf(f.fileList()), QStringList({t() + "/rel.txt", t() + "/dir/a.txt", t() + "/dir/sub/b.txt",
                                                t() + "/with space.txt", t() + "/" + odd}));
    // A drop of the same names lists the same rows.
    WindowFixture other;
    Form1 &g = other.start();
    QList<QUrl> urls;
    for (const QString &p : line.paths)
        urls << QUrl::fromEncoded("file://" + encodePath(p).toPercentEncoding("/"));
    auto *data = new QMimeData;
    data->setUrls(urls);
    drop(g, data);
    QCOMPARE(rowsOf(g.fileList()), rowsOf(f.fileList()));
    delete data;
}

void TestIntake::commandLineTextOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString usage = "Usage: glyphpress [options] [files or folders...]\n";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    // Help wins even with a file named after it; no window opens.
    QTest::newRow("-h") << QStringList{"-h", "a.txt"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "glyphpress " GLYPHPRESS_VERSION "\n" << QString();
    // The unknown option's name appears without its dashes, followed by a blank line and the usage
    // text.
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << 2 << QString()
                                    << "glyphpress: Unknown option 'bogus'.\n\n" + usage;
}

void TestIntake::commandLineTextOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The program is named by a full path here, yet the expected texts use the bare name.
    const CommandLine line = readCommandLine(QStringList{"/usr/bin/glyphpress"} + arguments, t());
    QVERIFY(!line.openWindow);
    QCOMPARE(line.exitStatus, status);
    QVERIFY2(out.isEmpty() ? line.standardOutput.isEmpty() : line.standardOutput.startsWith(out),
             qPrintable(line.standardOutput));
    QVERIFY2(err.isEmpty() ? line.standardError.isEmpty() : line.standardError.startsWith(err),
             qPrintable(line.standardError));
    // The window system's own options are no unknown options.
    const CommandLine toolkit =
        readCommandLine({"glyphpress", "-platform", "offscreen", "-style", "fusion", "a.txt"}, "/w");
    QVERIFY(toolkit.openWindow);
    QCOMPARE(toolkit.paths, QStringList({"/w/a.txt"}));
}

void TestIntake::commandLineQtOptionsAndNamesLikeThem_data()
{
    // The arguments after the program's name; what Qt is given of them;
    // the names listed (relative to the working folder /w).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("toQt");
    QTest::addColumn<QStringList>("paths");
    // After "--" even Qt's option names are files, and Qt is given nothing.
    QTest::newRow("names after --") << QStringList{"--", "-platform", "ok.txt"} << QStringList()
                                    << QStringList{"/w/-platform", "/w/ok.txt"};
    QTest::newRow("-display after --") << QStringList{"--", "-display", "ok.txt"} << QStringList()
                                       << QStringList{"/w/-display", "/w/ok.txt"};
    QTest::newRow("-reverse after --") << QStringList{"--", "-reverse", "ok.txt"} << QStringList()
                                       << QStringList{"/w/-reverse", "/w/ok.txt"};
    QTest::newRow("-style after --") << QStringList{"--", "-style", "ok.txt"} << QStringList()
                                     << QStringList{"/w/-style", "/w/ok.txt"};
    // Options with values are passed to Qt in their given order, each followed by its value.
    QTest::newRow("X11 options") << QStringList{"-geometry", "100x100", "-title", "T", "-name", "n", "a.txt"}
                                 << QStringList{"-geometry", "100x100", "-title", "T", "-name", "n"}
                                 << QStringList{"/w/a.txt"};
    // "-style=fusion" is split into option and value, "--platform" is passed with one dash, and
    // "-reverse" takes no value; options given to Qt are ordered platform, style, then reverse,
    // not as given.
    QTest::newRow("options with =, and flags")
        << QStringList{"-style=fusion", "--platform", "offscreen", "-reverse", "a.txt"}
        << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"} << QStringList{"/w/a.txt"};
}

void TestIntake::commandLineQtOptionsAndNamesLikeThem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, toQt);
    QFETCH(QStringList, paths);
    const CommandLine line = readCommandLine(QStringList{"glyphpress"} + arguments, "/w");
    QVERIFY(line.openWindow);
    QCOMPARE(line.toolkitArguments, toQt);
    QCOMPARE(line.paths, paths);
    // The real program: Qt takes no name for an option (no missing platform
    // plugin, no unknown option); the window comes up and stays.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(t());
    // GLYPHPRESS_PATH is the built program, started with the same arguments in the slot's tree.
    program.start(GLYPHPRESS_PATH, arguments);
    QVERIFY(program.waitForStarted());
    // Still running after one and a half seconds counts as the window having come up; an early
    // exit reports its standard error.
    QVERIFY2(!program.waitForFinished(1500), program.readAllStandardError().constData());
    program.kill();
    // Reaps the killed child so no process outlives the slot.
    program.waitForFinished();
}

void TestIntake::helpToAFullDiskFails()
{
    for (const char *option : {"--help", "--version"}) {
        QProcess program;
        // Every write to /dev/full fails with "no space left on device".
        program.setStandardOutputFile("/dev/full");
        program.start(GLYPHPRESS_PATH, {option});
        QVERIFY(program.waitForFinished(10000));
        // The failed write turns a successful help into status 1 with a single line of error.
        QCOMPARE(program.exitCode(), 1);
        const QByteArray err = program.readAllStandardError();
        QVERIFY2(err.startsWith("glyphpress: cannot write to standard output") && err.count('\n') == 1,
                 err.constData());
    }
}

void TestIntake::escapeStopsAWalk_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("add all") << false;
    QTest::newRow("dropped folder") << true;
}

void TestIntake::escapeStopsAWalk()
{
    QFETCH(bool, dropped);
    // Forty nested folders make a walk long enough to be interrupted.
    for (int i = 0; i < 40; ++i)
        make(QStringLiteral("big/d%1/e/f.txt").arg(i));
    const QString before = make("before.txt"), after = make("after.txt");
    WindowFixture fx;
    Form1 &f = fx.start();
    // Escape comes at the walk's first look at the window's events.
    QVERIFY(QTest::qWaitForWindowActive(&f));  // keys reach the active window
    // A zero-delay timer fires at the first event processing, which happens inside the walk
    // started below.
    QTimer::singleShot(0, &f, [&] { QTest::keyClick(ui(f).ListView1, Qt::Key_Escape); });
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(before), QUrl::fromLocalFile(t() + "/big"), QUrl::fromLocalFile(after)});
    if (dropped) {
        drop(f, data);
        // What was dropped before the folder stays; nothing after it is listed.
        QCOMPARE(rowsOf(f.fileList()), QStringList({before}));
    } else {
        // Folder answer for the Add All case, where the drop's data is not used.
        fx.prompts.inputs << "txt" << t() + "/big";
        QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
        QCOMPARE(f.fileList().rowCount(), 0);
    }
    // Stopping shows no message box.
    QVERIFY(fx.prompts.messages().isEmpty());
    QCOMPARE(f.mousePointer().value(), 0);
    // The stop is not held: the same walk again lists the whole tree.
    fx.prompts.inputs << "txt" << t() + "/big";
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
    // Forty files from the walk, plus before.txt already listed in the dropped case.
    QCOMPARE(f.fileList().rowCount(), 40 + (dropped ? 1 : 0));
    delete data;
}

void TestIntake::dropOfNonFileDataRefused()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QMimeData text;
    // Plain text is refused even when it reads like a path.
    text.setText(QStringLiteral("/etc/passwd"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ui(f).ListView1->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QMimeData web;
    // A URL that is not a local file is refused.
    web.setUrls({QUrl("https://example.org/a.txt")});
    QDragEnterEvent enterWeb(QPoint(20, 20), Qt::CopyAction, &web, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ui(f).ListView1->viewport(), &enterWeb);
    QVERIFY(!enterWeb.isAccepted());
    // Drops sent without an accepted enter still add nothing.
    drop(f, &text);
    drop(f, &web);
    QCOMPARE(f.fileList().rowCount(), 0);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(make("ok.txt"))});
    QDragEnterEvent enterFiles(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ui(f).ListView1->viewport(), &enterFiles);
    // A local file URL is accepted, so the refusals above come from the data, not the event.
    QVERIFY(enterFiles.isAccepted());
}

void TestIntake::dropIsACopyNeverAMove()
{
    const QString a = make("a.txt");
    WindowFixture fx;
    Form1 &f = fx.start();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a)});
    QWidget *vp = f.fileList().view()->viewport();
    // The source would rather move: the list takes a copy.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    // The proposed action is move; the view must change it to copy on both enter and drop.
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(vp, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    dropped.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(vp, &dropped);
    QCOMPARE(dropped.dropAction(), Qt::CopyAction);
    QCOMPARE(rowsOf(f.fileList()), QStringList({a}));
    // Only a move offered: refused, nothing added.
    QDragEnterEvent moveOnly(QPoint(20, 20), Qt::MoveAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &moveOnly);
    QVERIFY(!moveOnly.isAccepted());
    QDropEvent moveDrop(QPointF(20, 20), Qt::MoveAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &moveDrop);
    // Still the one row from the copy above.
    QCOMPARE(f.fileList().rowCount(), 1);
}

void TestIntake::openDialog_data()
{
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one file") << QStringList{"/docs/a b.txt"} << QStringList{"/docs/a b.txt"};
    QTest::newRow("several, dialog order") << QStringList{"/docs/c.txt", "/docs/a.txt", "/docs/b.txt"}
                                           << QStringList{"/docs/c.txt", "/docs/a.txt", "/docs/b.txt"};
    QTest::newRow("root folder") << QStringList{"/a.txt", "/b.txt"} << QStringList{"/a.txt", "/b.txt"};
    // Cancelling adds no row, but the dialog was still asked once.
    QTest::newRow("cancel") << QStringList{} << QStringList{};
    // /docs/a.txt is already listed, so picking it again appends a duplicate.
    QTest::newRow("files of different folders") << QStringList{"/docs/a.txt", "/other/x.txt", "/docs/sub/y.txt"}
                                                << QStringList{"/docs/a.txt", "/other/x.txt", "/docs/sub/y.txt"};
}

void TestIntake::openDialog()
{
    QFETCH(QStringList, picked);
    QFETCH(QStringList, expected);
    WindowFixture fx;
    Form1 &f = fx.start();
    // A row present before the dialog; mid(1) below compares only the rows the dialog added.
    f.fileList().appendRow("/docs/a.txt");
    fx.prompts.openFiles << picked;
    QTest::mouseClick(ui(f).PushButton1, Qt::LeftButton);
    QCOMPARE(rowsOf(f.fileList()).mid(1), expected);
    QCOMPARE(fx.prompts.calls.size(), 1);
    QCOMPARE(fx.prompts.calls[0].kind, QStringLiteral("open"));
    QCOMPARE(fx.prompts.calls[0].title, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
    // The prompt's text field carries the dialog's file filter.
    QCOMPARE(fx.prompts.calls[0].text, QStringLiteral("Text Files (*.txt)"));
}

void TestIntake::openDialogTooManyFiles()
{
    // The folder, a NUL, 1,100 names of 27 characters and their NULs: past 30,000.
    QStringList picked;
    // Each name after "/docs/" is 27 characters, e.g. a-rather-long-name-0042.txt, zero-padded to
    // four digits.
    for (int i = 0; i < 1100; ++i)
        picked << QStringLiteral("/docs/a-rather-long-name-%1.txt").arg(i, 4, 10, QLatin1Char('0'));
    WindowFixture fx;
    Form1 &f = fx.start();
    fx.prompts.openFiles << picked;
    QTest::mouseClick(ui(f).PushButton1, Qt::LeftButton);
    // An oversized selection adds none of its files, not a part of them.
    QCOMPARE(f.fileList().rowCount(), 0);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
    QCOMPARE(messages[0].title, QStringLiteral("Glyphpress"));
    QCOMPARE(messages[0].icon, Prompts::Icon::None);
    // Just under the limit still fits.
    fx.prompts.calls.clear();
    // 900 names with their NULs take 900 × 28 = 25,200 characters, under the limit.
    fx.prompts.openFiles << picked.mid(0, 900);
    QTest::mouseClick(ui(f).PushButton1, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 900);
    QVERIFY(fx.prompts.messages().isEmpty());
    // Exactly at the edge: 29,998 characters and the two closing NULs fill the buffer.
    const QString name = QString(14996, 'n');
    fx.prompts.openFiles << QStringList{"/d/" + name + "1", "/d/" + name + "2"};
    QTest::mouseClick(ui(f).PushButton1, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 902);
    // One character more than the pair just accepted is refused as too many files.
    fx.prompts.openFiles << QStringList{"/d/" + name + "1", "/d/" + name + "22"};
    QTest::mouseClick(ui(f).PushButton1, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 902);
    QCOMPARE(fx.prompts.messages().size(), 1);
}

void TestIntake::outputFolderPicker()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    fx.prompts.inputs << "/data/";
    QTest::mouseClick(ui(f).PushButton7, Qt::LeftButton);
    QCOMPARE(ui(f).Text1->text(), QStringLiteral("/data/"));
    // The stored last folder drops the trailing slash, while the text box and output folder keep
    // it.
    QCOMPARE(fx.settings.read(SettingKey::LastFolderDot), QStringLiteral("/data"));
    QCOMPARE(fx.settings.read(SettingKey::OutputFolder), QStringLiteral("/data/"));
    // First use: the picker opens with nothing preselected.
    QCOMPARE(fx.prompts.calls.last().defaultAnswer, QString());
    fx.prompts.inputs << "/";
    QTest::mouseClick(ui(f).PushButton7, Qt::LeftButton);
    QCOMPARE(fx.prompts.calls.last().defaultAnswer, QStringLiteral("/data"));  // opens at the last pick
    // The root stays "/", with no second slash appended.
    QCOMPARE(ui(f).Text1->text(), QStringLiteral("/"));
    // Cancel, and a path at the system's limit of 4096 bytes: nothing changes.
    QTest::mouseClick(ui(f).PushButton7, Qt::LeftButton);
    // One slash and 4095 characters make 4096 bytes, which is refused.
    fx.prompts.inputs << "/" + QString(4095, 'x');
    QTest::mouseClick(ui(f).PushButton7, Qt::LeftButton);
    QCOMPARE(ui(f).Text1->text(), QStringLiteral("/"));
    QCOMPARE(fx.settings.read(SettingKey::LastFolderDot), QStringLiteral("/"));
    // A long path below the limit is taken (bytes count, not characters).
    const QString deep = "/" + QString(4000, 'x');
    fx.prompts.inputs << deep;
    QTest::mouseClick(ui(f).PushButton7, Qt::LeftButton);
    // 4001 bytes are accepted, and a slash is appended for the output folder.
    QCOMPARE(ui(f).Text1->text(), deep + "/");
    // Only 2101 characters, but each é takes two bytes in UTF-8, so the path is refused like the
    // one at the limit.
    fx.prompts.inputs << "/" + QString(2100, QChar(0x00e9));  // 4201 bytes in UTF-8
    QTest::mouseClick(ui(f).PushButton7, Qt::LeftButton);
    QCOMPARE(ui(f).Text1->text(), deep + "/");
}

// A full application is needed because the window and its widgets live in this process.
QTEST_MAIN(TestIntake)
#include "TestIntake.moc"
