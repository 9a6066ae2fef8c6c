// The look of the PNGs: the settings keys to the converter's arguments, the
// preferences dialog and its preview, and a batch with a look through the
// real window.
#include "app/PreferencesDialog.h"
#include "convert/ConverterLook.h"
#include "renderer/ExitStatus.h"
#include "tests/support/Palettes.h"
#include "tests/support/Processes.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace glyphpress;

using KeyValues = QList<std::pair<SettingKey, QString>>;
// Registers the pair list so it can be a QtTest data column read with QFETCH.
Q_DECLARE_METATYPE(KeyValues)

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keysToConverterArguments_data();
    void keysToConverterArguments();
    void lookSurvivesTheSettings();
    void rangesAgreeEverywhere_data();
    void rangesAgreeEverywhere();
    void dialogControlsWriteTheKeys();
    void previewFollowsTheChoices();
    void hangingConverterHoldsUpNothing();
    void ctrlCommaAndTheMenuOpenTheDialog();
    void readableUnderADarkPalette();
    void batchDrawsWithTheLook();
    void signalRemovesThePreview();
    void badValueReportedOnceAndReplaced_data();
    void badValueReportedOnceAndReplaced();

private:
    // Replaced by init before each test, so every test gets a new work tree and the previous one
    // is destroyed.
    std::unique_ptr<TempTree> m_work;
    // One temporary tree for the whole suite, set as TEMP before every test.
    TempTree m_temp;
};

// Sets up the settings sandbox once, before any test; init empties it again before each one.
void TestPreferences::initTestCase()
{
    SettingsSandbox::setUp();
}

// Before each test the settings are emptied, TEMP points at the suite's tree, and a new work tree
// replaces the last.
void TestPreferences::init()
{
    SettingsSandbox::clear();
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    m_work = std::make_unique<TempTree>();
}

