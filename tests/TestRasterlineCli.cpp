#include "tests/support/ScratchMount.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The converter's command-line contract, run as a separate process.
class TestRasterlineCli : public QObject {
    Q_OBJECT

private slots:
    void usageWithFewerThanTwoArguments_data();
    void usageWithFewerThanTwoArguments();
    void helpAndVersion_data();
    void helpAndVersion();
    void thirdArgumentIgnored();
    void byteOrderMarksDrawTheSamePixels();
    void invalidByteDrawsReplacementCharacter();
    void crLfAndLfGiveTheSameImage();
    void oneLineImage();
    void blackOnWhiteOpaqueGrey();
    void failures_data();
    void failures();
    void sameFileInAndOut();
    void existingOutputReplacedWhateverItsName();
    void tallAndWideImages();
    void crashersConvert();
    void specialInputsAndTargets_data();
    void specialInputsAndTargets();
    void signalLeavesNoTemporaryFile();
    void copyModeKeepsTheOldPictureOrTheWholeNew();

private:
    struct Result {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    // Runs the converter; as another user (nobody) when asOther, which needs root.
    Result run(const QStringList &args, bool asOther = false);
    QString write(const QString &name, const QByteArray &content);
    QImage convert(const QByteArray &content);

    QTemporaryDir m_dir;
};

TestRasterlineCli::Result TestRasterlineCli::run(const QStringList &args, bool asOther)
{
    QProcess p;
    if (asOther)
        p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", RASTERLINE_PATH} + args);
    else
        p.start(RASTERLINE_PATH, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "timed out"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString TestRasterlineCli::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    return path;
}

QImage TestRasterlineCli::convert(const QByteArray &content)
{
    static int n = 0;
    const QString in = write(QString("in%1.txt").arg(++n), content);
    const QString out = m_dir.filePath(QString("out%1.png").arg(n));
    const Result r = run({in, out});
    if (r.exitCode != 0)
        qWarning("rasterline failed: %s", r.err.constData());
    return QImage(out, "PNG");
}

void TestRasterlineCli::usageWithFewerThanTwoArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{"input.txt"};
    QTest::newRow("a short option") << QStringList{"-h"};
}

void TestRasterlineCli::usageWithFewerThanTwoArguments()
{
    QFETCH(QStringList, args);
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    const Result r = run(args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("Usage: rasterline <text_file> <output_file>\n"));
    QVERIFY(r.err.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestRasterlineCli::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("outStart");
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QByteArray("Usage: rasterline <text_file> <output_file>\nDraws the text");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("rasterline " GLYPHPRESS_VERSION "\n");
    // With a second argument "--help" is a file name like any other.
    QTest::newRow("help as a file name") << QStringList{"--help", "out.png"} << 2 << QByteArray();
}

void TestRasterlineCli::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, outStart);
    const Result r = run(args);
    QCOMPARE(r.exitCode, status);
    QVERIFY2(r.out.startsWith(outStart), r.out.constData());
    if (status == 0) {
        QVERIFY(r.err.isEmpty());
    } else {
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("rasterline: cannot open the input file"));
    }
    if (args == QStringList{"--help"}) {
        // Every exit status is listed, by its number.
        for (int s = 0; s <= 6; ++s)
            QVERIFY2(r.out.contains(QByteArray("\n  ") + QByteArray::number(s) + "  "), qPrintable(QString::number(s)));
    }
}

void TestRasterlineCli::thirdArgumentIgnored()
{
    const QString in = write("three.txt", "three arguments\n");
    const Result two = run({in, m_dir.filePath("two.png")});
    const Result three = run({in, m_dir.filePath("three.png"), m_dir.filePath("ignored.png")});
    QCOMPARE(two.exitCode, 0);
    QCOMPARE(three.exitCode, 0);
    QVERIFY(three.out.isEmpty() && three.err.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("ignored.png")));
    QCOMPARE(QImage(m_dir.filePath("three.png")), QImage(m_dir.filePath("two.png")));
}

