/*
 * Installs this build into a temporary prefix once, then checks the installed tree: the program
 * folder with its cursor, icon and sample texts, the launcher link and converter in bin, the
 * desktop entry and sized icons, the compressed manual pages, metainfo and Debian documents, the
 * text answers of both programs, and that a first start records the installed samples.
 * initTestCase must succeed first, because every other slot only reads or runs files under
 * m_prefix through at(). External tools such as cmake, gzip, desktop-file-validate and
 * appstreamcli run as child processes, and run() strips the display variables so text-only answers
 * are checked without a window system.
 */
#include "samples/SampleFiles.h"
#include "tests/support/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>

using namespace glyphpress;

// The installed tree, installed from this build into a throwaway prefix.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void programFolderIsComplete();
    void launcherAndConverterOnThePath();
    void desktopEntryAndIcon();
    void manualPagesMetainfoAndDebianFiles();
    void commandLineOfBothPrograms_data();
    void commandLineOfBothPrograms();
    void installedProgramFindsItsSamples();

private:
    // Removed with its contents when the test object is destroyed, so each run installs into a
    // fresh, empty prefix.
    QTemporaryDir m_prefix;
    // Joins a path below the prefix, e.g. "bin/rasterline" becomes <prefix>/bin/rasterline.
    QString at(const QString &relative) const { return m_prefix.filePath(relative); }
};

void TestInstall::initTestCase()
{
    QProcess install;
    // BUILD_DIR is a compile-time macro naming this build tree; --prefix redirects every install
    // destination into the temporary folder.
    install.start("cmake", {"--install", BUILD_DIR, "--prefix", m_prefix.path()});
    // Two minutes are allowed; a failure in initTestCase makes QtTest skip every other slot, which
    // all depend on the installed files.
    QVERIFY(install.waitForFinished(120000));
    // cmake's standard error becomes the failure message.
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
}

void TestInstall::programFolderIsComplete()
{
    const QFileInfo program(at("lib/glyphpress/glyphpress"));
    QVERIFY(program.isFile() && program.isExecutable());
    // Files that must sit beside the real executable, not in share.
    for (const char *file : {"HAND-M.CUR", "drag.ico", "Samples/Welcome.txt", "Samples/Languages.txt"})
        QVERIFY2(QFileInfo(at("lib/glyphpress/") + file).isFile(), file);
    // Every example text of the source tree is installed.
    const QStringList shipped = QDir(TESTS_SOURCE_DIR "/../samples/Samples").entryList(QDir::Files);
    // entryList sorts by name by default, so this requires exactly the same set of sample files,
    // with none missing and none extra.
    QCOMPARE(QDir(at("lib/glyphpress/Samples")).entryList(QDir::Files), shipped);
}

void TestInstall::launcherAndConverterOnThePath()
{
    const QFileInfo launcher(at("bin/glyphpress"));
    // The bin entry must be a symbolic link, not a copy; canonicalFilePath resolves the link so
    // both sides name the same real file.
    QVERIFY(launcher.isSymLink());
    QCOMPARE(launcher.canonicalFilePath(), QFileInfo(at("lib/glyphpress/glyphpress")).canonicalFilePath());
    QProcess converter;
    // Started with no arguments, the converter is expected to print its usage line and nothing
    // else on standard output.
    converter.start(at("bin/rasterline"), {});
    QVERIFY(converter.waitForFinished(20000));
    QCOMPARE(converter.readAllStandardOutput(), QByteArray("Usage: rasterline <text_file> <output_file>\n"));
}

namespace {

using Run = ProcessResult;

// Runs an installed program or a checking tool without a display: text-only
// answers must not need one.
Run run(const QString &program, const QStringList &arguments)
{
    // Starts from the current environment and removes every variable that could point to a display
    // or choose a platform plugin.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    // Twenty seconds for each child; the result carries exit code and both output streams.
    return runProcess(program, arguments, env, 20000);
}

QByteArray gunzip(const QString &path)
{
    // gzip -dc writes the decompressed file to standard output; on any failure, such as a missing
    // file, an empty array is returned so the following startsWith checks fail.
    const Run r = run("gzip", {"-dc", path});
    return r.exitCode == 0 ? r.out : QByteArray();
}

} // namespace

