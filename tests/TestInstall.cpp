#include "samples/SampleFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace glyphpress;

// The installed tree, installed from this build into a throwaway prefix.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void programFolderIsComplete();
    void launcherAndConverterOnThePath();
    void desktopEntryAndIcon();
    void installedProgramFindsItsSamples();

private:
    QTemporaryDir m_prefix;
    QString at(const QString &relative) const { return m_prefix.filePath(relative); }
};

void TestInstall::initTestCase()
{
    QProcess install;
    install.start("cmake", {"--install", BUILD_DIR, "--prefix", m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
}

void TestInstall::programFolderIsComplete()
{
    const QFileInfo program(at("lib/glyphpress/glyphpress"));
    QVERIFY(program.isFile() && program.isExecutable());
    for (const char *file : {"HAND-M.CUR", "drag.ico", "Samples/Welcome.txt", "Samples/Languages.txt"})
        QVERIFY2(QFileInfo(at("lib/glyphpress/") + file).isFile(), file);
    // Every example text of the source tree is installed.
    const QStringList shipped = QDir(TESTS_SOURCE_DIR "/../samples/Samples").entryList(QDir::Files);
    QCOMPARE(QDir(at("lib/glyphpress/Samples")).entryList(QDir::Files), shipped);
}

void TestInstall::launcherAndConverterOnThePath()
{
    const QFileInfo launcher(at("bin/glyphpress"));
    QVERIFY(launcher.isSymLink());
    QCOMPARE(launcher.canonicalFilePath(), QFileInfo(at("lib/glyphpress/glyphpress")).canonicalFilePath());
    QProcess converter;
    converter.start(at("bin/rasterline"), {});
    QVERIFY(converter.waitForFinished(20000));
    QCOMPARE(converter.readAllStandardOutput(), QByteArray("Usage: rasterline <text_file> <output_file>\n"));
}

void TestInstall::desktopEntryAndIcon()
{
    const QString entry = at("share/applications/glyphpress.desktop");
    QVERIFY(QFileInfo(entry).isFile());
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    QVERIFY(validate.waitForFinished(20000));
    QCOMPARE(validate.exitCode(), 0);
    QVERIFY2(validate.readAll().isEmpty(), "desktop-file-validate has remarks");
    QSettings desktop(entry, QSettings::IniFormat);
    QCOMPARE(desktop.value("Desktop Entry/Exec").toString(), QStringLiteral("glyphpress"));
    QCOMPARE(desktop.value("Desktop Entry/Icon").toString(), QStringLiteral("glyphpress"));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage icon(at(QStringLiteral("share/icons/hicolor/%1x%1/apps/glyphpress.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void TestInstall::installedProgramFindsItsSamples()
{
    // Started through the launcher, the program looks beside its real
    // executable and records the installed samples at its first start.
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    program.setProcessEnvironment(env);
    program.start(at("bin/glyphpress"), {});
    QVERIFY(program.waitForStarted());
    const QString store = config.filePath("Varnholt.ini");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(store).size() > 0, 20000);
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QSettings settings(store, QSettings::IniFormat);
    const QString recorded = ShiftDecode(settings.value("Glyphpress Software/Snapshot").toString(), kSampleKey);
    const QString samples = QFileInfo(at("lib/glyphpress/Samples")).canonicalFilePath();
    QVERIFY2(recorded.startsWith(samples + "/"), qPrintable(recorded));
    QCOMPARE(recorded.split('|').size(), QDir(samples).entryList(QDir::Files).size());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "TestInstall.moc"
