#pragma once

#include "renderer/ExitStatus.h"
#include "util/UniqueFd.h"

#include <optional>
#include <string>

namespace rasterline {

// The output PNG, written beside its target under a temporary name and renamed
// over the target only when complete: a failed run leaves no partial file and
// never destroys an existing one. Move-only: the temporary file has one owner,
// which unlinks it unless it was committed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile &&other) noexcept;
    OutputFile &operator=(OutputFile &&other) noexcept;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file; fails when the folder is missing or not
    // writable, or the target is a folder or a read-only file.
    static std::optional<Failure> create(const std::string &target, OutputFile &out);

    int fd() const { return m_fd.get(); }
    // Closes the temporary file and renames it over the target.
    std::optional<Failure> commit();

private:
    void discard();

    std::string m_target;
    std::string m_temp;
    UniqueFd m_fd;
};

} // namespace rasterline
