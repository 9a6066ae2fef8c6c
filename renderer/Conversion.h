#pragma once

#include "renderer/ExitStatus.h"
#include "renderer/RenderOptions.h"

#include <cstdint>
#include <optional>
#include <string>

// One file's conversion: read, decode, measure, draw and save its picture
// (or pages). "The converter" is the rasterline executable that runs them.
namespace rasterline {

class FontSet;

// Largest image the converter makes: a band of rows of this width must fit
// comfortably in memory; PNG itself allows 2^31 - 1 in each direction.
constexpr std::uint32_t kMaxWidth = 1u << 20;
constexpr std::uint32_t kMaxHeight = 0x7FFFFFFFu;
// Largest band of rows drawn at once (one byte a pixel): the picture's width
// times about three lines' height.
constexpr std::uint64_t kMaxBandBytes = std::uint64_t(1) << 30;

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the whole file into memory; the file is closed before this returns.
std::optional<Failure> readWholeFile(const std::string &path, std::string &bytes);

// The image size of a decoded text as one picture: the widest line (and
// the numbers' gutter) plus one sixth of an em on each side, the lines
// times the face's line spacing, both truncated.
std::optional<Failure> imageSizeFor(const std::string &text, const FontSet &fonts, ImageSize &size,
                                    const RenderOptions &options = RenderOptions());

// Renders the decoded text into a PNG at the output path, recording origin
// (a file:// URL; none when empty) as the PNG's source.
std::optional<Failure> renderToPng(const std::string &text, FontSet &fonts, ImageSize size,
                                   const std::string &outputPath, const std::string &origin = std::string(),
                                   const RenderOptions &options = RenderOptions());

// The whole conversion of one file: read, decode, measure, draw, save. With
// pages asked for (RenderOptions::paged) a text that needs more than one is
// written as OUT-1.png ... (Pages.h); a page name held by a file that is no
// page of the same text refuses the conversion, and pages an earlier run of
// the same text left beyond the new last are removed.
std::optional<Failure> convertFile(const std::string &inputPath, const std::string &outputPath,
                                   const RenderOptions &options = RenderOptions());
// Opens the faces the options ask for; the failure says which option names
// a face that cannot be had.
std::optional<Failure> openFontSet(FontSet &fonts, const RenderOptions &options);
// The same with a face set already open (many files in one process), which
// goes on to the next file whatever this one met: every failure, running
// out of memory among them, is returned, never thrown. pictures, when
// given, gets how many pictures were written (pages; 0 on failure).
std::optional<Failure> convertFileWith(FontSet &fonts, const std::string &inputPath, const std::string &outputPath,
                                       const RenderOptions &options, std::uint64_t *pictures = nullptr);
// The same for a text given as it is (no file, so no origin is recorded).
std::optional<Failure> convertText(const std::string &text, const std::string &outputPath,
                                   const RenderOptions &options = RenderOptions());

}  // namespace rasterline
