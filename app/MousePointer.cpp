#include "app/MousePointer.h"

#include <QApplication>

namespace glyphpress {

MousePointer::~MousePointer()
{
    if (m_overriding)
        QApplication::restoreOverrideCursor();
}

void MousePointer::set(int value)
{
    if (value == m_value)
        return;
    if (m_overriding) {
        QApplication::restoreOverrideCursor();
        m_overriding = false;
    }
    m_value = value;
    if (value == Busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_overriding = true;
    }
}

} // namespace glyphpress
