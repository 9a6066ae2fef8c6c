#include "app/FileList.h"
#include "app/ProgressBar.h"
#include "convert/BatchDriver.h"
#include "tests/support/Processes.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "util/posix/UniqueFd.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/xattr.h>

using namespace glyphpress;

Q_DECLARE_METATYPE(glyphpress::BatchTally)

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
    void missingSourceGivesNoPngAndIsCounted();
    void leftoverConverterNeverRuns();
    void staleFoldersOfKilledProgramsRemoved();
    void stepErrorReportedAndBatchGoesOn();
    void noTemporaryFolderServesReported();
    void outputNames_data();
    void outputNames();
    void sameListSameNamesOnEveryRun_data();
    void sameListSameNamesOnEveryRun();
    void failedRowsMarkedUntilTheNextCleanBatch();
    void rowsRemovedDuringTheBatchAreSkipped();
    void everyRowAccountedForWhileReordered_data();
    void everyRowAccountedForWhileReordered();
    void quotesAndSpacesInNames();
    void closingMessage_data();
    void closingMessage();
    void escapeStopsTheBatch();
    void escapeWithNothingRunning();
    void escapeAfterTheLastRowFinished();
    void escapeWithFourConvertersRunning();
    void hangingConverterHoldsUpOnlyItsFamily();
    void converterKilledMidRow();
    void convertersAtOnceAndTheirThreads_data();
    void convertersAtOnceAndTheirThreads();

private:
    QStringList doneAndOthers(const WindowFixture &fx) const;
    TempTree m_temp;  // TEMP for the converter
    std::unique_ptr<TempTree> m_work;
};

void TestBatch::initTestCase()
{
    SettingsSandbox::setUp();
}

void TestBatch::init()
{
    SettingsSandbox::clear();
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    m_work = std::make_unique<TempTree>();
}

// A converter for the batch that answers as the real one does when the
// batch keeps it (--serve), drawing each row with the real converter; the
// shell lines before run ahead of each row's drawing, those drawn after it
// and before its answer, and those after once it is answered, with the
// row's paths in $src and $dst.
QByteArray servingConverter(const QByteArray &before, const QByteArray &drawn = QByteArray(),
                            const QByteArray &after = QByteArray())
{
    return "#!/bin/bash\nopts=()\nfor a in \"$@\"; do [ \"$a\" = --serve ] || opts+=(\"$a\"); done\n"
           "while IFS= read -r -d '' src && IFS= read -r -d '' dst; do\n:\n"
           + before + "\n\"" RASTERLINE_PATH "\" \"${opts[@]}\" -- \"$src\" \"$dst\" 2>/dev/null; st=$?\n:\n" + drawn
           + "\nprintf '%d\\t\\t%d\\n' \"$st\" $((st == 0))\n:\n" + after + "\ndone\n";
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
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("No files added."));
    QCOMPARE(messages[0].title, QStringLiteral("Glyphpress"));
    QCOMPARE(messages[0].icon, Prompts::Icon::None);
    QCOMPARE(f.mousePointer().value(), 0);
    QCOMPARE(ui(f).ProgressBar1->Text(), QStringLiteral("Progress Bar"));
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
        SettingsSandbox::store(SettingKey::Option1, "0");
        SettingsSandbox::store(SettingKey::Option2, "0");
    }
    WindowFixture fx;
    Form1 &f = fx.start();
    QCOMPARE(ui(f).Option1->isChecked(), !neitherOption);
    const QString source = m_work->file("a.txt", "a\n");
    f.fileList().appendRow(source);
    ui(f).Text1->setText(m_work->at("no-such-folder"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Folder does not exist. Please select another folder."}));
    QVERIFY(QDir(m_work->path()).entryList({"*.png"}, QDir::Files).isEmpty());
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBatch::besideSourcesIgnoresTheFolder()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(ui(f).Option2, Qt::LeftButton);
    ui(f).Text1->setText(m_work->at("no-such-folder"));
    f.fileList().appendRow(m_work->file("docs/notes.txt", "notes\n"));
    f.fileList().appendRow(m_work->file("docs/more/archive.tar.txt", "archive\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(!QImage(m_work->at("docs/notes.png")).isNull());
    QVERIFY(!QImage(m_work->at("docs/more/archive.tar.png")).isNull());
}

void TestBatch::fourFilesEndToEnd()
{
    // One converter at a time: the bar shows each row in turn.
    SettingsSandbox::store(SettingKey::Converters, "1");
    WindowFixture fx;
    Form1 &f = fx.start();
    QDir(m_work->path()).mkdir("out");
    ui(f).Text1->setText(m_work->at("out") + "/");
    const QStringList names = {"one.txt", "two.log", "README", ".hidden"};
    for (const QString &n : names)
        f.fileList().appendRow(m_work->file("in/" + n, "file " + n.toUtf8() + "\n\tsecond line\n"));
    QList<int> values;
    QStringList texts;
    connect(ui(f).ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        values << v;
        texts << ui(f).ProgressBar1->Text();
        QCOMPARE(f.mousePointer().value(), v == 0 ? 0 : int(MousePointer::Busy));
    });
    fx.prompts.onMessage = [&](const ScriptedPrompts::Call &c) {
        QCOMPARE(c.text, QStringLiteral("Done."));
        QCOMPARE(ui(f).ProgressBar1->Value(), 0.0);
        QCOMPARE(ui(f).ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    };
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(values, QList<int>({25, 50, 75, 100, 0}));
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    for (const QString &png : QStringList{"one.png", "two.png", "README.png", ".hidden.png"}) {
        const QImage img(m_work->at("out/" + png), "PNG");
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
    QCOMPARE(f.mousePointer().value(), 0);
    QVERIFY(!f.batch().converting());
}

void TestBatch::secondPressIgnored()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("a.txt", "a\n"));
    f.fileList().appendRow(m_work->file("b.txt", "b\n"));
    int presses = 0;
    connect(ui(f).ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v == 50 && presses++ == 0)
            QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);  // in the middle of the batch
    });
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(presses, 1);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(QFile::exists(m_work->at("a.png")) && QFile::exists(m_work->at("b.png")));
}

