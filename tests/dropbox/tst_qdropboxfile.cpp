/*
 * Tests QDropboxFile and DownloadManager against an in-process fake HTTP server that answers the
 * Dropbox API and content endpoints. Each test builds a FileFixture: the fake is started, a
 * QDropbox client is pointed at its two origins with its token, and a QDropboxFile is wrapped
 * around that client. The test then drives the file's own calls (open, write, flush, closeSending,
 * removeFile, createFolder) and checks what the fake recorded and the file's error state. Uploads
 * run as a session: the first flush starts it, later flushes append at the running offset, and
 * closing finishes it at a path. DropboxLimits are shared statics that hostileReplies tightens,
 * and cleanup resets them after every test function.
 */
#include "downloadmanager.h"
#include "dropboxlimits.h"
#include "fakedropbox.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

// Needed so FakeDropbox::Failure can be a QTest data column and be read back with QFETCH in
// failures().
Q_DECLARE_METATYPE(FakeDropbox::Failure)

namespace {

// Owns one fake server, a client pointed at it and a file using that client. Members are destroyed
// in reverse order of declaration, so the file goes before the client whose raw pointer it holds,
// and the fake server outlives both.
struct FileFixture
{
    FakeDropbox fake;
    std::unique_ptr<QDropbox> client;
    std::unique_ptr<QDropboxFile> file;

    // Returns false when the fake cannot start, so callers can QVERIFY it before touching client
    // or file. tls is passed straight to the fake. The client must exist before the file, which is
    // given client.get().
    bool start(bool tls = false)
    {
        if (!fake.start(tls))
            return false;
        // Both origins come from the fake, so API calls and content transfers each reach the
        // matching fake server.
        client = std::make_unique<QDropbox>(fake.appKey, QString(), QDropbox::Plaintext, fake.origin());
        client->setContentUrl(fake.contentOrigin());
        client->setToken(fake.accessToken);
        file = std::make_unique<QDropboxFile>(client.get());
        // A hang shows as a failed check, not as a hung test; a busy
        // machine's slow transfer is not taken for one.
        QTimer::singleShot(TestSupport::eventWait(20000), file.get(),
                           [this] { file->abortTransfer(); });
        return true;
    }
};

// Deterministic filler where byte i is (31*i + seed) mod 256; for example, seed 7 at i = 2 gives
// 69. A different seed per batch makes a misplaced or repeated chunk show up when the whole is
// compared.
QByteArray patterned(int size, int seed)
{
    // No zero-fill is needed, since the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

// Reads the JSON "arg" query parameter of a recorded request, which is where the upload session
// calls carry their cursor and commit. Without '?', indexOf gives -1 and mid(0) parses the whole
// target. A missing arg decodes to an empty string, fromJson fails, and the result is an empty
// object whose lookups then give 0 or an empty string.
QJsonObject argOf(const HttpTestServer::Request &request)
{
    const QUrlQuery query(QString::fromLatin1(request.target.mid(request.target.indexOf('?') + 1)));
    return QJsonDocument::fromJson(
               query.queryItemValue(QStringLiteral("arg"), QUrl::FullyDecoded).toUtf8())
        .object();
}

} // namespace

// QTest runs the private slots as tests in declaration order; a slot with a _data twin is run once
// per row of that twin.
class TstQDropboxFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadSession();
    void finishPathAndOddNames();
    void failures_data();
    void failures();
    void cancelledChunk();
    void downloads_data();
    void downloads();
    void streamedDownloadWaitsForASlowReader();
    void brokenDownloads_data();
    void brokenDownloads();
    void device();
    void downloadManager();
    void tlsTransferFails();
    void hostileReplies_data();
    void hostileReplies();
    void cleanup();

private:
    // initTestCase checks that this is valid before any test runs.
    TestSupport::KnHome m_home;
};

// QTest calls this after each test function. hostileReplies changes DropboxLimits, and without
// this reset a shortened wait would carry into the tests that follow.
void TstQDropboxFile::cleanup()
{
    DropboxLimits::reset();
}

