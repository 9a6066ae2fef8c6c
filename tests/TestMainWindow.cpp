/*
 * Drives the main window, Form1, through its real widgets without a display: geometry and
 * captions, contrast and accessible names, stored settings and how failed writes are reported,
 * list editing by keys, clicks and drags, the busy and hand pointers, start-up steps, skins and
 * cursor files. Each test builds a WindowFixture whose start() creates the window and whose
 * settings and prompts record what was stored and told; a second fixture in one test stands for
 * the next program start. initTestCase sets up SettingsSandbox once, and init clears it before
 * every test so no stored value leaks between tests.
 */
#include "app/CursorFile.h"
#include "app/ProgressBar.h"
#include "samples/SampleFiles.h"
#include "tests/support/FakeContext.h"
#include "tests/support/HangGuard.h"
#include "tests/support/Palettes.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"
#include "util/FileHelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStyle>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace glyphpress;

// The main window driven headless through its real widgets.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void readableUnderEveryPalette_data();
    void readableUnderEveryPalette();
    void everyControlHasAnAccessibleName();
    void windowAndList();
    void firstStartWithEmptyStore();
    void restoreStoredOptions_data();
    void restoreStoredOptions();
    void optionClicksStoreBothOptions();
    void everyKeystrokeStoresTheFolder();
    void unsavableSettingsToldOnce_data();
    void unsavableSettingsToldOnce();
    void settingsFileReplacedWhileRunning_data();
    void settingsFileReplacedWhileRunning();
    void handWrittenSettingsRead();
    void deleteRemovesTheSelectedRow();
    void doubleClickAnywhereRemovesTheSelectedRow();
    void emptyListIgnoresDeleteAndDoubleClick();
    void clearListEmptiesAThousandRows();
    void busyPointerBlocksEditing();
    void dragFirstRowDownOneByOne();
    void fastMoveSwapsWithTheRowUnderThePointer();
    void equalTextsNeverSwap();
    void movesWithoutAPressChangeNothing_data();
    void movesWithoutAPressChangeNothing();
    void startUpRecordsTheSamplesAndTheButtonLoadsThem();
    void emptySampleFolderRecordedAgainAtEveryStart();
    void failingStartUpStepReportedAndStartUpGoesOn();
    void homePage_data();
    void homePage();
    void skinFromTheProgramFolder();
    void fifosNeverHangTheWindow_data();
    void fifosNeverHangTheWindow();
    void pointerShowsTheHandOverButtons();
    void pointersFollowTheScaleFactor_data();
    void pointersFollowTheScaleFactor();

private:
    QPoint rowCenter(Form1 &f, int position) const;
    Form1 &windowWithRows(WindowFixture &fx, const QStringList &paths);
};

void TestMainWindow::initTestCase()
{
    SettingsSandbox::setUp();
}

// QTest calls init before every test function and every data row, so each row starts from an empty
// store.
void TestMainWindow::init()
{
    SettingsSandbox::clear();
}

// Positions count from 1, as the file list's own positions do; the point is in viewport
// coordinates, where mouse events on the list go.
QPoint TestMainWindow::rowCenter(Form1 &f, int position) const
{
    return ui(f).ListView1->visualItemRect(ui(f).ListView1->topLevelItem(position - 1)).center();
}

// Rows are appended only after start(), so whatever start-up does to the list has already run.
Form1 &TestMainWindow::windowWithRows(WindowFixture &fx, const QStringList &paths)
{
    Form1 &f = fx.start();
    for (const QString &p : paths)
        f.fileList().appendRow(p);
    return f;
}

void TestMainWindow::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // in pixels: twips / 15, relative to the container
    QTest::addColumn<QString>("caption");
    // Rects are relative to each widget's parent, so controls inside the frames have small
    // offsets.
    QTest::newRow("ListView1") << "ListView1" << QRect(8, 8, 520, 169) << "";
    QTest::newRow("PushButton1") << "PushButton1" << QRect(8, 183, 256, 27) << "Add TXT File(s)";
    QTest::newRow("PushButton4") << "PushButton4" << QRect(272, 183, 256, 27) << "Add All TXT File(s) In Folder";
    QTest::newRow("PushButton9") << "PushButton9" << QRect(8, 217, 256, 27) << "Clear List";
    QTest::newRow("PushButton10") << "PushButton10" << QRect(272, 217, 256, 27) << "Load Sample/Example Files";
    QTest::newRow("Frame3") << "Frame3" << QRect(8, 247, 520, 121) << "Save Option";
    QTest::newRow("Option1") << "Option1" << QRect(16, 20, 241, 17) << "Save results to this folder:";
    QTest::newRow("Frame4") << "Frame4" << QRect(32, 34, 456, 54) << "";
    QTest::newRow("Text1") << "Text1" << QRect(16, 20, 378, 23) << "";
    QTest::newRow("PushButton7") << "PushButton7" << QRect(400, 20, 40, 23) << "...";
    QTest::newRow("Option2") << "Option2" << QRect(16, 94, 241, 17) << "Save results in folder of original file";
    QTest::newRow("PushButton2") << "PushButton2" << QRect(8, 376, 520, 27) << "Start Converting To PNG";
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(8, 412, 520, 27) << "Progress Bar";
}

void TestMainWindow::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    WindowFixture fx;
    Form1 &f = fx.start();
    QWidget *w = f.findChild<QWidget *>(name);
    QVERIFY(w);
    // Exact geometry, not a minimum: any change in placement or size fails here.
    QCOMPARE(w->geometry(), geometry);
    // The caption is read through whichever API the widget has; widgets of other kinds, such as
    // the list and the text field, skip the caption check.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(b->text(), caption);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        QCOMPARE(g->title(), caption);
    else if (auto *p = qobject_cast<ProgressBar *>(w))
        QCOMPARE(p->Text(), caption);
    // Push buttons carry their own font, different from the window's 9-point bold font checked in
    // windowAndList.
    if (qobject_cast<QPushButton *>(w)) {
        QCOMPARE(w->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->font().pointSizeF(), 11.25);
        QVERIFY(w->font().bold());
    }
}

