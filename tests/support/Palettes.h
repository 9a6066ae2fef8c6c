/*
 * Gives readability tests a contrast measure and a fixed dark palette to set, so text against its
 * background can be checked under a dark theme.
 */
#pragma once

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

// Colours for the tests of readability under the desktop's themes.

// WCAG's contrast ratio of two colours, from 1 to 21.
inline double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        // Turns an sRGB channel from 0 to 1 into linear light: small values are scaled down, the
        // rest follow the 2.4 power curve.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, each plus 0.05: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and
    // two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x31, 0x36, 0x3b), light(0xef, 0xf0, 0xf1), base(0x23, 0x26, 0x29);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, light);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, QColor(0x12, 0x12, 0x12));
    // The calls without a group set every group; these two then give disabled window text and text
    // a grey of their own.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7f, 0x7f, 0x7f));
    return p;
}