void TestPreferences::keysToConverterArguments_data()
{
    QTest::addColumn<KeyValues>("values");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("bad");
    using K = SettingKey;
    QTest::newRow("standard look: the bare call") << KeyValues{} << QStringList() << QStringList();
    // With no keys, or only standard values spelled out, the converter gets no look options at
    // all.
    QTest::newRow("standard values written out")
        << KeyValues{{K::Size, "10"}, {K::Foreground, "#000000"}, {K::Background, "#FFFFFF"}, {K::Grey, "False"}}
        << QStringList() << QStringList();
    QTest::newRow("face") << KeyValues{{K::Face, "DejaVu Sans Mono"}} << QStringList{"--family=DejaVu Sans Mono"}
                          << QStringList();
    QTest::newRow("size") << KeyValues{{K::Size, "12"}} << QStringList{"--size=12"} << QStringList();
    QTest::newRow("face and size") << KeyValues{{K::Face, "DejaVu Sans Mono"}, {K::Size, "10.5"}}
                                   << QStringList{"--family=DejaVu Sans Mono", "--size=10.5"} << QStringList();
    // Colours are passed lower-cased, and "transparent" is passed as the word.
    QTest::newRow("colours") << KeyValues{{K::Foreground, "#FF0000"}, {K::Background, "transparent"}}
                             << QStringList{"--foreground=#ff0000", "--background=transparent"} << QStringList();
    QTest::newRow("margin") << KeyValues{{K::Margin, "4"}} << QStringList{"--margin=4"} << QStringList();
    // A margin of 0 is still passed explicitly.
    QTest::newRow("margin 0") << KeyValues{{K::Margin, "0"}} << QStringList{"--margin=0"} << QStringList();
    // Columns alone bring word wrapping with them, while a Wrap key without Columns adds nothing.
    QTest::newRow("columns: words") << KeyValues{{K::Columns, "80"}} << QStringList{"--columns=80", "--wrap=word"}
                                    << QStringList();
    QTest::newRow("columns: characters") << KeyValues{{K::Columns, "60"}, {K::Wrap, "char"}}
                                         << QStringList{"--columns=60", "--wrap=char"} << QStringList();
    QTest::newRow("wrap without columns") << KeyValues{{K::Wrap, "char"}} << QStringList() << QStringList();
    QTest::newRow("grey") << KeyValues{{K::Grey, "True"}} << QStringList{"--grey"} << QStringList();
    // Grey is passed only with the standard foreground; against a red one it is dropped and the
    // colour kept.
    QTest::newRow("grey over a coloured text: left out") << KeyValues{{K::Grey, "True"}, {K::Foreground, "#ff0000"}}
                                                         << QStringList{"--foreground=#ff0000"} << QStringList();
    // Each bad key falls back to its standard and is named once; the names come in a fixed order,
    // Face first, not in the order they were written.
    QTest::newRow("bad values: standard instead, each told")
        << KeyValues{{K::Size, "0"},    {K::Foreground, "red"}, {K::Background, "#12345"}, {K::Margin, "-3"},
                     {K::Columns, "x"}, {K::Wrap, "line"},      {K::Grey, "maybe"},        {K::Face, "Mono\tSans"}}
        << QStringList()
        << QStringList{"Face", "Size", "Foreground", "Background", "Margin", "Columns", "Wrap", "Grey"};
    // 10000 points parses as a number but is above the size's upper bound, so it counts as bad.
    QTest::newRow("a size of 10,000 points") << KeyValues{{K::Size, "10000"}} << QStringList() << QStringList{"Size"};
    // Passed as it is: a family whose name ends in a number is one.
    QTest::newRow("a face ending in a number")
        << KeyValues{{K::Face, "Code 128"}} << QStringList{"--family=Code 128"} << QStringList();
    // Each value as the converter would take it: a plain decimal size of at
    // least a pixel, a face name of a family's length, each key's upper bound.
    QTest::newRow("a size with an exponent") << KeyValues{{K::Size, "1e-7"}} << QStringList() << QStringList{"Size"};
    QTest::newRow("a size under a pixel") << KeyValues{{K::Size, "0.001"}} << QStringList() << QStringList{"Size"};
    // 0.75 is accepted and passed as written, while 0.001 and 1e-7 above are refused.
    QTest::newRow("the least size") << KeyValues{{K::Size, "0.75"}} << QStringList{"--size=0.75"} << QStringList();
    QTest::newRow("a face of 300 characters")
        << KeyValues{{K::Face, QString(300, 'F')}} << QStringList() << QStringList{"Face"};
    QTest::newRow("the largest margin") << KeyValues{{K::Margin, "10000"}} << QStringList{"--margin=10000"}
                                        << QStringList();
    // Margin and Columns accept their upper bound itself and refuse one more.
    QTest::newRow("a margin over 10000") << KeyValues{{K::Margin, "10001"}} << QStringList() << QStringList{"Margin"};
    QTest::newRow("the most columns") << KeyValues{{K::Columns, "1000000"}}
                                      << QStringList{"--columns=1000000", "--wrap=word"} << QStringList();
    QTest::newRow("columns over 1000000")
        << KeyValues{{K::Columns, "1000001"}} << QStringList() << QStringList{"Columns"};
}

void TestPreferences::keysToConverterArguments()
{
    QFETCH(KeyValues, values);
    QFETCH(QStringList, options);
    QFETCH(QStringList, bad);
    // init emptied the store, so only this row's keys are set.
    SettingsStore settings;
    for (const auto &[key, value] : values)
        settings.write(key, value);
    // readConverterLook builds the look and collects the keys it had to replace; converterOptions
    // then turns only non-standard values into options.
    const LookReading reading = readConverterLook(settings);
    QCOMPARE(converterOptions(reading.look), options);
    QCOMPARE(reading.badKeys, bad);
}

