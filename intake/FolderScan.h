#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace glyphpress {

class Prompts;

// One entry of a folder listing. Folders (and links to folders) carry their
// identity; other entries are looked at only when their name matches.
struct DirectoryEntry {
    QString name;
    bool isFolder = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Lists a folder ("." and ".." left out), sorted by name without regard to
// case; returns 0 or the errno of the failure.
using FolderLister = std::function<int(const QString &folder, std::vector<DirectoryEntry> &entries)>;
int ListFolder(const QString &folder, std::vector<DirectoryEntry> &entries);

// A file found by GetFiles, with its attribute word.
struct FoundFile {
    QString name;
    int attributes = 0;
};

// The folder scan: walks folder trees breadth-first and lists the files of
// one folder by wildcard pattern. A folder already entered in one walk (same
// device and inode, reached again through a link) is not entered again.
class FolderScan {
public:
    explicit FolderScan(Prompts &prompts, FolderLister lister = ListFolder);

    // Appends every folder below the entries of folders, level by level;
    // removes entries that cannot be listed for want of permission or a path.
    void GetSubDirectories2016(QStringList &folders, bool recurse);
    // The names of the files of a folder (with or without a trailing "/")
    // that match the pattern: "*" any run, "?" any one character, letters
    // without regard to case; "*.*" matches every name. Hidden files count,
    // folders do not. Raises a listing failure other than a missing folder.
    QStringList GetFiles(const QString &folder, const QString &pattern);
    // The same with each file's attribute word.
    std::vector<FoundFile> GetFileEntries(const QString &folder, const QString &pattern);

private:
    void walk(QStringList &folders, bool recurse);
    int list(const QString &folder, std::vector<DirectoryEntry> &entries);

    Prompts &m_prompts;
    FolderLister m_lister;
    // Folders of this walk by identity, with the path that claimed them.
    std::unordered_map<std::uint64_t, std::vector<std::pair<std::uint64_t, QString>>> m_seen;
    // Listings made by the walk, kept for GetFiles on the same folder.
    std::unordered_map<QString, std::vector<DirectoryEntry>> m_listings;

    bool claim(dev_t device, ino_t inode, const QString &path);
};

// Whether the walk enters a folder with this attribute word: the root always,
// a folder that is exactly hidden, system and directory (22, or 1046 with a
// reparse point) never.
bool EntersFolder(bool isRoot, int attributeWord);

// True when a folder name holds a character the walk refuses: a control
// character (below 32, or 127 to 159) or "?".
bool HasInvalidChars(const QString &name);
// Wildcard match without regard to letter case.
bool MatchesPattern(const QString &name, const QString &pattern);

// Longest folder path the walk lists, and longest name it collects.
constexpr qsizetype kMaxFolderPath = 4096;
constexpr qsizetype kMaxFolderName = 256;

} // namespace glyphpress