void TestRasterlineCli::byteOrderMarksDrawTheSamePixels()
{
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u20AC 42\r\n\u6F22\u5B57 \u05E9\u05DC\u05D5\u05DD\n");
    const QImage plain = convert(text.toUtf8());
    QVERIFY(!plain.isNull());
    QByteArray le16("\xFF\xFE", 2), be16("\xFE\xFF", 2), le32("\xFF\xFE\x00\x00", 4), be32("\x00\x00\xFE\xFF", 4);
    for (QChar c : text) {
        le16 += char(c.unicode() & 0xFF);
        le16 += char(c.unicode() >> 8);
        be16 += char(c.unicode() >> 8);
        be16 += char(c.unicode() & 0xFF);
    }
    for (char32_t cp : text.toUcs4())
        for (int i = 0; i < 4; ++i) {
            le32 += char((cp >> (8 * i)) & 0xFF);
            be32 += char((cp >> (8 * (3 - i))) & 0xFF);
        }
    QCOMPARE(convert(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), plain);
    QCOMPARE(convert(le16), plain);
    QCOMPARE(convert(be16), plain);
    QCOMPARE(convert(le32), plain);
    QCOMPARE(convert(be32), plain);
}

void TestRasterlineCli::invalidByteDrawsReplacementCharacter()
{
    const QImage withE9 = convert(QByteArray("caf\xE9!"));
    const QImage withFffd = convert(QStringLiteral("caf\uFFFD!").toUtf8());
    QVERIFY(!withE9.isNull());
    QCOMPARE(withE9, withFffd);
    QVERIFY(withE9 != convert("cafe!"));
}

void TestRasterlineCli::crLfAndLfGiveTheSameImage()
{
    const QImage lf = convert("first\nsecond line\nthird\n");
    QVERIFY(!lf.isNull());
    QCOMPARE(lf.height(), 46);  // three lines of 15.52 px
    QCOMPARE(convert("first\r\nsecond line\r\nthird\r\n"), lf);
}

void TestRasterlineCli::oneLineImage()
{
    const QImage img = convert("The quick brown fox");
    QCOMPARE(img.size(), QSize(156, 15));  // 19 cells of 8.03 px plus 2.22 px each side
    // Ink starts right after the padding: the first two columns stay white.
    for (int y = 0; y < img.height(); ++y) {
        QCOMPARE(img.pixel(0, y), qRgba(255, 255, 255, 255));
        QCOMPARE(img.pixel(1, y), qRgba(255, 255, 255, 255));
    }
}

void TestRasterlineCli::blackOnWhiteOpaqueGrey()
{
    const QImage img = convert(QStringLiteral("Ink \U0001F600 \u6F22 \u0928\u092E\u0938\u094D\u0924\u0947\n").toUtf8())
                           .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!img.isNull());
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            QCOMPARE(qAlpha(p), 255);
            QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            dark += qRed(p) < 64;
        }
    QVERIFY(dark > 50);
}

void TestRasterlineCli::failures_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("status");
    QTest::newRow("empty input") << "empty" << 3;
    QTest::newRow("only a byte-order mark") << "bom" << 3;
    QTest::newRow("missing input") << "missing" << 2;
    QTest::newRow("input is a folder") << "folder-in" << 2;
    QTest::newRow("missing output folder") << "missing-folder" << 5;
    QTest::newRow("read-only output") << "read-only" << 5;
    QTest::newRow("output is a folder") << "folder-out" << 5;
}