void TestPreferences::lookSurvivesTheSettings()
{
    // Written and read again: the same look; the standard one leaves every
    // key empty.
    ConverterLook look;
    look.face = "DejaVu Sans Mono";
    look.size = 13.5;
    look.foreground = "#404040";
    look.background = "transparent";
    look.margin = 7;
    look.columns = 72;
    look.wrapWords = false;
    look.grey = true;
    look.pageLines = 100;
    look.lineNumbers = true;
    look.tabWidth = 4;
    SettingsStore settings;
    writeConverterLook(settings, look);
    // Every field, the page options among them, must come back equal after a write and a read.
    QCOMPARE(readConverterLook(settings).look, look);
    // The last three options are tab width, line numbers and page lines, in that order.
    QCOMPARE(converterOptions(look).mid(converterOptions(look).size() - 3),
             QStringList({"--tab-width=4", "--line-numbers", "--page-lines=100"}));
    // Writing the standard look clears each key instead of storing its standard value.
    writeConverterLook(settings, ConverterLook());
    for (SettingKey key : {SettingKey::Face, SettingKey::Size, SettingKey::Foreground, SettingKey::Background,
                           SettingKey::Margin, SettingKey::Columns, SettingKey::Wrap, SettingKey::Grey,
                           SettingKey::PageLines, SettingKey::LineNumbers, SettingKey::TabWidth})
        QCOMPARE(settings.read(key), QString());
    // Values out of their ranges are bad keys, their standard kept.
    settings.write(SettingKey::PageLines, "-5");
    settings.write(SettingKey::TabWidth, "17");
    settings.write(SettingKey::LineNumbers, "maybe");
    // Bad keys are listed in the reader's own order, PageLines, LineNumbers, TabWidth, not the
    // order written, and the look stays standard.
    const LookReading bad = readConverterLook(settings);
    QCOMPARE(bad.badKeys, QStringList({"PageLines", "LineNumbers", "TabWidth"}));
    QCOMPARE(bad.look, ConverterLook());
}

void TestPreferences::rangesAgreeEverywhere_data()
{
    // Each look option's upper bound, written once: the converter takes it,
    // refuses one more and tells it in its help (but for the margin's, told
    // in the message that refuses one), the settings reader keeps it and
    // refuses one more, and the dialog's control ends there.
    QTest::addColumn<SettingKey>("key");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("control");
    QTest::addColumn<qint64>("most");
    QTest::newRow("columns") << SettingKey::Columns << "--columns"
                             << "columnsBox" << qint64(look::kColumns.most);
    QTest::newRow("tab width") << SettingKey::TabWidth << "--tab-width"
                               << "tabWidthBox" << qint64(look::kTabWidth.most);
    QTest::newRow("page lines") << SettingKey::PageLines << "--page-lines"
                                << "pageLinesBox" << qint64(look::kPageLines.most);
    QTest::newRow("margin") << SettingKey::Margin << "--margin"
                            << "marginBox" << qint64(look::kMostMargin);
    // The size's bound is in points and its control is a QDoubleSpinBox; the other controls are
    // integer spin boxes.
    QTest::newRow("size") << SettingKey::Size << "--size"
                          << "sizeBox" << qint64(look::kMostPoints);
}

void TestPreferences::rangesAgreeEverywhere()
{
    QFETCH(SettingKey, key);
    QFETCH(QString, option);
    QFETCH(QString, control);
    QFETCH(qint64, most);
    TempTree dir;
    const QString text = dir.file("a.txt", "a\n");
    // At the bound the converter exits 0 and the reader reports no bad key; one over, the
    // converter exits with BadOption and the reader names the key.
    for (const qint64 value : {most, most + 1}) {
        const QString setting = QString::number(value);
        // "--" ends the options, so the two paths are never read as options.
        const int status = runProcess(RASTERLINE_PATH, {option + "=" + setting, "--", text, dir.at("a.png")}).exitCode;
        QCOMPARE(status, value == most ? 0 : int(rasterline::ExitStatus::BadOption));
        SettingsStore settings;
        settings.write(key, setting);
        QCOMPARE(readConverterLook(settings).badKeys.isEmpty(), value == most);
    }
    // The converter's help tells the same bound.
    const QList<QByteArray> help = runProcess(RASTERLINE_PATH, {"--help"}).out.split('\n');
    // A help line for an option starts with two spaces and the option, followed by '=' or a space.
    const auto line = std::find_if(help.begin(), help.end(), [&](const QByteArray &l) {
        return l.startsWith("  " + option.toUtf8() + "=") || l.startsWith("  " + option.toUtf8() + " ");
    });
    // The margin's bound is not in the help, so only the other options are looked for there.
    if (option != "--margin")
        QVERIFY2(line != help.end() && line->contains(" " + QByteArray::number(most)), qPrintable(option));
    ScriptedPrompts prompts;
    SettingsStore settings;
    PreferencesDialog dialog(prompts, settings, {}, QString());
    // The control is tried as an integer spin box first, then as a QDoubleSpinBox.
    if (auto *whole = dialog.findChild<QSpinBox *>(control))
        QCOMPARE(qint64(whole->maximum()), most);
    else
        QCOMPARE(qint64(dialog.findChild<QDoubleSpinBox *>(control)->maximum()), most);
}