void TestMainWindow::readableUnderEveryPalette_data()
{
    QTest::addColumn<QPalette>("theme");
    // The style's standard palette stands for the light theme.
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << darkPalette();
}

void TestMainWindow::readableUnderEveryPalette()
{
    QFETCH(QPalette, theme);
    const QPalette before = QApplication::palette();
    // The application palette is global; the Restore guard puts the old one back when the test
    // returns, also when a check fails early, so later tests see the usual palette.
    QApplication::setPalette(theme);
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{before};
    WindowFixture fx;
    Form1 &f = fx.start();
    // The window stays white under any theme, so texts drawn straight on it must contrast with
    // white, not with the theme's window colour.
    QCOMPARE(f.palette().color(QPalette::Window), QColor(Qt::white));
    // Texts drawn straight on the white window: the group title and the
    // option texts, enabled or not.
    for (QWidget *w : std::initializer_list<QWidget *>{ui(f).Frame3, ui(f).Option1, ui(f).Option2}) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
            // Both the enabled and the disabled text colour must reach a ratio of at least 4.5
            // against white.
            const double ratio = contrast(w->palette().color(group, QPalette::WindowText), Qt::white);
            QVERIFY2(ratio >= 4.5, qPrintable(w->objectName() + QStringLiteral(": %1").arg(ratio)));
        }
    }
    // Controls with a background of their own keep the theme's pair.
    struct Pair {
        QWidget *widget;
        QPalette::ColorRole text, background;
    };
    // Each widget's text role is checked against the role painted behind it: buttons against
    // Button, the list, field and bar against Base.
    const Pair pairs[] = {
        {ui(f).PushButton1, QPalette::ButtonText, QPalette::Button}, {ui(f).PushButton2, QPalette::ButtonText, QPalette::Button},
        {ui(f).PushButton7, QPalette::ButtonText, QPalette::Button}, {ui(f).ListView1, QPalette::Text, QPalette::Base},
        {ui(f).Text1, QPalette::Text, QPalette::Base},                {ui(f).ProgressBar1, QPalette::Text, QPalette::Base},
    };
    for (const Pair &p : pairs) {
        const double ratio = contrast(p.widget->palette().color(p.text), p.widget->palette().color(p.background));
        QVERIFY2(ratio >= 4.5, qPrintable(p.widget->objectName() + QStringLiteral(": %1").arg(ratio)));
    }
}

void TestMainWindow::everyControlHasAnAccessibleName()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    // Names are read through the accessibility interface, as assistive software gets them.
    const std::pair<QWidget *, const char *> names[] = {
        // Controls whose caption says nothing, or that have none, are named.
        {ui(f).ListView1, "Files to convert"},
        {ui(f).Text1, "Output folder"},
        {ui(f).PushButton7, "Choose output folder"},
        {ui(f).ProgressBar1, "Conversion progress"},
        {ui(f).Frame4, "Folder for the results"},
        // The rest are named by their captions, which stay as they are.
        {ui(f).PushButton1, "Add TXT File(s)"},
        {ui(f).PushButton4, "Add All TXT File(s) In Folder"},
        {ui(f).PushButton9, "Clear List"},
        {ui(f).PushButton10, "Load Sample/Example Files"},
        {ui(f).PushButton2, "Start Converting To PNG"},
        {ui(f).Option1, "Save results to this folder:"},
        {ui(f).Option2, "Save results in folder of original file"},
        {ui(f).Frame3, "Save Option"},
    };
    for (const auto &[control, expected] : names)
        QCOMPARE(name(control), QString::fromUtf8(expected));
    // The ellipsis caption stays as shown while the accessible name says what the button does.
    QCOMPARE(ui(f).PushButton7->text(), QStringLiteral("..."));
    // Descriptions where they help: the list's and the bar's tips, the field's purpose.
    auto description = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    QVERIFY(description(ui(f).ListView1).startsWith("Drag and drop files here."));
    // The bar is heard with its caption, then its hint.
    QCOMPARE(description(ui(f).ProgressBar1),
             QStringLiteral("Progress Bar. Press Escape to stop a conversion or a folder scan."));
    // After a new text the description starts with it, so the description follows the bar's
    // current text, not the one it had at start-up.
    ui(f).ProgressBar1->setText("Processing: a.txt, Please wait.. 1");
    QVERIFY(description(ui(f).ProgressBar1).startsWith("Processing: a.txt, Please wait.. 1. Press Escape"));
    QCOMPARE(description(ui(f).Text1), QStringLiteral("The folder the PNGs are saved to"));
}

void TestMainWindow::windowAndList()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QCOMPARE(f.size(), QSize(536, 448));
    QCOMPARE(f.windowTitle(), QStringLiteral("Glyphpress Software"));
    QCOMPARE(Prompts::applicationTitle(), QStringLiteral("Glyphpress"));
    QCOMPARE(f.font().pointSizeF(), 9.0);
    QVERIFY(f.font().bold());
    QCOMPARE(ui(f).ListView1->columnCount(), 1);
    QCOMPARE(ui(f).ListView1->headerItem()->text(0), QStringLiteral("TXT File(s)"));
    QCOMPARE(ui(f).ListView1->columnWidth(0), 467);
    QVERIFY(!ui(f).ListView1->rootIsDecorated());
    QCOMPARE(ui(f).ListView1->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                            "Move | line to right and out of window to reveal full names."));
    // A fresh start leaves the list empty and shows no prompt of any kind.
    QCOMPARE(f.fileList().rowCount(), 0);
    QVERIFY(fx.prompts.calls.isEmpty());
}

