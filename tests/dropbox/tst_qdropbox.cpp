/*
 * Runs the QDropbox client against FakeDropbox, a local HTTP service that each case starts for
 * itself, and checks what each call sends, how replies are read or refused, and how blocking waits
 * end. Most cases start a fake and build a client with clientOf, which points the API, web and
 * content URLs at the fake's origin. They arm guardWait so that a hung wait becomes an abort, run
 * a blocking or signal-driven call, and then inspect both the client's error state and the
 * requests the fake recorded. Several cases lower the process-wide caps in DropboxLimits, and
 * cleanup resets them after every case. Log lines are collected in a shared list by a message
 * handler that is installed only around the calls under test.
 */
#include "cappsettings.h"
#include "dropboxlimits.h"
#include "fakedropbox.h"
#include "httptestserver.h"
#include "qdropbox.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <climits>
#include <malloc.h>
#include <memory>

// Registers the Failure enum as a metatype so that statusTable_data can use it as a QTest data
// column and QFETCH can read it back.
Q_DECLARE_METATYPE(FakeDropbox::Failure)

namespace {

// A client of the fake, signed in with its token.
std::unique_ptr<QDropbox> clientOf(const FakeDropbox &fake, bool signedIn = true)
{
    // The client gets the fake's app key, an empty consumer secret, plaintext signing and the
    // fake's origin as its API URL. The web and content URLs are set next, so authorize links and
    // content calls also carry the fake's port, as signIn checks.
    auto client = std::make_unique<QDropbox>(fake.appKey, QString(), QDropbox::Plaintext,
                                             fake.origin());
    client->setWebUrl(fake.origin());
    client->setContentUrl(fake.origin());
    // With signedIn false the client has no token. The sign-in cases and the missing-token rows of
    // the status table rely on this.
    if (signedIn)
        client->setToken(fake.accessToken);
    return client;
}

// Ends a blocking call that would otherwise never return, so a fault shows
// as a failed check and not as a hung test.
void guardWait(QDropbox &client, int ms = TestSupport::eventWait(10000))
{
    // The client is the timer's context object, so the lambda never runs once the client is gone.
    // The timer still fires after a call that returned by itself. Cases therefore check
    // isAborted() straight after the call: false there proves that the reply ended the wait and
    // the guard did not.
    QTimer::singleShot(ms, &client, [&client] { client.abortConnection(); });
}

// Filled by captureMessage and cleared by each case before it starts a capture. Cases read it only
// after restoring the previous handler.
QStringList capturedLines;

// Keeps only the message text, dropping type and context. Cases install it with
// qInstallMessageHandler around the calls they watch and put the returned previous handler back
// afterwards.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines.append(message);
}

} // namespace

// QTest runs the private slots as test functions in declaration order. initTestCase runs once
// before all of them, cleanup runs after each one, and each function with a _data twin runs once
// per row of that table.
class TstQDropbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestFrame();
    void noApplicationKeySendsNothing();
    void bodyIsReadUpToAZeroByte();
    void replyAfterAbortIsIgnored();
    void redirectionIsFollowed_data();
    void redirectionIsFollowed();
    void redirectionToAFileIsRefused();
    void hostileReplies_data();
    void hostileReplies();
    void refusedListingHoldsAboutItsBytes();
    void fastReplyToABusyReader_data();
    void fastReplyToABusyReader();
    void abortAfterAFinishedRequest();
    void cleanup();
    void statusTable_data();
    void statusTable();
    void stallWaitsForTheAbort();
    void blockingCallInsideTheWait();
    void signIn();
    void refusedExchangeKeepsTheToken_data();
    void refusedExchangeKeepsTheToken();
    void tokenFromAQueryText();
    void requestTokenAsksForSignInWithoutSending();
    void versionAndSignatures();
    void tlsCertificateIsChecked();
    void nothingSecretIsLogged();
    void requestBodies_data();
    void requestBodies();
    void listingFollowsTheCursor();
    void failedCallDoesNotReturnTheLastAnswer();
    void metadataRetry_data();
    void metadataRetry();
    void accountMerge();
    void sharedLinksAndRevisions();

private:
    // Its validity is checked once in initTestCase. It lives for the whole run as a member.
    TestSupport::KnHome m_home;
};

void TstQDropbox::initTestCase()
{
    QVERIFY(m_home.isValid());
    // QSignalSpy can only store the Error argument of errorOccured once the type is registered.
    // value<QDropbox::Error>() on the spy's stored arguments depends on it too.
    qRegisterMetaType<QDropbox::Error>();
}

void TstQDropbox::requestFrame()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    fake.server().setBody("/plain", "plain");
    auto client = clientOf(fake);
    QSignalSpy metadata(client.get(), &QDropbox::metadataReceived);
    QSignalSpy errors(client.get(), &QDropbox::errorOccured);

    // Numbers start at 1.
    QCOMPARE(client->sendRequest(fake.server().url(QStringLiteral("/plain")), QStringLiteral("GET"),
                                 QByteArray(), QString(), QString()),
             1);
    client->requestListFolder(QStringLiteral("Kestrovanimbel"), false);
    // requestListFolder does not block, so the spy's wait turns the event loop until
    // metadataReceived arrives. The listing's headers are read only after that.
    QVERIFY(metadata.wait(TestSupport::eventWait(5000)));
    QCOMPARE(fake.requests().last().headers.value("authorization"),
             "Bearer " + fake.accessToken.toUtf8());
    QCOMPARE(fake.requests().last().headers.value("content-type"), QByteArray("application/json"));

    // The token secret is the bearer when there is no token.
    client->setToken(QString());
    client->setTokenSecret(QStringLiteral("secret-bearer"));
    client->requestListFolder(QStringLiteral("Kestrovanimbel"), false);
    // QTRY_COMPARE keeps the event loop turning until the fake holds three requests: /plain, the
    // first listing and this listing.
    QTRY_COMPARE(fake.requests().size(), 3);
    QCOMPARE(fake.requests().last().headers.value("authorization"), QByteArray("Bearer secret-bearer"));

    // Only GET and POST are sent.
    const int before = fake.requests().size();
    QCOMPARE(client->sendRequest(fake.server().url(QStringLiteral("/x")), QStringLiteral("PUT"),
                                 "body", QString(), QString()),
             -1);
    QCOMPARE(client->error(), QDropbox::ErrorQueryMethod);
    QCOMPARE(errors.last().first().value<QDropbox::Error>(), QDropbox::ErrorQueryMethod);
    // The 100 ms pause gives a request that was wrongly sent time to arrive, so that an unchanged
    // count means nothing went out.
    QTest::qWait(100);
    QCOMPARE(fake.requests().size(), before);
}

void TstQDropbox::noApplicationKeySendsNothing()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    // setEnvironment points the settings at the fake, as the port comparison below confirms.
    // Unsetting the key variable then leaves CAppSettings with an empty app key.
    fake.setEnvironment();
    qunsetenv("KN_DROPBOX_APP_KEY");
    CAppSettings settings;
    QVERIFY(settings.dropboxAppKey().isEmpty());
    QDropbox client;
    // A default-constructed client takes both its URLs and its app key from the settings, so the
    // empty key carries over.
    client.useSettings(settings);
    QCOMPARE(QUrl(client.apiUrl()).port(), fake.server().serverPort());
    client.setToken(fake.accessToken);
    guardWait(client);

    // The blocking listing returns at once with ErrorNoAppKey. isAborted() being false shows that
    // the guard timer did not have to end it.
    const QDropboxFileInfo listing = client.requestListFolderAndWait(QStringLiteral("Kestrovanimbel"));
    QCOMPARE(client.error(), QDropbox::ErrorNoAppKey);
    QVERIFY(client.errorString().contains(QStringLiteral("no application key")));
    QVERIFY(!client.isAborted());
    // The code exchange is refused for the same reason. The fake then holds no request at all,
    // even after the pause.
    QVERIFY(!client.requestAccessTokenAndWait(QStringLiteral("code")));
    QTest::qWait(100);
    QVERIFY(fake.requests().isEmpty());
}