void TestPreferences::dialogControlsWriteTheKeys()
{
    ScriptedPrompts prompts;
    SettingsStore settings;
    PreferencesDialog dialog(prompts, settings, {}, QString());
    auto *size = dialog.findChild<QDoubleSpinBox *>("sizeBox");
    auto *transparent = dialog.findChild<QCheckBox *>("transparentBox");
    auto *margin = dialog.findChild<QSpinBox *>("marginBox");
    auto *wrap = dialog.findChild<QCheckBox *>("wrapBox");
    auto *columns = dialog.findChild<QSpinBox *>("columnsBox");
    auto *wrapMode = dialog.findChild<QComboBox *>("wrapModeBox");
    auto *grey = dialog.findChild<QCheckBox *>("greyBox");
    auto *face = dialog.findChild<QComboBox *>("faceBox");
    auto *pages = dialog.findChild<QCheckBox *>("pagesBox");
    auto *pageLines = dialog.findChild<QSpinBox *>("pageLinesBox");
    auto *lineNumbers = dialog.findChild<QCheckBox *>("lineNumbersBox");
    auto *tabWidth = dialog.findChild<QSpinBox *>("tabWidthBox");
    // A missing object name fails here instead of crashing further down.
    QVERIFY(size && transparent && margin && wrap && columns && wrapMode && grey && face && pages && pageLines
            && lineNumbers && tabWidth);
    // Off by default: one picture, no numbers, tabs of 8.
    QVERIFY(!pages->isChecked() && !pageLines->isEnabled() && !lineNumbers->isChecked());
    QCOMPARE(tabWidth->value(), 8);
    // Every control that takes the focus is heard by a name, buttons and
    // check boxes among them; the colour buttons also say their colour.
    for (QWidget *w : dialog.findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(&dialog) && !w->objectName().startsWith("qt_"))
            QVERIFY2(!QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty(),
                     qPrintable(w->objectName()));
    // Reads the accessible description of the named button.
    auto described = [&](const char *button) {
        return QAccessible::queryAccessibleInterface(dialog.findChild<QPushButton *>(button))
            ->text(QAccessible::Description);
    };
    // A colour with a known name is described by its hex and its name.
    QCOMPARE(described("foregroundButton"), QStringLiteral("#000000 (black)"));
    QCOMPARE(described("backgroundButton"), QStringLiteral("#ffffff (white)"));

    size->setValue(14);
    // The scripted prompts answer the next colour question with this value.
    prompts.inputs << "#204080";
    QTest::mouseClick(dialog.findChild<QPushButton *>("foregroundButton"), Qt::LeftButton);
    // The click asks for a colour, offering the current foreground as the default.
    QCOMPARE(prompts.calls.last().kind, QStringLiteral("colour"));
    QCOMPARE(prompts.calls.last().defaultAnswer, QStringLiteral("#000000"));
    // A colour without a name is described by its hex alone.
    QCOMPARE(described("foregroundButton"), QStringLiteral("#204080"));
    transparent->setChecked(true);
    margin->setValue(6);
    wrap->setChecked(true);
    columns->setValue(60);
    // Index 1 of the wrap mode is character wrapping, stored as "char".
    wrapMode->setCurrentIndex(1);
    QVERIFY(!grey->isEnabled());  // a blue text cannot be grey
    const int fixedFace = face->findData("DejaVu Sans Mono");
    // findData gives -1 for a missing family; requiring more than 0 also rules out the first
    // entry.
    QVERIFY(fixedFace > 0);
    face->setCurrentIndex(fixedFace);
    pages->setChecked(true);
    QVERIFY(pageLines->isEnabled());
    pageLines->setValue(100);
    lineNumbers->setChecked(true);
    tabWidth->setValue(4);
    dialog.accept();
    // Grey stays empty because greyBox was disabled by the blue foreground.
    const QList<std::pair<SettingKey, QString>> expected{{SettingKey::Face, "DejaVu Sans Mono"},
                                                         {SettingKey::Size, "14"},
                                                         {SettingKey::Foreground, "#204080"},
                                                         {SettingKey::Background, "transparent"},
                                                         {SettingKey::Margin, "6"},
                                                         {SettingKey::Columns, "60"},
                                                         {SettingKey::Wrap, "char"},
                                                         {SettingKey::Grey, QString()},
                                                         {SettingKey::PageLines, "100"},
                                                         {SettingKey::LineNumbers, "True"},
                                                         {SettingKey::TabWidth, "4"}};
    for (const auto &[key, value] : expected)
        QCOMPARE(settings.read(key), value);

    // "Standard Look" puts every control back; saved, every key is empty.
    PreferencesDialog again(prompts, settings, {}, QString());
    QCOMPARE(again.look().size, 14.0);
    QTest::mouseClick(again.findChild<QPushButton *>("standardButton"), Qt::LeftButton);
    QCOMPARE(again.look(), ConverterLook());
    again.accept();
    // Accepting the standard look empties the keys set before.
    QCOMPARE(settings.read(SettingKey::Size), QString());
    QCOMPARE(settings.read(SettingKey::Foreground), QString());

    // Cancel keeps nothing of what was changed; OK without a change leaves
    // the settings file as it was (each write rewrites it whole).
    auto stamp = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(settings.fileName()).constData(), &st);
        // Inode and modification time change whenever the file is rewritten, so an equal tuple
        // means nothing was written.
        return std::tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto before = stamp();
    PreferencesDialog cancelled(prompts, settings, {}, QString());
    cancelled.findChild<QDoubleSpinBox *>("sizeBox")->setValue(20);
    // reject drops the changed size, so the key stays empty.
    cancelled.reject();
    QCOMPARE(settings.read(SettingKey::Size), QString());
    PreferencesDialog unchanged(prompts, settings, {}, QString());
    unchanged.accept();
    // OK with no change must leave the file untouched.
    QCOMPARE(stamp(), before);
}

