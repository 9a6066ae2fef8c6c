// What the window shows of a batch's results, and what it tells the
// desktop: the marks and tool tips of the rows, their context menu, and the
// D-Bus traffic (run under dbus-run-session, against stand-in services on a
// connection of their own).
#include "app/DesktopLinks.h"
#include "app/DesktopProgress.h"
#include "app/FileList.h"
#include "app/PngPreview.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <zlib.h>

using namespace glyphpress;

namespace {

// Records what the window hands to the desktop instead of handing it on.
class RecordingLinks : public DesktopLinks {
public:
    using DesktopLinks::DesktopLinks;
    void openFile(const QString &path) override { opened << "file:" + path; }
    void showInFolder(const QStringList &paths) override
    {
        if (callThrough)
            DesktopLinks::showInFolder(paths);
        else
            for (const QString &path : paths)
                opened << "show:" + path;
    }
    void openUrl(const QString &path) override { opened << "url:" + path; }
    QStringList opened;
    bool callThrough = false;
};

// The preview image a tool tip carries; null when it has none.
QImage previewIn(const QString &toolTip)
{
    static const QRegularExpression image(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
    const QRegularExpressionMatch m = image.match(toolTip);
    return m.hasMatch() ? QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG") : QImage();
}

// What an accessibility client reads as a row's description, through the
// list's own accessible interface (the AT-SPI bridge reads the same).
QString accessibleDescriptionOf(QTreeWidget *view, int row)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *cell = table ? table->cellAt(row - 1, 0) : nullptr;
    return cell ? cell->text(QAccessible::Description) : QStringLiteral("(no cell)");
}

// A stand-in file manager: records the items it is asked to show.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

// A stand-in notification service: records each notification and answers
// with its id, or never answers at all.
class NotificationsStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList bodies;
    bool answer = true;
    QList<QDBusMessage> unanswered;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body, const QStringList &,
                const QVariantMap &, int, const QDBusMessage &message)
    {
        bodies << body;
        if (!answer) {
            message.setDelayedReply(true);
            unanswered << message;
        }
        return 7;
    }
};

// Records the LauncherEntry updates sent on the bus.
class LauncherEntryRecorder : public QObject {
    Q_OBJECT

public:
    QList<QVariantMap> updates;
    QStringList uris;

public slots:
    void Update(const QString &uri, const QVariantMap &properties)
    {
        uris << uri;
        updates << properties;
    }
};

}  // namespace

class TestResults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void marksAndToolTipsAfterABatch();
    void rowMenuPerRowState();
    void pagesFromTheWindow_data();
    void pagesFromTheWindow();
    void showInFolderOverTheBus();
    void launcherEntryFollowsABatch();
    void notificationForALongBatchAway_data();
    void notificationForALongBatchAway();
    void notificationServiceThatNeverAnswers();
    void previewBounds_data();
    void previewBounds();
    void previewOpensOnlyARegularFile();

private:
    // Runs a batch of the given texts (name, content) into out/ through the
    // window; returns the window's fixture.
    void runBatch(WindowFixture &fx, const QList<std::pair<QString, QByteArray>> &texts);
    // A connection of its own for the stand-ins; skips without a bus.
    QDBusConnection standInBus();

    TempTree m_temp;
    std::unique_ptr<TempTree> m_work;
};

void TestResults::initTestCase()
{
    SettingsSandbox::setUp();
}

void TestResults::init()
{
    SettingsSandbox::clear();
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    m_work = std::make_unique<TempTree>();
}

void TestResults::runBatch(WindowFixture &fx, const QList<std::pair<QString, QByteArray>> &texts)
{
    Form1 &f = fx.form ? *fx.form : fx.start();
    m_work->folder("out");
    ui(f).Text1->setText(m_work->at("out"));
    f.fileList().clear();
    for (const auto &[name, content] : texts)
        f.fileList().appendRow(m_work->file("in/" + name, content));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
}