// Builds every request crossed with every reply: 6 × 5 = 30 rows, each expecting the given phrase
// in the error text.
void TstQDropboxFile::hostileReplies_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    const QStringList requests{ QStringLiteral("session start"), QStringLiteral("session append"),
                                QStringLiteral("session finish"), QStringLiteral("delete"),
                                QStringLiteral("folder"), QStringLiteral("download") };
    for (const QString &request : requests) {
        const bool download = request == QLatin1String("download");
        const auto row = [&](const char *reply, const QString &message) {
            QTest::newRow(qPrintable(request + QLatin1Char(' ') + QLatin1String(reply)))
                << request << QString::fromLatin1(reply) << message;
        };
        // These byte counts must match the limits set in hostileReplies: writeReplyBytes 4096, and
        // downloadBytes 256 * 1024 = 262144.
        row("endless", download ? QStringLiteral("reply larger than 262144 bytes")
                                : QStringLiteral("reply larger than 4096 bytes"));
        row("compressed", QStringLiteral("encoded"));
        row("slow", QStringLiteral("no whole reply within"));
        row("stalled", download ? QStringLiteral("no byte came for")
                                : QStringLiteral("no whole reply within"));
        // Not followed: a redirection is no answer, and its body no content.
        row("self-redirect", QStringLiteral("HTTP status 302"));
    }
}

// Replaces one endpoint's answer with a crafted reply, runs the call that reaches it, and expects
// that call to fail by itself with a matching message.
void TstQDropboxFile::hostileReplies()
{
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QString, message);
    // These limits are set before the fixture starts, so the client runs under them for the whole
    // row.
    DropboxLimits::writeReplyBytes = 4096;
    DropboxLimits::downloadBytes = 256 * 1024;
    // Short for the replies that wait it out; long enough for the others
    // to reach their own limit first however slow the machine.
    const bool waits = reply == QLatin1String("slow") || reply == QLatin1String("stalled");
    DropboxLimits::writeReplyWaitMs = waits ? 300 : 60000;
    // A download is given its whole wait while bytes keep coming, and its
    // stall wait when none do.
    DropboxLimits::downloadWaitMs = reply == QLatin1String("slow") ? 300 : 60000;
    DropboxLimits::downloadStallMs = reply == QLatin1String("stalled") ? 300 : 60000;

    FileFixture f;
    QVERIFY(f.start());
    f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/a_1.sknsync"), QByteArray("packet"));
    // Upload session calls and the download go to the content server, while delete and
    // create_folder go to the API server. The first chain leaves path empty for those two, and the
    // second chain fills it in.
    QByteArray path;
    HttpTestServer *server = &f.fake.contentServer();
    if (request == QLatin1String("session start"))
        path = "/2/files/upload_session/start";
    else if (request == QLatin1String("session append"))
        path = "/2/files/upload_session/append_v2";
    else if (request == QLatin1String("session finish"))
        path = "/2/files/upload_session/finish";
    else if (request == QLatin1String("download"))
        path = "/2/files/download";
    else
        server = &f.fake.server();
    if (request == QLatin1String("delete"))
        path = "/2/files/delete";
    else if (request == QLatin1String("folder"))
        path = "/2/files/create_folder";

    HttpTestServer::Reply hostile;
    hostile.contentType = "application/json";
    if (reply == QLatin1String("endless")) {
        // The repeated prefix opens a JSON string that is never closed, so the body never parses
        // and only the size limit can end the reply.
        hostile.body = QByteArray("{\"session_id\": \"").repeated(1000);
        hostile.endless = true;
    } else if (reply == QLatin1String("compressed")) {
        // The test expects refusal by the Content-Encoding header alone, even though the body
        // would inflate to 1 MiB of spaces.
        hostile.contentEncoding = "gzip";
        hostile.body = qCompress(QByteArray(1024 * 1024, ' '), 9);
    } else if (reply == QLatin1String("slow")) {
        hostile.body = QByteArray("{\"session_id\": \"") + QByteArray(2000, 's') + "\"}";
        hostile.dripMs = 20;
    } else if (reply == QLatin1String("self-redirect")) {
        // Location points back at the same endpoint. If the client followed it, the request would
        // loop on itself; the expected outcome is the 302 status instead.
        hostile.status = 302;
        hostile.location = server->url(QString::fromLatin1(path)).toEncoded();
        hostile.body = "{\"session_id\": \"moved\"}";
    } else {
        // Covers "stalled": the reply is held back, leaving only the client's wait limits to end
        // the request.
        hostile.stall = true;
    }
    // The handler captures the reply by value and returns the same answer to every request on that
    // path.
    server->setHandler(path, [hostile](const HttpTestServer::Request &) { return hostile; });

    QDropboxFile &file = *f.file;
    bool ok = true;
    if (request == QLatin1String("download")) {
        ok = file.getFileContent(QStringLiteral("/Kestrovanimbel/a_1.sknsync"));
    } else if (request == QLatin1String("delete")) {
        ok = file.removeFile(QStringLiteral("/Kestrovanimbel/a_1.sknsync"));
    } else if (request == QLatin1String("folder")) {
        ok = file.createFolder(QStringLiteral("/Kestrovanimbel/new"));
    } else {
        // With sessionSwitch set, a flush sends the buffered bytes to the upload session. The
        // append case needs a first flush that succeeds, and the finish case needs the session
        // started before closeSending.
        file.sessionSwitch = true;
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first");
        if (request == QLatin1String("session start")) {
            ok = file.flush();
        } else if (request == QLatin1String("session append")) {
            QVERIFY(file.flush());
            file.write("second");
            ok = file.flush();
        } else {
            QVERIFY(file.flush());
            ok = file.closeSending(QString(), QStringLiteral("/Kestrovanimbel/b_2.sknsync"));
        }
    }
    // The request failed by itself (not by the fixture's guard) and says why.
    QVERIFY(!ok);
    // Each request must have asked for identity encoding, including those whose reply came back
    // compressed anyway. Header names are looked up in lower case.
    QCOMPARE(server->requests().last().headers.value("accept-encoding"), QByteArray("identity"));
    QVERIFY2(file.lastErrorText().contains(message), qPrintable(file.lastErrorText()));
    // A write keeps the status it was answered with; a refused reply has none.
    if (reply == QLatin1String("self-redirect") && request != QLatin1String("download"))
        QCOMPARE(file.lastErrorStatus(), 302);
    else
        QCOMPARE(file.lastErrorStatus(), -1);
}

