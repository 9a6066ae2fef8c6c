#pragma once

#include <QString>

namespace glyphpress {

struct RunResult;

// Why a row gave no PNG: the converter's own line when it told one, else
// from how its run ended.
QString failureReason(const RunResult &run);
// The reason of a row that is not converted because it is its own output.
QString ownOutputReason();
// The reason of a row that is not converted because no save option is chosen.
QString noSaveOptionReason();
// The reason of a row whose output name could not be made (the error report
// told why).
QString unnamedOutputReason();

} // namespace glyphpress