void TestPreferences::previewFollowsTheChoices()
{
    ScriptedPrompts prompts;
    SettingsStore settings;
    const QString row = m_work->file("row.txt", "first line of the row's file\nsecond\n");
    // The third argument supplies the converter's path; the row's file gives the preview its text.
    PreferencesDialog dialog(
        prompts, settings, [] { return QStringLiteral(RASTERLINE_PATH); }, row);
    QVERIFY(dialog.previewText().contains("first line of the row's file\nsecond"));
    QSignalSpy shown(&dialog, &PreferencesDialog::previewShown);
    // The first preview is drawn without any change, and may take up to 20 seconds.
    QVERIFY(shown.wait(20000));
    auto *preview = dialog.findChild<QLabel *>("previewLabel");
    const QImage standard = preview->pixmap().toImage();
    QVERIFY(!standard.isNull());
    // The converter's own picture of the text: the same as drawn by hand.
    const QString reference = m_work->at("reference.png");
    // The converter run with --text on the same preview text must give exactly the pixels the
    // dialog shows.
    QCOMPARE(runProcess(RASTERLINE_PATH, {"--text=" + dialog.previewText(), "--", reference}).exitCode, 0);
    QCOMPARE(standard.convertToFormat(QImage::Format_ARGB32), QImage(reference).convertToFormat(QImage::Format_ARGB32));

    // A larger size and a colour: a larger picture, in that colour.
    dialog.findChild<QDoubleSpinBox *>("sizeBox")->setValue(20);
    prompts.inputs << "#ff0000";
    QTest::mouseClick(dialog.findChild<QPushButton *>("backgroundButton"), Qt::LeftButton);
    // QTRY waits through the redraw: a size of 20 must make the picture more than one and a half
    // times as tall.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull() && preview->pixmap().height() > standard.height() * 3 / 2,
                             20000);
    // The top-left pixel must take the new background colour.
    QCOMPARE(preview->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
}

