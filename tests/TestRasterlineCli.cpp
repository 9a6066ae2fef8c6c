#include "renderer/ExitStatus.h"
#include "tests/support/Processes.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempTree.h"
#include "util/look/LookOptions.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

using rasterline::ExitStatus;
using rasterline::kStatuses;
using rasterline::StatusRow;

namespace {

constexpr int status(ExitStatus s)
{
    return static_cast<int>(s);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The chunk types of a whole PNG, in order: every chunk complete with a
// valid CRC, IEND last and nothing after it. Empty for anything less.
QList<QByteArray> wholePngChunks(const QByteArray &png)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return {};
    QList<QByteArray> types;
    qsizetype at = signature.size();
    while (png.size() - at >= 12) {
        const auto *p = reinterpret_cast<const uchar *>(png.constData()) + at;
        const quint32 length = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        if (length > quint32(png.size() - at - 12))
            return {};
        const auto *end = p + 8 + length;
        const quint32 stored = quint32(end[0]) << 24 | quint32(end[1]) << 16 | quint32(end[2]) << 8 | end[3];
        if (stored != quint32(crc32_z(crc32(0, p + 4, 4), p + 8, length)))
            return {};
        types << png.mid(at + 4, 4);
        at += 12 + qsizetype(length);
        if (types.last() == "IEND")
            return at == png.size() ? types : QList<QByteArray>();
    }
    return {};
}

// One run's files: a good input, a target in a folder of its own, and what
// the run must leave behind. A table row's set-up fills it in.
struct CliCase {
    TempTree dir;
    TempTree elsewhere;  // a second folder, for links that lead out
    QString in = dir.file("good.txt");
    QString out = dir.at("out.png");
    bool asOther = false;  // run as an unprivileged user
    QByteArray keep = "old content";
    QString kept;          // a file that must still hold keep
    QString absent;        // a file that must not exist
    QString png;           // where the picture goes when not at out (through a link)
    mode_t outType = 0;    // the type out must have afterwards (S_IFIFO...), 0: not checked
    mode_t outMode = 0;    // the permission bits out must have, 0: not checked
    bool outOwnedByRoot = false;

    void chmod(const QString &path, mode_t mode) const { ::chmod(path.toLocal8Bit().constData(), mode); }
    QString writeOld(const QString &name, mode_t mode) const
    {
        const QString path = dir.file(name, keep);
        chmod(path, mode);
        return path;
    }
    QString link(const QString &target, const QString &name) const
    {
        QFile::link(target, dir.at(name));
        return dir.at(name);
    }
};
using PrepareCase = std::function<void(CliCase &)>;

// Checks a picture drawn with options against the same text drawn without.
using CheckPicture = std::function<void(const QImage &withOptions, const QImage &plain)>;

} // namespace

Q_DECLARE_METATYPE(PrepareCase)
Q_DECLARE_METATYPE(CheckPicture)

// The converter's command-line contract, run as a separate process.
class TestRasterlineCli : public QObject {
    Q_OBJECT

private slots:
    void usageWithFewerThanTwoArguments_data();
    void usageWithFewerThanTwoArguments();
    void helpAndVersion_data();
    void helpAndVersion();
    void unwritableStandardOutputFails_data();
    void unwritableStandardOutputFails();
    void parentVariableOfAnotherProcessIgnored();
    void threadLimitHeldAndPicturesUnchanged();
    void optionEffects_data();
    void optionEffects();
    void badOptions_data();
    void badOptions();
    void manyFilesNamesAndFailures();
    void manyFilesFromAList();
    void manyFilesInterrupted();
    void serveAnswersRowByRow();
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
    void wrapModes_data();
    void wrapModes();
    void crashersConvert();
    void pagesStackIntoTheOnePicture_data();
    void pagesStackIntoTheOnePicture();
    void pagesNamedAndReplacedSafely();
    void stopBetweenPagesLeavesWholePages();
    void lineNumbersAndTabWidth();
    void manyFilesPagesAndProgress();
    void specialInputsAndTargets_data();
    void specialInputsAndTargets();
    void signalLeavesNoTemporaryFile();
    void endsWithTheProgramThatStartedIt();
    void fileSizeLimitKeepsTheOldPicture();
    void copyModeOverALongerOldFileLeavesNoTail();
    void copyModeKeepsTheOldPictureOrTheWholeNew();
    void replacedTargetKeepsItsAttributesAndRecordsItsSource();
    void writeFailingPartWayKeepsTheOldPicture();

private:
    using Result = ProcessResult;
    // Runs the converter; as another user (nobody) when asOther, which needs root.
    Result run(const QStringList &args, bool asOther = false);
    QString write(const QString &name, const QByteArray &content);
    QImage convert(const QByteArray &content);

    TempTree m_dir;
};

