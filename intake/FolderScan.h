#pragma once

#include "util/AppError.h"
#include "util/batch/StopRequest.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace glyphpress {

class ErrorTrap;
class Prompts;

// One entry of a folder listing. Folders (and links to folders) carry their
// identity; regular files are known from the listing alone.
struct DirectoryEntry {
    QString name;
    bool isFolder = false;
    bool isRegular = false;  // a regular file itself, not a link to one
    bool isLink = false;
    int folderWord = 0;  // a folder's attribute word
    dev_t device = 0;
    ino_t inode = 0;
};

// Lists a folder ("." and ".." left out; only its folders when foldersOnly),
// sorted by name without regard to case; returns the failure, if any. A
// folder on one of the kernel's virtual file systems (proc, sysfs, cgroup,
// devpts, debugfs and the like) lists as empty: it holds no user's files,
// and its entries come and go with processes.
using FolderLister =
    std::function<OptionalError(const QString &folder, std::vector<DirectoryEntry> &entries, bool foldersOnly)>;
OptionalError listFolder(const QString &folder, std::vector<DirectoryEntry> &entries, bool foldersOnly);

// A file found by GetFiles, and whether its attribute word is exactly hidden
// and archive (34), which the intake commands skip.
struct FoundFile {
    QString name;
    bool hiddenArchiveOnly = false;
};

// The folder scan: walks folder trees breadth-first and lists the files of
// one folder by wildcard pattern; only regular files (or links to them) are
// files here. A link to a folder inside the chosen folder is not followed (the
// walk reaches that folder under its real path); a link leading outside is
// followed, and a folder already entered in one walk (same device and inode)
// is not entered again.
class FolderScan {
public:
    explicit FolderScan(Prompts &prompts, FolderLister lister = listFolder);

    // When a stop is requested the walk ends at its next step, leaving the
    // folders found so far.
    void stopWhen(const StopRequest *stop) { m_stop = stop; }
    bool stopped() const { return m_stop && m_stop->requested(); }

    // Appends every folder below the entries of folders, level by level;
    // removes entries that cannot be listed for want of permission or a path.
    void GetSubDirectories2016(QStringList &folders, bool recurse);
    // The names of the files of a folder (with or without a trailing "/")
    // that match the pattern: "*" any run, "?" any one character, letters
    // without regard to case; "*.*" matches every name. Hidden files count,
    // folders do not. Raises a listing failure other than a missing folder.
    QStringList GetFiles(const QString &folder, const QString &pattern);
    // The same, telling which files are exactly hidden and archive. The
    // listing is read afresh, so files gone since the walk are not returned.
    std::vector<FoundFile> getFileEntries(const QString &folder, const QString &pattern);

    // Lets the window process its events, at most every few milliseconds:
    // a walk over thousands of folders stays responsive without paying for
    // an event-loop pass at every folder.
    void yieldToWindow();

private:
    // The walk's two halves at one level: the folders below the entries of
    // folders (dropping entries that cannot be listed for want of permission
    // or a path), then the walk of those, whose results join folders. A stop
    // ends the listing at once.
    QStringList listChildren(QStringList &folders);
    void descend(ErrorTrap &trap, QStringList &found, QStringList &folders, bool recurse);
    bool claim(dev_t device, ino_t inode, const QString &path);
    // Whether a link to a folder leads inside one of the walk's chosen folders.
    bool leadsInsideChosen(const QString &link) const;

    Prompts &m_prompts;
    FolderLister m_lister;
    const StopRequest *m_stop = nullptr;
    // Folders of this walk by identity, with the path that claimed them.
    std::unordered_map<std::uint64_t, std::vector<std::pair<std::uint64_t, QString>>> m_seen;
    // What the listing of its parent told of each folder found.
    std::unordered_map<QString, DirectoryEntry> m_found;
    QElapsedTimer m_sinceYield;
    // The real paths of the chosen folders (the outermost call's entries),
    // each with a trailing "/".
    QStringList m_chosenReal;
    int m_depth = 0;
};

// Whether the walk enters a folder with this attribute word: the root always,
// a folder that is exactly hidden, system and directory (22, or 1046 with a
// reparse point) never. No folder here carries the system bit (attributeWordOf
// never sets it), so the refusal cannot fire on this platform; the rule stays
// so the walk's decisions read as the scan's rules state them.
bool entersFolder(bool isRoot, int attributeWord);

// True when a folder name holds a character the walk refuses: a control
// character (below 32, or 127 to 159) or "?".
bool HasInvalidChars(const QString &name);
// Wildcard match without regard to letter case.
bool matchesPattern(const QString &name, const QString &pattern);

// Longest folder path the walk lists, and longest name it collects.
constexpr qsizetype kMaxFolderPath = 4096;
constexpr qsizetype kMaxFolderName = 256;

} // namespace glyphpress
