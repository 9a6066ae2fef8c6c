#include "convert/OutputPath.h"

#include "util/Paths.h"

namespace glyphpress {

QString OutputPathFor(const QString &source, bool saveToFolder, bool saveBesideSource, const QString &outputFolder,
                      const QString &previous)
{
    const QString base = RemoveExtension(GetFileName(source));
    if (saveToFolder)
        return CleanPath(outputFolder + QLatin1Char('/') + base + QStringLiteral(".png"));
    if (saveBesideSource)
        return CleanPath(GetFilePath(source) + QLatin1Char('/') + base + QStringLiteral(".png"));
    return previous;
}

} // namespace glyphpress