QDBusConnection TestResults::standInBus()
{
    if (!sessionBusThere())
        QTest::qSkip("no session bus: run under dbus-run-session", __FILE__, __LINE__);
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-ins"));
}

void TestResults::marksAndToolTipsAfterABatch()
{
    WindowFixture fx;
    // A line of 60,000 characters: a picture about half a million pixels
    // wide, whose preview reads only its top left.
    runBatch(fx, {{"good.txt", "one\ntwo\n"},
                  {"empty.txt", ""},
                  {"gone.txt", "removed afterwards\n"},
                  {"fifo.txt", "a FIFO put in its place\n"},
                  {"wide.txt", QByteArray(60000, 'w') + "\n"}});
    FileList &list = fx.form->fileList();
    const QString out = m_work->at("out");

    // The failed row keeps its warning and reason; it has no PNG.
    QVERIFY(!list.failureOf(2).isEmpty());
    QCOMPARE(list.resultOf(2), QString());
    QCOMPARE(list.resultToolTip(2), QString());

    // Removed, and replaced by a FIFO (never opened): no longer there.
    QVERIFY(QFile::remove(out + "/gone.png"));
    QVERIFY(QFile::remove(out + "/fifo.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(out + "/fifo.png").constData(), 0600), 0);
    // The row no longer shows a PNG: no check mark, no preview, nothing to
    // open; its tool tip and what a screen reader hears say so.
    QTreeWidget *view = ui(*fx.form).ListView1;
    for (int row : {3, 4}) {
        const QString png = out + (row == 3 ? "/gone.png" : "/fifo.png");
        QCOMPARE(list.resultToolTip(row), QString());
        QCOMPARE(list.resultOf(row), QString());
        QCOMPARE(list.goneOf(row), png);
        QTreeWidgetItem *item = view->topLevelItem(row - 1);
        QVERIFY(item->icon(0).isNull());
        QCOMPARE(item->toolTip(0), png + "\nno longer there");
        QCOMPARE(accessibleDescriptionOf(view, row), "PNG no longer there: " + png);
    }
    // The others are heard with their PNG or their reason.
    QCOMPARE(accessibleDescriptionOf(view, 1), "PNG: " + out + "/good.png");
    QCOMPARE(accessibleDescriptionOf(view, 2), "No PNG: " + list.failureOf(2));

    // The others: path, size and a preview, made off the window's thread.
    for (const auto &[row, name] : {std::pair{1, "good.png"}, std::pair{5, "wide.png"}}) {
        const QString png = out + "/" + name;
        QCOMPARE(list.resultOf(row), png);
        QSignalSpy made(&list, &FileList::previewMade);
        QVERIFY2(list.resultToolTip(row).contains("making a preview"), qPrintable(list.resultToolTip(row)));
        QVERIFY(made.wait(20000));
        const QString tip = list.resultToolTip(row);
        const QSize size = QImageReader(png).size();
        QVERIFY2(tip.contains(png), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("%1 \u00d7 %2 pixels").arg(size.width()).arg(size.height())),
                 qPrintable(tip));
        const QImage preview = previewIn(tip);
        QVERIFY(!preview.isNull());
        QVERIFY(preview.width() <= 320);
        if (size.width() <= 320)  // small enough to show whole and unscaled
            QCOMPARE(preview.convertToFormat(QImage::Format_RGBA8888),
                     QImage(png).convertToFormat(QImage::Format_RGBA8888));
    }

    // The next batch starts without marks: a row that fails now shows only
    // its failure.
    runBatch(fx, {{"good.txt", ""}});
    QVERIFY(!list.failureOf(1).isEmpty());
    QCOMPARE(list.resultOf(1), QString());
}

void TestResults::rowMenuPerRowState()
{
    WindowFixture fx;
    runBatch(fx, {{"good.txt", "text\n"}, {"empty.txt", ""}});
    Form1 &f = *fx.form;
    RecordingLinks links;
    f.setDesktopLinks(&links);
    QTreeWidget *view = ui(f).ListView1;
    const QString png = m_work->at("out/good.png");

    // Opens the menu on a row, with the mouse or the keyboard, and returns
    // its entries (enabled ones as they are, disabled ones in brackets).
    auto menuOf = [&](int row, bool keyboard) {
        QTreeWidgetItem *item = view->topLevelItem(row - 1);
        view->setCurrentItem(item);
        view->setFocus();
        if (keyboard) {
            QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            const QPoint at = view->visualItemRect(item).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &event);
        }
        QMenu *menu = view->findChild<QMenu *>("RowMenu");
        QStringList entries;
        if (menu)
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    entries << (a->isEnabled() ? a->text() : "[" + a->text() + "]");
        return std::pair{menu, entries};
    };
    auto close = [](QMenu *menu) {
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const QStringList withPng{"Open PNG", "Show in Folder", "Remove from List", "Preferences..."};
    for (bool keyboard : {false, true}) {
        auto [menu, entries] = menuOf(1, keyboard);
        QVERIFY(menu);
        QCOMPARE(entries, withPng);
        close(menu);
        std::tie(menu, entries) = menuOf(2, keyboard);
        QCOMPARE(entries, QStringList({"Why No PNG?", "Remove from List", "Preferences..."}));
        close(menu);
    }
    // While a batch runs, Remove does nothing, as Delete does.
    f.mousePointer().setBusy(true);
    auto [busyMenu, busyEntries] = menuOf(2, false);
    QCOMPARE(busyEntries, QStringList({"Why No PNG?", "[Remove from List]", "Preferences..."}));
    close(busyMenu);
    f.mousePointer().setBusy(false);

    // Each entry does its part.
    for (const QString &entry : {QStringLiteral("Open PNG"), QStringLiteral("Show in Folder")}) {
        auto [menu, entries] = menuOf(1, false);
        for (QAction *a : menu->actions())
            if (a->text() == entry)
                a->trigger();
        close(menu);
    }
    QCOMPARE(links.opened, QStringList({"file:" + png, "show:" + png}));
    // The reason, from the keyboard: said in a message.
    auto [whyMenu, whyEntries] = menuOf(2, true);
    for (QAction *a : whyMenu->actions())
        if (a->text() == "Why No PNG?")
            a->trigger();
    close(whyMenu);
    QCOMPARE(fx.prompts.messages().last().text, "No PNG for empty.txt: " + f.fileList().failureOf(2) + ".");
    // A PNG removed outside is not offered.
    QVERIFY(QFile::remove(png));
    std::tie(whyMenu, whyEntries) = menuOf(1, true);
    QCOMPARE(whyEntries, QStringList({"Remove from List", "Preferences..."}));
    close(whyMenu);
    QCOMPARE(f.fileList().goneOf(1), png);
    auto [menu, entries] = menuOf(2, false);
    for (QAction *a : menu->actions())
        if (a->text() == "Remove from List")
            a->trigger();
    close(menu);
    QCOMPARE(f.fileList().rowCount(), 1);
    QCOMPARE(f.fileList().rowText(1), m_work->at("in/good.txt"));
}

void TestResults::pagesFromTheWindow_data()
{
    QTest::addColumn<QString>("converters");
    QTest::newRow("one at a time") << "1";
    QTest::newRow("four at once") << "4";
}

void TestResults::pagesFromTheWindow()
{
    // "Pages of at most 10 lines": a long text gives pages, named from the
    // name it claims ("long (2)-1.png" for a second text of the same name),
    // a short one its one PNG; a file listed twice gives one set; a text
    // named like a page takes the next name after the pages. The same names
    // under any number of converters and on a second run; each paged row
    // shows its mark, its first page and how many, opens its first page
    // and shows them all; a single picture taller than 16,000 pixels says
    // that some viewers cannot open it.
    QFETCH(QString, converters);
    SettingsSandbox::store(SettingKey::Converters, converters);
    SettingsSandbox::store(SettingKey::PageLines, "10");
    WindowFixture fx;
    const QByteArray longText = QByteArray("a line of the long text\n").repeated(25);
    for (int run = 1; run <= 2; ++run) {
        runBatch(fx, {{"long.txt", longText},
                      {"b/long.txt", QByteArray("another\n").repeated(12)},
                      {"short.txt", "short\n"},
                      {"long-1.txt", "named like a page\n"},
                      {"long.txt", longText}});
        QCOMPARE(fx.prompts.messages().last().text, QStringLiteral("Done."));
        QStringList names = QDir(m_work->at("out")).entryList(QDir::Files);
        names.sort();
        QCOMPARE(names, QStringList({"long (2)-1.png", "long (2)-2.png", "long-1 (2).png", "long-1.png", "long-2.png",
                                     "long-3.png", "short.png"}));
    }
    FileList &list = fx.form->fileList();
    const QString out = m_work->at("out");
    QCOMPARE(list.resultsOf(1), QStringList({out + "/long-1.png", out + "/long-2.png", out + "/long-3.png"}));
    QCOMPARE(list.resultsOf(5), list.resultsOf(1));
    QCOMPARE(list.resultsOf(2), QStringList({out + "/long (2)-1.png", out + "/long (2)-2.png"}));
    QCOMPARE(list.resultsOf(3), QStringList{out + "/short.png"});
    QCOMPARE(list.resultsOf(4), QStringList{out + "/long-1 (2).png"});
    QTreeWidget *view = ui(*fx.form).ListView1;
    QVERIFY(!view->topLevelItem(0)->icon(0).isNull());
    QCOMPARE(accessibleDescriptionOf(view, 1), "PNG: " + out + "/long-1.png (3 pages)");
    QSignalSpy made(&list, &FileList::previewMade);
    list.resultToolTip(1);
    QVERIFY(made.wait(20000));
    QVERIFY2(list.resultToolTip(1).contains("3 pages; the first:"), qPrintable(list.resultToolTip(1)));
    QVERIFY(!previewIn(list.resultToolTip(1)).isNull());

    RecordingLinks links;
    fx.form->setDesktopLinks(&links);
    view->setCurrentItem(view->topLevelItem(0));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = view->findChild<QMenu *>("RowMenu");
    QVERIFY(menu);
    for (QAction *a : menu->actions())
        if (a->text() == "Open PNG" || a->text() == "Show in Folder")
            a->trigger();
    menu->close();
    QCOMPARE(links.opened, QStringList({"file:" + out + "/long-1.png", "show:" + out + "/long-1.png",
                                        "show:" + out + "/long-2.png", "show:" + out + "/long-3.png"}));

    // Pages off: 2,000 lines make one picture of more than 16,000 pixels.
    SettingsSandbox::store(SettingKey::PageLines, QString());
    WindowFixture unpaged;
    runBatch(unpaged, {{"tall.txt", QByteArray("tall\n").repeated(2000)}});
    QVERIFY(QImageReader(out + "/tall.png").size().height() > 16000);
    FileList &tall = unpaged.form->fileList();
    QSignalSpy tallMade(&tall, &FileList::previewMade);
    tall.resultToolTip(1);
    QVERIFY(tallMade.wait(20000));
    QVERIFY2(tall.resultToolTip(1).contains("some viewers cannot open it. Preferences can cut it into pages."),
             qPrintable(tall.resultToolTip(1)));
}

void TestResults::showInFolderOverTheBus()
{
    QDBusConnection bus = standInBus();
    RecordingLinks links;
    links.callThrough = true;
    const QString png = m_work->file("out/a b.png", "png");
    // No file manager on the bus: the folder itself is opened.
    links.showInFolder({png});
    QTRY_COMPARE(links.opened, QStringList{"url:" + m_work->at("out")});

    FileManagerStandIn fileManager;
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    links.opened.clear();
    links.showInFolder({png});
    QTRY_COMPARE(fileManager.shown, QStringList{QUrl::fromLocalFile(png).toString(QUrl::FullyEncoded)});
    QCOMPARE(links.opened, QStringList());
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

void TestResults::launcherEntryFollowsABatch()
{
    QDBusConnection bus = standInBus();
    LauncherEntryRecorder recorder;
    QVERIFY(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &recorder,
                        SLOT(Update(QString, QVariantMap))));
    WindowFixture fx;
    runBatch(fx, {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}, {"d.txt", "d\n"}});
    // Shown from the start, rising, and cleared at the end.
    QTRY_VERIFY(!recorder.updates.isEmpty() && !recorder.updates.last().value("progress-visible").toBool());
    QVERIFY(recorder.updates.size() >= 3);
    QCOMPARE(recorder.updates.first().value("progress").toDouble(), 0.0);
    double last = 0;
    for (int i = 0; i + 1 < recorder.updates.size(); ++i) {
        QVERIFY(recorder.updates[i].value("progress-visible").toBool());
        QVERIFY(recorder.updates[i].value("progress").toDouble() >= last);
        last = recorder.updates[i].value("progress").toDouble();
    }
    QCOMPARE(last, 1.0);
    for (const QString &uri : recorder.uris)
        QCOMPARE(uri, QStringLiteral("application://org.glyphpress.glyphpress.desktop"));

    // Ten thousand rows: the start, each whole percent once, the end.
    recorder.updates.clear();
    DesktopProgress progress(fx.form.get());
    progress.batchStarted(10000);
    for (int finished = 1; finished <= 10000; ++finished)
        progress.rowsFinished(finished, 10000);
    progress.batchEnded(QString());
    QTRY_COMPARE(recorder.updates.size(), 102);
    QCOMPARE(recorder.updates[1].value("progress").toDouble(), 0.01);
}

