/*
 * Exercises the on-disk face cache that records which font file and face index serve as the
 * primary face, and which face, or none, serves each fallback character. Tests store and load
 * CacheEntry values directly, change one dependency at a time and expect load to give nothing,
 * feed damaged files, and start the converter at RASTERLINE_PATH as separate processes to compare
 * pictures drawn with and without the cache. init gives each test its own TempTree and points
 * XDG_CACHE_HOME into it, so defaultPath resolves inside the tree; tests that start processes pass
 * the cache home through the process environment instead.
 */
#include "renderer/draw/FaceCache.h"
#include "renderer/draw/FontSet.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

using rasterline::CacheEntry;
using rasterline::CachedFace;
using rasterline::FaceCache;

// The face cache: used only while what it depends on is unchanged, never a
// reason for a different picture or a failure.
class TestFaceCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void rememberedWhileNothingChanges();
    void entryServesOnlyItsSizeAndResolution();
    void changesMakeItUnused_data();
    void changesMakeItUnused();
    void damagedCacheIsIgnored_data();
    void damagedCacheIsIgnored();
    void unwritableCacheChangesNothing();
    void sameImagesWithAndWithoutTheCache();
    void firstEntryServesTheNextRun();
    void fontInstalledOrReconfiguredIsSeen();
    void concurrentRunsShareOneCache();
    void configurationBlindSpotsAreSeen_data();
    void configurationBlindSpotsAreSeen();

private:
    // Result of one converter process: its exit status, or -1 when it timed out, and the bytes of
    // the output file, empty when none was read.
    struct Run {
        int status;
        QByteArray png;
        // The picture the PNG holds. Separate runs are compared by picture:
        // the deflate library may encode the same pixels differently from
        // one process to the next.
        QImage picture() const { return QImage::fromData(png, "PNG"); }
    };
    Run convert(const QString &text, const QProcessEnvironment &env, const QString &workingFolder = QString());

    // Recreated in init for every test, so each test writes its files and its cache into a tree of
    // its own.
    std::unique_ptr<TempTree> m_tree;
    QString at(const QString &relative) const { return m_tree->at(relative); }
    QString write(const QString &relative, const QByteArray &content) const { return m_tree->file(relative, content); }
};

namespace {

// Builds an entry whose primary face is file at index, with the other members left empty and the
// dependency lines computed for deps at this moment, before any change a test then makes.
CacheEntry entryFor(const QString &file, int index, const std::vector<std::string> &deps)
{
    return CacheEntry{{file.toStdString(), index}, {}, FaceCache::dependencyLines(deps), {}};
}

// Moves a path's times a minute into the past, as an edit long ago would have.
void ageBy(const QString &path, int seconds)
{
    // Access and modification times move by the same amount; a negative count moves them into the
    // future instead.
    struct stat st;
    // Every caller made the path just before, so a failed stat ends the whole run.
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    struct utimbuf times{st.st_atime - seconds, st.st_mtime - seconds};
    ::utime(path.toLocal8Bit().constData(), &times);
}

} // namespace

void TestFaceCache::init()
{
    m_tree = std::make_unique<TempTree>();
    // defaultPath reads this variable, so the cache file lands inside the test's tree.
    qputenv("XDG_CACHE_HOME", at("cache").toLocal8Bit());
}