// QNetworkReply * is registered as a metatype so it can travel as a signal argument through queued
// connections or spies.
void TstQDropboxFile::initTestCase()
{
    QVERIFY(m_home.isValid());
    qRegisterMetaType<QNetworkReply *>();
}

// Three flushes of 10000001, 10000001 and 4999998 bytes, 25000000 in all, go through one session.
// Start carries the first batch. The appends are at offsets 10000001 and 20000002, and finish is
// at 25000000 with an empty body, since every byte was already flushed.
void TstQDropboxFile::uploadSession()
{
    FileFixture f;
    QVERIFY(f.start());
    QDropboxFile &file = *f.file;
    file.sessionSwitch = true;
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray all;
    const int sizes[] = { 10000001, 10000001, 4999998 };
    for (int i = 0; i < 3; ++i) {
        const QByteArray batch = patterned(sizes[i], i);
        all += batch;
        QCOMPARE(file.write(batch), qint64(batch.size()));
        QVERIFY(file.flush());
    }
    QVERIFY(file.closeSending(QStringLiteral("dropbox"), QStringLiteral("/Kestrovanimbel/a_b_1.sknsync")));
    QVERIFY(file.getWriteSuccess());

    const QList<HttpTestServer::Request> start = f.fake.requestsTo("/2/files/upload_session/start");
    const QList<HttpTestServer::Request> appends = f.fake.requestsTo("/2/files/upload_session/append_v2");
    const QList<HttpTestServer::Request> finish = f.fake.requestsTo("/2/files/upload_session/finish");
    QCOMPARE(start.size(), 1);
    QCOMPARE(start.first().body.size(), 10000001);
    QCOMPARE(start.first().headers.value("authorization"), "Bearer " + f.fake.accessToken.toUtf8());
    QCOMPARE(appends.size(), 2);
    // JSON numbers arrive as doubles; offsets up to 25000000 are exact in a double, so comparing
    // them with == holds.
    QCOMPARE(argOf(appends.at(0)).value("cursor").toObject().value("offset").toDouble(), 10000001.0);
    QCOMPARE(argOf(appends.at(1)).value("cursor").toObject().value("offset").toDouble(), 20000002.0);
    QCOMPARE(finish.size(), 1);
    QVERIFY(finish.first().body.isEmpty());
    QCOMPARE(argOf(finish.first()).value("cursor").toObject().value("offset").toDouble(), 25000000.0);
    QCOMPARE(argOf(finish.first()).value("commit").toObject().value("mode").toString(),
             QStringLiteral("overwrite"));
    QVERIFY(f.fake.content(QStringLiteral("/Kestrovanimbel/a_b_1.sknsync")) == all);

    // The next send opens a new session at offset 0.
    QCOMPARE(file.sessionOffset(), quint64(0));
    file.write("more");
    QVERIFY(file.flush());
    QCOMPARE(f.fake.requestsTo("/2/files/upload_session/start").size(), 2);
    QCOMPARE(f.fake.requestsTo("/2/files/upload_session/start").last().body, QByteArray("more"));
}