void TestBatch::missingSourceGivesNoPngAndIsCounted()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("a.txt", "a\n"));
    f.fileList().appendRow(m_work->at("missing.txt"));
    f.fileList().appendRow(m_work->file("c.txt", "c\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx),
             QStringList({"Done. 1 of 3 files gave no PNG: point at a marked row, or open its menu, to see why."}));
    QVERIFY(QFile::exists(m_work->at("a.png")));
    QVERIFY(!QFile::exists(m_work->at("missing.png")));
    QVERIFY(QFile::exists(m_work->at("c.png")));
}

void TestBatch::leftoverConverterNeverRuns()
{
    // Someone left "converters" in the shared temporary folder.
    const QString marker = m_work->at("leftover-ran");
    for (const QString &name : QStringList{"rasterline", "Rasterline.exe"})
        QFile::setPermissions(m_temp.file(name, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("a.txt", "a\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!QFile::exists(marker));
    QVERIFY(!QImage(m_work->at("a.png")).isNull());
    QStringList left = QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, QStringList({"Rasterline.exe", "rasterline"}));  // left as they were
    QFile::remove(m_temp.at("rasterline"));
    QFile::remove(m_temp.at("Rasterline.exe"));
}

void TestBatch::staleFoldersOfKilledProgramsRemoved()
{
    // Folders as programs leave them: one killed outright (no lock), one of
    // a program that still runs (locked), another user's, and one of the
    // user's own that holds more than a converter.
    TempTree temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    auto folder = [&](const QString &name) {
        temp.file(name + "/rasterline", "#!/bin/sh\n");
        return temp.at(name);
    };
    folder("glyphpress-Stale1");
    const UniqueFd live(::open(folder("glyphpress-Live12").toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY));
    QVERIFY(::flock(live.get(), LOCK_EX) == 0);
    const QString others = folder("glyphpress-Other1");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        QVERIFY(::chown(others.toLocal8Bit().constData(), 65534, 65534) == 0);
    folder("glyphpress-notes");
    temp.file("glyphpress-notes/todo.txt");

    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("a.txt", "a\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList expected = {"glyphpress-Live12", "glyphpress-notes"};
    if (asRoot)
        expected << "glyphpress-Other1";
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    QVERIFY(QFile::exists(temp.at("glyphpress-notes/rasterline")));
}

void TestBatch::stepErrorReportedAndBatchGoesOn()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(ui(f).Option2, Qt::LeftButton);
    // A folder part beyond position 32,767 overflows the output-name step;
    // the row before it leaves its own output path behind.
    f.fileList().appendRow(m_work->file("ok.txt", "fine\n"));
    f.fileList().appendRow("/" + QString(33000, 'd') + "/x.txt");
    f.fileList().appendRow(m_work->file("last.txt", "last\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].title, QStringLiteral("Application Error"));
    QVERIFY(messages[0].text.startsWith(
        "Overflow\r\nin Glyphpress2021/08/31.Form1.PushButton2_Click at line 158\r\rPlease email screenshot"));
    QCOMPARE(messages[1].text,
             QStringLiteral("Done. 1 of 3 files gave no PNG: point at a marked row, or open its menu, to see why."));
    // The row says what went wrong, and its converter never ran against the
    // previous row's PNG.
    QCOMPARE(f.fileList().failureOf(2), QStringLiteral("its PNG's name could not be made"));
    QVERIFY(!QImage(m_work->at("ok.png")).isNull());
    QVERIFY(!QImage(m_work->at("last.png")).isNull());
}

void TestBatch::noTemporaryFolderServesReported()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    f.batch().setTempFolderCheck([](const QString &) { return false; });  // as if every one were noexec
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("a.txt", "a\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    const auto messages = fx.prompts.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages[0].text.startsWith("Path not found\r\nin Glyphpress2021/08/31.Form1.PushButton2_Click at line 112\r\r"));
    // Every row failed: no "Done." alone.
    QCOMPARE(messages[1].text,
             QStringLiteral("Done. 1 of 1 file gave no PNG: point at a marked row, or open its menu, to see why."));
    QVERIFY(!QFile::exists(m_work->at("a.png")));
    QCOMPARE(f.fileList().failureOf(1), QStringLiteral("the converter could not be started"));
}

void TestBatch::outputNames_data()
{
    // setup: "path=content" writes a file, "link->target" makes a link.
    // option: "folder" (into out/), "beside" or "neither".
    // expected: every file of the tree afterwards: "path<source" is the
    // picture of that source, "path=content" a file left as it was.
    // marks: each row's reason, empty for a row that gave its PNG.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("converters");
    // Every list gives the same files, names and marks with one converter at
    // a time and with four at once.
    auto both = [](const char *name, const QStringList &setup, const QString &option, const QStringList &rows,
                   const QStringList &expected, const QStringList &marks) {
        for (const char *converters : {"1", "4"})
            QTest::newRow(
                qPrintable(QStringLiteral("%1, converters=%2").arg(QLatin1String(name), QLatin1String(converters))))
                << setup << option << rows << expected << marks << QString(converters);
    };
    both("same name twice: the user's own (2) is kept",
         QStringList{"a/report.txt=first", "b/report.txt=second, longer", "out/report.png=before",
                     "out/report (2).png=mine"},
         "folder", QStringList{"a/report.txt", "b/report.txt"},
         QStringList{"a/report.txt=first", "b/report.txt=second, longer", "out/report.png<a/report.txt",
                     "out/report (2).png=mine", "out/report (3).png<b/report.txt"},
         QStringList{"", ""});
    both("a listed picture, its text first", QStringList{"pics/a.txt=text", "pics/a.png=photo"}, "beside",
         QStringList{"pics/a.txt", "pics/a.png"},
         QStringList{"pics/a.txt=text", "pics/a.png=photo", "pics/a (2).png<pics/a.txt"},
         QStringList{"", "the file is its own output PNG, so it is left alone"});
    both("a listed picture, the picture first", QStringList{"pics/a.txt=text", "pics/a.png=photo"}, "beside",
         QStringList{"pics/a.png", "pics/a.txt"},
         QStringList{"pics/a.txt=text", "pics/a.png=photo", "pics/a (2).png<pics/a.txt"},
         QStringList{"the file is its own output PNG, so it is left alone", ""});
    both("one folder through a link", QStringList{"d/a.txt=plain", "d/a.md=marked down", "dl->d"}, "beside",
         QStringList{"d/a.txt", "dl/a.md"},
         QStringList{"d/a.txt=plain", "d/a.md=marked down", "dl->d", "d/a.png<d/a.txt", "d/a (2).png<d/a.md"},
         QStringList{"", ""});
    both("a link to another row's PNG",
         QStringList{"t/report.txt=report", "t/latest.txt=latest", "out/", "out/latest.png->out/report.png"}, "folder",
         QStringList{"t/report.txt", "t/latest.txt"},
         QStringList{"t/report.txt=report", "t/latest.txt=latest", "out/latest.png->out/report.png",
                     "out/report.png<t/report.txt", "out/latest (2).png<t/latest.txt"},
         QStringList{"", ""});
    both("a failed row takes no name", QStringList{"x/a.txt=", "y/a.txt=text", "out/"}, "folder",
         QStringList{"x/a.txt", "y/a.txt"}, QStringList{"x/a.txt=", "y/a.txt=text", "out/a.png<y/a.txt"},
         QStringList{"the text is empty: nothing to draw", ""});
    both("a numbered name between two of its family, the first failing",
         QStringList{"x/p.txt=", "y/p (2).txt=two", "z/p.txt=three", "out/"}, "folder",
         QStringList{"x/p.txt", "y/p (2).txt", "z/p.txt"},
         QStringList{"x/p.txt=", "y/p (2).txt=two", "z/p.txt=three", "out/p (2).png<y/p (2).txt", "out/p.png<z/p.txt"},
         QStringList{"the text is empty: nothing to draw", "", ""});
    both("a numbered name between two of its family, all written",
         QStringList{"x/p.txt=one", "y/p (2).txt=two", "z/p.txt=three", "out/"}, "folder",
         QStringList{"x/p.txt", "y/p (2).txt", "z/p.txt"},
         QStringList{"x/p.txt=one", "y/p (2).txt=two", "z/p.txt=three", "out/p.png<x/p.txt",
                     "out/p (2).png<y/p (2).txt", "out/p (3).png<z/p.txt"},
         QStringList{"", "", ""});
    both("a file listed twice, others between", QStringList{"a.txt=one", "b.txt=two", "out/"}, "folder",
         QStringList{"a.txt", "b.txt", "a.txt"},
         QStringList{"a.txt=one", "b.txt=two", "out/a.png<a.txt", "out/b.png<b.txt"}, QStringList{"", "", ""});
    both("neither save option: nothing written", QStringList{"a.txt=one", "b.txt=two", "out/"}, "neither",
         QStringList{"a.txt", "b.txt"}, QStringList{"a.txt=one", "b.txt=two"},
         QStringList{"no save option is chosen", "no save option is chosen"});
}

void TestBatch::outputNames()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, option);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, marks);
    QFETCH(QString, converters);
    SettingsSandbox::store(SettingKey::Converters, converters);
    for (const QString &item : setup) {
        if (item.contains("->"))
            QVERIFY(QFile::link(m_work->at(item.section("->", 1)), m_work->at(item.section("->", 0, 0))));
        else if (item.endsWith('/'))
            m_work->folder(item);
        else
            m_work->file(item.section('=', 0, 0), item.section('=', 1).toUtf8());
    }
    if (option == "neither") {
        SettingsSandbox::store(SettingKey::Option1, "0");
        SettingsSandbox::store(SettingKey::Option2, "0");
    }
    // The working folder is where an empty output name would land.
    TempTree cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    WindowFixture fx;
    Form1 &f = fx.start();
    if (option == "beside")
        QTest::mouseClick(ui(f).Option2, Qt::LeftButton);
    ui(f).Text1->setText(m_work->at("out"));
    for (const QString &row : rows)
        f.fileList().appendRow(m_work->at(row));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QDir::setCurrent(before);

    for (int i = 0; i < marks.size(); ++i)
        QCOMPARE(f.fileList().failureOf(i + 1), marks[i]);
    QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QStringList files, wanted;
    QDirIterator it(m_work->path(), QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(m_work->path() + "/dl/"))  // the linked folder's files are d's
            files << path.mid(m_work->path().size() + 1);
    }
    for (const QString &item : expected) {
        if (item.contains("->")) {
            // A link to a file is listed as one; a linked folder is not.
            if (QFileInfo(m_work->at(item.section("->", 0, 0))).isFile())
                wanted << item.section("->", 0, 0);
            continue;
        }
        const bool picture = item.contains('<');
        const QString path = item.section(picture ? '<' : '=', 0, 0);
        wanted << path;
        if (picture) {
            // The picture of exactly that source, as the converter draws it.
            const QString reference = m_temp.at("reference.png");
            QCOMPARE(QProcess::execute(RASTERLINE_PATH, {m_work->at(item.section('<', 1)), reference}), 0);
            QCOMPARE(QImage(m_work->at(path)), QImage(reference));
        } else {
            QFile file(m_work->at(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), item.section('=', 1).toUtf8());
        }
    }
    files.sort();
    wanted.sort();
    QCOMPARE(files, wanted);
}

