#pragma once

#include "ExitStatus.h"

#include <optional>
#include <string>

namespace rasterline {

// The output PNG, written beside its target under a temporary name and renamed
// over the target only when complete: a failed run leaves no partial file and
// never destroys an existing one.
class OutputFile {
public:
    ~OutputFile();

    // Creates the temporary file; fails when the folder is missing or not
    // writable, or the target is a folder or a read-only file.
    static std::optional<Failure> create(const std::string &target, OutputFile &out);

    int fd() const { return m_fd; }
    // Closes the temporary file and renames it over the target.
    std::optional<Failure> commit();

private:
    void discard();

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

} // namespace rasterline
