#pragma once

#include "util/look/LookOptions.h"

#include <QString>
#include <QStringList>

namespace glyphpress {

class SettingsStore;

// The look of the PNGs a batch makes, as the preferences keep it: each part
// either the standard (what the converter draws with no options: its own
// fixed-pitch face at 10 points, black on opaque white, its own margin, no
// wrapping, RGBA, one picture, no line numbers, tabs of 8) or a choice, in
// the converter's option syntax.
struct ConverterLook {
    static constexpr double kStandardSize = look::kStandardPoints;
    // The sizes the converter draws at its 96 dpi: from one pixel (0.75
    // points) to 1000 points.
    static constexpr double kLeastSize = look::kLeastPointsAt96;
    static constexpr double kMostSize = look::kMostPoints;
    static constexpr int kMostFaceLength = 255;
    static constexpr int kStandardMargin = -1;  // the converter's own room
    static constexpr int kMostMargin = static_cast<int>(look::kMostMargin);

    QString face;  // a family; empty: the standard face
    double size = kStandardSize;
    QString foreground = QStringLiteral("#000000");
    QString background = QStringLiteral("#ffffff");  // or "transparent"
    int margin = kStandardMargin;                    // pixels on every side
    int columns = 0;                                 // 0: no wrapping
    bool wrapWords = true;                           // else at any character
    bool grey = false;
    int pageLines = 0;  // pictures of at most this many lines; 0: one picture
    bool lineNumbers = false;
    int tabWidth = static_cast<int>(look::kTabWidth.standard);

    bool transparent() const { return background == QLatin1String("transparent"); }
    // Whether --grey can be had: both colours grey (or a transparent
    // background under a grey text).
    bool greyPossible() const;
    bool operator==(const ConverterLook &) const = default;
};

// The look the settings hold, with the keys whose values do not parse (their
// standard taken instead), in table order.
struct LookReading {
    ConverterLook look;
    QStringList badKeys;  // the keys' stored names ("Size")
};
LookReading readConverterLook(const SettingsStore &settings);

// Stores the look; a standard part is stored empty.
void writeConverterLook(SettingsStore &settings, const ConverterLook &look);

// The converter's options for the look, to go before its "--" and the two
// paths: none at all for the standard look, so that the converter gets
// exactly the two-argument call. --grey only when greyPossible().
QStringList converterOptions(const ConverterLook &look);

}  // namespace glyphpress
