#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace glyphpress {

// The names one batch gives its PNGs. A PNG of the batch never replaces
// another PNG of the same batch, nor a file that is a source of the batch;
// it then takes the first "name (n).png" that names no existing file and
// none written in this batch. Two paths name the same output when they
// resolve to the same folder and name (a folder reached through a link is
// the folder itself), not when their texts are equal, and a path that leads
// to a PNG of the batch (a link to it, or the same name in another case on
// a file system that ignores case) names that PNG. A file that was there
// before the batch and is no source is replaced, as a single conversion
// would.
//
// So that the same list gives the same names on every run, a numbered
// "name (n).png" whose recorded origin (OriginRecord.h) is the row's own
// source is that row's earlier output: the row takes that name again and
// replaces it. A numbered file without that record (the user's own) is
// never taken. Without extended attributes nothing is recorded, and every
// run takes the next free number.
//
// Several rows may convert at once. A claimed name is reserved until its row
// ends: written() keeps it, released() frees it for a later row. Whether a
// row's name may still change with an earlier row's outcome is told by
// their families (familiesOf): rows whose families meet are claimed one
// after the other's end, so that the names are those of one row at a time.
class OutputNames {
public:
    // A file listed in this batch; no PNG of the batch replaces it.
    void addSource(const QString &source);
    // The path to write the PNG of source, meant for output, to; reserved
    // until written() or released().
    QString claim(const QString &output, const QString &source);
    // A row wrote the PNG of source at path: no later row takes it.
    void written(const QString &path, const QString &source);
    // A row gave no PNG: it takes no name.
    void released(const QString &path);
    // The names whose claims may depend on each other: the output's folder
    // (resolved) and its name without ".png" and without a trailing " (n)",
    // also for the file a link at the output leads to. Two rows whose
    // families meet may take each other's name.
    static QStringList familiesOf(const QString &output);
    // The identity of a source file as text (device and inode), or its
    // path when it does not exist: two rows of one file share one PNG.
    static QString sourceKey(const QString &source);
    // Whether a PNG of the same file (the same device and inode, whatever
    // name it was listed under) was written in this batch already.
    bool sourceWritten(const QString &source) const;

private:
    struct FileId {
        dev_t device;
        ino_t inode;
        bool operator==(const FileId &) const = default;
    };
    friend size_t qHash(const FileId &id, size_t seed) { return qHashMulti(seed, id.device, id.inode); }

    // The first name for output that no source, PNG or reservation holds.
    QString freeName(const QString &output, const QString &source) const;
    // The identity of a path's folder, resolved (device and inode, or the
    // cleaned text when the folder does not exist), ending in "/": with the
    // file's name it says which output a path is.
    static QString folderKey(const QString &path);
    // The file a path leads to; none when nothing is there.
    static std::optional<FileId> identity(const QString &path);

    QSet<FileId> m_sources;
    QSet<QString> m_written;      // folderKey() + name of every PNG written
    QSet<QString> m_reserved;     // and of every name claimed by a row still running
    QSet<FileId> m_writtenFiles;  // and the file each one is
    QSet<FileId> m_writtenSources;  // the sources those PNGs were drawn from
};

} // namespace glyphpress
