/*
 * Tests the Dropbox import engine against a fake Dropbox service. Each test builds an
 * ImportFixture, which writes a source database with images, packs it into a packet held by the
 * fake, and binds a CDropBoxManager to a workspace CDataFile. The test then calls sync on the
 * packet path and checks the engine's signals through QSignalSpy and the files left on disk. Some
 * tests watch or disturb each replacement step through CDataFile::setFileStepHook, or kill the
 * import in a child process at a given step. init gives every test function a fresh home, so no
 * files carry over between tests.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "dbfolderpaths.h"
#include "diskdatabase.h"
#include "documentcommands.h"
#include "folderprompts.h"
#include "dropboxpacket.h"
#include "fakedropbox.h"
#include "killedchild.h"
#include "qdropboxfile.h"
#include "scripteddropboxprompts.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <tuple>


namespace {

// Every file below folder with its bytes, by relative path.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &entry : DiskDatabase::tree(folder)) {
        // Entries that end in a slash are folders and are skipped, so two maps compare file names
        // and contents only; an empty folder adds nothing.
        if (!entry.endsWith(QLatin1Char('/')))
            files.insert(entry, TestSupport::readFile(folder + QLatin1Char('/') + entry));
    }
    return files;
}

// A source database with images, its packet in the fake, and an engine bound
// to a workspace database whose settings remember what the test puts there.
struct ImportFixture
{
    // The fixture's fake must start before setEnvironment and before settings takes its access
    // token, so start() keeps this order.
    FakeDropbox fake;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> workspace;
    std::unique_ptr<CDropBoxManager> engine;
    QString home;
    QString sourceDb;
    QByteArray packet;
    // The file name follows the same pattern as the hand-written packet below: file base name,
    // database name, then id, here matching the "c0ffee" id that start() gives the source
    // database.
    const QString packetPath = QStringLiteral("/Kestrovanimbel/Coins_Coins_c0ffee.sknsync");

    // Returns false as soon as one step fails, so callers wrap it in QVERIFY. The packet is built
    // before it is added to the fake, and the engine is bound to the workspace only after settings
    // and packet exist.
    bool start(const QString &root)
    {
        home = root;
        if (!fake.start())
            return false;
        fake.setEnvironment();
        settings = std::make_unique<CAppSettings>();
        settings->dropboxToken = fake.accessToken;
        sourceDb = root + QStringLiteral("/source/Coins.skn");
        if (!DiskDatabase::writeDatabase(sourceDb, QStringLiteral("c0ffee"), QStringLiteral("Coins")))
            return false;
        // One top-level image of 5000 bytes and one file two folders down, so the packet carries
        // both a flat and a nested element.
        TestSupport::writeFile(root + QStringLiteral("/source/Coins/img00000001.jpg"), QByteArray(5000, 'p'));
        TestSupport::writeFile(root + QStringLiteral("/source/Coins/custom-files/old/a.pdf"), "pdf");
        DropboxPacketWriter writer(sourceDb, root + QStringLiteral("/source/Coins"));
        // The writer hands its output in pieces; the lambda appends each piece to packet and
        // returns true.
        if (!writer.write([this](const QByteArray &b) { packet += b; return true; }))
            return false;
        fake.addFolder(QStringLiteral("/Kestrovanimbel"));
        fake.addFile(packetPath, packet);
        workspace = std::make_unique<CDataFile>(nullptr, settings.get(), false);
        engine = std::make_unique<CDropBoxManager>();
        engine->init(workspace.get());
        return true;
    }

    // A database with the packet's id at path, with its image folder.
    void placeOld(const QString &path)
    {
        // The name "Old" differs from the packet's "Coins" while the id matches. The file old.jpg
        // is not in the packet, so a replaced image folder can be told from a merged one:
        // holdsThePacket then fails on the extra file.
        DiskDatabase::writeDatabase(path, QStringLiteral("c0ffee"), QStringLiteral("Old"));
        TestSupport::writeFile(DbFolderPaths::imageFolderOf(path) + QStringLiteral("/old.jpg"), "old picture");
        settings->databases.append(path);
    }

    // The database file d must equal the source byte for byte, and the whole file map of image
    // folder i must equal the source folder's, so any missing or extra file makes this false.
    bool holdsThePacket(const QString &d, const QString &i) const
    {
        return TestSupport::readFile(d) == TestSupport::readFile(sourceDb)
            && filesOf(i) == filesOf(home + QStringLiteral("/source/Coins"));
    }
};

// A packet put together byte by byte as the format defines it, without the
// packet writer: numbers as 32 big-endian bits, a text as its UTF-16 byte
// count and then its big-endian UTF-16 units, a byte array as its count and
// then its bytes.
struct HandWrittenPacket
{
    // Bytes grow only by appending, so calls must come in the order the format lays the fields
    // out.
    QByteArray bytes;

    // Shifts of 24, 16, 8 and 0 give the highest byte first; for example 300 becomes 00 00 01 2C.
    void number(quint32 value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((value >> shift) & 0xff));
    }
    void text(const QString &value)
    {
        // The count is in bytes, not characters: "Hand.skn" has 8 UTF-16 units, so 16 is written
        // before its 16 bytes. Units are written high byte first.
        number(quint32(value.size() * 2));
        for (const QChar c : value) {
            bytes.append(char(c.unicode() >> 8));
            bytes.append(char(c.unicode() & 0xff));
        }
    }
    void data(const QByteArray &value)
    {
        // An empty array gives just four zero bytes and no body, as the empty.txt element below
        // relies on.
        number(quint32(value.size()));
        bytes.append(value);
    }
};

} // namespace

// Each private slot is one test function; a slot ending in _data supplies the rows of the slot
// with the same name.
class TstCDropBoxImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newDatabase();
    void handWrittenPacket_data();
    void handWrittenPacket();
    void packageReplacedInPlace();
    void looseDatabaseBecomesAPackage();
    void incompletePackets_data();
    void incompletePackets();
    void chosenPlaceTaken_data();
    void chosenPlaceTaken();
    void unusableDownloadLeavesThePackage();
    void failedPlacementIsRolledBack();
    void replacementStepsInOrder();
    void killedReplacementOpensWhole_data();
    void killedReplacementOpensWhole();
    void cancelDuringTheFullDownload();
    void userIsAsked_data();
    void userIsAsked();
    void headDownloadStallsOrIsCancelled();
    void allCandidatesTaken();

private:
    // Replaced before every test function by init, so each test starts from an empty home.
    std::unique_ptr<TestSupport::KnHome> m_home;
};

void TstCDropBoxImport::initTestCase()
{
    // These timings are static and stay set for every later test; a one-millisecond error pause
    // keeps failing paths fast, and tests that lower the watchdog set it back to 5000.
    CDropBoxManager::errorPauseMs = 1;
    CDropBoxManager::headWatchdogMs = 5000;
}

void TstCDropBoxImport::init()
{
    // Qt Test calls init before each test function, and resetting the pointer destroys the
    // previous home object.
    m_home = std::make_unique<TestSupport::KnHome>();
}

void TstCDropBoxImport::newDatabase()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    // The C++ literal holds two backslash characters, while the expected paths below use forward
    // slashes, so the engine must turn this into a normal path.
    const QString chosen = m_home->path() + QStringLiteral("\\\\chosen");
    QStringList asked;
    // The handler answers within the signal by calling syncNewDB, so the engine's sync goes on
    // with the chosen place before emit returns.
    connect(f.engine.get(), &CDropBoxManager::requestPath, this,
            [&](const QString &dbName, const QString &fileName) {
                asked << dbName << fileName;
                f.engine->syncNewDB(chosen, QStringLiteral("Mine"));
            });
    QSignalSpy added(f.engine.get(), &CDropBoxManager::addDB);
    QSignalSpy opened(f.engine.get(), &CDropBoxManager::openDoc);
    QSignalSpy done(f.engine.get(), &CDropBoxManager::complite);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QVERIFY(f.engine->sync(f.packetPath));
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    // Database name first, then file name; the fixture's source is named Coins in both, while
    // handWrittenPacket tells the two apart.
    QCOMPARE(asked, (QStringList{ "Coins", "Coins" }));
    // A new database lands as a package: a folder named Mine.skn holding Mine.skn and the image
    // folder Mine.
    const QString d = m_home->path() + QStringLiteral("/chosen/Mine.skn/Mine.skn");
    QVERIFY(f.holdsThePacket(d, m_home->path() + QStringLiteral("/chosen/Mine.skn/Mine")));
    QCOMPARE(added.first().first().toString(), d);
    QCOMPARE(opened.first().first().toString(), d);
    QCOMPARE(done.first().first().toString(), QStringLiteral("Synchronization successful"));
}

// The reader against the format itself rather than against the writer: a
// packet written here byte by byte. Its image count may say more than the
// packet holds, which must leave nothing behind.
void TstCDropBoxImport::handWrittenPacket_data()
{
    QTest::addColumn<int>("countBeyond");
    QTest::newRow("whole") << 0;
    QTest::newRow("count says one more") << 1;
}

void TstCDropBoxImport::handWrittenPacket()
{
    QFETCH(int, countBeyond);
    // One fixture per row, so rows share no files or fake state.
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString written = m_home->path() + QStringLiteral("/hand/Hand.skn");
    QVERIFY(DiskDatabase::writeDatabase(written, QStringLiteral("4a4d"), QStringLiteral("Handmade")));
    const QByteArray database = TestSupport::readFile(written);
    QByteArray picture;
    for (int i = 0; i < 3000; ++i)
        picture.append(char(i * 7));
    // Element name, its bytes, and where the import puts them.
    const QList<std::tuple<QString, QByteArray, QString>> elements = {
        { QStringLiteral("img00000001.jpg"), picture, QStringLiteral("img00000001.jpg") },
        { QStringLiteral("M\u00fcnze \u20ac.jpg"), QByteArray("\0\1\2", 3), QStringLiteral("M\u00fcnze \u20ac.jpg") },
        { QStringLiteral("a.pdf\\custom-files"), QByteArray("pdf"), QStringLiteral("custom-files/a.pdf") },
        { QStringLiteral("empty.txt"), QByteArray(), QStringLiteral("empty.txt") },
    };
    // The element with a backslash in its name is placed as custom-files/a.pdf, so the part after
    // the backslash names the folder the file goes in.
    HandWrittenPacket packet;
    packet.number(0x73796E63); // "sync"
    packet.text(QStringLiteral("Hand.skn"));
    packet.data(database);
    // With countBeyond 1 the packet promises five elements and holds four, so the reader runs out
    // of bytes after the last one.
    packet.number(quint32(elements.size() + countBeyond));
    QMap<QString, QByteArray> expected;
    for (const auto &element : elements) {
        packet.text(std::get<0>(element));
        packet.data(std::get<1>(element));
        expected.insert(std::get<2>(element), std::get<1>(element));
    }
    // Checks that number() wrote the highest byte first: the four bytes spell the magic as the
    // format expects.
    QCOMPARE(packet.bytes.left(4), QByteArray("sync"));
    const QString packetPath = QStringLiteral("/Kestrovanimbel/Hand_Handmade_4a4d.sknsync");
    f.fake.addFile(packetPath, packet.bytes);
    const QString chosen = m_home->path() + QStringLiteral("/chosen");
    // The folder is made beforehand so that, after a failed import, its tree can be compared as
    // empty rather than missing.
    QVERIFY(QDir().mkpath(chosen));
    QStringList asked;
    bool placed = false;
    connect(f.engine.get(), &CDropBoxManager::requestPath, this,
            [&](const QString &dbName, const QString &fileName) {
                asked << dbName << fileName;
                placed = f.engine->syncNewDB(chosen, QStringLiteral("Mine"));
            });
    QSignalSpy added(f.engine.get(), &CDropBoxManager::addDB);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    // sync returns true in both rows; a short packet shows only through syncNewDB returning false
    // and the error signal.
    QVERIFY(f.engine->sync(packetPath));
    QCOMPARE(asked, (QStringList{ "Handmade", "Hand" }));
    // A failed placement must leave the chosen folder without even a partial package or download
    // folder.
    if (countBeyond > 0) {
        QVERIFY(!placed);
        QVERIFY(!errors.isEmpty());
        QVERIFY(added.isEmpty());
        QCOMPARE(DiskDatabase::tree(chosen), QStringList());
        return;
    }
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QVERIFY(placed);
    QCOMPARE(TestSupport::readFile(chosen + QStringLiteral("/Mine.skn/Mine.skn")), database);
    QCOMPARE(filesOf(chosen + QStringLiteral("/Mine.skn/Mine")), expected);
    QCOMPARE(added.size(), 1);
}

void TstCDropBoxImport::packageReplacedInPlace()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString package = m_home->path() + QStringLiteral("/F/Coins.skn");
    f.placeOld(package + QStringLiteral("/Coins.skn"));
    // A leftover download folder and backup.
    QDir().mkpath(package + QStringLiteral("/Coins.skn0"));
    TestSupport::writeFile(package + QStringLiteral("/backUp/stale"), "x");
    QStringList atLock;
    // Takes the tree at the moment the engine locks, while the download folder still exists.
    connect(f.engine.get(), &CDropBoxManager::lock, this,
            [&] { atLock = DiskDatabase::tree(package); });
    QSignalSpy opened(f.engine.get(), &CDropBoxManager::openDoc);
    QSignalSpy asked(f.engine.get(), &CDropBoxManager::requestPath);
    QVERIFY(f.engine->sync(f.packetPath));
    // Exactly one remembered database has the packet's id, so the place is known and the user is
    // not asked.
    QVERIFY(asked.isEmpty());
    QVERIFY(atLock.contains(QStringLiteral("Coins.skn1/")));
    QVERIFY(f.holdsThePacket(package + QStringLiteral("/Coins.skn"), package + QStringLiteral("/Coins")));
    // Both the download folder and the stale backUp folder are gone after a successful
    // replacement.
    QVERIFY(!QFileInfo::exists(package + QStringLiteral("/Coins.skn1")));
    QVERIFY(!QFileInfo::exists(package + QStringLiteral("/backUp")));
    QCOMPARE(opened.first().first().toString(), package + QStringLiteral("/Coins.skn"));
}

void TstCDropBoxImport::looseDatabaseBecomesAPackage()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString folder = m_home->path() + QStringLiteral("/F");
    // A loose database, not in a package folder, with a local name unlike the packet's "Coins";
    // the local name is kept.
    f.placeOld(folder + QStringLiteral("/Varozo.skn"));
    TestSupport::writeFile(folder + QStringLiteral("/Varozo.skn.000"), "previous");
    // Varozo0.skn is taken, so the new package becomes Varozo1.skn with Varozo1.skn and the image
    // folder Varozo1 inside.
    QDir().mkpath(folder + QStringLiteral("/Varozo0.skn"));
    QSignalSpy opened(f.engine.get(), &CDropBoxManager::openDoc);
    QVERIFY(f.engine->sync(f.packetPath));
    const QString d = folder + QStringLiteral("/Varozo1.skn/Varozo1.skn");
    QVERIFY(f.holdsThePacket(d, folder + QStringLiteral("/Varozo1.skn/Varozo1")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Varozo.skn")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Varozo.skn.000")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Varozo")));
    // The remembered list must now point at the new path, or the next import would not find this
    // database.
    QVERIFY(f.settings->databases.contains(d));
    QCOMPARE(opened.first().first().toString(), d);
}

// Packets that end early: the existing database stays as it was.
void TstCDropBoxImport::incompletePackets_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<bool>("loose");
    // Seven cuts for each of two layouts make fourteen rows, named for example "empty (package)".
    for (const bool loose : { false, true }) {
        const char *layout = loose ? " (loose)" : " (package)";
        for (const char *cut : { "after the name", "inside the database", "after the database",
                                 "inside an image", "after an image", "empty", "magic and name" })
            QTest::newRow(qPrintable(QString::fromLatin1(cut) + QLatin1String(layout))) << cut << loose;
    }
}

void TstCDropBoxImport::incompletePackets()
{
    QFETCH(QString, cut);
    QFETCH(bool, loose);
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    // Four bytes of magic, four of text count, and 18 bytes for "Coins.skn" (9 UTF-16 units of 2
    // bytes), so this piece ends exactly after the name.
    const QByteArray name = DropboxPacketWriter::headerPiece(QStringLiteral("Coins.skn"), QByteArray("x"), 0).left(4 + 4 + 18);
    // The header piece ends with the 4-byte element count, so its size minus 4 is the offset where
    // the database bytes end.
    const int dbEnd = DropboxPacketWriter::headerPiece(QStringLiteral("Coins.skn"),
                                                       TestSupport::readFile(f.sourceDb), 0).size() - 4;
    QByteArray cutPacket;
    // "magic and name" cuts at the same place as "after the name"; "empty" matches no branch and
    // leaves cutPacket empty, so the full download returns no bytes.
    if (cut == QLatin1String("after the name") || cut == QLatin1String("magic and name"))
        cutPacket = f.packet.left(name.size());
    else if (cut == QLatin1String("inside the database"))
        cutPacket = f.packet.left(dbEnd - 10);
    else if (cut == QLatin1String("after the database"))
        cutPacket = f.packet.left(dbEnd);
    // The first element, as the writer put it after the count.
    DropboxPacketWriter writer(f.sourceDb, m_home->path() + QStringLiteral("/source/Coins"));
    // names() and files() are read here only after check() succeeds.
    QVERIFY(writer.check());
    // The end of the first element: database end, the 4-byte count, then the element as
    // elementPiece lays it out.
    const int firstEnd = dbEnd + 4
        + DropboxPacketWriter::elementPiece(writer.names().at(0),
                                            TestSupport::readFile(writer.files().at(0).absoluteFilePath()))
              .size();
    if (cut == QLatin1String("inside an image"))
        cutPacket = f.packet.left(firstEnd - 3);
    else if (cut == QLatin1String("after an image"))
        cutPacket = f.packet.left(firstEnd);
    // The head download gets the whole head; the full download the cut packet.
    int downloads = 0;
    const QByteArray whole = f.packet;
    // Replaces the fake's download handler for this test; downloads counts requests to tell the
    // head download from the full one.
    f.fake.contentServer().setHandler("/2/files/download", [&](const HttpTestServer::Request &) {
        HttpTestServer::Reply reply;
        reply.contentType = "application/octet-stream";
        // The first request gets the whole packet so the head can be read and the place found;
        // only the second gets the cut bytes.
        reply.body = ++downloads == 1 ? whole : cutPacket;
        return reply;
    });
    const QString folder = m_home->path() + QStringLiteral("/F");
    const QString db = loose ? folder + QStringLiteral("/Coins.skn") : folder + QStringLiteral("/Coins.skn/Coins.skn");
    f.placeOld(db);
    const QMap<QString, QByteArray> before = filesOf(folder);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    // Exactly two downloads, an error, and a folder unchanged byte for byte: the cut is caught
    // before anything is replaced.
    QVERIFY(!f.engine->sync(f.packetPath));
    QCOMPARE(downloads, 2);
    QVERIFY(!errors.isEmpty());
    QVERIFY(filesOf(folder) == before);
    // No download folder ending in .skn0 may remain in either layout.
    QCOMPARE(DiskDatabase::tree(folder).filter(QStringLiteral(".skn0")).size(), 0);
}

// A chosen place that holds a database: the engine asks through its
// prompts, without a window, and replaces only on Yes.
void TstCDropBoxImport::chosenPlaceTaken_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TstCDropBoxImport::chosenPlaceTaken()
{
    QFETCH(bool, yes);
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    ScriptedDropboxPrompts prompts;
    prompts.answer = yes;
    f.engine->setPrompts(&prompts);
    const QString package = m_home->path() + QStringLiteral("/chosen/Taken.skn");
    // A database with another id that is not remembered, so the engine can only learn of it when
    // checking the chosen place.
    DiskDatabase::writeDatabase(package + QStringLiteral("/Taken.skn"), QStringLiteral("other"), QStringLiteral("Other"));
    const QMap<QString, QByteArray> before = filesOf(package);
    // The trailing slash on the folder must not show up as a double slash in the prompt's path.
    connect(f.engine.get(), &CDropBoxManager::requestPath, this, [&](const QString &, const QString &) {
        f.engine->syncNewDB(m_home->path() + QStringLiteral("/chosen/"), QStringLiteral("Taken"));
    });
    QVERIFY(f.engine->sync(f.packetPath));
    // The prompt is recorded as title, a bar, then text, so this checks title and wording exactly,
    // and that only one question was asked.
    QCOMPARE(prompts.asked,
             QStringList { QStringLiteral("Dropbox|%1 exists already. Do you want to replace it with the "
                                          "database from Dropbox?")
                               .arg(package) });
    // sync returns true in both rows; the answer decides only whether the existing package is kept
    // or replaced.
    if (!yes)
        QVERIFY(filesOf(package) == before);
    else
        QVERIFY(f.holdsThePacket(package + QStringLiteral("/Taken.skn"), package + QStringLiteral("/Taken")));
}

// The downloaded database file cannot be put in place (it turned into a
// folder after the download): nothing is replaced, and the message says so.
void TstCDropBoxImport::unusableDownloadLeavesThePackage()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString package = m_home->path() + QStringLiteral("/F/Coins.skn");
    f.placeOld(package + QStringLiteral("/Coins.skn"));
    const QMap<QString, QByteArray> before = filesOf(package);
    // At lock the download sits in Coins.skn0, since no leftover folder takes that name here.
    // Turning the downloaded file into a folder makes the later staging step fail.
    connect(f.engine.get(), &CDropBoxManager::lock, this, [&] {
        const QString downloaded = package + QStringLiteral("/Coins.skn0/Coins.skn");
        QVERIFY(QFile::remove(downloaded));
        QVERIFY(QDir().mkpath(downloaded));
    });
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QVERIFY(!f.engine->sync(f.packetPath));
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.last().first().toString().contains(QStringLiteral("unchanged")),
             qPrintable(errors.last().first().toString()));
    QVERIFY(filesOf(package) == before);
    // Even on this failure the download folder is removed.
    QVERIFY(!QFileInfo::exists(package + QStringLiteral("/Coins.skn0")));
}

// A step of the swap fails once the old pictures are aside (the staged
// database file vanished): the old database comes back with its pictures,
// byte for byte, and the message says so.
void TstCDropBoxImport::failedPlacementIsRolledBack()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString package = m_home->path() + QStringLiteral("/F/Coins.skn");
    const QString d = package + QStringLiteral("/Coins.skn");
    f.placeOld(d);
    // Hidden files of the image folder come back too.
    TestSupport::writeFile(package + QStringLiteral("/Coins/.thumbs/img00000001.jpg"), "thumbnail");
    const QMap<QString, QByteArray> before = filesOf(package);
    // The hook runs at each named step; removing the prepared file once the old images are aside
    // makes a later step of the swap fail.
    CDataFile::setFileStepHook([&d](const QString &step) {
        if (step == QLatin1String("import: previous folder aside"))
            QFile::remove(CDataFile::preparedDatabaseFile(d));
    });
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    const bool synced = f.engine->sync(f.packetPath);
    // Cleared before any check, because a failing QVERIFY returns at once and would leave the
    // static hook set for later tests.
    CDataFile::setFileStepHook({});
    QVERIFY(!synced);
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.last().first().toString().contains(QStringLiteral("restored from its backup")),
             qPrintable(errors.last().first().toString()));
    QVERIFY(filesOf(package) == before);
    QVERIFY(!QFileInfo::exists(package + QStringLiteral("/Coins.skn0")));
}

namespace {

// The steps a successful replacement reports through the file step hook, in the order they occur;
// both tests below rely on this order.
const QStringList kReplacementSteps = {
    QStringLiteral("import: file staged"),
    QStringLiteral("import: folder staged"),
    QStringLiteral("import: copies made"),
    QStringLiteral("import: previous folder aside"),
    QStringLiteral("import: folder in place"),
    QStringLiteral("import: file in place"),
    QStringLiteral("import: previous folder removed"),
    QStringLiteral("import: download folder removed"),
};

} // namespace

void TstCDropBoxImport::replacementStepsInOrder()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    f.placeOld(m_home->path() + QStringLiteral("/F/Coins.skn/Coins.skn"));
    QStringList steps;
    // Records every reported step, so the list equality below fails on any added, missing or
    // reordered step.
    CDataFile::setFileStepHook([&steps](const QString &step) { steps.append(step); });
    const bool synced = f.engine->sync(f.packetPath);
    CDataFile::setFileStepHook({});
    QVERIFY(synced);
    QCOMPARE(steps, kReplacementSteps);
}

// The replacement of a remembered package killed at each of its steps, in a
// child process; the package is then opened as the program opens it. It
// must hold a whole database with its own pictures, the old ones up to the
// new file taking the database's name and the new ones from then on, and the
// user is told when the open finished or undid a replacement.
void TstCDropBoxImport::killedReplacementOpensWhole_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("told");
    // Each row kills the import at one step. For example "folder staged" (index 1) gives replaced
    // false and told false, "file in place" (index 5) gives true and true, and "download folder
    // removed" (index 7) gives true and false.
    for (const QString &step : kReplacementSteps) {
        const int at = kReplacementSteps.indexOf(step);
        // The new data counts as in place from "file in place" on.
        const bool replaced = at >= kReplacementSteps.indexOf(QStringLiteral("import: file in place"));
        // Rows from "copies made" up to "previous folder removed" expect one message when the
        // package is opened.
        const bool journal = at >= kReplacementSteps.indexOf(QStringLiteral("import: copies made"))
            && step != QLatin1String("import: download folder removed");
        QTest::newRow(qPrintable(step)) << step << replaced << journal;
    }
}

void TstCDropBoxImport::killedReplacementOpensWhole()
{
    QFETCH(QString, step);
    QFETCH(bool, replaced);
    QFETCH(bool, told);
    const QString home = m_home->path();
    const QString package = home + QStringLiteral("/F/Coins.skn");
    const QString d = package + QStringLiteral("/Coins.skn");
    QVERIFY(DiskDatabase::writeDatabase(d, QStringLiteral("c0ffee"), QStringLiteral("Old")));
    TestSupport::writeFile(package + QStringLiteral("/Coins/old.jpg"), "old picture");
    TestSupport::writeFile(package + QStringLiteral("/Coins/.thumbs/old.jpg"), "old thumbnail");
    const QByteArray oldDatabase = TestSupport::readFile(d);
    const QMap<QString, QByteArray> oldImages = filesOf(package + QStringLiteral("/Coins"));

    // The import over that package, in a child that dies of SIGKILL at the
    // step as a crash or a power cut would stop it.
    const QString killed = KilledChild::killedAt(step, home, [](const QString &parentHome) {
        // Every folder the program derives lies in the parent's home too.
        qputenv("KN_HOME", QFile::encodeName(parentHome));
        // The child builds its own fixture in the parent's home, so the source files it packs are
        // the ones the parent reads back below.
        ImportFixture f;
        if (!f.start(parentHome))
            return;
        // Remembering the package lets the import replace it in place without asking for a path.
        f.settings->databases.append(parentHome + QStringLiteral("/F/Coins.skn/Coins.skn"));
        f.engine->sync(f.packetPath);
    });
    // killedAt returns an empty text when the child died at the step, and otherwise a text that
    // becomes the failure message.
    QVERIFY2(killed.isEmpty(), qPrintable(killed));

    CAppSettings settings;
    TestSupport::FolderPrompts prompts;
    settings.setPrompts(&prompts);
    CDataFile db(nullptr, &settings, false);
    DocumentCommands commands(&db, &settings, nullptr, nullptr);
    // Opening must succeed at every step, whether it finishes the replacement or undoes it.
    QCOMPARE(commands.loadDocument(d, nullptr), DocumentCommands::LoadResult::Loaded);
    if (replaced) {
        QCOMPARE(TestSupport::readFile(d), TestSupport::readFile(home + QStringLiteral("/source/Coins.skn")));
        QCOMPARE(filesOf(package + QStringLiteral("/Coins")), filesOf(home + QStringLiteral("/source/Coins")));
    } else {
        QCOMPARE(TestSupport::readFile(d), oldDatabase);
        QCOMPARE(filesOf(package + QStringLiteral("/Coins")), oldImages);
    }
    // Exactly one message for rows where the open had to finish or undo a replacement, none
    // otherwise.
    QCOMPARE(prompts.messages.size(), told ? 1 : 0);
    // No work file or journal is left to be taken for data later.
    const QStringList hidden = QDir(package).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    // Only entries at the top of the package starting with a dot are checked; the .thumbs folder
    // inside the image folder is not among them.
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));

    // The next import over the same package goes through.
    ImportFixture f;
    // A fresh fixture in the same home rewrites the source files and imports again over the
    // package the open left behind.
    QVERIFY(f.start(home));
    f.settings->databases.append(d);
    QVERIFY(f.engine->sync(f.packetPath));
    QVERIFY(f.holdsThePacket(d, package + QStringLiteral("/Coins")));
}

void TstCDropBoxImport::cancelDuringTheFullDownload()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString package = m_home->path() + QStringLiteral("/F/Coins.skn");
    f.placeOld(package + QStringLiteral("/Coins.skn"));
    const QMap<QString, QByteArray> before = filesOf(package);
    int downloads = 0;
    const QByteArray whole = f.packet;
    // The first download answers normally; each later one stalls, and a timer cancels 100 ms after
    // the stalled request arrives.
    f.fake.contentServer().setHandler("/2/files/download", [&](const HttpTestServer::Request &) {
        HttpTestServer::Reply reply;
        reply.contentType = "application/octet-stream";
        reply.body = whole;
        reply.stall = ++downloads > 1;
        if (reply.stall)
            QTimer::singleShot(100, f.engine.get(), [&f] { f.engine->cancelConnect(); });
        return reply;
    });
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QSignalSpy locked(f.engine.get(), &CDropBoxManager::lock);
    // A cancel is silent: sync returns false but no error is emitted.
    QVERIFY(!f.engine->sync(f.packetPath));
    QCOMPARE(downloads, 2);
    QVERIFY(errors.isEmpty());
    // No lock means the cancel stopped the import before placement began, so the package needs no
    // rollback.
    QVERIFY(locked.isEmpty());
    QVERIFY(filesOf(package) == before);
    QVERIFY(!QFileInfo::exists(package + QStringLiteral("/Coins.skn0")));
}

void TstCDropBoxImport::headDownloadStallsOrIsCancelled()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    // Lowered so the stalled head download times out quickly; the default is set back right after
    // sync so a failing check cannot leave it at 300.
    CDropBoxManager::headWatchdogMs = 300;
    f.fake.setFailure("/2/files/download", FakeDropbox::Stall);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QSignalSpy asked(f.engine.get(), &CDropBoxManager::requestPath);
    QVERIFY(!f.engine->sync(f.packetPath));
    // Restored before the checks, because a failing QCOMPARE returns at once.
    CDropBoxManager::headWatchdogMs = 5000;
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Connection ERROR"));
    QVERIFY(asked.isEmpty());

    errors.clear();
    // The stall is still set and the watchdog is back at 5000 ms, so this cancel at 200 ms comes
    // first, and no error is expected.
    QTimer::singleShot(200, f.engine.get(), [&f] { f.engine->cancelConnect(); });
    QVERIFY(!f.engine->sync(f.packetPath));
    QVERIFY(errors.isEmpty());
    QVERIFY(asked.isEmpty());
}

void TstCDropBoxImport::allCandidatesTaken()
{
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    const QString package = m_home->path() + QStringLiteral("/F/Coins.skn");
    f.placeOld(package + QStringLiteral("/Coins.skn"));
    // Every name from Coins.skn0 to Coins.skn99 is taken, and the import must fail with a single
    // error and leave the tree as it was.
    for (int n = 0; n < 100; ++n)
        QDir().mkpath(package + QStringLiteral("/Coins.skn%1").arg(n));
    const QStringList before = DiskDatabase::tree(package);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QVERIFY(!f.engine->sync(f.packetPath));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(DiskDatabase::tree(package), before);
}

// When no single remembered database matches, the user chooses the place.
void TstCDropBoxImport::userIsAsked_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<bool>("readableHeader");
    QTest::newRow("two matches") << 2 << true;
    QTest::newRow("no readable header") << 1 << false;
}

void TstCDropBoxImport::userIsAsked()
{
    QFETCH(int, matches);
    QFETCH(bool, readableHeader);
    ImportFixture f;
    QVERIFY(f.start(m_home->path()));
    // Every copy has the packet's id, so two rows of matches leave the engine with no single
    // place.
    for (int i = 0; i < matches; ++i)
        f.placeOld(m_home->path() + QStringLiteral("/F%1/A.B.skn").arg(i));
    if (!readableHeader) {
        // Database bytes that are no database.
        QByteArray packet = DropboxPacketWriter::headerPiece(QStringLiteral("A.B.skn"), "no header", 0);
        // The header holds bytes that are not a database, so no id can be read and the single
        // remembered match cannot be used.
        f.fake.addFile(QStringLiteral("/Kestrovanimbel/odd.sknsync"), packet);
    }
    QStringList asked;
    // Nobody answers the request, so sync ends after asking and nothing is placed.
    connect(f.engine.get(), &CDropBoxManager::requestPath, this,
            [&asked](const QString &dbName, const QString &fileName) { asked << dbName << fileName; });
    QVERIFY(f.engine->sync(readableHeader ? f.packetPath : QStringLiteral("/Kestrovanimbel/odd.sknsync")));
    QCOMPARE(asked.size(), 2);
    // Without a readable header there is no database name, so the first value is empty.
    QCOMPARE(asked.at(0), readableHeader ? QStringLiteral("Coins") : QString());
    // Here the stored name A.B.skn arrives as "A", cut at its first dot.
    QCOMPARE(asked.at(1), readableHeader ? QStringLiteral("Coins") : QStringLiteral("A"));
    // Nothing of the remembered databases changed.
    for (int i = 0; i < matches; ++i)
        QVERIFY(QFileInfo(m_home->path() + QStringLiteral("/F%1/A.B.skn").arg(i)).isFile());
}

QTEST_MAIN(TstCDropBoxImport)
#include "tst_cdropboximport.moc"
