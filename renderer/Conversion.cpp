#include "renderer/Conversion.h"

#include "renderer/draw/Canvas.h"
#include "renderer/draw/FontSet.h"
#include "renderer/png/OutputFile.h"
#include "renderer/png/Pages.h"
#include "renderer/png/PngWriter.h"
#include "renderer/text/CharProps.h"
#include "renderer/text/LineLayout.h"
#include "renderer/text/TextDecoder.h"
#include "renderer/text/Wrap.h"
#include "util/naming/OriginRecord.h"
#include "util/naming/OutputNaming.h"
#include "util/posix/FdIo.h"
#include "util/posix/RegularFile.h"
#include "util/posix/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using glyphpress::openRegularFile;
using glyphpress::originUrlOf;
using glyphpress::readSome;
using glyphpress::UniqueFd;

namespace rasterline {

std::optional<Failure> readWholeFile(const std::string &path, std::string &bytes)
{
    // Only a regular file is read: a FIFO (opened without waiting for a
    // writer), a device (/dev/zero never ends) or a folder is refused before
    // a byte is read.
    struct stat st;
    const UniqueFd fd = openRegularFile(path.c_str(), st);
    if (!fd) {
        if (errno == EISDIR)
            return Failure{ExitStatus::InputUnreadable, "the input is a folder", EISDIR};
        if (errno == EINVAL)
            return Failure{ExitStatus::InputUnreadable, "the input is not a regular file", 0};
        return Failure{ExitStatus::InputUnreadable, "cannot open the input file", errno};
    }
    std::optional<Failure> failure;
    try {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = readSome(fd.get(), buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A kernel file that only looks regular and waits for data.
                failure = Failure{ExitStatus::InputUnreadable, "the input would block: not a regular file", 0};
                break;
            }
            if (n < 0) {
                failure = Failure{ExitStatus::InputUnreadable, "cannot read the input file", errno};
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc &) {
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    } catch (const std::length_error &) {
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    }
    return failure;
}

namespace {

// The lines of the decoded text from a byte position on, by the rules of
// forEachLine: a line ends at LF or CR LF; a final line break adds no line.
class LineCursor {
public:
    LineCursor(std::string_view text, std::size_t position) : m_text(text), m_position(position) {}
    std::size_t position() const { return m_position; }
    bool next(std::string_view &line)
    {
        if (m_position >= m_text.size())
            return false;
        const std::size_t nl = m_text.find('\n', m_position);
        std::size_t end = nl == std::string_view::npos ? m_text.size() : nl;
        const std::size_t after = nl == std::string_view::npos ? m_text.size() : nl + 1;
        if (nl != std::string_view::npos && end > m_position && m_text[end - 1] == '\r')
            --end;
        line = m_text.substr(m_position, end - m_position);
        m_position = after;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_position;
};

// Where a drawn line begins: its byte position, its index among the drawn
// lines, and how many lines of the text were numbered before it.
struct LineMark {
    std::size_t position = 0;
    std::uint64_t index = 0;
    std::uint64_t numbered = 0;
};

std::uint64_t digitsOf(std::uint64_t n)
{
    std::uint64_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// What every picture of one text shares: its width, where its lines and
// numbers go, and which drawn lines start a line of the text.
struct TextSheet {
    std::uint64_t lines = 0;
    std::uint64_t maxCells = 0;
    std::uint64_t gutterCells = 0;  // the numbers' cells and one cell of space; 0 without numbers
    std::vector<bool> continued;    // with numbers and wrapping: whether each drawn line continues the one before
    double left = 0;                // the room left of the gutter, in pixels
    std::uint32_t width = 0;
};

TextSheet sheetOf(const std::string &text, const FontSet &fonts, const RenderOptions &options,
                  std::vector<bool> continued)
{
    TextSheet sheet;
    const TextExtent extent = measureText(text, options.tabCells);
    sheet.lines = extent.lines;
    sheet.maxCells = extent.maxCells;
    sheet.continued = std::move(continued);
    if (options.lineNumbers && extent.lines) {
        const std::uint64_t numbered =
            sheet.continued.empty() ? extent.lines
                                    : std::uint64_t(std::count(sheet.continued.begin(), sheet.continued.end(), false));
        sheet.gutterCells = digitsOf(numbered) + 1;
    }
    const Margins room = options.room();
    sheet.left = options.margins ? room.left : fonts.ppem() / 6.0;
    return sheet;
}

// The width of the sheet's pictures and the height of its one picture, or
// why the text cannot be drawn. The default room is written as it always
// was, so its pictures keep their exact sizes.
std::optional<Failure> measureSheet(TextSheet &sheet, const FontSet &fonts, const RenderOptions &options,
                                    ImageSize &whole)
{
    const Margins room = options.room();
    const double sides = options.margins ? room.left + room.right : 2 * fonts.ppem() / 6.0;
    const double width = sheet.lines ? sides + double(sheet.maxCells + sheet.gutterCells) * fonts.cellWidth() : 0.0;
    const double height =
        sheet.lines ? double(sheet.lines) * fonts.lineHeight() + (options.margins ? room.top + room.bottom : 0.0) : 0.0;
    if (width < 1 || height < 1)
        return Failure{ExitStatus::NothingToDraw, "the text is empty: nothing to draw", 0};
    // Pages bound each picture's height, not the whole text's.
    if (width >= double(kMaxWidth) + 1 || (!options.paged() && height >= double(kMaxHeight) + 1))
        return Failure{ExitStatus::ImageTooLarge, "the image would be too large", 0};
    // The band of rows drawn at once holds about three lines' height at the
    // picture's width: tall glyphs on a wide picture would need more memory
    // than any picture should.
    if (width * (3.0 * std::ceil(fonts.lineHeight()) + 256.0) > double(kMaxBandBytes))
        return Failure{ExitStatus::ImageTooLarge, "the image would be too large: its lines are too tall for its width",
                       0};
    sheet.width = static_cast<std::uint32_t>(width);
    whole.width = sheet.width;
    whole.height = height >= double(kMaxHeight) + 1 ? kMaxHeight : static_cast<std::uint32_t>(height);
    return std::nullopt;
}

// One picture, height rows tall, whose first line of its own is `first`:
// the lines from `from` (a line or two above first, for the ink that
// reaches down across the picture's top edge) up to drawTo (as far below
// its last line) are drawn, so that pages without top or bottom margins
// stack into the one picture's rows exactly. The mark of line `remember`
// is kept in remembered.
std::optional<Failure> drawPicture(const std::string &text, FontSet &fonts, const TextSheet &sheet,
                                   const RenderOptions &options, LineMark from, std::uint64_t first,
                                   std::uint64_t drawTo, std::uint32_t height, std::uint64_t remember,
                                   LineMark &remembered, const std::string &outputPath, const std::string &origin,
                                   std::optional<PngWriter> &png)
{
    const Margins room = options.room();
    OutputFile out;
    if (auto f = OutputFile::create(outputPath, out, origin))
        return f;

    const double lineHeight = fonts.lineHeight();
    const double ascender = fonts.ascender();
    // The picture's first row is this row of the one picture of the text.
    const double shift = std::floor(double(first) * lineHeight);
    // Glyphs may reach up to a line above or below their own line box.
    const std::uint32_t margin = static_cast<std::uint32_t>(std::ceil(lineHeight));
    const std::uint32_t flushRows = std::min(height, std::max<std::uint32_t>(16, 256 * 1024 / sheet.width));
    Canvas canvas(sheet.width, flushRows + 3 * margin + 2);
    if (png)
        png->restart(out.fd(), height);
    else
        png.emplace(out.fd(), sheet.width, height, options.foreground, options.background, options.grey,
                    options.threads);
    LineLayout layout(fonts, sheet.left + double(sheet.gutterCells) * fonts.cellWidth(), options.tabCells);
    LineLayout numbers(fonts, sheet.left, options.tabCells);

    auto flush = [&](std::uint32_t rows) {
        png->addRows(canvas.row(0), rows);
        canvas.advance(rows);
    };

    LineCursor cursor(text, from.position);
    std::uint64_t numbered = from.numbered;
    std::string number;
    std::string_view line;
    for (std::uint64_t index = from.index; index < drawTo;) {
        if (index == remember)
            remembered = LineMark{cursor.position(), index, numbered};
        if (!cursor.next(line))
            break;
        const bool numberedLine = sheet.continued.empty() || !sheet.continued[index];
        if (numberedLine)
            ++numbered;
        const double top = room.top + double(index) * lineHeight - shift;
        ++index;
        // Rows above this line's reach are final: hand them on.
        while (std::int64_t(std::floor(top)) - std::int64_t(margin) >= canvas.top() + std::int64_t(flushRows))
            flush(flushRows);
        const std::int64_t baseline = std::llround(top + ascender);
        for (const PlacedGlyph &g : layout.layout(line)) {
            const std::int64_t pen = std::llround(g.x);
            canvas.draw(*g.bitmap, pen + g.bitmap->left, baseline - std::llround(g.rise) - g.bitmap->top);
        }
        if (sheet.gutterCells && numberedLine) {
            // Right-aligned in the gutter, halfway between the text's colour
            // and the background's.
            number = std::to_string(numbered);
            number.insert(0, sheet.gutterCells - 1 - number.size(), ' ');
            for (const PlacedGlyph &g : numbers.layout(number)) {
                const std::int64_t pen = std::llround(g.x);
                canvas.draw(*g.bitmap, pen + g.bitmap->left, baseline - std::llround(g.rise) - g.bitmap->top, 128);
            }
        }
    }
    while (canvas.top() < std::int64_t(height)) {
        const std::uint32_t rows =
            static_cast<std::uint32_t>(std::min<std::int64_t>(flushRows, std::int64_t(height) - canvas.top()));
        flush(rows);
    }
    if (!png->finish()) {
        if (png->outOfMemory())
            return Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
        return Failure{ExitStatus::OutputNotWritable, "cannot write the output file", png->error()};
    }
    return out.commit();
}

// The text as one picture, or as pages when the options ask for them and
// it needs more than one; pictures tells how many were written.
std::optional<Failure> drawSheet(const std::string &text, FontSet &fonts, TextSheet &sheet,
                                 const std::string &outputPath, const std::string &origin, const RenderOptions &options,
                                 std::uint64_t &pictures)
{
    pictures = 0;
    ImageSize whole;
    if (auto f = measureSheet(sheet, fonts, options, whole))
        return f;
    const Margins room = options.room();
    const double topAndBottom = options.margins ? room.top + room.bottom : 0.0;
    const double lineHeight = fonts.lineHeight();
    const PagePlan plan = options.paged()
                              ? planPages(sheet.lines, lineHeight, topAndBottom, options.pageLines, options.pageHeight)
                              : PagePlan{sheet.lines, 1};
    LineMark mark;
    // The pages of one text share one writer: its threads and buffers.
    std::optional<PngWriter> png;
    if (plan.pages == 1) {
        if (whole.height >= kMaxHeight)
            return Failure{ExitStatus::ImageTooLarge, "the image would be too large", 0};
        LineMark unused;
        if (auto f = drawPicture(text, fonts, sheet, options, mark, 0, sheet.lines, whole.height, sheet.lines, unused,
                                 outputPath, origin, png))
            return f;
        pictures = 1;
        if (options.paged())
            removeStalePages(outputPath, origin, {});
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (std::uint64_t page = 1; page <= plan.pages; ++page)
        names.push_back(glyphpress::OutputNaming::pageName(outputPath, page, plan.pages));
    if (auto f = pageNamesFree(names, origin))
        return f;
    // Ink of the lines next to a page reaches into it only where it has no
    // margin there.
    const std::uint64_t before = room.top > 0 ? 0 : 2;
    const std::uint64_t after = room.bottom > 0 ? 0 : 2;
    for (std::uint64_t page = 0; page < plan.pages; ++page) {
        const std::uint64_t first = page * plan.linesPerPage;
        const std::uint64_t last = std::min(first + plan.linesPerPage, sheet.lines);
        const std::uint32_t height = pageHeightOf(first, last, lineHeight, topAndBottom);
        if (height < 1 || height >= kMaxHeight)
            return Failure{ExitStatus::ImageTooLarge, "the image would be too large", 0};
        // The next page starts drawing `before` lines above its first.
        const std::uint64_t nextFrom = last >= before ? last - before : 0;
        LineMark next = mark;
        if (auto f = drawPicture(text, fonts, sheet, options, mark, first, std::min(sheet.lines, last + after), height,
                                 nextFrom, next, names[page], origin, png))
            return f;
        mark = next;
        ++pictures;
        // A stop acts between pages: the pages before it stay whole.
        if (page + 1 < plan.pages)
            OutputFile::releaseHeldSignals();
    }
    removeStalePages(outputPath, origin, names);
    return std::nullopt;
}

}  // namespace

std::optional<Failure> imageSizeFor(const std::string &text, const FontSet &fonts, ImageSize &size,
                                    const RenderOptions &options)
{
    TextSheet sheet = sheetOf(text, fonts, options, {});
    return measureSheet(sheet, fonts, options, size);
}

std::optional<Failure> renderToPng(const std::string &text, FontSet &fonts, ImageSize size,
                                   const std::string &outputPath, const std::string &origin,
                                   const RenderOptions &options)
{
    TextSheet sheet = sheetOf(text, fonts, options, {});
    sheet.width = size.width;
    LineMark unused;
    std::optional<PngWriter> png;
    return drawPicture(text, fonts, sheet, options, LineMark{}, 0, sheet.lines, size.height, sheet.lines, unused,
                       outputPath, origin, png);
}

std::optional<Failure> openFontSet(FontSet &fonts, const RenderOptions &options)
{
    if (fonts.open())
        return std::nullopt;
    if (fonts.fileUnusable())
        return Failure{ExitStatus::BadOption, "not a scalable font file that can be read", 0,
                       "--font-file=" + options.fontFile};
    if (fonts.familyMissing())
        return Failure{ExitStatus::BadOption, "no installed face has that family", 0,
                       "--font=" + options.fontDescription};
    if (fonts.styleMissing())
        return Failure{ExitStatus::BadOption, "no installed face of that family has that style", 0,
                       "--font=" + options.fontDescription};
    return Failure{ExitStatus::NoFont, "no usable font face found by fontconfig", 0};
}

namespace {

// Decodes, measures, draws and saves a text with an open face set.
std::optional<Failure> drawBytes(FontSet &fonts, std::string bytes, const std::string &outputPath,
                                 const std::string &origin, const RenderOptions &options, std::uint64_t &pictures)
{
    std::string text = decodeToUtf8(std::move(bytes));
    std::vector<bool> continued;
    if (options.columns)
        text = wrapText(text, options.columns, options.wrapWords ? WrapMode::Word : WrapMode::Char, options.tabCells,
                        options.lineNumbers ? &continued : nullptr);
    TextSheet sheet = sheetOf(text, fonts, options, std::move(continued));
    auto failure = drawSheet(text, fonts, sheet, outputPath, origin, options, pictures);
    fonts.rememberFallbacks();
    return failure;
}

// Decodes, measures, draws and saves a text.
std::optional<Failure> convertBytes(std::string bytes, const std::string &outputPath, const std::string &origin,
                                    const RenderOptions &options)
{
    FontSet fonts(options);
    if (auto f = openFontSet(fonts, options))
        return f;
    std::uint64_t pictures = 0;
    return drawBytes(fonts, std::move(bytes), outputPath, origin, options, pictures);
}

}  // namespace

std::optional<Failure> convertFile(const std::string &inputPath, const std::string &outputPath,
                                   const RenderOptions &options)
{
    std::string bytes;
    if (auto f = readWholeFile(inputPath, bytes))
        return f;
    return convertBytes(std::move(bytes), outputPath, originUrlOf(inputPath.c_str()), options);
}

std::optional<Failure> convertFileWith(FontSet &fonts, const std::string &inputPath, const std::string &outputPath,
                                       const RenderOptions &options, std::uint64_t *pictures)
{
    std::uint64_t written = 0;
    std::optional<Failure> failure;
    try {
        std::string bytes;
        failure = readWholeFile(inputPath, bytes);
        if (!failure)
            failure = drawBytes(fonts, std::move(bytes), outputPath, originUrlOf(inputPath.c_str()), options, written);
    } catch (const std::bad_alloc &) {
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    } catch (...) {
        failure = Failure{ExitStatus::InternalError, "internal error", 0};
    }
    if (pictures)
        *pictures = failure ? 0 : written;
    return failure;
}

std::optional<Failure> convertText(const std::string &text, const std::string &outputPath, const RenderOptions &options)
{
    return convertBytes(text, outputPath, std::string(), options);
}

}  // namespace rasterline
