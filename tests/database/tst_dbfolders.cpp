/*
 * Tests CDataFile's folder operations: size text, removal with rmDir and removeDir, copying with
 * cpDir, whole-database removal and size sums. init makes a fresh KnHome before each test and
 * cleanup releases it, so no test sees another's files. Each test builds its tree under root with
 * writeFile and QFile::link, then compares tree() listings, whose expected values show relative
 * paths, sorted, with folders ending in a slash. Many trees hold symbolic links to a folder
 * outside them and back to their own root. These check that each operation handles the links
 * themselves and never walks through them.
 */
#include "dbfolderpaths.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "diskdatabase.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using TestSupport::readFile;
using TestSupport::writeFile;
using namespace DiskDatabase;

namespace {

// Makes a symbolic link named link that points at target. QFile::link returns false when the link
// cannot be made, and every caller wraps the call in QVERIFY.
bool makeLink(const QString &target, const QString &link)
{
    return QFile::link(target, link);
}

} // namespace

class tst_DbFolders : public QObject
{
    Q_OBJECT

private:
    // Replaced in init and reset in cleanup, so each test function works in its own scratch home.
    std::unique_ptr<TestSupport::KnHome> home;
    // The home path with a trailing slash, so path("x") is home/x.
    QString root;

    // root already ends in a slash. An empty relative path therefore names the home folder itself,
    // which the overlap test uses as a target that holds the source.
    QString path(const QString &relative) const { return root + relative; }

    // A folder outside every tree the tests walk, reached only through links.
    QString makeOutsideFolder()
    {
        const QString outside = path(QStringLiteral("outside"));
        // writeFile makes the folder as needed. The content "outside" is what the link tests read
        // back to show that nothing was followed.
        writeFile(outside + QStringLiteral("/keep.txt"), "outside");
        return outside;
    }

private slots:
    void init()
    {
        home = std::make_unique<TestSupport::KnHome>();
        QVERIFY(home->isValid());
        root = home->path() + QLatin1Char('/');
    }
    void cleanup() { home.reset(); }