void TestPreferences::hangingConverterHoldsUpNothing()
{
    // A converter that never ends: every change starts a drawing and ends the
    // one before; closing the dialog ends the last. Nothing here waits.
    const QString hanging = m_work->file("hanging-converter", "#!/bin/sh\nwhile :; do sleep 1; done\n");
    // The script must be executable to be started as the converter.
    QVERIFY(::chmod(hanging.toLocal8Bit().constData(), 0755) == 0);
    ScriptedPrompts prompts;
    SettingsStore settings;
    {
        PreferencesDialog dialog(
            prompts, settings, [&] { return hanging; }, QString());
        dialog.show();
        // Showing the dialog starts the first drawing, found as a process naming the script.
        QTRY_VERIFY(processNaming(hanging));
        auto *size = dialog.findChild<QDoubleSpinBox *>("sizeBox");
        QList<qint64> drawing = processesNaming(hanging);
        QCOMPARE(drawing.size(), 1);
        for (int points : {11, 12, 13}) {
            size->setValue(points);
            // Each change starts a drawing of its own and ends the one before.
            QTRY_VERIFY(processesNaming(hanging).size() == 1 && processesNaming(hanging) != drawing);
            drawing = processesNaming(hanging);
        }
        QVERIFY(dialog.isVisible());
        // The dialog stays usable and keeps the last value although no drawing ever finished.
        QCOMPARE(dialog.look().size, 13.0);
        dialog.accept();
        // A whole number of points is stored without decimals.
        QCOMPARE(settings.read(SettingKey::Size), QStringLiteral("13"));
    }
    // The last drawing is ended only after the dialog is destroyed at the end of the scope.
    QTRY_VERIFY(!processNaming(hanging));
}

void TestPreferences::ctrlCommaAndTheMenuOpenTheDialog()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    // A preview converter is set so the dialog opened below has something to draw with.
    f.setPreviewConverter([] { return QStringLiteral(RASTERLINE_PATH); });
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Ctrl+, on the window opens the dialog as one of its children.
    QTest::keyClick(&f, Qt::Key_Comma, Qt::ControlModifier);
    auto *dialog = f.findChild<PreferencesDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Glyphpress Preferences"));
    QVERIFY(dialog->isVisible());
    dialog->reject();
    // After reject the dialog must leave the window's children, which QTRY allows to happen a
    // little later.
    QTRY_VERIFY(!f.findChild<PreferencesDialog *>());

    // The context menu of the list's empty part.
    QTreeWidget *list = ui(f).ListView1;
    // A point near the bottom of the viewport, below the rows.
    const QPoint empty(10, list->viewport()->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, empty, list->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(list->viewport(), &event);
    auto *menu = list->findChild<QMenu *>("RowMenu");
    QVERIFY(menu);
    // On the empty part the menu holds only the Preferences entry.
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Preferences..."));
    menu->actions().first()->trigger();
    QVERIFY(f.findChild<PreferencesDialog *>());
    // Closed so the menu does not stay open into the next test.
    menu->close();
}

void TestPreferences::readableUnderADarkPalette()
{
    // The dialog takes the desktop's palette, as the window's own controls
    // do: its texts keep their contrast on its background.
    const QPalette before = QApplication::palette();
    // Puts the application palette back on every exit from the test, a failed check included.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(darkPalette());
    WindowFixture fx;
    Form1 &f = fx.start();
    // The preview converter returns an empty path; only the colours are tested here.
    f.setPreviewConverter([] { return QString(); });
    f.showPreferences();
    auto *dialog = f.findChild<PreferencesDialog *>();
    QVERIFY(dialog);
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Only labels and check boxes are measured.
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w))
            continue;
        // Disabled texts keep the theme's own (lower) contrast.
        const QPalette p = w->palette();
        const double ratio = contrast(p.color(QPalette::WindowText), p.color(QPalette::Window));
        // Text against its window colour must reach a contrast ratio of at least 4.5.
        QVERIFY2(ratio >= 4.5, qPrintable(w->objectName() + QStringLiteral(": %1").arg(ratio)));
        // The background must be the dark palette's, not a colour the dialog sets itself.
        QCOMPARE(p.color(QPalette::Window), darkPalette().color(QPalette::Window));
    }
    dialog->reject();
}

