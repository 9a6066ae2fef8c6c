#include "convert/OutputNames.h"

#include "util/NativePath.h"

namespace glyphpress {

void OutputNames::addSource(const QString &source)
{
    m_naming.addSource(EncodePath(source).toStdString());
}

QString OutputNames::claim(const QString &output, const QString &source)
{
    return DecodePath(
        QByteArray::fromStdString(m_naming.claim(EncodePath(output).toStdString(), EncodePath(source).toStdString())));
}

void OutputNames::written(const QString &path, const QString &source)
{
    m_naming.written(EncodePath(path).toStdString(), EncodePath(source).toStdString());
}

void OutputNames::released(const QString &path)
{
    m_naming.released(EncodePath(path).toStdString());
}

QStringList OutputNames::familiesOf(const QString &output)
{
    const auto fold = [](const std::string &name) {
        return DecodePath(QByteArray::fromStdString(name)).toCaseFolded().toStdString();
    };
    QStringList families;
    for (const std::string &family : OutputNaming::familiesOf(EncodePath(output).toStdString(), fold))
        families << QString::fromStdString(family);
    return families;
}

QString OutputNames::sourceKey(const QString &source)
{
    return DecodePath(QByteArray::fromStdString(OutputNaming::sourceKey(EncodePath(source).toStdString())));
}

bool OutputNames::sourceWritten(const QString &source) const
{
    return m_naming.sourceWritten(EncodePath(source).toStdString());
}

} // namespace glyphpress
