#pragma once

#include <QProgressBar>

namespace glyphpress {

// A progress bar with a percentage value (fractions allowed, values above 100
// show a full bar) and a caption drawn on the bar.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    double Value() const { return m_value; }
    void setValue(double value);
    QString Text() const { return m_text; }
    void setText(const QString &text);

    QString text() const override { return m_text; }

private:
    double m_value = 0;
    QString m_text;
};

} // namespace glyphpress
