/*
 * Data-driven QtTest cases pin down the program's path helpers and file operations: splitting,
 * cleaning and renaming path strings by '/' and '.', the names a converted file is given, where
 * temporary and desktop folders are found, and how writes, deletes and existence checks behave on
 * disk. Several cases set HOME, TEMP, TMPDIR or XDG variables before calling the code under test
 * and put some of them back afterwards, so these cases depend on the environment earlier cases
 * leave behind. The signal case forks one child per signal and checks the shared TEMP folder from
 * the parent after each child dies.
 */
#include "convert/ConverterFile.h"
#include "convert/OutputPath.h"
#include "convert/TempFolder.h"
#include "tests/support/TempTree.h"
#include "util/AppError.h"
#include "util/FileHelpers.h"
#include "util/Paths.h"
#include "util/naming/OutputNaming.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glyphpress;

// QtTest runs each private slot as a test; a slot named X_data supplies the rows that slot X reads
// with QFETCH, one run per row.
class TestPathsAndFiles : public QObject {
    Q_OBJECT

private slots:
    void getFileName_data();
    void getFileName();
    void getFilePath_data();
    void getFilePath();
    void removeExtension_data();
    void removeExtension();
    void cleanPath_data();
    void cleanPath();
    void trailingSlash_data();
    void trailingSlash();
    void positionsBeyond32767Overflow();
    void outputNames_data();
    void outputNames();
    void numberedOutputNames_data();
    void numberedOutputNames();
    void temporaryFolderCandidates();
    void firstTemporaryFolderThatServes();
    void convertersFolderRemovedOnSignal();
    void existenceTests();
    void writeBytesNeverOverwrites();
    void writeBytesRaisesForMissingFolder();
    void killFileNeverFails();
    void desktopFolderHasOneTrailingSlash();
};

void TestPathsAndFiles::getFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full path") << "/docs/a.txt" << "a.txt";
    QTest::newRow("bare name") << "a.txt" << "a.txt";
    // Only the text after the last '/' is the name, so a path ending in '/' has an empty name.
    QTest::newRow("trailing slash") << "/docs/" << "";
    QTest::newRow("empty") << "" << "";
    // A backslash is not a separator, so a string with no '/' comes back whole as the name.
    QTest::newRow("backslash is ordinary") << "C:\\docs\\a.txt" << "C:\\docs\\a.txt";
}

void TestPathsAndFiles::getFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(GetFileName(path), expected);
}

void TestPathsAndFiles::getFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file") << "/docs/a.txt" << "/docs/";
    // With no '/' the folder part is empty; otherwise it runs up to and includes the last '/', so
    // a folder written with its slash comes back unchanged.
    QTest::newRow("bare name") << "a.txt" << "";
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("folder with slash") << "/srv/share/" << "/srv/share/";
}

void TestPathsAndFiles::getFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(GetFilePath(path), expected);
}

void TestPathsAndFiles::removeExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one extension") << "notes.txt" << "notes";
    QTest::newRow("two dots") << "archive.tar.txt" << "archive.tar";
    // Only the last dot counts: "a.b.c" loses ".c" and keeps the earlier dot.
    QTest::newRow("a.b.c") << "a.b.c" << "a.b";
    // A dot at the very end is removed even though nothing follows it.
    QTest::newRow("final dot") << "notes." << "notes";
    // A dot in the first position starts the name rather than an extension, so ".txt" and
    // ".profile" are kept whole.
    QTest::newRow("leading dot") << ".txt" << ".txt";
    QTest::newRow("dot-file") << ".profile" << ".profile";
    QTest::newRow("no dot") << "README" << "README";
    QTest::newRow("empty") << "" << "";
}

void TestPathsAndFiles::removeExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(RemoveExtension(name), expected);
    // The converter's many-files form names its PNGs by the same rule.
    QCOMPARE(QString::fromStdString(OutputNaming::stemOf(name.toStdString())), expected);
}

