/*
 * Checks text layout against a fixed set of fonts: the image size for a whole text, the x position
 * LineLayout gives each glyph on a line, the fallback faces picked for characters the primary face
 * lacks, right-to-left order, combining marks, and line breaking by wrapText. initTestCase must
 * open the shared FontSet before any other test runs, because every test reads its metrics or
 * layouts through it. Expected positions are padding plus a whole number of cell widths, so the
 * expected columns below are counted in cells.
 */
#include "renderer/Conversion.h"
#include "renderer/draw/FontSet.h"
#include "renderer/text/CharProps.h"
#include "renderer/text/LineLayout.h"
#include "renderer/text/Wrap.h"

#include <QtTest>

#include <algorithm>

using namespace rasterline;

// Layout data under the test fonts (FONTCONFIG_FILE names exactly them):
// DejaVu Sans Mono is the primary face, 13.33 px to the em, cells of 8.027 px,
// lines of 15.52 px and a padding of 2.22 px on each side.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void primaryFace();
    void imageSize_data();
    void imageSize();
    void emptyTextHasNothingToDraw();
    void wrapping_data();
    void wrapping();
    void tabsReachTheNextStop_data();
    void tabsReachTheNextStop();
    void fallbackFacesDrawMissingCharacters_data();
    void fallbackFacesDrawMissingCharacters();
    void rightToLeftWordInVisualOrder();
    void combiningMarkSitsOnItsBase();

private:
    // Finds a placed glyph by the face and glyph the font set maps a code point to, not by its
    // place in the line.
    const PlacedGlyph *glyphFor(const std::vector<PlacedGlyph> &glyphs, char32_t cp);
    // Opened once in initTestCase and shared by every test that follows.
    FontSet m_fonts;
};

// Stops the run early under any other font configuration, since every expected width, height and
// position below follows from these fonts' metrics.
void TestLayout::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("FONTCONFIG_FILE"), "run under the test fontconfig configuration");
    QVERIFY(m_fonts.open());
}

void TestLayout::primaryFace()
{
    // "Lucida Console" is not among the test fonts: the fixed-pitch substitute serves.
    QVERIFY(QString::fromStdString(m_fonts.primaryFile()).endsWith("DejaVuSansMono.ttf"));
    // Compared in thousandths of a pixel after rounding, so tiny floating differences pass while
    // three decimals are still held.
    QCOMPARE(qRound(m_fonts.cellWidth() * 1000), 8027);
    QCOMPARE(qRound(m_fonts.lineHeight() * 1000), 15521);
}

void TestLayout::imageSize_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // width = floor(4.444 + cells * 8.027), height = floor(lines * 15.521)
    QTest::newRow("one line") << QByteArray("Hello") << 44 << 15;
    QTest::newRow("final break adds no line") << QByteArray("Hello\n") << 44 << 15;
    // The widest line sets the width: "cdef" is 4 cells, 4.444 + 32.108 = 36.55, so 36; three
    // lines give 46.56, so 46.
    QTest::newRow("LF") << QByteArray("ab\ncdef\ng") << 36 << 46;
    QTest::newRow("CR LF") << QByteArray("ab\r\ncdef\r\ng") << 36 << 46;
    QTest::newRow("lone CR takes no room") << QByteArray("ab\rcd") << 36 << 15;
    QTest::newRow("controls take no room") << QByteArray("a\x01\x7f" "b") << 20 << 15;
    // 4.444 + 1000 × 8.027 = 8031.44: measuring never wraps, however long the line.
    QTest::newRow("1000 characters, not wrapped") << QByteArray(1000, 'x') << 8031 << 15;
    // The tab fills columns 0 to 7 and X takes column 8, 9 cells in all: 4.444 + 72.243 = 76.69,
    // so 76.
    QTest::newRow("tab to column 8") << QByteArray("\tX") << 76 << 15;
    QTest::newRow("wide characters take two cells") << QByteArray("\xE6\xBC\xA2\xE5\xAD\x97") << 36 << 15;
    QTest::newRow("combining mark takes none") << QByteArray("e\xCC\x81") << 12 << 15;
    // A lone line break still leaves one empty line: only the padding is wide, 4.444 giving 4, and
    // the height is one line. An empty text, by contrast, is a failure.
    QTest::newRow("empty line") << QByteArray("\n") << 4 << 15;
    // Three breaks before x make four lines, 4 × 15.521 = 62.08, so 62; the width comes from x
    // alone, 12.
    QTest::newRow("blank lines count") << QByteArray("\n\n\nx") << 12 << 62;
}

void TestLayout::imageSize()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(int, height);
    ImageSize size;
    // imageSizeFor returns nothing on success and fills size; any returned failure fails the row.
    QVERIFY(!imageSizeFor(text.toStdString(), m_fonts, size));
    QCOMPARE(int(size.width), width);
    QCOMPARE(int(size.height), height);
}