void TestMainWindow::firstStartWithEmptyStore()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    // With nothing stored, Option1 is chosen, Frame4 enabled, and the desktop folder, ending in a
    // slash, is shown.
    QVERIFY(ui(f).Option1->isChecked());
    QVERIFY(!ui(f).Option2->isChecked());
    QVERIFY(ui(f).Frame4->isEnabled());
    QCOMPARE(ui(f).Text1->text(), GetDesktopFolder());
    QVERIFY(ui(f).Text1->text().endsWith('/'));
    // The default folder is written to the store during start-up, before any edit.
    QVERIFY(fx.settings.contains(SettingKey::OutputFolder));
    QCOMPARE(fx.settings.read(SettingKey::OutputFolder), GetDesktopFolder());
}

void TestMainWindow::restoreStoredOptions_data()
{
    QTest::addColumn<QString>("stored1");
    QTest::addColumn<QString>("stored2");
    QTest::addColumn<bool>("chosen1");
    QTest::addColumn<bool>("chosen2");
    QTest::addColumn<int>("reportLine");  // 0: no report
    // Stored values are read as booleans: words in any letter case, and numbers, where 0 is false
    // and a nonzero value such as -1 true.
    QTest::newRow("False / True") << "False" << "True" << false << true << 0;
    QTest::newRow("any letter case") << "tRUE" << "fAlSe" << true << false << 0;
    QTest::newRow("0 / 0: neither") << "0" << "0" << false << false << 0;
    QTest::newRow("numbers") << "-1" << "0" << true << false << 0;
    // An unreadable Option1 value leaves Option1 chosen, as with an empty store, and is reported
    // once with the place given in the last column.
    QTest::newRow("bad Option1 keeps it chosen") << "maybe" << "False" << true << false << 138;
    // An unreadable Option2 value leaves Option2 off while Option1, stored True, stays chosen.
    QTest::newRow("bad Option2 keeps it off") << "True" << "yes" << true << false << 140;
}

void TestMainWindow::restoreStoredOptions()
{
    QFETCH(QString, stored1);
    QFETCH(QString, stored2);
    QFETCH(bool, chosen1);
    QFETCH(bool, chosen2);
    QFETCH(int, reportLine);
    SettingsSandbox::store(SettingKey::Option1, stored1);
    SettingsSandbox::store(SettingKey::Option2, stored2);
    // A stored folder keeps the field check independent of the desktop default.
    SettingsSandbox::store(SettingKey::OutputFolder, "/some/where/");
    WindowFixture fx;
    Form1 &f = fx.start();
    QCOMPARE(ui(f).Option1->isChecked(), chosen1);
    QCOMPARE(ui(f).Option2->isChecked(), chosen2);
    // Frame4 is enabled exactly when Option1 is chosen.
    QCOMPARE(ui(f).Frame4->isEnabled(), chosen1);
    QCOMPARE(ui(f).Text1->text(), QStringLiteral("/some/where/"));
    const auto reports = fx.prompts.messages();
    if (reportLine == 0) {
        QVERIFY(reports.isEmpty());
    } else {
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().title, QStringLiteral("Application Error"));
        // Only the prefix is compared: the error name, CR LF, the place of the failing step, then
        // two CRs.
        QVERIFY(reports.first().text.startsWith(QStringLiteral("Type mismatch\r\nin Glyphpress2021/08/31.Form1.Form_Load at line %1\r\r").arg(reportLine)));
    }
}

void TestMainWindow::optionClicksStoreBothOptions()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    // Each click writes both options, not only the one clicked, so the two stored values never
    // disagree.
    QTest::mouseClick(ui(f).Option2, Qt::LeftButton);
    QCOMPARE(fx.settings.read(SettingKey::Option1), QStringLiteral("False"));
    QCOMPARE(fx.settings.read(SettingKey::Option2), QStringLiteral("True"));
    QVERIFY(!ui(f).Frame4->isEnabled());
    QTest::mouseClick(ui(f).Option1, Qt::LeftButton);
    QCOMPARE(fx.settings.read(SettingKey::Option1), QStringLiteral("True"));
    QCOMPARE(fx.settings.read(SettingKey::Option2), QStringLiteral("False"));
    QVERIFY(ui(f).Frame4->isEnabled());
    // The next start restores what was stored.
    WindowFixture again;
    Form1 &g = again.start();
    QVERIFY(ui(g).Option1->isChecked() && !ui(g).Option2->isChecked());
}

void TestMainWindow::everyKeystrokeStoresTheFolder()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    // Clearing the field already writes an empty folder to the store.
    ui(f).Text1->clear();
    QCOMPARE(fx.settings.read(SettingKey::OutputFolder), QString());
    const QString path = QStringLiteral("/a/b/c");
    ui(f).Text1->setFocus();
    // After each key the store holds exactly the text typed so far: every keystroke is a write.
    for (int i = 0; i < path.size(); ++i) {
        // The path is plain ASCII, so toLatin1 gives each key as typed.
        QTest::keyClick(ui(f).Text1, path.at(i).toLatin1());
        QCOMPARE(fx.settings.read(SettingKey::OutputFolder), path.left(i + 1));
    }
    WindowFixture again;
    QCOMPARE(ui(again.start()).Text1->text(), path);
}

namespace {

// Makes a settings folder unwritable, keeping what it needs alive in held;
// false when this machine cannot (no right to mount).
using MakeUnsavable = std::function<bool(const QString &folder, std::unique_ptr<ScratchMount> &held)>;

} // namespace

// Registers the function type so it can fill a QTest data column.
Q_DECLARE_METATYPE(MakeUnsavable)

