#include "ProgressBar.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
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
    // A converter that takes a second per file, so the window closes while
    // the first one runs.
    const QByteArray slowConverter = "#!/bin/sh\nsleep 1\ncp \"$1\" \"$2.part\" && mv \"$2.part\" \"$2\"\n";
    const QString firstPath = work.filePath("first.txt"), secondPath = work.filePath("second.txt");
    for (const QString &p : {firstPath, secondPath}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("text\n");
    }

    WindowFixture fx;
    Form1 &f = fx.start();
    f.batch().setConverterSource([&] { return slowConverter; });
    f.Text1->setText(work.path());
    f.AddRow(firstPath);
    f.AddRow(secondPath);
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
    QVERIFY(!QFile::exists(work.filePath("first.png")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work.filePath("first.png")), 10000);
    QFile png(work.filePath("first.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QCOMPARE(png.readAll(), QByteArray("text\n"));
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(work.filePath("second.png")));
}

QTEST_MAIN(TestBatchClose)
#include "TestBatchClose.moc"
