/*
 * Keeps at most one application override cursor pushed for the pointer's value. set pops the one
 * it pushed before pushing the next, Default pushes none, and the destructor pops any still left.
 */
#include "app/MousePointer.h"

#include <QApplication>

namespace glyphpress {

MousePointer::~MousePointer()
{
    if (m_overriding)
        QApplication::restoreOverrideCursor();
}

void MousePointer::setCustomImage(const QCursor &cursor)
{
    m_custom = cursor;
    m_hasCustom = true;
    if (m_value == Custom) {  // shown at once when it is the pointer now
        const int shown = m_value;
        // Cleared first so that set does not return early on the unchanged value, and pushes the
        // new image in place of the old one.
        m_value = Default;
        set(shown);
    }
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
    } else if (value == Custom) {
        QApplication::setOverrideCursor(m_hasCustom ? m_custom : QCursor(Qt::ArrowCursor));
        m_overriding = true;
    }
}

} // namespace glyphpress
