#pragma once

#include <QObject>
#include <QString>

namespace glyphpress {

// Handing a result to the desktop: a PNG to its default viewer, and a PNG
// shown in its folder by the file manager. Nothing here waits on another
// program.
class DesktopLinks : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The desktop's default viewer (Qt's desktop services).
    virtual void openFile(const QString &path);
    // org.freedesktop.FileManager1.ShowItems on the session bus, which file
    // managers implement, with every file of paths (a row's pages) selected;
    // the folder of the first is opened when no file manager answers (none
    // there, an error, or no session bus at all).
    virtual void showInFolder(const QStringList &paths);
    // Opens a folder or a file through Qt's desktop services.
    virtual void openUrl(const QString &path);
};

// Whether a session bus can be reached without starting one: its address in
// the environment, or the user's bus socket in XDG_RUNTIME_DIR.
bool sessionBusThere();

// Whether this program is connected to the session bus. The connection is
// made once, on a thread of its own, and waited for a moment at the first
// call: a bus that accepts the connection and never answers (a stopped
// daemon) holds up nothing, and counts as absent. Every use of the session
// bus asks here first, so the window's thread never waits on it.
bool sessionBusConnected();
// Whether a connection was begun and never finished: such a bus holds Qt's
// connection thread, whose end the program then does not wait for.
bool sessionBusStuck();

}  // namespace glyphpress