TestRasterlineCli::Result TestRasterlineCli::run(const QStringList &args, bool asOther)
{
    if (asOther)
        return runProcess("setpriv",
                          QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", RASTERLINE_PATH} + args);
    return runProcess(RASTERLINE_PATH, args);
}

QString TestRasterlineCli::write(const QString &name, const QByteArray &content)
{
    return m_dir.file(name, content);
}

QImage TestRasterlineCli::convert(const QByteArray &content)
{
    static int n = 0;
    const QString in = write(QString("in%1.txt").arg(++n), content);
    const QString out = m_dir.at(QString("out%1.png").arg(n));
    const Result r = run({in, out});
    if (r.exitCode != status(ExitStatus::Ok))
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
    QCOMPARE(r.exitCode, status(ExitStatus::Ok));
    QCOMPARE(r.out, QByteArray("Usage: rasterline <text_file> <output_file>\n"));
    QVERIFY(r.err.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestRasterlineCli::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("outStart");
    QTest::newRow("help") << QStringList{"--help"} << status(ExitStatus::Ok)
                          << QByteArray("Usage: rasterline <text_file> <output_file>\nDraws the text");
    QTest::newRow("version") << QStringList{"--version"} << status(ExitStatus::Ok) << QByteArray("rasterline " GLYPHPRESS_VERSION "\n");
    // A first argument that begins with "--" starts the options, so "--help"
    // is the help there too; after "--" it is a file name like any other.
    QTest::newRow("help among other arguments")
        << QStringList{"--help", "out.png"} << status(ExitStatus::Ok)
        << QByteArray("Usage: rasterline <text_file> <output_file>\nDraws the text");
    QTest::newRow("help as a file name, after --")
        << QStringList{"--", "--help", "out.png"} << status(ExitStatus::InputUnreadable) << QByteArray();
}

void TestRasterlineCli::unwritableStandardOutputFails_data()
{
    QTest::addColumn<QString>("shell");
    QTest::newRow("help to a full disk") << "\"$0\" --help >/dev/full";
    QTest::newRow("version to a closed descriptor") << "\"$0\" --version >&-";
    QTest::newRow("usage to a full disk") << "\"$0\" >/dev/full";
}

void TestRasterlineCli::unwritableStandardOutputFails()
{
    QFETCH(QString, shell);
    const Result r = runProcess("sh", {"-c", shell, RASTERLINE_PATH});
    QCOMPARE(r.exitCode, status(ExitStatus::OutputNotWritable));
    QVERIFY2(r.err.startsWith("rasterline: cannot write to standard output") && r.err.count('\n') == 1,
             r.err.constData());
}

void TestRasterlineCli::parentVariableOfAnotherProcessIgnored()
{
    // The variable names a live process (this test) that is not the
    // converter's parent (the shell between them is): it is ignored.
    const QString in = write("parent.txt", "text\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RASTERLINE_PARENT_PID", QString::number(::getpid()));
    const QString script = "\"$0\" \"$1\" \"$2\"; exit $?";
    const Result r = runProcess("sh", {"-c", script, RASTERLINE_PATH, in, m_dir.at("parent.png")}, env);
    QCOMPARE(r.exitCode, status(ExitStatus::Ok));
    QVERIFY(!QImage(m_dir.at("parent.png"), "PNG").isNull());
    const Result help = runProcess("sh", {"-c", "\"$0\" --help; exit $?", RASTERLINE_PATH}, env);
    QCOMPARE(help.exitCode, status(ExitStatus::Ok));
    QVERIFY(help.out.startsWith("Usage: rasterline"));
}

void TestRasterlineCli::threadLimitHeldAndPicturesUnchanged()
{
    // RASTERLINE_THREADS=1: the whole conversion on one thread, the same
    // picture as by default.
    const QString in = write("threads.txt", longText(60000));
    const Result byDefault = run({in, m_dir.at("default.png")});
    QCOMPARE(byDefault.exitCode, status(ExitStatus::Ok));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RASTERLINE_THREADS", "1");
    p.setProcessEnvironment(env);
    p.start(RASTERLINE_PATH, {in, m_dir.at("one.png")});
    QVERIFY(p.waitForStarted());
    int most = 0;
    while (p.state() != QProcess::NotRunning) {
        QFile status(QString("/proc/%1/status").arg(p.processId()));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Threads:"))
                    most = std::max(most, line.mid(8).trimmed().toInt());
        p.waitForFinished(5);
    }
    QCOMPARE(p.exitCode(), status(ExitStatus::Ok));
    QVERIFY(most >= 1);
    QCOMPARE(most, 1);
    QCOMPARE(QImage(m_dir.at("one.png")), QImage(m_dir.at("default.png")));
}

void TestRasterlineCli::optionEffects_data()
{
    // The options before the files; what the picture must show against the
    // picture of the same text without options.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<CheckPicture>("check");
    const double side = 10.0 * 96 / 72 / 6;  // the default room, left and right
    auto darkest = [](const QImage &img) {
        QRgb best = qRgba(255, 255, 255, 255);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < qGray(best) && qAlpha(img.pixel(x, y)) == 255)
                    best = img.pixel(x, y);
        return best;
    };
    QTest::newRow("--dpi=192: twice the size")
        << QStringList{"--dpi=192"} << CheckPicture([](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - 2 * p.width()) <= 2);
               QVERIFY(std::abs(o.height() - 2 * p.height()) <= 2);
           });
    QTest::newRow("--font: the standard face by name, 10 points: the plain picture")
        << QStringList{"--font=DejaVu Sans Mono 10"}
        << CheckPicture([](const QImage &o, const QImage &p) { QCOMPARE(o, p); });
    QTest::newRow("--font: 20 points, twice the size")
        << QStringList{"--font", "DejaVu Sans Mono 20"} << CheckPicture([](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - 2 * p.width()) <= 2);
               QVERIFY(std::abs(o.height() - 2 * p.height()) <= 2);
           });
    QTest::newRow("--font: a size alone keeps the face")
        << QStringList{"--font=5"}
        << CheckPicture([](const QImage &o, const QImage &p) { QVERIFY(std::abs(2 * o.width() - p.width()) <= 2); });
    QTest::newRow("--font-file: the standard face by its file: the plain picture")
        << QStringList{"--font-file=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}
        << CheckPicture([](const QImage &o, const QImage &p) { QCOMPARE(o, p); });
    QTest::newRow("--foreground=red") << QStringList{"--foreground=red"}
                                      << CheckPicture([=](const QImage &o, const QImage &p) {
                                             QCOMPARE(o.size(), p.size());
                                             QCOMPARE(darkest(o), qRgba(255, 0, 0, 255));
                                             QCOMPARE(o.pixel(0, 0), qRgba(255, 255, 255, 255));
                                         });
    QTest::newRow("--background=#000080 --foreground=#ffff00")
        << QStringList{"--background=#000080", "--foreground", "#ffff00"}
        << CheckPicture([](const QImage &o, const QImage &p) {
               QCOMPARE(o.size(), p.size());
               QCOMPARE(o.pixel(0, 0), qRgba(0, 0, 128, 255));
               bool yellow = false;
               for (int y = 0; y < o.height() && !yellow; ++y)
                   for (int x = 0; x < o.width() && !yellow; ++x)
                       yellow = o.pixel(x, y) == qRgba(255, 255, 0, 255);
               QVERIFY(yellow);
           });
    QTest::newRow("--background=transparent")
        << QStringList{"--background=transparent"} << CheckPicture([](const QImage &o, const QImage &p) {
               QCOMPARE(o.size(), p.size());
               QVERIFY(o.hasAlphaChannel());
               QCOMPARE(qAlpha(o.pixel(0, 0)), 0);
               // Ink keeps the text's colour; its coverage is the opacity.
               for (int y = 0; y < o.height(); ++y)
                   for (int x = 0; x < o.width(); ++x) {
                       const QRgb c = o.pixel(x, y);
                       if (qAlpha(c) > 0)
                           QCOMPARE(qRed(c) + qGreen(c) + qBlue(c), 0);
                       QCOMPARE(qAlpha(c), 255 - qRed(p.pixel(x, y)));
                   }
           });
    QTest::newRow("--margin=10: all sides")
        << QStringList{"--margin=10"} << CheckPicture([=](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - (p.width() - 2 * side + 20)) <= 1);
               QCOMPARE(o.height(), p.height() + 20);
               for (int y = 0; y < 10; ++y)
                   for (int x = 0; x < o.width(); ++x)
                       QCOMPARE(o.pixel(x, y), qRgba(255, 255, 255, 255));
               for (int y = 0; y < o.height(); ++y)
                   for (int x = 0; x < 8; ++x)
                       QCOMPARE(o.pixel(x, y), qRgba(255, 255, 255, 255));
           });
    QTest::newRow("--margin=1,2,3,4: CSS order")
        << QStringList{"--margin=1,2,3,4"} << CheckPicture([=](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - (p.width() - 2 * side + 6)) <= 1);
               QCOMPARE(o.height(), p.height() + 4);
           });
    QTest::newRow("--margin='3 5': top and bottom, then the sides")
        << QStringList{"--margin=3 5"} << CheckPicture([=](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - (p.width() - 2 * side + 10)) <= 1);
               QCOMPARE(o.height(), p.height() + 6);
           });
    // Ink of a picture: the darkness summed over its pixels.
    auto ink = [](const QImage &img) {
        qint64 sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += 255 - qGray(img.pixel(x, y));
        return sum;
    };
    QTest::newRow("--font=Bold: the standard family's bold face")
        << QStringList{"--font=Bold"} << CheckPicture([=](const QImage &o, const QImage &p) {
               QCOMPARE(o.size(), p.size());
               QVERIFY(ink(o) > ink(p) * 6 / 5);
           });
    // Sides in CSS order, told apart by where the ink starts.
    auto firstInk = [](const QImage &img, bool columns) {
        const int outer = columns ? img.width() : img.height(), inner = columns ? img.height() : img.width();
        for (int a = 0; a < outer; ++a)
            for (int b = 0; b < inner; ++b)
                if (qGray(columns ? img.pixel(a, b) : img.pixel(b, a)) < 128)
                    return a;
        return -1;
    };
    QTest::newRow("--margin=0,0,0,30: the left side only")
        << QStringList{"--margin=0,0,0,30"} << CheckPicture([=](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - (p.width() - 2 * side + 30)) <= 1);
               QCOMPARE(o.height(), p.height());
               QCOMPARE(firstInk(o, true), firstInk(p, true) - qRound(side) + 30);
           });
    QTest::newRow("--margin=25,0,5: top, sides, bottom")
        << QStringList{"--margin=25,0,5"} << CheckPicture([=](const QImage &o, const QImage &p) {
               QVERIFY(std::abs(o.width() - (p.width() - 2 * side)) <= 1);
               QCOMPARE(o.height(), p.height() + 30);
               QCOMPARE(firstInk(o, false), firstInk(p, false) + 25);
           });
    QTest::newRow("--grey: the same picture, greyscale")
        << QStringList{"--grey"} << CheckPicture([](const QImage &o, const QImage &p) { QCOMPARE(o, p); });
    QTest::newRow("--grey over transparent: grey and alpha")
        << QStringList{"--grey", "--background=transparent", "--foreground=#404040"}
        << CheckPicture([](const QImage &o, const QImage &p) {
               QCOMPARE(o.size(), p.size());
               for (int y = 0; y < o.height(); ++y)
                   for (int x = 0; x < o.width(); ++x) {
                       QCOMPARE(qAlpha(o.pixel(x, y)), 255 - qRed(p.pixel(x, y)));
                       if (qAlpha(o.pixel(x, y)) > 0)
                           QCOMPARE(qRed(o.pixel(x, y)), 0x40);
                   }
           });
    QTest::newRow("--grey, opaque grey colours: each pixel between them by its coverage") << QStringList{
        "--grey", "--foreground=#404040", "--background=#c0c0c0"} << CheckPicture([](const QImage &o, const QImage &p) {
        QCOMPARE(o.size(), p.size());
        for (int y = 0; y < o.height(); ++y)
            for (int x = 0; x < o.width(); ++x) {
                const int coverage = 255 - qRed(p.pixel(x, y));
                const int expected = (0xc0 * (255 - coverage) + 0x40 * coverage + 127) / 255;
                QVERIFY2(std::abs(qRed(o.pixel(x, y)) - expected) <= 1,
                         qPrintable(QString("%1,%2: %3 for %4").arg(x).arg(y).arg(qRed(o.pixel(x, y))).arg(expected)));
                QCOMPARE(qAlpha(o.pixel(x, y)), 255);
            }
    });
    QTest::newRow("--columns=10: lines of ten cells at most")
        << QStringList{"--columns=10", "--wrap=char"} << CheckPicture([=](const QImage &o, const QImage &p) {
               const double cell = 10.0 * 96 / 72 * 0.6;
               QVERIFY(o.width() <= qCeil(10 * cell + 2 * side));
               QVERIFY(o.width() < p.width());
               QVERIFY(o.height() > p.height());
           });
    QTest::newRow("-- before the files: the plain picture")
        << QStringList{"--"} << CheckPicture([](const QImage &o, const QImage &p) { QCOMPARE(o, p); });
}

