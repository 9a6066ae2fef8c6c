#pragma once

#include "util/CommandContext.h"

#include <QCursor>

namespace glyphpress {

// The window's pointer: 0 lets every control show its own pointer; 11 (the
// hourglass) and 99 (the custom image) apply over every control, as the
// application's override cursor.
class MousePointer : public BusyPointer {
public:
    enum Value { Default = 0, Busy = 11, Custom = 99 };

    MousePointer() = default;
    ~MousePointer() override;
    MousePointer(const MousePointer &) = delete;
    MousePointer &operator=(const MousePointer &) = delete;

    int value() const { return m_value; }
    bool isBusy() const { return m_value == Busy; }
    void set(int value);
    void setBusy(bool busy) override { set(busy ? Busy : Default); }
    // The image value 99 shows over the whole window; without one, 99 shows
    // the ordinary arrow.
    void setCustomImage(const QCursor &cursor);

private:
    int m_value = Default;
    bool m_overriding = false;
    QCursor m_custom;
    bool m_hasCustom = false;
};

} // namespace glyphpress
