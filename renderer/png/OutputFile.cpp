#include "renderer/png/OutputFile.h"

#include "renderer/png/ProtectedLinks.h"
#include "util/naming/OriginRecord.h"
#include "util/posix/FdIo.h"
#include "util/posix/RemoveOnSignal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

using glyphpress::kOriginAttribute;
using glyphpress::readSome;
using glyphpress::RemoveOnSignal;
using glyphpress::UniqueFd;
using glyphpress::writeAll;

namespace rasterline {

namespace {

Failure notWritable(const char *what, int err)
{
    return Failure{ExitStatus::OutputNotWritable, what, err};
}

// The folder for a temporary file outside the target's folder.
std::string temporaryFolder()
{
    const char *tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

// Gives the new file the extended attributes of the file it replaces (the
// ACL among them, as system.posix_acl_access), all but the origin record,
// which is written anew. An attribute this process may not set (another
// security module's label, say) is left out, as it would be by a copy.
void copyExtendedAttributes(const char *from, int to)
{
    std::string names(4096, '\0');
    ssize_t length = ::llistxattr(from, names.data(), names.size());
    if (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::llistxattr(from, nullptr, 0);
        if (needed <= 0)
            return;
        names.resize(std::size_t(needed));
        length = ::llistxattr(from, names.data(), names.size());
    }
    if (length <= 0)
        return;
    std::string value;
    for (std::size_t at = 0; at < std::size_t(length);) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty() || name == kOriginAttribute)
            continue;
        const ssize_t size = ::lgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        value.resize(std::size_t(size));
        const ssize_t got = ::lgetxattr(from, name.c_str(), value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(to, name.c_str(), value.data(), std::size_t(got), 0);
    }
}

// Records the PNG's source; a file system without user attributes keeps none.
void recordOrigin(int fd, const std::string &origin)
{
    if (!origin.empty())
        ::fsetxattr(fd, kOriginAttribute, origin.data(), origin.size(), 0);
}

// Holds off the signals that end the process while it lives, so a copy is
// never cut short half-way; a signal that came meanwhile acts afterwards.
class HeldSignals {
public:
    HeldSignals()
    {
        const sigset_t set = RemoveOnSignal::terminatingSet();
        ::sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &m_old, nullptr); }
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

private:
    sigset_t m_old;
};

}  // namespace

OutputFile::~OutputFile()
{
    discard();
}

OutputFile::OutputFile(OutputFile &&other) noexcept
    : m_target(std::move(other.m_target)), m_origin(std::move(other.m_origin)), m_temp(std::exchange(other.m_temp, {})),
      m_copy(other.m_copy), m_armed(std::exchange(other.m_armed, -1)), m_fd(std::move(other.m_fd))
{
}

OutputFile &OutputFile::operator=(OutputFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_target = std::move(other.m_target);
        m_origin = std::move(other.m_origin);
        m_temp = std::exchange(other.m_temp, {});
        m_copy = other.m_copy;
        m_armed = std::exchange(other.m_armed, -1);
        m_fd = std::move(other.m_fd);
    }
    return *this;
}

void OutputFile::discard()
{
    m_fd.reset();
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        RemoveOnSignal::disarm(m_armed);
        m_armed = -1;
        m_temp.clear();
    }
}