void TestMainWindow::unsavableSettingsToldOnce_data()
{
    QTest::addColumn<MakeUnsavable>("makeUnsavable");
    QTest::addColumn<QString>("reason");
    // A scratch mount made read-only over the folder makes every write fail; held keeps it alive
    // until the test ends.
    QTest::newRow("read-only file system") << MakeUnsavable([](const QString &folder, auto &held) {
        held = std::make_unique<ScratchMount>(folder, "64k", ScratchMount::Access::ReadOnly);
        return held->mounted();
    }) << "Read-only file system";
    // Fills a writable scratch mount with 4096-byte writes until a write or flush fails, so the
    // next save finds no space.
    QTest::newRow("full disk") << MakeUnsavable([](const QString &folder, auto &held) {
        held = std::make_unique<ScratchMount>(folder, "64k");
        if (!held->mounted())
            return false;
        QFile filler(folder + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
        }
        return true;
    }) << "No space left on device";
    // A folder in the settings file's place: opening it for writing fails.
    QTest::newRow("the file is a folder") << MakeUnsavable([](const QString &folder, auto &) {
        return QDir().mkpath(folder + "/Varnholt.ini");
    }) << "Is a directory";
    // Reading either would never end; neither is replaced by a save.
    QTest::newRow("the file is a FIFO") << MakeUnsavable([](const QString &folder, auto &) {
        // mkfifo returns 0 on success; a FIFO stands where the settings file is read and written.
        return ::mkfifo(QFile::encodeName(folder + "/Varnholt.ini").constData(), 0600) == 0;
    }) << "Not a regular file";
    QTest::newRow("the file is a link to a device") << MakeUnsavable([](const QString &folder, auto &) {
        // A symbolic link to a character device in the settings file's place.
        return QFile::link("/dev/zero", folder + "/Varnholt.ini");
    }) << "Not a regular file";
}

void TestMainWindow::unsavableSettingsToldOnce()
{
    QFETCH(MakeUnsavable, makeUnsavable);
    QFETCH(QString, reason);
    const HangGuard guard(60);  // rows of a FIFO and a device
    TempTree tree;
    const QString folder = tree.folder("config");
    std::unique_ptr<ScratchMount> held;
    // A false return skips the row rather than failing it.
    if (!makeUnsavable(folder, held))
        QSKIP("cannot mount a tmpfs here");
    // The sandbox points the settings at this folder for the rest of the test.
    const SettingsSandbox::InFolder sandbox(folder);
    const QByteArray store = QFile::encodeName(folder + "/Varnholt.ini");
    // lstat, not stat, so a link is seen as a link and a FIFO or device is never opened; 0 when
    // nothing is at the path.
    const auto typeOfStore = [&store] {
        struct stat st {};
        return ::lstat(store.constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    // Taken before the window starts so the end can check that the failed saves left the path's
    // type as it was, for example the FIFO not replaced by a regular file.
    const auto typeBefore = typeOfStore();

    // The message may come while the window starts, before its title is
    // set: it has the application's title all the same.
    Prompts::setApplicationTitle(QString());
    WindowFixture fx;
    Form1 &f = fx.start();
    // Several changes, each a write that fails.
    QTest::mouseClick(ui(f).Option2, Qt::LeftButton);
    QTest::mouseClick(ui(f).Option1, Qt::LeftButton);
    ui(f).Text1->setFocus();
    QTest::keyClicks(ui(f).Text1, "/out");
    const auto messages = fx.prompts.messages();
    // Only the first failure is told; the later ones stay silent.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("Settings cannot be saved to %1/Varnholt.ini: %2. Changes to them are "
                                              "kept only until the program closes.")
                                   .arg(folder, reason));
    QCOMPARE(messages[0].title, QStringLiteral("Glyphpress"));
    // The program goes on with the values in memory.
    QVERIFY(ui(f).Option1->isChecked());
    QCOMPARE(fx.settings.read(SettingKey::Option2), QStringLiteral("False"));
    QVERIFY(fx.settings.read(SettingKey::OutputFolder).endsWith("/out"));
    // Whatever stood at the path is still there, of the same type.
    QCOMPARE(typeOfStore(), typeBefore);
}

void TestMainWindow::settingsFileReplacedWhileRunning_data()
{
    // What takes the settings file's place once the window runs; what the
    // next change must leave there (the type of the path and of what a
    // link leads to), and the reason told, empty when the change is saved.
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<mode_t>("typeAfter");
    QTest::addColumn<mode_t>("leadsTo");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("needsRoot");
    // A plain FIFO: lstat and stat both see the FIFO after the next change.
    QTest::newRow("a FIFO") << "fifo" << mode_t(S_IFIFO) << mode_t(S_IFIFO) << "Not a regular file" << false;
    // Making the device node needs root, so this row skips for other users.
    QTest::newRow("a link to a device") << "link to device" << mode_t(S_IFLNK) << mode_t(S_IFCHR)
                                        << "Not a regular file" << true;
    QTest::newRow("a link to a FIFO") << "link to fifo" << mode_t(S_IFLNK) << mode_t(S_IFIFO) << "Not a regular file"
                                      << false;
    // A link to a regular file is followed: the change is saved there, the link remains, and
    // nothing is told.
    QTest::newRow("a link to a regular file: that file is updated")
        << "link to file" << mode_t(S_IFLNK) << mode_t(S_IFREG) << QString() << false;
}