void TestFaceCache::rememberedWhileNothingChanges()
{
    write("fonts/face.ttf", "face");
    write("conf/fonts.conf", "<fontconfig/>");
    const FaceCache cache(FaceCache::defaultPath());
    QCOMPARE(QString::fromStdString(FaceCache::defaultPath()), at("cache/glyphpress/rasterline-face"));
    // A fresh tree has no cache file, so load gives nothing before the first store.
    QVERIFY(!cache.load());
    // The dependencies mix a font file, a configuration file, its folder and a path that does not
    // exist; the absent path is recorded as well.
    const std::vector<std::string> deps{at("fonts/face.ttf").toStdString(), at("conf/fonts.conf").toStdString(),
                                        at("conf").toStdString(), at("not-there").toStdString()};
    CacheEntry entry = entryFor(at("fonts/face.ttf"), 1, deps);
    entry.fallbacks[0x6F22] = CachedFace{at("fonts/cjk.ttc").toStdString(), 2};
    entry.fallbacks[0x10FFFF] = std::nullopt;  // no face has it
    // store reports success only when the entry was written.
    QVERIFY(cache.store(entry));
    const auto loaded = cache.load();
    QVERIFY(loaded);
    QCOMPARE(QString::fromStdString(loaded->primary.file), at("fonts/face.ttf"));
    QCOMPARE(loaded->primary.index, 1);
    // Both fallbacks come back, the character with no face among them: a null fallback is
    // remembered, not dropped.
    QCOMPARE(loaded->fallbacks.size(), std::size_t(2));
    QVERIFY(loaded->fallbacks.at(0x6F22));
    QCOMPARE(QString::fromStdString(loaded->fallbacks.at(0x6F22)->file), at("fonts/cjk.ttc"));
    QCOMPARE(loaded->fallbacks.at(0x6F22)->index, 2);
    QVERIFY(!loaded->fallbacks.at(0x10FFFF));
    // The entry was written whole, with no temporary file left beside it.
    QCOMPARE(QDir(at("cache/glyphpress")).entryList(QDir::Files | QDir::Hidden), QStringList({"rasterline-face"}));
}

void TestFaceCache::entryServesOnlyItsSizeAndResolution()
{
    // An entry made for another resolution is no entry for the defaults,
    // and the reverse; the defaults keep the key they always had.
    write("fonts/face.ttf", "face");
    const std::vector<std::string> deps{at("fonts/face.ttf").toStdString()};
    const FaceCache plain(FaceCache::defaultPath());
    // The extra text gives this cache a key of its own over the same file, so the two instances
    // share one path but not one entry.
    const FaceCache larger(FaceCache::defaultPath(), "size=10\tdpi=192\t");
    // With no extra text the key is environmentKey alone.
    QCOMPARE(plain.key(), FaceCache::environmentKey());
    QVERIFY(larger.store(entryFor(at("fonts/face.ttf"), 0, deps)));
    QVERIFY(larger.load());
    QVERIFY(!plain.load());
    // Storing under the default key replaces the single entry in the file, so the larger key then
    // loads nothing.
    QVERIFY(plain.store(entryFor(at("fonts/face.ttf"), 0, deps)));
    QVERIFY(plain.load());
    QVERIFY(!larger.load());
}

void TestFaceCache::changesMakeItUnused_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("face file touched") << "touch-face";
    QTest::newRow("face file replaced") << "replace-face";
    QTest::newRow("configuration file edited") << "edit-config";
    QTest::newRow("font folder gains a file") << "install-font";
    QTest::newRow("a missing configuration appears") << "new-config";
    QTest::newRow("the locale changes") << "locale";
}

