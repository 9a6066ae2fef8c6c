/*
 * Manages the output file's life cycle: create makes a hidden temporary ".name.XXXXXX" in the
 * target's folder and hands it to out, the caller writes through fd(), and commit closes it and
 * renames it over the target. Every path that does not end in a successful commit goes through
 * discard, which closes the descriptor and unlinks the temporary: destruction, being move-assigned
 * over, or a failed close or rename. After a commit m_temp is empty, so discard unlinks nothing.
 */
#include "renderer/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rasterline {

OutputFile::~OutputFile()
{
    discard();
}

OutputFile::OutputFile(OutputFile &&other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::exchange(other.m_temp, {})), m_fd(std::move(other.m_fd))
{
}

OutputFile &OutputFile::operator=(OutputFile &&other) noexcept
{
    if (this != &other) {
        // This object's own uncommitted temporary is unlinked first rather than left behind.
        discard();
        m_target = std::move(other.m_target);
        m_temp = std::exchange(other.m_temp, {});
        m_fd = std::move(other.m_fd);
    }
    return *this;
}

void OutputFile::discard()
{
    m_fd.reset();
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

std::optional<Failure> OutputFile::create(const std::string &target, OutputFile &out)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Failure{ExitStatus::OutputNotWritable, "output path is a folder", EISDIR};
        if ((st.st_mode & 0222) == 0)
            return Failure{ExitStatus::OutputNotWritable, "output file is read-only", EACCES};
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return Failure{ExitStatus::OutputNotWritable, "output path names no file", EISDIR};
    // The name is cut so a long target still gives a temporary name of at most 1 + 200 + 7 = 208
    // bytes; it stays in the target's folder so the rename never crosses file systems.
    std::string temp = dir + "." + name.substr(0, 200) + ".XXXXXX";
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd)
        return Failure{ExitStatus::OutputNotWritable, "cannot create the output file", errno};
    // mkstemp creates 0600; give the file the mode a new file normally gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), 0666 & ~mask);
    // The old contents of out are dropped only on success; a failed create leaves out as it was.
    out.discard();
    out.m_target = target;
    out.m_temp = temp;
    out.m_fd = std::move(fd);
    return std::nullopt;
}

std::optional<Failure> OutputFile::commit()
{
    // A failed close can report a write that failed late; it is checked before the rename so an
    // incomplete file never replaces the target.
    if (m_fd.close() != 0) {
        const int e = errno;
        discard();
        return Failure{ExitStatus::OutputNotWritable, "cannot write the output file", e};
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int e = errno;
        discard();
        return Failure{ExitStatus::OutputNotWritable, "cannot replace the output file", e};
    }
    m_temp.clear();
    return std::nullopt;
}

} // namespace rasterline
