/*
 * Checks the error-report helpers: the text built from a location, an error and a line number, the
 * warning box that carries it, the ErrorTrap that runs numbered steps and reports each failure
 * without stopping, and the window title derived from a product name. ScriptedPrompts records each
 * prompt instead of showing it, so every test inspects the recorded calls. The expected texts put
 * a carriage return and line feed after the error's description, and two carriage returns before
 * the support address from kSupportEmail.
 */
#include "tests/support/ScriptedPrompts.h"
#include "util/BuildConfig.h"
#include "util/ErrorTrap.h"

#include <QtTest>

using namespace glyphpress;

class TestErrorTrap : public QObject {
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void reportBox();
    void failingStepsReportAndGoOn();
    void failingTestRunsTheGuardedAction();
    void applicationTitle_data();
    void applicationTitle();
};

void TestErrorTrap::reportText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    // The tail is shared by both rows; it holds the location, the line number and the closing
    // request ending in the configured support address.
    const QString tail = QStringLiteral("in Glyphpress2021/08/31.Form1.PushButton2_Click at line 112\r\r"
                                        "Please email screenshot of this message to ")
                         + QLatin1String(kSupportEmail);
    QTest::newRow("with description") << 53 << "File not found\r\n" + tail;
    // An error number with no description still yields the line break and the whole tail, leaving
    // the first line empty.
    QTest::newRow("without description") << 12345 << "\r\n" + tail;
}

void TestErrorTrap::reportText()
{
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(errorReportText(QStringLiteral("in Glyphpress2021/08/31.Form1.PushButton2_Click "),
                             AppError::fromNumber(number), 112),
             expected);
}

void TestErrorTrap::reportBox()
{
    ScriptedPrompts prompts;
    // Only the start of the text is checked below, since the address after it comes from build
    // configuration.
    ReportError(prompts, QStringLiteral("in X "), AppError::fromNumber(70), 104);
    QCOMPARE(prompts.calls.size(), 1);
    const auto &c = prompts.calls.first();
    QCOMPARE(c.title, QStringLiteral("Application Error"));
    QCOMPARE(c.icon, Prompts::Icon::Warning);
    QCOMPARE(c.buttons, Prompts::Buttons::Ok);
    QVERIFY(c.text.startsWith(QStringLiteral("Permission denied\r\nin X at line 104\r\r")));
}

void TestErrorTrap::failingStepsReportAndGoOn()
{
    ScriptedPrompts prompts;
    ErrorTrap trap(prompts, QStringLiteral("in Tollbury2021/08/31.AddFolder.GetSubDirectories2016 "));
    QStringList ran;
    trap.step(100, [&] { ran << "100"; });
    // step returns false when its action raises; the line after raise never runs, and the steps
    // after it still run.
    QVERIFY(!trap.step(102, [&] { raise(ErrOverflow); ran << "never"; }));
    trap.step(104, [&] { ran << "104"; });
    trap.step(106, [&] { raise(ErrPathNotFound); });
    trap.step(108, [&] { ran << "108"; });
    QCOMPARE(ran, QStringList({"100", "104", "108"}));
    const auto reports = prompts.messages();
    QCOMPARE(reports.size(), 2);
    // Each report names the number of the step that failed, passed to step, not the number of any
    // later step.
    QVERIFY(reports[0].text.startsWith("Overflow\r\nin Tollbury2021/08/31.AddFolder.GetSubDirectories2016 at line 102\r\r"));
    QVERIFY(reports[1].text.startsWith("Path not found\r\nin Tollbury2021/08/31.AddFolder.GetSubDirectories2016 at line 106\r\r"));
}

void TestErrorTrap::failingTestRunsTheGuardedAction()
{
    ScriptedPrompts prompts;
    ErrorTrap trap(prompts, QStringLiteral("in T "));
    bool guarded = false;
    // When the condition raises, test reports the error and then returns true, so the guarded
    // branch runs as if the condition held.
    if (trap.test(142, []() -> bool { raise(ErrTypeMismatch); }))
        guarded = true;
    QVERIFY(guarded);
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY(prompts.messages().first().text.contains("at line 142"));
    // A condition that finishes normally gives back its own result and adds no report.
    QVERIFY(!trap.test(144, [] { return false; }));
    QCOMPARE(prompts.messages().size(), 1);
}

void TestErrorTrap::applicationTitle_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("title");
    QTest::newRow("product name") << "Glyphpress Software" << "Glyphpress";
    QTest::newRow("three words") << "A Fine Tool" << "A Fine";
    // The rows expect the last word dropped; the 50-character name loses two words, leaving 39
    // characters.
    QTest::newRow("over 40") << "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota" << "Alpha Beta Gamma Delta Epsilon Zeta Eta";
}

void TestErrorTrap::applicationTitle()
{
    QFETCH(QString, product);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleFor(product), title);
}

// The slots run without any QApplication being created.
QTEST_APPLESS_MAIN(TestErrorTrap)
#include "TestErrorTrap.moc"
