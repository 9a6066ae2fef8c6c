#pragma once

#include "util/AppError.h"

#include <QString>

namespace glyphpress {

class Prompts;

// The text of the error report: the description, CR LF, the location text,
// "at line " and the step's number, CR CR, and the request to send a
// screenshot to the support address.
QString ErrorReportText(const QString &location, const AppError &error, int line);

// Shows the error report ("Application Error", warning icon, OK) and returns
// when the user has closed it.
void ReportError(Prompts &prompts, const QString &location, const AppError &error, int line);

// Runs the numbered steps of one command. The step numbers are fixed numbers
// of the error report (users quote them to support), not an order: a command
// may run its steps in any order, and a number may be skipped or repeated.
// The location is the command's name as the report shows it, handed down by
// whoever runs the command. An error raised inside a step is
// reported with the command's location and the step's number, and the command
// goes on with its next step. An error raised while the test of a
// conditional step is evaluated is reported too, and the test then counts as
// held, so the command goes on with the action the test guards.
class ErrorTrap {
public:
    ErrorTrap(Prompts &prompts, QString location) : m_prompts(prompts), m_location(std::move(location)) {}

    // Runs a step; true when it finished without an error.
    template <typename F>
    bool step(int line, F &&action)
    {
        try {
            action();
            return true;
        } catch (const ErrorRaised &e) {
            ReportError(m_prompts, m_location, e.error(), line);
            return false;
        }
    }

    // Evaluates the test of a conditional step.
    template <typename F>
    bool test(int line, F &&condition)
    {
        try {
            return condition();
        } catch (const ErrorRaised &e) {
            ReportError(m_prompts, m_location, e.error(), line);
            return true;
        }
    }

private:
    Prompts &m_prompts;
    QString m_location;
};

} // namespace glyphpress
