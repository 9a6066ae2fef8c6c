#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rasterline {

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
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
    std::string temp = dir + "." + name.substr(0, 200) + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Failure{ExitStatus::OutputNotWritable, "cannot create the output file", errno};
    // mkstemp creates 0600; give the file the mode a new file normally gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    out.m_target = target;
    out.m_temp = temp;
    out.m_fd = fd;
    return std::nullopt;
}

std::optional<Failure> OutputFile::commit()
{
    if (::close(m_fd) != 0) {
        m_fd = -1;
        const int e = errno;
        discard();
        return Failure{ExitStatus::OutputNotWritable, "cannot write the output file", e};
    }
    m_fd = -1;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int e = errno;
        discard();
        return Failure{ExitStatus::OutputNotWritable, "cannot replace the output file", e};
    }
    m_temp.clear();
    return std::nullopt;
}

} // namespace rasterline