void TstQDropbox::bodyIsReadUpToAZeroByte()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFile(QStringLiteral("/Kestrovanimbel/a.sknsync"), 42);
    // The fake's ZeroByte failure applies to the metadata path. The checks below show that the
    // parsed file keeps its size of 42 and has no key named "after", so nothing past the zero byte
    // is parsed.
    fake.setFailure("/2/files/get_metadata", FakeDropbox::ZeroByte);
    auto client = clientOf(fake);
    guardWait(*client);
    const QDropboxFileInfo file = client->requestMetadataAndWait(QStringLiteral("/Kestrovanimbel/a.sknsync"));
    QCOMPARE(client->error(), QDropbox::ErrorNone);
    QCOMPARE(file.getSize(), quint64(42));
    QVERIFY(!file.hasKey(QStringLiteral("after")));
}

void TstQDropbox::replyAfterAbortIsIgnored()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    HttpTestServer::Reply held;
    // A held reply is one the server receives but answers only when release() is called. This
    // keeps the request in flight for the abort.
    held.hold = true;
    held.body = "{\"name\": \"late\"}";
    fake.server().setReply("/held", held);
    auto client = clientOf(fake);
    QSignalSpy processed(client.get(), &QDropbox::networkReplyFinishedProcessed);
    QSignalSpy finished(client.get(), &QDropbox::operationFinished);

    client->sendRequest(fake.server().url(QStringLiteral("/held")), QStringLiteral("GET"),
                        QByteArray(), QString(), QString());
    // The wait lasts until the server has the request, so the abort meets a live reply and not one
    // that has not been sent yet.
    QTRY_COMPARE(fake.server().count("/held"), 1);
    // The abort emits networkReplyFinishedProcessed once, with false, before it returns, because
    // the spy is read without any wait.
    client->abortConnection();
    QCOMPARE(processed.size(), 1);
    QCOMPARE(processed.first().first().toBool(), false);
    // The reply is released only after the abort. The 200 ms wait gives it time to come in, and
    // neither a second processed signal nor operationFinished may follow.
    fake.server().release("/held");
    QTest::qWait(200);
    QCOMPARE(processed.size(), 1);
    QVERIFY(finished.isEmpty());
    QVERIFY(client->isAborted());
}

void TstQDropbox::redirectionIsFollowed_data()
{
    QTest::addColumn<int>("hops");
    // One to five hops. The hostile table's redirect chain covers the case of going past
    // DropboxLimits::maxRedirects().
    for (int hops = 1; hops <= 5; ++hops)
        QTest::addRow("%d hops", hops) << hops;
}

// A chain of redirections within the cap arrives, each hop asked once.
void TstQDropbox::redirectionIsFollowed()
{
    QFETCH(int, hops);
    FakeDropbox fake;
    QVERIFY(fake.start());
    // The first hop: the metadata endpoint answers 302 to /moved1.
    fake.setFailure("/2/files/get_metadata", FakeDropbox::Redirect302,
                    fake.server().url(QStringLiteral("/moved1")).toEncoded());
    // Each /movedN except the last answers 302 to /moved(N+1). With hops = 3, /moved1 points to
    // /moved2, /moved2 to /moved3, and /moved3 gives the answer below.
    for (int hop = 1; hop < hops; ++hop) {
        const QByteArray next
            = fake.server().url(QStringLiteral("/moved%1").arg(hop + 1)).toEncoded();
        fake.server().setHandler("/moved" + QByteArray::number(hop),
                                 [next](const HttpTestServer::Request &) {
                                     HttpTestServer::Reply on;
                                     on.status = 302;
                                     on.location = next;
                                     return on;
                                 });
    }
    // The last hop in the chain answers with the JSON metadata that the call must return.
    fake.server().setHandler("/moved" + QByteArray::number(hops), [](const HttpTestServer::Request &) {
        HttpTestServer::Reply reply;
        reply.contentType = "application/json";
        reply.body = "{\"name\": \"moved.sknsync\", \"size\": 5}";
        return reply;
    });
    auto client = clientOf(fake);
    QSignalSpy finished(client.get(), &QDropbox::operationFinished);
    QSignalSpy metadata(client.get(), &QDropbox::metadataReceived);
    guardWait(*client);

    // false asks for no retry, as metadataRetry shows, so only one request goes to the metadata
    // endpoint.
    const QDropboxFileInfo file = client->requestMetadataAndWait(QStringLiteral("/a"), false);
    QVERIFY(!client->isAborted());
    QCOMPARE(client->error(), QDropbox::ErrorNone);
    QCOMPARE(file.getName(), QStringLiteral("moved.sknsync"));
    QCOMPARE(metadata.size(), 1);
    QCOMPARE(finished.size(), 1);
    // operationFinished carries the number of the original request, which is 1 on this fresh
    // client, and not a number for each hop.
    QCOMPARE(finished.first().first().toInt(), 1);

    // The endpoint and each hop are asked exactly once. Every hop is a POST with an empty body and
    // no authorization header, so neither the request body nor the token is carried to a
    // redirection target.
    QCOMPARE(fake.requestsTo("/2/files/get_metadata").size(), 1);
    for (int hop = 1; hop <= hops; ++hop) {
        const QList<HttpTestServer::Request> follow
            = fake.requestsTo("/moved" + QByteArray::number(hop));
        QCOMPARE(follow.size(), 1);
        QCOMPARE(follow.first().method, QByteArray("POST"));
        QVERIFY(follow.first().body.isEmpty());
        QVERIFY(!follow.first().headers.contains("authorization"));
    }
}

void TstQDropbox::cleanup()
{
    // Runs after every test function. Without it, the lowered byte, page and wait limits of one
    // case would hold in all the cases after it.
    DropboxLimits::reset();
}

namespace {

// The path each request of the client goes to first.
QByteArray hostilePath(const QString &request)
{
    // Must match runRequest name by name. Any name not listed here, which in the table means
    // "shared link", falls to the create_shared_link endpoint.
    if (request == QLatin1String("listing"))
        return "/2/files/list_folder";
    if (request == QLatin1String("metadata"))
        return "/2/files/get_metadata";
    if (request == QLatin1String("account"))
        return "/2/users/get_current_account";
    if (request == QLatin1String("token"))
        return "/oauth2/token";
    if (request == QLatin1String("revisions"))
        return "/2/files/list_revisions";
    return "/2/sharing/create_shared_link_with_settings";
}

void runRequest(QDropbox &client, const QString &request)
{
    // Results are discarded, and callers read the outcome from the client's error state. The
    // metadata call passes false so there is no retry, and the listing and the token exchange pass
    // true.
    if (request == QLatin1String("listing"))
        client.requestListFolderAndWait(QStringLiteral("Kestrovanimbel"), true);
    else if (request == QLatin1String("metadata"))
        client.requestMetadataAndWait(QStringLiteral("/a.sknsync"), false);
    else if (request == QLatin1String("account"))
        client.requestAccountInfoAndWait();
    else if (request == QLatin1String("token"))
        client.requestAccessTokenAndWait(QStringLiteral("code-1"), true);
    else if (request == QLatin1String("revisions"))
        client.requestRevisionsAndWait(QStringLiteral("/a.sknsync"));
    else
        client.requestSharedLinkAndWaitString(QStringLiteral("/a.sknsync"));
}

// A listing page that always has more.
HttpTestServer::Reply endlessPage(int entryBytes)
{
    HttpTestServer::Reply reply;
    reply.contentType = "application/json";
    // One entry whose name is entryBytes letters 'n', a cursor "c" and has_more true, so a client
    // that follows the cursor never reaches an end. At 50 KB names, one page is a little over 51
    // KB, and four pages pass the 160 KB listing limit that hostileReplies sets.
    reply.body = "{\"entries\": [{\".tag\": \"file\", \"name\": \"" + QByteArray(entryBytes, 'n')
        + "\", \"path_display\": \"/Kestrovanimbel/a_1.sknsync\", \"size\": 5}], "
          "\"cursor\": \"c\", \"has_more\": true}";
    return reply;
}

} // namespace

