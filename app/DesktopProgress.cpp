/*
 * Reports a batch's progress to the desktop as a BatchObserver. batchStarted starts the timer and
 * shows progress at zero; rowsFinished sends an update only when the whole percent changes;
 * batchEnded hides the progress and may send a notification. Every send goes through busReady,
 * which asks for the session bus once. The id returned for a notification is kept so that only a
 * click on the latest one raises the window.
 */
#include "app/DesktopProgress.h"

#include "app/DesktopLinks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWidget>

namespace glyphpress {

namespace {
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

// Parented to the window, so it is deleted with it.
DesktopProgress::DesktopProgress(QWidget *window) : QObject(window), m_window(window)
{
}

bool DesktopProgress::busReady()
{
    // Connected at the first batch, not at start-up: a program that converts
    // nothing never touches the bus.
    if (!m_busLookedFor) {
        m_busLookedFor = true;
        // Asked once: a bus that appears or goes later is not looked for again.
        m_bus = sessionBusConnected();
    }
    return m_bus;
}

void DesktopProgress::sendProgress(double fraction, bool visible)
{
    if (!busReady())
        return;
    QDBusMessage update = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << QString::fromLatin1(kApplicationUri)
           << QVariantMap{{QStringLiteral("progress"), fraction}, {QStringLiteral("progress-visible"), visible}};
    // A signal is only sent: no answer is awaited.
    QDBusConnection::sessionBus().send(update);
}

void DesktopProgress::batchStarted(int)
{
    m_started.start();
    // Matches the zero just sent, so a first rowsFinished still at 0% sends nothing.
    m_shownPercent = 0;
    sendProgress(0.0, true);
}

void DesktopProgress::rowsFinished(int finished, int rows)
{
    if (rows <= 0)
        return;
    // Whole percents: a batch of ten thousand rows sends a hundred updates.
    const int percent = int(qint64(finished) * 100 / rows);
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    // The fraction sent is exact, not the rounded percent.
    sendProgress(double(finished) / rows, true);
}

void DesktopProgress::batchEnded(const QString &message)
{
    sendProgress(0.0, false);
    // -1 matches no percent, so the next rowsFinished sends its update.
    m_shownPercent = -1;
    const bool away = !m_window || !m_window->isActiveWindow();
    // m_started is valid only from batchStarted to batchEnded, so an end without a start never
    // notifies.
    if (!message.isEmpty() && away && m_started.isValid() && m_started.elapsed() >= m_notifyAfterMs)
        notify(message);
    // A second batchEnded for the same batch sends no second notification.
    m_started.invalidate();
}

void DesktopProgress::notify(const QString &message)
{
    if (!busReady())
        return;
    // Clicks on notifications are listened for from the first one on.
    if (!m_listening)
        m_listening = QDBusConnection::sessionBus().connect(kNotifications, kNotificationsPath, kNotifications,
                                                            QStringLiteral("ActionInvoked"), this,
                                                            SLOT(notificationAction(uint, QString)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("Notify"));
    // In the Notify order: app name, replaces-id 0 for a new notification, icon, summary, body,
    // actions as id and label pairs, hints, and -1 for the server's own timeout.
    call << QStringLiteral("Glyphpress") << uint(0) << QStringLiteral("org.glyphpress.glyphpress")
         << QStringLiteral("Glyphpress") << message << QStringList{QStringLiteral("default"), QStringLiteral("Show")}
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("org.glyphpress.glyphpress")}} << int(-1);
    // The id comes back later; a service that never answers holds nothing up.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        const QDBusPendingReply<uint> reply = *watcher;
        // On an error the earlier id is kept.
        if (!reply.isError())
            m_notification = reply.value();
        watcher->deleteLater();
    });
}

void DesktopProgress::notificationAction(uint id, const QString &action)
{
    // Id 0 is never matched, so a click before any notification id has come back does nothing.
    if (id == 0 || id != m_notification || action != QLatin1String("default") || !m_window)
        return;
    // Restored from minimized before it is raised and given focus.
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace glyphpress
