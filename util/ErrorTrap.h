#pragma once

#include "util/AppError.h"

#include <QString>

namespace glyphpress {

class Prompts;

// The text of the error report: the description, CR LF, the location text,
// "at line " and the step's number, CR CR, and the request to send a
// screenshot to the support address.
QString errorReportText(const QString &location, const AppError &error, int line);

// Shows the error report ("Application Error", warning icon, OK) and returns
// when the user has closed it.
void ReportError(Prompts &prompts, const QString &location, const AppError &error, int line);

// The step numbers of the error reports, by the location each report shows
// ("Form1." and the window's handler, or the folder walk's own). Numbers in
// a comment beside code ("// 116", "// 124-142") are steps that do their
// work without a step of their own; they keep their numbers so that the
// ones after them keep theirs.
//   Form1.Form_Load                100-146  start-up (app/Form1.cpp)
//   Form1.PushButton1_Click        104-142  open dialog (intake/IntakeCommands.cpp)
//   Form1.PushButton4_Click        100-138, 333  add all of an extension, and the
//                                  walk's rows (116-136, appendFolderTree)
//   AddFolder.GetSubDirectories2016  100-160  the folder walk (intake/FolderScan.cpp)
//   Form1.PushButton7_Click        100-108  output folder picker
//   Form1.PushButton9_Click        100      clear the list
//   Form1.PushButton10_Click       100      example files
//   Form1.PushButton2_Click        100-188  the batch (convert/BatchDriver.cpp):
//                                  102-106 and 184-188 the checks and the end,
//                                  108-120 the set-up (118: the look's
//                                  settings), 122-162 each row,
//                                  170-182 the closing
// A drop reuses the walk's rows (116-136) without a report of its own.
//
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
