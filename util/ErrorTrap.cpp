/*
 * Builds the text of an error report and shows it in a modal warning box through the Prompts
 * interface, so ReportError returns only once the user has closed it.
 */
#include "util/ErrorTrap.h"

#include "util/BuildConfig.h"
#include "util/Prompts.h"

namespace glyphpress {

QString errorReportText(const QString &location, const AppError &error, int line)
{
    return error.description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") + QString::number(line)
           + QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ")
           + QLatin1String(kSupportEmail);
}

void ReportError(Prompts &prompts, const QString &location, const AppError &error, int line)
{
    // Ok is both the only button and the default, so the answer carries no choice and is dropped.
    prompts.messageBox(errorReportText(location, error, line), QStringLiteral("Application Error"),
                       Prompts::Buttons::Ok, Prompts::Icon::Warning, Prompts::Answer::Ok);
}

} // namespace glyphpress