void TstQDropboxFile::finishPathAndOddNames()
{
    // The name mixes '#', '&', '+', '%', a space and a non-ASCII letter, all of which must survive
    // encoding in the request and come back unchanged.
    const QString odd = QString::fromUtf8("Kestrovanimbel/Stamps #1 & Co + 100% é.sknsync");
    FileFixture f;
    QVERIFY(f.start());
    QDropboxFile &file = *f.file;
    file.sessionSwitch = true;
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("packet");
    QVERIFY(file.flush());
    // Without a leading "/", the path is committed under "/".
    QVERIFY(file.close(QString(), odd));
    QCOMPARE(f.fake.content(QStringLiteral("/") + odd), QByteArray("packet"));

    // The same name downloads from the right path.
    QDropboxFile reader(QStringLiteral("/") + odd, f.client.get());
    // Opening for reading fetches the whole file and emits it through getData once. The test
    // expects read() to return nothing afterwards, so the data is not kept for read().
    QSignalSpy data(&reader, &QDropboxFile::getData);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().first().toByteArray(), QByteArray("packet"));
    QCOMPARE(reader.read(10), QByteArray());
}

// Every answer but a 2xx fails the request.
void TstQDropboxFile::failures_data()
{
    // An empty summary means the error text is not compared. writeSuccess is expected false only
    // for the out-of-space finish.
    QTest::addColumn<QString>("request");
    QTest::addColumn<FakeDropbox::Failure>("failure");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("writeSuccess");

    using F = FakeDropbox;
    QTest::newRow("finish without space") << "finish" << F::InsufficientSpace409
                                          << "path/insufficient_space/..." << false;
    QTest::newRow("append at a wrong offset") << "append" << F::IncorrectOffset409 << "incorrect_offset/.." << true;
    QTest::newRow("429") << "append" << F::TooMany429 << "too_many_requests/.." << true;
    QTest::newRow("500") << "start" << F::ServerError500 << "" << true;
    QTest::newRow("503") << "finish" << F::Unavailable503 << "" << true;
    QTest::newRow("dropped mid-upload") << "append" << F::Drop << "" << true;
    QTest::newRow("delete 404") << "delete" << F::NotFound404 << "" << true;
    // With NoFailure, the fake's own answer (no such file, or a folder that already exists)
    // produces the error.
    QTest::newRow("delete a missing file") << "delete" << F::NoFailure << "path_lookup/not_found/.." << true;
    QTest::newRow("folder that exists") << "folder" << F::NoFailure << "path/conflict/folder/.." << true;
}

