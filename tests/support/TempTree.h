#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throwaway folder tree for one test: files and folders made by relative
// path, removed with the object (names that are not UTF-8 and folders a test
// made read-only included).
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    // The tree's root, without a trailing "/".
    QString path() const { return m_dir.path(); }
    // The root's path with a relative path appended.
    QString at(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    // Writes a file (and the folders on its way); returns its full path.
    QString file(const QString &relative, const QByteArray &content = "text\n") const;
    // Makes a folder (and those on its way); returns its full path.
    QString folder(const QString &relative) const;
    // Makes a FIFO (and the folders on its way), or a socket bound to a path;
    // false when it cannot.
    bool fifo(const QString &relative) const;
    bool socket(const QString &relative) const;
    // The names in the root, hidden and special ones too, sorted.
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
};

// A text of that many numbered lines, long enough that the converter is
// still at work on it when a test interrupts it.
QByteArray longText(int lines = 150000);