void TestRasterlineCli::optionEffects()
{
    QFETCH(QStringList, options);
    QFETCH(CheckPicture, check);
    const QByteArray text = "Options at work\n\tsecond line, Wide: \xe6\xbc\xa2\xe5\xad\x97\n";
    const QString in = write("options.txt", text);
    QCOMPARE(run({in, m_dir.at("plain.png")}).exitCode, status(ExitStatus::Ok));
    const Result r = run(options + QStringList{in, m_dir.at("options.png")});
    QVERIFY2(r.exitCode == status(ExitStatus::Ok), r.err.constData());
    const QImage plain(m_dir.at("plain.png"));
    const QImage drawn(m_dir.at("options.png"));
    QVERIFY(!plain.isNull() && !drawn.isNull());
    check(drawn.convertToFormat(QImage::Format_ARGB32), plain.convertToFormat(QImage::Format_ARGB32));
    // The PNG's colour type: greyscale (0), grey and alpha (4), or RGBA (6).
    QFile png(m_dir.at("options.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    const QByteArray header = png.read(26);
    const int colourType = options.contains("--grey") ? (options.contains("--background=transparent") ? 4 : 0) : 6;
    QCOMPARE(int(header.at(25)), colourType);
    // --text draws a string as a file of those bytes is drawn.
    const Result fromText = run(options.mid(0, options.size() - (options.endsWith("--") ? 1 : 0))
                                + QStringList{"--text=" + QString::fromUtf8(text), "--", m_dir.at("text.png")});
    QVERIFY2(fromText.exitCode == status(ExitStatus::Ok), fromText.err.constData());
    QCOMPARE(QImage(m_dir.at("text.png")), drawn);
}

void TestRasterlineCli::badOptions_data()
{
    // The arguments before the text file and the output file; what the one
    // line on standard error must say.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("resolution 0") << QStringList{"--dpi=0"} << QByteArray("--dpi=0: the resolution must be");
    QTest::newRow("resolution 10000") << QStringList{"--dpi=10000"} << QByteArray("--dpi=10000: the resolution");
    QTest::newRow("resolution 2401") << QStringList{"--dpi=2401"} << QByteArray("--dpi=2401: the resolution");
    // The size in pixels that points and resolution give together.
    QTest::newRow("under a pixel: 0.1 points")
        << QStringList{"--font=DejaVu Sans Mono 0.1"} << QByteArray("--font and --dpi: 0.1 points at 96 dpi");
    QTest::newRow("under a pixel: 3 dpi")
        << QStringList{"--dpi=3"} << QByteArray("--size and --dpi: 10 points at 3 dpi");
    QTest::newRow("over 5000 pixels: 1000 points at 2400 dpi")
        << QStringList{"--dpi=2400", "--font=1000"} << QByteArray("--font and --dpi: 1000 points at 2400 dpi");
    QTest::newRow("under a pixel: --font's size, the standard one")
        << QStringList{"--font=DejaVu Sans Mono 10", "--dpi=3"} << QByteArray("--font and --dpi: 10 points at 3 dpi");
    QTest::newRow("over 5000 pixels: --size, after a --font with a size")
        << QStringList{"--font=DejaVu Sans Mono 12", "--size=1000", "--dpi=2400"}
        << QByteArray("--size and --dpi: 1000 points at 2400 dpi");
    // A style the family has no face of is refused, never drawn as another.
    QTest::newRow("a style the family lacks")
        << QStringList{"--font=Thin"} << QByteArray("--font=Thin: no installed face of that family has that style");
    QTest::newRow("a style of a named family it lacks")
        << QStringList{"--font=DejaVu Sans Mono Italic 10"}
        << QByteArray("--font=DejaVu Sans Mono Italic 10: no installed face of that family has that style");
    QTest::newRow("resolution not a number") << QStringList{"--dpi=high"} << QByteArray("--dpi=high: ");
    QTest::newRow("a colour that does not parse")
        << QStringList{"--foreground=ink"} << QByteArray("--foreground=ink: not a colour");
    QTest::newRow("a short hex colour") << QStringList{"--background=#12345"}
                                        << QByteArray("--background=#12345: not a colour");
    QTest::newRow("a negative margin") << QStringList{"--margin=-1"} << QByteArray("--margin=-1: the margin is");
    QTest::newRow("five margins") << QStringList{"--margin=1 2 3 4 5"} << QByteArray("--margin=1 2 3 4 5: ");
    QTest::newRow("a face that is not installed")
        << QStringList{"--font=Nonexistent Face 10"} << QByteArray("--font=Nonexistent Face 10: no installed face");
    QTest::newRow("a face file that is not there")
        << QStringList{"--font-file=/nonexistent/face.ttf"}
        << QByteArray("--font-file=/nonexistent/face.ttf: not a scalable font");
    QTest::newRow("a face file that is no font")
        << QStringList{"--font-file=" TESTS_SOURCE_DIR "/fonts/fonts.conf.in"}
        << QByteArray("--font-file=" TESTS_SOURCE_DIR "/fonts/fonts.conf.in: not a scalable font");
    QTest::newRow("a size of 0 points") << QStringList{"--font=DejaVu Sans Mono 0"}
                                        << QByteArray("--font=DejaVu Sans Mono 0: the size");
    QTest::newRow("a size of 10,000 points") << QStringList{"--font=10000"} << QByteArray("--font=10000: the size");
    QTest::newRow("--grey with a colour") << QStringList{"--grey", "--foreground=red"}
                                          << QByteArray("--grey: the text and background colours must be grey");
    QTest::newRow("--grey with a value") << QStringList{"--grey=yes"} << QByteArray("--grey takes no value");
    QTest::newRow("no columns") << QStringList{"--columns=0"} << QByteArray("--columns=0: the columns are");
    QTest::newRow("another wrap") << QStringList{"--wrap=line"} << QByteArray("--wrap=line: wrap at a word or a char");
    QTest::newRow("both --output-dir and --beside")
        << QStringList{"--output-dir=/tmp", "--beside"} << QByteArray("name where the PNGs go");
    QTest::newRow("--output-dir that is no folder")
        << QStringList{"--output-dir=/nonexistent/out"} << QByteArray("--output-dir=/nonexistent/out: not a folder");
    QTest::newRow("--text with many files")
        << QStringList{"--text=hi", "--beside"} << QByteArray("--text draws one picture");
    QTest::newRow("--jobs=0") << QStringList{"--jobs=0", "--beside"} << QByteArray("--jobs=0: the jobs are");
    QTest::newRow("an unknown option") << QStringList{"--frobnicate=1"} << QByteArray("unknown option --frobnicate=1");
    for (const char *bad : {"0", "-3", "ten", "1000000001", "2.5"}) {
        QTest::addRow("--page-lines=%s", bad) << QStringList{QString("--page-lines=") + bad}
                                              << (QByteArray("--page-lines=") + bad + ": the lines of a page are");
        QTest::addRow("--page-height=%s", bad)
            << QStringList{QString("--page-height=") + bad}
            << (QByteArray("--page-height=") + bad + ": the height of a page in pixels is");
    }
    for (const char *bad : {"0", "17", "four"})
        QTest::addRow("--tab-width=%s", bad)
            << QStringList{QString("--tab-width=") + bad} << (QByteArray("--tab-width=") + bad + ": the tab width is");
    QTest::newRow("--progress with one file")
        << QStringList{"--progress"} << QByteArray("--jobs, --null and --progress");
    QTest::newRow("--text and two files")
        << QStringList{"--text=hello"} << QByteArray("with --text, name exactly one file");
}

void TestRasterlineCli::badOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);
    const QString in = write("bad.txt", "text\n");
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    const Result r = run(options + QStringList{in, m_dir.at("bad.png")});
    QCOMPARE(r.exitCode, status(ExitStatus::BadOption));
    QVERIFY2(r.err.startsWith("rasterline: " + message) && r.err.count('\n') == 1, r.err.constData());
    QVERIFY(r.out.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before);  // nothing written
}