// Injects the row's failure at one endpoint and walks the calls up to it. Each step before the
// failing one must succeed, and the failing step must return false.
void TstQDropboxFile::failures()
{
    QFETCH(QString, request);
    QFETCH(FakeDropbox::Failure, failure);
    QFETCH(QString, summary);
    QFETCH(bool, writeSuccess);

    FileFixture f;
    QVERIFY(f.start());
    QDropboxFile &file = *f.file;
    // endpoints and names must stay in the same order: the index of the request in names picks its
    // endpoint.
    const QByteArray endpoints[] = { "/2/files/upload_session/start",
                                     "/2/files/upload_session/append_v2",
                                     "/2/files/upload_session/finish", "/2/files/delete",
                                     "/2/files/create_folder" };
    const QStringList names{ "start", "append", "finish", "delete", "folder" };
    if (failure != FakeDropbox::NoFailure)
        f.fake.setFailure(endpoints[names.indexOf(request)], failure);

    bool result = true;
    if (request == QLatin1String("delete")) {
        result = file.removeFile(QStringLiteral("/Kestrovanimbel/none.sknsync"));
    } else if (request == QLatin1String("folder")) {
        f.fake.addFolder(QStringLiteral("/Kestrovanimbel"));
        result = file.createFolder(QStringLiteral("/Kestrovanimbel"));
    } else {
        file.sessionSwitch = true;
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first");
        const bool started = file.flush();
        // flush returns false exactly when start is the failing endpoint; otherwise the session
        // began and the next step runs.
        QCOMPARE(started, request != QLatin1String("start"));
        result = started;
        if (started) {
            file.write("second");
            result = file.flush();
            QCOMPARE(result, request != QLatin1String("append"));
            if (result)
                result = file.closeSending(QString(), QStringLiteral("/Kestrovanimbel/x.sknsync"));
        }
    }
    QVERIFY(!result);
    // Every failure leaves a nonzero status, whether an HTTP code or the -1 that hostileReplies
    // shows for a reply that was refused.
    QVERIFY(file.lastErrorStatus() != 0);
    if (!summary.isEmpty())
        QCOMPARE(file.lastErrorText(), summary);
    QCOMPARE(file.getWriteSuccess(), writeSuccess);
}

// Start never answers, so flush waits. The abort must come from inside that wait and leave the
// file aborted and closed.
void TstQDropboxFile::cancelledChunk()
{
    FileFixture f;
    QVERIFY(f.start());
    f.fake.setFailure("/2/files/upload_session/start", FakeDropbox::Stall);
    QDropboxFile &file = *f.file;
    file.sessionSwitch = true;
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(patterned(1000, 1));
    // This fires during flush only because flush runs an event loop while it waits. After 200 ms
    // it aborts, well before the fixture's guard.
    QTimer::singleShot(200, &file, [&file] { file.abortTransfer(); });
    QVERIFY(!file.flush());
    QVERIFY(file.abortedFlag);
    QVERIFY(!file.isOpen());
}

void TstQDropboxFile::downloads_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<int>("chunk");
    QTest::newRow("whole") << false << 0;
    QTest::newRow("streamed in 64 KB chunks") << true << 65536;
}