void TestLayout::emptyTextHasNothingToDraw()
{
    ImageSize size;
    // The returned failure must carry NothingToDraw, not merely exist.
    auto failure = imageSizeFor(std::string(), m_fonts, size);
    QVERIFY(failure);
    QCOMPARE(failure->status, ExitStatus::NothingToDraw);
}

void TestLayout::tabsReachTheNextStop_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("column");  // where the X lands
    // Tab stops fall every 8 cells: after one cell the tab reaches 8, and after seven it still
    // reaches 8.
    QTest::newRow("from 1") << QByteArray("a\tX") << 8;
    QTest::newRow("from 7") << QByteArray("abcdefg\tX") << 8;
    // At column 8, already on a stop, the tab moves on to 16: a tab always advances.
    QTest::newRow("from 8") << QByteArray("abcdefgh\tX") << 16;
    // Two tabs from column 0: 0 to 8, then 8 to 16.
    QTest::newRow("two tabs") << QByteArray("\t\tX") << 16;
    QTest::newRow("after wide") << QByteArray("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\tX") << 16;
    // Text that goes through shaping still counts in cells for the tab, so X lands on stop 8.
    QTest::newRow("after shaped text") << QByteArray("\xD7\xA9\xD7\x9C\tX") << 8;
}

void TestLayout::tabsReachTheNextStop()
{
    QFETCH(QByteArray, line);
    QFETCH(int, column);
    LineLayout layout(m_fonts);
    const auto &glyphs = layout.layout(line.toStdString());
    const PlacedGlyph *x = glyphFor(glyphs, 'X');
    QVERIFY(x);
    // Within a hundredth of a pixel: glyphs are centred by their own advance.
    QVERIFY(qAbs(x->x - (layout.padding() + column * m_fonts.cellWidth())) < 0.01);
}

void TestLayout::fallbackFacesDrawMissingCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fallback");  // the fixed-pitch face lacks these
    QTest::newRow("CJK") << QStringLiteral("\u6F22") << true;
    QTest::newRow("Devanagari") << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947") << true;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << true;
    QTest::newRow("Hebrew") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") << true;
    QTest::newRow("Arabic") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627") << false;
}

void TestLayout::fallbackFacesDrawMissingCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, fallback);
    LineLayout layout(m_fonts);
    const auto &glyphs = layout.layout(text.toStdString());
    // An empty layout would pass the loop below with no check at all, so at least one glyph is
    // required.
    QVERIFY(!glyphs.empty());
    for (const PlacedGlyph &g : glyphs) {
        // Glyph index 0 is the face's missing-glyph box; every character must map to a real glyph.
        QVERIFY2(g.fg.glyph != 0, "drawn as the missing-glyph box");
        // Face 0 is expected in rows marked false and a nonzero face in rows marked true; in the
        // Arabic row the primary face draws the letters itself.
        QCOMPARE(g.fg.face != 0, fallback);
        // At least one bitmap pixel must exceed 128, so the glyph leaves visible ink rather than
        // an empty or faint bitmap.
        QVERIFY(std::any_of(g.bitmap->pixels.begin(), g.bitmap->pixels.end(), [](auto p) { return p > 128; }));
    }
}

void TestLayout::rightToLeftWordInVisualOrder()
{
    // "ab שלום": the Hebrew word is laid out right to left after the Latin.
    LineLayout layout(m_fonts);
    const auto &glyphs = layout.layout(QStringLiteral("ab \u05E9\u05DC\u05D5\u05DD").toStdString());
    const PlacedGlyph *b = glyphFor(glyphs, 'b');
    const PlacedGlyph *shin = glyphFor(glyphs, 0x05E9);   // first letter
    const PlacedGlyph *lamed = glyphFor(glyphs, 0x05DC);
    const PlacedGlyph *mem = glyphFor(glyphs, 0x05DD);    // last letter
    QVERIFY(b && shin && lamed && mem);
    // Visual order runs left to right: the Latin b, then the Hebrew word reversed, its last letter
    // leftmost.
    QVERIFY(b->x < mem->x);
    QVERIFY(mem->x < lamed->x);
    QVERIFY(lamed->x < shin->x);
    // The four letters fill cells 3 to 6.
    QVERIFY(shin->x > layout.padding() + 6 * m_fonts.cellWidth() - 1);
    QVERIFY(mem->x < layout.padding() + 4 * m_fonts.cellWidth());
}

