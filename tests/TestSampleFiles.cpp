/*
 * Checks how sample file paths are kept in settings and brought back into the file list.
 * RecordSampleFiles scans the Samples folder directly under a program folder, joins the paths with
 * bars, scrambles the result with ShiftEncode and stores it under SettingKey::Snapshot.
 * LoadSampleFiles reads that record back through ShiftDecode, appends the regular files the list
 * lacks, then asks whether to open the folder. Each test starts from cleared settings and a new
 * temporary program folder, so no record carries over from one test to the next.
 */
#include "intake/FolderScan.h"
#include "samples/SampleFiles.h"
#include "tests/support/FakeContext.h"
#include "tests/support/SettingsSandbox.h"
#include "tests/support/TempTree.h"
#include "util/AppError.h"
#include "util/NativePath.h"

#include <QFile>
#include <QtTest>

using namespace glyphpress;

// The example files: the scrambled record, the button's load and question.
class TestSampleFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void shiftRoundTrips_data();
    void shiftRoundTrips();
    void shiftedAsciiKeepsItsLengthAndSurvivesTheStore();
    void overlongTextOverflows();
    void recordJoinsThePathsWithoutAFinalBar();
    void emptyOrMissingFolderRecordsNothing();
    void loadAddsEachRecordedSampleOnce();
    void deletedSamplesSkippedLaterOnesNeverLoaded();
    void onlyRegularFilesBecomeRows();
    void programFolderWithABarKeepsItsSamples();
    void answers_data();
    void answers();

private:
    // Held by pointer so that init can replace it, giving each test an empty program folder of its
    // own.
    std::unique_ptr<TempTree> m_program;
    QString samples() const { return m_program->at("Samples"); }
};

void TestSampleFiles::initTestCase()
{
    // Settings are redirected once for the whole suite; init only clears them.
    SettingsSandbox::setUp();
}

void TestSampleFiles::init()
{
    // Clearing here keeps a Snapshot record written by an earlier test from being loaded by a
    // later one.
    SettingsSandbox::clear();
    m_program = std::make_unique<TempTree>();
}

void TestSampleFiles::shiftRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QByteArray everyCode;
    // Covers codes 1 to 255, the same range the encoded form must keep (checked in
    // shiftRoundTrips).
    for (int c = 1; c <= 255; ++c)
        everyCode += char(c);
    QTest::newRow("every code 1 to 255") << decodePath(everyCode);
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII paths") << "/opt/glyphpress/Samples/a.txt|/opt/glyphpress/Samples/b.txt";
    // These characters lie above code 255, and one lies outside the Basic Multilingual Plane. They
    // must still encode to codes 1 to 255 and decode back unchanged.
    QTest::newRow("non-Latin program folder") << QStringLiteral("/home/\u0414\u043c\u0438\u0442\u0440\u0438\u0439/"
                                                                "\u6F22\u5B57/Samples/\U0001F600.txt");
}

void TestSampleFiles::shiftRoundTrips()
{
    QFETCH(QString, text);
    const QString stored = ShiftEncode(text, kSampleKey);
    // Every stored code must fall in 1 to 255, whatever the input held.
    for (QChar c : stored)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    QCOMPARE(ShiftDecode(stored, kSampleKey), text);
}

void TestSampleFiles::shiftedAsciiKeepsItsLengthAndSurvivesTheStore()
{
    const QString plain = "/usr/lib/glyphpress/Samples/Welcome.txt|~{}";
    const QString stored = ShiftEncode(plain, kSampleKey);
    // For ASCII input, each input code gives exactly one stored code.
    QCOMPARE(stored.size(), plain.size());
    QVERIFY(stored != plain);
    // 'a' (97) + 't' (116) = 213, then 'a' + 'a' = 194; above 255 the sum wraps: 255 + 98 - 255 = 98.
    QCOMPARE(ShiftEncode("aa", kSampleKey), QString(QChar(213)) + QChar(194));
    QCOMPARE(ShiftEncode(decodePath("\xff"), "b"), QString(QChar(98)));
    // Control characters and codes above 127 go through the settings file.
    SettingsSandbox::store(SettingKey::Snapshot, stored);
    QCOMPARE(SettingsStore().read(SettingKey::Snapshot), stored);
}

