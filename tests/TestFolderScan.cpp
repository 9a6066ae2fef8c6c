/*
 * Tests the folder walk behind adding files: FolderScan's breadth-first GetSubDirectories2016, its
 * GetFiles listing with case-insensitive patterns, and appendFolderTree, which adds matching files
 * to a FakeContext's rows. A lister passed to FolderScan lets tests refuse folders, count listings
 * or raise a stop request in the middle of a walk. The free helpers entersFolder, getAttributes,
 * HasInvalidChars, matchesPattern and listFolder are tested beside them. Each test gets a new
 * TempTree and settings cleared by SettingsSandbox, whose setUp runs once before all tests.
 */
#include "intake/FileAttributes.h"
#include "intake/FolderScan.h"
#include "intake/IntakeCommands.h"
#include "tests/support/FakeContext.h"
#include "tests/support/SettingsSandbox.h"
#include "tests/support/TempTree.h"
#include "util/AppError.h"
#include "util/NativePath.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glyphpress;

namespace {

// Where the commands run here report a failing step.
const QString kLocation = QStringLiteral("in TestFolderScan ");

} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void walkIsBreadthFirst();
    void folderWithoutSubfoldersLeavesTheList();
    void missingChosenFolderStays();
    void attributeRule_data();
    void attributeRule();
    void attributeWords_data();
    void attributeWords();
    void invalidNamesAreNotEntered();
    void unlistableFoldersRemovedSiblingsStay();
    void linkLoopListsEachFileOnce();
    void getFilesMatchesAnyCaseAndHiddenFiles();
    void patterns_data();
    void patterns();
    void unusualNamesSurviveUnchanged();
    void addAllShowsTheBusyPointerWhileScanning();
    void hostileTreeGivesOnlyRegularFilesUnderRealPaths();
    void linkToASiblingSharingTheNameIsFollowed();
    void unsearchableFolderGivesNoFiles();
    void virtualFileSystemsAreNotEntered();
    void closingStopsTheWalk();
    void userStopKeepsTheFilesListedSoFar();

private:
    QString make(const QString &relative) { return m_root->file(relative); }
    QString dir(const QString &relative) { return m_root->folder(relative); }
    std::unique_ptr<TempTree> m_root;
    // The root with a trailing slash, the form the walk uses for folders in its list.
    QString r() const { return m_root->path() + "/"; }
};

void TestFolderScan::initTestCase()
{
    SettingsSandbox::setUp();
}

void TestFolderScan::init()
{
    SettingsSandbox::clear();
    m_root = std::make_unique<TempTree>();
}

void TestFolderScan::walkIsBreadthFirst()
{
    dir("b/b1");
    dir("a/a1/a11");
    dir("a/a2");
    ScriptedPrompts prompts;
    FolderScan scan(prompts);
    QStringList folders{r()};
    // The list starts with the chosen folder and grows in place: each level's subfolders are
    // appended, in name order, after every folder of the level above.
    scan.GetSubDirectories2016(folders, true);
    QCOMPARE(folders, QStringList({r(), r() + "a/", r() + "b/", r() + "a/a1/", r() + "a/a2/", r() + "b/b1/",
                                   r() + "a/a1/a11/"}));
    // A walk without failures shows no prompt.
    QVERIFY(prompts.calls.isEmpty());
}

void TestFolderScan::folderWithoutSubfoldersLeavesTheList()
{
    make("only-a-file.txt");
    ScriptedPrompts prompts;
    FolderScan scan(prompts);
    QStringList folders{r()};
    scan.GetSubDirectories2016(folders, true);
    QCOMPARE(folders, QStringList({r()}));
}

void TestFolderScan::missingChosenFolderStays()
{
    ScriptedPrompts prompts;
    FolderScan scan(prompts);
    QStringList folders{r() + "missing/"};
    // A missing starting folder stays in the list and is not reported; GetFiles on it gives an
    // empty list.
    scan.GetSubDirectories2016(folders, true);
    QCOMPARE(folders, QStringList({r() + "missing/"}));
    QVERIFY(scan.GetFiles(r() + "missing", "*.*").isEmpty());
    QVERIFY(prompts.calls.isEmpty());
}

