/*
 * PngWriter takes rows of one byte per pixel and writes a PNG to an open file descriptor; these
 * tests decode its output with Qt and compare every pixel. Rows are handed over with addRows, in
 * one call or in uneven pieces, and the file is completed with finish; the test owns the
 * descriptor and closes it only after the writer is destroyed. A replaced global operator new can
 * make every allocation off the test thread fail, and a lowered RLIMIT_FSIZE makes writes fail.
 * For each failure the tests check the reported cause, and for the size limit also that nothing
 * more is written afterwards.
 */
#include "renderer/Conversion.h"
#include "renderer/draw/FontSet.h"
#include "renderer/png/PngWriter.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using rasterline::PngWriter;

// Allocation failures injected into threads other than the test's own: the
// compression workers.
namespace {
// Set only around the failing sections; a relaxed load is enough because it only decides whether
// operator new throws.
std::atomic<bool> g_failOtherThreads{false};
// Set at start-up on the main thread, the thread QTEST_APPLESS_MAIN runs the tests on, so
// allocations made by the test itself keep working.
std::thread::id g_testThread = std::this_thread::get_id();
}

// Replaces the global allocator for the whole test binary, so the injected failure reaches any new
// made on a worker thread.
void *operator new(std::size_t size)
{
    if (g_failOtherThreads.load(std::memory_order_relaxed) && std::this_thread::get_id() != g_testThread)
        throw std::bad_alloc();
    // malloc(0) may return null, which new must not do, so a zero-byte request asks for one byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Both the plain and the sized delete release with free() to match the malloc in operator new.
void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

// The PNG stream decodes, through Qt's PNG reader (libpng), back to exactly
// the pixels that were handed over.
class TestPngWriter : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void rowsGivenInOddPieces();
    void allocationFailureInAWorkerFailsCleanly();
    void fileSizeLimitFailsCleanly_data();
    void fileSizeLimitFailsCleanly();
};

namespace {

// Returns w*h bytes, row after row; the same seed gives the same pattern on every run.
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, quint32 seed)
{
    // Runs of white with inked spans, as text gives, plus noise that defeats matching.
    QRandomGenerator rng(seed);
    std::vector<std::uint8_t> cov(std::size_t(w) * h, 0);
    for (auto &c : cov) {
        const quint32 r = rng.generate();
        // About one value in eight (low three bits zero) takes bits 8 to 15 of the random word as
        // its ink; the rest stay 0.
        if ((r & 7) == 0)
            c = static_cast<std::uint8_t>(r >> 8);
    }
    return cov;
}

// Decodes the file with Qt's reader and checks the size, an alpha channel and every pixel: a value
// c must come back as opaque grey 255-c, so 0 is white and 255 black.
void checkImage(const QString &path, const std::vector<std::uint8_t> &cov, std::uint32_t w, std::uint32_t h)
{
    QImage image(path, "PNG");
    QVERIFY2(!image.isNull(), "Qt's PNG reader refused the file");
    QCOMPARE(image.width(), int(w));
    QCOMPARE(image.height(), int(h));
    QVERIFY(image.hasAlphaChannel());
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < w; ++x) {
            const int v = 255 - cov[std::size_t(y) * w + x];
            const QRgb expected = qRgba(v, v, v, 255);
            // QFAIL returns from checkImage at the first mismatch, naming its position and both
            // colours in hex.
            if (line[x] != expected)
                QFAIL(qPrintable(QString("pixel %1,%2 is %3, expected %4").arg(x).arg(y).arg(line[x], 8, 16).arg(expected, 8, 16)));
        }
    }
}

} // namespace

void TestPngWriter::roundTrip_data()
{
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("height");
    QTest::newRow("1 x 1") << 1u << 1u;
    QTest::newRow("small, one piece") << 37u << 19u;
    QTest::newRow("many pieces on worker threads") << 900u << 4000u;
    QTest::newRow("wider than a piece: one row per piece") << 600000u << 3u;
    QTest::newRow("taller than 32767") << 3u << 40000u;
}

void TestPngWriter::roundTrip()
{
    QFETCH(uint, width);
    QFETCH(uint, height);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.png");
    // The seed mixes width and height so each row draws its own pattern; 37 by 19 uses 37*31+19 =
    // 1166.
    const auto cov = pattern(width, height, width * 31 + height);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    {
        // The writer lives in its own scope so it is destroyed before the descriptor is closed and
        // the file is decoded.
        PngWriter png(fd, width, height);
        QVERIFY(png.addRows(cov.data(), height));
        QVERIFY(png.finish());
    }
    ::close(fd);
    checkImage(path, cov, width, height);
}

void TestPngWriter::rowsGivenInOddPieces()
{
    const std::uint32_t w = 300, h = 5000;
    const auto cov = pattern(w, h, 7);
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.png");
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    {
        PngWriter png(fd, w, h);
        std::uint32_t y = 0;
        // Piece sizes follow step*3 % 997 + 1, giving 1, 4, 13, 40, 121, 364, 96, 289 and so on,
        // with the last piece cut to the rows left, so rows arrive in irregular counts.
        for (std::uint32_t step = 1; y < h; step = step * 3 % 997 + 1) {
            const std::uint32_t n = std::min(step, h - y);
            // Each piece starts y rows into the buffer, y*w bytes in.
            QVERIFY(png.addRows(cov.data() + std::size_t(y) * w, n));
            y += n;
        }
        QVERIFY(png.finish());
    }
    ::close(fd);
    checkImage(path, cov, w, h);
}

