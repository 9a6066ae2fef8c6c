#pragma once

#include <QString>

// Whether a process still runs whose command line names path.
bool ProcessNaming(const QString &path);