void TestRasterlineCli::manyFilesNamesAndFailures()
{
    // Two sources of one name, a user's own "t1 (2).png" kept, an empty and
    // a missing file: the others convert; each failure is one line; the
    // status is the highest met; a second run gives the same names. A file
    // that gives no PNG takes no name: "t2.log" after the empty "t2.txt"
    // still gets "t2.png".
    TempTree dir;
    const QStringList sources{dir.file("in/t1.txt", "one\n"), dir.file("in/b/t1.txt", "other one\n"),
                              dir.file("in/t2.txt", ""),      dir.file("in/t2.log", "two\n"),
                              dir.at("in/missing.txt"),       dir.file("in/.hidden", "dot\n")};
    const QString out = dir.folder("out");
    dir.file("out/t1 (2).png", "mine");
    // The second round runs one file at a time, so the empty file's status
    // (3) is met before the missing one's (2): the status is the highest,
    // not the last.
    for (int round = 1; round <= 2; ++round) {
        const Result r = run(QStringList{"--output-dir=" + out, round == 1 ? "--jobs=3" : "--jobs=1"} + sources);
        QCOMPARE(r.exitCode, status(ExitStatus::NothingToDraw));
        QStringList lines = QString::fromUtf8(r.err).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        QCOMPARE(lines, QStringList({sources[4] + ": cannot open the input file: No such file or directory",
                                     sources[2] + ": the text is empty: nothing to draw"}));
        QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        QCOMPARE(names, QStringList({".hidden.png", "t1 (2).png", "t1 (3).png", "t1.png", "t2.png"}));
        QCOMPARE(readFile(out + "/t1 (2).png"), QByteArray("mine"));
        // Each PNG is the picture of its own source.
        for (const auto &[png, source] : {std::pair{"t1.png", 0}, std::pair{"t1 (3).png", 1}, std::pair{"t2.png", 3}}) {
            QCOMPARE(run({sources[source], dir.at("reference.png")}).exitCode, status(ExitStatus::Ok));
            QCOMPARE(QImage(out + "/" + png), QImage(dir.at("reference.png")));
        }
    }
    // The user deletes their "t1 (2).png": in/b/t1.txt keeps its own earlier
    // "t1 (3).png" instead of making a second copy under the freed number.
    QVERIFY(QFile::remove(out + "/t1 (2).png"));
    QCOMPARE(run(QStringList{"--output-dir=" + out, "--jobs=3"} + sources).exitCode, status(ExitStatus::NothingToDraw));
    QStringList names = QDir(out).entryList({"t1*"}, QDir::Files);
    names.sort();
    QCOMPARE(names, QStringList({"t1 (3).png", "t1.png"}));
}

void TestRasterlineCli::manyFilesFromAList()
{
    // NUL-separated names on standard input, each PNG beside its source; a
    // listed picture keeps its bytes (its PNG would be itself).
    TempTree dir;
    // A name holding a line break is one name; one file listed 300 times
    // (more than the rows read ahead) gives one PNG and no complaint.
    const QString a = dir.file("a\nb.txt", "a\n"), c = dir.file("sub/c.txt", "c\n");
    const QString picture = dir.file("p.png", "not text");
    QByteArray list = (a + '\0' + picture + '\0').toUtf8();
    for (int i = 0; i < 300; ++i)
        list += (c + '\0').toUtf8();
    QProcess p;
    p.start(RASTERLINE_PATH, {"--null", "--files-from=-", "--beside", "--grey", "--jobs=2"});
    QVERIFY(p.waitForStarted());
    p.write(list);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardError(), (picture + ": the file is its own output PNG, so it is left alone\n").toUtf8());
    QCOMPARE(p.exitCode(), status(ExitStatus::OutputNotWritable));
    QCOMPARE(QImage(dir.at("a\nb.png")).format(), QImage::Format_Grayscale8);
    QVERIFY(!QImage(dir.at("sub/c.png")).isNull());
    QCOMPARE(QDir(dir.at("sub")).entryList({"*.png"}, QDir::Files), QStringList({"c.png"}));
    QCOMPARE(readFile(picture), QByteArray("not text"));
}

void TestRasterlineCli::serveAnswersRowByRow()
{
    // One converter kept for many rows: each request is answered in order
    // with the status and the reason a single conversion would end with and
    // the pictures written (pages: more than one), and each PNG is the
    // single conversion's, byte for byte.
    TempTree dir;
    const QString good = dir.file("good.txt", "good\n"), empty = dir.file("empty.txt", "");
    const QString other = dir.file("odd\tname\n.txt", "tab and line break in the name\n");
    const QString longer = dir.file("long.txt", QByteArray("line\n").repeated(12));
    QProcess p;
    p.start(RASTERLINE_PATH, {"--grey", "--page-lines=5", "--serve"});
    QVERIFY(p.waitForStarted());
    for (const auto &[source, target] : {std::pair{good, dir.at("good.png")}, std::pair{empty, dir.at("empty.png")},
                                         std::pair{dir.at("missing.txt"), dir.at("missing.png")},
                                         std::pair{other, dir.at("other.png")}, std::pair{longer, dir.at("long.png")}})
        p.write((source + '\0' + target + '\0').toUtf8());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("0\t\t1\n3\tthe text is empty: nothing to draw\t0\n"
                                                   "2\tcannot open the input file: No such file or directory\t0\n"
                                                   "0\t\t1\n0\t\t3\n"));
    QCOMPARE(QDir(dir.path()).entryList({"long*"}),
             QStringList({"long-1.png", "long-2.png", "long-3.png", "long.txt"}));
    for (const auto &[source, png] : {std::pair{good, QString("good.png")}, std::pair{other, QString("other.png")}}) {
        QCOMPARE(run({"--grey", "--page-lines=5", source, dir.at("single.png")}).exitCode, status(ExitStatus::Ok));
        QCOMPARE(readFile(dir.at(png)), readFile(dir.at("single.png")));
    }
    QVERIFY(!QFile::exists(dir.at("empty.png")) && !QFile::exists(dir.at("missing.png")));
    // It takes its files on standard input only.
    QCOMPARE(run({"--serve", good, dir.at("x.png")}).exitCode, status(ExitStatus::BadOption));
}

void TestRasterlineCli::manyFilesInterrupted()
{
    // SIGINT to the whole run while its workers draw: no temporary file and
    // no half-written PNG stays.
    TempTree dir;
    const QByteArray text = longText();
    QStringList sources;
    for (int i = 1; i <= 4; ++i)
        sources << dir.file(QString("in/long%1.txt").arg(i), text);
    const QString out = dir.folder("out");
    QProcess p;
    p.start(RASTERLINE_PATH, QStringList{"--output-dir=" + out, "--jobs=2"} + sources);
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(out).entryList({".long*"}, QDir::Files | QDir::Hidden).isEmpty(), 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QTest::qWait(300);
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QVERIFY(!wholePngChunks(readFile(out + "/" + name)).isEmpty());  // whole, or not there
    }
    for (const QString &source : sources)
        QVERIFY(!processNaming(source));
}

void TestRasterlineCli::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, outStart);
    const Result r = run(args);
    QCOMPARE(r.exitCode, status);
    QVERIFY2(r.out.startsWith(outStart), r.out.constData());
    if (status == ::status(ExitStatus::Ok)) {
        QVERIFY(r.err.isEmpty());
    } else {
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("rasterline: cannot open the input file"));
    }
    if (args == QStringList{"--help"}) {
        // Every exit status is listed by its number with its meaning, and
        // every range the look's table gives is told after its option.
        for (const StatusRow &row : kStatuses) {
            const QByteArray line = "  " + QByteArray::number(::status(row.status)) + "  " + row.meaning;
            QVERIFY2(r.out.contains(line), line.constData());
        }
        namespace look = glyphpress::look;
        const auto number = [](double n) { return QByteArray::number(n, 'g', 10); };
        QList<QByteArray> ranges = {
            "--size=PT ",
            "(more than 0 to " + number(look::kMostPoints) + "; " + number(look::kStandardPoints) + ")",
            "--margin=CSS ",
            "(each 0 to " + number(look::kMostMargin) + ";",
        };
        for (const look::WholeOption &o :
             {look::kDpi, look::kColumns, look::kTabWidth, look::kPageLines, look::kPageHeight}) {
            ranges << "--" + QByteArray(o.name) + "=";
            ranges << "(" + number(o.least) + " to " + number(o.most)
                          + (o.standard ? "; " + number(o.standard) + ")" : QByteArray(")"));
        }
        for (qsizetype i = 0; i < ranges.size(); i += 2) {
            const qsizetype at = r.out.indexOf(ranges[i]);
            QVERIFY2(at >= 0, ranges[i].constData());
            const QByteArray line = r.out.mid(at, r.out.indexOf('\n', at) - at);
            QVERIFY2(line.contains(ranges[i + 1]), line.constData());
        }
    }
}