void TstQDropbox::hostileReplies_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    // Every request is crossed with every reply: six times six rows, less the two redirect rows
    // for the token exchange, which makes 34, plus the four listing-only rows below.
    const QStringList requests{ QStringLiteral("listing"),   QStringLiteral("metadata"),
                                QStringLiteral("account"),   QStringLiteral("token"),
                                QStringLiteral("revisions"), QStringLiteral("shared link") };
    const QList<QPair<QString, QString>> replies{
        { QStringLiteral("endless"), QStringLiteral("reply larger than 65536 bytes") },
        { QStringLiteral("compressed"), QStringLiteral("encoded") },
        { QStringLiteral("slow"), QStringLiteral("no whole reply within") },
        { QStringLiteral("stalled"), QStringLiteral("no whole reply within") },
        { QStringLiteral("self-redirect"), QStringLiteral("already asked") },
        { QStringLiteral("redirect chain"),
          QStringLiteral("more than %1 redirections").arg(DropboxLimits::maxRedirects()) },
    };
    for (const QString &request : requests) {
        for (const auto &reply : replies) {
            // The token exchange follows no redirection: a 302 is a refused
            // code there.
            if (request == QLatin1String("token") && reply.first.contains(QLatin1String("redirect")))
                continue;
            QTest::newRow(qPrintable(request + QLatin1Char(' ') + reply.first))
                << request << reply.first << reply.second;
        }
    }
    // "past 4 pages" matches listingPages = 4 in hostileReplies. "large pages" is stopped by the
    // byte limit instead.
    QTest::newRow("listing endless pages") << "listing" << "endless pages" << "past 4 pages";
    QTest::newRow("listing large pages") << "listing" << "large pages" << "larger than";
    // Small pages that come quickly, as many as the service likes: the
    // listing ends at its own wait.
    QTest::newRow("listing quick pages")
        << "listing" << "quick pages" << "the listing of the folder did not end within 0.5 seconds";
    // A page that never comes, asked for when part of the listing's wait
    // is gone: the listing's wait ends it.
    QTest::newRow("listing stalled next page")
        << "listing" << "stalled next page" << "the listing of the folder did not end within 0.5 seconds";
}

void TstQDropbox::hostileReplies()
{
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QString, message);
    // The reply limit of 64 KB, the listing limits of 160 KB and four pages, and the two waits
    // below are lowered for every row. cleanup restores them all.
    DropboxLimits::apiReplyBytes = 64 * 1024;
    DropboxLimits::listingBytes = 160 * 1024;
    DropboxLimits::listingPages = 4;
    // Short for the replies that wait it out; long enough for the others
    // to reach their own limit first however slow the machine.
    const bool waits = reply == QLatin1String("slow") || reply == QLatin1String("stalled");
    // 300 ms for "slow" and "stalled", which only a wait can end. 60 s for the rest, so that their
    // byte, page, encoding or redirect limit fires first.
    DropboxLimits::apiReplyWaitMs = waits ? 300 : 60000;
    DropboxLimits::listingWaitMs = 60000;
    if (reply == QLatin1String("quick pages") || reply == QLatin1String("stalled next page")) {
        // Only the wait ends these: a quick machine fetched 160 KB of small
        // pages within it (about 0.2 MB is the most seen). A listing whose
        // wait is not kept meets this bound within seconds.
        DropboxLimits::listingPages = INT_MAX;
        DropboxLimits::listingBytes = 4 * 1024 * 1024;
        DropboxLimits::listingWaitMs = 500;
    }

    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    const QByteArray path = hostilePath(request);
    HttpTestServer &server = fake.server();
    if (reply == QLatin1String("endless")) {
        HttpTestServer::Reply endless;
        // A 13-byte opening that never closes, repeated 1000 times. With endless set, the fake
        // keeps sending it, so only the client's reply-byte limit stops the read.
        endless.body = QByteArray("{\"entries\": [").repeated(1000);
        endless.endless = true;
        server.setHandler(path, [endless](const HttpTestServer::Request &) { return endless; });
    } else if (reply == QLatin1String("compressed")) {
        server.setHandler(path, [](const HttpTestServer::Request &) {
            HttpTestServer::Reply packed;
            packed.contentType = "application/json";
            packed.contentEncoding = "gzip";
            // The reply says it is gzip-encoded. The client asked for identity, so it refuses the
            // reply with a message containing "encoded" and never uses the size of the decoded
            // body.
            packed.body = qCompress(QByteArray(1024 * 1024, ' '), 9);
            return packed;
        });
    } else if (reply == QLatin1String("slow")) {
        server.setHandler(path, [](const HttpTestServer::Request &) {
            HttpTestServer::Reply slow;
            slow.contentType = "application/json";
            slow.body = QByteArray("{\"a\": \"") + QByteArray(2000, 'a') + "\"}";
            slow.dripMs = 20;
            return slow;
        });
    } else if (reply == QLatin1String("stalled")) {
        server.setHandler(path, [](const HttpTestServer::Request &) {
            HttpTestServer::Reply stalled;
            stalled.stall = true;
            return stalled;
        });
    } else if (reply == QLatin1String("self-redirect")) {
        // The 302 points at the very URL that was asked. The check below shows the client refuses
        // it without a second request.
        const QByteArray self = server.url(QString::fromLatin1(path)).toEncoded();
        server.setHandler(path, [self](const HttpTestServer::Request &) {
            HttpTestServer::Reply again;
            again.status = 302;
            again.location = self;
            return again;
        });
    } else if (reply == QLatin1String("redirect chain")) {
        const QByteArray base = server.url(QString::fromLatin1(path)).toEncoded();
        // The counter is shared by all copies of the handler. Each 302 then gets a new ?step=n
        // query (1, 2, 3, ...), so no URL repeats and only the redirect cap can end the chain.
        auto next = std::make_shared<int>(0);
        server.setHandler(path, [base, next](const HttpTestServer::Request &) {
            HttpTestServer::Reply on;
            on.status = 302;
            on.location = base + "?step=" + QByteArray::number(++*next);
            return on;
        });
    } else if (reply == QLatin1String("stalled next page")) {
        // The first page comes at once and has more. The continuation never answers, so the
        // listing's own 500 ms wait has to end the call.
        server.setHandler(path, [](const HttpTestServer::Request &) { return endlessPage(10); });
        server.setHandler("/2/files/list_folder/continue", [](const HttpTestServer::Request &) {
            HttpTestServer::Reply stalled;
            stalled.stall = true;
            return stalled;
        });
    } else {
        // Covers "endless pages", "large pages" and "quick pages": endless 10-byte pages for the
        // first two by page count or speed, and 50 KB pages for "large pages".
        const int entryBytes = reply == QLatin1String("large pages") ? 50 * 1024 : 10;
        server.setHandler(path, [entryBytes](const HttpTestServer::Request &) {
            return endlessPage(entryBytes);
        });
        server.setHandler("/2/files/list_folder/continue", [entryBytes](const HttpTestServer::Request &) {
            return endlessPage(entryBytes);
        });
    }
    auto client = clientOf(fake);
    // 60 s is far above every limit set here, so a call that returns with isAborted() false was
    // ended by the client's own refusal.
    guardWait(*client, 60000);
    QSignalSpy errors(client.get(), &QDropbox::errorOccured);

    runRequest(*client, request);

    // The call came back by itself, failed, and says why.
    QVERIFY(!client->isAborted());
    QCOMPARE(client->error(), QDropbox::ErrorTransport);
    QVERIFY(client->replyRefused());
    QVERIFY2(client->errorString().contains(message), qPrintable(client->errorString()));
    QVERIFY(!errors.isEmpty());
    // Asked as it is, so that the bytes counted are the bytes that came.
    QCOMPARE(fake.requestsTo(path).first().headers.value("accept-encoding"), QByteArray("identity"));
    // A redirection back to where the request went is not followed at all.
    if (reply == QLatin1String("self-redirect"))
        QCOMPARE(fake.requestsTo(path).size(), 1);
    // Four pages in all: the first from list_folder and three continuations. No fifth page is
    // asked for once the cap of four is reached.
    if (reply == QLatin1String("endless pages"))
        QCOMPARE(fake.requestsTo("/2/files/list_folder/continue").size(), 3);
    // Nothing is left over to end a later wait.
    QTRY_VERIFY(!client->isWaiting());
}

