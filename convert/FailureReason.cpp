#include "convert/FailureReason.h"

namespace glyphpress {

QString FailureReason(qint32 status)
{
    if (status < 0)
        return QStringLiteral("the converter could not be started");
    switch (status) {
    case 2:
        return QStringLiteral("the file could not be read");
    case 3:
        return QStringLiteral("the text is empty");
    case 4:
        return QStringLiteral("the image would be too large");
    case 5:
        return QStringLiteral("the PNG could not be written");
    case 6:
        return QStringLiteral("no usable font");
    default:
        return QStringLiteral("the converter failed (status %1)").arg(status);
    }
}

QString OwnOutputReason()
{
    return QStringLiteral("it is its own output");
}

QString NoSaveOptionReason()
{
    return QStringLiteral("no save option is chosen");
}

} // namespace glyphpress
