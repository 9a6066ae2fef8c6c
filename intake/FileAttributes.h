#pragma once

#include "util/AppError.h"

#include <QString>

#include <sys/stat.h>

namespace glyphpress {

// The attribute word of a path, in the bits the scan's rules speak of:
// read-only 1 (the owner may not write it), hidden 2 (its own name starts
// with "."), system 4 (never on this platform), directory 16, archive 32
// (every regular file), reparse point 1024 (a symbolic link, with 16 or 32
// for what it points to).
enum Attribute : int {
    AttrReadOnly = 1,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrDirectory = 16,
    AttrArchive = 32,
    AttrReparsePoint = 1024,
};

// The word from a path's own status (lstat) and, for a link, its target's.
int attributeWordOf(const QString &name, const struct stat &own, const struct stat *target);

// An entry's own status and, for a symbolic link, its target's.
struct EntryStatus {
    struct stat own {};
    struct stat target {};
    bool isLink = false;
    bool targetExists = false;  // a link that resolves

    // What the entry is for its users: the target of a link that resolves.
    const struct stat &effective() const { return isLink && targetExists ? target : own; }
    int attributeWord(const QString &name) const
    {
        return attributeWordOf(name, own, targetExists ? &target : nullptr);
    }
};

// Reads an entry's status, relative to a folder's descriptor (AT_FDCWD for a
// path); the error when the entry itself cannot be read.
OptionalError statEntry(int dirFd, const char *name, EntryStatus &status);

// Reads the word of a path; raises the read's error.
int getAttributes(const QString &path);

} // namespace glyphpress
