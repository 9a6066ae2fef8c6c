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
    SettingsSandbox::store(SettingKey::Converters, "4");
    TempTree temp;
    TempTree work;
    qputenv("TEMP", temp.path().toLocal8Bit());
    // Texts long enough that the real converters are still drawing them when
    // the window closes, four at once.
    const QByteArray text = longText();
    QStringList sources;
    for (int i = 1; i <= 5; ++i)
        sources << work.file(QStringLiteral("long%1.txt").arg(i), text);

    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(work.path());
    for (const QString &source : sources)
        f.fileList().appendRow(source);
    // The window closes once the four converters have begun writing.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        if (QDir(work.path()).entryList({".long*.png.*"}, QDir::Files | QDir::Hidden).size() == 4) {
            watch.stop();
            f.close();
        }
    });
    watch.start(20);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);

    QVERIFY(!watch.isActive());                // the close came during the conversions
    QVERIFY(fx.prompts.messages().isEmpty());  // no "Done."
    QVERIFY(!f.batch().converting());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The running converters were ended with the window: they are gone and
    // left neither temporary files nor PNGs; the fifth row never started.
    QVERIFY(!processNaming(temp.path()));  // no converter of the batch
    QTest::qWait(500);
    QStringList left = QDir(work.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, QStringList({"long1.txt", "long2.txt", "long3.txt", "long4.txt", "long5.txt"}));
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
