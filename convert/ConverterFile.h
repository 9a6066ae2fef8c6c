#pragma once

#include "convert/TempFolder.h"
#include "util/posix/RemoveOnSignal.h"
#include "util/posix/UniqueFd.h"

#include <QByteArray>
#include <QString>

namespace glyphpress {

// The converter written out for one batch. It goes into a private folder made
// for this batch inside the first temporary folder that serves (random name,
// created exclusively, mode 0700), so a file that someone else left in a
// shared temporary folder is never what runs. While it exists, any signal
// that ends the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT...) removes it first.
// The folder is locked (flock) for as long as it is in use, so that the
// folder of a program killed outright (SIGKILL), which nothing removed, is
// known as stale: the next batch of the same user in the same temporary
// folder removes it.
class ConverterFile {
public:
    // slot: whose converter it is (a batch's, or the preferences' preview's),
    // each removed on a signal in its own slot.
    explicit ConverterFile(RemoveOnSignal::Armed slot = RemoveOnSignal::Armed::BatchConverter) : m_slot(slot) {}
    ~ConverterFile();
    ConverterFile(const ConverterFile &) = delete;
    ConverterFile &operator=(const ConverterFile &) = delete;

    // Creates the private folder and writes the converter into it (mode
    // 0700, closed before it runs). Raises the errors of both, and path not
    // found (76) when no temporary folder serves.
    void write(const QByteArray &bytes);
    // Which temporary folders serve (the real test unless a test fakes one).
    void setFolderCheck(TempFolderCheck usable) { m_usable = std::move(usable); }
    // The converter's path; empty until written.
    const QString &path() const { return m_path; }
    // Deletes the converter and its folder, yielding to the window's events
    // first; never fails.
    void remove();
    // The same without the yield: clean-up from a destructor or while the
    // window closes, where no further window event may run.
    void discard();

private:
    RemoveOnSignal::Armed m_slot;
    TempFolderCheck m_usable = isUsableTempFolder;
    UniqueFd m_lock;   // the private folder, locked while it is in use
    int m_armed = -1;  // its removal on a signal (RemoveOnSignal's slot)
    QString m_folder;
    QString m_path;
};

// Removes the private folders in temp that this user's programs left when
// they were killed: named like a batch's folder, owned by this user, not
// locked by a live program, and holding nothing but the converter. Never
// fails; anything else is left alone.
void removeStaleConverterFolders(const QString &temp);

// The converter's bytes, as carried inside the program.
QByteArray embeddedConverter();

} // namespace glyphpress
