#include "convert/RunAndWait.h"
#include "tests/support/TempTree.h"
#include "util/ProgressSink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <unistd.h>

using namespace glyphpress;

namespace {

struct RecordingSink : ProgressSink {
    double value = 0;
    QString text;
    QList<double> values;
    QStringList texts;
    QList<qint64> textTimes;
    QElapsedTimer clock;
    std::function<void()> onValue;

    RecordingSink() { clock.start(); }
    double Value() const override { return value; }
    void setValue(double v) override
    {
        value = v;
        values << v;
        if (onValue)
            onValue();
    }
    QString Text() const override { return text; }
    void setText(const QString &t) override
    {
        text = t;
        texts << t;
        textTimes << clock.elapsed();
    }
};

} // namespace

class TestRunAndWait : public QObject {
    Q_OBJECT

private slots:
    void programThatCannotStart_data();
    void programThatCannotStart();
    void exitStatusAndCaptionRestored();
    void programIsToldWhoStartedIt();
    void nudgeStepByCount_data();
    void nudgeStepByCount();
    void fourFileExample();
    void longRunCaption();
    void shortRoundsAgainstARealProcess_data();
    void shortRoundsAgainstARealProcess();
    void firstCaptionAfterFiveSeconds();
    void cancelledWaitEndsItsProgramAndLaterWaitsWait_data();
    void cancelledWaitEndsItsProgramAndLaterWaitsWait();
};

void TestRunAndWait::programThatCannotStart_data()
{
    // The program file's bytes (none: no file) and the error number.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::newRow("does not exist") << QByteArray() << 53;
    QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << 70;
}

void TestRunAndWait::programThatCannotStart()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    TempTree dir;
    const QString program = content.isNull() ? dir.at("nope") : dir.file("nope", content);  // made without x bits
    RecordingSink bar;
    QElapsedTimer t;
    t.start();
    // Rounds of ten seconds: any round waited would show.
    const RunResult r = RunAndWait(
        {.program = program, .bar = &bar, .caption = "cap", .value = 25, .count = 4, .timing = WaitTiming{10000}});
    QVERIFY(!r.started);
    QVERIFY(r.startError);
    QCOMPARE(r.startError->number, expected);
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(bar.texts.isEmpty() && bar.values.isEmpty());
}

void TestRunAndWait::exitStatusAndCaptionRestored()
{
    RecordingSink bar;
    QCOMPARE(RunAndWait({"/bin/sh", {"-c", "exit 7"}, &bar, "Processing: a.txt", 50, 2}).exitStatus, 7);
    QCOMPARE(bar.texts, QStringList({"Processing: a.txt"}));  // never extended, given caption back
    QVERIFY(bar.values.isEmpty());
    RecordingSink empty;
    QCOMPARE(RunAndWait({"/bin/true", {}, &empty, "", 0, 1}).exitStatus, 0);
    QCOMPARE(empty.texts, QStringList({"Progress Bar"}));
    QCOMPARE(RunAndWait({"/bin/sh", {"-c", "exit 3"}}).exitStatus, 3);  // no bar: only the wait
}

void TestRunAndWait::programIsToldWhoStartedIt()
{
    // Exactly one RASTERLINE_PARENT_PID reaches the program, naming this
    // process, whatever this process's own environment holds.
    qputenv("RASTERLINE_PARENT_PID", "1");
    const RunResult r = RunAndWait(
        {"/bin/sh",
         {"-c", "[ \"$RASTERLINE_PARENT_PID\" = \"$0\" ] && [ $(env | grep -c ^RASTERLINE_PARENT_PID=) = 1 ]",
          QString::number(::getpid())}});
    qunsetenv("RASTERLINE_PARENT_PID");
    QVERIFY(r.started);
    QCOMPARE(r.exitStatus, 0);
}

void TestRunAndWait::nudgeStepByCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("step");
    QTest::newRow("1") << 1 << 10.0;
    QTest::newRow("2") << 2 << 5.0;
    QTest::newRow("3") << 3 << 3.0;
    QTest::newRow("4: 2.5 to even") << 4 << 2.0;
    QTest::newRow("6") << 6 << 2.0;
    QTest::newRow("7") << 7 << 1.0;
    QTest::newRow("19") << 19 << 1.0;
    QTest::newRow("20: 0.5 to even") << 20 << 0.0;
    QTest::newRow("100") << 100 << 0.0;
}

