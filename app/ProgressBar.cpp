#include "app/ProgressBar.h"

#include <QtMath>

namespace glyphpress {

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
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
    update();
}

} // namespace glyphpress
