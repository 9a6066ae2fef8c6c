// The README's GNU parallel recipes, run as printed there: many files per
// job on this machine, and across machines against two ssh servers started
// on loopback ports for the run. Each PNG must be the converter's picture of
// its own text.
#include "tests/support/Processes.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The shell lines below the README comment that starts with heading, up to
// the next comment or blank line, joined into one command.
QString readmeRecipe(const QString &heading)
{
    QFile readme(QStringLiteral(TESTS_SOURCE_DIR "/../README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    QString command;
    bool inside = false;
    for (const QString &line : lines) {
        const QString code = line.trimmed();
        if (!inside) {
            inside = code.startsWith(QLatin1String("# ") + heading);
            continue;
        }
        if (code.startsWith(QLatin1Char('#')) && command.isEmpty())
            continue;  // the comment goes on
        if (code.isEmpty() || code.startsWith(QLatin1Char('#')))
            break;
        command += code + QLatin1Char('\n');
    }
    return command;
}

// A TCP port on the loopback address that nothing listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

// Some texts in a tree, one in a sub-folder.
QStringList makeTexts(const TempTree &dir)
{
    QStringList texts;
    for (int i = 1; i <= 9; ++i)
        texts << dir.file(QStringLiteral("texts/t%1.txt").arg(i), QByteArray("line\n").repeated(i));
    texts << dir.file("texts/sub/s.txt", "in a sub-folder\n");
    // Names a shell, ssh or rsync could take apart: each must come back.
    for (const char *name : {"with space", "quote'd", "double\"quote", "semi;colon", "$(touch pwned)", "back`tick`",
                             "new\nline", "-dash", "star*"})
        texts << dir.file(QStringLiteral("texts/odd/%1.txt").arg(QString::fromUtf8(name)), QByteArray(name) + "\n");
    return texts;
}

void comparePictures(const TempTree &dir, const QStringList &texts, const std::function<QString(QString)> &pngOf)
{
    for (const QString &text : texts) {
        const QString reference = dir.at("reference.png");
        QCOMPARE(runProcess(RASTERLINE_PATH, {text, reference}).exitCode, 0);
        const QImage made(pngOf(text));
        QVERIFY2(!made.isNull(), qPrintable(pngOf(text)));
        QCOMPARE(made, QImage(reference));
    }
}

QProcessEnvironment withRasterlineOnPath()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", QFileInfo(RASTERLINE_PATH).absolutePath() + ":" + env.value("PATH"));
    return env;
}

}  // namespace

class TestParallelRecipes : public QObject {
    Q_OBJECT

private slots:
    void manyFilesPerJobOnThisMachine();
    void acrossMachines();
};

void TestParallelRecipes::manyFilesPerJobOnThisMachine()
{
    if (QStandardPaths::findExecutable("parallel").isEmpty())
        QSKIP("GNU parallel is not installed (apt-get install parallel)");
    const QString recipe = readmeRecipe("Many files per job on this machine");
    QVERIFY2(recipe.contains("parallel") && recipe.contains("/srv/png"), qPrintable(recipe));
    TempTree dir;
    const QStringList texts = makeTexts(dir);
    const QString out = dir.folder("png");
    QString command = recipe;
    command.replace("~/texts", dir.at("texts")).replace("/srv/png", out);
    const ProcessResult r = runProcess("bash", {"-c", command}, withRasterlineOnPath());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    comparePictures(dir, texts, [&](const QString &text) { return out + "/" + QFileInfo(text).baseName() + ".png"; });
}