void TestRasterlineCli::thirdArgumentIgnored()
{
    const QString in = write("three.txt", "three arguments\n");
    const Result two = run({in, m_dir.at("two.png")});
    const Result three = run({in, m_dir.at("three.png"), m_dir.at("ignored.png")});
    QCOMPARE(two.exitCode, status(ExitStatus::Ok));
    QCOMPARE(three.exitCode, status(ExitStatus::Ok));
    QVERIFY(three.out.isEmpty() && three.err.isEmpty());
    QVERIFY(!QFile::exists(m_dir.at("ignored.png")));
    QCOMPARE(QImage(m_dir.at("three.png")), QImage(m_dir.at("two.png")));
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
    QTest::addColumn<PrepareCase>("prepare");
    QTest::addColumn<int>("status");
    QTest::newRow("empty input") << PrepareCase([](CliCase &c) { c.in = c.dir.file("empty.txt", ""); })
                                 << status(ExitStatus::NothingToDraw);
    QTest::newRow("only a byte-order mark")
        << PrepareCase([](CliCase &c) { c.in = c.dir.file("empty.txt", "\xEF\xBB\xBF"); })
        << status(ExitStatus::NothingToDraw);
    // 131,000 cells of about 8 pixels: wider than the 1,048,576 pixels a
    // picture may be.
    QTest::newRow("a line too wide for a picture")
        << PrepareCase([](CliCase &c) { c.in = c.dir.file("wide.txt", QByteArray(131000, 'w')); })
        << status(ExitStatus::ImageTooLarge);
    QTest::newRow("missing input") << PrepareCase([](CliCase &c) { c.in = c.dir.at("nope.txt"); })
                                   << status(ExitStatus::InputUnreadable);
    QTest::newRow("input is a folder") << PrepareCase([](CliCase &c) { c.in = c.dir.path(); })
                                       << status(ExitStatus::InputUnreadable);
    QTest::newRow("missing output folder")
        << PrepareCase([](CliCase &c) { c.out = c.dir.at("no/such/folder/out.png"); })
        << status(ExitStatus::OutputNotWritable);
    QTest::newRow("read-only output") << PrepareCase([](CliCase &c) {
        c.keep = "keep me";
        ::chmod(c.dir.file("out.png", c.keep).toLocal8Bit().constData(), 0444);
        c.kept = c.out;
    }) << status(ExitStatus::OutputNotWritable);
    QTest::newRow("output is a folder") << PrepareCase([](CliCase &c) { c.out = c.dir.folder("sub"); })
                                        << status(ExitStatus::OutputNotWritable);
}

void TestRasterlineCli::failures()
{
    QFETCH(PrepareCase, prepare);
    QFETCH(int, status);
    CliCase c;
    prepare(c);
    const QStringList before = c.dir.entries();
    const Result r = run({c.in, c.out});
    QCOMPARE(r.exitCode, status);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.startsWith("rasterline: ") && r.err.endsWith("\n") && r.err.count('\n') == 1);
    // Nothing created, nothing replaced, no temporary file left behind.
    QCOMPARE(c.dir.entries(), before);
    if (!c.kept.isEmpty())
        QCOMPARE(readFile(c.kept), c.keep);
}

void TestRasterlineCli::sameFileInAndOut()
{
    const QString path = write("same.txt", "read first, then replaced\n");
    const Result r = run({path, path});
    QCOMPARE(r.exitCode, status(ExitStatus::Ok));
    QImage img(path, "PNG");
    QCOMPARE(img.size(), QSize(205, 15));  // 25 cells
}

void TestRasterlineCli::existingOutputReplacedWhateverItsName()
{
    const QString in = write("name.txt", "png data under any name\n");
    const QString out = write("result.dat", "old content that is longer than nothing");
    QCOMPARE(run({in, out}).exitCode, status(ExitStatus::Ok));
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

    // Tall glyphs on a wide picture would need gigabytes for the rows drawn
    // at once: refused before drawing.
    const Result r = run({"--dpi=300", "--font=1000", "--text=" + QString(300, 'W'), "--", m_dir.at("too-tall.png")});
    QCOMPARE(r.exitCode, status(ExitStatus::ImageTooLarge));
    QVERIFY2(r.err.contains("its lines are too tall for its width"), r.err.constData());
    QVERIFY(!QFile::exists(m_dir.at("too-tall.png")));
}

void TestRasterlineCli::wrapModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("lines");
    // "aaaa bbbb cccc" in lines of seven cells.
    QTest::newRow("word: after the last space that fits") << "word" << 3;
    QTest::newRow("char: anywhere") << "char" << 2;
}

void TestRasterlineCli::wrapModes()
{
    QFETCH(QString, mode);
    QFETCH(int, lines);
    const QImage one = convert("aaaa\n");
    const Result r =
        run({"--columns=7", "--wrap=" + mode, write("wrap.txt", "aaaa bbbb cccc\n"), m_dir.at("wrap.png")});
    QCOMPARE(r.exitCode, status(ExitStatus::Ok));
    // Heights are truncated from the lines times a fractional line height.
    QCOMPARE(qRound(double(QImage(m_dir.at("wrap.png")).height()) / one.height()), lines);
}

namespace {

// The pictures stacked top to bottom; null when their widths differ.
QImage stacked(const QList<QImage> &pages)
{
    int height = 0;
    for (const QImage &page : pages) {
        if (page.isNull() || page.width() != pages.first().width())
            return {};
        height += page.height();
    }
    QImage whole(pages.first().width(), height, QImage::Format_ARGB32);
    int y = 0;
    for (const QImage &page : pages) {
        const QImage rows = page.convertToFormat(QImage::Format_ARGB32);
        for (int r = 0; r < rows.height(); ++r, ++y)
            std::memcpy(whole.scanLine(y), rows.constScanLine(r), std::size_t(rows.bytesPerLine()));
    }
    return whole;
}

}  // namespace

void TestRasterlineCli::pagesStackIntoTheOnePicture_data()
{
    QTest::addColumn<QStringList>("look");
    QTest::addColumn<QStringList>("paging");
    QTest::addColumn<int>("pages");
    // 250 lines, some wrapped at 30 columns, with letters that reach above
    // and below their line box: every page is the full width, and without
    // top or bottom margins the pages stacked are the one picture's rows.
    QTest::newRow("100 lines a page") << QStringList{} << QStringList{"--page-lines=100"} << 3;
    QTest::newRow("one line a page") << QStringList{} << QStringList{"--page-lines=1"} << 250;
    QTest::newRow("at most 1000 pixels") << QStringList{} << QStringList{"--page-height=1000"} << 4;
    QTest::newRow("a page shorter than a line") << QStringList{} << QStringList{"--page-height=3"} << 250;
    QTest::newRow("both bounds: the smaller")
        << QStringList{} << QStringList{"--page-lines=50", "--page-height=1000"} << 5;
    QTest::newRow("wrapped, numbered, a fractional size")
        << QStringList{"--columns=30", "--line-numbers", "--font=DejaVu Sans Mono 10.3"}
        << QStringList{"--page-lines=70"} << 0;
    QTest::newRow("left and right margins only") << QStringList{"--margin=0 7"} << QStringList{"--page-lines=64"} << 4;
}

void TestRasterlineCli::pagesStackIntoTheOnePicture()
{
    QFETCH(QStringList, look);
    QFETCH(QStringList, paging);
    QFETCH(int, pages);
    QByteArray text;
    for (int i = 1; i <= 250; ++i)
        text += "line " + QByteArray::number(i)
                + (i % 7 ? ": gÿpq ÅÉ" : ": a longer line that the columns wrap, \u00c5gypsy") + "\n";
    const QString in = write("paged.txt", text);
    QCOMPARE(run(look + QStringList{"--", in, m_dir.at("one.png")}).exitCode, 0);
    const QImage one(m_dir.at("one.png"));
    QCOMPARE(run(look + paging + QStringList{"--", in, m_dir.at("paged.png")}).exitCode, 0);
    QStringList names = QDir(m_dir.path()).entryList({"paged-*.png"}, QDir::Files);
    if (pages)
        QCOMPARE(names.size(), pages);
    QVERIFY(names.size() > 1);
    QVERIFY(!QFile::exists(m_dir.at("paged.png")));
    // Zero-padded to the count's width, so that they sort.
    const int width = int(QString::number(names.size()).size());
    QList<QImage> pictures;
    for (int page = 1; page <= names.size(); ++page) {
        const QString name = QString("paged-%1.png").arg(page, width, 10, QChar('0'));
        QVERIFY2(names.contains(name), qPrintable(name));
        pictures << QImage(m_dir.at(name));
    }
    // No taller than asked, unless one line is.
    for (const QString &flag : paging)
        if (flag.startsWith("--page-height=") && pictures.first().height() <= flag.section('=', 1).toInt())
            for (const QImage &page : pictures)
                QVERIFY(page.height() <= flag.section('=', 1).toInt());
    QCOMPARE(stacked(pictures), one.convertToFormat(QImage::Format_ARGB32));
    for (const QString &name : names)
        QFile::remove(m_dir.at(name));
}