void TestFaceCache::changesMakeItUnused()
{
    QFETCH(QString, change);
    write("fonts/face.ttf", "face");
    write("conf/fonts.conf", "<fontconfig/>");
    // Times are set a minute back so a rewrite made within the same second still carries a time
    // other than the one recorded.
    for (const QString &p : {at("fonts/face.ttf"), at("fonts"), at("conf/fonts.conf")})
        ageBy(p, 60);
    const FaceCache cache(FaceCache::defaultPath());
    // user/fonts.conf does not exist yet; only the "new-config" row creates it.
    const std::vector<std::string> deps{at("fonts/face.ttf").toStdString(), at("fonts").toStdString(),
                                        at("conf/fonts.conf").toStdString(), at("user/fonts.conf").toStdString()};
    // LANG as it was, however the test ends.
    const auto restoreLang = qScopeGuard([set = qEnvironmentVariableIsSet("LANG"), lang = qgetenv("LANG")] {
        if (set)
            qputenv("LANG", lang);
        else
            qunsetenv("LANG");
    });
    // The entry must load before the change, so the final failed load can only come from that
    // change.
    QVERIFY(cache.store(entryFor(at("fonts/face.ttf"), 0, deps)));
    QVERIFY(cache.load());
    if (change == "touch-face") {
        // Thirty seconds into the future: a different time with unchanged content and size.
        ageBy(at("fonts/face.ttf"), -30);
    } else if (change == "replace-face") {
        write("fonts/new.ttf", "fac2");  // same size, another file
        // rename puts another file at the same path, its content the same size as before, so size
        // alone would not reveal the change.
        QVERIFY(::rename(at("fonts/new.ttf").toLocal8Bit().constData(), at("fonts/face.ttf").toLocal8Bit().constData()) == 0);
    } else if (change == "edit-config") {
        write("conf/fonts.conf", "<fontconfig><dir>/x</dir></fontconfig>");
    } else if (change == "install-font") {
        // Only the fonts folder, itself a dependency, changes; no listed file is touched.
        write("fonts/other.ttf", "other");
    } else if (change == "new-config") {
        write("user/fonts.conf", "<fontconfig/>");
    } else if (change == "locale") {
        // Here no file changes, only the environment.
        qputenv("LANG", "ja_JP.UTF-8");
    }
    // Every row expects the stored entry refused after its single change.
    QVERIFY(!cache.load());
}

void TestFaceCache::damagedCacheIsIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // The explicit length keeps the embedded zero byte, which would otherwise end the array.
    QTest::newRow("garbage") << QByteArray("\x89\x00garbage\nface 0\t/nowhere\n", 25);
    QTest::newRow("another version") << QByteArray("rasterline face cache 0\n");
    // "folder" and "cut" are markers for the test body, not content to write.
    QTest::newRow("folder instead of a file") << QByteArray("folder");
    QTest::newRow("cut short") << QByteArray("cut");
}

void TestFaceCache::damagedCacheIsIgnored()
{
    QFETCH(QByteArray, content);
    const QString path = QString::fromStdString(FaceCache::defaultPath());
    if (content == "cut") {
        // A whole entry from a real run, then cut in the middle of a line.
        rasterline::FontSet fonts;
        // Opening a FontSet with no cache yet writes the entry this row then damages.
        QVERIFY(fonts.open());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray whole = f.readAll();
        QVERIFY(whole.endsWith("\n"));
        // Dropping three bytes removes the final newline and two characters before it, leaving the
        // last line unfinished.
        QVERIFY(f.resize(whole.size() - 3));
    } else if (content == "folder") {
        // A folder stands where the file belongs: load fails, and no later store can replace it,
        // so the follow-up check below skips this row.
        QVERIFY(QDir().mkpath(path));
    } else {
        write("cache/glyphpress/rasterline-face", content);
    }
    QVERIFY(!FaceCache(path.toStdString()).load());
    // The converter resolves the face afresh, as without a cache.
    rasterline::FontSet fonts;
    QVERIFY(fonts.open());
    // The damaged content was not used; the face was resolved afresh.
    QVERIFY(!fonts.openedFromCache());
    QVERIFY(fonts.cellWidth() > 0);
    if (content != "folder") {  // and leaves a sound entry for the next run
        rasterline::FontSet again;
        QVERIFY(again.open());
        // The second FontSet finds the entry the first one wrote over the damaged file.
        QVERIFY(again.openedFromCache());
        QCOMPARE(again.primaryFile(), fonts.primaryFile());
    }
}