void TestFolderScan::attributeRule_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("entered");
    // Only the two non-root rows with words 22 and 1046 expect the folder skipped; the root is
    // entered whatever its word.
    QTest::newRow("hidden system folder") << false << 22 << false;
    QTest::newRow("the same with reparse point") << false << 1046 << false;
    QTest::newRow("root whatever its word") << true << 22 << true;
    QTest::newRow("only hidden") << false << 18 << true;
    QTest::newRow("hidden system archive") << false << 54 << true;
    QTest::newRow("plain folder") << false << 16 << true;
}

void TestFolderScan::attributeRule()
{
    QFETCH(bool, root);
    QFETCH(int, word);
    QFETCH(bool, entered);
    QCOMPARE(entersFolder(root, word), entered);
}

namespace {

// Makes one entry in a tree and returns its path.
using MakeEntry = std::function<QString(const TempTree &)>;

QString readOnly(const QString &path)
{
    ::chmod(encodePath(path).constData(), 0444);
    // Returns the path so it can end a MakeEntry lambda.
    return path;
}

// Returns the link's own path, so the word checked belongs to the link entry, not its target.
QString linkTo(const TempTree &tree, const QString &target, const QString &name)
{
    QFile::link(target, tree.at(name));
    return tree.at(name);
}

} // namespace

// Registers the function type so QTest can hold it in a data column.
Q_DECLARE_METATYPE(MakeEntry)

void TestFolderScan::attributeWords_data()
{
    QTest::addColumn<MakeEntry>("make");
    QTest::addColumn<int>("word");
    QTest::newRow("file") << MakeEntry([](const TempTree &t) { return t.file("file"); }) << 32;
    QTest::newRow("read-only file") << MakeEntry([](const TempTree &t) { return readOnly(t.file("ro")); }) << 33;
    QTest::newRow("writable dot-file") << MakeEntry([](const TempTree &t) { return t.file(".dot"); }) << 34;
    QTest::newRow("read-only dot-file") << MakeEntry([](const TempTree &t) { return readOnly(t.file(".ro")); })
                                        << 35;
    QTest::newRow("folder") << MakeEntry([](const TempTree &t) { return t.folder("folder"); }) << 16;
    QTest::newRow("hidden folder") << MakeEntry([](const TempTree &t) { return t.folder(".folder"); }) << 18;
    QTest::newRow("link to file")
        << MakeEntry([](const TempTree &t) { return linkTo(t, t.file("target.txt"), "linkfile"); }) << 1056;
    QTest::newRow("link to folder")
        << MakeEntry([](const TempTree &t) { return linkTo(t, t.folder("targetdir"), "linkdir"); }) << 1040;
}

void TestFolderScan::attributeWords()
{
    QFETCH(MakeEntry, make);
    QFETCH(int, word);
    // The entry is made here rather than in the data function, which runs before init has created
    // the tree.
    QCOMPARE(getAttributes(make(*m_root)), word);
}

void TestFolderScan::invalidNamesAreNotEntered()
{
    // A C0 control, DEL and a C1 control each name a folder holding a file, so the folders exist
    // yet must not be entered.
    for (const QString &bad : {QStringLiteral("ctl\x01name"), QStringLiteral("del\x7fname"), QStringLiteral("c1\u0085x")})
        make(bad + "/inside.txt");
    make(QStringLiteral("\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430/ok.txt"));
    make(QStringLiteral("\u6F22\u5B57/ok.txt"));
    ScriptedPrompts prompts;
    FolderScan scan(prompts);
    QStringList folders{r()};
    scan.GetSubDirectories2016(folders, true);
    QCOMPARE(folders.size(), 3);  // the chosen folder, Cyrillic and CJK
    QVERIFY(folders.contains(r() + QStringLiteral("\u6F22\u5B57/")));
    // A question mark makes a name invalid, while accents, a no-break space, a tilde and CJK do
    // not; an empty name is valid.
    QVERIFY(HasInvalidChars("what?"));
    QVERIFY(!HasInvalidChars(QStringLiteral("caf\u00e9 \u00a0 ~ \u6F22")));
    QVERIFY(!HasInvalidChars(QString()));
}