void TestRasterlineCli::failures()
{
    QFETCH(QString, case_);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.txt");
    QFile g(good);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("text\n");
    g.close();
    QString in = good, out = dir.filePath("out.png");
    if (case_ == "empty" || case_ == "bom") {
        in = dir.filePath("empty.txt");
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (case_ == "bom")
            f.write("\xEF\xBB\xBF");
    } else if (case_ == "missing") {
        in = dir.filePath("nope.txt");
    } else if (case_ == "folder-in") {
        in = dir.path();
    } else if (case_ == "missing-folder") {
        out = dir.filePath("no/such/folder/out.png");
    } else if (case_ == "read-only") {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        QVERIFY(::chmod(out.toLocal8Bit().constData(), 0444) == 0);
    } else if (case_ == "folder-out") {
        out = dir.filePath("sub");
        QVERIFY(QDir(dir.path()).mkdir("sub"));
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Result r = run({in, out});
    QCOMPARE(r.exitCode, status);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.startsWith("rasterline: ") && r.err.endsWith("\n") && r.err.count('\n') == 1);
    // Nothing created, nothing replaced, no temporary file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(!QDir(dir.filePath("no")).exists());
    if (case_ == "read-only") {
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }
}

void TestRasterlineCli::sameFileInAndOut()
{
    const QString path = write("same.txt", "read first, then replaced\n");
    const Result r = run({path, path});
    QCOMPARE(r.exitCode, 0);
    QImage img(path, "PNG");
    QCOMPARE(img.size(), QSize(205, 15));  // 25 cells
}

void TestRasterlineCli::existingOutputReplacedWhateverItsName()
{
    const QString in = write("name.txt", "png data under any name\n");
    const QString out = write("result.dat", "old content that is longer than nothing");
    QCOMPARE(run({in, out}).exitCode, 0);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(8) == QByteArray("\x89PNG\r\n\x1A\n"));
    QVERIFY(!QImage(out, "PNG").isNull());
    QVERIFY(!QFile::exists(out + ".png"));
}

void TestRasterlineCli::tallAndWideImages()
{
    // No 32,767-pixel wall: 3,000 lines are 46,562 px tall, 5,000 characters 40,141 px wide.
    QByteArray tall;
    for (int i = 0; i < 3000; ++i)
        tall += "line " + QByteArray::number(i) + "\n";
    const QImage t = convert(tall);
    QCOMPARE(t.height(), 46562);
    QCOMPARE(t.width(), 76);
    QImage wide = convert(QByteArray(5000, 'w'));
    QCOMPARE(wide.size(), QSize(40141, 15));
    QVERIFY(qRed(wide.pixel(40141 / 2, 10)) < 255 || qRed(wide.pixel(40141 / 2 + 3, 10)) < 255);
}

void TestRasterlineCli::crashersConvert()
{
    // Inputs that once broke something: each converts, or fails cleanly with "nothing to draw".
    const QDir crashers(QStringLiteral(TESTS_SOURCE_DIR "/crashers"));
    const QStringList files = crashers.entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        const Result r = run({crashers.filePath(name), m_dir.filePath("crasher.png")});
        QVERIFY2(r.exitCode == 0 || r.exitCode == 3, qPrintable(name + ": " + r.err));
    }
}

void TestRasterlineCli::specialInputsAndTargets_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("FIFO in: refused at once") << "fifo-in" << 2 << false;
    QTest::newRow("character device in") << "device-in" << 2 << false;
    QTest::newRow("link to a FIFO in") << "fifo-link-in" << 2 << false;
    QTest::newRow("FIFO out: never replaced") << "fifo-out" << 5 << false;
    QTest::newRow("socket out") << "socket-out" << 5 << false;
    QTest::newRow("device node out") << "device-out" << 5 << true;
    QTest::newRow("link out: its file is replaced") << "link-out" << 0 << false;
    QTest::newRow("dangling link out") << "dangling-out" << 5 << false;
    QTest::newRow("another owner's file") << "foreign-out" << 5 << true;
    QTest::newRow("0600 file keeps its mode") << "private-out" << 0 << false;
    QTest::newRow("writable file in a read-only folder") << "locked-folder" << 0 << true;
    QTest::newRow("link another user planted in a sticky folder") << "planted-link" << 5 << true;
    QTest::newRow("own link in a sticky folder") << "own-sticky-link" << 0 << false;
    QTest::newRow("folder link another user planted on the way") << "planted-folder-link" << 5 << true;
}

