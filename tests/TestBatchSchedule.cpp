// The order in which a batch's rows start and the names they take
// (util/batch/BatchSchedule.h), on real files: each case is a list of rows,
// how many run at once, and which rows give no PNG; the starts are checked
// step by step against the names one row at a time would give.
#include "tests/support/TempTree.h"
#include "util/batch/BatchSchedule.h"

#include <QFile>
#include <QtTest>

using glyphpress::BatchSchedule;

namespace {

// A row: its source and the name it asks for (relative to the tree), and
// whether its conversion fails.
struct CaseRow {
    QString source;
    QString output;
    bool fails = false;
};

}  // namespace

Q_DECLARE_METATYPE(QList<CaseRow>)

class TestBatchSchedule : public QObject {
    Q_OBJECT

private slots:
    void namesAndOrder_data();
    void namesAndOrder();
    void readAheadAndRetry();
};

void TestBatchSchedule::namesAndOrder_data()
{
    QTest::addColumn<QList<CaseRow>>("rows");
    QTest::addColumn<int>("atOnce");
    // What each row ends with: its PNG's name, "=name" for a repeat of a
    // written file, or "-" for no PNG.
    QTest::addColumn<QStringList>("ends");
    // How many rows ran at once at the most.
    QTest::addColumn<int>("mostRunning");
    const QList<CaseRow> distinct{{"in/a.txt", "out/a.png"}, {"in/b.txt", "out/b.png"}, {"in/c.txt", "out/c.png"}};
    QTest::newRow("distinct names run side by side") << distinct << 2 << QStringList{"a.png", "b.png", "c.png"} << 2;
    QTest::newRow("one at a time") << distinct << 1 << QStringList{"a.png", "b.png", "c.png"} << 1;
    // One family: the later rows wait, and are numbered by how the earlier end.
    const QList<CaseRow> family{{"in/n.txt", "out/n.png"}, {"in/x/n.txt", "out/n.png"}, {"in/y/n.log", "out/n.png"}};
    QTest::newRow("a family, one after the other")
        << family << 4 << QStringList{"n.png", "n (2).png", "n (3).png"} << 1;
    QList<CaseRow> firstFails = family;
    firstFails[0].fails = true;
    QTest::newRow("a failed row takes no name") << firstFails << 4 << QStringList{"-", "n.png", "n (2).png"} << 1;
    // Case folded: "N.png" meets "n.png".
    QTest::newRow("names that differ in case are one family")
        << QList<CaseRow>{{"in/N.txt", "out/N.png"}, {"in/x/n.txt", "out/n.png"}} << 4 << QStringList{"N.png", "n.png"}
        << 1;
    // The same file twice: one PNG, the later row a repeat of it; unless the
    // first gave none.
    QTest::newRow("a file listed twice") << QList<CaseRow>{{"in/a.txt", "out/a.png"}, {"in/a.txt", "out/a.png"}} << 4
                                         << QStringList{"a.png", "=a.png"} << 1;
    QTest::newRow("a file listed twice, the first failing")
        << QList<CaseRow>{{"in/a.txt", "out/a.png", true}, {"in/a.txt", "out/a.png"}} << 4 << QStringList{"-", "a.png"}
        << 1;
}

void TestBatchSchedule::namesAndOrder()
{
    QFETCH(QList<CaseRow>, rows);
    QFETCH(int, atOnce);
    QFETCH(QStringList, ends);
    QFETCH(int, mostRunning);
    TempTree tree;
    tree.folder("out");
    BatchSchedule schedule{std::size_t(atOnce)};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString source = tree.at(rows[i].source);
        if (!QFile::exists(source))
            tree.file(rows[i].source, "text\n");
        schedule.add(std::size_t(i), source.toStdString(), tree.at(rows[i].output).toStdString());
    }
    QStringList got(rows.size());
    QList<std::size_t> running;
    int most = 0;
    while (!schedule.idle()) {
        for (BatchSchedule::Start s = schedule.next(); s.kind != BatchSchedule::Start::Kind::None;
             s = schedule.next()) {
            const QString name = QString::fromStdString(s.target).section('/', -1);
            if (s.kind == BatchSchedule::Start::Kind::Repeat) {
                got[qsizetype(s.id)] = "=" + name;
                continue;
            }
            running << s.id;
            got[qsizetype(s.id)] = name;
        }
        most = std::max(most, int(running.size()));
        if (schedule.idle())
            break;
        QVERIFY(!running.isEmpty());  // never stuck with rows left
        // The earliest running row ends: written as a converter would.
        const std::size_t id = running.takeFirst();
        const CaseRow &row = rows[qsizetype(id)];
        if (row.fails) {
            got[qsizetype(id)] = "-";
        } else {
            QFile png(tree.at("out/" + got[qsizetype(id)]));
            QVERIFY(png.open(QIODevice::WriteOnly));
        }
        schedule.ended(id, !row.fails);
    }
    QCOMPARE(got, ends);
    QCOMPARE(most, mostRunning);
}

void TestBatchSchedule::readAheadAndRetry()
{
    TempTree tree;
    BatchSchedule schedule(2);
    std::size_t added = 0;
    for (; schedule.wantsRows(); ++added)
        schedule.add(added, tree.file(QString("in/%1.txt").arg(added)).toStdString(),
                     tree.at(QString("out/%1.png").arg(added)).toStdString());
    QCOMPARE(added, std::size_t(2 + BatchSchedule::kReadAhead));
    const BatchSchedule::Start first = schedule.next();
    QCOMPARE(first.id, std::size_t(0));
    // Its worker was gone: the row, its name freed, is handed out again.
    schedule.notStarted(first.id);
    const BatchSchedule::Start again = schedule.next();
    QCOMPARE(again.id, first.id);
    QCOMPARE(again.target, first.target);
    QCOMPARE(schedule.next().id, std::size_t(1));
    QCOMPARE(schedule.next().kind, BatchSchedule::Start::Kind::None);  // both run
    QCOMPARE(schedule.earliestRunning(), std::optional<std::size_t>(0));
}

QTEST_GUILESS_MAIN(TestBatchSchedule)
#include "TestBatchSchedule.moc"