void TestRasterlineCli::pagesNamedAndReplacedSafely()
{
    const QString in = write("n.txt", QByteArray("one\n").repeated(30));
    const QString out = m_dir.at("n.png");
    auto pagesThere = [&] {
        QStringList names = QDir(m_dir.path()).entryList({"n*.png"}, QDir::Files);
        names.sort();
        return names;
    };
    // A text that fits one page is written under the name given.
    QCOMPARE(run({"--page-lines=30", "--", in, out}).exitCode, 0);
    QCOMPARE(pagesThere(), QStringList{"n.png"});
    // Eleven pages, then four: the earlier run's pages beyond the new ones
    // (and with another padding) are this text's own, and go.
    QCOMPARE(run({"--page-lines=3", "--", in, out}).exitCode, 0);
    QCOMPARE(pagesThere().size(), 11);
    QVERIFY(pagesThere().contains("n-01.png") && pagesThere().contains("n-10.png"));
    QCOMPARE(run({"--page-lines=8", "--", in, out}).exitCode, 0);
    QCOMPARE(pagesThere(), QStringList({"n-1.png", "n-2.png", "n-3.png", "n-4.png", "n.png"}));
    // A file of the user's under a page name is never replaced: the
    // conversion is refused and names it, and nothing else changes.
    QFile::remove(m_dir.at("n-2.png"));
    const QString mine = m_dir.file("n-2.png", "mine");
    QFile::remove(m_dir.at("n-1.png"));
    QFile::remove(m_dir.at("n-3.png"));
    QFile::remove(m_dir.at("n-4.png"));
    const Result refused = run({"--page-lines=8", "--", in, out});
    QCOMPARE(refused.exitCode, status(ExitStatus::OutputNotWritable));
    QVERIFY2(refused.err.startsWith("rasterline: " + mine.toUtf8() + ": a file that is no page of this text"),
             refused.err.constData());
    QCOMPARE(readFile(mine), QByteArray("mine"));
    QCOMPARE(pagesThere(), QStringList({"n-2.png", "n.png"}));
    // Nor is one left by another text's pages.
    QFile::remove(mine);
    const QString other = write("other/n.txt", QByteArray("two\n").repeated(30));
    QCOMPARE(run({"--page-lines=8", "--", other, out}).exitCode, 0);
    QCOMPARE(run({"--page-lines=8", "--", in, out}).exitCode, status(ExitStatus::OutputNotWritable));
    // Without pages asked for, the two-argument call draws one picture.
    QCOMPARE(run({in, m_dir.at("plain.png")}).exitCode, 0);
    QVERIFY(QImage(m_dir.at("plain.png")).height() > QImage(m_dir.at("n-1.png")).height() * 3);
}

void TestRasterlineCli::stopBetweenPagesLeavesWholePages()
{
    // SIGTERM once the first pages are in place: the conversion ends there
    // (by the signal), every page left is whole, and no temporary file is.
    QByteArray text;
    for (int i = 0; i < 120000; ++i)
        text += "line " + QByteArray::number(i) + " of a text long enough to take a few seconds\n";
    const QString in = write("long.txt", text);
    const QString out = m_dir.folder("stopped");
    QProcess p;
    p.start(RASTERLINE_PATH, {"--page-lines=100", "--", in, out + "/l.png"});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out + "/l-0003.png"), 60000);
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.size() < 1200, qPrintable(QString::number(left.size())));
    for (const QString &name : left) {
        QVERIFY2(QRegularExpression("^l-\\d{4}\\.png$").match(name).hasMatch(), qPrintable(name));
        QVERIFY2(!wholePngChunks(readFile(out + "/" + name)).isEmpty(), qPrintable(name));
    }
}

void TestRasterlineCli::lineNumbersAndTabWidth()
{
    // Numbers: a gutter as wide as the last number needs, in a colour
    // between the text's and the background's; a wrapped line's
    // continuation has none.
    const QString in = write("numbered.txt", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
    QCOMPARE(run({"--line-numbers", "--", in, m_dir.at("numbered.png")}).exitCode, 0);
    QCOMPARE(run({in, m_dir.at("plain.png")}).exitCode, 0);
    const QImage numbered(m_dir.at("numbered.png")), plain(m_dir.at("plain.png"));
    QCOMPARE(numbered.height(), plain.height());
    // "10" and a space: three cells wider than the text alone.
    const QImage oneCell = convert("ab\n");
    const QImage twoCells = convert("abc\n");
    const int cellWidth = twoCells.width() - oneCell.width();
    QCOMPARE(numbered.width(), plain.width() + 3 * cellWidth);
    bool between = false;
    for (int y = 0; y < numbered.height(); ++y)
        for (int x = 0; x < 2 * cellWidth; ++x) {
            const int grey = qGray(numbered.pixel(x, y));
            QVERIFY2(grey >= 100, "a number darker than halfway");
            between = between || grey < 200;
        }
    QVERIFY(between);
    // Wrapped: 12 cells at 5 columns are three lines, one number.
    const QString wrapped = write("wrapped.txt", "abcdefghijkl\n");
    QCOMPARE(run({"--line-numbers", "--columns=5", "--", wrapped, m_dir.at("wrapped.png")}).exitCode, 0);
    const QImage w(m_dir.at("wrapped.png"));
    auto inkInGutter = [&](int line) {
        const int lineHeight = w.height() / 3;
        for (int y = line * lineHeight; y < (line + 1) * lineHeight; ++y)
            for (int x = 0; x < cellWidth * 2; ++x)
                if (qGray(w.pixel(x, y)) < 250)
                    return true;
        return false;
    };
    QVERIFY(inkInGutter(0));
    QVERIFY(!inkInGutter(1));
    QVERIFY(!inkInGutter(2));
    // Tabs: stops every 4 cells, not 8.
    const QString tabbed = write("tabbed.txt", "\tx\n");
    QCOMPARE(run({"--tab-width=4", "--", tabbed, m_dir.at("tab4.png")}).exitCode, 0);
    QCOMPARE(QImage(m_dir.at("tab4.png")), convert("    x\n"));
    QCOMPARE(convert("\tx\n"), convert("        x\n"));
}

void TestRasterlineCli::manyFilesPagesAndProgress()
{
    // The naming table through the many-files form: a text of one page keeps
    // its name; one of several pages gives NAME-N.png; a second text of the
    // same name gives "NAME (2)-N.png"; a file listed twice gives one set; a
    // text named like a page ("t-1.txt") takes the next free name after the
    // pages; the same list gives the same names; a re-run with fewer pages
    // removes the text's own pages beyond them; the user's own page-named
    // file is never replaced, and only its text's row fails.
    TempTree dir;
    const QString t = dir.file("in/t.txt", QByteArray("a line\n").repeated(25));
    const QString t2 = dir.file("in/b/t.txt", QByteArray("another line\n").repeated(25));
    const QString s = dir.file("in/s.txt", "short\n");
    const QString tPage = dir.file("in/t-1.txt", "named like a page\n");
    const QString out = dir.folder("out");
    auto names = [&] {
        QStringList n = QDir(out).entryList(QDir::Files);
        n.sort();
        return n;
    };
    const QStringList expected{"s.png",       "t (2)-1.png", "t (2)-2.png", "t (2)-3.png",
                               "t-1 (2).png", "t-1.png",     "t-2.png",     "t-3.png"};
    for (const char *jobs : {"--jobs=1", "--jobs=4", "--jobs=2"}) {
        const Result r = run({"--output-dir=" + out, "--page-lines=10", "--progress", jobs, t, t2, s, tPage, t});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(names(), expected);
        // Standard error is no terminal: the last count, as a plain line.
        QVERIFY2(r.err.endsWith(" in all\n") && r.err.contains("5 of 5 files (100%)"), r.err.constData());
    }
    QCOMPARE(QImage(out + "/t-1 (2).png").height(), QImage(out + "/s.png").height());
    // Fewer pages: the text's own pages beyond them go; the other text's stay.
    QCOMPARE(run({"--output-dir=" + out, "--page-lines=20", t, t2}).exitCode, 0);
    QCOMPARE(names(), QStringList({"s.png", "t (2)-1.png", "t (2)-2.png", "t-1 (2).png", "t-1.png", "t-2.png"}));
    // The user's own file under one of t's page names.
    QFile::remove(out + "/t-2.png");
    dir.file("out/t-2.png", "mine");
    const Result mine = run({"--output-dir=" + out, "--page-lines=20", t, s});
    QCOMPARE(mine.exitCode, status(ExitStatus::OutputNotWritable));
    QCOMPARE(QString::fromUtf8(mine.err), t + ": " + out
                                              + "/t-2.png: a file that is no page of this text has a "
                                                "page's name; it is left alone\n");
    QCOMPARE(readFile(out + "/t-2.png"), QByteArray("mine"));
    // Without --progress nothing is said of a run that succeeds.
    QCOMPARE(run({"--output-dir=" + out, s}).err, QByteArray());
}

void TestRasterlineCli::crashersConvert()
{
    // Inputs that once broke something: each converts, or fails cleanly with "nothing to draw".
    const QDir crashers(QStringLiteral(TESTS_SOURCE_DIR "/crashers"));
    const QStringList files = crashers.entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        const Result r = run({crashers.filePath(name), m_dir.at("crasher.png")});
        QVERIFY2(r.exitCode == status(ExitStatus::Ok) || r.exitCode == status(ExitStatus::NothingToDraw), qPrintable(name + ": " + r.err));
    }
}