void TestResults::notificationForALongBatchAway_data()
{
    QTest::addColumn<bool>("lasting");  // the threshold made 0, else the standard three seconds
    QTest::addColumn<int>("lastsMs");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("sent");
    QTest::newRow("long, window away") << true << 5 << false << 1;
    QTest::newRow("long, window active") << true << 5 << true << 0;
    QTest::newRow("short, window away") << false << 5 << false << 0;
    QTest::newRow("a second is short, window away") << false << 1000 << false << 0;
}

void TestResults::notificationForALongBatchAway()
{
    QFETCH(bool, lasting);
    QFETCH(int, lastsMs);
    QFETCH(bool, active);
    QFETCH(int, sent);
    QDBusConnection bus = standInBus();
    NotificationsStandIn service;
    QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    auto unregister = qScopeGuard([&] {
        bus.unregisterService("org.freedesktop.Notifications");
        bus.unregisterObject("/org/freedesktop/Notifications");
    });

    // The program's window, and another one that is active instead of it.
    QWidget window, other;
    window.show();
    other.show();
    QWidget &focused = active ? window : other;
    focused.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&focused));
    QCOMPARE(window.isActiveWindow(), active);
    DesktopProgress progress(&window);
    if (lasting)
        progress.setNotifyAfter(0);
    progress.batchStarted(2);
    QTest::qWait(lastsMs);
    progress.batchEnded("Done.");
    QTRY_COMPARE(service.bodies.size(), sent);
    if (!sent) {
        QTest::qWait(200);  // nothing comes late either
        QCOMPARE(service.bodies.size(), 0);
        return;
    }
    QCOMPARE(service.bodies, QStringList{"Done."});
    // Clicking it raises the window.
    window.showMinimized();
    QTRY_VERIFY(progress.findChildren<QDBusPendingCallWatcher *>().isEmpty());  // the id has come back
    QDBusMessage clicked =
        QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    clicked << uint(7) << QStringLiteral("default");
    QVERIFY(bus.send(clicked));
    QTRY_VERIFY(!window.isMinimized());
}

