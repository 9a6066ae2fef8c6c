/*
 * Resolves an output path link by link, the way realpath does, but refuses any link that sits in a
 * sticky, world-writable folder and belongs to neither this user nor the folder's owner.
 * components splits the path, and resolveLinks walks the pieces with lstat and readlink, putting
 * each link's target in front of the pieces still pending. mayFollow judges each link against the
 * folder it sits in. resolveProtectedLinks turns the errno that stopped the walk into a Failure.
 */
#include "renderer/png/ProtectedLinks.h"

#include "util/posix/CurrentFolder.h"

#include <cerrno>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

using glyphpress::currentFolder;

namespace rasterline {

namespace {

// Every link followed counts, across all targets, so a loop of links ends with ELOOP after 40.
constexpr int kMaxLinks = 40;  // the kernel's limit on links in one lookup

// Splits a path into its components, in order.
std::deque<std::string> components(const std::string &path)
{
    std::deque<std::string> out;
    // Empty pieces from leading, doubled or trailing slashes are dropped: "/tmp//x/" gives "tmp"
    // and "x".
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Whether the rule lets this process follow a link (its status given) that
// sits in folder.
bool mayFollow(const struct stat &link, const std::string &folder)
{
    struct stat dir;
    if (::stat(folder.empty() ? "/" : folder.c_str(), &dir) != 0)
        return false;
    // Only a folder that is both sticky and writable by others restricts links; elsewhere any link
    // may be followed.
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

}  // namespace

namespace {

// The resolution itself: 0, or the errno that stopped it.
int resolveLinks(const std::string &path, std::string &resolved)
{
    std::string done;  // resolved so far: absolute, no links, no trailing '/'
    if (path.empty() || path[0] != '/') {
        const std::optional<std::string> cwd = currentFolder();
        if (!cwd)
            return errno;
        done = *cwd;
        // The root is kept empty so that joining below never produces "//".
        if (done == "/")
            done.clear();
    }
    std::deque<std::string> pending = components(path);
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            // Drops the last component, so "/home/a" becomes "/home"; at the root done stays
            // empty, so ".." goes no higher than "/".
            done.erase(done.empty() ? 0 : done.rfind('/'));
            continue;
        }
        const std::string next = done + "/" + part;
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0) {
            // A missing last component is allowed: with cwd "/home" and path "a/../b", done ends
            // as "/home/b".
            if (errno == ENOENT && pending.empty()) {
                done = next;  // a file still to be made
                break;
            }
            return errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!pending.empty() && !S_ISDIR(st.st_mode))
                return ENOTDIR;
            done = next;
            continue;
        }
        if (++links > kMaxLinks)
            return ELOOP;
        // done does not yet include the link, so the link is judged by the folder that holds it.
        if (!mayFollow(st, done))
            return EACCES;
        // The buffer is one byte longer than the reported length, so a target that grew fills it
        // and is caught below; a link that reports no size gets 4096 bytes.
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (std::size_t(n) >= target.size())
            return ENAMETOOLONG;  // changed while read
        target.resize(std::size_t(n));
        // An absolute target restarts from the root; a relative one continues from the link's
        // folder.
        if (!target.empty() && target[0] == '/')
            done.clear();
        std::deque<std::string> more = components(target);
        pending.insert(pending.begin(), more.begin(), more.end());
    }
    resolved = done.empty() ? "/" : done;
    return 0;
}

}  // namespace

std::optional<Failure> resolveProtectedLinks(const std::string &path, std::string &resolved)
{
    const int err = resolveLinks(path, resolved);
    if (err == 0)
        return std::nullopt;
    // Only a refused link gets its own message; other errors are told apart below.
    if (err == EACCES)
        return Failure{ExitStatus::OutputNotWritable, "the output path is a link another user made in a shared folder",
                       err};
    struct stat st;
    // The path is checked as given, to tell a dangling link apart from a file that could not be
    // created.
    const bool isLink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return Failure{ExitStatus::OutputNotWritable,
                   isLink ? "the output path is a link that leads to no file" : "cannot create the output file", err};
}

}  // namespace rasterline