void TestRunAndWait::nudgeStepByCount()
{
    QFETCH(int, count);
    QFETCH(double, step);
    // The first nudge (round 50) keeps the value; the second (round 200) adds one step.
    RecordingSink bar;
    showLongRun(bar, "c", 0, count, 50);
    showLongRun(bar, "c", 0, count, 200);
    QCOMPARE(bar.values, QList<double>({0.0, step}));
}

void TestRunAndWait::fourFileExample()
{
    RecordingSink bar;
    QList<double> expected;
    for (int n = 0; n <= 14; ++n) {
        showLongRun(bar, "c", 25, 4, 50 + 150 * n);
        expected << qMin(25.0 + 2 * n, 48.0);
    }
    QCOMPARE(bar.values.mid(0, 4), QList<double>({25, 27, 29, 31}));
    QCOMPARE(bar.values, expected);
    // The last file of a one-file batch: value 100, limit 190; the bar shows full.
    RecordingSink last;
    showLongRun(last, "c", 100, 1, 200);
    QCOMPARE(last.value, 110.0);
}

void TestRunAndWait::longRunCaption()
{
    RecordingSink bar;
    showLongRun(bar, "Processing: a.txt", 25, 4, 49);
    QVERIFY(bar.texts.isEmpty());
    showLongRun(bar, "Processing: a.txt", 25, 4, 50);
    showLongRun(bar, "Processing: a.txt", 25, 4, 51);
    showLongRun(bar, "", 25, 4, 80);
    QCOMPARE(bar.texts, QStringList({"Processing: a.txt, Please wait.. 0", "Processing: a.txt, Please wait.. 1",
                                     "Please wait.. 30"}));
    QCOMPARE(bar.values, QList<double>({25.0}));  // only round 50 nudges here
}

void TestRunAndWait::shortRoundsAgainstARealProcess_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("caption") << "Processing: b.txt" << "Processing: b.txt, Please wait.. 0" << "Processing: b.txt";
    QTest::newRow("empty caption") << "" << "Please wait.. 0" << "Progress Bar";
}

void TestRunAndWait::shortRoundsAgainstARealProcess()
{
    QFETCH(QString, caption);
    QFETCH(QString, first);
    QFETCH(QString, last);
    RecordingSink bar;
    // Rounds of 2 ms; the program runs until the second nudge (round 200) has shown.
    QTemporaryDir dir;
    const QString flag = dir.filePath("stop");
    bar.onValue = [&] {
        if (bar.values.size() == 2) {
            QFile f(flag);
            f.open(QIODevice::WriteOnly);
        }
    };
    QCOMPARE(RunAndWait({.program = "/bin/sh",
                         .arguments = {"-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done", "sh", flag},
                         .bar = &bar,
                         .caption = caption,
                         .value = 50,
                         .count = 2,
                         .timing = WaitTiming{2}})
                 .exitStatus,
             0);
    QVERIFY(bar.texts.size() > 2);
    QCOMPARE(bar.texts.first(), first);
    QCOMPARE(bar.texts.last(), last);
    QVERIFY(bar.values.size() >= 2);
    QCOMPARE(bar.values.first(), 50.0);
    QCOMPARE(bar.values.at(1), 55.0);  // count 2: step 5
}

void TestRunAndWait::firstCaptionAfterFiveSeconds()
{
    // Real rounds of 100 ms: the first extended caption comes with round 50.
    RecordingSink bar;
    QCOMPARE(RunAndWait({"/bin/sleep", {"5.4"}, &bar, "Processing: slow.txt", 100, 1}).exitStatus, 0);
    QVERIFY(bar.texts.size() >= 2);
    QCOMPARE(bar.texts.first(), QStringLiteral("Processing: slow.txt, Please wait.. 0"));
    QVERIFY2(bar.textTimes.first() >= 4900, qPrintable(QString::number(bar.textTimes.first())));
    QCOMPARE(bar.texts.last(), QStringLiteral("Processing: slow.txt"));
}

