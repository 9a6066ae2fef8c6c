#include "FileHelpers.h"
#include "ProgressBar.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace glyphpress;

// "Start Converting To PNG" pressed in the real window, with the embedded
// converter run for real.
class TestBatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptyList();
    void missingFolder_data();
    void missingFolder();
    void besideSourcesIgnoresTheFolder();
    void fourFilesEndToEnd();
    void secondPressIgnored();
    void missingSourceGivesNoPngAndNoMessage();
    void leftoverConverterNeverRuns();
    void stepErrorReportedAndBatchGoesOn();
    void unwritableTemporaryFolderReported();
    void rowsRemovedDuringTheBatchAreSkipped();
    void quotesAndSpacesInNames();

private:
    QString writeText(const QString &name, const QByteArray &text);
    QStringList doneAndOthers(const WindowFixture &fx) const;
    QTemporaryDir m_temp;  // TEMP for the converter
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestBatch::initTestCase()
{
    WindowFixture::setUpStore();
}

void TestBatch::init()
{
    WindowFixture::clearStore();
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    m_work = std::make_unique<QTemporaryDir>();
}

QString TestBatch::writeText(const QString &name, const QByteArray &text)
{
    const QString path = m_work->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    return path;
}

QStringList TestBatch::doneAndOthers(const WindowFixture &fx) const
{
    QStringList texts;
    for (const auto &m : fx.prompts.messages())
        texts << m.text;
    return texts;
}

void TestBatch::emptyList()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("No files added."));
    QCOMPARE(messages[0].title, QStringLiteral("Glyphpress"));
    QCOMPARE(messages[0].icon, Prompts::Icon::None);
    QCOMPARE(f.MousePointer(), 0);
    QCOMPARE(f.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    QVERIFY(!f.batch().converting());
}

void TestBatch::missingFolder_data()
{
    QTest::addColumn<bool>("neitherOption");
    QTest::newRow("Option1") << false;
    QTest::newRow("neither option") << true;
}

void TestBatch::missingFolder()
{
    QFETCH(bool, neitherOption);
    if (neitherOption) {
        WindowFixture::storeValue("Option1", "0");
        WindowFixture::storeValue("Option2", "0");
    }
    WindowFixture fx;
    Form1 &f = fx.start();
    QCOMPARE(f.Option1->isChecked(), !neitherOption);
    const QString source = writeText("a.txt", "a\n");
    f.AddRow(source);
    f.Text1->setText(m_work->filePath("no-such-folder"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Folder does not exist. Please select another folder."}));
    QVERIFY(QDir(m_work->path()).entryList({"*.png"}, QDir::Files).isEmpty());
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBatch::besideSourcesIgnoresTheFolder()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(f.Option2, Qt::LeftButton);
    f.Text1->setText(m_work->filePath("no-such-folder"));
    f.AddRow(writeText("docs/notes.txt", "notes\n"));
    f.AddRow(writeText("docs/more/archive.tar.txt", "archive\n"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(!QImage(m_work->filePath("docs/notes.png")).isNull());
    QVERIFY(!QImage(m_work->filePath("docs/more/archive.tar.png")).isNull());
}

void TestBatch::fourFilesEndToEnd()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QDir(m_work->path()).mkdir("out");
    f.Text1->setText(m_work->filePath("out") + "/");
    const QStringList names = {"one.txt", "two.log", "README", ".hidden"};
    for (const QString &n : names)
        f.AddRow(writeText("in/" + n, "file " + n.toUtf8() + "\n\tsecond line\n"));
    QList<int> values;
    QStringList texts;
    connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        values << v;
        texts << f.ProgressBar1->Text();
        QCOMPARE(f.MousePointer(), v == 0 ? 0 : int(Form1::PointerBusy));
    });
    fx.prompts.onMessage = [&](const ScriptedPrompts::Call &c) {
        QCOMPARE(c.text, QStringLiteral("Done."));
        QCOMPARE(f.ProgressBar1->Value(), 0.0);
        QCOMPARE(f.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    };
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QCOMPARE(values, QList<int>({25, 50, 75, 100, 0}));
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    for (const QString &png : QStringList{"one.png", "two.png", "README.png", ".hidden.png"}) {
        const QImage img(m_work->filePath("out/" + png), "PNG");
        QVERIFY2(!img.isNull(), qPrintable(png));
        QCOMPARE(img.height(), 31);  // two lines
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qRed(img.pixel(x, y)) < 128;
        QVERIFY(ink > 20);
    }
    // The private folder with the converter is gone.
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(f.MousePointer(), 0);
    QVERIFY(!f.batch().converting());
}

void TestBatch::secondPressIgnored()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(m_work->path());
    f.AddRow(writeText("a.txt", "a\n"));
    f.AddRow(writeText("b.txt", "b\n"));
    int presses = 0;
    connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v == 50 && presses++ == 0)
            QTest::mouseClick(f.PushButton2, Qt::LeftButton);  // in the middle of the batch
    });
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QCOMPARE(presses, 1);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(QFile::exists(m_work->filePath("a.png")) && QFile::exists(m_work->filePath("b.png")));
}