void TestInstall::desktopEntryAndIcon()
{
    const QString entry = at("share/applications/org.glyphpress.glyphpress.desktop");
    QVERIFY(QFileInfo(entry).isFile());
    const Run validate = run("desktop-file-validate", {entry});
    QCOMPARE(validate.exitCode, 0);
    // A zero exit code is not enough: any warning or hint printed on either stream fails the test.
    QVERIFY2(validate.out.isEmpty() && validate.err.isEmpty(), "desktop-file-validate has remarks");
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on newlines makes each contains() below match a whole line, not a fragment.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A file manager's "Open With" hands it any number of text files.
    QVERIFY(lines.contains("Exec=glyphpress %F"));
    QVERIFY(lines.contains("MimeType=text/plain;"));
    QVERIFY(lines.contains("Icon=glyphpress"));
    // Each hicolor size must exist as a square PNG of exactly that size; a missing file gives a
    // null image whose size differs.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage icon(at(QStringLiteral("share/icons/hicolor/%1x%1/apps/glyphpress.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void TestInstall::manualPagesMetainfoAndDebianFiles()
{
    // The manual pages, compressed; rasterline's lists every exit status
    // its --help lists, in the same words.
    const QByteArray glyphpressPage = gunzip(at("share/man/man1/glyphpress.1.gz"));
    QVERIFY(glyphpressPage.startsWith(".TH GLYPHPRESS 1"));
    const QByteArray rasterlinePage = gunzip(at("share/man/man1/rasterline.1.gz"));
    QVERIFY(rasterlinePage.startsWith(".TH RASTERLINE 1"));
    const Run help = run(at("bin/rasterline"), {"--help"});
    int statuses = 0;
    // Status lines are recognized by shape: two spaces, a digit, two more characters, then the
    // text, e.g. "  4  <text>" must appear in the page as ".B 4\n<text>\n".
    for (const QByteArray &line : help.out.split('\n')) {
        // The cast to unsigned char keeps std::isdigit defined for bytes above 127.
        if (!line.startsWith("  ") || line.size() < 6 || !std::isdigit(static_cast<unsigned char>(line[2])))
            continue;
        ++statuses;
        const QByteArray entry = ".B " + line.mid(2, 1) + "\n" + line.mid(5) + "\n";
        QVERIFY2(rasterlinePage.contains(entry), line.constData());
    }
    // Exactly eight status lines, so a help text that loses or gains one fails even when each
    // listed line is in the page.
    QCOMPARE(statuses, 8);

    // The metainfo, valid by AppStream's own rules, names the entry.
    const QString metainfo = at("share/metainfo/org.glyphpress.glyphpress.metainfo.xml");
    // --no-net keeps validation offline and --pedantic asks for the strictest report; the tool's
    // output is the failure message.
    const Run validate = run("appstreamcli", {"validate", "--no-net", "--pedantic", metainfo});
    QVERIFY2(validate.exitCode == 0, validate.out.constData());
    QFile xml(metainfo);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    QVERIFY(text.contains("<launchable type=\"desktop-id\">org.glyphpress.glyphpress.desktop</launchable>"));

    // Debian's copyright and changelog; the changelog, the metainfo's
    // release and the programs tell the same version.
    QFile copyright(at("share/doc/glyphpress/copyright"));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    QVERIFY(copyright.readLine().startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    const QByteArray changelog = gunzip(at("share/doc/glyphpress/changelog.gz"));
    // GLYPHPRESS_VERSION is a string macro joined by literal concatenation, so all four checks
    // compare against the same version text.
    QVERIFY(changelog.startsWith("glyphpress (" GLYPHPRESS_VERSION ") "));
    QVERIFY(text.contains("<release version=\"" GLYPHPRESS_VERSION "\""));
    QCOMPARE(run(at("bin/glyphpress"), {"--version"}).out, QByteArray("glyphpress " GLYPHPRESS_VERSION "\n"));
    QCOMPARE(run(at("bin/rasterline"), {"--version"}).out, QByteArray("rasterline " GLYPHPRESS_VERSION "\n"));
}

// Columns: program under bin, its arguments, expected exit status, and expected prefixes of
// standard output and standard error; an empty expectation means that stream must stay empty.
void TestInstall::commandLineOfBothPrograms_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("glyphpress --help") << "glyphpress" << QStringList{"--help"} << 0
                                       << QByteArray("Usage: glyphpress [options] [files or folders...]\n") << QByteArray();
    QTest::newRow("glyphpress --version") << "glyphpress" << QStringList{"--version"} << 0
                                          << QByteArray("glyphpress " GLYPHPRESS_VERSION "\n") << QByteArray();
    // An unknown option exits with 2, writes nothing to standard output and starts its error with
    // the message followed by usage.
    QTest::newRow("glyphpress, unknown option") << "glyphpress" << QStringList{"--frobnicate"} << 2 << QByteArray()
                                                << QByteArray("glyphpress: Unknown option 'frobnicate'.\n\nUsage: ");
    QTest::newRow("rasterline --help") << "rasterline" << QStringList{"--help"} << 0
                                       << QByteArray("Usage: rasterline <text_file> <output_file>\n") << QByteArray();
    QTest::newRow("rasterline --version") << "rasterline" << QStringList{"--version"} << 0
                                          << QByteArray("rasterline " GLYPHPRESS_VERSION "\n") << QByteArray();
    // A single file argument is not enough to convert: the converter answers with usage and status
    // 0.
    QTest::newRow("rasterline, another lone argument")
        << "rasterline" << QStringList{"input.txt"} << 0 << QByteArray("Usage: rasterline <text_file> <output_file>\n")
        << QByteArray();
    // The converter's unknown option exits with 7, its own code distinct from the window program's
    // 2.
    QTest::newRow("rasterline, an unknown option") << "rasterline" << QStringList{"--frobnicate"} << 7 << QByteArray()
                                                   << QByteArray("rasterline: unknown option --frobnicate\n");
}

void TestInstall::commandLineOfBothPrograms()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Run r = run(at("bin/" + program), arguments);
    QCOMPARE(r.exitCode, status);
    // Only a prefix is compared, so text after the first usage line is free to change.
    QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), r.out.constData());
    QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), r.err.constData());
}

