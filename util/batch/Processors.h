#pragma once

// How many processors this process may run on (sched_getaffinity, so
// taskset and cgroup CPU sets count); at least 1. Plain C++, shared by the
// converter and the program.
#include <algorithm>
#include <sched.h>

namespace glyphpress {

inline int processorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

}  // namespace glyphpress
