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
    QProgressBar::setValue(qBound(0, qRound(value), 100));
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
