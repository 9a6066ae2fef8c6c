#pragma once

#include "util/ProgressSink.h"

#include <QProgressBar>

namespace glyphpress {

// A progress bar with a percentage value (fractions allowed, values above 100
// show a full bar) and a caption drawn on the bar.
class ProgressBar : public QProgressBar, public ProgressSink {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    double Value() const override { return m_value; }
    void setValue(double value) override;
    QString Text() const override { return m_text; }
    void setText(const QString &text) override;

    QString text() const override { return m_text; }
    // The tool tip, also said after the caption to screen readers.
    void setHint(const QString &hint);

private:
    void describe();

    double m_value = 0;
    QString m_text;
};

} // namespace glyphpress
