#include "app/DesktopLinks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

namespace glyphpress {

bool sessionBusThere()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

namespace {

enum class BusState { NotTried, Connecting, Connected, Absent };
std::atomic<BusState> g_bus{BusState::NotTried};
// How long the first use waits for a healthy bus, which answers in a few
// milliseconds.
constexpr auto kFirstConnectWait = std::chrono::milliseconds(500);

}  // namespace

bool sessionBusConnected()
{
    BusState expected = BusState::NotTried;
    if (g_bus.compare_exchange_strong(expected, BusState::Connecting)) {
        if (!sessionBusThere()) {
            g_bus = BusState::Absent;
            return false;
        }
        // Detached: should the bus never answer, the thread waits on it
        // for as long as the program lives, and nothing waits for it.
        std::thread([] {
            g_bus = QDBusConnection::sessionBus().isConnected() ? BusState::Connected : BusState::Absent;
        }).detach();
        const auto deadline = std::chrono::steady_clock::now() + kFirstConnectWait;
        while (g_bus == BusState::Connecting && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return g_bus == BusState::Connected;
}

bool sessionBusStuck()
{
    return g_bus == BusState::Connecting;
}

void DesktopLinks::openUrl(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopLinks::openFile(const QString &path)
{
    openUrl(path);
}

void DesktopLinks::showInFolder(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString folder = QFileInfo(paths.first()).absolutePath();
    if (!sessionBusConnected()) {
        openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QStringList uris;
    for (const QString &path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    call << uris << QString();
    // Answered later: a file manager that is slow to answer holds nothing up.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder] {
        if (watcher->isError())
            openUrl(folder);
        watcher->deleteLater();
    });
}

}  // namespace glyphpress