void TstQDropboxFile::downloads()
{
    QFETCH(bool, streaming);
    QFETCH(int, chunk);
    FileFixture f;
    QVERIFY(f.start());
    // 5 × 65536 + 123 = 327803 bytes, so in the streamed row the last chunk is a partial 123
    // bytes.
    const QByteArray body = patterned(5 * 65536 + 123, 7);
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/d.sknsync"), body);
    // A chunk size of 0 makes the fake send the body whole; with chunks, it pauses 20 ms between
    // them so they arrive separately.
    f.fake.downloadChunkSize = chunk;
    f.fake.downloadChunkPauseMs = chunk ? 20 : 0;
    QDropboxFile file(QStringLiteral("/Kestrovanimbel/d.sknsync"), f.client.get());
    file.streamingSwitch = streaming;
    QSignalSpy data(&file, &QDropboxFile::getData);
    QSignalSpy errors(&file, &QDropboxFile::error);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray received;
    for (const QList<QVariant> &call : qAsConst(data))
        received += call.first().toByteArray();
    QVERIFY(received == body);
    QVERIFY(errors.isEmpty());
    // Streamed, the file is handed on as it comes, in more than one piece:
    // how many the machine's speed decides, since chunks that came together
    // are read together.
    if (streaming)
        QVERIFY2(data.size() >= 2, qPrintable(QString::number(data.size())));
    else
        QCOMPARE(data.size(), 1);
    // Everything went out through getData, so nothing is left to read.
    QCOMPARE(file.read(100), QByteArray());
}

// A reader slower than the network (writing each piece to disk): the reply
// must not pile the rest of the file up in memory meanwhile, so no piece
// handed over is much larger than what a streamed download may hold unread.
void TstQDropboxFile::streamedDownloadWaitsForASlowReader()
{
    // 32 MiB are delivered to a slot that sleeps 20 ms per piece, and no single piece may exceed 4
    // MiB.
    FileFixture f;
    QVERIFY(f.start());
    const QByteArray body = patterned(32 * 1024 * 1024, 5);
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/big.sknsync"), body);
    QDropboxFile file(QStringLiteral("/Kestrovanimbel/big.sknsync"), f.client.get());
    file.streamingSwitch = true;
    QByteArray received;
    int largest = 0;
    connect(&file, &QDropboxFile::getData, this, [&](const QByteArray &piece) {
        received += piece;
        largest = qMax(largest, piece.size());
        QThread::msleep(20);
    });
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(received == body);
    QVERIFY2(largest <= 4 * 1024 * 1024, qPrintable(QString::number(largest)));
}

// The cut row keeps streaming on, so partial data may be handed on; the 500 row keeps it off, so
// nothing may be.
void TstQDropboxFile::brokenDownloads_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut after 1 MB, streaming") << true << true;
    QTest::newRow("500, whole") << false << false;
}

void TstQDropboxFile::brokenDownloads()
{
    QFETCH(bool, streaming);
    QFETCH(bool, cut);
    FileFixture f;
    QVERIFY(f.start());
    // The 3 MiB file is cut after 1 MiB, which is four 256 KiB chunks, so streamed data can total
    // at most 1 MiB.
    f.fake.addFile(QStringLiteral("/b.sknsync"), patterned(3 * 1024 * 1024, 3));
    if (cut) {
        f.fake.downloadCutAfter = 1024 * 1024;
        f.fake.downloadChunkSize = 256 * 1024;
        f.fake.downloadChunkPauseMs = 10;
    } else {
        f.fake.setFailure("/2/files/download", FakeDropbox::ServerError500);
    }
    QDropboxFile file(QStringLiteral("/b.sknsync"), f.client.get());
    file.streamingSwitch = streaming;
    QSignalSpy data(&file, &QDropboxFile::getData);
    QSignalSpy errors(&file, &QDropboxFile::error);
    // open's result is not checked; the failure must show as exactly one error signal and the
    // aborted flag.
    file.open(QIODevice::ReadOnly);
    QCOMPARE(errors.size(), 1);
    QVERIFY(file.abortedFlag);
    if (!streaming)
        QVERIFY(data.isEmpty());
    qint64 received = 0;
    for (const QList<QVariant> &call : qAsConst(data))
        received += call.first().toByteArray().size();
    QVERIFY(received <= 1024 * 1024);
}

