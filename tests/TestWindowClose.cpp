#include "app/ProgressBar.h"
#include "convert/BatchDriver.h"
#include "tests/support/Processes.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace glyphpress;

// Closing the window ends the program at once, in the middle of a batch or
// of a folder walk. (A suite of its own: closing tells the application's
// event loops to exit, and Qt keeps every later event loop of the process
// from running.)
class TestWindowClose : public QObject {
    Q_OBJECT

private slots:
    void closingDuringABatch();
    void closingDuringAScan();
};

void TestWindowClose::closingDuringABatch()
{
    SettingsSandbox::setUp();
    TempTree temp;
    TempTree work;
    qputenv("TEMP", temp.path().toLocal8Bit());
    // A text long enough that the real converter is still drawing it when the
    // window closes.
    const QByteArray text = LongText();
    const QString firstPath = work.file("first.txt", text), secondPath = work.file("second.txt");

    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(work.path());
    f.fileList().appendRow(firstPath);
    f.fileList().appendRow(secondPath);
    // The window closes once the converter has begun writing first.png.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        if (!QDir(work.path()).entryList({".first.png.*"}, QDir::Files | QDir::Hidden).isEmpty()) {
            watch.stop();
            f.close();
        }
    });
    watch.start(20);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);

    QVERIFY(!watch.isActive());  // the close came during the conversion
    QVERIFY(fx.prompts.messages().isEmpty());  // no "Done."
    QVERIFY(!f.batch().converting());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The running converter was ended with the window: it is gone and left
    // neither its temporary file nor a PNG; the next row never started.
    QVERIFY(!ProcessNaming(firstPath));
    QTest::qWait(500);
    QStringList left = QDir(work.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, QStringList({"first.txt", "second.txt"}));
}

void TestWindowClose::closingDuringAScan()
{
    TempTree tree;
    for (int i = 0; i < 40; ++i)
        tree.file(QStringLiteral("d%1/e/f.txt").arg(i));
    WindowFixture fx;
    Form1 &f = fx.start();
    fx.prompts.inputs << "txt" << tree.path();
    // The window closes during the walk's first yield.
    QTimer::singleShot(0, &f, [&] { f.close(); });
    QTest::mouseClick(ui(f).PushButton4, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 0);  // the walk stopped; nothing was listed
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TestWindowClose)
#include "TestWindowClose.moc"