void TestFaceCache::unwritableCacheChangesNothing()
{
    write("a-file", "not a folder");
    qputenv("XDG_CACHE_HOME", at("a-file").toLocal8Bit());  // the cache's folder cannot be made
    rasterline::FontSet fonts;
    QVERIFY(fonts.open());
    QVERIFY(!fonts.openedFromCache());
    // store returns false when the cache's folder cannot be made.
    QVERIFY(!FaceCache(FaceCache::defaultPath()).store(entryFor("/x.ttf", 0, {})));
    qputenv("XDG_CACHE_HOME", "relative/path");  // not absolute: XDG says ignore it
    // defaultPath then falls back to the .cache folder under HOME.
    QCOMPARE(QString::fromStdString(FaceCache::defaultPath()), QString::fromLocal8Bit(qgetenv("HOME")) + "/.cache/glyphpress/rasterline-face");
    qputenv("XDG_CACHE_HOME", at("a-file").toLocal8Bit());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A run whose cache cannot be written still exits 0 and writes a picture.
    const Run run = convert("no cache to write\n", env);
    QCOMPARE(run.status, 0);
    env.insert("XDG_CACHE_HOME", at("cache"));
    // A second run with a writable cache must draw the same picture, so the unwritable cache
    // changed nothing in the output.
    const Run cached = convert("no cache to write\n", env);
    QVERIFY(!run.picture().isNull());
    QCOMPARE(cached.picture(), run.picture());
}

// Writes text to a numbered input file, runs the converter on it and reads the PNG back. The
// static counter gives each call in this process new file names, so no run reads another's output;
// an empty workingFolder leaves the child in the test's own working directory.
TestFaceCache::Run TestFaceCache::convert(const QString &text, const QProcessEnvironment &env,
                                          const QString &workingFolder)
{
    static int n = 0;
    const QString in = write(QStringLiteral("in%1.txt").arg(++n), text.toUtf8());
    const QString out = at(QStringLiteral("out%1.png").arg(n));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingFolder);
    p.start(RASTERLINE_PATH, {in, out});
    // A run that is still going after 60 seconds gives status -1 and no bytes.
    if (!p.waitForFinished(60000))
        return {-1, {}};
    // A missing output file leaves the bytes empty, which picture turns into a null image.
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    return {p.exitCode(), f.readAll()};
}

void TestFaceCache::sameImagesWithAndWithoutTheCache()
{
    QFile languages(TESTS_SOURCE_DIR "/../samples/Samples/Languages.txt");
    QVERIFY(languages.open(QIODevice::ReadOnly));
    // From one short line to a multilingual sample, so fallback faces are exercised as well as the
    // primary face.
    const QStringList texts{"one line\n", "tabs\tand\ttext\nsecond line\n", QString::fromUtf8(languages.readAll())};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", at("cache"));
    const QString cacheFile = at("cache/glyphpress/rasterline-face");
    for (const QString &text : texts) {
        // Removing the file makes each text's first run resolve its faces afresh and write the
        // cache.
        QFile::remove(cacheFile);
        const Run cold = convert(text, env);
        QCOMPARE(cold.status, 0);
        QVERIFY(QFile::exists(cacheFile));
        const Run warm = convert(text, env);
        QCOMPARE(warm.status, 0);
        QVERIFY(!warm.picture().isNull());
        QVERIFY(warm.picture() == cold.picture());  // pixel for pixel
        // Characters the primary face lacks have their fallback remembered.
        const auto entry = FaceCache(cacheFile.toStdString()).load();
        QVERIFY(entry);
        // That fallback character is recorded exactly when the text contains it.
        QCOMPARE(entry->fallbacks.count(0x65E5) == 1, text.contains(QChar(0x65E5)));
    }
}

void TestFaceCache::firstEntryServesTheNextRun()
{
    // The cache home does not exist yet: the first run makes it, and what it
    // remembers must still hold for the next run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", at("fresh"));
    const QByteArray cacheFile = at("fresh/glyphpress/rasterline-face").toLocal8Bit();
    // Pairs the cache file's inode with its status-change time in nanoseconds, or -1 twice when
    // the file is missing; replacing or rewriting the file changes one of the two.
    auto identity = [&] {
        struct stat st {};
        if (::stat(cacheFile.constData(), &st) != 0)
            return std::pair<qint64, qint64>(-1, -1);
        return std::pair<qint64, qint64>(st.st_ino, st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec);
    };
    QCOMPARE(convert("first run\n", env).status, 0);
    const auto learned = identity();
    QVERIFY(learned.first != -1);
    QCOMPARE(convert("next run\n", env).status, 0);
    // The same identity after the second run shows the first run's entry was used and not written
    // again.
    QVERIFY2(identity() == learned, "the next run learned the face again instead of using the cache");
}