void TestPathsAndFiles::cleanPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two") << "/home//a" << "/home/a";
    // Pairs of slashes are replaced from the left in a single pass, not repeatedly: "///" becomes
    // "/" plus the leftover "/", and four slashes form two pairs, so both end as "//".
    QTest::newRow("three become two") << "/a///b" << "/a//b";
    QTest::newRow("four become two") << "/a////b" << "/a//b";
    // A leading "//" is collapsed like any other pair.
    QTest::newRow("leading double") << "//srv//share" << "/srv/share";
    QTest::newRow("single slash") << "/" << "/";
    QTest::newRow("only slashes") << "///" << "//";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("backslashes untouched") << "C:\\\\a" << "C:\\\\a";
}

void TestPathsAndFiles::cleanPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(CleanPath(path), expected);
}

void TestPathsAndFiles::trailingSlash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("without");
    QTest::newRow("folder") << "/docs" << "/docs/" << "/docs";
    QTest::newRow("folder with slash") << "/docs/" << "/docs/" << "/docs";
    // withTrailingSlash adds a slash only when the path does not already end in one, while
    // withoutTrailingSlash strips every trailing slash.
    QTest::newRow("several slashes") << "/docs//" << "/docs//" << "/docs";
    // The root keeps its single slash, and "///" is cut down to that root rather than to an empty
    // string.
    QTest::newRow("root") << "/" << "/" << "/";
    QTest::newRow("only slashes") << "///" << "///" << "/";
    QTest::newRow("relative") << "a" << "a/" << "a";
    // An empty path gains a slash but stays empty when stripped.
    QTest::newRow("empty") << "" << "/" << "";
}

void TestPathsAndFiles::trailingSlash()
{
    QFETCH(QString, path);
    QFETCH(QString, with);
    QFETCH(QString, without);
    QCOMPARE(withTrailingSlash(path), with);
    QCOMPARE(withoutTrailingSlash(path), without);
}

// Character positions past 32767 raise error 6, "Overflow": 32767 'a's plus ".txt" puts the dot at
// 32768 and fails, while 32765 'a's puts it at 32766 and works; likewise GetFilePath fails with
// the '/' at 32768 and keeps it when it sits at 32767 after 32766 'a's.
void TestPathsAndFiles::positionsBeyond32767Overflow()
{
    const QString longName = QString(32767, 'a') + QStringLiteral(".txt");  // dot at 32,768
    try {
        RemoveExtension(longName);
        // Reached only if RemoveExtension returned instead of raising ErrorRaised.
        QFAIL("no overflow");
    } catch (const ErrorRaised &e) {
        QCOMPARE(e.error().number, 6);
        QCOMPARE(e.error().description, QStringLiteral("Overflow"));
    }
    QCOMPARE(RemoveExtension(QString(32765, 'a') + QStringLiteral(".txt")), QString(32765, 'a'));
    QVERIFY_THROWS_EXCEPTION(ErrorRaised, GetFilePath(QString(32767, 'a') + QStringLiteral("/b")));
    QCOMPARE(GetFilePath(QString(32766, 'a') + QStringLiteral("/b")), QString(32766, 'a') + QStringLiteral("/"));
}

void TestPathsAndFiles::outputNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("inFolder");
    QTest::addColumn<QString>("besideSource");
    QTest::newRow("notes") << "/docs/notes.txt" << "/out" << "/out/notes.png" << "/docs/notes.png";
    QTest::newRow("two dots") << "/docs/archive.tar.txt" << "/out" << "/out/archive.tar.png" << "/docs/archive.tar.png";
    QTest::newRow("no extension") << "/docs/README" << "/out" << "/out/README.png" << "/docs/README.png";
    // A leading-dot name has no extension to drop, so ".png" is appended to ".txt" as a whole.
    QTest::newRow("leading dot") << "/docs/.txt" << "/out" << "/out/.txt.png" << "/docs/.txt.png";
    // A trailing '/' on the output folder must not give "//" in the joined path.
    QTest::newRow("trailing slash in folder") << "/docs/notes.txt" << "/out/" << "/out/notes.png" << "/docs/notes.png";
    QTest::newRow("root source") << "/notes.txt" << "/" << "/notes.png" << "/notes.png";
}