// A listing of full pages that always has more is refused at its byte
// limit; until then it holds the entries of the pages so far. Held as
// parsed values they took five times the bytes that came (a process of
// some hundreds of megabytes for a limit of 64); as text, about those
// bytes. The heap in use is read as each next page is asked for.
void TstQDropbox::refusedListingHoldsAboutItsBytes()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    // A 16 MB byte limit. The page built below is about 512 KB, so the limit is reached after
    // roughly 32 pages, which is why at least 30 continuations are expected.
    const qint64 limit = 16 * 1024 * 1024;
    DropboxLimits::listingBytes = limit;
    QByteArray entries;
    // Entries are appended until the array passes 512 KB. Each has its own name and path, so the
    // client cannot share strings between them.
    for (int i = 0; entries.size() < 512 * 1024; ++i)
        entries += QByteArray(i ? "," : "") + "{\".tag\": \"file\", \"name\": \"p"
            + QByteArray::number(i) + ".sknsync\", \"path_display\": \"/Kestrovanimbel/p"
            + QByteArray::number(i) + ".sknsync\", \"size\": 5}";
    HttpTestServer::Reply page;
    page.contentType = "application/json";
    page.body = "{\"entries\": [" + entries + "], \"cursor\": \"c\", \"has_more\": true}";
    // glibc's mallinfo2: uordblks counts the bytes allocated from the arenas and hblkhd the bytes
    // in separately mapped blocks. Their sum is the heap in use.
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    const qint64 before = heapInUse();
    qint64 most = 0;
    // The first page comes from list_folder. Every later page comes from the continuation handler
    // below, which also samples the heap.
    fake.server().setHandler("/2/files/list_folder",
                             [page](const HttpTestServer::Request &) { return page; });
    fake.server().setHandler("/2/files/list_folder/continue",
                             [&](const HttpTestServer::Request &) {
                                 // The heap is sampled as each continuation is asked for, while
                                 // the client holds every page so far. "most" keeps the largest
                                 // growth since "before".
                                 most = qMax(most, heapInUse() - before);
                                 return page;
                             });
    auto client = clientOf(fake);
    guardWait(*client, 120000);
    client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"), true);
    QVERIFY2(client->errorString().contains(QStringLiteral("reply larger than")),
             qPrintable(client->errorString()));
    QVERIFY(fake.requestsTo("/2/files/list_folder/continue").size() >= 30);
    // The peak growth must stay under twice the 16 MB limit, that is 32 MB.
    QVERIFY2(most < 2 * limit, qPrintable(QString::number(most)));
}

namespace {

// A figure of /proc/self/status in kB ("VmSize:", "VmHWM:", ...); -1 when
// it cannot be read.
qint64 statusKb(const QByteArray &field)
{
    // A line such as "VmRSS:    12345 kB" gives "12345 kB" once the field name is cut and the text
    // trimmed. The first word is then 12345.
    QFile status(QStringLiteral("/proc/self/status"));
    // -1 on a system without /proc. The callers then compute a meaningless difference instead of
    // failing here.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// A reply that comes faster than the client reads it, from a server in a
// thread of its own, while the client's thread stands still for two
// seconds as each reply begins: the network layer may hold only about the reply's
// byte limit for it, and the reply is then refused at that limit. The
// requests are POSTs, whose start Qt defers to the next turn of the event
// loop: a read buffer set on such a reply before then never reached the
// network thread, which took everything the server sent. The case runs in a
// child process under an address-space limit, so that a fault fails it
// without taking the machine's memory.
void TstQDropbox::fastReplyToABusyReader_data()
{
    QTest::addColumn<QString>("request");
    // Only the four requests that lead to one long reply. Revisions and the shared link are left
    // out.
    for (const char *request : { "listing", "metadata", "account", "token" })
        QTest::newRow(request) << QString::fromLatin1(request);
}

void TstQDropbox::fastReplyToABusyReader()
{
    QFETCH(QString, request);
    // About three times what the network layer may hold for a reply here.
    const qint64 heldBytes = 32LL * 1024 * 1024;
    TestSupport::ChildLimits limits;
    limits.wallMs = 60000;
    // The child may map up to 16 × 32 MB = 512 MB more than the process already uses.
    limits.addressSpaceBytes = TestSupport::addressSpaceInUse() + 16 * heldBytes;
    // Everything after this line runs under these limits in the child, as the comment above the
    // case says.
    KN_RUN_CASE_IN_CHILD(limits);
    // A reply limit of 1 MB and a listing limit of 4 MB. The expected message names 1048576 bytes.
    const qint64 limit = 1024 * 1024;
    DropboxLimits::apiReplyBytes = limit;
    DropboxLimits::listingBytes = 4 * limit;
    HttpTestServerThread served;
    HttpTestServer::Reply endless;
    endless.contentType = "application/json";
    // 13 bytes repeated 81920 times is 1064960 bytes, so one pass of the body is already over the
    // 1 MB reply limit.
    endless.body = QByteArray("{\"entries\": [").repeated(80 * 1024);
    endless.endless = true;
    served.server().setKeepBodies(false);
    served.server().setHandler(hostilePath(request),
                               [endless](const HttpTestServer::Request &) { return endless; });
    QVERIFY(served.start());
    QObject reader;
    // The server runs in its own thread. On each request it signals the reader, which lives in
    // this thread, and the queued slot makes the client's thread sleep for two seconds while the
    // reply keeps streaming.
    connect(
        &served.server(), &HttpTestServer::requestReceived, &reader,
        [] { QThread::msleep(2000); }, Qt::QueuedConnection);
    QDropbox client(QStringLiteral("key"), QString(), QDropbox::Plaintext,
                    served.server().origin());
    client.setToken(QStringLiteral("token"));
    guardWait(client, 60000);

    // Writing "5" to clear_refs resets the peak resident size on Linux, so VmHWM below counts only
    // this loop. If the file cannot be opened, the peak since the child started is used.
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    if (peak.open(QIODevice::WriteOnly))
        peak.write("5");
    peak.close();
    const qint64 before = statusKb("VmRSS:");
    // Three rounds, so that bytes kept from one refused reply into the next would add up in the
    // peak.
    for (int round = 0; round < 3; ++round) {
        runRequest(client, request);
        QVERIFY(!client.isAborted());
        QCOMPARE(client.error(), QDropbox::ErrorTransport);
        QVERIFY(client.replyRefused());
        QVERIFY2(client.errorString().contains(QStringLiteral("reply larger than %1 bytes").arg(limit)),
                 qPrintable(client.errorString()));
    }
    // The peak in kB minus the resident size before. It must stay under 32768 kB, the 32 MB that
    // heldBytes names.
    const qint64 grownKb = statusKb("VmHWM:") - before;
    QVERIFY2(grownKb < heldBytes / 1024, qPrintable(QStringLiteral("%1 kB").arg(grownKb)));
}

void TstQDropbox::abortAfterAFinishedRequest()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    auto client = clientOf(fake);
    QSignalSpy processed(client.get(), &QDropbox::networkReplyFinishedProcessed);
    client->requestListFolder(QStringLiteral("Kestrovanimbel"), false);
    // The first listing finishes normally, and networkReplyFinishedProcessed marks the point where
    // its reply has been handled.
    QVERIFY(processed.wait(TestSupport::eventWait(10000)));
    // The finished reply is freed; the client must not reach it any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    client->abortConnection();
    QVERIFY(client->isAborted());
    // And the client still works.
    guardWait(*client);
    const QDropboxFileInfo listing =
        client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"), true);
    QVERIFY(!client->isAborted());
    QCOMPARE(client->error(), QDropbox::ErrorNone);
}

void TstQDropbox::redirectionToAFileIsRefused()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    // The 302 points at a file: URL. The client refuses it as a transport error without following
    // it, so the fake holds only the first request.
    fake.setFailure("/2/files/get_metadata", FakeDropbox::Redirect302, "file:///etc/hostname");
    auto client = clientOf(fake);
    guardWait(*client);
    const QDropboxFileInfo file = client->requestMetadataAndWait(QStringLiteral("/a"), false);
    QVERIFY(!client->isAborted());
    QCOMPARE(client->error(), QDropbox::ErrorTransport);
    QVERIFY(file.getName().isEmpty());
    QCOMPARE(fake.requests().size(), 1);
}