void TestMainWindow::settingsFileReplacedWhileRunning()
{
    QFETCH(QString, replacement);
    QFETCH(mode_t, typeAfter);
    QFETCH(mode_t, leadsTo);
    QFETCH(QString, reason);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("needs root to make a device node");
    const HangGuard guard(60);  // a FIFO or a device in the settings file's place
    TempTree tree;
    const QString folder = tree.folder("config");
    const SettingsSandbox::InFolder sandbox(folder);
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setFocus();
    // Typing makes sure the settings file exists before it is removed and replaced.
    QTest::keyClicks(ui(f).Text1, "/a");  // the file now exists
    const QString store = folder + "/Varnholt.ini";
    const QByteArray storePath = QFile::encodeName(store);
    // The removal must succeed, which proves the file was there.
    QVERIFY(QFile::remove(store));
    const QString other = tree.at("elsewhere");
    const QByteArray otherPath = QFile::encodeName(other);
    if (replacement == "fifo") {
        QVERIFY(::mkfifo(storePath.constData(), 0600) == 0);
    } else {
        if (replacement == "link to device")
            QVERIFY(::mknod(otherPath.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);  // a null device
        else if (replacement == "link to fifo")
            QVERIFY(::mkfifo(otherPath.constData(), 0600) == 0);
        else
            tree.file("elsewhere", "[Other]\nkept=1\n");
        // Makes the settings path a symbolic link to other.
        QVERIFY(QFile::link(other, store));
    }
    // The next change.
    QTest::keyClicks(ui(f).Text1, "/x");
    struct stat st {};
    // lstat sees the path itself, stat what a link leads to; for the plain FIFO both see the FIFO.
    QVERIFY(::lstat(storePath.constData(), &st) == 0);
    QCOMPARE(st.st_mode & S_IFMT, typeAfter);
    QVERIFY(::stat(storePath.constData(), &st) == 0);
    QCOMPARE(st.st_mode & S_IFMT, leadsTo);
    const auto messages = fx.prompts.messages();
    if (reason.isEmpty()) {
        QVERIFY(messages.isEmpty());
        // Reads the link's target by its own path, where a followed save must have written.
        QSettings written(other, QSettings::IniFormat);
        QVERIFY(written.value("Glyphpress Software/Output Folder").toString().endsWith("/a/x"));
        QCOMPARE(written.value("Other/kept").toString(), QStringLiteral("1"));  // what was there stays
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains(": " + reason + ". "), qPrintable(messages[0].text));
    }
    // The value in memory holds both batches of typing, /a then /x, whether or not the save went
    // through.
    QVERIFY(fx.settings.read(SettingKey::OutputFolder).endsWith("/a/x"));  // kept in memory either way
}

void TestMainWindow::handWrittenSettingsRead()
{
    // As the file is written ("%20" for a space), and as a person may write it.
    TempTree tree;
    const QString folder = tree.folder("config");
    const SettingsSandbox::InFolder sandbox(folder);
    // The same content spelled both ways must read the same.
    for (const QByteArray &text : {QByteArray("[Glyphpress%20Software]\nOutput%20Folder=/from/file\nOption2=True\n"),
                                   QByteArray("[Glyphpress Software]\nOutput Folder=/from/file\nOption2=True\n")}) {
        tree.file("config/Varnholt.ini", text);
        // A fresh SettingsStore for each spelling reads the file as it now is.
        SettingsStore store;
        QCOMPARE(store.read(SettingKey::OutputFolder), QStringLiteral("/from/file"));
        QVERIFY(store.readBoolean(SettingKey::Option2));
    }
    // A write keeps the file's own spelling of the section and keys.
    SettingsStore().write(SettingKey::Option1, "False");
    QFile file(folder + "/Varnholt.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(written.startsWith("[Glyphpress%20Software]\n") && written.contains("Output%20Folder=/from/file\n"),
             written.constData());
}

void TestMainWindow::deleteRemovesTheSelectedRow()
{
    WindowFixture fx;
    Form1 &f = windowWithRows(fx, {"/a.txt", "/b.txt", "/c.txt"});
    ui(f).ListView1->setFocus();
    // The click selects row 2; Delete with Shift held still removes it, so the modifier does not
    // block the key.
    QTest::mouseClick(ui(f).ListView1->viewport(), Qt::LeftButton, {}, rowCenter(f, 2));
    QTest::keyClick(ui(f).ListView1, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(rowsOf(f.fileList()), QStringList({"/a.txt", "/c.txt"}));
    // rowText counts from 1 as well: after the removal /c.txt has moved up to position 2.
    QCOMPARE(f.fileList().rowText(2), QStringLiteral("/c.txt"));
}

void TestMainWindow::doubleClickAnywhereRemovesTheSelectedRow()
{
    WindowFixture fx;
    Form1 &f = windowWithRows(fx, {"/a.txt", "/b.txt", "/c.txt"});
    QTest::mouseClick(ui(f).ListView1->viewport(), Qt::LeftButton, {}, rowCenter(f, 1));
    // On the empty space below the rows: the selected row goes.
    QTest::mouseDClick(ui(f).ListView1->viewport(), Qt::LeftButton, {}, QPoint(100, 150));
    QCOMPARE(rowsOf(f.fileList()), QStringList({"/b.txt", "/c.txt"}));
    // The removal asks for no confirmation.
    QVERIFY(fx.prompts.calls.isEmpty());
}

void TestMainWindow::emptyListIgnoresDeleteAndDoubleClick()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    // Neither the key nor a double-click on an empty list removes anything or reports an error.
    QTest::keyClick(ui(f).ListView1, Qt::Key_Delete);
    QTest::mouseDClick(ui(f).ListView1->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(f.fileList().rowCount(), 0);
    f.fileList().appendRow("/only.txt");  // a row, none selected: nothing to remove
    QTest::keyClick(ui(f).ListView1, Qt::Key_Delete);
    QCOMPARE(f.fileList().rowCount(), 1);
}

void TestMainWindow::clearListEmptiesAThousandRows()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    // A thousand rows are cleared by one click with no confirmation prompt.
    for (int i = 0; i < 1000; ++i)
        f.fileList().appendRow(QStringLiteral("/docs/file%1.txt").arg(i));
    QTest::mouseClick(ui(f).PushButton9, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 0);
    QVERIFY(fx.prompts.calls.isEmpty());
}