void TestRasterlineCli::specialInputsAndTargets_data()
{
    QTest::addColumn<PrepareCase>("prepare");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("needsRoot");
    const int refusedInput = status(ExitStatus::InputUnreadable), refusedOutput = status(ExitStatus::OutputNotWritable),
              ok = status(ExitStatus::Ok);
    QTest::newRow("FIFO in: refused at once") << PrepareCase([](CliCase &c) {
        c.dir.fifo("pipe.txt");
        c.in = c.dir.at("pipe.txt");
    }) << refusedInput << false;
    QTest::newRow("character device in") << PrepareCase([](CliCase &c) { c.in = "/dev/zero"; }) << refusedInput
                                         << false;
    QTest::newRow("kernel file that waits for data in") << PrepareCase([](CliCase &c) {
        c.in = "/proc/kmsg";  // a regular file to stat, whose read blocks
    }) << refusedInput << true;
    QTest::newRow("out ending in /, no such folder") << PrepareCase([](CliCase &c) {
        c.absent = c.dir.at("some");
        c.out = c.dir.at("some/");
    }) << refusedOutput << false;
    QTest::newRow("existing file named with a trailing /") << PrepareCase([](CliCase &c) {
        c.kept = c.writeOld("f", 0644);
        c.out = c.dir.at("f/");
    }) << refusedOutput << false;
    QTest::newRow("link to a FIFO in") << PrepareCase([](CliCase &c) {
        c.dir.fifo("pipe.txt");
        c.in = c.link(c.dir.at("pipe.txt"), "link.txt");
    }) << refusedInput << false;
    QTest::newRow("FIFO out: never replaced") << PrepareCase([](CliCase &c) {
        c.dir.fifo("out.png");
        c.outType = S_IFIFO;
    }) << refusedOutput << false;
    QTest::newRow("socket out") << PrepareCase([](CliCase &c) {
        c.dir.socket("out.png");
        c.outType = S_IFSOCK;
    }) << refusedOutput << false;
    QTest::newRow("device node out") << PrepareCase([](CliCase &c) {
        ::mknod(c.out.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3));  // a null device
        c.outType = S_IFCHR;
    }) << refusedOutput << true;
    QTest::newRow("link out: its file is replaced") << PrepareCase([](CliCase &c) {
        c.png = c.writeOld("real.png", 0644);
        c.link(c.png, "out.png");
        c.outType = S_IFLNK;  // the link stays a link
    }) << ok << false;
    QTest::newRow("dangling link out") << PrepareCase([](CliCase &c) {
        c.absent = c.dir.at("nowhere.png");
        c.link(c.absent, "out.png");
    }) << refusedOutput << false;
    QTest::newRow("another owner's file") << PrepareCase([](CliCase &c) {
        // Root's PNG in a folder everyone may write; the run is another user's.
        c.chmod(c.dir.path(), 01777 & ~01000);
        c.kept = c.writeOld("out.png", 0644);
        c.asOther = true;
    }) << refusedOutput << true;
    QTest::newRow("0600 file keeps its mode") << PrepareCase([](CliCase &c) {
        c.writeOld("out.png", 0600);
        c.outMode = 0600;
    }) << ok << false;
    QTest::newRow("writable file in a read-only folder") << PrepareCase([](CliCase &c) {
        // A file the other user may write, in a folder that user may not write.
        c.writeOld("out.png", 0666);
        c.asOther = true;
        c.outOwnedByRoot = true;  // copied into the same file, not replaced
    }) << ok << true;
    QTest::newRow("link another user planted in a sticky folder") << PrepareCase([](CliCase &c) {
        // A shared folder like /tmp; the planted link belongs to someone else.
        c.chmod(c.dir.path(), 01777);
        c.kept = c.writeOld("victim.png", 0644);
        c.link(c.kept, "out.png");
        QVERIFY(::lchown(c.out.toLocal8Bit().constData(), 65534, 65534) == 0);
    }) << refusedOutput << true;
    QTest::newRow("own link in a sticky folder") << PrepareCase([](CliCase &c) {
        c.chmod(c.dir.path(), 01777);
        c.png = c.writeOld("victim.png", 0644);
        c.link(c.png, "out.png");
    }) << ok << false;
    // The rule's two exemptions, each alone, for a caller who is neither the
    // folder's owner nor root: the caller's own link, and the folder owner's.
    QTest::newRow("caller's own link in another's sticky folder") << PrepareCase([](CliCase &c) {
        c.chmod(c.dir.path(), 01777);
        c.png = c.writeOld("victim.png", 0644);
        QVERIFY(::chown(c.png.toLocal8Bit().constData(), 65534, 65534) == 0);  // the caller's picture
        c.link(c.png, "out.png");
        QVERIFY(::lchown(c.out.toLocal8Bit().constData(), 65534, 65534) == 0);
        c.asOther = true;
    }) << ok << true;
    QTest::newRow("folder owner's link, another caller") << PrepareCase([](CliCase &c) {
        c.chmod(c.dir.path(), 01777);
        c.png = c.writeOld("victim.png", 0644);
        QVERIFY(::chown(c.png.toLocal8Bit().constData(), 65534, 65534) == 0);  // the caller's picture
        c.link(c.png, "out.png");                                              // the folder's owner's, root's
        c.asOther = true;
    }) << ok << true;
    QTest::newRow("folder link another user planted on the way") << PrepareCase([](CliCase &c) {
        // The link is a folder on the way: sticky/d -> elsewhere.
        c.chmod(c.dir.path(), 01777);
        c.link(c.elsewhere.path(), "d");
        QVERIFY(::lchown(c.dir.at("d").toLocal8Bit().constData(), 65534, 65534) == 0);
        c.absent = c.elsewhere.at("planted.png");
        c.out = c.dir.at("d/planted.png");
    }) << refusedOutput << true;
}

void TestRasterlineCli::specialInputsAndTargets()
{
    QFETCH(PrepareCase, prepare);
    QFETCH(int, status);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("needs root to make a device node or to run as another user");
    CliCase c;
    c.chmod(c.dir.path(), 0755);  // the other user may enter
    c.chmod(c.in, 0644);
    prepare(c);
    const QStringList before = c.dir.entries();
    const Result r = run({c.in, c.out}, c.asOther);
    QCOMPARE(r.exitCode, status);
    QVERIFY(r.out.isEmpty());
    // The folder holds exactly what it held: nothing created, no temporary file.
    QCOMPARE(c.dir.entries(), before);
    if (status != ::status(ExitStatus::Ok))
        QVERIFY(r.err.startsWith("rasterline: ") && r.err.count('\n') == 1);
    else
        QVERIFY2(!QImage(c.png.isEmpty() ? c.out : c.png, "PNG").isNull(), r.err.constData());
    struct stat st;
    if (c.outType)
        QVERIFY(::lstat(c.out.toLocal8Bit().constData(), &st) == 0 && (st.st_mode & S_IFMT) == c.outType);
    if (c.outMode) {
        QVERIFY(::lstat(c.out.toLocal8Bit().constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, c.outMode);
    }
    if (c.outOwnedByRoot) {
        QVERIFY(::lstat(c.out.toLocal8Bit().constData(), &st) == 0);
        QCOMPARE(st.st_uid, uid_t(0));
    }
    if (!c.absent.isEmpty())
        QVERIFY(!QFile::exists(c.absent));
    if (!c.kept.isEmpty())
        QCOMPARE(readFile(c.kept), c.keep);
}

void TestRasterlineCli::signalLeavesNoTemporaryFile()
{
    TempTree dir;
    const QString in = dir.file("long.txt", longText());
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        QProcess p;
        p.start(RASTERLINE_PATH, {in, dir.at("long.png")});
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
    p.start("sh", {"-c", "ulimit -f 1024 && exec \"$0\" \"$1\" \"$2\"", RASTERLINE_PATH, in, dir.at("long.png")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.txt"}));
}

void TestRasterlineCli::endsWithTheProgramThatStartedIt()
{
    // A parent killed outright cleans nothing up. The converter it started,
    // told who that parent is, ends by itself (as on SIGTERM) and leaves no
    // temporary file. This test adopts the orphan so that it can reap it.
    TempTree dir;
    const QString in = dir.file("long.txt", longText());
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
    QProcess parent;
    parent.start("sh", {"-c", "RASTERLINE_PARENT_PID=$$ \"$0\" \"$1\" \"$2\" & echo $!; exec sleep 600",
                        RASTERLINE_PATH, in, dir.at("long.png")});
    QVERIFY(parent.waitForReadyRead(10000));
    const pid_t converter = parent.readLine().trimmed().toInt();
    QVERIFY(converter > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir.path()).entryList({".long.png.*"}, QDir::Files | QDir::Hidden).isEmpty(), 20000);
    parent.kill();
    QVERIFY(parent.waitForFinished(10000));

    int status = 0;
    pid_t reaped = 0;
    for (int i = 0; i < 600 && reaped == 0; ++i) {
        reaped = ::waitpid(converter, &status, WNOHANG);
        if (reaped == 0)
            QTest::qSleep(100);
    }
    if (reaped == 0) {
        ::kill(converter, SIGKILL);
        ::waitpid(converter, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    QCOMPARE(reaped, converter);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, "the converter ran on after its parent was gone");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.txt"}));
}

void TestRasterlineCli::writeFailingPartWayKeepsTheOldPicture()
{
    // The PNG is written beside the target (the ordinary way) on a device
    // that fills up after its first megabytes.
    TempTree tree;
    const QString in = tree.file("long.txt", longText());
    const QString disk = tree.folder("disk");
    ScratchMount mount(disk, "4m");
    if (!mount.mounted())
        QSKIP("cannot mount a tmpfs here");
    const QByteArray old = "the old picture";
    const QString target = tree.file("disk/t.png", old);
    const Result r = run({in, target});
    QCOMPARE(r.exitCode, status(ExitStatus::OutputNotWritable));
    QVERIFY2(r.err.contains("No space left on device"), r.err.constData());
    QCOMPARE(readFile(target), old);
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"t.png"}));
}