void TestFaceCache::fontInstalledOrReconfiguredIsSeen()
{
    // A fontconfig set-up of the test's own: "Lucida Console" prefers
    // Liberation Mono, which is not installed at first.
    const QString fonts = at("fonts"), conf = at("fonts.conf");
    QVERIFY(QDir().mkpath(fonts));
    // Only this face is installed at first, so the preferred family resolves to it.
    QVERIFY(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", fonts + "/DejaVuSansMono.ttf"));
    auto configure = [&](bool preferLiberation) {
        const QString alias = preferLiberation ? "<alias><family>Lucida Console</family><prefer><family>Liberation Mono"
                                                 "</family></prefer></alias>"
                                               : QString();
        // The configuration names the tree's own font folder and fontconfig cache folder, so the
        // faces seen are those copied into the tree.
        write("fonts.conf", ("<?xml version=\"1.0\"?><fontconfig><dir>" + fonts + "</dir><cachedir>" + at("fccache")
                             + "</cachedir>" + alias + "</fontconfig>")
                                .toUtf8());
    };
    configure(true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", conf);
    env.insert("XDG_CACHE_HOME", at("cache"));
    QString text;
    for (int i = 0; i < 10; ++i)
        text += "line " + QString::number(i) + "\n";
    // Picture height tells the faces apart, since the two draw lines of different heights; -1
    // marks a failed run.
    auto height = [&] {
        const Run run = convert(text, env);
        return run.status == 0 ? run.picture().height() : -1;
    };
    const int dejavu = height();
    QCOMPARE(height(), dejavu);  // from the cache, the same face
    QVERIFY(QFile::copy("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
                        fonts + "/LiberationMono-Regular.ttf"));
    // Installing the preferred face adds a file to the font folder, so the cached choice must give
    // way to the new face.
    const int liberation = height();
    QVERIFY2(liberation != dejavu && liberation > 0, "the font installed since was not seen");
    // Dropping the preference rewrites the configuration file; the next conversion must return to
    // the first face.
    configure(false);
    QCOMPARE(height(), dejavu);  // reconfigured: seen at the next conversion
}

void TestFaceCache::concurrentRunsShareOneCache()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", at("cache"));
    write("many.txt", "many at once\n");
    std::vector<std::unique_ptr<QProcess>> runs;
    // All eight start before any is waited on, so their reads and writes of the one cache file
    // overlap.
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(RASTERLINE_PATH, {at("many.txt"), at(QStringLiteral("many%1.png").arg(i))});
        runs.push_back(std::move(p));
    }
    // The same face draws the same pixels (compared as pictures, see Run).
    QImage first;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QVERIFY(runs[i]->waitForFinished(60000));
        QCOMPARE(runs[i]->exitCode(), 0);
        const QImage picture(at(QStringLiteral("many%1.png").arg(i)), "PNG");
        QVERIFY(!picture.isNull());
        if (first.isNull())
            first = picture;
        QVERIFY(picture == first);
    }
    // After the overlapping runs the cache still loads, and no temporary file is left beside it.
    QVERIFY(FaceCache(at("cache/glyphpress/rasterline-face").toStdString()).load());
    QCOMPARE(QDir(at("cache/glyphpress")).entryList(QDir::Files | QDir::Hidden), QStringList({"rasterline-face"}));
}

void TestFaceCache::configurationBlindSpotsAreSeen_data()
{
    QTest::addColumn<bool>("workingFolder");
    QTest::newRow("a font folder taken from the working folder") << true;
    QTest::newRow("a missing include that appears later") << false;
}