void TestPngWriter::allocationFailureInAWorkerFailsCleanly()
{
    const std::uint32_t w = 900, h = 4000;  // many pieces, compressed on worker threads
    const auto cov = pattern(w, h, 3);
    QTemporaryDir dir;
    const int fd = ::open(dir.filePath("oom.png").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // From here any allocation on another thread throws, while the test thread still allocates
    // normally.
    g_failOtherThreads = true;
    bool added = false, finished = true, outOfMemory = false;
    {
        PngWriter png(fd, w, h);
        added = png.addRows(cov.data(), h);
        finished = png.finish();
        outOfMemory = png.outOfMemory();
    }
    // Turned off as soon as the writer is gone so the later steps allocate normally.
    g_failOtherThreads = false;
    ::close(fd);
    // The failure may show in addRows or only in finish, but at least one must return false, and
    // outOfMemory must give the cause.
    QVERIFY(!added || !finished);
    QVERIFY(outOfMemory);

    // The whole rendering: the documented status, and no temporary file left.
    rasterline::FontSet fonts;
    QVERIFY(fonts.open());
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "a line of text long enough to make a picture of some size\n";
    rasterline::ImageSize size;
    // Sizing runs with allocation working and must come back with no failure before the failing
    // render is tried.
    QVERIFY(!rasterline::imageSizeFor(text, fonts, size));
    const std::string target = dir.filePath("rendered.png").toStdString();
    g_failOtherThreads = true;
    // The whole render under the same injected failure must return a failure whose status is
    // InputUnreadable.
    const auto failure = rasterline::renderToPng(text, fonts, size, target);
    g_failOtherThreads = false;
    QVERIFY(failure);
    QCOMPARE(failure->status, rasterline::ExitStatus::InputUnreadable);
    // Only the earlier oom.png remains: the render left neither rendered.png nor any hidden file
    // in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"oom.png"}));
}

void TestPngWriter::fileSizeLimitFailsCleanly_data()
{
    // Where the file-size limit stops the write, as a share of the whole
    // PNG's bytes: in the header, in the image data, in the closing chunk.
    QTest::addColumn<int>("limitFromEnd");
    QTest::addColumn<int>("limitFromStart");
    // -1 marks the unused column and -2 in limitFromStart means half the whole file; so the header
    // row stops at 20 bytes, the middle row at half the file, and the last row 6 bytes short of
    // the whole.
    QTest::newRow("in the header") << -1 << 20;
    QTest::newRow("in the image data") << -1 << -2;
    QTest::newRow("at the end") << 6 << -1;
}

void TestPngWriter::fileSizeLimitFailsCleanly()
{
    QFETCH(int, limitFromEnd);
    QFETCH(int, limitFromStart);
    const std::uint32_t w = 900, h = 4000;  // many pieces, written from several threads
    const auto cov = pattern(w, h, 11);
    QTemporaryDir dir;
    // Writes the full picture as two addRows calls of h/2 and h-h/2 rows and reports each result,
    // the writer's error code and the final file size.
    auto write = [&](const QString &name, bool &added, bool &finished, int &error, off_t &size) {
        const int fd = ::open(dir.filePath(name).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        {
            PngWriter png(fd, w, h);
            added = png.addRows(cov.data(), h / 2) && png.addRows(cov.data() + std::size_t(h / 2) * w, h - h / 2);
            finished = added && png.finish();
            error = png.error();
        }
        struct stat st;
        QCOMPARE(::fstat(fd, &st), 0);
        size = st.st_size;
        ::close(fd);
    };
    bool added = false, finished = false;
    int error = 0;
    off_t whole = 0;
    // A first run with no limit gives the size every limit is measured against.
    write("whole.png", added, finished, error, whole);
    QVERIFY(finished);

    const off_t limit = limitFromStart == -2 ? whole / 2 : limitFromStart >= 0 ? limitFromStart : whole - limitFromEnd;
    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = rlim_t(limit);
    // SIGXFSZ is ignored so that crossing the limit makes write fail with EFBIG instead of ending
    // the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const QByteArray path = dir.filePath("limited.png").toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    auto sizeNow = [&] {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? st.st_size : off_t(-1);
    };
    {
        PngWriter png(fd, w, h);
        // The limit is applied only after the writer is built and lifted straight after the last
        // call, before the checks.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        added = png.addRows(cov.data(), h / 2) && png.addRows(cov.data() + std::size_t(h / 2) * w, h - h / 2);
        finished = added && png.finish();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!finished);
        QCOMPARE(png.error(), EFBIG);
        // Taken after the limit is lifted, this size is the baseline the later calls must leave
        // unchanged.
        const off_t failedAt = sizeNow();
        // Whatever was written stays within the limit.
        QVERIFY(failedAt <= limit);
        // Nothing more is written once a write failed, even with room again.
        QVERIFY(!png.addRows(cov.data(), 1));
        QVERIFY(!png.finish());
        QCOMPARE(sizeNow(), failedAt);
    }
    ::close(fd);
}

// Creates no Qt application object; Qt's image decoding used here works without one.
QTEST_APPLESS_MAIN(TestPngWriter)
#include "TestPngWriter.moc"
