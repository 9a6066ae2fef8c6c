#include "FolderScan.h"

#include "AppError.h"
#include "ErrorTrap.h"
#include "FileAttributes.h"
#include "FileHelpers.h"
#include "NativePath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphpress {

namespace {

const QString kWalkLocation = QStringLiteral("in Tollbury2021/08/31.AddFolder.GetSubDirectories2016 ");

// Attribute words of folders that are never entered: hidden, system and
// directory, with or without reparse point.
constexpr int kSystemHiddenFolder = 22;
constexpr int kSystemHiddenFolderLink = 1046;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

int ListFolder(const QString &folder, std::vector<DirectoryEntry> &entries)
{
    entries.clear();
    DIR *dir = ::opendir(EncodePath(folder).constData());
    if (!dir)
        return errno;
    const int fd = ::dirfd(dir);
    errno = 0;
    while (const dirent *d = ::readdir(dir)) {
        const char *n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        DirectoryEntry e;
        e.name = DecodePath(QByteArray(n));
        if (d->d_type != DT_REG) {
            // Folders need their identity; links and unknown types their target.
            struct stat st;
            if (::fstatat(fd, n, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
                e.isFolder = true;
                e.device = st.st_dev;
                e.inode = st.st_ino;
            }
        }
        entries.push_back(std::move(e));
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return err;
}

bool EntersFolder(bool isRoot, int attributeWord)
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

bool MatchesPattern(const QString &name, const QString &pattern)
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

bool FolderScan::claim(dev_t device, ino_t inode, const QString &path)
{
    auto &claims = m_seen[std::uint64_t(inode)];
    for (const auto &c : claims)
        if (c.first == std::uint64_t(device))
            return c.second == path;
    claims.emplace_back(std::uint64_t(device), path);
    return true;
}

int FolderScan::list(const QString &folder, std::vector<DirectoryEntry> &entries)
{
    return m_lister(folder, entries);
}

void FolderScan::GetSubDirectories2016(QStringList &folders, bool recurse)
{
    walk(folders, recurse);
}

void FolderScan::walk(QStringList &folders, bool recurse)
{
    ErrorTrap trap(m_prompts, kWalkLocation);
    QStringList found;  // 100-104
    const QStringList entries = folders;  // removals do not disturb the visit
    for (const QString &f : entries) {     // 106
        if (!FolderExists(f))              // 108
            continue;
        if (f.size() >= kMaxFolderPath)    // 110
            continue;
        Yield();                           // 112-114
        std::vector<DirectoryEntry> listing;
        int err = 0;
        {
            // 116: the root is always entered; a hidden system folder never.
            struct stat st;
            if (::stat(EncodePath(f).constData(), &st) != 0) {
                err = errno;
            } else {
                int word = 0;
                try {
                    word = GetAttributes(f);
                } catch (const ErrorRaised &) {
                    word = AttrDirectory;
                }
                if (!EntersFolder(f == QLatin1String("/"), word))
                    continue;
                if (!claim(st.st_dev, st.st_ino, f))
                    continue;  // entered already in this walk, through a link
                err = list(f, listing);
            }
        }
        if (err != 0) {
            // 138-148: permission denied and path not found drop the folder.
            const AppError e = AppError::fromErrno(err);
            if (e.number == ErrPermissionDenied || e.number == ErrPathNotFound || e.number == ErrFileNotFound)
                folders.removeOne(f);
            continue;
        }
        const QString base = withSlash(f);
        for (const DirectoryEntry &d : listing) {  // 116-136
            if (!d.isFolder)
                continue;
            Yield();                                // 120
            if (d.name.size() >= kMaxFolderName)    // 124
                continue;
            if (HasInvalidChars(d.name))            // 126-128
                continue;
            const QString sub = base + d.name + QLatin1Char('/');  // 132-134
            if (!claim(d.device, d.inode, sub))
                continue;  // the same folder reached twice
            found << sub;
        }
        m_listings[base] = std::move(listing);
    }
    trap.step(150, [&] {
        if (recurse && !found.isEmpty())
            walk(found, true);
    });
    for (const QString &g : found) {        // 152
        trap.step(154, [&] {
            if (!FolderExists(g))
                return;
            Yield();                        // 156
            if (EntersFolder(false, GetAttributes(g)))  // 158
                folders << g;                            // 160
        });
    }
}

std::vector<FoundFile> FolderScan::GetFileEntries(const QString &folder, const QString &pattern)
{
    const QString base = withSlash(folder);
    std::vector<DirectoryEntry> listing;
    auto cached = m_listings.find(base);
    if (cached != m_listings.end()) {
        listing = std::move(cached->second);
        m_listings.erase(cached);
    } else if (const int err = list(base, listing)) {
        if (err == ENOENT || err == ENOTDIR)
            return {};
        raiseErrno(err);
    }
    std::vector<FoundFile> out;
    out.reserve(100);
    const int dirFd = ::open(EncodePath(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return out;
    for (const DirectoryEntry &d : listing) {
        if (d.isFolder || !MatchesPattern(d.name, pattern))
            continue;
        // The file as it is now: it exists, it is no folder, and its attributes.
        const QByteArray name = EncodePath(d.name);
        struct stat own, target;
        if (::fstatat(dirFd, name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool link = S_ISLNK(own.st_mode);
        if (link && ::fstatat(dirFd, name.constData(), &target, 0) != 0)
            continue;  // a dangling link opens as no file
        if (S_ISDIR(link ? target.st_mode : own.st_mode))
            continue;
        out.push_back({d.name, AttributeWord(d.name, own, link ? &target : nullptr)});
    }
    ::close(dirFd);
    return out;
}

QStringList FolderScan::GetFiles(const QString &folder, const QString &pattern)
{
    QStringList names;
    for (const FoundFile &f : GetFileEntries(folder, pattern))
        names << f.name;
    return names;
}

} // namespace glyphpress
