#include "app/ProgressBar.h"

#include <QtMath>

namespace glyphpress {

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    // 0, not the "no value yet" (-1) a new bar has, which screen readers
    // would read out.
    QProgressBar::setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setText(QStringLiteral("Progress Bar"));
}

void ProgressBar::setValue(double value)
{
    m_value = value;
    const int shown = qBound(0, qRound(value), 100);
    if (shown == QProgressBar::value())
        return;
    // QProgressBar paints at once on every change it shows; a batch of
    // small rows changes it hundreds of times a second. It is painted with
    // the window's next events instead, as a caption change is.
    setUpdatesEnabled(false);
    QProgressBar::setValue(shown);
    setUpdatesEnabled(true);
}

void ProgressBar::setText(const QString &text)
{
    m_text = text;
    describe();
    update();
}

void ProgressBar::setHint(const QString &hint)
{
    setToolTip(hint);
    describe();
}

void ProgressBar::describe()
{
    // Screen readers hear the caption ("Processing: ...", "Please wait..")
    // as the bar's description, told whenever it changes, then the hint.
    setAccessibleDescription(toolTip().isEmpty() ? m_text : m_text + QStringLiteral(". ") + toolTip());
}

} // namespace glyphpress