// How each HTTP status ends a blocking call: the error code, the signals,
// whether the sign-in is asked for, and whether an answer was read.
void TstQDropbox::statusTable_data()
{
    QTest::addColumn<QString>("operation");
    // operation chooses the call: "list" allows a sign-in request, "list-no-login" suppresses it,
    // and "revisions" uses the revisions endpoint. logins counts requestTokenFinished and notFound
    // counts fileNotFound.
    QTest::addColumn<FakeDropbox::Failure>("failure");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("errorSignal");
    QTest::addColumn<int>("logins");
    QTest::addColumn<int>("notFound");

    using F = FakeDropbox;
    // error is compared as an int against QDropbox::Error, so each number here must match the
    // enum's order.
    QTest::newRow("400 missing token") << "list" << F::MissingToken400 << false << 0 << false << 1 << 0;
    QTest::newRow("400 bad request with a token") << "list" << F::BadRequest400 << true << 7 << true << 0 << 0;
    QTest::newRow("400 with sign-in suppressed") << "list-no-login" << F::MissingToken400 << false << 7 << true << 0 << 0;
    QTest::newRow("401 expired token on a listing") << "list" << F::Expired401 << true << 0 << false << 1 << 0;
    QTest::newRow("401 json on revisions") << "revisions" << F::Expired401 << true << 0 << false << 1 << 0;
    QTest::newRow("401 text on revisions") << "revisions" << F::Unauthorized401Text << true << 0 << false << 1 << 0;
    QTest::newRow("403") << "list" << F::Forbidden403 << true << 8 << true << 0 << 0;
    QTest::newRow("404") << "list" << F::NotFound404 << true << 0 << false << 0 << 1;
    QTest::newRow("405") << "list" << F::MethodNotAllowed405 << true << 9 << true << 0 << 0;
    QTest::newRow("429") << "list" << F::TooMany429 << true << 1 << true << 0 << 0;
    QTest::newRow("500") << "list" << F::ServerError500 << true << 1 << true << 0 << 0;
    QTest::newRow("503") << "list" << F::Unavailable503 << true << 10 << true << 0 << 0;
    QTest::newRow("507") << "list" << F::InsufficientStorage507 << true << 11 << true << 0 << 0;
    QTest::newRow("dropped connection") << "list" << F::Drop << true << 1 << true << 0 << 0;
}

void TstQDropbox::statusTable()
{
    QFETCH(QString, operation);
    QFETCH(FakeDropbox::Failure, failure);
    QFETCH(bool, withToken);
    QFETCH(int, error);
    QFETCH(bool, errorSignal);
    QFETCH(int, logins);
    QFETCH(int, notFound);

    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    // Only the revisions rows send their failure to list_revisions. Every other row breaks
    // list_folder.
    const QByteArray path = operation == QLatin1String("revisions") ? "/2/files/list_revisions"
                                                                    : "/2/files/list_folder";
    fake.setFailure(path, failure);
    auto client = clientOf(fake, withToken);
    QSignalSpy errors(client.get(), &QDropbox::errorOccured);
    QSignalSpy signIns(client.get(), &QDropbox::requestTokenFinished);
    QSignalSpy notFoundSpy(client.get(), &QDropbox::fileNotFound);
    QSignalSpy metadata(client.get(), &QDropbox::metadataReceived);
    guardWait(*client);

    if (operation == QLatin1String("revisions")) {
        QVERIFY(client->requestRevisionsAndWait(QStringLiteral("/a")).isEmpty());
    } else {
        const QDropboxFileInfo listing = client->requestListFolderAndWait(
            QStringLiteral("Kestrovanimbel"), operation == QLatin1String("list"));
        // No error answer is read as a listing.
        QVERIFY(listing.strContent().isEmpty());
        QVERIFY(!client->getRequestListFolderSuccess());
    }
    // The wait ended with the reply, not with the guard.
    QVERIFY(!client->isAborted());
    QCOMPARE(int(client->error()), error);
    QCOMPARE(!errors.isEmpty(), errorSignal);
    if (errorSignal)
        QCOMPARE(int(errors.last().first().value<QDropbox::Error>()), error);
    if (error == QDropbox::ErrorTransport)
        QVERIFY(client->errorString().contains(QRegularExpression(QStringLiteral("^\\d+ - .+"))));
    QCOMPARE(signIns.size(), logins);
    QCOMPARE(notFoundSpy.size(), notFound);
    QVERIFY(metadata.isEmpty());
    // A suppressed sign-in covers one reply.
    QVERIFY(client->getNeedLoginRequestIfAuthFailed());
}

void TstQDropbox::stallWaitsForTheAbort()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    // The listing never answers, and no guardWait is set. Only the 300 ms timer below can end the
    // wait.
    fake.setFailure("/2/files/list_folder", FakeDropbox::Stall);
    auto client = clientOf(fake);
    bool abortSent = false;
    // abortSent is set before the abort, so it proves that the call returned only after the timer
    // fired and not by itself.
    QTimer::singleShot(300, client.get(), [&client, &abortSent] {
        abortSent = true;
        client->abortConnection();
    });
    const QDropboxFileInfo listing = client->requestListFolderAndWait(QStringLiteral("x"));
    // The stalled request returned only once the abort came.
    QVERIFY(abortSent);
    QVERIFY(client->isAborted());
    // An aborted listing gives back a file info that is not valid.
    QVERIFY(!listing.isValid());
}