void TestBatch::sameListSameNamesOnEveryRun_data()
{
    QTest::addColumn<QString>("converters");
    QTest::newRow("one at a time") << "1";
    QTest::newRow("four at once") << "4";
}

void TestBatch::sameListSameNamesOnEveryRun()
{
    QFETCH(QString, converters);
    SettingsSandbox::store(SettingKey::Converters, converters);
    // A file listed twice gives one PNG; p.log's PNG, numbered because p.txt
    // takes p.png, is replaced by its own next picture; the user's own
    // "p (2).png" is never touched.
    const QString p = m_work->file("o/p.txt", "p text\n");
    const QString log = m_work->file("o/p.log", "p log, longer\n");
    const QString q = m_work->file("o/q.txt", "q\n");
    m_work->file("o/p (2).png", "mine");
    const QByteArray probe = m_work->at("o/p (2).png").toLocal8Bit();
    if (::setxattr(probe.constData(), "user.probe", "1", 1, 0) != 0)
        QSKIP("the temporary folder keeps no user attributes");
    ::removexattr(probe.constData(), "user.probe");
    WindowFixture fx;
    Form1 &f = fx.start();
    QTest::mouseClick(ui(f).Option2, Qt::LeftButton);
    for (const QString &row : {p, log, q, q})
        f.fileList().appendRow(row);
    auto reference = [&](const QString &source) {
        const QString png = m_temp.at("reference.png");
        return QProcess::execute(RASTERLINE_PATH, {source, png}) == 0 ? QImage(png) : QImage();
    };
    for (int run = 1; run <= 3; ++run) {
        QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
        QCOMPARE(doneAndOthers(fx).last(), QStringLiteral("Done."));
        QStringList names = QDir(m_work->at("o")).entryList(QDir::Files);
        names.sort();
        QCOMPARE(names, QStringList({"p (2).png", "p (3).png", "p.log", "p.png", "p.txt", "q.png", "q.txt"}));
        QCOMPARE(QImage(m_work->at("o/p.png")), reference(p));
        QCOMPARE(QImage(m_work->at("o/p (3).png")), reference(log));
        QCOMPARE(QImage(m_work->at("o/q.png")), reference(q));
        QFile mine(m_work->at("o/p (2).png"));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(f.fileList().failureOf(row), QString());
    }
    // The user deletes their "p (2).png": p.log keeps its own "p (3).png"
    // rather than drawing a second copy under the freed number.
    QVERIFY(QFile::remove(m_work->at("o/p (2).png")));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QStringList names = QDir(m_work->at("o")).entryList({"p*.png"}, QDir::Files);
    names.sort();
    QCOMPARE(names, QStringList({"p (3).png", "p.png"}));
    QCOMPARE(f.fileList().resultOf(2), m_work->at("o/p (3).png"));
}