std::optional<Failure> OutputFile::create(const std::string &requested, OutputFile &out, const std::string &origin)
{
    // "some/out/" names a folder, whether or not it exists: it is never
    // written as a file named "out".
    if (!requested.empty() && requested.back() == '/')
        return notWritable("the output path names a folder", EISDIR);
    std::string target = requested;
    struct stat st;
    // Through links: the file a link leads to is replaced, the link stays.
    // A link someone else planted in a shared sticky folder, at the end of
    // the path or on the way, is not followed, as the kernel's
    // protected-symlinks rule would not.
    const bool isLink = ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::string resolved;
    if (std::optional<Failure> failure = resolveProtectedLinks(target, resolved))
        return failure;
    if (isLink && ::lstat(resolved.c_str(), &st) != 0)
        return notWritable("the output path is a link that leads to no file", errno);
    target = resolved;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return notWritable("output path is a folder", EISDIR);
        if (!S_ISREG(st.st_mode))
            return notWritable("the output path is not a regular file", 0);
        // The write bits first, so root does not replace a read-only file
        // either; then the kernel's answer for this user (owner, ACLs,
        // immutable files).
        if ((st.st_mode & 0222) == 0)
            return notWritable("output file is read-only", EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return notWritable("the output file may not be written", errno);
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return notWritable("output path names no file", EISDIR);

    std::string temp = dir + "." + name.substr(0, 200) + ".XXXXXX";
    // A signal between making the temporary file and arming its removal
    // would leave it behind: the terminating signals wait until it is armed.
    std::optional<HeldSignals> held;
    held.emplace();
    UniqueFd fd(::mkstemp(temp.data()));
    bool copy = false;
    int armed = -1;
    if (!fd) {
        const int err = errno;
        if (!exists || (err != EACCES && err != EPERM && err != EROFS))
            return notWritable("cannot create the output file", err);
        // The file may be written but its folder may not: make the whole
        // image elsewhere, then copy it in. The temporary file has no name
        // from the start, so nothing is ever left behind.
        temp = temporaryFolder() + "/.rasterline.XXXXXX";
        fd.reset(::mkstemp(temp.data()));
        if (!fd)
            return notWritable("cannot create a temporary file for the output", errno);
        ::unlink(temp.c_str());
        temp.clear();
        copy = true;
    } else {
        // Killed before the rename, the converter removes it first.
        armed = RemoveOnSignal::arm(RemoveOnSignal::Armed::OutputTemp, temp.c_str());
    }
    held.reset();
    if (exists && !copy) {
        // The replacement keeps what the file was: owner and group where this
        // process may set them, and the permission bits.
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0
            && ::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not permitted: the new file stays this user's.
        }
        ::fchmod(fd.get(), st.st_mode & 0777);
        copyExtendedAttributes(target.c_str(), fd.get());
    } else if (!exists) {
        // mkstemp creates 0600; give the file the mode a new file normally gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd.get(), 0666 & ~mask);
    }
    if (!copy)
        recordOrigin(fd.get(), origin);
    out.discard();
    out.m_target = target;
    out.m_origin = origin;
    out.m_temp = temp;
    out.m_armed = armed;
    out.m_copy = copy;
    out.m_fd = std::move(fd);
    return std::nullopt;
}

namespace {

// Makes sure the file system holds room for size bytes of the target before
// its first byte is overwritten, so a full disk or quota fails the copy while
// the old picture is still whole. The room is reserved without changing the
// file's size; where the file system cannot reserve, its free space is
// checked instead.
int reserveRoom(int fd, const struct stat &st, off_t size)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return EFBIG;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct statvfs fs;
    if (::fstatvfs(fd, &fs) != 0)
        return 0;  // nothing to judge by: go on as before
    const unsigned long long have = static_cast<unsigned long long>(st.st_blocks) * 512;
    const unsigned long long needed =
        static_cast<unsigned long long>(size) > have ? static_cast<unsigned long long>(size) - have : 0;
    return needed > static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize ? ENOSPC : 0;
}

}  // namespace

std::optional<Failure> OutputFile::copyIntoTarget()
{
    const off_t size = ::lseek(m_fd.get(), 0, SEEK_CUR);
    if (size < 0 || ::lseek(m_fd.get(), 0, SEEK_SET) != 0)
        return notWritable("cannot read back the temporary output", errno);
    // The target must still be the regular file that was checked; O_NOFOLLOW
    // because it was resolved already.
    UniqueFd target(::open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!target)
        return notWritable("cannot open the output file", errno);
    struct stat st;
    if (::fstat(target.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return notWritable("the output path is not a regular file", 0);
    if (const int err = reserveRoom(target.get(), st, size))
        return notWritable("no room for the output file", err);
    // From the first byte on, the copy runs to its end: the target ends as
    // the old picture or the whole new one, never cut short by a signal.
    const HeldSignals held;
    char buffer[1 << 16];
    for (off_t done = 0; done < size;) {
        const ssize_t n = readSome(m_fd.get(), buffer, sizeof buffer);
        if (n <= 0)
            return notWritable("cannot read back the temporary output", n < 0 ? errno : EIO);
        if (!writeAll(target.get(), buffer, std::size_t(n)))
            return notWritable("cannot write the output file", errno);
        done += n;
    }
    if (::ftruncate(target.get(), size) != 0)
        return notWritable("cannot write the output file", errno);
    recordOrigin(target.get(), m_origin);
    if (target.close() != 0)
        return notWritable("cannot write the output file", errno);
    return std::nullopt;
}

void OutputFile::releaseHeldSignals()
{
    if (!s_holdFromCommit)
        return;
    const sigset_t set = RemoveOnSignal::terminatingSet();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

std::optional<Failure> OutputFile::commit()
{
    if (s_holdFromCommit) {
        const sigset_t set = RemoveOnSignal::terminatingSet();
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    if (m_copy) {
        auto failure = copyIntoTarget();
        m_fd.reset();
        return failure;
    }
    if (m_fd.close() != 0) {
        const int e = errno;
        discard();
        return notWritable("cannot write the output file", e);
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int e = errno;
        discard();
        return notWritable("cannot replace the output file", e);
    }
    RemoveOnSignal::disarm(m_armed);
    m_armed = -1;
    m_temp.clear();
    return std::nullopt;
}

}  // namespace rasterline
