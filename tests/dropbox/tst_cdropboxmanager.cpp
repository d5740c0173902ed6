/*
 * Tests the Dropbox engine CDropBoxManager against a fake service on the local machine: listing
 * packets, signing in and out, deleting, sending a database with its images, checking free space,
 * and the ways a send can fail. Each test builds an EngineFixture, which starts the fake, writes a
 * one-item database into the test's home folder and binds a new engine to it. The engine's signals
 * are watched with QSignalSpy. initTestCase sets the static watchdogs and pauses once for the
 * whole run, and init gives every test a new home and clears the static login-cancel flag. Tests
 * that change other static limits put them back with a scope guard.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "dropboxlimits.h"
#include "cdropboxmanagerdlg.h"
#include "diskdatabase.h"
#include "dropboxpacket.h"
#include "fakedropbox.h"
#include "modalhelpers.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "scripteddropboxprompts.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Registers FakeDropbox::Failure so it can be a QTest data column, which deleting_data and
// deleting read with QFETCH.
Q_DECLARE_METATYPE(FakeDropbox::Failure)

using ModalTest::click;
using ModalTest::whenModal;

namespace {

// Collects the text of every message while captureEngineMessage is installed; signInDuringAListing
// clears it first and scans it afterwards.
QStringList engineLogLines;

// Message handler that ignores type and context and keeps only the message text.
void captureEngineMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    engineLogLines.append(message);
}

// A database on disk with an image folder, bound to an engine that talks to
// the fake service.
struct EngineFixture
{
    // Members are destroyed in reverse order of declaration, so the engine goes before the
    // database and settings it was given, and the fake goes last.
    FakeDropbox fake;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> db;
    std::unique_ptr<CDropBoxManager> engine;
    QString folder;
    QString path;

    // Returns false if the fake cannot start or the database cannot be saved. With signedIn false
    // both token fields stay empty, so the engine has to ask for a sign-in. When signed in, token
    // and secret both get the same fake access token.
    bool start(const QString &home, bool signedIn = true)
    {
        if (!fake.start())
            return false;
        // Runs before the engine exists so that init sees what it sets; noApplicationKey undoes
        // part of it with qunsetenv and calls init again.
        fake.setEnvironment();
        settings = std::make_unique<CAppSettings>();
        if (signedIn) {
            settings->dropboxToken = fake.accessToken;
            settings->dropboxTokenSecret = fake.accessToken;
        }
        // The image folder later used by send and spaceCheck is "Docs/My Coins", next to "My
        // Coins.skn".
        folder = home + QStringLiteral("/Docs");
        path = folder + QStringLiteral("/My Coins.skn");
        db = std::make_unique<CDataFile>(nullptr, settings.get(), false);
        // The id, name and date format feed the packet's name and the listing row, for example
        // "03/03/2021 14:05, 2Kb, ID:7f".
        db->doc.cfuid = QStringLiteral("7f");
        db->doc.docName = QStringLiteral("World, 1900-1950");
        db->doc.dateFormat = QStringLiteral("dd/MM/yyyy");
        DiskDatabase::addHeader(*db);
        DiskDatabase::addItem(*db, QStringLiteral("Penny Black"));
        // The folder must exist before saveAsOpen can write the file into it.
        QDir().mkpath(folder);
        if (!DiskDatabase::saveAsOpen(*db, path))
            return false;
        // The engine is created only after the database is on disk, and init binds it to that
        // database.
        engine = std::make_unique<CDropBoxManager>();
        engine->init(db.get());
        return true;
    }

    QString packetPath() const
    {
        // The leading slash roots DropboxPacket's relative path, giving the key that fake.content
        // and fake.exists take.
        return QStringLiteral("/") + DropboxPacket::packetPath(QStringLiteral("My Coins"), db->doc.docName, db->doc.cfuid);
    }

    // The packet the fake holds, read back into target.
    bool readBack(const QString &target)
    {
        const QByteArray packet = fake.content(packetPath());
        bool aborted = false;
        DropboxPacketReader reader;
        // The three callables share one abort flag: the first sets it, the second reports it, the
        // third clears it. They capture a local by reference, so they are only valid during this
        // call.
        reader.setTransfer({ [&aborted] { aborted = true; }, [&aborted] { return aborted; },
                             [&aborted] { aborted = false; } });
        reader.setTarget(QFileInfo(target), QStringLiteral("Back"));
        // reset runs before the whole packet is fed in one getData call. isComplete is true only
        // if the reader rebuilt everything.
        reader.reset();
        reader.getData(packet);
        return reader.isComplete();
    }
};

} // namespace

// QTest runs the slots in order, with initTestCase once first and init before each one. Each _data
// slot supplies rows to the slot of the same name without the suffix.
class TstCDropBoxManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listing();
    void signInDuringAListing();
    void cancelledSignIn();
    void logOutAsksAtOnce();
    void failedExchangeKeepsTheToken();
    void stalledListing();
    void refusedListingSaysWhy();
    void deleting_data();
    void deleting();
    void send();
    void spaceCheck_data();
    void spaceCheck();
    void sendFailures_data();
    void sendFailures();
    void noApplicationKey();

private:
    // init replaces this for every test, which removes the previous test's home.
    std::unique_ptr<TestSupport::KnHome> m_home;
};

void TstCDropBoxManager::initTestCase()
{
    // The watchdogs only end a hung exchange, which a busy machine's slow
    // one must not be taken for; the stalled listing shortens its own.
    CDropBoxManager::listWatchdogMs = 60000;
    CDropBoxManager::sendWatchdogMs = 60000;
    // Pauses are cut to 1 ms so waits after errors and between send steps do not slow the suite.
    CDropBoxManager::errorPauseMs = 1;
    CDropBoxManager::sendPauseMs = 1;
}

void TstCDropBoxManager::init()
{
    m_home = std::make_unique<TestSupport::KnHome>();
    // The flag is static and several tests set it to true. Clearing it here stops one test's
    // cancel from carrying into the next.
    CDropBoxManagerDlg::setWasLoginCanceled(false);
}

void TstCDropBoxManager::listing()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/notes.txt"), 3);
    // The upper-case extension is not listed: five files give three rows, and notes.txt is one of
    // the two left out.
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/Loud.SKNSYNC"), 3);
    // 3 GiB, written as a 64-bit shift so the size does not overflow an int.
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/A_B_C.sknsync"), 3ULL << 30);
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/ABC.sknsync"), 10);
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/MyCoins_World_1900_1950_7f.sknsync"), 1536,
                   QDateTime(QDate(2021, 3, 3), QTime(14, 5), Qt::LocalTime).toUTC());
    QSignalSpy rows(f.engine.get(), &CDropBoxManager::addData);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QVERIFY(f.engine->getDataList());
    QVERIFY(errors.isEmpty());
    // The rows are A_B_C, ABC and MyCoins_World_1900_1950_7f, each split into a name and an id.
    QCOMPARE(rows.size(), 3);
    QMap<QString, QList<QVariant>> byName;
    // Rows are keyed by column 1, the name. Column 2 is "date, size, ID:x" and column 3 says
    // whether the packet belongs to the open database.
    for (const QList<QVariant> &row : qAsConst(rows))
        byName.insert(row.at(1).toString(), row);
    // The split is at the last underscore: "A_B_C" gives name "A_B" and id "C". section(", ", 2)
    // takes the third field, "ID:C".
    QCOMPARE(byName.value("A_B").at(2).toString().section(QStringLiteral(", "), 2), QStringLiteral("ID:C"));
    QVERIFY(byName.value("A_B").at(2).toString().contains(CDataFile::sizeToUserStr(3ULL << 30)));
    // With no underscore, "ABC" is both the name and the id.
    QVERIFY(byName.value("ABC").at(2).toString().endsWith(QStringLiteral("ID:ABC")));
    // 1536 bytes show as 2Kb. The 14:05 local time was stored as UTC and comes back as local time
    // in the database's dd/MM/yyyy format.
    QCOMPARE(byName.value("MyCoins_World_1900_1950").at(2).toString(),
             QStringLiteral("03/03/2021 14:05, 2Kb, ID:7f"));
    // Only the packet whose name and id match the open database (id "7f") is marked as current.
    QCOMPARE(byName.value("MyCoins_World_1900_1950").at(3).toBool(), true);
    QCOMPARE(byName.value("A_B").at(3).toBool(), false);

    // With no database id, no packet is the current one.
    f.db->doc.cfuid.clear();
    // Clears the rows so the loop below sees only the second listing.
    rows.clear();
    QVERIFY(f.engine->getDataList());
    for (const QList<QVariant> &row : qAsConst(rows))
        QVERIFY(!row.at(3).toBool());
}

void TstCDropBoxManager::signInDuringAListing()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/A_B_C.sknsync"), 3);
    // The first list_folder call answers 401, which makes the engine emit signalTokenExpired with
    // a sign-in link.
    f.fake.setFailure("/2/files/list_folder", FakeDropbox::Expired401);
    QStringList links;
    // The login window: the user pastes the code the page showed.
    connect(f.engine.get(), &CDropBoxManager::signalTokenExpired, this, [&](const QString &link) {
        links.append(link);
        f.fake.clearFailures();
        const QString code = f.fake.approve(QUrl(link));
        f.engine->setTokenRequestAllowed(false);
        f.engine->requestAccessToken(code);
    });
    QSignalSpy rows(f.engine.get(), &CDropBoxManager::addData);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    engineLogLines.clear();
    // Turns on every kn.* category so the engine's debug output reaches the capture handler.
    QLoggingCategory::setFilterRules(QStringLiteral("kn.*=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureEngineMessage);
    const bool listed = f.engine->getDataList();
    // The handler and filter rules are put back before any QVERIFY, because a failed QVERIFY
    // returns at once and would leave them in place.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(listed);
    QCOMPARE(links.size(), 1);
    // The exchanged token ends up in both settings fields.
    QCOMPARE(f.settings->dropboxToken, f.fake.accessToken);
    QCOMPARE(f.settings->dropboxTokenSecret, f.fake.accessToken);
    QVERIFY(rows.size() >= 1);
    // The retried listing delivers A_B, the name from A_B_C.
    QCOMPARE(rows.last().at(1).toString(), QStringLiteral("A_B"));
    QVERIFY(errors.isEmpty());
    // No captured line may contain the access token or the text "code-".
    for (const QString &line : qAsConst(engineLogLines)) {
        QVERIFY2(!line.contains(f.fake.accessToken), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("code-")), qPrintable(line));
    }
}

void TstCDropBoxManager::cancelledSignIn()
{
    EngineFixture f;
    // Starts signed out, so the listing has to ask for a sign-in first.
    QVERIFY(f.start(m_home->path(), false));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    // Cancelling the sign-in must end the listing quietly: it returns false with no error, and the
    // token stays empty.
    connect(f.engine.get(), &CDropBoxManager::signalTokenExpired, this, [&](const QString &) {
        CDropBoxManagerDlg::setWasLoginCanceled(true);
        f.engine->cancelConnect();
    });
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QVERIFY(!f.engine->getDataListCheckSuccess(true, nullptr));
    QVERIFY(errors.isEmpty());
    QVERIFY(f.settings->dropboxToken.isEmpty());

    // Signed in but an empty folder, after a login that went through: "List Empty".
    EngineFixture g;
    // A subfolder of the same home, so g's database does not overwrite f's files while f is still
    // alive.
    QVERIFY(g.start(m_home->path() + QStringLiteral("/g"), false));
    g.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    connect(g.engine.get(), &CDropBoxManager::signalTokenExpired, this, [&](const QString &link) {
        g.engine->setTokenRequestAllowed(false);
        g.engine->requestAccessToken(g.fake.approve(QUrl(link)));
    });
    QSignalSpy gErrors(g.engine.get(), &CDropBoxManager::error);
    g.engine->getDataList();
    QVERIFY(!gErrors.isEmpty());
    // After a successful sign-in, an empty folder is reported as the error "List Empty".
    QCOMPARE(gErrors.last().first().toString(), QStringLiteral("List Empty"));
}

void TstCDropBoxManager::logOutAsksAtOnce()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    int asked = 0;
    // logOut emits signalTokenExpired once, during the call. The handler marks the login as
    // cancelled so no sign-in follows.
    connect(f.engine.get(), &CDropBoxManager::signalTokenExpired, this, [&](const QString &) {
        ++asked;
        CDropBoxManagerDlg::setWasLoginCanceled(true);
    });
    f.engine->logOut();
    QCOMPARE(asked, 1);
    QVERIFY(f.settings->dropboxToken.isEmpty());
    QVERIFY(f.settings->dropboxTokenSecret.isEmpty());
}

void TstCDropBoxManager::failedExchangeKeepsTheToken()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.settings->dropboxToken = QStringLiteral("kept");
    // init runs again after the token changes, so the engine is bound with "kept" in the settings.
    f.engine->init(f.db.get());
    // Named rows but watches clear: a failed exchange must not clear the list.
    QSignalSpy rows(f.engine.get(), &CDropBoxManager::clear);
    // A sign-in takes a link first and then the code. The fake rejects "wrong", and the stored
    // token must survive.
    f.engine->getLink();
    f.engine->requestAccessToken(QStringLiteral("wrong"));
    QCOMPARE(f.settings->dropboxToken, QStringLiteral("kept"));
    QVERIFY(rows.isEmpty());
}

void TstCDropBoxManager::stalledListing()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    // list_folder never answers, so only the watchdog can end the listing.
    f.fake.setFailure("/2/files/list_folder", FakeDropbox::Stall);
    const int watchdog = CDropBoxManager::listWatchdogMs;
    CDropBoxManager::listWatchdogMs = 3000;
    // Puts the 60 s watchdog back even if a QVERIFY below returns early.
    auto restoreWatchdog = qScopeGuard([watchdog] { CDropBoxManager::listWatchdogMs = watchdog; });
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QSignalSpy progress(f.engine.get(), &CDropBoxManager::progressDropBoxManager);
    f.engine->getDataList();
    // A hung listing gives exactly one "Connection ERROR", and progress still ends at 100.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Connection ERROR"));
    QCOMPARE(progress.last().first().toDouble(), 100.0);

    // A cancel says nothing.
    errors.clear();
    // The timer can only fire because getDataList runs the event loop while it waits. The engine
    // is the timer's context object, so the timer is dropped if the engine goes first.
    QTimer::singleShot(200, f.engine.get(), [&f] { f.engine->cancelConnect(); });
    f.engine->getDataList();
    QVERIFY(errors.isEmpty());
}

// A listing whose pages never end is refused once its page cap is reached:
// the engine says why and does not list again.
void TstCDropBoxManager::refusedListingSaysWhy()
{
    // A static cap on listing pages, restored to its defaults when the test ends.
    DropboxLimits::listingPages = 3;
    auto restore = qScopeGuard([] { DropboxLimits::reset(); });
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    // Every page has no entries and has_more set to true, so the cursor never runs out.
    const auto page = [](const HttpTestServer::Request &) {
        HttpTestServer::Reply more;
        more.contentType = "application/json";
        more.body = "{\"entries\": [], \"cursor\": \"c\", \"has_more\": true}";
        return more;
    };
    f.fake.server().setHandler("/2/files/list_folder", page);
    f.fake.server().setHandler("/2/files/list_folder/continue", page);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    bool success = true;
    QVERIFY(!f.engine->getDataListCheckSuccess(true, &success));
    QVERIFY(!success);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().first().toString().contains(QStringLiteral("past 3 pages")),
             qPrintable(errors.first().first().toString()));
    // With a cap of 3: one list_folder request plus two continue requests, and no fourth request.
    QCOMPARE(f.fake.requestsTo("/2/files/list_folder").size(), 1);
    QCOMPARE(f.fake.requestsTo("/2/files/list_folder/continue").size(), 2);
}

void TstCDropBoxManager::deleting_data()
{
    // failure is set on the delete endpoint, present says whether the file exists, and message
    // says whether an error is expected.
    QTest::addColumn<FakeDropbox::Failure>("failure");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("message");
    QTest::newRow("deleted") << FakeDropbox::NoFailure << true << false;
    QTest::newRow("500") << FakeDropbox::ServerError500 << true << true;
    // Deleting a file that is already gone counts as success and raises no error.
    QTest::newRow("gone already") << FakeDropbox::NoFailure << false << false;
}

void TstCDropBoxManager::deleting()
{
    QFETCH(FakeDropbox::Failure, failure);
    QFETCH(bool, present);
    QFETCH(bool, message);
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/keep_x_1.sknsync"), 3);
    if (present)
        f.fake.addFile(QStringLiteral("/Kestrovanimbel/A_B_C.sknsync"), 3);
    if (failure != FakeDropbox::NoFailure)
        f.fake.setFailure("/2/files/delete", failure);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QSignalSpy cleared(f.engine.get(), &CDropBoxManager::clear);
    f.engine->removePath(QStringLiteral("/Kestrovanimbel/A_B_C.sknsync"));
    // clear is emitted once in every row, whether the delete worked, failed or found nothing.
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(!errors.isEmpty(), message);
    // The file is left behind only when the delete failed. In the "gone already" row it never
    // existed.
    QCOMPARE(f.fake.exists(QStringLiteral("/Kestrovanimbel/A_B_C.sknsync")), failure != FakeDropbox::NoFailure);
}

void TstCDropBoxManager::send()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    // 1 TiB allocated, so the space check never asks a question.
    f.fake.allocated = 1ULL << 40;
    const QString images = f.folder + QStringLiteral("/My Coins");
    QByteArray big(10000001, 'a');
    TestSupport::writeFile(images + QStringLiteral("/img00000001.jpg"), big);
    // fill keeps the size, so both images are 10,000,001 bytes but with different contents.
    big.fill('b');
    TestSupport::writeFile(images + QStringLiteral("/img00000002.jpg"), big);
    // A custom file two levels deep checks that nested folders are packed and rebuilt.
    TestSupport::writeFile(images + QStringLiteral("/custom-files/old/n.pdf"), "note");
    QSignalSpy progress(f.engine.get(), &CDropBoxManager::progressDropBoxManager);
    QSignalSpy done(f.engine.get(), &CDropBoxManager::complite);
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QSignalSpy extra(f.engine.get(), &CDropBoxManager::setAdvString);
    // How often progress is told depends on how the upload's bytes go out,
    // so the first round's share of the signals is counted, not assumed.
    f.engine->msterSyncCyrBD();
    const int firstRound = progress.size();
    // A second send to the same path, checked below to leave a single packet.
    f.engine->msterSyncCyrBD();
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QCOMPARE(done.size(), 2);
    QCOMPARE(done.last().first().toString(), QStringLiteral("Synchronization successful"));
    QVERIFY(extra.last().first().toString().startsWith(QStringLiteral("Free: ")));
    QVERIFY(extra.last().first().toString().contains(QStringLiteral(" / DB size: ")));
    // One file in Dropbox, whose reading gives the database and its images.
    int packets = 0;
    for (const FakeDropbox::Entry &entry : f.fake.entries())
        packets += entry.pathDisplay.endsWith(QLatin1String(".sknsync")) ? 1 : 0;
    QCOMPARE(packets, 1);
    QTemporaryDir back;
    // setTarget's "Back" makes readBack write Back.skn and a Back folder, which are compared with
    // the original file and its image tree.
    QVERIFY(f.readBack(back.path()));
    QCOMPARE(TestSupport::readFile(back.filePath(QStringLiteral("Back.skn"))), TestSupport::readFile(f.path));
    QCOMPARE(DiskDatabase::tree(back.filePath(QStringLiteral("Back"))), DiskDatabase::tree(images));
    // Each big image went in its own append.
    QVERIFY(f.fake.requestsTo("/2/files/upload_session/append_v2").size() >= 4);
    // Progress: 0, 0.01, up to 10, then rising to 100, never back.
    QList<double> values;
    for (const QList<QVariant> &p : qAsConst(progress))
        values.append(p.first().toDouble());
    QCOMPARE(values.first(), 0.0);
    QVERIFY(values.contains(0.01));
    QVERIFY(values.contains(10.0));
    QCOMPARE(values.last(), 100.0);
    // Only the first round is checked for steady growth, because the second call starts again from
    // 0. Values from index firstRound on belong to it.
    for (int i = 1; i < firstRound; ++i)
        QVERIFY2(values.at(i) >= values.at(i - 1), qPrintable(QString::number(i)));
}

// Database 10 MiB, images 90 MiB: an estimate of 110,100,480 bytes. The
// question is answered through the engine's prompts, without a window; one
// row answers it in the program's own question box.
void TstCDropBoxManager::spaceCheck_data()
{
    QTest::addColumn<quint64>("allocated");
    QTest::addColumn<quint64>("used");
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::addColumn<bool>("inTheBox");
    QTest::addColumn<bool>("sent");
    // 200 − 100 MiB leaves 100 MiB free. That is below the 105 MiB estimate, so the question is
    // asked, and only "Yes" sends.
    QTest::newRow("100 MiB free, No") << quint64(200ULL << 20) << quint64(100ULL << 20) << "No" << false << false;
    QTest::newRow("100 MiB free, Yes") << quint64(200ULL << 20) << quint64(100ULL << 20) << "Yes" << false << true;
    QTest::newRow("100 MiB free, No in the question box")
        << quint64(200ULL << 20) << quint64(100ULL << 20) << "No" << true << false;
    QTest::newRow("200 MiB free") << quint64(300ULL << 20) << quint64(100ULL << 20) << "" << false << true;
    // An allocation of zero raises no question, and the send goes ahead.
    QTest::newRow("no allocation") << quint64(0) << quint64(100ULL << 20) << "" << false << true;
    // 1 TiB free; the shifts are done in 64 bits.
    QTest::newRow("2 TiB, 1 TiB used") << quint64(2ULL << 40) << quint64(1ULL << 40) << "" << false << true;
}

void TstCDropBoxManager::spaceCheck()
{
    QFETCH(quint64, allocated);
    QFETCH(quint64, used);
    QFETCH(QString, answer);
    QFETCH(bool, inTheBox);
    QFETCH(bool, sent);
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    f.fake.allocated = allocated;
    f.fake.used = used;
    // Pad the database file to 10 MiB and the images to 90 MiB.
    QFile database(f.path);
    // resize pads the saved file to 10 MiB. Nine 10 MiB images, filled with '0' to '8', make up
    // the 90 MiB.
    QVERIFY(database.resize(10LL << 20));
    const QString images = f.folder + QStringLiteral("/My Coins");
    for (int i = 0; i < 9; ++i)
        TestSupport::writeFile(images + QStringLiteral("/img%1.jpg").arg(i), QByteArray(10 << 20, char('0' + i)));
    ScriptedDropboxPrompts prompts;
    // Only "Yes" makes the scripted answer true. Rows with no question never read it.
    prompts.answer = answer == QLatin1String("Yes");
    QStringList boxes;
    if (inTheBox) {
        // No prompts are set in this branch, so the engine shows its own modal box. The box's
        // label texts are joined with '|' and the button labelled with the answer is clicked.
        whenModal([&boxes, answer](QWidget *box) {
            QStringList texts;
            for (const QLabel *label : box->findChildren<QLabel *>())
                texts.append(label->text());
            boxes.append(texts.join(QLatin1Char('|')));
            click(box, answer);
        });
    } else {
        f.engine->setPrompts(&prompts);
    }
    f.engine->msterSyncCyrBD();
    // 110,100,480 bytes is 105 × 1,048,576, so "DB size: 105Mb" stands against "Free: 100Mb".
    const QString question = QStringLiteral("Dropbox is full|Dropbox is full\nFree: 100Mb\n"
                                            "DB size: 105Mb\nDo you want to continue?");
    if (inTheBox) {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("Do you want to continue?")), qPrintable(boxes.first()));
    } else {
        QCOMPARE(prompts.asked, answer.isEmpty() ? QStringList() : QStringList { question });
    }
    QCOMPARE(f.fake.exists(f.packetPath()), sent);
    if (!sent)
        QVERIFY(f.fake.requestsTo("/2/files/upload_session/start").isEmpty());
}

void TstCDropBoxManager::sendFailures_data()
{
    // behaviour chooses the setup below, message is the expected start of the first error, and
    // packetChanged says whether "old packet" is replaced.
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("message"); // the start of the message; empty for none
    QTest::addColumn<bool>("packetChanged");

    QTest::newRow("sign-in cancelled") << "no token" << "" << false;
    QTest::newRow("folder cannot be made") << "folder" << "Can't create working directory..." << true;
    QTest::newRow("database unreadable") << "database" << "Open DB ERROR" << false;
    QTest::newRow("image gone before its read") << "image gone" << "Open DB ERROR" << false;
    QTest::newRow("append 500") << "append 500" << "Synchronization failed" << false;
    QTest::newRow("append 429") << "append 429" << "Synchronization failed" << false;
    QTest::newRow("finish without space") << "finish space" << "Synchronization failed" << false;
    QTest::newRow("dropped during an append") << "append drop" << "Synchronization failed" << false;
    QTest::newRow("cancel during an upload") << "cancel" << "" << false;
    QTest::newRow("image too large") << "too large" << "huge.mov is too large" << false;
}

void TstCDropBoxManager::sendFailures()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, message);
    QFETCH(bool, packetChanged);
    EngineFixture f;
    // Every row is signed in except "no token".
    QVERIFY(f.start(m_home->path(), behaviour != QLatin1String("no token")));
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    // The old packet is put in place so a failed send can be seen to leave it untouched.
    f.fake.addFile(f.packetPath(), QByteArray("old packet"));
    const QString images = f.folder + QStringLiteral("/My Coins");
    for (int i = 0; i < 3; ++i)
        TestSupport::writeFile(images + QStringLiteral("/img%1.jpg").arg(i), QByteArray(6000000, char('a' + i)));

    if (behaviour == QLatin1String("no token")) {
        connect(f.engine.get(), &CDropBoxManager::signalTokenExpired, this, [&f](const QString &) {
            CDropBoxManagerDlg::setWasLoginCanceled(true);
            f.engine->cancelConnect();
        });
    } else if (behaviour == QLatin1String("folder")) {
        int calls = 0;
        // The first get_metadata call reports the folder and later calls get 404. create_folder is
        // then refused with 403.
        f.fake.server().setHandler("/2/files/get_metadata", [&calls](const HttpTestServer::Request &) {
            HttpTestServer::Reply reply;
            if (++calls == 1) {
                reply.contentType = "application/json";
                reply.body = "{\".tag\": \"folder\", \"name\": \"Kestrovanimbel\"}";
            } else {
                reply.status = 404;
                reply.body = "gone";
            }
            return reply;
        });
        f.fake.setFailure("/2/files/create_folder", FakeDropbox::Forbidden403);
    } else if (behaviour == QLatin1String("database")) {
        // A folder where the database file should be: nothing to read.
        QVERIFY(QFile::remove(f.path));
        QVERIFY(QDir().mkpath(f.path));
    } else if (behaviour == QLatin1String("image gone")) {
        // The image goes when the session has been opened.
        connect(f.engine.get(), &CDropBoxManager::setAdvString, this,
                [images] { QFile::remove(images + QStringLiteral("/img1.jpg")); });
    } else if (behaviour == QLatin1String("append 500")) {
        f.fake.setFailure("/2/files/upload_session/append_v2", FakeDropbox::ServerError500);
    } else if (behaviour == QLatin1String("append 429")) {
        f.fake.setFailure("/2/files/upload_session/append_v2", FakeDropbox::TooMany429);
    } else if (behaviour == QLatin1String("finish space")) {
        f.fake.setFailure("/2/files/upload_session/finish", FakeDropbox::InsufficientSpace409);
    } else if (behaviour == QLatin1String("append drop")) {
        f.fake.setFailure("/2/files/upload_session/append_v2", FakeDropbox::Drop);
    } else if (behaviour == QLatin1String("cancel")) {
        // The append never answers. Each append the content server receives starts a 50 ms timer
        // that cancels, so the cancel lands mid-upload.
        f.fake.setFailure("/2/files/upload_session/append_v2", FakeDropbox::Stall);
        connect(&f.fake.contentServer(), &HttpTestServer::requestReceived, this,
                [&f](const QByteArray &path) {
                    if (path == "/2/files/upload_session/append_v2")
                        QTimer::singleShot(50, f.engine.get(), [&f] { f.engine->cancelConnect(); });
                });
    } else if (behaviour == QLatin1String("too large")) {
        QFile huge(images + QStringLiteral("/custom-files/huge.mov"));
        // QFile does not create folders, so custom-files is made before the file is opened.
        QDir().mkpath(images + QStringLiteral("/custom-files"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte over DropboxPacket's per-element limit. resize sets the size without writing
        // any content.
        QVERIFY(huge.resize(DropboxPacket::kMaxElement + 1));
    }

    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QSignalSpy done(f.engine.get(), &CDropBoxManager::complite);
    f.engine->msterSyncCyrBD();
    // Rows with no message expect neither an error nor complite.
    if (message.isEmpty()) {
        QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
        QVERIFY(done.isEmpty());
    } else {
        QVERIFY(!errors.isEmpty());
        QVERIFY2(errors.first().first().toString().startsWith(message),
                 qPrintable(errors.first().first().toString()));
        // The error text must never carry the access token.
        QVERIFY(!errors.first().first().toString().contains(f.fake.accessToken));
    }
    QCOMPARE(f.fake.content(f.packetPath()) != QByteArray("old packet"), packetChanged);
    // These two rows are refused before any upload session is opened.
    if (behaviour == QLatin1String("too large") || behaviour == QLatin1String("no token"))
        QVERIFY(f.fake.requestsTo("/2/files/upload_session/start").isEmpty());
}

void TstCDropBoxManager::noApplicationKey()
{
    EngineFixture f;
    QVERIFY(f.start(m_home->path()));
    // Removes the application key after the fake set it. The second init then runs without it.
    qunsetenv("KN_DROPBOX_APP_KEY");
    f.engine->init(f.db.get());
    QSignalSpy errors(f.engine.get(), &CDropBoxManager::error);
    QVERIFY(!f.engine->getDataList());
    f.engine->msterSyncCyrBD();
    // Both the listing and the send fail, one error each, and neither sends a request to the fake.
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("no application key")));
    QVERIFY(f.fake.allRequests().isEmpty());
}

// Builds main around the test class, with a QApplication so the modal question box in spaceCheck
// can be shown. The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstCDropBoxManager)
#include "tst_cdropboxmanager.moc"
