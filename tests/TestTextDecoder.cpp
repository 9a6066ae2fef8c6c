/*
 * Checks decodeToUtf8, which turns a byte string into UTF-8. It picks the source encoding from a
 * leading byte order mark, with UTF-8 when there is none, and puts U+FFFD in place of bad input.
 * One table passes the same text through every mark. The other pairs malformed inputs with the
 * exact output bytes, which fixes how many replacements each kind of fault produces.
 */
#include "renderer/text/TextDecoder.h"

#include <QtTest>

using rasterline::decodeToUtf8;

namespace {

// Builds bytes from ints, so that high bytes and zero bytes can be listed without string escapes
// or an early end at a zero byte.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// The UTF-8 form of U+FFFD, the replacement character, which every expected output uses in place
// of a bad sequence.
const std::string kFffd = "\xEF\xBF\xBD";

} // namespace

class TestTextDecoder : public QObject {
    Q_OBJECT

private slots:
    void byteOrderMarks_data();
    void byteOrderMarks();
    void invalidSequences_data();
    void invalidSequences();
};

void TestTextDecoder::byteOrderMarks_data()
{
    // "Aé€😀\r\nz" in every encoding a mark selects.
    QTest::addColumn<QByteArray>("input");
    // The text needs one-, two-, three- and four-byte UTF-8 forms and a UTF-16 surrogate pair. CR
    // LF must pass through unchanged.
    const QString text = QStringLiteral("A\u00E9\u20AC\U0001F600\r\nz");
    const QByteArray utf8 = text.toUtf8();
    QByteArray le16, be16, le32, be32;
    // Iterating a QString yields UTF-16 units, so the emoji contributes its two surrogates in each
    // byte order.
    for (QChar c : text) {
        const ushort u = c.unicode();
        le16 += char(u & 0xFF);
        le16 += char(u >> 8);
        be16 += char(u >> 8);
        be16 += char(u & 0xFF);
    }
    // toUcs4 gives whole code points, each written as four bytes.
    for (char32_t cp : text.toUcs4()) {
        for (int i = 0; i < 4; ++i)
            le32 += char((cp >> (8 * i)) & 0xFF);
        for (int i = 3; i >= 0; --i)
            be32 += char((cp >> (8 * i)) & 0xFF);
    }
    QTest::newRow("no mark") << utf8;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + utf8;
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE", 2) + le16;
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF", 2) + be16;
    // This mark starts with the UTF-16LE mark FF FE. Only the two zero bytes after it tell the two
    // encodings apart.
    QTest::newRow("UTF-32LE") << QByteArray("\xFF\xFE\x00\x00", 4) + le32;
    QTest::newRow("UTF-32BE") << QByteArray("\x00\x00\xFE\xFF", 4) + be32;
}

void TestTextDecoder::byteOrderMarks()
{
    QFETCH(QByteArray, input);
    const std::string out = decodeToUtf8(input.toStdString());
    QCOMPARE(QString::fromStdString(out), QStringLiteral("A\u00E9\u20AC\U0001F600\r\nz"));
}

void TestTextDecoder::invalidSequences_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray r = QByteArray::fromStdString(kFffd);
    auto b = [](std::initializer_list<int> l) { return QByteArray::fromStdString(bytes(l)); };
    QTest::newRow("E9 between letters") << b({'A', 0xE9, 'B'}) << "A" + r + "B";
    // An overlong form gets one replacement per byte, because its lead byte can never begin a
    // valid sequence.
    QTest::newRow("overlong C0 AF") << b({0xC0, 0xAF}) << r + r;
    QTest::newRow("overlong E0 80 80") << b({0xE0, 0x80, 0x80}) << r + r + r;
    QTest::newRow("surrogate ED A0 80") << b({0xED, 0xA0, 0x80}) << r + r + r;
    QTest::newRow("above 10FFFF") << b({0xF4, 0x90, 0x80, 0x80}) << r + r + r + r;
    // A valid start cut short is one maximal subpart, so it becomes a single replacement.
    QTest::newRow("truncated four-byte") << b({0xF0, 0x9F, 0x98}) << r;
    QTest::newRow("truncated then letter") << b({0xE2, 0x82, 'A'}) << r + "A";
    QTest::newRow("lone FF") << b({0xFF}) << r;
    // The example of maximal subparts in the Unicode standard (table 3-8).
    QTest::newRow("Unicode table 3-8")
        << b({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64})
        << "a" + r + r + r + "b" + r + "c" + r + r + "d";
    QTest::newRow("UTF-8 mark cut short") << b({0xEF, 0xBB}) << r;
    // A mark with nothing after it gives empty output: the mark itself is never copied out.
    QTest::newRow("UTF-16LE mark alone") << b({0xFF, 0xFE}) << QByteArray();
    // An unpaired high surrogate becomes one replacement, and the unit after it is still decoded.
    QTest::newRow("UTF-16LE unpaired high surrogate") << b({0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}) << r + "A";
    QTest::newRow("UTF-16LE lone low surrogate") << b({0xFF, 0xFE, 0x00, 0xDC}) << r;
    // The last high surrogate pairs as the first does: U+10FC00 is F4 8F B0 80.
    QTest::newRow("UTF-16LE pair from high DBFF")
        << b({0xFF, 0xFE, 0xFF, 0xDB, 0x00, 0xDC}) << QByteArray("\xF4\x8F\xB0\x80");
    QTest::newRow("UTF-16LE unpaired high DBFF") << b({0xFF, 0xFE, 0xFF, 0xDB, 0x41, 0x00}) << r + "A";
    // Surrogate code points are no characters in UTF-32 either, at both ends.
    QTest::newRow("UTF-32LE D800") << b({0xFF, 0xFE, 0x00, 0x00, 0x00, 0xD8, 0x00, 0x00, 0x41, 0, 0, 0}) << r + "A";
    QTest::newRow("UTF-32LE DFFF") << b({0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xDF, 0x00, 0x00, 0x41, 0, 0, 0}) << r + "A";
    QTest::newRow("UTF-32LE D7FF and E000 stay")
        << b({0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xD7, 0, 0, 0x00, 0xE0, 0, 0}) << QByteArray("\xED\x9F\xBF\xEE\x80\x80");
    // A trailing byte too short for a whole unit becomes one replacement.
    QTest::newRow("UTF-16BE odd byte") << b({0xFE, 0xFF, 0x00, 0x41, 0x00}) << "A" + r;
    QTest::newRow("UTF-32LE above 10FFFF") << b({0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00}) << r;
    QTest::newRow("UTF-32BE short tail") << b({0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41, 0x00}) << "A" + r;
}

void TestTextDecoder::invalidSequences()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(decodeToUtf8(input.toStdString())), expected);
}

QTEST_APPLESS_MAIN(TestTextDecoder)
#include "TestTextDecoder.moc"