void TstQDropbox::blockingCallInsideTheWait()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFile(QStringLiteral("/a.sknsync"), 7);
    // The listing stalls, so its wait is still in progress when the timer fires 100 ms later.
    fake.setFailure("/2/files/list_folder", FakeDropbox::Stall);
    auto client = clientOf(fake);
    QStringList order;
    // This runs from inside the outer call's event loop. The inner metadata call blocks and
    // returns first, and the outer listing returns only after it.
    QTimer::singleShot(100, client.get(), [&] {
        QVERIFY(client->isWaiting());
        client->requestMetadata(QStringLiteral("/a.sknsync"), true);
        order.append(QStringLiteral("inner returned"));
    });
    guardWait(*client);
    // The true argument makes the listing block here, as the order check below confirms.
    client->requestListFolder(QStringLiteral("x"), true);
    order.append(QStringLiteral("outer returned"));
    QVERIFY(!client->isAborted());
    QCOMPARE(order, (QStringList{ "inner returned", "outer returned" }));
    // The outer wait ended when the inner call's answer was read.
    QCOMPARE(QDropboxFileInfo(client->lastResponse().strContent()).getSize(), quint64(7));
}

void TstQDropbox::signIn()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    auto client = clientOf(fake, false);
    QSignalSpy changed(client.get(), &QDropbox::tokenChanged);
    QSignalSpy signIns(client.get(), &QDropbox::requestTokenFinished);

    const QUrl link = client->authorizeLink();
    QCOMPARE(link.path(), QStringLiteral("/oauth2/authorize"));
    QCOMPARE(link.port(), fake.server().serverPort());
    const QUrlQuery query(link);
    // Five query items: client_id, response_type and the code challenge with its method. There is
    // no redirect_uri, so the service shows the code to the user.
    QCOMPARE(query.queryItems().size(), 5);
    QCOMPARE(query.queryItemValue(QStringLiteral("client_id")), fake.appKey);
    QCOMPARE(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // A 32-byte SHA-256 digest in unpadded base64url is 43 characters, the size an S256 code
    // challenge must have.
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    QVERIFY(!query.hasQueryItem(QStringLiteral("redirect_uri")));
    QVERIFY(!link.toString().contains(QStringLiteral("secret")));
    // The same link for the whole sign-in, and no made-up token.
    QCOMPARE(client->authorizeLink(), link);
    QVERIFY(client->token().isEmpty());
    QVERIFY(client->tokenSecret().isEmpty());

    // The fake approves the sign-in for this link and returns the code that the exchange must
    // send.
    const QString code = fake.approve(link);
    QVERIFY(!code.isEmpty());
    QVERIFY(client->requestAccessTokenAndWait(code));
    QCOMPARE(client->error(), QDropbox::ErrorNone);
    QCOMPARE(client->token(), fake.accessToken);
    // The token secret mirrors the token, because the bearer code in requestFrame falls back on
    // the secret.
    QCOMPARE(client->tokenSecret(), fake.accessToken);
    QCOMPARE(client->getTokenType(), QStringLiteral("bearer"));
    QCOMPARE(client->getTokenUid(), fake.uid);
    QCOMPARE(client->getTokenAccountId(), fake.accountId);
    QCOMPARE(changed.size(), 1);
    // requestTokenFinished asks for a sign-in, as the status table shows. A successful exchange
    // must not emit it.
    QVERIFY(signIns.isEmpty());

    const QList<HttpTestServer::Request> exchange = fake.requestsTo("/oauth2/token");
    QCOMPARE(exchange.size(), 1);
    QCOMPARE(exchange.first().target, QByteArray("/oauth2/token"));
    QCOMPARE(exchange.first().headers.value("content-type"),
             QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(!exchange.first().headers.contains("authorization"));
    const QUrlQuery form(QString::fromUtf8(exchange.first().body));
    // The form has exactly four fields: code, grant_type, client_id and the 64-character
    // code_verifier that matches the earlier challenge.
    QCOMPARE(form.queryItems().size(), 4);
    QCOMPARE(form.queryItemValue(QStringLiteral("code")), code);
    QCOMPARE(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    QCOMPARE(form.queryItemValue(QStringLiteral("client_id")), fake.appKey);
    QCOMPARE(form.queryItemValue(QStringLiteral("code_verifier")).size(), 64);
    // No request, whether in its target or its body, carries a client secret. The sign-in relies
    // on the verifier alone.
    for (const HttpTestServer::Request &request : fake.requests())
        QVERIFY(!QByteArray(request.target + request.body).contains("client_secret"));

    // A new sign-in gets a new verifier, so a new link.
    QVERIFY(client->authorizeLink() != link);
    // Logging out forgets the token.
    client->logOut();
    QVERIFY(client->token().isEmpty());
    QVERIFY(client->tokenSecret().isEmpty());
}

void TstQDropbox::refusedExchangeKeepsTheToken_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("description");
    // An empty answer leaves the fake's own token endpoint in place, which refuses the unknown
    // code with the description given here.
    QTest::newRow("wrong code") << QByteArray() << QStringLiteral("code doesn't exist or has expired");
    QTest::newRow("200 without a token")
        << QByteArray("{\"error\": \"invalid_request\", \"error_description\": \"No token was issued.\"}")
        << QStringLiteral("No token was issued.");
}

void TstQDropbox::refusedExchangeKeepsTheToken()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, description);
    FakeDropbox fake;
    QVERIFY(fake.start());
    // Only the second row replaces the endpoint: a 200 reply that has an error and no access
    // token.
    if (!answer.isEmpty()) {
        fake.server().setHandler("/oauth2/token", [answer](const HttpTestServer::Request &) {
            HttpTestServer::Reply reply;
            reply.contentType = "application/json";
            reply.body = answer;
            return reply;
        });
    }
    auto client = clientOf(fake, false);
    client->setToken(QStringLiteral("old-token"));
    client->setTokenSecret(QStringLiteral("old-token"));
    QSignalSpy changed(client.get(), &QDropbox::tokenChanged);
    QSignalSpy signIns(client.get(), &QDropbox::requestTokenFinished);
    // Starts a sign-in, so a verifier exists and the exchange below is actually attempted.
    client->authorizeLink();
    QVERIFY(!client->requestAccessTokenAndWait(QStringLiteral("not-a-code")));
    QCOMPARE(client->errorString(), description);
    QCOMPARE(client->token(), QStringLiteral("old-token"));
    QCOMPARE(client->tokenSecret(), QStringLiteral("old-token"));
    QVERIFY(changed.isEmpty());
    QVERIFY(signIns.isEmpty());
}

