/*
 * Wraps OutputNaming for Qt paths: each call encodes its QString paths to the native byte form,
 * passes them on as std::string, and decodes any path it returns, so all naming state of the batch
 * lives in m_naming alone.
 */
#include "convert/OutputNames.h"

#include "util/NativePath.h"

namespace glyphpress {

void OutputNames::addSource(const QString &source)
{
    m_naming.addSource(encodePath(source).toStdString());
}

QString OutputNames::claim(const QString &output, const QString &source)
{
    return decodePath(
        QByteArray::fromStdString(m_naming.claim(encodePath(output).toStdString(), encodePath(source).toStdString())));
}

void OutputNames::written(const QString &path, const QString &source)
{
    m_naming.written(encodePath(path).toStdString(), encodePath(source).toStdString());
}

void OutputNames::released(const QString &path)
{
    m_naming.released(encodePath(path).toStdString());
}

QStringList OutputNames::familiesOf(const QString &output)
{
    // Names are grouped case-folded: each is decoded from its native bytes, folded with Unicode
    // rules, then turned to UTF-8, so names differing only in case land in one family.
    const auto fold = [](const std::string &name) {
        return decodePath(QByteArray::fromStdString(name)).toCaseFolded().toStdString();
    };
    QStringList families;
    // The families come back as UTF-8 text and are read as such, not decoded as native paths.
    for (const std::string &family : OutputNaming::familiesOf(encodePath(output).toStdString(), fold))
        families << QString::fromStdString(family);
    return families;
}

QString OutputNames::sourceKey(const QString &source)
{
    return decodePath(QByteArray::fromStdString(OutputNaming::sourceKey(encodePath(source).toStdString())));
}

QString OutputNames::pngOfSource(const QString &source) const
{
    return decodePath(QByteArray::fromStdString(m_naming.pngOfSource(encodePath(source).toStdString())));
}

bool OutputNames::sourceWritten(const QString &source) const
{
    return m_naming.sourceWritten(encodePath(source).toStdString());
}

} // namespace glyphpress