void TestInstall::installedProgramFindsItsSamples()
{
    // Started through the launcher, the program looks beside its real
    // executable and records the installed samples at its first start.
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window come up without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Settings go to an empty temporary folder, so this is the program's first start.
    env.insert("XDG_CONFIG_HOME", config.path());
    program.setProcessEnvironment(env);
    program.start(at("bin/glyphpress"), {});
    QVERIFY(program.waitForStarted());
    const QString store = config.filePath("Varnholt.ini");
    // Polls for up to twenty seconds until the settings file exists with content, i.e. the
    // first-start record has been written.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(store).size() > 0, 20000);
    // The file is read only after the program has finished, so no write is in progress.
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QSettings settings(store, QSettings::IniFormat);
    // The stored value is decoded with ShiftDecode and kSampleKey from SampleFiles.h before use.
    const QString recorded = ShiftDecode(settings.value("Glyphpress Software/Snapshot").toString(), kSampleKey);
    const QString samples = QFileInfo(at("lib/glyphpress/Samples")).canonicalFilePath();
    // The recorded paths must lie under the real lib folder reached through the link, not under
    // bin.
    QVERIFY2(recorded.startsWith(samples + "/"), qPrintable(recorded));
    // Paths are joined by '|', one per sample file: with two samples the value splits into two
    // parts.
    QCOMPARE(recorded.split('|').size(), QDir(samples).entryList(QDir::Files).size());
}

// Runs with a core application only; any window appears in a child process.
QTEST_GUILESS_MAIN(TestInstall)
#include "TestInstall.moc"
