/*
 * Reads an input file into memory, decodes it to UTF-8, optionally wraps it to a column count,
 * measures it to fix the picture's size, then draws it line by line into a band of rows that is
 * streamed to a PNG writer, and commits the output file only at the end. Each step returns an
 * optional Failure carrying an exit status, and the first failure ends the conversion. convertFile
 * and convertText open a new face set for each call, while convertFileWith draws with a set the
 * caller has already opened and keeps across files.
 */
#include "renderer/Converter.h"

#include "renderer/Canvas.h"
#include "renderer/CharProps.h"
#include "renderer/FontSet.h"
#include "renderer/LineLayout.h"
#include "renderer/OutputFile.h"
#include "renderer/PngWriter.h"
#include "renderer/TextDecoder.h"
#include "renderer/Wrap.h"
#include "util/plain/FdIo.h"
#include "util/plain/OriginRecord.h"
#include "util/plain/RegularFile.h"
#include "util/plain/UniqueFd.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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
    // openRegularFile is expected to report a folder with EISDIR and any other file that is not
    // regular with EINVAL; every other errno is passed through so the diagnosis can name it.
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
        // The stat size is only a hint: an empty file reserves nothing, and a file that grows
        // while it is read keeps appending. A huge size makes reserve throw, and that is caught
        // below.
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
            // A read of zero bytes is end of file.
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc &) {
        // Both allocation failures give the same diagnosis with ENOMEM. On any failure bytes may
        // hold a partial read, so callers use it only when nothing is returned.
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    } catch (const std::length_error &) {
        failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
    }
    return failure;
}

std::optional<Failure> imageSizeFor(const std::string &text, const FontSet &fonts, ImageSize &size,
                                    const RenderOptions &options)
{
    const TextExtent extent = measureText(text);
    // The default room is written as it always was, so its pictures keep
    // their exact sizes.
    const Margins room = options.room();
    // Without margins the sides together take a third of the pixel size: at 12 ppem that is 2*12/6
    // = 4 pixels.
    const double sides = options.margins ? room.left + room.right : 2 * fonts.ppem() / 6.0;
    // With those 4 pixels, 80 cells and a cell width of 7, the width is 4 + 560 = 564. Zero lines
    // give a width and height of 0.
    const double width = extent.lines ? sides + double(extent.maxCells) * fonts.cellWidth() : 0.0;
    const double height =
        extent.lines ? double(extent.lines) * fonts.lineHeight() + (options.margins ? room.top + room.bottom : 0.0)
                     : 0.0;
    // A width or height of 0 (no lines at all) is reported as nothing to draw, not as a size
    // error.
    if (width < 1 || height < 1)
        return Failure{ExitStatus::NothingToDraw, "the text is empty: nothing to draw", 0};
    // The limit is checked against kMax + 1 because the casts below truncate, so a width of
    // kMaxWidth + 0.5 still becomes exactly kMaxWidth.
    if (width >= double(kMaxWidth) + 1 || height >= double(kMaxHeight) + 1)
        return Failure{ExitStatus::ImageTooLarge, "the image would be too large", 0};
    // The band of rows drawn at once holds about three lines' height at the
    // picture's width: tall glyphs on a wide picture would need more memory
    // than any picture should.
    if (width * (3.0 * std::ceil(fonts.lineHeight()) + 256.0) > double(kMaxBandBytes))
        return Failure{ExitStatus::ImageTooLarge, "the image would be too large: its lines are too tall for its width",
                       0};
    // The cast truncates: 564.9 becomes 564.
    size.width = static_cast<std::uint32_t>(width);
    size.height = static_cast<std::uint32_t>(height);
    return std::nullopt;
}

