#pragma once

#include <QString>

namespace glyphpress {

// What a long command shows on the progress bar: a value in percent (may be
// fractional, or above 100) and a caption drawn on the bar.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual double Value() const = 0;
    virtual void setValue(double value) = 0;
    virtual QString Text() const = 0;
    virtual void setText(const QString &text) = 0;
};

} // namespace glyphpress
