#include "app/ProgressBar.h"
#include "convert/BatchDriver.h"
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
    QTemporaryDir temp;
    TempTree work;
    qputenv("TEMP", temp.path().toLocal8Bit());
    // A converter that takes a second per file, so the window closes while
    // the first one runs.
    const QByteArray slowConverter = "#!/bin/sh\nsleep 1\ncp \"$1\" \"$2.part\" && mv \"$2.part\" \"$2\"\n";
    const QString firstPath = work.file("first.txt"), secondPath = work.file("second.txt");

    WindowFixture fx;
    Form1 &f = fx.start();
    f.batch().setConverterSource([&] { return slowConverter; });
    f.Text1->setText(work.path());
    f.fileList().appendRow(firstPath);
    f.fileList().appendRow(secondPath);
    bool closing = false;
    connect(f.ProgressBar1, &QProgressBar::valueChanged, &f, [&](int v) {
        if (v == 50 && !closing) {
            closing = true;
            QTimer::singleShot(200, &f, [&] { f.close(); });
        }
    });
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);

    QVERIFY(fx.prompts.messages().isEmpty());  // no "Done."
    QVERIFY(!f.batch().converting());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The conversion that was running finishes its file; the next never starts.
    QVERIFY(!QFile::exists(work.at("first.png")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work.at("first.png")), 10000);
    QFile png(work.at("first.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QCOMPARE(png.readAll(), QByteArray("text\n"));
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(work.at("second.png")));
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
    QTest::mouseClick(f.PushButton4, Qt::LeftButton);
    QCOMPARE(f.fileList().rowCount(), 0);  // the walk stopped; nothing was listed
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TestWindowClose)
#include "TestWindowClose.moc"
