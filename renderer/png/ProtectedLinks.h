#pragma once

#include "renderer/ExitStatus.h"

#include <optional>
#include <string>

namespace rasterline {

// Resolves every link on a path, as realpath does, but refuses to follow a
// link that the kernel's protected-symlinks rule would refuse: one in a
// sticky, world-writable folder (/tmp) whose owner is neither this process's
// user nor the folder's owner. Someone else's planted link therefore never
// leads a write elsewhere. The last component may be missing: the path it
// would have is returned. Used for the output path: a failure is the output
// not writable, with the errno that stopped it (EACCES for a refused link,
// ELOOP for too many links).
std::optional<Failure> resolveProtectedLinks(const std::string &path, std::string &resolved);

}  // namespace rasterline