void TestLayout::combiningMarkSitsOnItsBase()
{
    // q has no precomposed form with the acute: base and mark stay two glyphs.
    LineLayout layout(m_fonts);
    const auto &glyphs = layout.layout("xq\xCC\x81y");
    // Four glyphs, x, q, mark and y: the mark was not merged into the q.
    QCOMPARE(glyphs.size(), size_t(4));
    const PlacedGlyph &q = glyphs[1];
    const PlacedGlyph &mark = glyphs[2];
    const double qLeft = q.x + q.bitmap->left, qRight = qLeft + q.bitmap->width;
    const double markLeft = mark.x + mark.bitmap->left, markRight = markLeft + mark.bitmap->width;
    QVERIFY(markLeft >= qLeft - 1 && markRight <= qRight + 1);  // over the q, not beside it
    // Subtracting rise and the bitmap top turns the mark's bottom edge into a distance below the
    // baseline, comparable with the q's top in the same units.
    const double markBottom = -mark.rise - mark.bitmap->top + mark.bitmap->rows;  // below the baseline is positive
    QVERIFY(markBottom <= -q.bitmap->top + 1);                  // above the q's top
    const PlacedGlyph *y = glyphFor(glyphs, 'y');
    QVERIFY(y);
    // x takes cell 0 and q cell 1, so y starts at cell 2 only if the mark added no advance.
    QVERIFY(qAbs(y->x - (layout.padding() + 2 * m_fonts.cellWidth())) < 0.01);  // the mark took no cell
}

const PlacedGlyph *TestLayout::glyphFor(const std::vector<PlacedGlyph> &glyphs, char32_t cp)
{
    // Returns the first glyph drawn with that face and glyph, so a repeated character always
    // yields its first occurrence; nullptr when the character was not laid out or another face
    // drew it.
    const FaceGlyph want = m_fonts.lookup(cp);
    for (const PlacedGlyph &g : glyphs)
        if (g.fg.face == want.face && g.fg.glyph == want.glyph)
            return &g;
    return nullptr;
}

void TestLayout::wrapping_data()
{
    // The text, the columns, word (true) or char wrapping, and the lines.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QByteArray>("wrapped");
    // CR LF becomes LF, and every output line, the last included, ends with LF.
    QTest::newRow("short lines stay") << QByteArray("ab\ncd\r\n") << 5 << true << QByteArray("ab\ncd\n");
    // "the quick" is 9 columns; adding " brown" would make 15, over 10, so the line breaks there
    // and the space at the break is dropped.
    QTest::newRow("by words, the breaking spaces dropped")
        << QByteArray("the quick brown fox") << 10 << true << QByteArray("the quick\nbrown fox\n");
    // A word longer than 5 columns is cut into 5-column pieces: 20 letters give super, calif,
    // ragil, istic.
    QTest::newRow("by words, a word longer than the line")
        << QByteArray("ab supercalifragilistic") << 5 << true << QByteArray("ab\nsuper\ncalif\nragil\nistic\n");
    // Character wrapping cuts at exactly 6 columns, mid-word, and keeps the spaces.
    QTest::newRow("by characters") << QByteArray("the quick brown") << 6 << false
                                   << QByteArray("the qu\nick br\nown\n");
    // Two wide characters fill 4 columns; the third starts a new line.
    QTest::newRow("wide characters take two cells") << QByteArray("\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2") << 4 << false
                                                    << QByteArray("\xe6\xbc\xa2\xe5\xad\x97\n\xe6\xbc\xa2\n");
    // A wide character that cannot fit in 1 column still gets a line of its own instead of being
    // dropped or looping.
    QTest::newRow("a wide character wider than the line") << QByteArray("\xe6\xbc\xa2"
                                                                        "a")
                                                          << 1 << false << QByteArray("\xe6\xbc\xa2\na\n");
    // The mark takes no column, so a, b, e and the mark all fit in 3.
    QTest::newRow("a mark stays with its letter")
        << QByteArray("abe\xcc\x81") << 3 << false << QByteArray("abe\xcc\x81\n");
    // The tab carries "ab" to column 8, filling the line, so cd goes to the next line.
    QTest::newRow("a tab reaches its stop, then breaks")
        << QByteArray("ab\tcd") << 8 << false << QByteArray("ab\t\ncd\n");
    // Empty lines survive word wrapping.
    QTest::newRow("an empty line stays") << QByteArray("\n\nx") << 3 << true << QByteArray("\n\nx\n");
}

void TestLayout::wrapping()
{
    QFETCH(QByteArray, text);
    QFETCH(int, columns);
    QFETCH(bool, words);
    QFETCH(QByteArray, wrapped);
    // The view is built with an explicit length, so every byte of the array, control bytes
    // included, reaches wrapText.
    const std::string out =
        rasterline::wrapText(std::string_view(text.constData(), std::size_t(text.size())), std::uint64_t(columns),
                             words ? rasterline::WrapMode::Word : rasterline::WrapMode::Char);
    QCOMPARE(QByteArray::fromStdString(out), wrapped);
}

// Runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TestLayout)
#include "TestLayout.moc"
