#include "intake/FolderScan.h"

#include "intake/FileAttributes.h"
#include "util/AppError.h"
#include "util/ErrorTrap.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/Paths.h"
#include "util/posix/UniqueFd.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace glyphpress {

namespace {

// Written out, not made from the caller's location: the walk's reports name
// the walk itself, whichever command started it.
const QString kWalkLocation = QStringLiteral("in Tollbury2021/08/31.AddFolder.GetSubDirectories2016 ");

// Attribute words of folders that are never entered: hidden, system and
// directory, with or without reparse point.
constexpr int kSystemHiddenFolder = 22;
constexpr int kSystemHiddenFolderLink = 1046;

// A folder as the walk sees it: whether it is one, its attribute word and identity.
struct FolderInfo {
    bool isFolder = false;
    int word = 0;
    dev_t device = 0;
    ino_t inode = 0;
};


QString realPath(const QString &path)
{
    char *resolved = ::realpath(encodePath(path).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString out = decodePath(QByteArray(resolved));
    std::free(resolved);
    return out;
}

FolderInfo folderInfo(const QString &path)
{
    FolderInfo info;
    EntryStatus status;
    if (statEntry(AT_FDCWD, encodePath(path).constData(), status))
        return info;
    const struct stat &what = status.effective();
    info.isFolder = S_ISDIR(what.st_mode);
    info.device = what.st_dev;
    info.inode = what.st_ino;
    info.word = status.attributeWord(GetFileName(withoutTrailingSlash(path)));
    return info;
}

} // namespace

OptionalError listFolder(const QString &folder, std::vector<DirectoryEntry> &entries, bool foldersOnly)
{
    entries.clear();
    const UniqueFd fd(::open(encodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errorFromErrno(errno);
    if (onVirtualFileSystem(fd.get()))
        return std::nullopt;
    // getdents64 into one buffer kept by the thread: opendir's buffer per
    // folder costs an allocation and a heap consolidation every time.
    thread_local std::vector<char> buffer(64 * 1024);
    OptionalError failure;
    int searchable = -1;  // looked up at the first regular file
    for (;;) {
        const ssize_t n = ::getdents64(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            failure = errorFromErrno(errno);
            break;
        }
        if (n == 0)
            break;
        for (ssize_t pos = 0; pos < n;) {
            const auto *d = reinterpret_cast<const dirent64 *>(buffer.data() + pos);
            pos += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (foldersOnly && d->d_type == DT_REG)
                continue;
            DirectoryEntry e;
            e.name = decodePath(QByteArray(name));
            // A regular file is known from the listing alone only in a folder
            // that may be searched: elsewhere no file of it can be examined.
            if (d->d_type == DT_REG && searchable < 0)
                searchable = ::faccessat(fd.get(), ".", X_OK, AT_EACCESS) == 0 ? 1 : 0;
            if (d->d_type == DT_REG && searchable) {
                e.isRegular = true;
            } else {
                // Folders need their identity and attribute word; links and
                // unknown types their target.
                EntryStatus status;
                if (!statEntry(fd.get(), name, status)) {
                    const struct stat &what = status.effective();
                    e.isLink = status.isLink;
                    if (S_ISDIR(what.st_mode)) {
                        e.isFolder = true;
                        e.device = what.st_dev;
                        e.inode = what.st_ino;
                        e.folderWord = status.attributeWord(e.name);
                    } else if (S_ISREG(what.st_mode) && !status.isLink) {
                        e.isRegular = true;
                    }
                }
            }
            if (!foldersOnly || e.isFolder)
                entries.push_back(std::move(e));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return failure;
}

bool entersFolder(bool isRoot, int attributeWord)
{
    return isRoot || (attributeWord != kSystemHiddenFolder && attributeWord != kSystemHiddenFolderLink);
}

bool HasInvalidChars(const QString &name)
{
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == '?' || (u >= 127 && u <= 159))
            return true;
    }
    return false;
}

bool matchesPattern(const QString &name, const QString &pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    auto fold = [](QChar c) { return c.toCaseFolded(); };
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern.at(p) == QLatin1Char('?') || fold(pattern.at(p)) == fold(name.at(n)))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

FolderScan::FolderScan(Prompts &prompts, FolderLister lister) : m_prompts(prompts), m_lister(std::move(lister)) {}

bool FolderScan::leadsInsideChosen(const QString &link) const
{
    const QString target = withTrailingSlash(realPath(link));
    for (const QString &chosen : m_chosenReal)
        if (target.startsWith(chosen))
            return true;
    return false;
}

bool FolderScan::claim(dev_t device, ino_t inode, const QString &path)
{
    auto &claims = m_seen[std::uint64_t(inode)];
    for (const auto &c : claims)
        if (c.first == std::uint64_t(device))
            return c.second == path;
    claims.emplace_back(std::uint64_t(device), path);
    return true;
}

void FolderScan::yieldToWindow()
{
    if (!m_sinceYield.isValid() || m_sinceYield.elapsed() >= 15) {
        yield();
        m_sinceYield.start();
    }
}

void FolderScan::GetSubDirectories2016(QStringList &folders, bool recurse)
{
    ErrorTrap trap(m_prompts, kWalkLocation);
    if (m_depth == 0) {
        m_chosenReal.clear();
        for (const QString &f : folders)
            if (const QString real = realPath(f); !real.isEmpty())
                m_chosenReal << withTrailingSlash(real);
    }
    ++m_depth;
    struct LeaveLevel {
        int &depth;
        ~LeaveLevel() { --depth; }
    } leave{m_depth};
    QStringList found = listChildren(folders);  // 100-148
    if (stopped())
        return;
    descend(trap, found, folders, recurse);  // 150-160
}

QStringList FolderScan::listChildren(QStringList &folders)
{
    QStringList found;  // 100-104
    const QStringList entries = folders;  // removals do not disturb the visit
    for (const QString &f : entries) {     // 106
        // A folder found by this walk is known from its parent's listing.
        auto known = m_found.find(f);
        FolderInfo info;
        if (known != m_found.end()) {
            info.isFolder = true;
            info.word = known->second.folderWord;
            info.device = known->second.device;
            info.inode = known->second.inode;
        } else {
            info = folderInfo(f);
        }
        if (!info.isFolder)                // 108
            continue;
        if (f.size() >= kMaxFolderPath)    // 110
            continue;
        yieldToWindow();                   // 112-114
        if (stopped())
            return found;
        // 116: the root is always entered, a hidden system folder never,
        // and a folder already entered through another path not again.
        if (!entersFolder(f == QLatin1String("/"), info.word) || !claim(info.device, info.inode, f))
            continue;
        std::vector<DirectoryEntry> listing;
        if (const OptionalError error = m_lister(f, listing, true)) {
            // 138-148: permission denied and path not found drop the folder.
            const qint32 number = error->number;
            if (number == ErrPermissionDenied || number == ErrPathNotFound || number == ErrFileNotFound)
                folders.removeOne(f);
            continue;
        }
        const QString base = withTrailingSlash(f);
        for (const DirectoryEntry &d : listing) {  // 116-136
            if (!d.isFolder)
                continue;
            yieldToWindow();                        // 120
            if (stopped())
                return found;
            if (d.name.size() >= kMaxFolderName)    // 124
                continue;
            if (HasInvalidChars(d.name))            // 126-128
                continue;
            const QString sub = base + d.name + QLatin1Char('/');  // 132-134
            if (d.isLink && leadsInsideChosen(sub))
                continue;  // listed under its real path by this walk
            if (!claim(d.device, d.inode, sub))
                continue;  // the same folder reached twice
            found << sub;
            m_found.emplace(sub, d);
        }
    }
    return found;
}

void FolderScan::descend(ErrorTrap &trap, QStringList &found, QStringList &folders, bool recurse)
{
    trap.step(150, [&] {
        if (recurse && !found.isEmpty() && !stopped())
            GetSubDirectories2016(found, true);
    });
    for (const QString &g : found) {  // 152
        if (stopped())
            return;
        trap.step(154, [&] {
            auto known = m_found.find(g);
            if (known == m_found.end())
                return;
            yieldToWindow();                                    // 156
            if (entersFolder(false, known->second.folderWord))  // 158
                folders << g;                                   // 160
        });
    }
}

std::vector<FoundFile> FolderScan::getFileEntries(const QString &folder, const QString &pattern)
{
    const QString base = withTrailingSlash(folder);
    std::vector<DirectoryEntry> listing;
    if (const OptionalError error = m_lister(base, listing, false)) {
        if (error->number == ErrFileNotFound || error->number == ErrPathNotFound)
            return {};
        throw ErrorRaised(*error);
    }
    std::vector<FoundFile> out;
    out.reserve(100);
    UniqueFd dirFd;
    for (const DirectoryEntry &d : listing) {
        if (d.isFolder || !matchesPattern(d.name, pattern))
            continue;
        const bool hidden = d.name.startsWith(QLatin1Char('.'));
        if (d.isRegular && !hidden) {
            // Listed as a regular file just now: it exists, and without the
            // hidden bit its word cannot be exactly hidden and archive.
            out.push_back({d.name, false});
            continue;
        }
        // Links, other types and hidden files: the file as it is now.
        if (!dirFd)
            dirFd.reset(::open(encodePath(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        EntryStatus status;
        if (!dirFd || statEntry(dirFd.get(), encodePath(d.name).constData(), status))
            continue;
        // Only regular files: never a folder, a FIFO, a socket, a device, or a
        // link that leads nowhere.
        if (!S_ISREG(status.effective().st_mode))
            continue;
        out.push_back({d.name, status.attributeWord(d.name) == (AttrHidden | AttrArchive)});
    }
    return out;
}

QStringList FolderScan::GetFiles(const QString &folder, const QString &pattern)
{
    QStringList names;
    for (const FoundFile &f : getFileEntries(folder, pattern))
        names << f.name;
    return names;
}

} // namespace glyphpress
