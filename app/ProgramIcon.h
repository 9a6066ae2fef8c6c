#pragma once

#include <QIcon>

namespace glyphpress {

// The program's icon, in every size the program carries.
QIcon ProgramIcon();

} // namespace glyphpress