void TestFolderScan::unlistableFoldersRemovedSiblingsStay()
{
    dir("a/a1");
    dir("b/b1");
    dir("c");
    dir("d/d1");
    // A listing seam: "b" is refused for permission, "d" has vanished.
    auto lister = [&](const QString &folder, std::vector<DirectoryEntry> &entries, bool foldersOnly) {
        if (folder == r() + "b/")
            return OptionalError(AppError::fromNumber(ErrPermissionDenied));
        if (folder == r() + "d/")
            return OptionalError(AppError::fromNumber(ErrFileNotFound));
        // Every other folder is listed for real.
        return listFolder(folder, entries, foldersOnly);
    };
    ScriptedPrompts prompts;
    FolderScan scan(prompts, lister);
    QStringList folders{r()};
    scan.GetSubDirectories2016(folders, true);
    // The refused and the vanished folder drop out of the list without a report, their subfolders
    // are never found, and the walk goes on with their siblings.
    QCOMPARE(folders, QStringList({r(), r() + "a/", r() + "c/", r() + "a/a1/"}));
    QVERIFY(prompts.calls.isEmpty());  // no report for either
}

void TestFolderScan::linkLoopListsEachFileOnce()
{
    make("top.txt");
    make("a/inner.txt");
    // Two loops: a link from a back to the root and a link from a to itself.
    QVERIFY(QFile::link(r(), r() + "a/back-to-top"));
    QVERIFY(QFile::link(r() + "a", r() + "a/self"));
    FakeContext fx;
    FolderScan scan(fx.prompts);
    appendFolderTree(fx.context, scan, m_root->path(), "*.txt", WalkFailures::reportedAt(kLocation));
    // Each file appears once despite the loops, the root's files before those of its subfolder.
    QCOMPARE(fx.rows, QStringList({r() + "top.txt", r() + "a/inner.txt"}));
}

void TestFolderScan::getFilesMatchesAnyCaseAndHiddenFiles()
{
    make("a.txt");
    make("b.TXT");
    make("c.Txt");
    make("d.doc");
    make(".hidden.txt");
    dir("folder.txt");
    ScriptedPrompts prompts;
    FolderScan scan(prompts);
    // Matching ignores case and includes dot-files, leaves out the folder named folder.txt, and
    // gives bare names sorted.
    QCOMPARE(scan.GetFiles(m_root->path(), "*.txt"), QStringList({".hidden.txt", "a.txt", "b.TXT", "c.Txt"}));
    QCOMPARE(scan.GetFiles(r(), "*.*").size(), 5);  // with or without a trailing "/"
    QVERIFY(scan.GetFiles(r(), "*.png").isEmpty());
}

void TestFolderScan::patterns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    // "*.*" matches a name with no dot; a pattern must match the whole name, "?" takes exactly one
    // character and "*" may span dots.
    QTest::newRow("*.* without a dot") << "README" << "*.*" << true;
    QTest::newRow("extension any case") << "NOTES.TxT" << "*.txt" << true;
    QTest::newRow("other extension") << "notes.txt.bak" << "*.txt" << false;
    QTest::newRow("question mark") << "a1.log" << "a?.log" << true;
    QTest::newRow("question mark needs one") << "a.log" << "a?.log" << false;
    QTest::newRow("star in the middle") << "report-2026.csv" << "rep*26.c*" << true;
    // Case is ignored beyond ASCII too.
    QTest::newRow("non-ASCII case") << QStringLiteral("\u00c9T\u00c9.TXT") << QStringLiteral("\u00e9t\u00e9.txt") << true;
}

void TestFolderScan::patterns()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(matchesPattern(name, pattern), match);
}