void TstQDropbox::tokenFromAQueryText()
{
    QDropbox client;
    QSignalSpy changed(&client, &QDropbox::tokenChanged);
    // A fragment without access_token is refused and leaves both the token and the signals
    // untouched.
    QVERIFY(!client.parseToken(QStringLiteral("https://x/#token_type=bearer&uid=1")));
    QVERIFY(changed.isEmpty());
    QVERIFY(client.token().isEmpty());
    // Values come from the URL fragment. account_id's %3A is decoded into "dbid:9".
    QVERIFY(client.parseToken(QStringLiteral(
        "https://x/#access_token=T0k&token_type=bearer&state=s1&account_id=dbid%3A9&uid=77")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(client.token(), QStringLiteral("T0k"));
    QCOMPARE(client.tokenSecret(), QStringLiteral("T0k"));
    QCOMPARE(client.getTokenType(), QStringLiteral("bearer"));
    QCOMPARE(client.getTokenState(), QStringLiteral("s1"));
    QCOMPARE(client.getTokenAccountId(), QStringLiteral("dbid:9"));
    QCOMPARE(client.getTokenUid(), QStringLiteral("77"));
}

void TstQDropbox::requestTokenAsksForSignInWithoutSending()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    auto client = clientOf(fake, false);
    QSignalSpy signIns(client.get(), &QDropbox::requestTokenFinished);
    // With false, requestToken emits requestTokenFinished once, before it returns, and sends
    // nothing.
    client->requestToken(false);
    QCOMPARE(signIns.size(), 1);
    // The blocking form returns true after emitting the signal a second time, though no token was
    // obtained and no request reached the fake.
    QVERIFY(client->requestTokenAndWait());
    QCOMPARE(signIns.size(), 2);
    QVERIFY(client->token().isEmpty());
    QTest::qWait(100);
    QVERIFY(fake.requests().isEmpty());
}

void TstQDropbox::versionAndSignatures()
{
    QDropbox client(QStringLiteral("key"), QStringLiteral("sec"), QDropbox::Plaintext,
                    QStringLiteral("api.example.org"));
    QSignalSpy errors(&client, &QDropbox::errorOccured);
    // Only the version the client already has is accepted. The refusal keeps "1.0", sets
    // ErrorApiVersion and emits a single errorOccured.
    QVERIFY(!client.setApiVersion(QStringLiteral("2.0")));
    QCOMPARE(client.apiVersion(), QStringLiteral("1.0"));
    QCOMPARE(client.error(), QDropbox::ErrorApiVersion);
    QCOMPARE(errors.size(), 1);
    // A bare host is https.
    QCOMPARE(client.apiUrl(), QStringLiteral("https://api.example.org"));
    // Plain http only on a loopback host.
    client.setApiUrl(QStringLiteral("http://api.example.org"));
    // A non-loopback http URL is turned into https.
    QCOMPARE(QUrl(client.apiUrl()).scheme(), QStringLiteral("https"));

    client.setTokenSecret(QStringLiteral("ts"));
    QCOMPARE(client.signatureMethodString(), QStringLiteral("PLAINTEXT"));
    // The plaintext signature is the consumer secret and the token secret joined by '&': "sec" and
    // "ts" give "sec&ts".
    QCOMPARE(client.oAuthSign(QUrl(QStringLiteral("https://h/p?a=1"))), QStringLiteral("sec&ts"));

    // RFC 2202, HMAC-SHA-1 test cases 1, 2 and 6 (a key longer than a block).
    const struct
    {
        QByteArray key;
        QByteArray data;
        QByteArray digest;
    } cases[] = {
        { QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00" },
        { "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79" },
        { QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
          "aa4ae5e15272d00e95705637ce8a3b55ed402112" },
    };
    for (const auto &c : cases) {
        // The key and data are passed as Latin-1 strings, and the expected value is the base64
        // form of the raw digest.
        QCOMPARE(QDropbox::hmacsha1(QString::fromLatin1(c.key), QString::fromLatin1(c.data)),
                 QString::fromLatin1(QByteArray::fromHex(c.digest).toBase64()));
    }

    const QString nonce = QDropbox::generateNonce(128);
    // The pattern accepts single uppercase hex digits and the pair "10". The length bounds allow
    // one to two characters for each of the 128 asked for.
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]|10)+$")).match(nonce).hasMatch());
    QVERIFY(nonce.size() >= 128 && nonce.size() <= 256);

    // authorize returns -1.
    QCOMPARE(client.authorize(QStringLiteral("a"), QStringLiteral("b")), -1);
}

void TstQDropbox::tlsCertificateIsChecked()
{
    FakeDropbox fake;
    // start(true) serves over TLS with the fake's own certificate, which the default configuration
    // does not trust.
    QVERIFY(fake.start(true));
    QVERIFY(fake.origin().startsWith(QStringLiteral("https://")));
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    fake.addFile(QStringLiteral("/Kestrovanimbel/a.sknsync"), 3);
    {
        auto client = clientOf(fake);
        guardWait(*client);
        const QDropboxFileInfo listing = client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"));
        QVERIFY(!client->isAborted());
        QCOMPARE(client->error(), QDropbox::ErrorTransport);
        QVERIFY2(client->errorString().contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
                 qPrintable(client->errorString()));
        QVERIFY(!listing.isDir());
    }

    // The fake's CA is added to a copy of the default configuration, and the original is put back
    // right after the call. That happens before the checks, so a failed check cannot leave the
    // process trusting the fake.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(QSslCertificate::fromPath(FakeDropbox::certificateFile()));
    QSslConfiguration::setDefaultConfiguration(trusting);
    auto client = clientOf(fake);
    guardWait(*client);
    const QDropboxFileInfo listing = client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"));
    QSslConfiguration::setDefaultConfiguration(before);
    QCOMPARE(client->error(), QDropbox::ErrorNone);
    QCOMPARE(listing.contents().size(), 1);
}

void TstQDropbox::nothingSecretIsLogged()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    auto client = clientOf(fake, false);

    capturedLines.clear();
    // Turns on every category under kn, debug included, so the capture sees all the logging the
    // sign-in and the listing can produce.
    QLoggingCategory::setFilterRules(QStringLiteral("kn.*=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const QString code = fake.approve(client->authorizeLink());
    const bool signedIn = client->requestAccessTokenAndWait(code);
    client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(signedIn);
    QVERIFY(!capturedLines.isEmpty());
    // The verifier is read back from the recorded exchange body, because the client does not show
    // it.
    const QString verifier = QUrlQuery(QString::fromUtf8(fake.requestsTo("/oauth2/token").first().body))
                                 .queryItemValue(QStringLiteral("code_verifier"));
    for (const QString &line : qAsConst(capturedLines)) {
        QVERIFY2(!line.contains(fake.accessToken), qPrintable(line));
        QVERIFY2(!line.contains(code), qPrintable(line));
        QVERIFY2(!line.contains(verifier), qPrintable(line));
        // No line may hold the token, the code, the verifier or even the word Bearer.
        QVERIFY2(!line.contains(QStringLiteral("Bearer")), qPrintable(line));
    }
}

// What each operation sends: the path as the service receives it, and the
// body's other members.
void TstQDropbox::requestBodies_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("endpoint");
    QTest::addColumn<QString>("received");

    // Quotes, a backslash, a non-ASCII letter and a '#' all have to survive JSON encoding
    // unchanged.
    const QString odd = QString::fromUtf8("My \"Stamps\" \\ é #1.skn");
    // The listing of the root is sent with the path "/". A path without a leading slash gets one.
    QTest::newRow("listing of the root") << "list" << "" << QByteArray("/2/files/list_folder") << "/";
    QTest::newRow("listing without a slash") << "list" << "x" << QByteArray("/2/files/list_folder") << "/x";
    QTest::newRow("listing of an odd name") << "list" << odd << QByteArray("/2/files/list_folder")
                                            << QStringLiteral("/") + odd;
    QTest::newRow("metadata of an odd name") << "metadata" << odd << QByteArray("/2/files/get_metadata")
                                             << QStringLiteral("/") + odd;
    QTest::newRow("metadata with a space") << "metadata" << "/a b.skn"
                                           << QByteArray("/2/files/get_metadata") << "/a b.skn";
    QTest::newRow("revisions") << "revisions" << "/r.skn" << QByteArray("/2/files/list_revisions")
                               << "/r.skn";
    // Calls without a path are sent with no body and no content type, as the early return below
    // checks.
    QTest::newRow("account") << "account" << "" << QByteArray("/2/users/get_current_account") << "";
    QTest::newRow("space usage") << "space" << "" << QByteArray("/2/users/get_space_usage") << "";
}

