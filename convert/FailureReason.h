#pragma once

#include <QString>

namespace glyphpress {

// Why a row gave no PNG, in plain words, from the converter's exit status
// (a negative status: the converter could not be started).
QString FailureReason(qint32 status);
// The reason of a row that is not converted because it is its own output.
QString OwnOutputReason();
// The reason of a row that is not converted because no save option is chosen.
QString NoSaveOptionReason();

} // namespace glyphpress