void TestPreferences::batchDrawsWithTheLook()
{
    const QByteArray text = "a line of text\nand another\n";
    // The standard look: the very picture of the two-argument call.
    // A look: its size and colours, read from the PNG.
    for (bool withLook : {false, true}) {
        // Each pass starts from empty settings; the second stores a size, two colours and a
        // margin.
        SettingsSandbox::clear();
        if (withLook) {
            SettingsSandbox::store(SettingKey::Size, "20");
            SettingsSandbox::store(SettingKey::Foreground, "#ff0000");
            SettingsSandbox::store(SettingKey::Background, "#0000ff");
            SettingsSandbox::store(SettingKey::Margin, "5");
        }
        WindowFixture fx;
        Form1 &f = fx.start();
        const QString out = m_work->folder(withLook ? "look" : "standard");
        ui(f).Text1->setText(out);
        // A name starting with '-' checks that the file reaches the converter as a path, not as an
        // option.
        f.fileList().appendRow(m_work->file("in/-starts-with-a-dash.txt", text));
        QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
        // The first message must be "Done."; value(0) gives an empty message rather than failing
        // when none came.
        QCOMPARE(fx.prompts.messages().value(0).text, QStringLiteral("Done."));
        const QImage png(out + "/-starts-with-a-dash.png");
        QVERIFY(!png.isNull());
        const QString reference = m_work->at("reference.png");
        // The reference is the converter called with only the input and output paths.
        QCOMPARE(runProcess(RASTERLINE_PATH, {m_work->at("in/-starts-with-a-dash.txt"), reference}).exitCode, 0);
        const QImage plain(reference);
        if (!withLook) {
            // With no look, the batch's PNG must equal that reference pixel for pixel.
            QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), plain.convertToFormat(QImage::Format_ARGB32));
            continue;
        }
        // Size 20 must give a picture more than 1.5 times the standard height.
        QVERIFY(png.height() > plain.height() * 3 / 2);
        // The corner lies in the background, so it must be blue.
        QCOMPARE(png.pixelColor(0, 0), QColor(Qt::blue));
        bool red = false;
        // Some pixel must be exactly the red foreground; the scan stops at the first one.
        for (int y = 0; y < png.height() && !red; ++y)
            for (int x = 0; x < png.width() && !red; ++x)
                red = png.pixelColor(x, y) == QColor(Qt::red);
        QVERIFY(red);
    }
}

void TestPreferences::badValueReportedOnceAndReplaced_data()
{
    QTest::addColumn<KeyValues>("values");
    using K = SettingKey;
    // Values that fail to parse are replaced by their standards before the batch.
    QTest::newRow("values that do not parse") << KeyValues{{K::Size, "huge"}, {K::Foreground, "blue-ish"}};
    QTest::newRow("a size the converter cannot draw") << KeyValues{{K::Size, "1e-7"}};
    // Known only to the converter: asked once, before the rows.
    QTest::newRow("a face that is not installed") << KeyValues{{K::Face, "NoSuchFace"}};
}