void TestResults::notificationServiceThatNeverAnswers()
{
    QDBusConnection bus = standInBus();
    NotificationsStandIn service;
    service.answer = false;
    QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    QWidget window;
    DesktopProgress progress(&window);
    progress.setNotifyAfter(0);
    progress.batchStarted(1);
    QTest::qWait(5);
    progress.batchEnded("Done.");
    // batchEnded returned with the call still in flight: nothing waited.
    QCOMPARE(progress.findChildren<QDBusPendingCallWatcher *>().size(), 1);
    QTRY_COMPARE(service.bodies, QStringList{"Done."});
    QCOMPARE(progress.findChildren<QDBusPendingCallWatcher *>().size(), 1);
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
}

namespace {

// A white 8-bit grey PNG of size, written interlaced (Adam7): the one form
// the preview does not read row by row.
QByteArray interlacedPng(QSize size)
{
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    QByteArray raw;
    for (int pass = 0; pass < 7; ++pass) {
        const int w = (size.width() - start[pass][0] + step[pass][0] - 1) / step[pass][0];
        const int h = (size.height() - start[pass][1] + step[pass][1] - 1) / step[pass][1];
        if (w > 0 && h > 0)
            for (int y = 0; y < h; ++y)
                raw += '\0' + QByteArray(w, '\xff');
    }
    auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        QByteArray crc(4, '\0');
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                     crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 8;   // bits per sample
    header[12] = 1;  // Adam7
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), 9);
    packed.resize(qsizetype(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

}  // namespace

void TestResults::previewBounds_data()
{
    // Rows are read one after another (a 16-bit picture too), so a picture
    // of any size previews; an interlaced one is read whole by Qt, so only
    // up to a bound.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<bool>("previewed");
    QTest::newRow("16-bit, small") << QSize(300, 20) << false << true;
    QTest::newRow("16-bit, over 4096 x 4096 pixels") << QSize(4200, 4100) << false << true;
    QTest::newRow("interlaced, small") << QSize(300, 20) << true << true;
    QTest::newRow("interlaced, over 4096 x 4096 pixels: its size only") << QSize(4200, 4100) << true << false;
}

void TestResults::previewBounds()
{
    QFETCH(QSize, size);
    QFETCH(bool, interlaced);
    QFETCH(bool, previewed);
    const QString png = m_work->at("deep.png");
    if (interlaced) {
        QFile file(png);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(interlacedPng(size)) > 0);
    } else {
        QImage picture(size, QImage::Format_Grayscale16);
        picture.fill(Qt::white);
        QVERIFY(picture.save(png, "PNG"));
    }
    const std::optional<FileStamp> stamp = stampOf(png);
    QVERIFY(stamp);
    const PngPreview preview = readPngPreview(png, *stamp, 320);
    QVERIFY(preview.there);
    QCOMPARE(QSize(preview.width, preview.height), size);
    QCOMPARE(!preview.image.isNull(), previewed);
    if (previewed)
        QCOMPARE(preview.image.pixelColor(0, 0), QColor(Qt::white));
}

void TestResults::previewOpensOnlyARegularFile()
{
    // A FIFO whose stamp is given as the PNG's: the stamp alone would let
    // it be opened, and the open would wait for a writer for ever.
    const HangGuard guard(30);
    const QString fifo = m_work->at("fifo.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    const FileStamp stamp{st.st_dev, st.st_ino, st.st_size,
                          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    const PngPreview preview = readPngPreview(fifo, stamp, 320);
    QVERIFY(!preview.there);
    QVERIFY(preview.image.isNull());
}

QTEST_MAIN(TestResults)
#include "TestResults.moc"
