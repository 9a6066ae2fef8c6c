// A session bus that accepts the connection and never answers (a stopped
// bus daemon): nothing of the desktop's may hold up a batch or the window.
// A suite of its own, because the session bus is one per process.
#include "app/DesktopLinks.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowFixture.h"
#include "util/posix/UniqueFd.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>

using namespace glyphpress;

class TestSilentBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void batchAndMenuDoNotWaitForTheBus();

private:
    TempTree m_temp;
    UniqueFd m_bus;
};

void TestSilentBus::initTestCase()
{
    SettingsSandbox::setUp();
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    // Listens, and never accepts: a client's connect() succeeds and its
    // first request is never read.
    const QByteArray path = m_temp.at("bus").toLocal8Bit();
    m_bus = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    QVERIFY(m_bus);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    QCOMPARE(::bind(m_bus.get(), reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(m_bus.get(), 16), 0);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
}

void TestSilentBus::batchAndMenuDoNotWaitForTheBus()
{
    const HangGuard guard(60);
    TempTree work;
    WindowFixture fx;
    Form1 &f = fx.start();
    ui(f).Text1->setText(work.folder("out"));
    for (const char *name : {"a.txt", "b.txt"})
        f.fileList().appendRow(work.file(QString("in/") + name, "text\n"));
    // The batch tells the desktop its progress at its start, as rows
    // finish and at its end: every one of them finds no bus.
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(fx.prompts.messages().value(0).text, QStringLiteral("Done."));
    QCOMPARE(QDir(work.at("out")).entryList({"*.png"}, QDir::Files), QStringList({"a.png", "b.png"}));
    QVERIFY(!sessionBusConnected());
    QVERIFY(sessionBusStuck());
    // A second batch does not wait again.
    QTest::mouseClick(ui(f).PushButton2, Qt::LeftButton);
    QCOMPARE(fx.prompts.messages().value(1).text, QStringLiteral("Done."));
}

QTEST_MAIN(TestSilentBus)
#include "TestSilentBus.moc"