void TestBatch::failedRowsMarkedUntilTheNextCleanBatch()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    const QString empty = m_work->file("empty.txt", "");
    f.fileList().appendRow(m_work->file("good.txt", "good\n"));
    f.fileList().appendRow(m_work->at("missing.txt"));
    f.fileList().appendRow(empty);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx),
             QStringList({"Done. 2 of 3 files gave no PNG: point at a marked row, or open its menu, to see why."}));
    FileList &list = f.fileList();
    QCOMPARE(list.failureOf(1), QString());
    QCOMPARE(list.failureOf(2), QStringLiteral("cannot open the input file: No such file or directory"));
    QCOMPARE(list.failureOf(3), QStringLiteral("the text is empty: nothing to draw"));
    QTreeWidgetItem *missingRow = ui(f).ListView1->topLevelItem(1);
    QCOMPARE(missingRow->toolTip(0), QStringLiteral("No PNG: cannot open the input file: No such file or directory"));
    QVERIFY(!missingRow->icon(0).isNull());
    // The row that worked carries its PNG instead.
    QCOMPARE(list.resultOf(1), m_work->at("good.png"));
    QCOMPARE(list.resultOf(2), QString());
    QCOMPARE(ui(f).ListView1->topLevelItem(0)->toolTip(0), m_work->at("good.png"));
    // The words are the converter's: its many-files form says the same.
    QProcess many;
    const QString elsewhere = m_work->folder("elsewhere");
    many.start(RASTERLINE_PATH, {"--jobs=1", "--output-dir=" + elsewhere, m_work->at("missing.txt"), empty});
    QVERIFY(many.waitForFinished());
    QCOMPARE(QString::fromUtf8(many.readAllStandardError()),
             m_work->at("missing.txt") + ": " + list.failureOf(2) + "\n" + empty + ": " + list.failureOf(3) + "\n");

    // Mended: the next batch starts without marks and ends with no failure.
    m_work->file("missing.txt", "here now\n");
    m_work->file("empty.txt", "not empty\n");
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(list.failureOf(i), QString());
        QCOMPARE(list.resultOf(i), m_work->at(QStringList{"good.png", "missing.png", "empty.png"}[i - 1]));
        QVERIFY(!ui(f).ListView1->topLevelItem(i - 1)->toolTip(0).startsWith("No PNG"));
    }
}