void TestRasterlineCli::specialInputsAndTargets()
{
    QFETCH(QString, case_);
    QFETCH(int, status);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("needs root to make a device node or to run as another user");
    TempTree dir;
    QVERIFY(::chmod(dir.path().toLocal8Bit().constData(), 0755) == 0);  // the other user may enter
    auto native = [](const QString &p) { return p.toLocal8Bit(); };
    const QString good = dir.at("good.txt");
    {
        QFile g(good);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("text\n");
    }
    QVERIFY(::chmod(native(good).constData(), 0644) == 0);
    const QString old = "old content";
    auto writeOld = [&](const QString &path, mode_t mode) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old.toUtf8());
        f.close();
        QVERIFY(::chmod(native(path).constData(), mode) == 0);
    };
    QString in = good, out = dir.at("out.png"), checkFile;
    bool asOther = false;
    if (case_ == "fifo-in" || case_ == "fifo-link-in") {
        in = dir.at("pipe.txt");
        QVERIFY(dir.fifo("pipe.txt"));
        if (case_ == "fifo-link-in") {
            QVERIFY(QFile::link(in, dir.at("link.txt")));
            in = dir.at("link.txt");
        }
    } else if (case_ == "device-in") {
        in = "/dev/zero";
    } else if (case_ == "fifo-out") {
        QVERIFY(dir.fifo("out.png"));
    } else if (case_ == "socket-out") {
        QVERIFY(dir.socket("out.png"));
    } else if (case_ == "device-out") {
        QVERIFY(::mknod(native(out).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);  // a null device
    } else if (case_ == "link-out") {
        checkFile = dir.at("real.png");
        writeOld(checkFile, 0644);
        QVERIFY(QFile::link(checkFile, out));
    } else if (case_ == "dangling-out") {
        checkFile = dir.at("nowhere.png");
        QVERIFY(QFile::link(checkFile, out));
    } else if (case_ == "foreign-out") {
        // Root's PNG in a folder everyone may write; the run is another user's.
        QVERIFY(::chmod(native(dir.path()).constData(), 01777 & ~01000) == 0);
        writeOld(out, 0644);
        asOther = true;
    } else if (case_ == "private-out") {
        writeOld(out, 0600);
    } else if (case_ == "locked-folder") {
        // A file the other user may write, in a folder that user may not write.
        writeOld(out, 0666);
        asOther = true;
    } else if (case_ == "planted-link" || case_ == "own-sticky-link") {
        // A shared folder like /tmp; the planted link belongs to someone else.
        QVERIFY(::chmod(native(dir.path()).constData(), 01777) == 0);
        checkFile = dir.at("victim.png");
        writeOld(checkFile, 0644);
        QVERIFY(QFile::link(checkFile, out));
        if (case_ == "planted-link")
            QVERIFY(::lchown(native(out).constData(), 65534, 65534) == 0);
    } else if (case_ == "planted-folder-link") {
        // The link is a folder on the way: sticky/d -> elsewhere.
        QVERIFY(::chmod(native(dir.path()).constData(), 01777) == 0);
        QVERIFY(QFile::link(m_dir.path(), dir.at("d")));
        QVERIFY(::lchown(native(dir.at("d")).constData(), 65534, 65534) == 0);
        checkFile = m_dir.filePath("planted.png");
        out = dir.at("d/planted.png");
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    const Result r = run({in, out}, asOther);
    QCOMPARE(r.exitCode, status);
    QVERIFY(r.out.isEmpty());
    // The folder holds exactly what it held: nothing created, no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
    struct stat st;
    if (status != 0) {
        QVERIFY(r.err.startsWith("rasterline: ") && r.err.count('\n') == 1);
        if (case_ == "fifo-out")
            QVERIFY(::lstat(native(out).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        if (case_ == "socket-out")
            QVERIFY(::lstat(native(out).constData(), &st) == 0 && S_ISSOCK(st.st_mode));
        if (case_ == "device-out")
            QVERIFY(::lstat(native(out).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        if (case_ == "dangling-out" || case_ == "planted-folder-link")
            QVERIFY(!QFile::exists(checkFile));
        if (case_ == "foreign-out" || case_ == "planted-link") {
            QFile f(case_ == "planted-link" ? checkFile : out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old.toUtf8());
        }
        return;
    }
    const QString png = checkFile.isEmpty() ? out : checkFile;
    QVERIFY2(!QImage(png, "PNG").isNull(), r.err.constData());
    QVERIFY(::lstat(native(out).constData(), &st) == 0);
    if (case_ == "link-out")
        QVERIFY(S_ISLNK(st.st_mode));  // the link stays a link
    if (case_ == "private-out")
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    if (case_ == "locked-folder")
        QCOMPARE(st.st_uid, uid_t(0));  // copied into the same file, not replaced
}

void TestRasterlineCli::signalLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QByteArray text = LongText();
    const QString in = dir.filePath("long.txt");
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        QProcess p;
        p.start(RASTERLINE_PATH, {in, dir.filePath("long.png")});
        QVERIFY(p.waitForStarted());
        // Wait until the temporary file exists, then end the conversion.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir.path()).entryList({".long.png.*"}, QDir::Files | QDir::Hidden).isEmpty(), 20000);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.txt"}));
    }
    // A file-size limit (SIGXFSZ) ends the run the same way.
    QProcess p;
    p.start("sh", {"-c", "ulimit -f 1024 && exec \"$0\" \"$1\" \"$2\"", RASTERLINE_PATH, in, dir.filePath("long.png")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.txt"}));
}

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestRasterlineCli::copyModeKeepsTheOldPictureOrTheWholeNew()
{
    // Copy mode: the target may be written by the user, its folder may not,
    // so the PNG is made in the temporary folder and copied in.
    if (::geteuid() != 0)
        QSKIP("needs root to mount a small file system and to run as another user");
    TempTree tree;
    QVERIFY(::chmod(tree.path().toLocal8Bit().constData(), 0755) == 0);
    const QByteArray text = LongText();
    const QString in = tree.file("long.txt", text);
    QVERIFY(::chmod(in.toLocal8Bit().constData(), 0644) == 0);
    const QString reference = tree.at("reference.png");
    QCOMPARE(run({in, reference}).exitCode, 0);
    const QByteArray whole = readFile(reference);
    QVERIFY(whole.size() > 40 * 1024 * 1024);

    const QString disk = tree.folder("disk");
    ScratchMount mount(disk, "96m");
    if (!mount.mounted())
        QSKIP("cannot mount a tmpfs here");
    const QString target = disk + "/t.png";
    const QByteArray old = "the user's old picture";
    {
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(old);
    }
    QVERIFY(::chown(target.toLocal8Bit().constData(), 65534, 65534) == 0);

    // The disk fills up: less room than the new PNG needs.
    {
        QFile filler(disk + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 96 - 30; ++i)
            QVERIFY(filler.write(block) == block.size());
    }
    const Result full = run({in, target}, true);
    QCOMPARE(full.exitCode, 5);
    QCOMPARE(readFile(target), old);
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "t.png"}));
    QVERIFY(QFile::remove(disk + "/filler"));

    // A signal that comes once the copy has begun acts only after it: the
    // target is the whole new picture, never a part of it.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, target.toLocal8Bit().constData(), IN_MODIFY) >= 0);
    QProcess p;
    p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", RASTERLINE_PATH, in, target});
    QVERIFY(p.waitForStarted());
    // The first change is the room being reserved; the next, a write of the copy.
    struct pollfd pfd {watch, POLLIN, 0};
    QVERIFY(::poll(&pfd, 1, 60000) == 1);
    char events[4096];
    QVERIFY(::read(watch, events, sizeof events) > 0);
    ::poll(&pfd, 1, 10000);
    ::kill(pid_t(p.processId()), SIGTERM);
    ::close(watch);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(readFile(target), whole);
}

QTEST_GUILESS_MAIN(TestRasterlineCli)
#include "TestRasterlineCli.moc"