void TestMainWindow::busyPointerBlocksEditing()
{
    WindowFixture fx;
    Form1 &f = windowWithRows(fx, {"/a.txt", "/b.txt", "/c.txt"});
    QTest::mouseClick(ui(f).ListView1->viewport(), Qt::LeftButton, {}, rowCenter(f, 2));
    // Busy sets an override cursor, checked here as the wait cursor.
    f.mousePointer().set(MousePointer::Busy);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Delete, double-click and Clear List all do nothing while busy: the three rows stay.
    QTest::keyClick(ui(f).ListView1, Qt::Key_Delete);
    QTest::mouseDClick(ui(f).ListView1->viewport(), Qt::LeftButton, {}, rowCenter(f, 2));
    QTest::mouseClick(ui(f).PushButton9, Qt::LeftButton);
    QCOMPARE(rowsOf(f.fileList()), QStringList({"/a.txt", "/b.txt", "/c.txt"}));
    QTest::mouseMove(ui(f).ListView1->viewport(), rowCenter(f, 3));
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Busy));  // a move leaves the busy pointer
    // Back to Default removes the override cursor, and Delete works again on row 2, still
    // selected.
    f.mousePointer().set(MousePointer::Default);
    QVERIFY(!QApplication::overrideCursor());
    QTest::keyClick(ui(f).ListView1, Qt::Key_Delete);
    QCOMPARE(f.fileList().rowCount(), 2);
}

void TestMainWindow::dragFirstRowDownOneByOne()
{
    WindowFixture fx;
    Form1 &f = windowWithRows(fx, {"A", "B", "C", "D", "E"});
    // Records each rowMoved signal with its two arguments.
    QSignalSpy moves(&f.fileList(), &FileList::rowMoved);
    QWidget *vp = ui(f).ListView1->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, rowCenter(f, 1));
    // Each move onto the next row swaps the dragged row one step: A goes to 2, then 3, then 4.
    for (int p = 2; p <= 4; ++p)
        QTest::mouseMove(vp, rowCenter(f, p));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowCenter(f, 4));
    QCOMPARE(rowsOf(f.fileList()), QStringList({"B", "C", "D", "A", "E"}));
    // The selection follows the dragged row to index 3, which is position 4.
    QCOMPARE(ui(f).ListView1->selectedItems().value(0), ui(f).ListView1->topLevelItem(3));
    // The list tells each step of the move.
    QCOMPARE(moves.size(), 3);
    // Arguments are positions counted from 1: the first step 1 to 2, the last 3 to 4.
    QCOMPARE(moves.at(0), QList<QVariant>({1, 2}));
    QCOMPARE(moves.at(2), QList<QVariant>({3, 4}));
}

void TestMainWindow::fastMoveSwapsWithTheRowUnderThePointer()
{
    WindowFixture fx;
    Form1 &f = windowWithRows(fx, {"A", "B", "C", "D"});
    QWidget *vp = ui(f).ListView1->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, rowCenter(f, 1));
    // One jump from row 1 to row 4 swaps those two and leaves B and C in place; moving on to the
    // empty area below swaps nothing more.
    QTest::mouseMove(vp, rowCenter(f, 4));
    QTest::mouseMove(vp, QPoint(rowCenter(f, 4).x(), 160));  // empty area below the rows
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(rowCenter(f, 4).x(), 160));
    QCOMPARE(rowsOf(f.fileList()), QStringList({"D", "B", "C", "A"}));
}

void TestMainWindow::equalTextsNeverSwap()
{
    WindowFixture fx;
    Form1 &f = windowWithRows(fx, {"/same.txt", "/same.txt", "/other.txt"});
    QWidget *vp = ui(f).ListView1->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, rowCenter(f, 1));
    QTest::mouseMove(vp, rowCenter(f, 2));
    // Rows with the same text do not swap, so moving onto the second /same.txt changes nothing.
    QCOMPARE(rowsOf(f.fileList()), QStringList({"/same.txt", "/same.txt", "/other.txt"}));
    // Moving on to row 3 swaps the dragged row with /other.txt, which ends up first.
    QTest::mouseMove(vp, rowCenter(f, 3));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowCenter(f, 3));
    QCOMPARE(rowsOf(f.fileList()), QStringList({"/other.txt", "/same.txt", "/same.txt"}));
}

// How a press on row 1 ends before the pointer moves over the other rows.
enum class PressEnd { Release, ContextMenu, ContextMenuByKey };
Q_DECLARE_METATYPE(PressEnd)

void TestMainWindow::movesWithoutAPressChangeNothing_data()
{
    QTest::addColumn<PressEnd>("end");
    QTest::newRow("released on the list") << PressEnd::Release;
    // The right button's release goes to the menu, never to the list.
    QTest::newRow("right click opens the menu") << PressEnd::ContextMenu;
    QTest::newRow("the Menu key while pressed") << PressEnd::ContextMenuByKey;
}

