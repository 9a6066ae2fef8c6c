#pragma once

#include "util/AppError.h"

#include <QByteArray>
#include <QString>

// File-system helpers of the commands. Each says whether it swallows its
// errors or raises them (ErrorRaised) to the calling command.
namespace glyphpress {

// True when the path's modification time can be read. Never raises.
bool PathExists(const QString &path);
// True when the path names a folder, with or without a trailing "/". Never raises.
bool FolderExists(const QString &path);
// True when the path names an existing non-folder that can be opened (without
// reading or writing it). "*" and "?" are ordinary characters. Never raises.
bool IsExistingFile(const QString &path);
// Whether a descriptor lies on one of the kernel's virtual file systems
// (proc, sysfs, cgroup...), where no user's files live.
bool onVirtualFileSystem(int fd);
// True when the path names a regular file (through links) outside those
// file systems. Never raises.
bool isRegularFile(const QString &path);
// True when the path names something that is neither a regular file nor a
// folder (a FIFO, a device, a socket; links followed): what a blocking open
// and a read to the end must never meet. Never raises.
bool isSpecialFile(const QString &path);
// Reads a whole regular file of at most limit bytes, for files that someone
// may have replaced by a FIFO or a device: opened without blocking, read
// only when it is a regular file. 0, or the error number (file not found
// (53) for anything that is not a regular file or is larger than limit).
OptionalError readSmallRegularFile(const QString &path, qint64 limit, QByteArray &bytes);
// Writes the bytes to a new file; an existing file is left as it is. Yields
// to the window's events first. Raises the write's errors.
void WriteBytesToFile(const QByteArray &bytes, const QString &path);
// Deletes one file by name; never fails. Yields to the window's events first.
void KillFile(const QString &path);
// The same without the yield, for clean-up that must not run window events
// (a destructor, a failed step).
void removeFileQuietly(const QString &path);
// Deletes one file, also one without write permission. Raises its errors.
void ForceDeleteFile(const QString &path);
// The desktop folder (0 is the only folder number this program asks for):
// the XDG desktop folder when it exists, else the home folder; empty when
// there is neither.
QString GetSpecialFolderPath(qint32 folder);
// The desktop folder followed by "/". Raises invalid argument (5) when there
// is no desktop folder.
QString GetDesktopFolder();

// Lets the window process pending events (the yield of long commands).
void yield();

} // namespace glyphpress
