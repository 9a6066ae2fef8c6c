/*
 * Builds a source's PNG path from the chosen save option and tells whether an output path is its
 * own source; isOwnOutput cleans both paths before comparing them.
 */
#include "convert/OutputPath.h"

#include "util/NativePath.h"
#include "util/Paths.h"
#include "util/naming/OutputNaming.h"

namespace glyphpress {

QString outputPathFor(const QString &source, SaveTarget target, const QString &outputFolder, const QString &previous)
{
    const QString base = RemoveExtension(GetFileName(source));
    switch (target) {
    case SaveTarget::OutputFolder:
        // With outputFolder "/out" and source "/a/b.txt" this gives "/out/b.png".
        return CleanPath(outputFolder + QLatin1Char('/') + base + QStringLiteral(".png"));
    case SaveTarget::BesideSource:
        return CleanPath(GetFilePath(source) + QLatin1Char('/') + base + QStringLiteral(".png"));
    case SaveTarget::Unchosen:
        break;
    }
    return previous;
}

bool isOwnOutput(const QString &source, const QString &output)
{
    return OutputNaming::isOwnOutput(encodePath(CleanPath(source)).toStdString(),
                                     encodePath(CleanPath(output)).toStdString());
}

} // namespace glyphpress
