/*
 * Words the reason a row gave no PNG: failureReason checks, in order, whether the converter
 * started, its own reported line, an end by signal and a known exit status; the other functions
 * give fixed reasons for rows never converted.
 */
#include "convert/FailureReason.h"

#include "convert/RunAndWait.h"
#include "renderer/ExitStatus.h"

namespace glyphpress {

QString failureReason(const RunResult &run)
{
    using rasterline::ExitStatus;
    if (!run.started)
        return QStringLiteral("the converter could not be started");
    // The converter's own line, as the command line prints it.
    if (!run.reason.isEmpty())
        return run.reason;
    // A status above 128 marks an end by signal number status minus 128: a status of 137 gives
    // signal 9's line.
    if (run.exitStatus > 128)
        return QString::fromStdString(rasterline::signalEndLine(run.exitStatus - 128));
    if (run.exitStatus > 0 && run.exitStatus <= int(ExitStatus::BadOption))
        return QString::fromUtf8(rasterline::statusMeaning(ExitStatus(run.exitStatus)));
    return QStringLiteral("the converter ended with status %1").arg(run.exitStatus);
}

QString ownOutputReason()
{
    return QString::fromUtf8(rasterline::kOwnOutput);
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