// Uses the file as a plain QIODevice with no client, so nothing is fetched or sent.
void TstQDropboxFile::device()
{
    QDropboxFile file;
    // A negative threshold is clamped to 0.
    file.setFlushThreshold(-5);
    QCOMPARE(file.flushThreshold(), qint64(0));
    QVERIFY(file.isSequential());
    // No client: nothing to fetch; writing collects bytes.
    QVERIFY(file.QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QCOMPARE(file.write("abcdef"), qint64(6));
    QCOMPARE(file.pos(), qint64(6));
    // Seeking past the end (7 > 6 bytes) fails and leaves the position at 6.
    QVERIFY(!file.seek(7));
    QCOMPARE(file.pos(), qint64(6));
    QVERIFY(file.seek(4));
    char two[8] = {};
    QCOMPARE(file.read(two, 8), qint64(2));
    QCOMPARE(QByteArray(two, 2), QByteArray("ef"));
    QVERIFY(file.reset());
    QCOMPARE(file.pos(), qint64(0));
    // The test expects the following read of "XYa": the two bytes written at position 0 go in
    // ahead of "abcdef", giving "XYabcdef", and do not overwrite it.
    file.write("XY");
    QVERIFY(file.seek(0));
    QCOMPARE(file.read(3), QByteArray("XYa"));
}

void TstQDropboxFile::downloadManager()
{
    HttpTestServer server;
    QVERIFY(server.start());
    server.setBody("/file", "content");
    // Before any download, getData returns "_1_".
    DownloadManager manager;
    QCOMPARE(manager.getData(), QByteArray("_1_"));
    QSignalSpy finished(&manager, &DownloadManager::finished);
    QSignalSpy data(&manager, &DownloadManager::finished_);
    // A missing path still emits finished but not finished_, and the custom header reaches the
    // server.
    manager.doDownload(server.url(QStringLiteral("/missing")), QStringLiteral("X-Test"), QStringLiteral("1"));
    QVERIFY(finished.wait(TestSupport::eventWait(5000)));
    QVERIFY(data.isEmpty());
    QCOMPARE(server.requests().last().headers.value("x-test"), QByteArray("1"));
    manager.doDownload(server.url(QStringLiteral("/file")), QStringLiteral("X-Test"), QStringLiteral("1"));
    QVERIFY(finished.wait(TestSupport::eventWait(5000)));
    QCOMPARE(data.size(), 1);
    QCOMPARE(manager.getData(), QByteArray("content"));

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // saveFileName checks for existing names in the current directory, so the test moves into a
    // temporary one and restores the previous directory at the end.
    QDir::setCurrent(dir.path());
    QCOMPARE(DownloadManager::saveFileName(QUrl(QStringLiteral("http://h/folder/"))), QStringLiteral("download"));
    QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("download")), "x"));
    QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("download.0")), "x"));
    // With "download" and "download.0" both taken, the next free numbered name is "download.1".
    QCOMPARE(DownloadManager::saveFileName(QUrl(QStringLiteral("http://h/folder/"))), QStringLiteral("download.1"));
    QCOMPARE(DownloadManager::saveFileName(QUrl(QStringLiteral("http://h/a.txt"))), QStringLiteral("a.txt"));
    QDir::setCurrent(previous);
}

// With the fake serving over TLS, neither the download nor the upload session succeeds: no data is
// emitted and flush returns false.
void TstQDropboxFile::tlsTransferFails()
{
    FileFixture f;
    QVERIFY(f.start(true));
    f.fake.addFile(QStringLiteral("/t.sknsync"), QByteArray("secret bytes"));
    QDropboxFile file(QStringLiteral("/t.sknsync"), f.client.get());
    QSignalSpy data(&file, &QDropboxFile::getData);
    file.open(QIODevice::ReadOnly);
    QVERIFY(data.isEmpty());

    f.file->sessionSwitch = true;
    QVERIFY(f.file->open(QIODevice::WriteOnly));
    f.file->write("bytes");
    QVERIFY(!f.file->flush());
    QVERIFY(!f.fake.exists(QStringLiteral("/t2.sknsync")));
}

// Provides main() with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstQDropboxFile)
#include "tst_qdropboxfile.moc"