void TestMainWindow::movesWithoutAPressChangeNothing()
{
    QFETCH(PressEnd, end);
    WindowFixture fx;
    // With the drag pointer at hand, a press shows it until the gesture ends.
    QVERIFY(QFile::copy(TESTS_SOURCE_DIR "/../app/images/drag.ico", fx.programFolder.path() + "/drag.ico"));
    Form1 &f = windowWithRows(fx, {"A", "B", "C", "D"});
    QWidget *vp = ui(f).ListView1->viewport();
    if (end == PressEnd::Release) {
        // A left click: both press and release reach the list, ending the press at once.
        QTest::mouseClick(vp, Qt::LeftButton, {}, rowCenter(f, 1));
    } else {
        // Sent by hand, not through QTest, whose own record would keep the
        // button held for later tests: its release never comes here.
        QMouseEvent press(QEvent::MouseButtonPress, rowCenter(f, 1), vp->mapToGlobal(rowCenter(f, 1)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QContextMenuEvent menu(end == PressEnd::ContextMenu ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard,
                               rowCenter(f, 1), vp->mapToGlobal(rowCenter(f, 1)));
        QApplication::sendEvent(vp, &menu);
        // Escape closes the menu.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Only the pointer moves, with no button held: hovering to read tool tips.
    for (int p = 2; p <= 4; ++p) {
        // Moves with no button held, sent straight to the viewport.
        QMouseEvent move(QEvent::MouseMove, rowCenter(f, p), vp->mapToGlobal(rowCenter(f, p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    // The rows are unchanged: after the press ended, hovering is not a drag.
    QCOMPARE(rowsOf(f.fileList()), QStringList({"A", "B", "C", "D"}));
    // The gesture ended: the list shows the arrow, not the drag pointer.
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
}

void TestMainWindow::startUpRecordsTheSamplesAndTheButtonLoadsThem()
{
    WindowFixture fx;
    TempTree program;
    fx.environment.programFolder = program.path();
    // Two files in Samples, created before start so start-up finds them.
    const QString a = program.file("Samples/a.txt"), b = program.file("Samples/b.txt");
    Form1 &f = fx.start();
    QVERIFY(fx.prompts.calls.isEmpty());
    // The snapshot stored at start-up decodes with kSampleKey to the sample paths joined by "|", a
    // before b.
    QCOMPARE(ShiftDecode(fx.settings.read(SettingKey::Snapshot), kSampleKey), a + "|" + b);
    // Two clicks with two No answers queued give two messages, yet each sample appears only once
    // in the list.
    fx.prompts.answers << Prompts::Answer::No << Prompts::Answer::No;
    QTest::mouseClick(ui(f).PushButton10, Qt::LeftButton);
    QTest::mouseClick(ui(f).PushButton10, Qt::LeftButton);
    QCOMPARE(rowsOf(f.fileList()), QStringList({a, b}));
    QCOMPARE(fx.prompts.messages().size(), 2);
}

void TestMainWindow::emptySampleFolderRecordedAgainAtEveryStart()
{
    TempTree program;
    // An empty Samples folder: the snapshot is stored, and stored as an empty value.
    program.folder("Samples");
    {
        WindowFixture fx;
        fx.environment.programFolder = program.path();
        fx.start();
        QVERIFY(fx.settings.contains(SettingKey::Snapshot));
        QCOMPARE(fx.settings.read(SettingKey::Snapshot), QString());
    }
    // A file added before the second start is recorded then, because an empty snapshot is taken
    // again.
    const QString later = program.file("Samples/later.txt");
    WindowFixture again;
    again.environment.programFolder = program.path();
    again.start();
    QCOMPARE(ShiftDecode(again.settings.read(SettingKey::Snapshot), kSampleKey), later);
    // Once recorded, the list is kept: a file added afterwards is not.
    program.file("Samples/too-late.txt");
    WindowFixture third;
    third.environment.programFolder = program.path();
    third.start();
    QCOMPARE(ShiftDecode(third.settings.read(SettingKey::Snapshot), kSampleKey), later);
}

void TestMainWindow::failingStartUpStepReportedAndStartUpGoesOn()
{
    WindowFixture fx;
    // A file that is not a cursor makes one start-up step fail; its report is the only message.
    fx.programFolder.file("HAND-M.CUR", "not a cursor at all");
    Form1 &f = fx.start();
    const auto reports = fx.prompts.messages();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0].title, QStringLiteral("Application Error"));
    // The report names the failing step, and the rest of start-up still runs.
    QVERIFY(reports[0].text.startsWith("Invalid picture\r\nin Glyphpress2021/08/31.Form1.Form_Load at line 104\r\r"));
    // The steps after it ran.
    QCOMPARE(f.windowTitle(), QStringLiteral("Glyphpress Software"));
    QVERIFY(!f.windowIcon().isNull());
    QCOMPARE(ui(f).ListView1->headerItem()->text(0), QStringLiteral("TXT File(s)"));
}

void TestMainWindow::homePage_data()
{
    QTest::addColumn<int>("draw");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    // Start-up opens the home page only when the draw is 7 and an address is built in.
    QTest::newRow("a seven opens it") << 7 << "https://glyphpress.example/" << true;
    QTest::newRow("any other draw") << 6 << "https://glyphpress.example/" << false;
    QTest::newRow("the last draw") << 100 << "https://glyphpress.example/" << false;
    QTest::newRow("no address built in") << 7 << "" << false;
}

void TestMainWindow::homePage()
{
    QFETCH(int, draw);
    QFETCH(QString, address);
    QFETCH(bool, opened);
    WindowFixture fx;
    fx.environment.homePage = address;
    // The fixture's draw is replaced so each row decides the outcome.
    fx.environment.draw = [draw] { return draw; };
    fx.start();
    QStringList pages;
    // Collects the text of every openWebPage call.
    for (const auto &c : fx.prompts.calls)
        if (c.kind == "openWebPage")
            pages << c.text;
    QCOMPARE(pages, opened ? QStringList{address} : QStringList{});
    // The program's own draw stays within 1 to 100.
    const auto programDraw = programEnvironment().draw;
    for (int i = 0; i < 50; ++i) {
        const int n = programDraw();
        QVERIFY(n >= 1 && n <= 100);
    }
}

void TestMainWindow::skinFromTheProgramFolder()
{
    WindowFixture fx;
    TempTree program;
    fx.environment.programFolder = program.path();
    // An absolute path in url() is kept as written.
    const QString absolute = program.file("elsewhere/abs.png", "");
    program.file("x/button.png", "");
    // The skin names a relative image, an absolute one and one that does not exist.
    program.file("x/o.cjs", "QPushButton { border-image: url(button.png); }\nQWidget { background: url('" + absolute.toUtf8()
                                + "'); }\nQLabel { image: url(missing.png); }");
    Form1 &f = fx.start();
    QVERIFY(fx.prompts.calls.isEmpty());
    // A relative url() is resolved against the folder holding the skin file and put in double
    // quotes.
    QVERIFY(f.styleSheet().contains("url(\"" + program.path() + "/x/button.png\")"));
    QVERIFY(f.styleSheet().contains("url('" + absolute + "')"));
    QVERIFY(f.styleSheet().contains("image: none"));  // names no regular file
    // Under a skin the options and both frames take the button face colour as their background.
    const QColor face = f.palette().color(QPalette::Button);
    QCOMPARE(ui(f).Option1->palette().color(QPalette::Window), face);
    QCOMPARE(ui(f).Frame3->palette().color(QPalette::Window), face);
    QCOMPARE(ui(f).Frame4->palette().color(QPalette::Window), face);
    // A skin over the size of any style sheet is reported as too large.
    WindowFixture large;
    TempTree largeProgram;
    large.environment.programFolder = largeProgram.path();
    // One byte over 4 MiB, just past the limit.
    largeProgram.file("x/o.cjs", QByteArray(4 * 1024 * 1024 + 1, ' '));
    large.start();
    QCOMPARE(large.prompts.messages().size(), 1);
    QVERIFY2(large.prompts.messages()[0].text.startsWith("File too large\r\n"),
             qPrintable(large.prompts.messages()[0].text));
    // Without the file the window keeps its white.
    WindowFixture plain;
    Form1 &g = plain.start();
    QVERIFY(g.styleSheet().isEmpty());
    QCOMPARE(g.palette().color(QPalette::Window), QColor(Qt::white));
}

void TestMainWindow::fifosNeverHangTheWindow_data()
{
    QTest::addColumn<QString>("fifo");
    QTest::addColumn<QString>("skin");
    // A FIFO named by a skin's url() becomes none in the style sheet instead of being read.
    QTest::newRow("named by the skin's url()") << "x/pipe.png" << "QPushButton { background: url(pipe.png); }";
    // FIFOs in place of the two pointer files.
    QTest::newRow("hand pointer") << "HAND-M.CUR" << "";
    QTest::newRow("drag pointer") << "drag.ico" << "";
}

void TestMainWindow::fifosNeverHangTheWindow()
{
    QFETCH(QString, fifo);
    QFETCH(QString, skin);
    const HangGuard guard(60);
    WindowFixture fx;
    TempTree program;
    fx.environment.programFolder = program.path();
    // Makes a FIFO at the given path inside the program folder.
    QVERIFY(program.fifo(fifo));
    if (!skin.isEmpty())
        program.file("x/o.cjs", skin.toUtf8());
    Form1 &f = fx.start();
    f.fileList().appendRow("/a.txt");
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The first row click reads the drag pointer.
    QTreeWidget *list = ui(f).ListView1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    if (!skin.isEmpty())
        QVERIFY(f.styleSheet().contains("background: none"));
    if (fifo == "HAND-M.CUR")  // not a picture: reported, and start-up went on
        QVERIFY(fx.prompts.messages().value(0).text.startsWith("Invalid picture"));
    else
        QVERIFY(fx.prompts.calls.isEmpty());
}

void TestMainWindow::pointerShowsTheHandOverButtons()
{
    WindowFixture fx;
    QVERIFY(QFile::copy(QStringLiteral(TESTS_SOURCE_DIR "/../app/images/HAND-M.CUR"),
                        fx.programFolder.at("HAND-M.CUR")));
    Form1 &f = windowWithRows(fx, {"/a.txt"});
    QVERIFY(fx.prompts.calls.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Moves without a button held, routed by the window system as a user's are.
    auto moveOver = [&](QWidget *w, QPoint at = QPoint(3, 3)) { QTest::mouseMove(w, at); };
    const QPoint background(f.width() - 3, f.height() - 3);
    moveOver(&f, background);
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Default));
    QVERIFY(!QApplication::overrideCursor());
    moveOver(ui(f).PushButton9);
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Custom));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->hotSpot(), QPoint(9, 0));  // the fingertip, from the file
    QVERIFY(!QApplication::overrideCursor()->pixmap().isNull());
    moveOver(ui(f).Option1);  // no handler: the hand stays
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Custom));
    moveOver(ui(f).Text1);
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Default));
    moveOver(ui(f).PushButton7);
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Custom));
    // A corner of Frame3 away from its children, so the move lands on the frame itself.
    moveOver(ui(f).Frame3, QPoint(ui(f).Frame3->width() - 3, ui(f).Frame3->height() - 3));
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Default));
    // While busy the hourglass stays wherever the pointer goes.
    f.mousePointer().setBusy(true);
    for (QWidget *w : {static_cast<QWidget *>(ui(f).PushButton2), static_cast<QWidget *>(ui(f).Text1), static_cast<QWidget *>(&f)})
        moveOver(w);
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Busy));
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Once busy ends, the next button hover brings the hand back.
    f.mousePointer().setBusy(false);
    moveOver(ui(f).PushButton10);
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Custom));
    moveOver(ui(f).ListView1->viewport(), QPoint(100, 100));
    QCOMPARE(f.mousePointer().value(), int(MousePointer::Default));
}

