#pragma once

#include <QString>

namespace glyphpress {

struct RunResult;

// Why a row gave no PNG, in plain words, from how the converter's run ended.
QString FailureReason(const RunResult &run);
// The reason of a row that is not converted because it is its own output.
QString OwnOutputReason();
// The reason of a row that is not converted because no save option is chosen.
QString NoSaveOptionReason();
// The reason of a row whose output name could not be made (the error report
// told why).
QString UnnamedOutputReason();

} // namespace glyphpress
