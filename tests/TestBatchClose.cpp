#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace glyphpress;

// Closing the window in the middle of a batch ends it at once. (A suite of
// its own: closing tells the application's event loops to exit.)
class TestBatchClose : public QObject {
    Q_OBJECT

private slots:
    void closingDuringABatch();
};

void TestBatchClose::closingDuringABatch()
{
    WindowFixture::setUpStore();
    QTemporaryDir temp, work;
    qputenv("TEMP", temp.path().toLocal8Bit());
    QByteArray big;
    for (int i = 0; i < 60000; ++i)
        big += "2026-12-13 01:00:00 INFO a line of a long log, number " + QByteArray::number(i) + "\n";
    const QString bigPath = work.filePath("big.txt"), smallPath = work.filePath("small.txt");
    QFile b(bigPath), s(smallPath);
    QVERIFY(b.open(QIODevice::WriteOnly) && s.open(QIODevice::WriteOnly));
    b.write(big);
    s.write("small\n");
    b.close();
    s.close();

    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(work.path());
    f.AddRow(bigPath);
    f.AddRow(smallPath);
    QTimer::singleShot(150, &f, [&] { f.close(); });
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);

    QVERIFY(fx.prompts.messages().isEmpty());  // no "Done."
    QVERIFY(!f.batch().converting());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The conversion that was running finishes its file; the next never starts.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work.filePath("big.png")), 30000);
    QFile png(work.filePath("big.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QCOMPARE(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    QVERIFY(png.seek(png.size() - 8));
    QCOMPARE(png.read(4), QByteArray("IEND"));  // complete, not cut off
    QVERIFY(!QFile::exists(work.filePath("small.png")));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary file left
}

QTEST_MAIN(TestBatchClose)
#include "TestBatchClose.moc"