void TestMainWindow::pointersFollowTheScaleFactor_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QPoint>("hotspot");  // in device pixels, as X11 takes it
    // The pixmap is 32 × ratio pixels, and the hotspot is the one at ratio 1 scaled and rounded: 9
    // × 1.5 = 13.5 gives 14, 9 × 2 gives 18.
    QTest::newRow("hand at 1") << "HAND-M.CUR" << 1.0 << QSize(32, 32) << QPoint(9, 0);
    QTest::newRow("hand at 1.5") << "HAND-M.CUR" << 1.5 << QSize(48, 48) << QPoint(14, 0);
    QTest::newRow("hand at 2") << "HAND-M.CUR" << 2.0 << QSize(64, 64) << QPoint(18, 0);
    QTest::newRow("drag at 1.5") << "drag.ico" << 1.5 << QSize(48, 48) << QPoint(24, 24);
}

void TestMainWindow::pointersFollowTheScaleFactor()
{
    QFETCH(QString, file);
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    QFETCH(QPoint, hotspot);
    // An empty result fails the row.
    const std::optional<QCursor> cursor = loadCursorFile(TESTS_SOURCE_DIR "/../app/images/" + file, ratio);
    QVERIFY(cursor);
    QCOMPARE(cursor->pixmap().size(), pixels);
    QCOMPARE(cursor->pixmap().devicePixelRatio(), ratio);
    // The device-independent size stays 32 × 32 at every ratio.
    QCOMPARE(cursor->pixmap().deviceIndependentSize(), QSizeF(32, 32));  // the same size as everything else
    QCOMPARE(cursor->hotSpot(), hotspot);
}

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
