/*
 * Exercises saving the database to disk, where each save is expected to write a ".tmp" file beside
 * the target, keep the old file under ".000" and then move the new one to the target name, in that
 * order. Before each test the OpenDatabase fixture opens a database filled with three sample
 * lines, and path points at Docs/Stamps.skn in the test home. The tests kill a child process at
 * each save step, lower the file size limit to act like a full disk, and plant folders and links
 * under the names the save uses. They also check recovery when the database is missing, the modes
 * of created files, and the clean-up of cached thumbnails. The helpers in the anonymous namespace
 * read inodes and modes and set modification times through POSIX calls.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfixtures.h"
#include "killedchild.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

using C = CDataFile;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Lowers the largest file this process may write for its lifetime, which
// makes writes fail the way a full disk does.
class FileSizeLimit
{
public:
    // Keeps the current limits for the destructor, then lowers only the soft limit and leaves the
    // hard one alone, so the old value can be put back. SIGXFSZ is ignored first because its
    // default action ends the process; while it is ignored, a write past the limit fails with an
    // error instead. m_ok is false when setrlimit refuses, and the disk-full test checks it
    // through isActive.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Undoes the constructor in reverse order: the limit comes back before the signal handler
        // does.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_ok; }

private:
    rlimit m_saved {};
    // The SIGXFSZ handler that was in force before, put back on destruction.
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// A thumbnail file name: prefix, a hash, the picture id in 16 hex digits.
QString thumbName(const QString &prefix, quint64 id)
{
    // The id becomes 16 zero-padded lower-case hex digits, so 12 gives "000000000000000c" and
    // 0x10000000c gives "000000010000000c".
    return prefix + QStringLiteral("0123456789abcdef0123456789abcdef")
        + QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0'));
}

// Sets both the access and the modification time to the same whole second and returns false when
// utime fails; the recovery test uses it to order the sibling copies by age.
bool setModified(const QString &path, const QDateTime &when)
{
    utimbuf times;
    times.actime = time_t(when.toSecsSinceEpoch());
    times.modtime = times.actime;
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// Returns 0 when stat fails, and the inode number otherwise.
ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Keeps only the permission bits, so the result compares directly with octal literals such as
// 0644; returns -1 when stat fails.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// Each private slot is a test case; OpenDatabase supplies db, storage, settings, home, open, close
// and newDatabase.
class TestDatabaseFileSave : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Target database path, set again by init for each test.
    QString path;

    // Where the tests keep the database in a home folder.
    static QString pathIn(const QString &home) { return home + QStringLiteral("/Docs/Stamps.skn"); }

    // Reads only the header through loadDBPreview and returns an empty string when that fails, so
    // a bad file makes the name comparison fail.
    QString docName(const QString &file)
    {
        C::sDBFile preview;
        return C::loadDBPreview(file, preview, QString()) ? preview.docName : QString();
    }

private slots:
    // Runs before every test, so each one starts from the same three-line sample with no files yet
    // at path.
    void init()
    {
        QVERIFY(open());
        DbFixtures::fillSampleDatabase(*db, 3, false);
        path = pathIn(home->path());
    }
    void cleanup() { close(); }

    // The first save has nothing to keep, so no ".000" appears. After three saves ".000" holds
    // "Second", the version just replaced, which shows that only one previous version is kept.
    void saveKeepsOnePreviousVersion()
    {
        db->doc.docName = QStringLiteral("First");
        QVERIFY(db->saveToFile(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".000")));
        db->doc.docName = QStringLiteral("Second");
        QVERIFY(db->saveToFile(path));
        db->doc.docName = QStringLiteral("Third");
        QVERIFY(db->saveToFile(path));
        QCOMPARE(docName(path), QStringLiteral("Third"));
        QCOMPARE(docName(path + QStringLiteral(".000")), QStringLiteral("Second"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));

        // What was written opens as it was saved.
        QFile file(path);
        // Reads the saved file back through the full loader; the folder argument must end in a
        // slash, and a result of 0 means success.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        C reopened(storage.get(), settings.get(), false);
        QCOMPARE(
            reopened.load(in, QFileInfo(path).absolutePath() + QLatin1Char('/'), path, nullptr), 0);
        QCOMPARE(reopened.doc.lines.size(), 3);
    }

    void saveStepsInOrder()
    {
        // A first save makes sure a file exists, so the second save also passes the "previous
        // kept" step.
        QVERIFY(db->saveToFile(path));
        const QStringList steps = KilledChild::stepsOf([this] { db->saveToFile(path); });
        QCOMPARE(steps,
                 (QStringList { QStringLiteral("written"), QStringLiteral("previous kept"),
                                QStringLiteral("replaced") }));
    }

    // A save used to move the old file to ".000" before the new one took its
    // name, so a kill between the two renames left no database at the path.
    void killedSaveLeavesWholeDatabase_data()
    {
        QTest::addColumn<QString>("step");
        // Each row names the step at which the saving child is killed and says which files must
        // then be in place.
        QTest::addColumn<bool>("replaced"); // the new version at the path
        QTest::addColumn<bool>("previousKept"); // the old version under ".000"
        QTest::newRow("written") << "written" << false << false;
        QTest::newRow("previous kept") << "previous kept" << false << true;
        QTest::newRow("replaced") << "replaced" << true << true;
    }
    void killedSaveLeavesWholeDatabase()
    {
        QFETCH(QString, step);
        QFETCH(bool, replaced);
        QFETCH(bool, previousKept);
        db->doc.docName = QStringLiteral("First");
        QVERIFY(db->saveToFile(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".000")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        const QByteArray first = readFile(path);
        db->doc.docName = QStringLiteral("Second");

        // An empty result means the child was killed at the named step; any other text is the
        // reason and is shown as the failure message.
        const QString why = KilledChild::killedAt(
            step, home->path(), [this](const QString &folder) { db->saveToFile(pathIn(folder)); });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Whatever the step, the path still holds a complete database: the old one until
        // "replaced", the new one after it.
        QVERIFY(C::isWholeDatabaseFile(path));
        QCOMPARE(docName(path), replaced ? QStringLiteral("Second") : QStringLiteral("First"));
        if (previousKept)
            QCOMPARE(readFile(path + QStringLiteral(".000")), first);
        else
            QVERIFY(!QFile::exists(path + QStringLiteral(".000")));

        // The next save cleans up after the killed one.
        QVERIFY(db->saveToFile(path));
        // The leftover ".tmp" from the killed save must be gone after a normal save.
        QCOMPARE(docName(path), QStringLiteral("Second"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    }

    void previousVersionIsASecondNameOfTheOldFile()
    {
        QVERIFY(db->saveToFile(path));
        // The inode is taken before the second save. Afterwards ".000" must have that inode while
        // path has a new one, so the old file was linked under a second name and the new one was
        // written separately.
        const ino_t before = inode(path);
        const QByteArray old = readFile(path);
        QVERIFY(db->saveToFile(path));
        QCOMPARE(readFile(path + QStringLiteral(".000")), old);
        // The same file under a second name, not a copy (this file system
        // allows links).
        QCOMPARE(inode(path + QStringLiteral(".000")), before);
        QVERIFY(inode(path) != before);
    }

    // The thumbnail cache lies in the per-user data folder, which only the
    // user may enter; the database file and its image folder follow the
    // umask as any document does.
    void cacheIsPrivateDatabaseFollowsUmask()
    {
        // With a umask of 022, a file created as 0666 ends up 0644 and a folder created as 0777
        // ends up 0755. The mask is put back right after the save, so a failed check cannot leave
        // it changed for later tests.
        const mode_t savedMask = ::umask(022);
        const bool saved = db->saveToFile(path);
        ::umask(savedMask);
        QVERIFY(saved);
        QCOMPARE(modeOf(path), 0644);
        QCOMPARE(modeOf(QFileInfo(path).absolutePath() + QStringLiteral("/Stamps")), 0755);
        const QString cache = storage->getSettings()->getCacheFolder();
        QVERIFY(cache.startsWith(settings->getLocalDataPath()));
        // The cache and the local data folder must be 0700 even under a 022 umask.
        QCOMPARE(modeOf(cache), 0700);
        QCOMPARE(modeOf(settings->getLocalDataPath()), 0700);
    }

    void missingDatabaseOffersNewestWholeCopy_data()
    {
        // Beside the missing file: "w" a whole copy, "d" a damaged one, "-"
        // nothing; newest first: ".tmp", then ".000", then the restore copy.
        QTest::addColumn<QString>("siblings");
        // Rows use a three-character code, one character per sibling in the order ".tmp", ".000",
        // ".restoring".
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("offered"); // the copy offered, empty for none
        QTest::addColumn<bool>("message");
        QTest::newRow("killed save") << "www" << true << ".tmp" << false;
        QTest::newRow("previous version only") << "-w-" << true << ".000" << false;
        QTest::newRow("restore copy only") << "--w" << true << ".restoring" << false;
        // A damaged ".tmp" is passed over, and the next whole copy, ".000", is offered.
        QTest::newRow("newest damaged") << "dww" << true << ".000" << false;
        QTest::newRow("declined") << "www" << false << ".tmp" << false;
        // When only damaged copies exist, nothing is offered and one message is shown; with no
        // copies at all, there is no message either.
        QTest::newRow("nothing whole") << "dd-" << true << "" << true;
        QTest::newRow("nothing beside") << "---" << true << "" << false;
    }
    void missingDatabaseOffersNewestWholeCopy()
    {
        QFETCH(QString, siblings);
        QFETCH(bool, accept);
        QFETCH(QString, offered);
        QFETCH(bool, message);
        ScriptedPrompts prompts;
        // The scripted prompt answers the recovery question with accept and records each offer and
        // message.
        prompts.recoveryAnswer = accept;
        settings->setPrompts(&prompts);
        const QString dir = QFileInfo(path).absolutePath();
        const QStringList paths = { path + QStringLiteral(".tmp"), path + QStringLiteral(".000"),
                                    dir + QStringLiteral("/.Stamps.skn.restoring") };
        const QStringList names
            = { QStringLiteral(".tmp"), QStringLiteral(".000"), QStringLiteral(".restoring") };
        const QString scratch = home->filePath(QStringLiteral("scratch/copy.skn"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 3; ++i) {
            if (siblings.at(i) == QLatin1Char('-'))
                continue;
            // Each copy carries its own sibling name as the document name, so the loaded name
            // shows which copy was taken.
            db->doc.docName = names.at(i);
            QVERIFY(db->saveToFile(scratch, false, true));
            QByteArray bytes = readFile(scratch);
            if (siblings.at(i) == QLatin1Char('d'))
                bytes.chop(bytes.size() / 2);
            QVERIFY(writeFile(paths.at(i), bytes));
            // Ages are 0, 60 and 120 seconds for i = 0, 1, 2, so ".tmp" is the newest and the
            // restore copy the oldest.
            QVERIFY(setModified(paths.at(i), now.addSecs(-60 * i)));
        }
        QVERIFY(!QFile::exists(path));

        auto opened = newDatabase();
        const int result = opened->loadFromFile(path);
        // The prompts object is detached before any check can return, so settings never keep a
        // pointer to the local that is destroyed.
        settings->setPrompts(nullptr);
        const QString offeredPath
            = offered.isEmpty() ? QString() : paths.at(names.indexOf(offered));
        // An offer is recorded as "<target> <- <copy>".
        QCOMPARE(prompts.recoveryOffers,
                 offered.isEmpty() ? QStringList()
                                   : QStringList { path + QStringLiteral(" <- ") + offeredPath });
        QCOMPARE(prompts.messages.size(), message ? 1 : 0);
        if (!offered.isEmpty() && accept) {
            QCOMPARE(result, 0);
            QCOMPARE(opened->doc.docName, offered);
            // The accepted copy opens under the original file name, and the copy itself stays on
            // disk.
            QCOMPARE(opened->getCFileName(), QStringLiteral("Stamps.skn"));
            QVERIFY(C::isWholeDatabaseFile(offeredPath)); // still there
        } else {
            // A refusal, or no whole copy, gives -1 and creates nothing at path.
            QCOMPARE(result, -1);
            QVERIFY(!QFile::exists(path));
        }
    }

    void failedSaveLeavesOldFileIntact_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("temporary name is a folder") << QStringLiteral("tmp folder");
        QTest::newRow("disk full") << QStringLiteral("disk full");
    }
    void failedSaveLeavesOldFileIntact()
    {
        QFETCH(QString, obstacle);
        db->doc.docName = QStringLiteral("Good");
        QVERIFY(db->saveToFile(path));
        // A known ".000" is planted so the test can check that a failed save leaves the previous
        // version alone too.
        QVERIFY(TestSupport::writeFile(path + QStringLiteral(".000"), "previous"));
        const QByteArray good = TestSupport::readFile(path);
        db->doc.docName = QStringLiteral("Never written");

        bool saved = true;
        if (obstacle == QLatin1String("tmp folder")) {
            // A folder under the temporary name keeps the save from writing there.
            QVERIFY(QDir().mkpath(path + QStringLiteral(".tmp")));
            saved = db->saveToFile(path);
            QVERIFY(QFileInfo(path + QStringLiteral(".tmp")).isDir());
        } else {
            // The 1024-byte limit lasts only for this block; the sample database must need more
            // than that to write.
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            saved = db->saveToFile(path);
        }
        QVERIFY(!saved);
        QCOMPARE(TestSupport::readFile(path), good);
        QCOMPARE(TestSupport::readFile(path + QStringLiteral(".000")), QByteArray("previous"));
        // The planted folder remains, but a failed write must not leave a partial ".tmp" behind.
        if (obstacle != QLatin1String("tmp folder"))
            QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    }

    void saveOverFolderIsRefused()
    {
        // A folder at the target path must be refused and left as a folder.
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!db->saveToFile(path));
        QVERIFY(QFileInfo(path).isDir());
    }

    // A link left under the temporary name must not make the save write
    // through it into another file.
    void staleTemporaryLinkIsNotFollowed()
    {
        const QString elsewhere = home->filePath(QStringLiteral("elsewhere.txt"));
        QVERIFY(TestSupport::writeFile(elsewhere, "untouched"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The link at ".tmp" points at elsewhere.txt; the save must succeed, leave that file
        // unchanged and write the database at path under the sample name.
        QVERIFY(QFile::link(elsewhere, path + QStringLiteral(".tmp")));
        QVERIFY(db->saveToFile(path));
        QCOMPARE(TestSupport::readFile(elsewhere), QByteArray("untouched"));
        QCOMPARE(docName(path), QStringLiteral("Sample collection"));
    }

    void saveRemovesStaleThumbnails()
    {
        QVERIFY(db->saveToFile(path));
        const QString cache = storage->getSettings()->getCacheFolder();
        QVERIFY(!cache.isEmpty() && QFileInfo(cache).isDir());
        // Items reference the pictures 7 and 12; the template record's
        // pictures do not count.
        db->doc.defLine->setListIdNameImg(6, { idNameImg(99, QStringLiteral("t")) },
                                          QStringLiteral("images"));
        // "kept" holds ij 7 and 12, an "i" entry whose 64-bit id has low 32 bits of 12, and a name
        // without a thumbnail prefix. "removed" holds the template-only id 99, the prefix "it"
        // with id 7, and an "ij" name with no id.
        const QStringList kept
            = { thumbName(QStringLiteral("ij"), 7), thumbName(QStringLiteral("ij"), 12),
                thumbName(QStringLiteral("i"), 0x10000000cULL), // low 32 bits: 12
                QStringLiteral("x-not-a-thumbnail") };
        const QStringList removed
            = { thumbName(QStringLiteral("ij"), 99), thumbName(QStringLiteral("it"), 7),
                QStringLiteral("ij-no-id") };
        for (const QString &name : kept + removed)
            QVERIFY(TestSupport::writeFile(cache + name, "t"));
        // A folder with a thumbnail-shaped name must survive the clean-up as a folder.
        QVERIFY(QDir(cache).mkdir(thumbName(QStringLiteral("ij"), 5)));

        // The third argument set to true is expected to skip the clean-up, so every stale file
        // must still exist.
        QVERIFY(db->saveToFile(path, false, true));
        for (const QString &name : removed)
            QVERIFY2(QFile::exists(cache + name), qPrintable(name)); // clean-up skipped

        // A plain save runs the clean-up, which keeps only the names in kept.
        QVERIFY(db->saveToFile(path));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(cache + name), qPrintable(name));
        for (const QString &name : removed)
            QVERIFY2(!QFile::exists(cache + name), qPrintable(name));
        QVERIFY(QFileInfo(cache + thumbName(QStringLiteral("ij"), 5)).isDir());
    }

    // The clean-up lists its folder; without one it must not list the
    // working folder instead.
    void cleanupWithoutCacheFolderTouchesNothing()
    {
        const QString work = home->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(TestSupport::writeFile(work + QStringLiteral("/ij-file"), "x"));
        const QString previous = QDir::currentPath();
        // The working folder is changed to a folder holding a thumbnail-like file, so a clean-up
        // that listed the working folder would delete it. The working folder is restored before
        // the check.
        QVERIFY(QDir::setCurrent(work));
        storage->getSettings()->setCacheFolder(QString());
        // updateDB runs the clean-up while the cache folder setting is empty.
        db->updateDB();
        QDir::setCurrent(previous);
        QVERIFY(QFile::exists(work + QStringLiteral("/ij-file")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDatabaseFileSave)
#include "tst_databasefilesave.moc"
