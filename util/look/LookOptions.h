#pragma once

// The look options the converter takes and the window keeps, each written
// once: its spelling on the converter's command line, its standard value
// and its range. The converter's parser and help, the settings reader and
// writer and the preferences dialog's controls all read them here. Plain
// C++, shared by the converter and the program.

namespace glyphpress::look {

// A whole-number option: --name=N, from least to most.
struct WholeOption {
    const char *name;
    long standard;  // what the converter does without the option
    long least;
    long most;
};

// The face's size in points (--size; also the number at the end of --font).
inline constexpr const char *kSizeName = "size";
inline constexpr double kStandardPoints = 10.0;
inline constexpr double kMostPoints = 1000.0;
// The family alone (--family), whatever its words: one whose name ends in
// a number is still a family.
inline constexpr const char *kFamilyName = "family";

// Pixels of room around the text (--margin takes one to four of them).
inline constexpr double kMostMargin = 10000;

// The resolution in dots per inch (--dpi); the window draws at the standard.
inline constexpr WholeOption kDpi{"dpi", 96, 1, 2400};
// The least size the window offers: one pixel at the standard resolution,
// which the window draws at (0.75 points).
inline constexpr double kLeastPointsAt96 = 72.0 / double(kDpi.standard);

inline constexpr WholeOption kColumns{"columns", 0, 1, 1000000};  // 0: no wrapping
inline constexpr WholeOption kTabWidth{"tab-width", 8, 1, 16};
inline constexpr WholeOption kPageLines{"page-lines", 0, 1, 1000000000};    // 0: one picture
inline constexpr WholeOption kPageHeight{"page-height", 0, 1, 1000000000};  // 0: one picture

inline constexpr const char *kLineNumbersName = "line-numbers";
inline constexpr const char *kGreyName = "grey";

}  // namespace glyphpress::look
