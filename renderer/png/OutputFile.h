#pragma once

#include "renderer/ExitStatus.h"
#include "util/posix/UniqueFd.h"

#include <optional>
#include <string>

namespace rasterline {

// The output PNG. It is written whole under a temporary name first, so a
// failed run never leaves a partial file and never damages an existing one:
// - normally beside its target, then renamed over it;
// - when the target exists and may be written but its folder may not, in the
//   temporary folder ($TMPDIR, else /tmp), then copied into the target once
//   the room for it is reserved, with the terminating signals held off, so
//   the target ends as the old picture or the whole new one.
// A target that is a link is reached through the link, unless another user
// planted it in a shared sticky folder. A target that is not
// a regular file (a device, a FIFO, a socket) is refused, as is one the user
// may not write. Replacing keeps the target's permission bits, its ACL and
// extended attributes, and its owner and group where the process may set
// them. The PNG records its source as "user.xdg.origin.url" (OriginRecord.h)
// where the file system keeps such attributes. Move-only: the temporary file
// has one owner, which removes it unless it was committed; a signal that
// ends the process removes it too.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile &&other) noexcept;
    OutputFile &operator=(OutputFile &&other) noexcept;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file for the target; origin is the URL recorded
    // as the PNG's source (none when empty). A target that ends in "/" names
    // a folder and is refused.
    static std::optional<Failure> create(const std::string &target, OutputFile &out,
                                         const std::string &origin = std::string());

    int fd() const { return m_fd.get(); }
    // Completes the target from the temporary file.
    std::optional<Failure> commit();

    // For a process that converts one file: from the commit on, the
    // terminating signals stay held off until the process exits (or, for a
    // text written as pages, until the next page begins, releaseHeldSignals;
    // --serve lets them through once its answer is written), so a stop that
    // comes once the picture is in place (or being copied in) ends nothing,
    // and the process ends with the conversion's own status: a picture
    // written is never reported as cut short. Processes that go on to other
    // files (the many-files workers) leave this off.
    static void holdSignalsFromCommit() { s_holdFromCommit = true; }
    // Between the pictures of one conversion (its pages): a stop held off
    // since the last commit acts now, leaving the pictures already in place.
    static void releaseHeldSignals();

private:
    void discard();
    std::optional<Failure> copyIntoTarget();

    std::string m_target;
    std::string m_origin;
    std::string m_temp;   // the name beside the target; empty in copy mode
    bool m_copy = false;  // the temporary file is anonymous and copied into the target
    int m_armed = -1;     // the temporary file's removal on a signal (RemoveOnSignal's slot)
    glyphpress::UniqueFd m_fd;
    static inline bool s_holdFromCommit = false;
};

}  // namespace rasterline