void TestFolderScan::unusualNamesSurviveUnchanged()
{
    // Raw byte names, one holding a newline and one with a byte that is not valid UTF-8, inside a
    // folder whose own name has such a byte.
    const QList<QByteArray> names = {"with space.txt", "-leading.txt", "new\nline.txt", "latin1-\xe9t\xe9.txt",
                                     "\xe6\xbc\xa2\xe5\xad\x97.txt"};
    const QByteArray base = encodePath(r()) + "sub\xe9/";
    QVERIFY(::mkdir(base.constData(), 0755) == 0);
    for (const QByteArray &n : names) {
        // Files are made through open so the bytes reach the file system exactly as written.
        const int fd = ::open((base + n).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    FakeContext fx;
    FolderScan scan(fx.prompts);
    appendFolderTree(fx.context, scan, m_root->path(), "*", WalkFailures::reportedAt(kLocation));
    QCOMPARE(fx.rows.size(), names.size());
    QList<QByteArray> back;
    for (const QString &row : fx.rows) {
        // encodePath must turn each row back into the original bytes, which stat then finds.
        QByteArray bytes = encodePath(row);
        struct stat st;
        QVERIFY2(::stat(bytes.constData(), &st) == 0, bytes.constData());
        QVERIFY(bytes.startsWith(base));
        back << bytes.mid(base.size());
    }
    // Compared after sorting, since the order of the walk is not what this test checks.
    QList<QByteArray> sortedNames = names, sortedBack = back;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(sortedBack.begin(), sortedBack.end());
    QCOMPARE(sortedBack, sortedNames);
}

void TestFolderScan::addAllShowsTheBusyPointerWhileScanning()
{
    make("a.txt");
    FakeContext fx;
    // The scripted answers go to the extension prompt first, then to the folder prompt.
    fx.prompts.inputs << "txt" << m_root->path();
    addAllFilesOfExtension(fx.context, kLocation);
    // The busy pointer is set once and cleared once.
    QCOMPARE(fx.busy, QList<bool>({true, false}));
    QCOMPARE(fx.rows, QStringList({r() + "a.txt"}));
    // Cancelled at the folder picker: the pointer is never touched.
    FakeContext cancelled;
    cancelled.prompts.inputs << "txt";
    addAllFilesOfExtension(cancelled.context, kLocation);
    QVERIFY(cancelled.busy.isEmpty());
}

void TestFolderScan::hostileTreeGivesOnlyRegularFilesUnderRealPaths()
{
    make("top.txt");
    make("a/deep/inner.txt");
    TempTree outside;
    outside.file("outer.txt");
    // A fifo and a socket named like text files must not be listed, since only regular files
    // count.
    QVERIFY(m_root->fifo("pipe.txt"));
    QVERIFY(m_root->socket("sock.txt"));
    QVERIFY(QFile::link(r() + "top.txt", r() + "linked.txt"));     // a link to a regular file counts
    QVERIFY(QFile::link(r() + "missing.txt", r() + "dangling.txt"));
    QVERIFY(QFile::link(r() + "a/deep", r() + "b"));                 // into the tree: not followed
    QVERIFY(QFile::link(outside.path(), r() + "out"));               // out of it: followed once
    QVERIFY(QFile::link(outside.path(), r() + "out-again"));

    FakeContext fx;
    FolderScan scan(fx.prompts);
    appendFolderTree(fx.context, scan, m_root->path(), "*.txt", WalkFailures::reportedAt(kLocation));
    // Expected: the link to a regular file kept; the dangling link, fifo and socket left out; b
    // not followed, so inner.txt appears once under its real path; the outside folder reached
    // through out only, not again through out-again.
    QCOMPARE(fx.rows, QStringList({r() + "linked.txt", r() + "top.txt", r() + "out/outer.txt", r() + "a/deep/inner.txt"}));
    // GetFiles on the root lists just the two regular names, the link to a file counting as one.
    QCOMPARE(scan.GetFiles(r(), "*"), QStringList({"linked.txt", "top.txt"}));
}

void TestFolderScan::linkToASiblingSharingTheNameIsFollowed()
{
    // "docs" holds a link to its sibling "docs-old": outside the chosen
    // folder though its path starts with the chosen one's text.
    make("docs/new.txt");
    make("docs-old/old.txt");
    QVERIFY(QFile::link(r() + "docs-old", r() + "docs/old"));
    FakeContext fx;
    FolderScan scan(fx.prompts);
    // Whether a link stays inside the chosen folder must be judged by whole path parts, not by
    // text prefix, so docs-old counts as outside and its link is followed.
    appendFolderTree(fx.context, scan, r() + "docs", "*.txt", WalkFailures::reportedAt(kLocation));
    QCOMPARE(fx.rows, QStringList({r() + "docs/new.txt", r() + "docs/old/old.txt"}));
}

namespace {

// Runs a check as the unprivileged user nobody when the suite runs as root
// (permissions stop nothing for root); otherwise as the user running it.
bool asUnprivileged(const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check();
    // The child drops its groups, then its group and then its user, in that order, since once the
    // user id is dropped the group can no longer be changed.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Any fork failure, abnormal end or nonzero exit counts as a failed check.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void TestFolderScan::unsearchableFolderGivesNoFiles()
{
    make("open/seen.txt");
    make("closed/unseen.txt");
    // The root and open folder need search permission so the unprivileged user can reach them.
    QVERIFY(::chmod(encodePath(m_root->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(encodePath(r() + "open").constData(), 0755) == 0);
    QVERIFY(::chmod(encodePath(r() + "closed").constData(), 0644) == 0);  // may be read, not searched
    const QString root = r();
    QVERIFY(asUnprivileged([&] {
        ScriptedPrompts prompts;
        FolderScan scan(prompts);
        // The check runs in the child when run as root, so it builds its own prompts and scan.
        return scan.GetFiles(root + "open", "*") == QStringList{"seen.txt"}
               && scan.GetFiles(root + "closed", "*").isEmpty();
    }));
    QVERIFY(::chmod(encodePath(r() + "closed").constData(), 0755) == 0);  // so the tree can be removed
}

void TestFolderScan::virtualFileSystemsAreNotEntered()
{
    std::vector<DirectoryEntry> entries;
    // listFolder returns an optional error; for /proc it returns none and lists nothing, so the
    // folder is passed over silently.
    QVERIFY(!listFolder("/proc", entries, false));
    QVERIFY(entries.empty());
    ScriptedPrompts prompts;
    FolderScan scan(prompts);
    QVERIFY(QFile::exists("/proc/self/status"));
    // The file exists, yet nothing under /proc/self is listed.
    QVERIFY(scan.GetFiles("/proc/self", "*").isEmpty());
    QStringList folders{"/proc/"};
    scan.GetSubDirectories2016(folders, true);
    QCOMPARE(folders, QStringList({"/proc/"}));
    // An ordinary folder still lists.
    make("plain.txt");
    // entries was empty after the call above and now holds the single file.
    QVERIFY(!listFolder(m_root->path(), entries, false));
    QCOMPARE(entries.size(), size_t(1));
}

void TestFolderScan::closingStopsTheWalk()
{
    for (int i = 0; i < 30; ++i)
        make(QStringLiteral("d%1/e/f.txt").arg(i));
    int listed = 0;
    auto lister = [&](const QString &folder, std::vector<DirectoryEntry> &entries, bool foldersOnly) {
        ++listed;
        return listFolder(folder, entries, foldersOnly);
    };
    FakeContext fx;
    FolderScan scan(fx.prompts, lister);
    // The zero-delay timer fires only once the walk yields to the event loop; the close request
    // then stops it before any folder is listed.
    QTimer::singleShot(0, [&] { fx.stop.requestClose(); });  // during the walk's first yield
    appendFolderTree(fx.context, scan, m_root->path(), "*.txt", WalkFailures::reportedAt(kLocation));
    QVERIFY(fx.rows.isEmpty());
    // listed counts every lister call, so zero means the walk stopped before its first listing.
    QCOMPARE(listed, 0);
    // Not closing: the same walk lists every folder.
    FakeContext open;
    FolderScan full(open.prompts, lister);
    appendFolderTree(open.context, full, m_root->path(), "*.txt", WalkFailures::reportedAt(kLocation));
    // One file at the bottom of each of the thirty folder chains.
    QCOMPARE(open.rows.size(), 30);
}

void TestFolderScan::userStopKeepsTheFilesListedSoFar()
{
    for (int i = 0; i < 5; ++i)
        make(QStringLiteral("d%1/f.txt").arg(i));
    FakeContext fx;
    StopRequest::Running running(fx.stop);
    // The user stops while the third folder's files are listed.
    int filesListed = 0;
    auto lister = [&](const QString &folder, std::vector<DirectoryEntry> &entries, bool foldersOnly) {
        // Only file listings are counted: the root's is the first, d0's the second and d1's the
        // third, and the stop is raised during d1's.
        if (!foldersOnly && ++filesListed == 3)
            fx.stop.requestByUser();
        return listFolder(folder, entries, foldersOnly);
    };
    FolderScan scan(fx.prompts, lister);
    // d1's files are still added: the stop takes effect after the listing that raised it, and no
    // folder after it is listed.
    appendFolderTree(fx.context, scan, m_root->path(), "*.txt", WalkFailures::reportedAt(kLocation));
    // The root, d0 and d1 were listed (the root holds no text).
    QCOMPARE(fx.rows, QStringList({m_root->path() + "/d0/f.txt", m_root->path() + "/d1/f.txt"}));
    QCOMPARE(filesListed, 3);
}

QTEST_GUILESS_MAIN(TestFolderScan)
#include "TestFolderScan.moc"
