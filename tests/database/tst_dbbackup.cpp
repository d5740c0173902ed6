/*
 * Tests the disk database's daily backup check, generation rotation, manual backups and restore
 * against real files under the test home folder. Each test starts from init, which opens the
 * store, installs scripted prompts that answer folder questions from a list and record messages
 * and progress labels, sets the backup folder to home/backup/ with three generations kept, and
 * saves a one-item database with a picture and an attached note. Tests then call checkForBackup,
 * doBackup, manualBackup or restoreBackup on db and compare folder trees, file bytes and recorded
 * prompts. Failure cases plant a file from the progress sink's onValue hook partway through;
 * killed-restore cases stop a child process at a named step.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "diskdatabase.h"
#include "killedchild.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <utime.h>

#include <memory>

using TestSupport::readFile;
using TestSupport::writeFile;
using namespace DiskDatabase;

namespace {

// Sets both the access and the modification time of a file or folder to the given moment, in whole
// seconds, through POSIX utime, and returns true only when utime succeeds; the tests use it to
// date a generation so the daily check sees it as made on a chosen day.
bool setModified(const QString &path, const QDateTime &when)
{
    utimbuf times;
    times.actime = time_t(when.toSecsSinceEpoch());
    times.modtime = time_t(when.toSecsSinceEpoch());
    // encodeName gives the path in the local 8-bit file name encoding that the C call expects.
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// A generation folder as an earlier backup left it, with a marker file.
bool makeGeneration(const QString &folder, const QString &marker)
{
    // The same marker goes into the database file and into one picture under coins/, so after a
    // rotation marker() can tell which earlier generation a folder now holds.
    return writeFile(folder + QStringLiteral("/coins.skn"), marker.toUtf8())
        && writeFile(folder + QStringLiteral("/coins/") + pictureName(1), marker.toUtf8());
}

QString marker(const QString &generation)
{
    // Reads the marker back from the generation's database file, which makeGeneration filled with
    // the marker's UTF-8 bytes.
    return QString::fromUtf8(readFile(generation + QStringLiteral("/coins.skn")));
}

} // namespace

// The OpenDatabase base supplies db, settings, storage, home, close and the database-writing
// helpers used below.
class tst_DbBackup : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Replaced in every init so folder answers, recorded messages and progress labels never carry
    // over from the previous test.
    ScriptedPrompts prompts;
    // databaseInsideAGenerationIsRefused points this into a generation before it reopens the
    // database.
    QString dbFolder; // ends with "/"
    QString dbPath;
    QString backupFolder; // ends with "/"

    // Path of automatic generation n, for example generation(2) is backupFolder + "coins.skn2";
    // the rotation tests show generation 0 is the newest.
    QString generation(int n) const
    {
        return backupFolder + QStringLiteral("coins.skn") + QString::number(n);
    }

    // Opens a database of the name in dbFolder with one item and a picture
    // and an attached file in its image folder.
    void openDatabase(const QString &fileName, const QString &cfuid = QStringLiteral("id-coins"))
    {
        // Replaces the open database with a fresh one whose cfuid is the id that restore matches
        // backups against.
        db = newDatabase();
        db->doc.cfuid = cfuid;
        addHeader(*db);
        addItem(*db, QStringLiteral("penny"), { 1 });
        dbPath = dbFolder + fileName;
        // After saving under the new path the database is open from it, so its image folder is
        // next to the file, e.g. db/coins for db/coins.skn.
        QVERIFY(saveAsOpen(*db, dbPath));
        const QString images = DbFolderPaths::imageFolderOf(dbPath) + QLatin1Char('/');
        // The document folder must be that image folder with a trailing "/", since the picture and
        // note below are written by that path.
        QCOMPARE(storage->getSettings()->getDocFolder(), images);
        QVERIFY(writeFile(images + pictureName(1), "picture one"));
        QVERIFY(writeFile(images + QStringLiteral("custom-files/note.txt"), "note"));
        // Registers the database so a restore can find it by id; the check keeps a reopen of the
        // same path from adding it twice.
        if (!settings->databases.contains(dbPath))
            settings->databases.append(dbPath);
    }

    // What a copy of the open database's image folder holds.
    static QStringList imageTree()
    {
        // Relative, sorted paths with folders ending in "/", the form that tree() returns, so the
        // two compare directly.
        return { QStringLiteral("custom-files/"), QStringLiteral("custom-files/note.txt"),
                 pictureName(1) };
    }

private slots:
    void init()
    {
        QVERIFY(openStore());
        prompts = ScriptedPrompts();
        settings->setPrompts(&prompts);
        dbFolder = home->filePath(QStringLiteral("db/"));
        backupFolder = home->filePath(QStringLiteral("backup/"));
        // The trailing "/" matters: backupFolderWithoutTrailingSlash shows what a folder without
        // it does.
        settings->backupFolder = backupFolder;
        // Three generations, coins.skn0 to coins.skn2, are kept unless a test changes this.
        settings->backupCount = 3;
        openDatabase(QStringLiteral("coins.skn"));
    }
    void cleanup() { close(); }

    // ---- The daily test -----------------------------------------------------

    void checkForBackup_data()
    {
        // Each row names a folder to make in the backup folder, its age in days, and whether a
        // backup is then due.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("due");
        // A backup is due unless a generation of this database, matched without regard to case, is
        // dated today; a future date, a stamped manual folder or another database's generation all
        // leave it due.
        QTest::newRow("no generation yet") << QString() << 0 << true;
        QTest::newRow("generation from today") << "coins.skn0" << 0 << false;
        QTest::newRow("generation from today, other case") << "COINS.SKN2" << 0 << false;
        QTest::newRow("generation from yesterday") << "coins.skn0" << 1 << true;
        QTest::newRow("generation dated tomorrow") << "coins.skn1" << -1 << true;
        QTest::newRow("manual backup from today") << "coins_5c1a2b3d.skn0" << 0 << true;
        QTest::newRow("other database from today") << "stamps.skn0" << 0 << true;
    }
    void checkForBackup()
    {
        QFETCH(QString, folder);
        QFETCH(int, daysAgo);
        QFETCH(bool, due);
        if (!folder.isEmpty()) {
            // The folder is dated, not its contents, so an empty generation folder is enough for
            // the check.
            QVERIFY(QDir().mkpath(backupFolder + folder));
            // Noon keeps the date clear of a midnight on either side.
            const QDateTime when(QDate::currentDate().addDays(-daysAgo), QTime(12, 0));
            QVERIFY(setModified(backupFolder + folder, when));
        }
        QCOMPARE(db->checkForBackup(), due);
    }

    // A backup is due only when backups are on and the document has content.
    void checkForBackupNeedsBackupsOnAndContent()
    {
        // A count of zero turns automatic backups off.
        settings->backupCount = 0;
        QVERIFY(!db->checkForBackup());
        settings->backupCount = 1;
        QVERIFY(db->checkForBackup());

        // Given without its trailing "/", the folder is still accepted and the check appends the
        // "/" to the setting, as the next comparison shows.
        settings->backupFolder = home->filePath(QStringLiteral("backup"));
        QVERIFY(db->checkForBackup());
        QCOMPARE(settings->backupFolder, backupFolder);

        // Removing the only item line leaves no content, so no backup is due.
        CDataFile::freeDataLine(db->doc.lines.at(0));
        delete db->doc.lines.takeAt(0);
        QVERIFY(!db->checkForBackup());
        // An item is back, but with the definition line freed the check still reports nothing due.
        addItem(*db, QStringLiteral("again"));
        CDataFile::freeDataLine(db->doc.defLine);
        QVERIFY(!db->checkForBackup());
    }

    // The second open of a day finds the generation the first one made.
    void backupOncePerDay()
    {
        // Due at first, not due once doBackup has made today's generation 0, and due again when
        // that folder is dated a day back.
        QVERIFY(db->checkForBackup());
        QVERIFY(db->doBackup());
        QVERIFY(!db->checkForBackup());
        QVERIFY(setModified(generation(0), QDateTime::currentDateTime().addDays(-1)));
        QVERIFY(db->checkForBackup());
    }

    // ---- Rotation -----------------------------------------------------------

    void rotationKeepsThreeGenerations()
    {
        // With three kept and three present, doBackup drops generation 2, moves 1 to 2 and 0 to 1,
        // and writes a fresh copy as 0; the markers show gen1 in 2 and gen0 in 1.
        for (int n = 0; n < 3; ++n)
            QVERIFY(makeGeneration(generation(n), QStringLiteral("gen%1").arg(n)));
        QVERIFY(db->doBackup());
        QCOMPARE(marker(generation(2)), QStringLiteral("gen1"));
        QCOMPARE(marker(generation(1)), QStringLiteral("gen0"));
        // Generation 0 holds a byte copy of the open database and its image folder under the name
        // coins.
        QCOMPARE(readFile(generation(0) + QStringLiteral("/coins.skn")), readFile(dbPath));
        QCOMPARE(tree(generation(0) + QStringLiteral("/coins")), imageTree());
        // Nothing else is left in the backup folder, no work folder either.
        QCOMPARE(
            QDir(backupFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { QStringLiteral("coins.skn0"), QStringLiteral("coins.skn1"),
                           QStringLiteral("coins.skn2") }));
        // A successful backup shows no message and one progress label.
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("Copying...") });
    }

    void rotationWithOneKeptReplacesGenerationZero()
    {
        // With one generation kept, each backup replaces generation 0 wholly: the stale picture is
        // gone and no generation 1 appears.
        settings->backupCount = 1;
        QVERIFY(makeGeneration(generation(0), QStringLiteral("old")));
        QVERIFY(writeFile(generation(0) + QStringLiteral("/coins/stale.jpg"), "stale"));
        QVERIFY(db->doBackup());
        QVERIFY(db->doBackup());
        QCOMPARE(readFile(generation(0) + QStringLiteral("/coins.skn")), readFile(dbPath));
        QCOMPARE(tree(generation(0) + QStringLiteral("/coins")), imageTree());
        QVERIFY(!QFileInfo::exists(generation(1)));
    }

    // The copy used to come after the oldest generation was deleted and the
    // others moved, and a failed copy was reported as success.
    void failedCopyKeepsEveryGeneration()
    {
        // Three generations with distinct markers, so any move or loss would show after the failed
        // backup.
        for (int n = 0; n < 3; ++n)
            QVERIFY(makeGeneration(generation(n), QStringLiteral("gen%1").arg(n)));
        const QStringList before = tree(backupFolder);
        // Once the copy has started, a file takes the place of the first
        // folder it must create.
        bool planted = false;
        // onValue runs on each progress update; once the copy is under way the first folder not
        // named coins.skn* is the backup's work folder, and a file planted at coins/custom-files
        // there blocks a folder the copy must create.
        prompts.sink.onValue = [&](double) {
            if (planted)
                return;
            const QStringList entries
                = QDir(backupFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (!entry.startsWith(QLatin1String("coins.skn")))
                    planted = writeFile(
                        backupFolder + entry + QStringLiteral("/coins/custom-files"), "in the way");
            }
        };
        // The blocked copy makes doBackup return false; the tree check shows the work folder is
        // gone and every generation is where it was.
        QVERIFY(!db->doBackup());
        QVERIFY(planted);
        QCOMPARE(tree(backupFolder), before);
        for (int n = 0; n < 3; ++n)
            QCOMPARE(marker(generation(n)), QStringLiteral("gen%1").arg(n));
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Can't create Backup!") });
    }

    void failedFileCopyKeepsEveryGeneration()
    {
        QVERIFY(makeGeneration(generation(0), QStringLiteral("gen0")));
        // With the database file gone the file copy fails, and the existing generation 0 must
        // neither move nor be overwritten.
        QVERIFY(QFile::remove(dbPath));
        QVERIFY(!db->doBackup());
        QCOMPARE(marker(generation(0)), QStringLiteral("gen0"));
        QVERIFY(!QFileInfo::exists(generation(1)));
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Can't create Backup!") });
    }

    // The backup used to copy folder + base name + ".skn", a file that does
    // not exist when the name holds a further ".".
    void backupCopiesTheRealFileOfADottedName()
    {
        // The expected paths show that coins.2019.skn is backed up as coins.skn inside coins.skn0,
        // the file copied being the real dotted one.
        openDatabase(QStringLiteral("coins.2019.skn"));
        QVERIFY(db->doBackup());
        QCOMPARE(readFile(generation(0) + QStringLiteral("/coins.skn")), readFile(dbPath));
        QCOMPARE(tree(generation(0) + QStringLiteral("/coins")), imageTree());
    }

    void backupFolderInsideImageFolderIsRefused_data()
    {
        // Rows give a backup folder and whether it is a path under home; every one of them must be
        // refused before anything is written.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inHome");
        // Folders inside the image folder are matched without regard to case, and the image folder
        // itself counts too; a relative path and an empty setting are refused as well.
        QTest::newRow("inside") << "db/coins/backups/" << true;
        QTest::newRow("inside, other case") << "db/COINS/backups/" << true;
        QTest::newRow("the image folder itself") << "db/coins/" << true;
        QTest::newRow("relative") << "backups/" << false;
        QTest::newRow("not set") << QString() << false;
    }
    void backupFolderInsideImageFolderIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(bool, inHome);
        // Relative and empty rows are set as given; the others become absolute paths under home.
        settings->backupFolder = inHome ? home->filePath(folder) : folder;
        const QStringList before = tree(home->path());
        QVERIFY(!db->doBackup());
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Wrong backup folder!") });
        // The whole home tree is unchanged, so no partial generation or work folder is left.
        QCOMPARE(tree(home->path()), before);
    }

    // A database opened from inside one of its own generations would be
    // moved away by the rotation.
    void databaseInsideAGenerationIsRefused()
    {
        // The database now lives in backup/coins.skn1/, a folder that rotation would move, so
        // doBackup must refuse and leave the file in place.
        dbFolder = generation(1) + QLatin1Char('/');
        openDatabase(QStringLiteral("coins.skn"));
        QVERIFY(!db->doBackup());
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Wrong backup folder!") });
        QVERIFY(QFileInfo::exists(dbPath));
    }

    // Without its trailing "/" the folder's own name runs into the
    // generation's name, next to the folder.
    void backupFolderWithoutTrailingSlash()
    {
        // Without the "/" the generation lands next to the folder, named backupcoins.skn0, and the
        // backup still succeeds.
        settings->backupFolder = home->filePath(QStringLiteral("backup"));
        QVERIFY(db->doBackup());
        QVERIFY(QFileInfo(home->filePath(QStringLiteral("backupcoins.skn0/coins.skn"))).isFile());
    }

    // ---- Manual backups -------------------------------------------------------

    void manualBackupIsStampedAndNotAutomatic()
    {
        // The one-argument form backs up the open database into the given folder under a stamped
        // name.
        const QString folder = home->filePath(QStringLiteral("manual"));
        QVERIFY(QDir().mkpath(folder));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        db->manualBackup(folder);
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        const QStringList made = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^coins_([0-9a-f]+)\\.skn0$")).match(made.at(0));
        QVERIFY2(match.hasMatch(), qPrintable(made.at(0)));
        const qint64 stamp = match.captured(1).toLongLong(nullptr, 16);
        // The stamp must fall between the clock readings taken around the call.
        QVERIFY(stamp >= before && stamp <= after);
        const QString name = QStringLiteral("coins_") + match.captured(1);
        const QString backup = folder + QLatin1Char('/') + made.at(0) + QLatin1Char('/');
        // Inside the folder the file and the image folder carry the stamped name, e.g.
        // coins_<stamp>.skn and coins_<stamp>/.
        QCOMPARE(readFile(backup + name + QStringLiteral(".skn")), readFile(dbPath));
        QCOMPARE(tree(backup + name), imageTree());
        QVERIFY(prompts.messages.isEmpty());

        // With the backup folder pointed at the manual one, the stamped folder does not count as
        // today's generation, so a backup is still due.
        settings->backupFolder = folder + QLatin1Char('/');
        QVERIFY(db->checkForBackup());
    }

    // The two-argument form backs up any database file, and copies that very
    // file, not folder + base name + ".skn".
    void manualBackupOfAnotherDottedDatabase()
    {
        const QString other = home->filePath(QStringLiteral("elsewhere/stamps.v2.skn"));
        QVERIFY(writeDatabase(other, QStringLiteral("id-stamps"), QStringLiteral("stamps")));
        QVERIFY(writeFile(home->filePath(QStringLiteral("elsewhere/stamps/")) + pictureName(9),
                          "nine"));
        const QString folder = home->filePath(QStringLiteral("manual"));
        db->manualBackup(other, folder);

        const QStringList made = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        // chopped(5) removes ".skn0", leaving the stamped base name, which starts with the file's
        // name before its first dot.
        const QString name = made.at(0).chopped(5);
        QVERIFY(name.startsWith(QLatin1String("stamps_")));
        const QString backup = folder + QLatin1Char('/') + made.at(0) + QLatin1Char('/');
        QCOMPARE(readFile(backup + name + QStringLiteral(".skn")), readFile(other));
        // Only the other database's own picture is copied, not the open database's image folder.
        QCOMPARE(tree(backup + name), QStringList { pictureName(9) });
        QVERIFY(prompts.messages.isEmpty());
    }

    void manualBackupFailuresAreReported_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // A case-different path inside the image folder is refused as a wrong folder; a file named
        // blocker where the folder must go makes the copy fail.
        QTest::newRow("inside the image folder")
            << "db/Coins/kept" << QStringLiteral("Error / Wrong backup folder!");
        QTest::newRow("a file in the way")
            << "blocker" << QStringLiteral("Error / Can't create Backup!");
    }
    void manualBackupFailuresAreReported()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        // The blocker file exists in every row, though only the second row backs up into it.
        QVERIFY(writeFile(home->filePath(QStringLiteral("blocker")), "file"));
        db->manualBackup(home->filePath(folder));
        QCOMPARE(prompts.messages, QStringList { message });
        // The open database's image folder is unchanged after either failure.
        QVERIFY(tree(home->filePath(QStringLiteral("db/coins"))) == imageTree());

        prompts.messages.clear();
        // A database file that does not exist cannot be copied and is reported the same way.
        db->manualBackup(home->filePath(QStringLiteral("missing.skn")),
                         home->filePath(QStringLiteral("manual")));
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Can't create Backup!") });
    }

    // ---- Restore --------------------------------------------------------------

    void getFreePath()
    {
        // getFreePath returns the base when it is free, else the base with the lowest number that
        // is free.
        const QString base = home->filePath(QStringLiteral("x/coins"));
        QCOMPARE(CDataFile::getFreePath(base), base);
        QVERIFY(writeFile(base + QStringLiteral(".skn"), "db"));
        // A file base.skn takes the bare base, so the answer is base1.
        QCOMPARE(CDataFile::getFreePath(base), base + QLatin1Char('1'));
        QVERIFY(QDir().mkpath(base + QStringLiteral("1")));
        QVERIFY(writeFile(base + QStringLiteral("2.skn"), "db"));
        // A folder base1 and a file base2.skn both count as taken, so base3 follows.
        QCOMPARE(CDataFile::getFreePath(base), base + QLatin1Char('3'));
        QVERIFY(QFile::remove(base + QStringLiteral(".skn")));
        QVERIFY(QDir().mkpath(base));
        // With base.skn gone a folder named base still takes the bare name, and the answer stays
        // base3.
        QCOMPARE(CDataFile::getFreePath(base), base + QLatin1Char('3'));
    }

    void restoreName_data()
    {
        QTest::addColumn<QString>("backupBase");
        QTest::addColumn<QString>("name");
        // restoreName strips a trailing _<stamp> and keeps names whose last _ part is an ordinary
        // word; the cafe row shows that hex letters alone are not taken for a stamp.
        QTest::newRow("manual backup") << "coins_5c1a2b3d"
                                       << "coins";
        QTest::newRow("manual backup of a name with _") << "my_coins_5c1a2b3d"
                                                        << "my_coins";
        QTest::newRow("automatic backup") << "coins"
                                          << "coins";
        QTest::newRow("automatic backup of a name with _") << "my_coins"
                                                           << "my_coins";
        QTest::newRow("hex-looking word is no stamp") << "my_cafe"
                                                      << "my_cafe";
    }
    void restoreName()
    {
        QFETCH(QString, backupBase);
        QFETCH(QString, name);
        QCOMPARE(DbFolderPaths::restoreName(backupBase), name);
    }

    // A backup of a database nobody knows goes into a new folder named like
    // a database file, under a free name, and becomes known.
    void restoreUnknownIntoChosenFolder()
    {
        // A manual backup whose id no known database has, so the restore must ask for a folder.
        const QString backup = home->filePath(QStringLiteral("manual/coins_5c1a2b3d.skn0/"));
        QVERIFY(writeDatabase(backup + QStringLiteral("coins_5c1a2b3d.skn"),
                              QStringLiteral("id-lost"), QStringLiteral("lost")));
        QVERIFY(writeFile(backup + QStringLiteral("coins_5c1a2b3d/") + pictureName(7), "seven"));
        const QString chosen = home->filePath(QStringLiteral("x"));
        // The chosen folder already holds a coins.skn, so the free name there is coins1.
        QVERIFY(writeFile(chosen + QStringLiteral("/coins.skn"), "someone else"));
        prompts.folderAnswers << chosen;

        // Zero reports success; the folder question was asked once, with the recorded title.
        QCOMPARE(db->restoreBackup(backup + QStringLiteral("coins_5c1a2b3d.skn")), 0);
        QCOMPARE(prompts.folderQuestions,
                 QStringList { QStringLiteral("Select path to recovery @ ") });
        // The restore makes a folder named like a database file, coins1.skn, holding coins1.skn
        // and its image folder coins1.
        const QString restored = chosen + QStringLiteral("/coins1.skn/coins1.skn");
        QCOMPARE(readFile(restored), readFile(backup + QStringLiteral("coins_5c1a2b3d.skn")));
        QCOMPARE(tree(chosen),
                 (QStringList { QStringLiteral("coins.skn"), QStringLiteral("coins1.skn/"),
                                QStringLiteral("coins1.skn/coins1.skn"),
                                QStringLiteral("coins1.skn/coins1/"),
                                QStringLiteral("coins1.skn/coins1/") + pictureName(7) }));
        // The restored database is added at the end of the known databases.
        QCOMPARE(settings->databases.last(), restored);
        QVERIFY(prompts.messages.isEmpty());
    }

    void restoreCancelledChangesNothing()
    {
        const QString backup = home->filePath(QStringLiteral("b/lost.skn0/lost.skn"));
        QVERIFY(writeDatabase(backup, QStringLiteral("id-lost"), QStringLiteral("lost")));
        const QStringList before = tree(home->path());
        const QStringList known = settings->databases;
        // No folder answer is scripted, so the question is cancelled, the call returns -1, and
        // neither files nor the known list change.
        QCOMPARE(db->restoreBackup(backup), -1);
        QCOMPARE(tree(home->path()), before);
        QCOMPARE(settings->databases, known);
        QCOMPARE(prompts.folderQuestions.size(), 1);
    }

    void restoreUnreadableBackupIsReported_data()
    {
        // Each row leaves the backup path holding junk, nothing, or a database with an empty id.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("databaseWithoutId");
        QTest::newRow("not a database") << QByteArray("junk") << false;
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("database without id") << QByteArray() << true;
    }
    void restoreUnreadableBackupIsReported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, databaseWithoutId);
        const QString backup = home->filePath(QStringLiteral("b/coins.skn0/coins.skn"));
        if (!bytes.isEmpty())
            QVERIFY(writeFile(backup, bytes));
        if (databaseWithoutId)
            QVERIFY(writeDatabase(backup, QString(), QStringLiteral("no id")));
        const QByteArray original = readFile(dbPath);
        // Each case fails with -1 and exactly one error message, before any folder question, and
        // the open database file stays as it was.
        QCOMPARE(db->restoreBackup(backup), -1);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.at(0).startsWith(QStringLiteral("Error / ")));
        QVERIFY(prompts.folderQuestions.isEmpty());
        QCOMPARE(readFile(dbPath), original);
    }

    // One known database with the backup's id is overwritten, file and
    // image folder, even while another database is open.
    void restoreOverTheOnlyMatch()
    {
        // A known database with a dotted name and the backup's id, which is not the open one.
        const QString other = home->filePath(QStringLiteral("y/stamps.2020.skn"));
        QVERIFY(writeDatabase(other, QStringLiteral("id-stamps"), QStringLiteral("current")));
        QVERIFY(writeFile(home->filePath(QStringLiteral("y/stamps/")) + pictureName(3), "new"));
        settings->databases.append(other);
        const QString backup = home->filePath(QStringLiteral("b/stamps.skn1/"));
        QVERIFY(writeDatabase(backup + QStringLiteral("stamps.skn"), QStringLiteral("id-stamps"),
                              QStringLiteral("older")));
        QVERIFY(writeFile(backup + QStringLiteral("stamps/") + pictureName(2), "old"));
        const QStringList known = settings->databases;

        // Its file is replaced by the backup's bytes and its image folder by the backup's, without
        // a folder question and without touching the known list or the open database's pictures.
        QCOMPARE(db->restoreBackup(backup + QStringLiteral("stamps.skn")), 0);
        QCOMPARE(readFile(other), readFile(backup + QStringLiteral("stamps.skn")));
        QCOMPARE(tree(home->filePath(QStringLiteral("y"))),
                 (QStringList { QStringLiteral("stamps.2020.skn"), QStringLiteral("stamps/"),
                                QStringLiteral("stamps/") + pictureName(2) }));
        QCOMPARE(settings->databases, known);
        QVERIFY(prompts.folderQuestions.isEmpty());
        QCOMPARE(tree(dbFolder + QStringLiteral("coins")), imageTree());
        // A restore shows two progress labels, copying first and removing second.
        QCOMPARE(prompts.sink.labels,
                 (QStringList { QStringLiteral("Copying..."), QStringLiteral("Remove...") }));
    }

    void restoreWithSeveralMatches_data()
    {
        // Rows decide whether the open database shares the backup's id; the result column gives
        // what restoreBackup returns.
        QTest::addColumn<bool>("openAmongThem");
        QTest::addColumn<int>("result");
        QTest::newRow("open database among them") << true << 0;
        QTest::newRow("open database not among them") << false << 1;
    }
    void restoreWithSeveralMatches()
    {
        QFETCH(bool, openAmongThem);
        QFETCH(int, result);
        const QString copy1 = home->filePath(QStringLiteral("y/coins.skn"));
        const QString copy2 = home->filePath(QStringLiteral("z/coins.skn"));
        QVERIFY(writeDatabase(copy1, QStringLiteral("id-shared"), QStringLiteral("one")));
        QVERIFY(writeDatabase(copy2, QStringLiteral("id-shared"), QStringLiteral("two")));
        // Two known databases share the backup's id.
        settings->databases << copy1 << copy2;
        if (openAmongThem)
            openDatabase(QStringLiteral("coins.skn"), QStringLiteral("id-shared"));
        const QString backup = home->filePath(QStringLiteral("b/coins.skn0/coins.skn"));
        QVERIFY(writeDatabase(backup, QStringLiteral("id-shared"), QStringLiteral("backup")));
        QVERIFY(writeFile(home->filePath(QStringLiteral("b/coins.skn0/coins/")) + pictureName(5),
                          "five"));
        const QByteArray open = readFile(dbPath);
        const QByteArray one = readFile(copy1);
        const QByteArray two = readFile(copy2);

        // When the open database is among the matches it alone is restored and 0 is returned;
        // otherwise 1 is returned and no match changes, in both cases without a message.
        QCOMPARE(db->restoreBackup(backup), result);
        QCOMPARE(readFile(copy1), one);
        QCOMPARE(readFile(copy2), two);
        if (openAmongThem) {
            QCOMPARE(readFile(dbPath), readFile(backup));
            QCOMPARE(tree(dbFolder + QStringLiteral("coins")), QStringList { pictureName(5) });
        } else {
            QCOMPARE(readFile(dbPath), open);
            QCOMPARE(tree(dbFolder + QStringLiteral("coins")), imageTree());
        }
        QVERIFY(prompts.messages.isEmpty());
    }

    // A restore killed at any step leaves, after the next open, a database
    // whose file and pictures belong together. It used to leave the old file
    // without its pictures (they sat in a hidden folder that the next restore
    // deleted) when killed between the folder swap and the file's rename.
    void killedRestoreIsSettledOnNextOpen_data()
    {
        // Each row names the step the child is killed after and whether the restore counts as done
        // once the database is reopened.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("done");
        // Killed before the file is in place, the original file and pictures remain; from that
        // step on, the backup's file and pictures do.
        QTest::newRow("copies made") << "restore: copies made" << false;
        QTest::newRow("previous folder aside") << "restore: previous folder aside" << false;
        QTest::newRow("folder in place") << "restore: folder in place" << false;
        QTest::newRow("file in place") << "restore: file in place" << true;
        QTest::newRow("previous folder removed") << "restore: previous folder removed" << true;
    }
    void killedRestoreIsSettledOnNextOpen()
    {
        QFETCH(QString, step);
        QFETCH(bool, done);
        const QString backup = home->filePath(QStringLiteral("b/coins.skn0/coins.skn"));
        QVERIFY(writeDatabase(backup, QStringLiteral("id-coins"), QStringLiteral("backup")));
        QVERIFY(writeFile(home->filePath(QStringLiteral("b/coins.skn0/coins/")) + pictureName(7),
                          "seven"));
        const QByteArray restored = readFile(backup);
        const QByteArray original = readFile(dbPath);

        // The child restores the backup of this home over this home's
        // database, the one database of that id it knows.
        const QString why
            = KilledChild::killedAt(step, home->path(), [this](const QString &folder) {
                  // The child knows only this home's coins.skn, so it has one match and restores
                  // over it.
                  settings->databases = QStringList { folder + QStringLiteral("/db/coins.skn") };
                  db->restoreBackup(folder + QStringLiteral("/b/coins.skn0/coins.skn"));
              });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The database file is whole at every step, never a partial copy.
        QVERIFY(CDataFile::isWholeDatabaseFile(dbPath));

        CDataFile reopened(nullptr, nullptr, false);
        // Loading the file is the next open, which settles any restore left half done.
        QCOMPARE(reopened.loadFromFile(dbPath), 0);
        QCOMPARE(readFile(dbPath), done ? restored : original);
        QCOMPARE(tree(dbFolder + QStringLiteral("coins")),
                 done ? QStringList { pictureName(7) } : imageTree());
        // No work folder or journal is left behind to be deleted later.
        const QStringList hidden
            = tree(dbFolder).filter(QRegularExpression(QStringLiteral("^\\.")));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));

        // A restore after the killed one completes.
        QCOMPARE(db->restoreBackup(backup), 0);
        QCOMPARE(readFile(dbPath), restored);
        QCOMPARE(tree(dbFolder + QStringLiteral("coins")), QStringList { pictureName(7) });
    }

    void restoreStepsInOrder()
    {
        const QString backup = home->filePath(QStringLiteral("b/coins.skn0/coins.skn"));
        QVERIFY(writeDatabase(backup, QStringLiteral("id-coins"), QStringLiteral("backup")));
        // stepsOf records the step names that a full restore passes, in order.
        const QStringList steps = KilledChild::stepsOf([&] { db->restoreBackup(backup); });
        QCOMPARE(steps,
                 (QStringList { QStringLiteral("restore: copies made"),
                                QStringLiteral("restore: previous folder aside"),
                                QStringLiteral("restore: folder in place"),
                                QStringLiteral("restore: file in place"),
                                QStringLiteral("restore: previous folder removed") }));
    }

    // The restore used to delete the target's files first and report success
    // when the copies then failed.
    void failedRestoreKeepsTheTarget()
    {
        const QString backup = home->filePath(QStringLiteral("b/coins.skn0/"));
        QVERIFY(writeDatabase(backup + QStringLiteral("coins.skn"), QStringLiteral("id-coins"),
                              QStringLiteral("backup")));
        // The backup's image folder holds a subfolder, so the copy into the hidden work folder
        // must create a folder named a-folder.
        QVERIFY(writeFile(backup + QStringLiteral("coins/a-folder/x.txt"), "x"));
        const QByteArray original = readFile(dbPath);
        const QStringList before = tree(dbFolder);
        bool planted = false;
        // On each progress update, the first hidden folder in dbFolder gets a file named a-folder,
        // blocking that folder and failing the copy.
        prompts.sink.onValue = [&](double) {
            const QStringList entries
                = QDir(dbFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (!planted && entry.startsWith(QLatin1Char('.')))
                    planted
                        = writeFile(dbFolder + entry + QStringLiteral("/a-folder"), "in the way");
            }
        };
        // The failed copy gives -1 and one error, while the database file and the whole database
        // folder stay as they were.
        QCOMPARE(db->restoreBackup(backup + QStringLiteral("coins.skn")), -1);
        QVERIFY(planted);
        QCOMPARE(readFile(dbPath), original);
        QCOMPARE(tree(dbFolder), before);
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Can't restore Backup!") });
    }
};

// The settings object builds the style's pixmaps, which need a GUI
// application.
QTEST_MAIN(tst_DbBackup)

#include "tst_dbbackup.moc"
