#pragma once

// The process's working folder, whatever its length. Plain C++, shared by
// the converter and the program.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace glyphpress {

// The working folder as the kernel names it; none (errno set) when it cannot
// be read, for example because it was removed.
inline std::optional<std::string> currentFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder)
        return std::nullopt;
    return std::string(folder.get());
}

}  // namespace glyphpress