    void sizeToUserStr_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        // The rows trace the unit choice. Below 1024 bytes the size reads in b. Kb and Mb are
        // whole units rounded up, so 1025 bytes read 2Kb. From 1024 Mb on, the size has two
        // decimals in Gb, with no larger unit.
        const quint64 k = 1024;
        QTest::newRow("zero") << quint64(0) << "0b";
        QTest::newRow("below a Kb") << quint64(1023) << "1023b";
        QTest::newRow("one Kb") << k << "1Kb";
        QTest::newRow("just over a Kb rounds up") << k + 1 << "2Kb";
        QTest::newRow("just under a Mb") << k * k - 1 << "1Mb";
        QTest::newRow("just over a Mb rounds up") << k * k + 1 << "2Mb";
        QTest::newRow("1023 Mb") << 1023 * k * k << "1023Mb";
        // 1073741823 bytes round up past 1023 Mb, so they already read 1.00Gb. An exact 1023 Mb
        // stays in Mb.
        QTest::newRow("just under a Gb") << k * k * k - 1 << "1.00Gb";
        QTest::newRow("one and a half Gb") << 1536 * k * k << "1.50Gb";
        QTest::newRow("a Tb stays in Gb") << k * k * k * k << "1024.00Gb";
    }
    void sizeToUserStr()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(CDataFile::sizeToUserStr(bytes), text);
    }

    void rmDirKeepsFolderWithHiddenEntries()
    {
        // A folder that does not exist counts as removed.
        QVERIFY(CDataFile::rmDir(path(QStringLiteral("missing"))));

        const QString folder = path(QStringLiteral("tree"));
        QVERIFY(writeFile(folder + QStringLiteral("/a.txt"), "a"));
        QVERIFY(writeFile(folder + QStringLiteral("/sub/b.txt"), "b"));
        QVERIFY(writeFile(folder + QStringLiteral("/.hidden"), "h"));
        // rmDir deletes a.txt and sub with its content, but the hidden file is left, so the folder
        // stays and the call returns false.
        QVERIFY(!CDataFile::rmDir(folder));
        QCOMPARE(tree(folder), QStringList { QStringLiteral(".hidden") });

        QVERIFY(writeFile(folder + QStringLiteral("/sub/.deep/c.txt"), "c"));
        // removeDir also deletes hidden entries at any depth. A second call on the now missing
        // folder still returns true.
        QVERIFY(CDataFile::removeDir(folder, nullptr, nullptr));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(CDataFile::removeDir(folder, nullptr, nullptr));
    }

    // A removal must delete links, never what they point to, and must not
    // loop on a link to its own parent.
    void removalsNeverFollowLinks()
    {
        const QString outside = makeOutsideFolder();
        // Pass 0 checks rmDir and pass 1 checks removeDir on the same layout: a folder link to
        // outside, a file link to keep.txt, and a link back to the tree's root.
        for (int pass = 0; pass < 2; ++pass) {
            const QString folder = path(QStringLiteral("tree%1").arg(pass));
            QVERIFY(writeFile(folder + QStringLiteral("/a.txt"), "a"));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
            QVERIFY(makeLink(outside, folder + QStringLiteral("/sub/to-outside")));
            QVERIFY(makeLink(outside + QStringLiteral("/keep.txt"),
                             folder + QStringLiteral("/file-link")));
            // sub/loop points at the folder being removed; walking through it would recurse
            // without end.
            QVERIFY(makeLink(folder, folder + QStringLiteral("/sub/loop")));
            const bool removed = pass == 0 ? CDataFile::rmDir(folder)
                                           : CDataFile::removeDir(folder, nullptr, nullptr);
            QVERIFY(removed);
            QVERIFY(!QFileInfo::exists(folder));
            // keep.txt still holds "outside", so neither link was deleted or walked through.
            QCOMPARE(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("outside"));
        }
        // A link in place of the folder itself goes, and only the link.
        const QString topLink = path(QStringLiteral("top-link"));
        QVERIFY(makeLink(outside, topLink));
        QVERIFY(CDataFile::removeDir(topLink, nullptr, nullptr));
        // No link remains at topLink, yet outside and its file are untouched.
        QVERIFY(!QFileInfo(topLink).isSymLink());
        QCOMPARE(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("outside"));
    }

    void cpDirReplacesTargetWithVisibleEntries()
    {
        const QString source = path(QStringLiteral("src"));
        const QString target = path(QStringLiteral("dst"));
        QVERIFY(writeFile(source + QStringLiteral("/img00000001.jpg"), "picture"));
        QVERIFY(writeFile(source + QStringLiteral("/custom-files/deep/note.txt"), "note"));
        QVERIFY(writeFile(source + QStringLiteral("/.hidden"), "skip"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/empty")));
        // This file exists only in the target. Its absence after the copy shows that cpDir empties
        // the target first.
        QVERIFY(writeFile(target + QStringLiteral("/only-in-target.txt"), "old"));

        QVERIFY(CDataFile::cpDir(source, target, nullptr, nullptr));
        const QStringList expected
            = { QStringLiteral("custom-files/"), QStringLiteral("custom-files/deep/"),
                QStringLiteral("custom-files/deep/note.txt"), QStringLiteral("empty/"),
                QStringLiteral("img00000001.jpg") };
        // The hidden file is not copied, while the empty folder is.
        QCOMPARE(tree(target), expected);
        QCOMPARE(readFile(target + QStringLiteral("/custom-files/deep/note.txt")),
                 QByteArray("note"));

        // A missing source leaves an empty, fresh target.
        QVERIFY(CDataFile::cpDir(path(QStringLiteral("missing")), target, nullptr, nullptr));
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(tree(target).isEmpty());
    }

    void cpDirNeverFollowsLinks()
    {
        const QString outside = makeOutsideFolder();
        const QString source = path(QStringLiteral("src"));
        const QString target = path(QStringLiteral("dst"));
        QVERIFY(writeFile(source + QStringLiteral("/a.txt"), "a"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/sub")));
        QVERIFY(makeLink(outside, source + QStringLiteral("/sub/to-outside")));
        QVERIFY(makeLink(source, source + QStringLiteral("/sub/loop")));
        QVERIFY(
            makeLink(outside + QStringLiteral("/keep.txt"), source + QStringLiteral("/file-link")));

        QVERIFY(CDataFile::cpDir(source, target, nullptr, nullptr));
        // Only a.txt and the now empty sub arrive. The folder link, the loop and the file link are
        // skipped, not copied as links or as their contents.
        QCOMPARE(tree(target), (QStringList { QStringLiteral("a.txt"), QStringLiteral("sub/") }));
        // A link where the target should be is replaced, not written through.
        const QString linkedTarget = path(QStringLiteral("linked"));
        QVERIFY(makeLink(outside, linkedTarget));
        QVERIFY(CDataFile::cpDir(source, linkedTarget, nullptr, nullptr));
        QVERIFY(!QFileInfo(linkedTarget).isSymLink());
        // outside still holds only keep.txt, so nothing was written into the folder the link
        // named.
        QCOMPARE(tree(outside), QStringList { QStringLiteral("keep.txt") });
    }

    // The copy empties its target first; a target that is the source, lies
    // inside it or holds it used to wipe the source out.
    void cpDirRefusesOverlappingFolders_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("same folder") << "src";
        // This path resolves to src once "." and ".." are taken out, so a plain string compare
        // would miss the overlap.
        QTest::newRow("same folder, other spelling") << "src/./sub/..";
        QTest::newRow("inside the source") << "src/sub/copy";
        // An empty relative path makes the target the home folder, which holds src.
        QTest::newRow("holding the source") << "";
        // link-to-src is made by the test below. Only a check on resolved links can see that this
        // target lies inside src.
        QTest::newRow("inside through a link") << "link-to-src/copy";
    }
    void cpDirRefusesOverlappingFolders()
    {
        QFETCH(QString, target);
        const QString source = path(QStringLiteral("src"));
        QVERIFY(writeFile(source + QStringLiteral("/sub/a.txt"), "a"));
        QVERIFY(writeFile(source + QStringLiteral("/b.txt"), "b"));
        QVERIFY(makeLink(source, path(QStringLiteral("link-to-src"))));
        const QStringList before = tree(source);

        // cpDir must refuse before touching anything. The source tree and a file's content are
        // compared with their state before the call.
        QVERIFY(!CDataFile::cpDir(source, path(target), nullptr, nullptr));
        QCOMPARE(tree(source), before);
        QCOMPARE(readFile(source + QStringLiteral("/sub/a.txt")), QByteArray("a"));
    }

    void folderProgressRunsOverTopLevelEntries()
    {
        CAppSettings settings;
        ScriptedPrompts prompts;
        // ScriptedPrompts records every progress call in sink, which the checks read and which is
        // reset between operations.
        settings.setPrompts(&prompts);
        const QString source = path(QStringLiteral("src"));
        QVERIFY(writeFile(source + QStringLiteral("/a.txt"), "a"));
        QVERIFY(writeFile(source + QStringLiteral("/b/c.txt"), "c"));
        QVERIFY(writeFile(source + QStringLiteral("/b/d.txt"), "d"));
        QVERIFY(writeFile(source + QStringLiteral("/e.txt"), "e"));
        QVERIFY(writeFile(source + QStringLiteral("/f.txt"), "f"));

        // The source has four top-level entries: a.txt, b, e.txt and f.txt. The values 0, 25, 50,
        // 75 and 100 show one step of 100/4 per top-level entry, not one per file inside b. The
        // range is 0 to 101.
        QVERIFY(CDataFile::cpDir(source, path(QStringLiteral("dst")), &settings, nullptr));
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("Copying...") });
        QCOMPARE(prompts.sink.ranges.value(0), qMakePair(0, 101));
        QCOMPARE(prompts.sink.values, (QList<double> { 0, 25, 50, 75, 100 }));
        QCOMPARE(prompts.sink.cancelHidden, 1);
        QCOMPARE(prompts.sink.ended, 1);

        prompts.sink = ScriptedProgress();
        // dst now holds the same four top-level entries, so the removal also reports five values,
        // under its own label.
        QVERIFY(CDataFile::removeDir(path(QStringLiteral("dst")), &settings, nullptr));
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("Remove...") });
        QCOMPARE(prompts.sink.values.size(), 5);
        QCOMPARE(prompts.sink.ended, 1);

        // The box also closes when the operation fails.
        prompts.sink = ScriptedProgress();
        // The target lies inside the source, so cpDir refuses.
        QVERIFY(!CDataFile::cpDir(source, source + QStringLiteral("/in"), &settings, nullptr));
        QCOMPARE(prompts.sink.ended, 1);
    }

    void removeDBFull_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left");
        // Each row writes the database file, a picture in a "coins" folder beside it and
        // x/other.txt. removeDBFull deletes the file and that folder, leaving other.txt.
        QTest::newRow("database beside others")
            << "x/coins.skn" << true << QStringList { QStringLiteral("other.txt") };
        // The database sits in x/coins.skn with its pictures in x/coins.skn/coins. The enclosing
        // folder named like the file goes as well, so x again holds only other.txt.
        QTest::newRow("restored into a folder of its own name")
            << "x/coins.skn/coins.skn" << true << QStringList { QStringLiteral("other.txt") };
        // Only a lower-case .skn name is taken as a database. Any other name returns false and
        // leaves every file, as the next row shows for .SKN.
        QTest::newRow("not a database file")
            << "x/coins.txt" << false
            << QStringList { QStringLiteral("coins.txt"), QStringLiteral("coins/"),
                             QStringLiteral("coins/img00000001.jpg"), QStringLiteral("other.txt") };
        QTest::newRow("suffix in another case")
            << "x/coins.SKN" << false
            << QStringList { QStringLiteral("coins.SKN"), QStringLiteral("coins/"),
                             QStringLiteral("coins/img00000001.jpg"), QStringLiteral("other.txt") };
    }
    void removeDBFull()
    {
        QFETCH(QString, file);
        QFETCH(bool, result);
        QFETCH(QStringList, left);
        const QString dbPath = path(file);
        QVERIFY(writeFile(dbPath, "db"));
        // The picture folder is the database's folder plus "coins". pictureName(1) names the
        // picture that the expected lists show as img00000001.jpg.
        QVERIFY(writeFile(
            QFileInfo(dbPath).absolutePath() + QStringLiteral("/coins/") + pictureName(1), "p"));
        QVERIFY(writeFile(path(QStringLiteral("x/other.txt")), "o"));
        QCOMPARE(CDataFile::removeDBFull(dbPath), result);
        QCOMPARE(tree(path(QStringLiteral("x"))), left);
        // A missing database and an empty path both return false.
        QVERIFY(!CDataFile::removeDBFull(path(QStringLiteral("x/missing.skn"))));
        QVERIFY(!CDataFile::removeDBFull(QString()));
    }

    void dirSizeSkipsLinksAndHonoursTheLimit()
    {
        const QString folder = path(QStringLiteral("tree"));
        QVERIFY(writeFile(folder + QStringLiteral("/a.bin"), QByteArray(100, 'a')));
        QVERIFY(writeFile(folder + QStringLiteral("/sub/.hidden"), QByteArray(20, 'h')));
        QVERIFY(writeFile(folder + QStringLiteral("/z.bin"), QByteArray(3, 'z')));
        const QString outside = path(QStringLiteral("big.bin"));
        QVERIFY(writeFile(outside, QByteArray(5000, 'b')));
        QVERIFY(makeLink(outside, folder + QStringLiteral("/sub/big-link")));
        QVERIFY(makeLink(folder, folder + QStringLiteral("/sub/loop")));

        // With -1 for the start and the limit, the whole walk is summed: 100 + 20 + 3 = 123. The
        // hidden file counts, while big-link's 5000 bytes and the loop back to the root do not.
        QCOMPARE(CDataFile::dir_size(folder, -1, -1), qint64(123));
        // Started now with a 60000 ms limit, the walk finishes in time and gives the same total.
        QCOMPARE(CDataFile::dir_size(folder, QDateTime::currentMSecsSinceEpoch(), 60000),
                 qint64(123));
        // Started long ago with no time left: only the first entry is summed.
        const qint64 longAgo = QDateTime::currentMSecsSinceEpoch() - 10000;
        // The limit ran out 10000 ms ago, yet a.bin's 100 bytes are still counted before the walk
        // stops.
        QCOMPARE(CDataFile::dir_size(folder, longAgo, 0), qint64(100));
        // A file path and a missing path both give 0.
        QCOMPARE(CDataFile::dir_size(folder + QStringLiteral("/a.bin"), -1, -1), qint64(0));
        QCOMPARE(CDataFile::dir_size(path(QStringLiteral("missing")), -1, -1), qint64(0));
    }

    void calcDbSizeAddsTheImageFolder()
    {
        const QString dbPath = path(QStringLiteral("x/coins.2019.skn"));
        // With neither the database nor its picture folder present, the size is "0b".
        QCOMPARE(CDataFile::calcDbSize(dbPath), QStringLiteral("0b"));
        QVERIFY(writeFile(dbPath, QByteArray(1000, 'd')));
        QCOMPARE(CDataFile::calcDbSize(dbPath), QStringLiteral("1000b"));
        QVERIFY(writeFile(path(QStringLiteral("x/coins/img00000001.jpg")), QByteArray(48, 'p')));
        QVERIFY(writeFile(path(QStringLiteral("x/coins/custom-files/n.txt")), QByteArray(1, 'n')));
        // 1000 + 48 + 1 = 1049 bytes, just over 1 KiB, so it rounds up to 2Kb. The picture folder
        // is "coins", the name up to its first dot, even though the database is coins.2019.skn.
        QCOMPARE(CDataFile::calcDbSize(dbPath), QStringLiteral("2Kb"));
    }

    void imageAndFileSizesCountTheTopLevel()
    {
        const QString dbPath = path(QStringLiteral("x/coins.skn"));
        QString images = QStringLiteral("unset");
        QString files = QStringLiteral("unset");
        int imageCount = -1;
        int fileCount = -1;
        // Before the database exists, every given out-parameter is still written: sizes become
        // "0b" and counts 0.
        CDataFile::calcDbIamgesAndFilesSize(dbPath, &images, &imageCount, &files, &fileCount);
        QCOMPARE(images, QStringLiteral("0b"));
        QCOMPARE(files, QStringLiteral("0b"));
        QCOMPARE(imageCount, 0);
        QCOMPARE(fileCount, 0);

        QVERIFY(writeFile(dbPath, "db"));
        QVERIFY(writeFile(path(QStringLiteral("x/coins/a.jpg")), QByteArray(10, 'a')));
        QVERIFY(writeFile(path(QStringLiteral("x/coins/b.PNG")), QByteArray(20, 'b')));
        QVERIFY(
            writeFile(path(QStringLiteral("x/coins/custom-files/n.txt")), QByteArray(500, 'n')));
        QVERIFY(writeFile(path(QStringLiteral("x/coins/.hidden.jpg")), QByteArray(7, 'h')));
        QVERIFY(makeLink(path(QStringLiteral("x/coins/a.jpg")),
                         path(QStringLiteral("x/coins/link.jpg"))));

        // Only the top level of coins is read. a.jpg is the one image, 10 bytes. b.PNG and the
        // custom-files folder entry count as the two files, and the folder's own QFileInfo size is
        // added instead of the 500 bytes of n.txt inside it. The hidden file and the link are
        // skipped.
        CDataFile::calcDbIamgesAndFilesSize(dbPath, &images, &imageCount, &files, &fileCount);
        QCOMPARE(imageCount, 1);
        QCOMPARE(images, QStringLiteral("10b"));
        QCOMPARE(fileCount, 2);
        const qint64 folderEntry = QFileInfo(path(QStringLiteral("x/coins/custom-files"))).size();
        QCOMPARE(files, CDataFile::sizeToUserStr(quint64(20 + folderEntry)));

        int count = -1;
        // calcDbImagesSize counts a.jpg and b.PNG together, 10 + 20 = 30 bytes. The folder entry,
        // the hidden file and the link stay out.
        QCOMPARE(CDataFile::calcDbImagesSize(dbPath, &count), QStringLiteral("30b"));
        QCOMPARE(count, 2);
        QCOMPARE(CDataFile::calcDbImagesSize(dbPath), QStringLiteral("30b"));
        count = -1;
        QCOMPARE(CDataFile::calcDbImagesSize(path(QStringLiteral("x/none.skn")), &count),
                 QStringLiteral("0b"));
        // With no database file the count keeps its -1, unlike the combined call, which writes
        // zeros.
        QCOMPARE(count, -1);

        // A missing out-parameter leaves the others alone.
        imageCount = -5;
        CDataFile::calcDbIamgesAndFilesSize(dbPath, &images, &imageCount, nullptr, &fileCount);
        QCOMPARE(imageCount, -5);
    }

    // Byte sums are 64-bit: more than 4 GiB of pictures is reported in full.
    void imageSizesAbove4GiB()
    {
        const QString dbPath = path(QStringLiteral("x/coins.skn"));
        QVERIFY(writeFile(dbPath, "db"));
        const qint64 part = qint64(2304) * 1024 * 1024; // 2.25 GiB, sparse
        for (const QString &name : { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") }) {
            QFile file(path(QStringLiteral("x/coins/")) + name);
            QVERIFY(QDir().mkpath(path(QStringLiteral("x/coins"))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize extends the empty file without writing data. Where that fails, the test is
            // skipped rather than failed.
            if (!file.resize(part))
                QSKIP("the file system has no sparse files");
        }
        QString images;
        QString files;
        int imageCount = 0;
        int fileCount = 0;
        CDataFile::calcDbIamgesAndFilesSize(dbPath, &images, &imageCount, &files, &fileCount);
        // 2 × 2304 MiB = 4608 MiB = 4.50 GiB. A 32-bit sum would wrap past 4 GiB.
        QCOMPARE(images, QStringLiteral("4.50Gb"));
        QCOMPARE(CDataFile::calcDbImagesSize(dbPath), QStringLiteral("4.50Gb"));
    }
};

// The settings object builds the style's pixmaps, which need a GUI
// application.
QTEST_MAIN(tst_DbFolders)

#include "tst_dbfolders.moc"