void TestPathsAndFiles::outputNames()
{
    QFETCH(QString, source);
    QFETCH(QString, outputFolder);
    QFETCH(QString, inFolder);
    QFETCH(QString, besideSource);
    // OutputFolder joins the folder with the source's stem and ".png"; BesideSource uses the
    // source's own folder and ignores outputFolder.
    QCOMPARE(outputPathFor(source, SaveTarget::OutputFolder, outputFolder, QString()), inFolder);
    QCOMPARE(outputPathFor(source, SaveTarget::BesideSource, outputFolder, QString()), besideSource);
    // With no target chosen, the fourth argument is returned as it stands, whatever the source.
    QCOMPARE(outputPathFor(source, SaveTarget::Unchosen, outputFolder, QStringLiteral("/prev.png")),
             QStringLiteral("/prev.png"));
}

void TestPathsAndFiles::existenceTests()
{
    TempTree dir;
    const QString file = dir.file("a.txt", "");
    QVERIFY(PathExists(file));
    QVERIFY(!PathExists(dir.at("missing.txt")));
    // An empty path is reported as absent by each of the three checks.
    QVERIFY(!PathExists(QString()));
    QVERIFY(!FolderExists(file));
    QVERIFY(FolderExists(dir.path()));
    // A trailing slash does not stop FolderExists from finding the folder.
    QVERIFY(FolderExists(dir.path() + "/"));
    QVERIFY(!FolderExists(QString()));
    QVERIFY(IsExistingFile(file));
    // IsExistingFile rejects a folder, even one that exists.
    QVERIFY(!IsExistingFile(dir.path()));
    QVERIFY(!IsExistingFile(dir.at("*.txt")));  // "*" is an ordinary character here
    QVERIFY(!IsExistingFile(QString()));
    // Only once a file literally named "*.txt" exists does the same query succeed, showing the
    // name is not matched as a pattern.
    dir.file("*.txt", "");
    QVERIFY(IsExistingFile(dir.at("*.txt")));
}

void TestPathsAndFiles::writeBytesNeverOverwrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bytes.bin");
    WriteBytesToFile(QByteArray("first"), path);
    // The second call on an existing path must leave the first bytes in place, neither truncating
    // nor appending, and must not raise.
    WriteBytesToFile(QByteArray("second, longer"), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("first"));
}

void TestPathsAndFiles::writeBytesRaisesForMissingFolder()
{
    QTemporaryDir dir;
    try {
        // A missing parent folder is raised as error 76, "Path not found".
        WriteBytesToFile(QByteArray("x"), dir.filePath("no/such/file"));
        QFAIL("no error raised");
    } catch (const ErrorRaised &e) {
        QCOMPARE(e.error().number, 76);
        QCOMPARE(e.error().description, QStringLiteral("Path not found"));
    }
}

void TestPathsAndFiles::killFileNeverFails()
{
    TempTree dir;
    KillFile(dir.at("missing"));  // no error
    const QString readOnly = dir.file("ro.txt", "");
    // Mode 0444 makes the file read-only; on POSIX removal depends on the folder's permissions,
    // and KillFile must still remove it.
    QVERIFY(::chmod(readOnly.toLocal8Bit().constData(), 0444) == 0);
    KillFile(readOnly);
    QVERIFY(!QFile::exists(readOnly));
    KillFile(dir.path());  // a folder is not a file: stays, no error
    QVERIFY(QDir(dir.path()).exists());
}

void TestPathsAndFiles::desktopFolderHasOneTrailingSlash()
{
    // A home without a desktop folder gives the home folder; with one, the desktop.
    QTemporaryDir home;
    // The old values are kept so the environment can be put back; a null XDG value means it was
    // unset, and it is unset again below.
    const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // Pointing XDG_CONFIG_HOME into the temporary home keeps the real user's XDG configuration
    // from being read.
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    // No Desktop folder exists yet, so the home folder comes back with exactly one '/' appended.
    QCOMPARE(GetDesktopFolder(), home.path() + "/");
    QVERIFY(QDir(home.path()).mkdir("Desktop"));
    // Once Desktop exists it is chosen over the home folder, again with a single trailing '/'.
    QCOMPARE(GetDesktopFolder(), home.filePath("Desktop") + "/");
    QVERIFY(!GetDesktopFolder().endsWith("//"));
    qputenv("HOME", oldHome);
    if (oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

void TestPathsAndFiles::numberedOutputNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("second") << "/out/report.png" << 2 << "/out/report (2).png";
    // The number goes before the last extension only: "a.tar.png" with 3 becomes "a.tar (3).png".
    QTest::newRow("third, two dots") << "/out/a.tar.png" << 3 << "/out/a.tar (3).png";
    // Dots in the folder part are ignored, so "/a.b/x" has no extension and the number goes at the
    // end.
    QTest::newRow("dots in the folder") << "/a.b/x" << 2 << "/a.b/x (2)";
    // A leading-dot name counts as having no extension, so the number follows ".png".
    QTest::newRow("leading dot") << "/out/.png" << 2 << "/out/.png (2)";
}

void TestPathsAndFiles::numberedOutputNames()
{
    QFETCH(QString, path);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(OutputNaming::numbered(path.toStdString(), n)), expected);
}