void TestRunAndWait::cancelledWaitEndsItsProgramAndLaterWaitsWait_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("finishes");  // the program reaches its end before the signal acts
    QTest::newRow("ends on SIGTERM") << "echo $$ > \"$1\"; sleep 1; touch \"$1.finished\"" << 128 + SIGTERM << false;
    QTest::newRow("ignores SIGTERM: killed")
        << "trap '' TERM; echo $$ > \"$1\"; while :; do :; done" << 128 + SIGKILL << false;
    // As the converter copies into its target: SIGTERM held, bytes written
    // steadily for three seconds, then the signal acts.
    const QString holdTerm =
        "echo $$ > \"$1\"; exec perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM));";
    QTest::newRow("holds SIGTERM while it copies: given the time")
        << holdTerm
               + " open(my $f, \">\", \"$ARGV[0].copy\"); for (1..30) { syswrite($f, \"x\" x 4096);"
                 " select(undef, undef, undef, 0.1) } open(my $g, \">\", \"$ARGV[0].finished\");"
                 " sigprocmask(SIG_UNBLOCK, POSIX::SigSet->new(SIGTERM)); sleep 60' \"$1\""
        << 128 + SIGTERM << true;
    QTest::newRow("holds SIGTERM and makes no progress: killed")
        << holdTerm + " sleep 60; open(my $g, \">\", \"$ARGV[0].finished\")' \"$1\"" << 128 + SIGKILL << false;
    // As a converter whose picture is in place when the stop comes: it ends
    // with status 0, and the run counts as done, not stopped.
    QTest::newRow("completes its work: done, not stopped")
        << "trap 'touch \"$1.finished\"; exit 0' TERM; echo $$ > \"$1\"; while :; do sleep 0.05; done" << 0 << true;
}

void TestRunAndWait::cancelledWaitEndsItsProgramAndLaterWaitsWait()
{
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(bool, finishes);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // A program left running by a failed check (one ignoring SIGTERM spins
    // for ever) is killed however the test ends.
    const auto killLeftover = qScopeGuard([&pidFile] {
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly))
            if (const pid_t pid = pid_t(f.readAll().trimmed().toInt()); pid > 0 && ::kill(pid, 0) == 0)
                ::kill(pid, SIGKILL);
    });
    StopRequest stop;
    StopRequest::Running running(stop);
    // The stop comes 200 ms after the program has told its number, which
    // each script does once its traps are set: a loaded machine that starts
    // it late never sees the signal come before them.
    QTimer told;
    connect(&told, &QTimer::timeout, this, [&] {
        if (QFileInfo(pidFile).size() > 0) {
            told.stop();
            QTimer::singleShot(200, [&] { stop.requestByUser(); });
        }
    });
    told.start(10);
    RecordingSink bar;
    // Once cancelled, the wait ends its program: asked first, killed when it
    // will not end within two seconds, unless it is completing a copy with
    // its signals held and still making progress. Nothing runs on after the
    // wait.
    const RunResult r = RunAndWait({"/bin/sh", {"-c", script, "sh", pidFile}, &bar, "c", 0, 1, &stop});
    QVERIFY(r.started);
    QCOMPARE(r.exitStatus, status);
    QCOMPARE(r.stopped, status != 0);
    QCOMPARE(bar.text, QStringLiteral("c"));
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid, 0) != 0 && errno == ESRCH);  // ended and reaped
    if (finishes && status != 0) {
        QCOMPARE(QFileInfo(pidFile + ".copy").size(), qint64(30 * 4096));
        QVERIFY(QFile::exists(pidFile + ".finished"));
    }
    QTest::qWait(1200);
    QCOMPARE(QFile::exists(pidFile + ".finished"), finishes);
    // A cancelled wait is that caller's alone: the next one waits for its program.
    StopRequest notStopped;
    QCOMPARE(RunAndWait({"/bin/sh", {"-c", "sleep 0.3; exit 4"}, &bar, "c", 0, 1, &notStopped}).exitStatus, 4);
    QCOMPARE(RunAndWait({"/bin/sh", {"-c", "exit 5"}}).exitStatus, 5);
}

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "TestRunAndWait.moc"
