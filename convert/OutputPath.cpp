#include "convert/OutputPath.h"

#include "util/NativePath.h"
#include "util/Paths.h"

#include <sys/stat.h>

namespace glyphpress {

QString outputPathFor(const QString &source, SaveTarget target, const QString &outputFolder, const QString &previous)
{
    const QString base = RemoveExtension(GetFileName(source));
    switch (target) {
    case SaveTarget::OutputFolder:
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
    struct stat a, b;
    if (::stat(encodePath(source).constData(), &a) == 0 && ::stat(encodePath(output).constData(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return CleanPath(source) == CleanPath(output);
}

} // namespace glyphpress