void TestFaceCache::configurationBlindSpotsAreSeen()
{
    // "Lucida Console" falls back to DejaVu Sans Mono unless something
    // prefers Liberation Mono, which draws lines of another height.
    QFETCH(bool, workingFolder);
    const QString dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const QString liberation = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
    const QString preferLiberation = "<alias><family>Lucida Console</family><prefer><family>Liberation Mono"
                                     "</family></prefer></alias>";
    const QString conf = at("conf/fonts.conf");  // a folder of its own: runs write beside the tree's files
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", conf);
    env.insert("XDG_CACHE_HOME", at("cache"));
    // Shared by both rows: fontconfig's cache inside the tree and a default that resolves the
    // family to the first face when nothing prefers the other.
    const QString common = "<cachedir>" + at("fc/cache") + "</cachedir><alias><family>Lucida Console</family>"
                           "<default><family>DejaVu Sans Mono</family></default></alias>";
    QVERIFY(QDir().mkpath(at("a/fonts")) && QDir().mkpath(at("b/fonts")) && QDir().mkpath(at("fonts")));
    QString extra;
    // prefix="cwd" makes the fonts folder relative to each run's working directory, so one
    // configuration file sees different fonts from a and from b.
    if (workingFolder) {
        // Each working folder has fonts of its own; b also has Liberation.
        write("conf/fonts.conf", ("<?xml version=\"1.0\"?><fontconfig><dir prefix=\"cwd\">fonts</dir>"
                                  + preferLiberation + common + "</fontconfig>")
                                     .toUtf8());
        QVERIFY(QFile::copy(dejavu, at("a/fonts/DejaVuSansMono.ttf")));
        QVERIFY(QFile::copy(dejavu, at("b/fonts/DejaVuSansMono.ttf")));
        QVERIFY(QFile::copy(liberation, at("b/fonts/LiberationMono-Regular.ttf")));
    } else {
        // The preference sits in a file, in a folder nothing else names, that
        // the configuration includes only if it is there.
        extra = at("later/extra.conf");
        // ignore_missing lets the configuration load while extra.conf is still absent.
        write("conf/fonts.conf",
              ("<?xml version=\"1.0\"?><fontconfig><dir>" + at("fonts") + "</dir><include ignore_missing=\"yes\">"
               + extra + "</include>" + common + "</fontconfig>")
                  .toUtf8());
        QVERIFY(QFile::copy(dejavu, at("fonts/DejaVuSansMono.ttf")));
        QVERIFY(QFile::copy(liberation, at("fonts/LiberationMono-Regular.ttf")));
    }
    auto height = [&](const QString &folder) {
        const Run run = convert("one\ntwo\nthree\n", env, folder);
        return run.status == 0 ? run.picture().height() : -1;
    };
    const QString cacheFile = at("cache/glyphpress/rasterline-face");
    // 0 marks a missing cache file; an unchanged inode means the file was not replaced.
    auto inode = [&] {
        struct stat st;
        return ::stat(cacheFile.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const int first = height(at("a"));
    QVERIFY(first > 0);
    const auto stored = inode();
    QVERIFY(stored != 0);
    QCOMPARE(height(at("a")), first);
    QCOMPARE(inode(), stored);  // nothing changed: the cache served, unchanged
    // The included file now appears, carrying the preference for the second face.
    if (!workingFolder)
        write("later/extra.conf",
              ("<?xml version=\"1.0\"?><fontconfig>" + preferLiberation + "</fontconfig>").toUtf8());
    // Row one moves to b, where the preferred face exists; row two stays in a, where the new
    // include takes effect.
    const int second = height(workingFolder ? at("b") : at("a"));
    // A different height shows the cache did not keep serving the first face.
    QVERIFY2(second > 0 && second != first, "the changed configuration was not seen");
}

QTEST_GUILESS_MAIN(TestFaceCache)
#include "TestFaceCache.moc"
