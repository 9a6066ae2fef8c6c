#pragma once

#include "convert/BatchDriver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

namespace glyphpress {

// The desktop told how far a batch is: its progress on the program's
// taskbar or dock entry (the com.canonical.Unity.LauncherEntry signal, which
// KDE Plasma's task manager and the common docks read), cleared at its end;
// and a desktop notification (org.freedesktop.Notifications) with the
// closing message when a batch that took longer than three seconds ends
// while the window is not the active one; clicking it raises the window.
// Nothing is sent without a session bus, and nothing waits on one.
class DesktopProgress : public QObject, public BatchObserver {
    Q_OBJECT

public:
    explicit DesktopProgress(QWidget *window);

    void batchStarted(int rows) override;
    void rowsFinished(int finished, int rows) override;
    void batchEnded(const QString &message) override;

    // The desktop entry the progress is shown for.
    static constexpr const char *kApplicationUri = "application://org.glyphpress.glyphpress.desktop";
    static constexpr const char *kObjectPath = "/org/glyphpress/glyphpress/LauncherEntry";
    // How long a batch runs before its end is worth a notification (three
    // seconds; tests shorten it).
    void setNotifyAfter(qint64 ms) { m_notifyAfterMs = ms; }

private slots:
    void notificationAction(uint id, const QString &action);

private:
    // Whether a session bus is there, looked for at the first use.
    bool busReady();
    void sendProgress(double fraction, bool visible);
    void notify(const QString &message);

    QPointer<QWidget> m_window;
    bool m_busLookedFor = false;
    bool m_bus = false;
    bool m_listening = false;  // to clicks on notifications
    QElapsedTimer m_started;
    int m_shownPercent = -1;
    uint m_notification = 0;  // the id of the last notification sent
    qint64 m_notifyAfterMs = 3000;
};

}  // namespace glyphpress