void TestBatch::missingSourceGivesNoPngAndNoMessage()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(m_work->path());
    f.AddRow(writeText("a.txt", "a\n"));
    f.AddRow(m_work->filePath("missing.txt"));
    f.AddRow(writeText("c.txt", "c\n"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(QFile::exists(m_work->filePath("a.png")));
    QVERIFY(!QFile::exists(m_work->filePath("missing.png")));
    QVERIFY(QFile::exists(m_work->filePath("c.png")));
}

void TestBatch::leftoverConverterNeverRuns()
{
    // Someone left "converters" in the shared temporary folder.
    const QString marker = m_work->filePath("leftover-ran");
    for (const QString &name : QStringList{"rasterline", "Rasterline.exe"}) {
        QFile f(m_temp.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(m_work->path());
    f.AddRow(writeText("a.txt", "a\n"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QVERIFY(!QFile::exists(marker));
    QVERIFY(!QImage(m_work->filePath("a.png")).isNull());
    QStringList left = QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, QStringList({"Rasterline.exe", "rasterline"}));  // left as they were
    QFile::remove(m_temp.filePath("rasterline"));
    QFile::remove(m_temp.filePath("Rasterline.exe"));
}

void TestBatch::stepErrorReportedAndBatchGoesOn()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(f.Option2, Qt::LeftButton);
    // A folder part beyond position 32,767 overflows the output-name step.
    f.AddRow("/" + QString(33000, 'd') + "/x.txt");
    f.AddRow(writeText("ok.txt", "fine\n"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].title, QStringLiteral("Application Error"));
    QVERIFY(messages[0].text.startsWith(
        "Overflow\r\nin Glyphpress2021/08/31.Form1.PushButton2_Click at line 158\r\rPlease email screenshot"));
    QCOMPARE(messages[1].text, QStringLiteral("Done."));
    QVERIFY(!QImage(m_work->filePath("ok.png")).isNull());
}

void TestBatch::unwritableTemporaryFolderReported()
{
    qputenv("TEMP", m_work->filePath("no/such/temp").toLocal8Bit());
    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(m_work->path());
    f.AddRow(writeText("a.txt", "a\n"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages[0].text.startsWith("Path not found\r\nin Glyphpress2021/08/31.Form1.PushButton2_Click at line 112\r\r"));
    QCOMPARE(messages[1].text, QStringLiteral("Done."));
    QVERIFY(!QFile::exists(m_work->filePath("a.png")));
}

void TestBatch::rowsRemovedDuringTheBatchAreSkipped()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(m_work->path());
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        f.AddRow(writeText(n, "x\n"));
    bool removed = false;
    connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v > 0 && !removed) {
            removed = true;
            delete f.ListView1->topLevelItem(2);  // c.txt goes while a.txt converts
            delete f.ListView1->topLevelItem(1);
        }
    });
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(QFile::exists(m_work->filePath("a.png")));
    QVERIFY(!QFile::exists(m_work->filePath("b.png")) && !QFile::exists(m_work->filePath("c.png")));
}

void TestBatch::quotesAndSpacesInNames()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    f.Text1->setText(m_work->path());
    f.AddRow(writeText("say \"hi\" now.txt", "quoted\n"));
    f.AddRow(writeText("-leading dash.txt", "dash\n"));
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QVERIFY(!QImage(m_work->filePath("say \"hi\" now.png")).isNull());
    QVERIFY(!QImage(m_work->filePath("-leading dash.png")).isNull());
    QCOMPARE(QDir(m_work->path()).entryList({"*.png"}, QDir::Files).size(), 2);
}

QTEST_MAIN(TestBatch)
#include "TestBatch.moc"