void TestPreferences::badValueReportedOnceAndReplaced()
{
    QFETCH(KeyValues, values);
    for (const auto &[key, value] : values)
        SettingsSandbox::store(key, value);
    WindowFixture fx;
    Form1 &f = fx.start();
    const QString out = m_work->folder("out");
    ui(f).Text1->setText(out);
    f.fileList().appendRow(m_work->file("in/a.txt", "a\n"));
    f.fileList().appendRow(m_work->file("in/b.txt", "b\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    // Two rows, yet only two messages: one report for the bad settings and the closing "Done.",
    // never one per row.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].text.startsWith("Type mismatch") && messages[0].text.contains("at line 118"),
             qPrintable(messages[0].text));
    QCOMPARE(messages[1].text, QStringLiteral("Done."));
    // Drawn with the standard look.
    const QString reference = m_work->at("reference.png");
    QCOMPARE(runProcess(RASTERLINE_PATH, {m_work->at("in/a.txt"), reference}).exitCode, 0);
    // The output must be the standard look's picture.
    QCOMPARE(QImage(out + "/a.png").convertToFormat(QImage::Format_ARGB32),
             QImage(reference).convertToFormat(QImage::Format_ARGB32));
}

void TestPreferences::signalRemovesThePreview()
{
    // The program, its preferences open with a preview drawn, is ended by
    // SIGTERM: the preview and its folder go with it.
    TempTree temp;
    // The child is this same test binary; GLYPHPRESS_PREVIEW_CHILD makes main open a dialog
    // instead of running the suite.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GLYPHPRESS_PREVIEW_CHILD", RASTERLINE_PATH);
    // TMPDIR points the child's temporary files into temp, where the check below looks.
    env.insert("TMPDIR", temp.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // The child prints "shown" once the first preview is shown; 30 seconds covers its start-up and
    // the converter's run.
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readAllStandardOutput(), QByteArray("shown\n"));
    const QStringList folders = QDir(temp.path()).entryList({"glyphpress-preview-*"}, QDir::Dirs);
    QCOMPARE(folders.size(), 1);
    // Exactly one preview folder must exist, holding preview.png.
    QVERIFY(QFile::exists(temp.at(folders.first() + "/preview.png")));
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(10000));
    // After SIGTERM the folder and all of its contents, hidden ones included, must be gone.
    QCOMPARE(QDir(temp.path()).entryList({"glyphpress-preview-*"}, QDir::AllEntries | QDir::Hidden), QStringList());

    // A preview converter still drawing is ended with the program.
    const QString hanging = temp.file("hanging-converter", "#!/bin/sh\nexec sleep 300\n");
    QVERIFY(::chmod(hanging.toLocal8Bit().constData(), 0755) == 0);
    // The child's converter is now the hanging script, so its preview never finishes.
    env.insert("GLYPHPRESS_PREVIEW_CHILD", hanging);
    QProcess drawing;
    drawing.setProcessEnvironment(env);
    drawing.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(drawing.waitForStarted());
    // The shell became sleep: found by its parent, the program.
    auto children = [&] {
        // On Linux this /proc file lists a thread's child processes, separated by spaces.
        QFile list(QString("/proc/%1/task/%1/children").arg(drawing.processId()));
        return list.open(QIODevice::ReadOnly) ? QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    // Waits until the converter has been started.
    QTRY_VERIFY_WITH_TIMEOUT(!children().isEmpty(), 20000);
    // The first child is the converter, by now running as sleep.
    const QString converter = children().first();
    QCOMPARE(::kill(pid_t(drawing.processId()), SIGTERM), 0);
    QVERIFY(drawing.waitForFinished(10000));
    // Gone, or a zombie (an empty command line) about to be reaped.
    auto commandLine = [&] {
        QFile file("/proc/" + converter + "/cmdline");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The converter's command line must lose "sleep": an ended process's file cannot be opened,
    // and a zombie's is empty.
    QTRY_VERIFY_WITH_TIMEOUT(!commandLine().contains("sleep"), 10000);
}

// The suite; or, as the child of signalRemovesThePreview, a program whose
// preferences are open with their preview drawn.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A fixed 96 DPI makes point sizes turn into the same pixel sizes on every machine, so the
    // pictures can be compared exactly.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet("GLYPHPRESS_PREVIEW_CHILD")) {
        ScriptedPrompts prompts;
        SettingsStore settings;
        const QString converter = qEnvironmentVariable("GLYPHPRESS_PREVIEW_CHILD");
        PreferencesDialog dialog(
            prompts, settings, [converter] { return converter; }, QString());
        // "shown" is written and flushed at once, since the parent waits for it on the pipe.
        QObject::connect(&dialog, &PreferencesDialog::previewShown, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        });
        dialog.show();
        // The child runs until a signal ends it.
        return app.exec();
    }
    TestPreferences suite;
    // Records this file's path for QtTest's test-data lookups before the suite runs.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "TestPreferences.moc"