std::optional<Failure> renderToPng(const std::string &text, FontSet &fonts, ImageSize size,
                                   const std::string &outputPath, const std::string &origin,
                                   const RenderOptions &options)
{
    const Margins room = options.room();
    OutputFile out;
    // The output is created before anything is drawn, so an unwritable destination fails before
    // the work of rendering.
    if (auto f = OutputFile::create(outputPath, out, origin))
        return f;

    const double lineHeight = fonts.lineHeight();
    const double ascender = fonts.ascender();
    // Glyphs may reach up to a line above or below their own line box.
    const std::uint32_t margin = static_cast<std::uint32_t>(std::ceil(lineHeight));
    // flushRows is about 256 KiB of one-byte pixels, never fewer than 16 rows and never more than
    // the picture: a width of 1000 gives 262 rows, and a width of 20000 gives 16. The canvas adds
    // three line heights plus 2 rows so glyphs of the current line that reach past its box still
    // land in the band.
    const std::uint32_t flushRows = std::min(size.height, std::max<std::uint32_t>(16, 256 * 1024 / size.width));
    Canvas canvas(size.width, flushRows + 3 * margin + 2);
    PngWriter png(out.fd(), size.width, size.height, options.foreground, options.background, options.grey);
    LineLayout layout(fonts, options.margins ? room.left : -1.0);

    // Rows are handed to the PNG writer before advance, because advance drops them from the
    // canvas.
    auto flush = [&](std::uint32_t rows) {
        png.addRows(canvas.row(0), rows);
        canvas.advance(rows);
    };

    std::uint64_t lineIndex = 0;
    forEachLine(text, [&](std::string_view line) {
        // Line n starts at room.top + n * lineHeight; lineIndex counts every line, including empty
        // ones.
        const double top = room.top + double(lineIndex++) * lineHeight;
        // Rows above this line's reach are final: hand them on.
        while (std::int64_t(std::floor(top)) - std::int64_t(margin) >= canvas.top() + std::int64_t(flushRows))
            flush(flushRows);
        // Glyphs sit on a baseline rounded once per line, so every glyph of a line shares the same
        // row.
        const std::int64_t baseline = std::llround(top + ascender);
        for (const PlacedGlyph &g : layout.layout(line)) {
            const std::int64_t pen = std::llround(g.x);
            // Each bitmap is placed at its rounded pen position plus its own left offset, and
            // raised by its rise and its top bearing above the baseline.
            canvas.draw(*g.bitmap, pen + g.bitmap->left, baseline - std::llround(g.rise) - g.bitmap->top);
        }
    });
    // After the last line, the remaining rows are flushed in bands and the last band may be
    // shorter: a height of 600 with 262-row bands flushes 262, 262, then 76.
    while (canvas.top() < std::int64_t(size.height)) {
        const std::uint32_t rows = static_cast<std::uint32_t>(
            std::min<std::int64_t>(flushRows, std::int64_t(size.height) - canvas.top()));
        flush(rows);
    }
    // A writer that ran out of memory is reported as the input being too large, with the same
    // status as a failed allocation while reading.
    if (!png.finish()) {
        if (png.outOfMemory())
            return Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
        return Failure{ExitStatus::OutputNotWritable, "cannot write the output file", png.error()};
    }
    // The output is committed only here, after every row has been written and the PNG is finished.
    return out.commit();
}

std::optional<Failure> openFontSet(FontSet &fonts, const RenderOptions &options)
{
    // When the face set does not open, the checks run in a fixed order. A bad font file or a
    // missing family or style is the user's option and is reported as BadOption with that option
    // as the subject; only otherwise is it NoFont.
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
                                 const std::string &origin, const RenderOptions &options)
{
    std::string text = decodeToUtf8(std::move(bytes));
    // A column count of 0 leaves the text unwrapped.
    if (options.columns)
        text = wrapText(text, options.columns, options.wrapWords ? WrapMode::Word : WrapMode::Char);
    ImageSize size;
    if (auto f = imageSizeFor(text, fonts, size, options))
        return f;
    auto failure = renderToPng(text, fonts, size, outputPath, origin, options);
    // This runs whether or not rendering failed.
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
    return drawBytes(fonts, std::move(bytes), outputPath, origin, options);
}

}  // namespace

std::optional<Failure> convertFile(const std::string &inputPath, const std::string &outputPath,
                                   const RenderOptions &options)
{
    std::string bytes;
    if (auto f = readWholeFile(inputPath, bytes))
        return f;
    // The PNG records an origin derived from the input path; convertText below records an empty
    // one.
    return convertBytes(std::move(bytes), outputPath, originUrlOf(inputPath.c_str()), options);
}

std::optional<Failure> convertFileWith(FontSet &fonts, const std::string &inputPath, const std::string &outputPath,
                                       const RenderOptions &options)
{
    std::string bytes;
    if (auto f = readWholeFile(inputPath, bytes))
        return f;
    // The caller's face set is reused, so it must already have been opened with openFontSet.
    return drawBytes(fonts, std::move(bytes), outputPath, originUrlOf(inputPath.c_str()), options);
}

std::optional<Failure> convertText(const std::string &text, const std::string &outputPath, const RenderOptions &options)
{
    return convertBytes(text, outputPath, std::string(), options);
}

} // namespace rasterline