void TstQDropbox::requestBodies()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QByteArray, endpoint);
    QFETCH(QString, received);

    FakeDropbox fake;
    QVERIFY(fake.start());
    auto client = clientOf(fake);
    guardWait(*client);
    if (operation == QLatin1String("list"))
        client->requestListFolderAndWait(path);
    else if (operation == QLatin1String("metadata"))
        client->requestMetadataAndWait(path, false);
    else if (operation == QLatin1String("revisions"))
        client->requestRevisionsAndWait(path, 3);
    else if (operation == QLatin1String("account"))
        client->requestAccountInfo(true);
    else
        client->requestSpaceUsage(true);

    const QList<HttpTestServer::Request> sent = fake.requestsTo(endpoint);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    QCOMPARE(sent.first().headers.value("authorization"), "Bearer " + fake.accessToken.toUtf8());
    // Only calls without a path reach this branch. The listing of the root goes on to the JSON
    // checks, because its body carries "/".
    if (received.isEmpty() && path.isEmpty() && operation != QLatin1String("list")) {
        QVERIFY(sent.first().body.isEmpty());
        QVERIFY(!sent.first().headers.contains("content-type"));
        return;
    }
    QJsonParseError error;
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(body.value(QStringLiteral("path")).toString(), received);
    if (operation == QLatin1String("revisions"))
        QCOMPARE(body.value(QStringLiteral("limit")).toInt(), 10);
}

void TstQDropbox::listingFollowsTheCursor()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    // 2500 files at 1000 per page make three pages: one list_folder request and two continuations.
    fake.pageSize = 1000;
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    for (int i = 0; i < 2500; ++i)
        fake.addFile(QStringLiteral("/Kestrovanimbel/p%1.sknsync").arg(i), quint64(i));
    auto client = clientOf(fake);
    guardWait(*client, 30000);
    const QDropboxFileInfo listing = client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"));
    QCOMPARE(listing.contents().size(), 2500);
    // The last entry is p2499, so the pages are joined in the order they came.
    QCOMPARE(listing.contents().last().getName(), QStringLiteral("p2499.sknsync"));
    QCOMPARE(fake.requestsTo("/2/files/list_folder").size(), 1);
    QCOMPARE(fake.requestsTo("/2/files/list_folder/continue").size(), 2);
}

void TstQDropbox::failedCallDoesNotReturnTheLastAnswer()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    fake.addFile(QStringLiteral("/Kestrovanimbel/a.sknsync"), 5);
    auto client = clientOf(fake);
    guardWait(*client);
    // A first listing succeeds with its one entry, so the client has a previous answer it could
    // wrongly return.
    QCOMPARE(client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel")).contents().size(), 1);
    fake.setFailure("/2/files/list_folder", FakeDropbox::Unavailable503);
    const QDropboxFileInfo second = client->requestListFolderAndWait(QStringLiteral("Kestrovanimbel"));
    // The 503 maps to ErrorUnavailable, and both the entries and the raw content of the result are
    // empty.
    QCOMPARE(client->error(), QDropbox::ErrorUnavailable);
    QVERIFY(second.contents().isEmpty());
    QVERIFY(second.strContent().isEmpty());
}

void TstQDropbox::metadataRetry_data()
{
    QTest::addColumn<bool>("retry");
    QTest::addColumn<int>("requests");
    QTest::newRow("retry") << true << 2;
    QTest::newRow("no retry") << false << 1;
}

void TstQDropbox::metadataRetry()
{
    QFETCH(bool, retry);
    QFETCH(int, requests);
    FakeDropbox fake;
    QVERIFY(fake.start());
    // An answer that leaves the document empty.
    fake.setFailure("/2/files/get_metadata", FakeDropbox::NotFound404);
    auto client = clientOf(fake);
    guardWait(*client);
    client->requestMetadataAndWait(QStringLiteral("/a"), retry);
    const QList<HttpTestServer::Request> sent = fake.requestsTo("/2/files/get_metadata");
    QCOMPARE(sent.size(), requests);
}

void TstQDropbox::accountMerge()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    // 3 << 30 is 3 GiB used and 2 << 40 is 2 TiB allocated. The account combines the fake's
    // current-account answer with its space-usage answer.
    fake.used = 3ULL << 30;
    fake.allocated = 2ULL << 40;
    auto client = clientOf(fake);
    guardWait(*client);
    const QDropboxAccount account = client->requestAccountInfoAndWait();
    QCOMPARE(account.getEmail(), fake.email);
    QCOMPARE(account.getCountry(), fake.country);
    QCOMPARE(account.getAccountId(), fake.accountId);
    QCOMPARE(account.getUsedSpace(), quint64(3ULL << 30));
    QCOMPARE(account.getAllocatedSpace(), quint64(2ULL << 40));

    // A space-usage answer that is no JSON: the account without allocation.
    fake.server().setHandler("/2/users/get_space_usage", [](const HttpTestServer::Request &) {
        HttpTestServer::Reply reply;
        reply.body = "not json";
        return reply;
    });
    capturedLines.clear();
    // Only kn.dropbox.debug is turned on, for the one parse message the check expects.
    QLoggingCategory::setFilterRules(QStringLiteral("kn.dropbox.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const QDropboxAccount without = client->requestAccountInfoAndWait();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(without.getEmail(), fake.email);
    // The space-usage answer is not JSON, so the account keeps its email and has an allocation of
    // 0, and exactly one parse-error line is logged.
    QCOMPARE(without.getAllocatedSpace(), quint64(0));
    QVERIFY(capturedLines.filter(QStringLiteral("An error occurred during parsing")).size() == 1);
}

void TstQDropbox::sharedLinksAndRevisions()
{
    FakeDropbox fake;
    QVERIFY(fake.start());
    fake.addFile(QStringLiteral("/Kestrovanimbel/a.sknsync"), 5);
    auto client = clientOf(fake);
    guardWait(*client);
    const QString created = client->requestSharedLinkAndWaitString(QStringLiteral("/Kestrovanimbel/a.sknsync"));
    QVERIFY(created.startsWith(QStringLiteral("https://www.dropbox.com/s/")));
    // A new link needs no modify request.
    QVERIFY(fake.requestsTo("/2/sharing/modify_shared_link_settings").isEmpty());
    // The link exists: the modify request is sent inside the create call's
    // wait, and its link is the answer.
    const QUrl again = client->requestSharedLinkAndWait(QStringLiteral("/Kestrovanimbel/a.sknsync"));
    QCOMPARE(fake.requestsTo("/2/sharing/modify_shared_link_settings").size(), 1);
    // The fake marks a modified link with "&modified=1", so this suffix shows that the answer came
    // from the modify request.
    QVERIFY(again.toString().endsWith(QStringLiteral("&modified=1")));
    // An error without "shared_link_already_exists" sends no modify request.
    QVERIFY(client->requestSharedLinkAndWaitString(QStringLiteral("/missing")).isEmpty());
    QCOMPARE(fake.requestsTo("/2/sharing/modify_shared_link_settings").size(), 1);

    const QList<QDropboxFileInfo> revisions = client->requestRevisionsAndWait(QStringLiteral("/Kestrovanimbel/a.sknsync"));
    // The fake holds two revisions of the file, each with its own revision id.
    QCOMPARE(revisions.size(), 2);
    QVERIFY(revisions.at(0).getRevision() != revisions.at(1).getRevision());
}

// Builds a QCoreApplication without a GUI and runs every test function. The moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TstQDropbox)
#include "tst_qdropbox.moc"