void TestBatch::rowsRemovedDuringTheBatchAreSkipped()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        f.fileList().appendRow(m_work->file(n, "x\n"));
    bool removed = false;
    connect(ui(f).ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v > 0 && !removed) {
            removed = true;
            delete ui(f).ListView1->topLevelItem(2);  // c.txt goes while a.txt converts
            delete ui(f).ListView1->topLevelItem(1);
        }
    });
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(QFile::exists(m_work->at("a.png")));
    QVERIFY(!QFile::exists(m_work->at("b.png")) && !QFile::exists(m_work->at("c.png")));
}

// What the user does to the list while a batch runs: drag one row's file
// onto another row (a press, moves over the rows between, a release), or
// add a file at the end.
struct ListChange {
    int from = 0;  // 0: a file is added
    int onto = 0;
};
Q_DECLARE_METATYPE(ListChange)

void TestBatch::everyRowAccountedForWhileReordered_data()
{
    QTest::addColumn<int>("converters");
    QTest::addColumn<int>("whileRunning");  // the change comes while this row's converter runs
    QTest::addColumn<ListChange>("change");
    QTest::newRow("last row onto the running first, one converter") << 1 << 1 << ListChange{6, 1};
    QTest::newRow("running first onto the last, one converter") << 1 << 1 << ListChange{1, 6};
    QTest::newRow("a later row onto the running third") << 1 << 3 << ListChange{5, 3};
    QTest::newRow("last row onto a running second, four converters") << 4 << 2 << ListChange{6, 2};
    QTest::newRow("a file added, four converters") << 4 << 1 << ListChange{0, 0};
}

