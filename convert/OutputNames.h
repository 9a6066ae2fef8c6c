#pragma once

#include "util/plain/OutputNaming.h"

#include <QString>
#include <QStringList>

namespace glyphpress {

// The names one batch gives its PNGs: OutputNaming (util/plain) over the
// window's paths, with Unicode case folding for the families.
class OutputNames {
public:
    void addSource(const QString &source);
    QString claim(const QString &output, const QString &source);
    void written(const QString &path, const QString &source);
    void released(const QString &path);
    static QStringList familiesOf(const QString &output);
    static QString sourceKey(const QString &source);
    bool sourceWritten(const QString &source) const;
    // The PNG written in this batch from that file; empty when none.
    QString pngOfSource(const QString &source) const;

private:
    OutputNaming m_naming;
};

} // namespace glyphpress
