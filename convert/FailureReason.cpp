#include "convert/FailureReason.h"

#include "convert/RunAndWait.h"
#include "renderer/ExitStatus.h"

namespace glyphpress {

QString failureReason(const RunResult &run)
{
    using rasterline::ExitStatus;
    if (!run.started)
        return QStringLiteral("the converter could not be started");
    switch (ExitStatus(run.exitStatus)) {
    case ExitStatus::InputUnreadable:
        return QStringLiteral("the file could not be read");
    case ExitStatus::NothingToDraw:
        return QStringLiteral("the text is empty");
    case ExitStatus::ImageTooLarge:
        return QStringLiteral("the image would be too large");
    case ExitStatus::OutputNotWritable:
        return QStringLiteral("the PNG could not be written");
    case ExitStatus::NoFont:
        return QStringLiteral("no usable font");
    default:
        return QStringLiteral("the converter failed (status %1)").arg(run.exitStatus);
    }
}

QString ownOutputReason()
{
    return QStringLiteral("it is its own output");
}

QString noSaveOptionReason()
{
    return QStringLiteral("no save option is chosen");
}

QString unnamedOutputReason()
{
    return QStringLiteral("its PNG's name could not be made");
}

} // namespace glyphpress