void TestBatch::everyRowAccountedForWhileReordered()
{
    QFETCH(int, converters);
    QFETCH(int, whileRunning);
    QFETCH(ListChange, change);
    SettingsSandbox::store(SettingKey::Converters, QString::number(converters));
    WindowFixture fx;
    Form1 &f = fx.start();
    // Each conversion lasts long enough for the gesture to meet it running,
    // and says when it begins.
    f.batch().setConverterSource([] { return servingConverter("touch \"$src.converting\"; sleep 0.3"); });
    ui(f).Text1->setText(m_work->at("out"));
    m_work->folder("out");
    QStringList names;
    for (int i = 1; i <= 6; ++i) {
        names << QString("f%1").arg(i);
        f.fileList().appendRow(m_work->file("in/" + names.last() + ".txt", names.last().toUtf8() + "\n"));
    }
    const QString running = f.fileList().rowText(whileRunning);
    QTreeWidget *list = ui(f).ListView1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        if (!QFile::exists(running + ".converting"))
            return;
        watch.stop();
        if (!change.from) {
            names << "added";
            f.fileList().appendRow(m_work->file("in/added.txt", "added\n"));
            return;
        }
        auto center = [&](int row) { return list->visualItemRect(list->topLevelItem(row - 1)).center(); };
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, center(change.from));
        const int step = change.onto < change.from ? -1 : 1;
        for (int row = change.from + step; row != change.onto + step; row += step)
            QTest::mouseMove(list->viewport(), center(row));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, center(change.onto));
    });
    watch.start(10);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!watch.isActive());  // the change came while the row ran

    // Every listed file has its PNG and its row's mark, and the count is true.
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QStringList pngs = QDir(m_work->at("out")).entryList({"*.png"}, QDir::Files);
    QStringList expected;
    for (const QString &n : names)
        expected << n + ".png";
    pngs.sort();
    expected.sort();
    QCOMPARE(pngs, expected);
    for (int row = 1; row <= f.fileList().rowCount(); ++row) {
        const QString source = f.fileList().rowText(row);
        QCOMPARE(f.fileList().resultOf(row), m_work->at("out/" + QFileInfo(source).completeBaseName() + ".png"));
    }
    QCOMPARE(f.fileList().rowCount(), int(names.size()));
}

void TestBatch::quotesAndSpacesInNames()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("say \"hi\" now.txt", "quoted\n"));
    f.fileList().appendRow(m_work->file("-leading dash.txt", "dash\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!QImage(m_work->at("say \"hi\" now.png")).isNull());
    QVERIFY(!QImage(m_work->at("-leading dash.png")).isNull());
    QCOMPARE(QDir(m_work->path()).entryList({"*.png"}, QDir::Files).size(), 2);
}

void TestBatch::closingMessage_data()
{
    QTest::addColumn<BatchTally>("tally");
    QTest::addColumn<QString>("message");
    const QString why = "point at a marked row, or open its menu, to see why.";
    // rows, finished, failed, stopped, cut short, the finished rows are the first
    QTest::newRow("all gave a PNG") << BatchTally{7, 7, 0, false, 0, true} << "Done.";
    QTest::newRow("some failed") << BatchTally{7, 7, 2, false, 0, true} << "Done. 2 of 7 files gave no PNG: " + why;
    QTest::newRow("all failed") << BatchTally{3, 3, 3, false, 0, true} << "Done. 3 of 3 files gave no PNG: " + why;
    QTest::newRow("the only file failed")
        << BatchTally{1, 1, 1, false, 0, true} << "Done. 1 of 1 file gave no PNG: " + why;
    QTest::newRow("stopped") << BatchTally{10, 3, 0, true, 1, true} << "Stopped after 3 of 10 files.";
    QTest::newRow("stopped before the first") << BatchTally{10, 0, 0, true, 1, true} << "Stopped after 0 of 10 files.";
    QTest::newRow("stopped, one failed") << BatchTally{10, 3, 1, true, 1, true}
                                         << "Stopped after 3 of 10 files. 1 of them gave no PNG: " + why;
    // Several converters: a later row finished while earlier ones ran.
    QTest::newRow("stopped out of order")
        << BatchTally{10, 3, 0, true, 2, false} << "Stopped: 3 of 10 files finished, 2 cut short.";
    QTest::newRow("stopped out of order, one failed")
        << BatchTally{10, 3, 1, true, 2, false}
        << "Stopped: 3 of 10 files finished, 2 cut short. 1 of them gave no PNG: " + why;
}

void TestBatch::closingMessage()
{
    QFETCH(BatchTally, tally);
    QFETCH(QString, message);
    QCOMPARE(batchSummary(tally), message);
}