void TestSampleFiles::overlongTextOverflows()
{
    // 32,767 codes is the longest text accepted. One more makes both directions raise ErrorRaised
    // with ErrOverflow.
    QVERIFY(!ShiftEncode(QString(32767, 'a'), kSampleKey).isEmpty());
    // Both functions share one signature, so the same overflow check runs through a pointer to
    // each.
    for (auto shift : {&ShiftEncode, &ShiftDecode}) {
        try {
            shift(QString(32768, 'a'), kSampleKey);
            QFAIL("32,768 codes did not overflow");
        } catch (const ErrorRaised &e) {
            QCOMPARE(e.error().number, qint32(ErrOverflow));
        }
    }
}

void TestSampleFiles::recordJoinsThePathsWithoutAFinalBar()
{
    // The files are made out of order. The record lists a, b, C, which is case-insensitive name
    // order. The file in the subfolder is left out, because only files directly in Samples are
    // recorded.
    m_program->file("Samples/b.txt");
    m_program->file("Samples/a.txt");
    m_program->file("Samples/C.txt");
    m_program->file("Samples/sub/not-this.txt");
    FakeContext fx;
    FolderScan scan(fx.prompts);
    RecordSampleFiles(fx.settings, scan, m_program->path());
    // Decoding gives the plain paths joined by '|', with no bar after the last one.
    const QString plain = ShiftDecode(fx.settings.read(SettingKey::Snapshot), kSampleKey);
    QCOMPARE(plain, samples() + "/a.txt|" + samples() + "/b.txt|" + samples() + "/C.txt");
}

void TestSampleFiles::emptyOrMissingFolderRecordsNothing()
{
    FakeContext fx;
    FolderScan scan(fx.prompts);
    RecordSampleFiles(fx.settings, scan, m_program->path());  // no Samples folder at all
    // Even with no Samples folder, the Snapshot key is written, with an empty value, rather than
    // left absent.
    QVERIFY(fx.settings.contains(SettingKey::Snapshot));
    QCOMPARE(fx.settings.read(SettingKey::Snapshot), QString());
    m_program->folder("Samples");
    RecordSampleFiles(fx.settings, scan, m_program->path());
    QCOMPARE(fx.settings.read(SettingKey::Snapshot), QString());
    // An empty record adds no rows, but the open-folder question is still shown once.
    LoadSampleFiles(fx.context, m_program->path());
    QVERIFY(fx.rows.isEmpty());
    QCOMPARE(fx.prompts.messages().size(), 1);  // the question is still asked
}

void TestSampleFiles::onlyRegularFilesBecomeRows()
{
    // A record (edited, or older than a change on disk) naming what is no
    // text file: a FIFO (which would hang the conversion), a device, a
    // folder, a file of /proc.
    const QString good = m_program->file("Samples/good.txt");
    QVERIFY(m_program->fifo("Samples/pipe.txt"));
    const QString folder = m_program->folder("Samples/folder.txt");
    // Every entry except good names something that is not a regular file. Only good may become a
    // row.
    const QStringList record{m_program->at("Samples/pipe.txt"), "/dev/null", folder, "/proc/self/status", good};
    // The record is written directly instead of through RecordSampleFiles, so it can name things a
    // scan of the folder would not.
    SettingsSandbox::store(SettingKey::Snapshot, ShiftEncode(record.join('|'), kSampleKey));
    FakeContext fx;
    LoadSampleFiles(fx.context, m_program->path());
    QCOMPARE(fx.rows, QStringList({good}));
}