void TestPathsAndFiles::temporaryFolderCandidates()
{
    // HOME is saved because the last candidate is built from it and is changed below.
    const QByteArray home = qgetenv("HOME");
    qputenv("TEMP", "");  // set but empty: as if unset
    qputenv("TMPDIR", "/var/tmp");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    qputenv("HOME", "/home/someone");
    // With TEMP empty the list begins with TMPDIR, then /tmp, then XDG_RUNTIME_DIR, then the
    // program's folder under HOME/.cache.
    QCOMPARE(tempFolderCandidates(),
             QStringList({"/var/tmp", "/tmp", "/run/user/1000", "/home/someone/.cache/glyphpress"}));
    qputenv("TEMP", "/scratch");
    qunsetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // With TEMP set and the other two unset, TEMP leads and the runtime entry is dropped rather
    // than left empty.
    QCOMPARE(tempFolderCandidates(), QStringList({"/scratch", "/tmp", "/home/someone/.cache/glyphpress"}));
    qputenv("HOME", home);
    qunsetenv("TEMP");
}

void TestPathsAndFiles::firstTemporaryFolderThatServes()
{
    QTemporaryDir noexec, good;
    const QStringList candidates{"/no/such/folder", noexec.path(), good.path()};
    // noexec is faked: on this machine it would serve.
    auto usable = [&](const QString &f) { return f != noexec.path() && isUsableTempFolder(f); };
    // The real predicate rejects a folder that does not exist and accepts a freshly made temporary
    // one.
    QVERIFY(!isUsableTempFolder("/no/such/folder"));
    QVERIFY(isUsableTempFolder(good.path()));
    // Candidates are tried in order and the first one the predicate accepts is returned, past the
    // missing folder and the faked noexec one.
    QCOMPARE(chooseTempFolder(candidates, usable), good.path());
    try {
        // When no candidate is accepted, chooseTempFolder raises ErrPathNotFound instead of
        // returning a folder.
        chooseTempFolder({"/no/such/folder", noexec.path()}, usable);
        QFAIL("no folder serves, yet one was chosen");
    } catch (const ErrorRaised &e) {
        QCOMPARE(e.error().number, qint32(ErrPathNotFound));
    }
}

void TestPathsAndFiles::convertersFolderRemovedOnSignal()
{
    QTemporaryDir temp;
    // The forked children inherit this TEMP, and the parent expects the folder it names to be
    // empty after each child dies.
    qputenv("TEMP", temp.path().toLocal8Bit());
    // Each row: the batch's converter and the preferences' preview converter
    // written out at once, the second removed again (its slot free for the
    // third) before the signal.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ}) {
        // Each signal gets a new child, so files armed and killed in one round cannot carry over
        // into the next.
        const pid_t pid = ::fork();
        if (pid == 0) {
            using Armed = RemoveOnSignal::Armed;
            ConverterFile converter(Armed::BatchConverter), preview(Armed::PreviewConverter),
                another(Armed::PreviewConverter);
            converter.write("#!/bin/sh\n");
            preview.write("#!/bin/sh\n");
            preview.discard();
            another.write("#!/bin/sh\n");
            ::raise(sig);
            ::_exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // The child must end by the signal itself, not by exiting, so whatever removes the files
        // must still let the signal end the process.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), sig);
        // Hidden entries are listed too, so neither a dot-file nor a leftover folder escapes the
        // check.
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    qunsetenv("TEMP");
}

// Runs the suite with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestPathsAndFiles)
#include "TestPathsAndFiles.moc"