void TestBatch::escapeStopsTheBatch()
{
    SettingsSandbox::store(SettingKey::Converters, "1");  // no later row runs beside the long one
    WindowFixture fx;
    Form1 &f = fx.start();
    QVERIFY(QTest::qWaitForWindowActive(&f));  // keys reach the active window
    ui(f).Text1->setText(m_work->path());
    // The second text is long enough that its converter is still drawing
    // when Escape comes; the first has failed and is marked by then.
    const QString secondPath = m_work->file("second.txt", longText());
    f.fileList().appendRow(m_work->file("first.txt", "first\n"));
    f.fileList().appendRow(m_work->file("empty.txt", ""));
    f.fileList().appendRow(secondPath);
    f.fileList().appendRow(m_work->file("fourth.txt", "fourth\n"));
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        if (!QDir(m_work->path()).entryList({".second.png.*"}, QDir::Files | QDir::Hidden).isEmpty()) {
            watch.stop();
            QTest::keyClick(ui(f).ListView1, Qt::Key_Escape);
        }
    });
    watch.start(20);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);

    QVERIFY(!watch.isActive());  // Escape came while second.txt was converted
    QCOMPARE(doneAndOthers(fx), QStringList({"Stopped after 2 of 4 files. 1 of them gave no PNG: point at a marked "
                                             "row, or open its menu, to see why."}));
    QVERIFY(!f.batch().converting());
    // The converter was ended; it left no temporary file, and no later row ran.
    QVERIFY(!processNaming(m_temp.path()));  // no converter of the batch runs on
    QStringList left = QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, QStringList({"empty.txt", "first.png", "first.txt", "fourth.txt", "second.txt"}));
    QVERIFY(!QImage(m_work->at("first.png")).isNull());
    QVERIFY(QDir(m_temp.path()).entryList({"glyphpress-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    // Only the failed row is marked; the stopped one and the one not reached are not.
    FileList &list = f.fileList();
    QCOMPARE(list.failureOf(2), QStringLiteral("the text is empty: nothing to draw"));
    QCOMPARE(list.failureOf(3), QString());
    QCOMPARE(list.failureOf(4), QString());
    // The bar and the pointer are at rest.
    QCOMPARE(ui(f).ProgressBar1->Value(), 0.0);
    QCOMPARE(ui(f).ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    QVERIFY(!f.mousePointer().isBusy());
    QVERIFY(ui(f).ProgressBar1->toolTip().contains("Escape"));
}

void TestBatch::escapeWithNothingRunning()
{
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("a.txt", "a\n"));
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Nothing runs: Escape changes nothing, and is not held for the next batch.
    QTest::keyClick(&f, Qt::Key_Escape);
    QTest::keyClick(ui(f).ListView1, Qt::Key_Escape);
    QVERIFY(fx.prompts.messages().isEmpty());
    QCOMPARE(f.fileList().rowCount(), 1);
    QCOMPARE(ui(f).ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QVERIFY(!QImage(m_work->at("a.png")).isNull());
}

void TestBatch::escapeAfterTheLastRowFinished()
{
    // Escape comes once the last converter has written its PNG, before the
    // batch has its answer: every row finished, so the batch ends as it
    // would have without the stop.
    WindowFixture fx;
    Form1 &f = fx.start();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // As the real converter holds a stop from its PNG's commit until its
    // answer is given, so does this one; it lingers after each PNG, so that
    // the test sees the last PNG before its answer.
    f.batch().setConverterSource([] {
        return servingConverter(QByteArray(), "trap 'stopping=1' TERM; touch \"$dst.drawn\"; sleep 0.5",
                                "[ -z \"$stopping\" ] || exit 143");
    });
    ui(f).Text1->setText(m_work->path());
    for (int i = 1; i <= 5; ++i)
        f.fileList().appendRow(m_work->file(QString("in/f%1.txt").arg(i), "text\n"));
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        // The last PNG is whole; its answer has not come yet.
        if (!QFile::exists(m_work->at("f5.png.drawn")))
            return;
        watch.stop();
        QTest::keyClick(ui(f).ListView1, Qt::Key_Escape);
    });
    watch.start(10);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!watch.isActive());  // Escape came
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
}

void TestBatch::escapeWithFourConvertersRunning()
{
    SettingsSandbox::store(SettingKey::Converters, "4");
    WindowFixture fx;
    Form1 &f = fx.start();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    ui(f).Text1->setText(m_work->path());
    const QByteArray text = longText();
    QStringList sources;
    for (int i = 1; i <= 5; ++i)
        f.fileList().appendRow(sources.emplace_back(m_work->file(QString("in/long%1.txt").arg(i), text)));
    // Escape once the first four converters are all drawing.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        if (QDir(m_work->path()).entryList({".long*.png.*"}, QDir::Files | QDir::Hidden).size() == 4) {
            watch.stop();
            QTest::keyClick(ui(f).ListView1, Qt::Key_Escape);
        }
    });
    watch.start(20);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!watch.isActive());
    QCOMPARE(doneAndOthers(fx), QStringList({"Stopped after 0 of 5 files."}));
    // None left running, no temporary file, no private folder, no mark.
    for (const QString &source : sources)
        QVERIFY(!processNaming(source) && !processNaming(m_temp.path()));
    const QStringList left = QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    QVERIFY(QDir(m_temp.path()).entryList({"glyphpress-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    for (int row = 1; row <= 5; ++row)
        QCOMPARE(f.fileList().failureOf(row), QString());
    QCOMPARE(ui(f).ProgressBar1->Text(), QStringLiteral("Progress Bar"));
}

void TestBatch::hangingConverterHoldsUpOnlyItsFamily()
{
    // The converter of hang.txt never ends. The rows whose names cannot
    // meet its name convert meanwhile; hang.log, whose PNG would be named
    // after how hang.txt ends, waits for it.
    SettingsSandbox::store(SettingKey::Converters, "2");
    WindowFixture fx;
    Form1 &f = fx.start();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Like the real converter, the others hold a stop from their PNG until
    // their answer is given (here: for the whole of their short row).
    f.batch().setConverterSource([] {
        return servingConverter("case \"$src\" in *hang.txt) exec sleep 300;; esac; trap 'stopping=1' TERM",
                                QByteArray(), "[ -z \"$stopping\" ] || exit 143");
    });
    ui(f).Text1->setText(m_work->at("out"));
    m_work->folder("out");
    const QString hang = m_work->file("in/hang.txt", "never drawn\n");
    f.fileList().appendRow(hang);
    for (const char *name : {"a.txt", "hang.log", "b.txt", "c.txt"})
        f.fileList().appendRow(m_work->file(QString("in/") + name, "text\n"));
    QStringList captions;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &f, [&] {
        captions << ui(f).ProgressBar1->Text();
        // Screen readers hear the caption as it changes.
        QVERIFY(QAccessible::queryAccessibleInterface(ui(f).ProgressBar1)
                    ->text(QAccessible::Description)
                    .startsWith(captions.last() + ". "));
        QStringList done = QDir(m_work->at("out")).entryList({"*.png"}, QDir::Files);
        if (done.size() == 3) {
            watch.stop();
            QTest::keyClick(ui(f).ListView1, Qt::Key_Escape);
        }
    });
    watch.start(50);
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!watch.isActive());
    // a, b and c finished after hang.txt and hang.log were taken: not the first three.
    QCOMPARE(doneAndOthers(fx), QStringList({"Stopped: 3 of 5 files finished, 2 cut short."}));
    QStringList written = QDir(m_work->at("out")).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    QCOMPARE(written, QStringList({"a.png", "b.png", "c.png"}));
    QVERIFY(!processNaming(m_temp.path()));  // the hanging converter was ended
    // The bar named the earliest row still running: the one that hangs.
    QVERIFY(!captions.isEmpty());
    QVERIFY2(captions.last().startsWith("Processing: hang.txt"), qPrintable(captions.last()));
}