void TestSampleFiles::programFolderWithABarKeepsItsSamples()
{
    TempTree parent;
    // '|' separates paths in the record. Here it also appears in the program folder's name and in
    // a file name, and both files must still come back whole.
    const QString program = parent.folder("Glyph|press");
    const QString a = parent.file("Glyph|press/Samples/a.txt"), b = parent.file("Glyph|press/Samples/b|c.txt");
    FakeContext fx;
    FolderScan scan(fx.prompts);
    RecordSampleFiles(fx.settings, scan, program);
    LoadSampleFiles(fx.context, program);
    QCOMPARE(fx.rows, QStringList({a, b}));
}

void TestSampleFiles::loadAddsEachRecordedSampleOnce()
{
    const QString a = m_program->file("Samples/a.txt"), b = m_program->file("Samples/b.txt");
    FakeContext fx;
    FolderScan scan(fx.prompts);
    RecordSampleFiles(fx.settings, scan, m_program->path());
    // The same path in other letter case is another row.
    const QString otherCase = m_program->path() + "/SAMPLES/a.txt";
    // This row is already in the list before loading. Loading twice still adds a and b only once
    // each, after it, because the duplicate check compares letter case exactly.
    fx.rows << otherCase;
    LoadSampleFiles(fx.context, m_program->path());
    LoadSampleFiles(fx.context, m_program->path());
    QCOMPARE(fx.rows, QStringList({otherCase, a, b}));
    QVERIFY(listHasItem(fx, a));
    // listHasItem matches letter case, so the lower-case spelling of b's path is not found.
    QVERIFY(!listHasItem(fx, m_program->path() + "/samples/b.txt"));
}

void TestSampleFiles::deletedSamplesSkippedLaterOnesNeverLoaded()
{
    const QString a = m_program->file("Samples/a.txt"), b = m_program->file("Samples/b.txt");
    FakeContext fx;
    FolderScan scan(fx.prompts);
    RecordSampleFiles(fx.settings, scan, m_program->path());
    QVERIFY(QFile::remove(a));
    m_program->file("Samples/later.txt");
    // a was removed after recording, so it is skipped. later.txt was never recorded, so it is not
    // loaded: loading reads the record, not the folder.
    LoadSampleFiles(fx.context, m_program->path());
    QCOMPARE(fx.rows, QStringList({b}));
}

void TestSampleFiles::answers_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes opens the folder") << true;
    QTest::newRow("No does nothing more") << false;
}

void TestSampleFiles::answers()
{
    QFETCH(bool, yes);
    const QString a = m_program->file("Samples/a.txt");
    FakeContext fx;
    FolderScan scan(fx.prompts);
    RecordSampleFiles(fx.settings, scan, m_program->path());
    // The fake answers the question with this queued reply.
    fx.prompts.answers << (yes ? Prompts::Answer::Yes : Prompts::Answer::No);
    Prompts::setApplicationTitle("Glyphpress");
    LoadSampleFiles(fx.context, m_program->path());
    QCOMPARE(fx.rows, QStringList({a}));
    // Yes leads to a second call that opens the folder. No ends after the question.
    QCOMPARE(fx.prompts.calls.size(), yes ? 2 : 1);
    const auto &question = fx.prompts.calls[0];
    QCOMPARE(question.text, QStringLiteral("Would you like this software to open the folder where these sample files "
                                           "are stored (so that you can view them before working with them)?"));
    QCOMPARE(question.title, QStringLiteral("Glyphpress"));
    QCOMPARE(question.buttons, Prompts::Buttons::YesNo);
    QCOMPARE(question.defaultButton, Prompts::Answer::Yes);
    QCOMPARE(question.icon, Prompts::Icon::None);
    if (yes) {
        QCOMPARE(fx.prompts.calls[1].kind, QStringLiteral("openFolder"));
        // The folder is opened by its path with a trailing slash.
        QCOMPARE(fx.prompts.calls[1].text, samples() + "/");
    }
}

QTEST_GUILESS_MAIN(TestSampleFiles)
#include "TestSampleFiles.moc"