void TestRasterlineCli::fileSizeLimitKeepsTheOldPicture()
{
    // The same failure without root: a file-size limit (SIGXFSZ ignored, as
    // a shell's "ulimit -f" leaves it for a program that ignores it) stops
    // the write part-way.
    TempTree tree;
    const QString in = tree.file("long.txt", longText());
    const QByteArray old = "the old picture";
    const QString target = tree.file("t.png", old);
    const Result r = runProcess(
        "sh", {"-c", "trap '' XFSZ; exec prlimit --fsize=300000 -- \"$@\"", "sh", RASTERLINE_PATH, in, target});
    QCOMPARE(r.exitCode, status(ExitStatus::OutputNotWritable));
    QVERIFY2(r.err.contains("File too large"), r.err.constData());
    QCOMPARE(readFile(target), old);
    QCOMPARE(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"long.txt", "t.png"}));
}

void TestRasterlineCli::copyModeOverALongerOldFileLeavesNoTail()
{
    // Copy mode into a target the user may write in a folder they may not:
    // an old file longer than the new PNG ends exactly as the new PNG.
    if (::geteuid() != 0)
        QSKIP("needs root to make a folder the converter's user may not write");
    TempTree tree;
    QVERIFY(::chmod(tree.path().toLocal8Bit().constData(), 0755) == 0);
    const QString in = tree.file("short.txt", "a short text\n");
    QVERIFY(::chmod(in.toLocal8Bit().constData(), 0644) == 0);
    const QString reference = tree.at("reference.png");
    QCOMPARE(run({in, reference}).exitCode, status(ExitStatus::Ok));
    const QString locked = tree.folder("locked");
    QVERIFY(::chmod(locked.toLocal8Bit().constData(), 0755) == 0);
    const QString target = tree.file("locked/t.png", QByteArray(1 << 20, 'x'));
    QVERIFY(::chown(target.toLocal8Bit().constData(), 65534, 65534) == 0);
    QCOMPARE(run({in, target}, true).exitCode, status(ExitStatus::Ok));
    const QByteArray written = readFile(target);
    QCOMPARE(written.size(), readFile(reference).size());
    QVERIFY(!wholePngChunks(written).isEmpty());
    QCOMPARE(QImage(target), QImage(reference));
}

void TestRasterlineCli::copyModeKeepsTheOldPictureOrTheWholeNew()
{
    // Copy mode: the target may be written by the user, its folder may not,
    // so the PNG is made in the temporary folder and copied in.
    if (::geteuid() != 0)
        QSKIP("needs root to mount a small file system and to run as another user");
    TempTree tree;
    QVERIFY(::chmod(tree.path().toLocal8Bit().constData(), 0755) == 0);
    const QByteArray text = longText();
    const QString in = tree.file("long.txt", text);
    QVERIFY(::chmod(in.toLocal8Bit().constData(), 0644) == 0);
    const QString reference = tree.at("reference.png");
    QCOMPARE(run({in, reference}).exitCode, status(ExitStatus::Ok));
    const QByteArray whole = readFile(reference);
    QVERIFY(whole.size() > 40 * 1024 * 1024);

    const QString disk = tree.folder("disk");
    ScratchMount mount(disk, "96m");
    if (!mount.mounted())
        QSKIP("cannot mount a tmpfs here");
    const QByteArray old = "the user's old picture";
    const QString target = tree.file("disk/t.png", old);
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
    QCOMPARE(full.exitCode, status(ExitStatus::OutputNotWritable));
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
    // The reference's header and chunks, each whole. Bytes are not compared:
    // the deflate library now and then encodes the same pixels differently
    // from one process to the next.
    const QByteArray written = readFile(target);
    QVERIFY(!wholePngChunks(whole).isEmpty());
    QVERIFY(wholePngChunks(whole.left(whole.size() - 1)).isEmpty());                  // a part is not whole
    QCOMPARE(written.size() > 33 ? written.left(33) : QByteArray(), whole.left(33));  // signature and IHDR
    QCOMPARE(wholePngChunks(written), wholePngChunks(whole));
}

void TestRasterlineCli::replacedTargetKeepsItsAttributesAndRecordsItsSource()
{
    // The target has an ACL entry (another user may write it, its group only
    // read it) and an attribute of the user's own; the replacement keeps
    // both, and records the text it was drawn from.
    TempTree dir;
    const QString in = dir.file("a b%.txt", "text\n");
    const QString out = dir.file("t.png", "old");
    const QByteArray outPath = out.toLocal8Bit();
    if (::setxattr(outPath.constData(), "user.note", "mine", 4, 0) != 0)
        QSKIP("the temporary folder keeps no user attributes");
    // An access ACL: user::rw-, user:65534:rw-, group::r--, mask::rw-, other::r--.
    const unsigned char acl[] = {2,    0, 0, 0,                           // version
                                 1,    0, 6, 0, 0xff, 0xff, 0xff, 0xff,   // user::rw-
                                 2,    0, 6, 0, 0xfe, 0xff, 0,    0,      // user:65534:rw-
                                 4,    0, 4, 0, 0xff, 0xff, 0xff, 0xff,   // group::r--
                                 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,   // mask::rw-
                                 0x20, 0, 4, 0, 0xff, 0xff, 0xff, 0xff};  // other::r--
    if (::setxattr(outPath.constData(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
        QSKIP("the temporary folder keeps no ACLs");
    auto attribute = [&](const char *name) {
        char value[256];
        const ssize_t n = ::getxattr(outPath.constData(), name, value, sizeof value);
        return n < 0 ? QByteArray() : QByteArray(value, n);
    };
    const QByteArray aclBefore = attribute("system.posix_acl_access");
    QCOMPARE(run({in, out}).exitCode, status(ExitStatus::Ok));
    QVERIFY(!QImage(out, "PNG").isNull());
    QCOMPARE(attribute("user.note"), QByteArray("mine"));
    QCOMPARE(attribute("system.posix_acl_access"), aclBefore);
    struct stat st;
    QVERIFY(::stat(outPath.constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0664));  // the mask shows as the group's bits, as before
    auto urlOf = [](const QString &path) {
        return "file://" + QFileInfo(path).canonicalFilePath().toUtf8().toPercentEncoding("/");
    };
    QCOMPARE(attribute("user.xdg.origin.url"), urlOf(in));
    QVERIFY(urlOf(in).endsWith("/a%20b%25.txt"));

    // A second run from another source replaces the record, not adds to it.
    const QString other = dir.file("other.txt", "more\n");
    QCOMPARE(run({other, out}).exitCode, status(ExitStatus::Ok));
    QCOMPARE(attribute("user.xdg.origin.url"), urlOf(other));
    QCOMPARE(attribute("user.note"), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(TestRasterlineCli)
#include "TestRasterlineCli.moc"
