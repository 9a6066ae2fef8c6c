#include "renderer/PngWriter.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using rasterline::PngWriter;

// The PNG stream decodes, through Qt's PNG reader (libpng), back to exactly
// the pixels that were handed over.
class TestPngWriter : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void rowsGivenInOddPieces();
};

namespace {

std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, quint32 seed)
{
    // Runs of white with inked spans, as text gives, plus noise that defeats matching.
    QRandomGenerator rng(seed);
    std::vector<std::uint8_t> cov(std::size_t(w) * h, 0);
    for (auto &c : cov) {
        const quint32 r = rng.generate();
        if ((r & 7) == 0)
            c = static_cast<std::uint8_t>(r >> 8);
    }
    return cov;
}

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
    const auto cov = pattern(width, height, width * 31 + height);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    {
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
        for (std::uint32_t step = 1; y < h; step = step * 3 % 997 + 1) {
            const std::uint32_t n = std::min(step, h - y);
            QVERIFY(png.addRows(cov.data() + std::size_t(y) * w, n));
            y += n;
        }
        QVERIFY(png.finish());
    }
    ::close(fd);
    checkImage(path, cov, w, h);
}

QTEST_APPLESS_MAIN(TestPngWriter)
#include "TestPngWriter.moc"