void TestBatch::converterKilledMidRow()
{
    // The converter kept for the batch dies in the middle of a row (as a
    // crash or the out-of-memory killer ends it): that row is marked with
    // the reason, and a fresh converter takes the rows after it.
    SettingsSandbox::store(SettingKey::Converters, "1");
    WindowFixture fx;
    Form1 &f = fx.start();
    f.batch().setConverterSource([] { return servingConverter("case \"$src\" in *victim.txt) kill -9 $$;; esac"); });
    ui(f).Text1->setText(m_work->at("out"));
    m_work->folder("out");
    for (const char *name : {"a.txt", "victim.txt", "b.txt", "c.txt"})
        f.fileList().appendRow(m_work->file(QString("in/") + name, "text\n"));
    // While the closing message waits for the user, no converter is left.
    bool convertersLeft = true;
    fx.prompts.onMessage = [&](const ScriptedPrompts::Call &) { convertersLeft = processNaming(m_temp.path()); };
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QVERIFY(!convertersLeft);
    QCOMPARE(doneAndOthers(fx),
             QStringList({"Done. 1 of 4 files gave no PNG: point at a marked row, or open its menu, to see why."}));
    QCOMPARE(f.fileList().failureOf(2), QStringLiteral("the converter was ended by signal 9 (Killed)"));
    QStringList pngs = QDir(m_work->at("out")).entryList(QDir::Files | QDir::Hidden);
    pngs.sort();
    QCOMPARE(pngs, QStringList({"a.png", "b.png", "c.png"}));
    QVERIFY(!processNaming(m_temp.path()));
}

void TestBatch::convertersAtOnceAndTheirThreads_data()
{
    // The setting; how many converters run at once (0: one per processor).
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("converters");
    QTest::newRow("missing or empty") << QString() << 0;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("not a number") << "many" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("one at a time") << "1" << 1;
    QTest::newRow("three") << " 3 " << 3;
    QTest::newRow("beyond what the clean-up holds") << "100000" << 256;
}

void TestBatch::convertersAtOnceAndTheirThreads()
{
    QFETCH(QString, setting);
    QFETCH(int, converters);
    cpu_set_t set;
    QVERIFY(::sched_getaffinity(0, sizeof set, &set) == 0);
    const int processors = CPU_COUNT(&set);
    QCOMPARE(convertersAtOnce(setting), converters ? converters : processors);
    // Each converter is told its share of the processors; one at a time
    // keeps the converter's own default.
    SettingsSandbox::store(SettingKey::Converters, setting);
    WindowFixture fx;
    Form1 &f = fx.start();
    f.batch().setConverterSource(
        [] { return servingConverter("printf '%s' \"${RASTERLINE_THREADS-unset}\" > \"$dst.threads\""); });
    ui(f).Text1->setText(m_work->path());
    f.fileList().appendRow(m_work->file("in/a.txt", "a\n"));
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(doneAndOthers(fx), QStringList({"Done."}));
    QFile told(m_work->at("a.png.threads"));
    QVERIFY(told.open(QIODevice::ReadOnly));
    const int n = convertersAtOnce(setting);
    QCOMPARE(told.readAll(), n == 1 ? QByteArray("unset") : QByteArray::number(std::max(1, processors / n)));
}

QTEST_MAIN(TestBatch)
#include "TestBatch.moc"
