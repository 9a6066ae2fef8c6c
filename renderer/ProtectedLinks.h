#pragma once

#include <string>

namespace rasterline {

// Resolves every link on a path, as realpath does, but refuses to follow a
// link that the kernel's protected-symlinks rule would refuse: one in a
// sticky, world-writable folder (/tmp) whose owner is neither this process's
// user nor the folder's owner. Someone else's planted link therefore never
// leads a write elsewhere. The last component may be missing: the path it
// would have is returned. 0 on success, else an errno value (EACCES for a
// refused link, ELOOP for too many links).
int resolveProtectedLinks(const std::string &path, std::string &resolved);

} // namespace rasterline