void TestParallelRecipes::acrossMachines()
{
    for (const char *tool : {"parallel", "rsync", "ssh", "ssh-keygen"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-packages.sh)").arg(tool)));
    if (!QFileInfo::exists("/usr/sbin/sshd"))
        QSKIP("no ssh server here: /usr/sbin/sshd is missing (apt-get install openssh-server)");
    if (::geteuid() != 0)
        QSKIP("an ssh server that lets this user in needs root to start (privilege separation)");
    const QString recipe = readmeRecipe("Across machines");
    QVERIFY2(recipe.contains("--sshlogin") && recipe.contains("host1") && recipe.contains("host2"), qPrintable(recipe));

    TempTree dir;
    QDir().mkpath("/run/sshd");  // the server's privilege-separation folder
    for (const char *key : {"hostkey", "userkey"})
        QCOMPARE(runProcess("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir.at(key)}).exitCode, 0);
    QVERIFY(QFile::copy(dir.at("userkey.pub"), dir.at("authorized_keys")));

    // Two servers, each on a port of its own, letting in this user with the
    // run's key; the converter of this build is on their PATH.
    struct Server {
        QString name;
        int port;
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    };
    Server servers[2] = {{"host1", freePort()}, {"host2", freePort()}};
    // The remote converter runs as this one would: the same faces, and the
    // same sanitizer settings when the suite runs under them.
    QString environment = QStringLiteral("PATH=%1:/usr/bin:/bin").arg(QFileInfo(RASTERLINE_PATH).absolutePath());
    for (const char *name : {"FONTCONFIG_FILE", "XDG_CACHE_HOME", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name) && !qEnvironmentVariable(name).contains(QLatin1Char('"')))
            environment += QStringLiteral(" \"%1=%2\"").arg(QLatin1String(name), qEnvironmentVariable(name));
    QString clientConfig;
    for (Server &server : servers) {
        QVERIFY(server.port > 0);
        const QString config = dir.file(server.name + ".sshd_config",
                                        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\n"
                                                       "AuthorizedKeysFile %3\nPidFile none\nStrictModes no\n"
                                                       "UsePAM no\nPasswordAuthentication no\n"
                                                       "KbdInteractiveAuthentication no\n"
                                                       "PermitRootLogin prohibit-password\n"
                                                       "SetEnv %4\n")
                                            .arg(server.port)
                                            .arg(dir.at("hostkey"), dir.at("authorized_keys"), environment)
                                            .toUtf8());
        server.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.process->start("/usr/sbin/sshd", {"-D", "-e", "-f", config});
        if (!server.process->waitForStarted())
            QSKIP("the ssh server could not be started");
        clientConfig += QStringLiteral("Host %1\n    HostName 127.0.0.1\n    Port %2\n    IdentityFile %3\n"
                                       "    StrictHostKeyChecking no\n    UserKnownHostsFile /dev/null\n"
                                       "    BatchMode yes\n    LogLevel ERROR\n")
                            .arg(server.name)
                            .arg(server.port)
                            .arg(dir.at("userkey"));
    }
    auto stopServers = qScopeGuard([&] {
        for (Server &server : servers) {
            server.process->terminate();
            server.process->waitForFinished(5000);
        }
    });
    const QString sshConfig = dir.file("ssh_config", clientConfig.toUtf8());
    // Both servers answer before the recipe runs.
    for (const Server &server : servers) {
        bool answered = false;
        for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
            answered = runProcess("ssh", {"-F", sshConfig, server.name, "true"}).exitCode == 0;
            if (!answered)
                QThread::msleep(100);
        }
        if (!answered)
            QSKIP(qPrintable(QStringLiteral("the ssh server on port %1 did not let this user in").arg(server.port)));
    }

    const QStringList texts = makeTexts(dir);
    QString command = recipe;
    command.replace("~/texts", dir.at("texts"));
    // parallel logs in through this ssh configuration (PARALLEL_SSH), and
    // notes which host ran each job (PARALLEL adds options).
    QProcessEnvironment env = withRasterlineOnPath();
    env.insert("PARALLEL_SSH", "ssh -F " + sshConfig);
    env.insert("PARALLEL", "--joblog " + dir.at("jobs"));
    const ProcessResult r = runProcess("bash", {"-c", command}, env, 120000);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    comparePictures(dir, texts, [](const QString &text) { return text.left(text.size() - 4) + ".png"; });
    // No name ran as a command, here or there.
    QVERIFY(QDir(dir.path()).entryList({"pwned"}, QDir::AllEntries, QDir::NoSort).isEmpty());
    QVERIFY(!QFile::exists(QDir::homePath() + "/pwned") && !QFile::exists(dir.at("texts/pwned")));

    // A PNG that does not come back fails the recipe loudly: the check line
    // alone, after one PNG is lost.
    QVERIFY(QFile::remove(dir.at("texts/odd/with space.png")));
    const QString check = command.mid(command.lastIndexOf("find "));
    const ProcessResult lost = runProcess("bash", {"-c", "cd " + dir.at("texts") + " && " + check}, env);
    QVERIFY(lost.exitCode != 0);
    QVERIFY2(lost.err.contains("no PNG for ./odd/with space.txt"), lost.err.constData());

    // The jobs ran on both hosts.
    QFile log(dir.at("jobs"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString jobs = QString::fromUtf8(log.readAll());
    for (const Server &server : servers)
        QVERIFY2(jobs.contains(QRegularExpression("\n\\d+\\s+" + server.name + "\\s")), qPrintable(jobs));
}

QTEST_GUILESS_MAIN(TestParallelRecipes)
#include "TestParallelRecipes.moc"
