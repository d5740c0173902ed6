// Hostile replies from the 127.0.0.1 test server, each through the
// program's own request path: every one ends, as a failed request with that
// path's failure signal (or, for a reply that is merely large but well
// formed, with its result), and the process lives.
// The limits are lowered so that the cases run in moments; the memory each
// costs is printed by bench_hostilereplies.

#include "cappsettings.h"
#include "cdatafile.h"
#include "gallerydownload.h"
#include "httptestserver.h"
#include "logcapture.h"
#include "parserfixtures.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "testsupport.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

enum class HostilePath {
    AmazonSearch, // a product search: an XML reply
    AmazonDetail, // a product's details: an XML reply
    ColnectList, // a collection list of an import
    DetailPicture, // a picture of a detail result
    GalleryTemplate, // the template file of an on-line gallery template
};

enum class HostileReply {
    DeepNesting, // 30,000 nested elements
    EntityExpansion, // a 100 KB entity referenced 10,000 times
    ManyAttributes, // one element with 100,000 attributes
    GzipBomb, // a compressed body of 16 MB of zeros, sent encoded
    EndlessBody, // a body that never ends
    SlowReply, // a byte at a time, never done within the wait
    HugePicture, // a picture past the pixel limit of pictures from replies
};

// The waits and limits of the test: short, so that each case is quick.
constexpr int kWaitMs = 1500;
constexpr qint64 kBytes = 4 * 1024 * 1024;

QByteArray deepNesting()
{
    return QByteArray("<a>").repeated(30000) + "x" + QByteArray("</a>").repeated(30000);
}

QByteArray entityExpansion()
{
    return "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"" + QByteArray(100000, 'x')
        + "\">]><r><Item>" + QByteArray("&e;").repeated(10000) + "</Item></r>";
}

QByteArray manyAttributes()
{
    QByteArray xml = "<r><Item><name";
    for (int i = 0; i < 100000; ++i)
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    return xml + ">found</name></Item></r>";
}

HttpTestServer::Reply hostileReply(HostileReply kind)
{
    HttpTestServer::Reply reply;
    reply.contentType = "text/xml";
    switch (kind) {
    case HostileReply::DeepNesting:
        reply.body = deepNesting();
        break;
    case HostileReply::EntityExpansion:
        reply.body = entityExpansion();
        break;
    case HostileReply::ManyAttributes:
        reply.body = manyAttributes();
        break;
    case HostileReply::GzipBomb:
        // zlib, not gzip: what matters is the header that announces an
        // encoding the request did not ask for.
        reply.body = qCompress(QByteArray(16 * 1024 * 1024, '\0'), 9);
        reply.contentEncoding = "gzip";
        break;
    case HostileReply::EndlessBody:
        reply.body = QByteArray("<a>").repeated(20000);
        reply.endless = true;
        break;
    case HostileReply::SlowReply:
        reply.body = "<r><Item><name>slow</name></Item></r>";
        reply.dripMs = 200;
        break;
    case HostileReply::HugePicture:
        reply.body = testPng(64, 64);
        reply.contentType = "image/png";
        break;
    }
    return reply;
}

} // namespace

Q_DECLARE_METATYPE(HostilePath)
Q_DECLARE_METATYPE(HostileReply)

class TestHostileReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_data; }
    void init();
    void cleanup();
    void endsAsFailed_data();
    void endsAsFailed();
    void endlessBodyIsNeverHeldFarPastItsLimit();
    void galleryRedirectChains_data();
    void galleryRedirectChains();

private:
    // Starts the request of path for the reply at "/hostile"; failed and
    // done become true when it has ended (failed when it failed).
    void run(HostilePath path, bool *done, bool *failed);
    Script *amazonHost();

    TestSupport::KnHome m_home;
    HttpTestServer m_server;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_data = nullptr;
    std::unique_ptr<QObject> m_owner; // what one case made
};

void TestHostileReplies::initTestCase()
{
    QVERIFY(m_server.start());
    m_settings = new CAppSettings(this);
    m_data = new CDataFile(nullptr, m_settings, false);
}

void TestHostileReplies::init()
{
    WebLimits::listWaitMs = kWaitMs;
    WebLimits::downloadWaitMs = kWaitMs;
    WebLimits::imageWaitMs = kWaitMs;
    WebLimits::xmlReplyBytes = kBytes;
    WebLimits::pageReplyBytes = kBytes;
    WebLimits::pictureBytes = kBytes;
    WebLimits::templateBytes = kBytes;
    WebLimits::picturePixels = 1000;
    m_owner = std::make_unique<QObject>();
}

void TestHostileReplies::cleanup()
{
    m_owner.reset();
    WebLimits::reset();
    m_server.clearRequests();
}

Script *TestHostileReplies::amazonHost()
{
    auto *host = new Script(m_data, m_owner.get());
    const QString url = m_server.origin() + QStringLiteral("/hostile");
    host->setScript(makeParser(
        { { "Init", { "" } },
          { "Amazon",
            { "", QStringLiteral("ROdozo.setRequestAmazonCommon('%1')").arg(url),
              QStringLiteral("ROdozo.setRequestAmazonDetail('%1')").arg(url) } },
          { "ParserXml",
            { "if (ROdozo.nameXml(0) === 'name') ROdozo.addData('name', ROdozo.currentData)",
              "if (ROdozo.nameXml(0) === 'name') ROdozo.addData('Title', "
              "ROdozo.currentData)" } } }));
    return host;
}

void TestHostileReplies::run(HostilePath path, bool *done, bool *failed)
{
    const QString failure = QStringLiteral("The request failed");
    switch (path) {
    case HostilePath::AmazonSearch: {
        Script *host = amazonHost();
        connect(host, &Script::statusMes, m_owner.get(), [=](const QString &message) {
            *failed = message == failure;
            *done = true;
        });
        host->setNameAndCode(QStringLiteral("Title"), QString(), QStringLiteral("Amazon"),
                             QString(), QStringLiteral("English"));
        break;
    }
    case HostilePath::AmazonDetail: {
        Script *host = amazonHost();
        host->setTypeOperation(QStringLiteral("Amazon"));
        connect(host, &Script::blockInterface, m_owner.get(), [=](bool blocked) {
            if (blocked)
                return;
            *failed = host->detailFailed();
            *done = true;
        });
        host->getDetailDataAmazon(QStringLiteral("B0"), QStringLiteral("ASIN"));
        break;
    }
    case HostilePath::ColnectList: {
        auto *host = new Script(m_data, m_owner.get());
        host->setScript(makeParser(
            { { "Init", { "" } },
              { "Colnect",
                { "", "", "ROdozo.setParserList(['listed'])", "", "",
                  QStringLiteral("ROdozo.setRequest('%1/hostile')").arg(m_server.origin()) } } }));
        connect(host, &Script::error, m_owner.get(), [=](const QString &message) {
            *failed = message == failure;
            *done = true;
        });
        host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("Cat"),
                             QStringLiteral("English"), QStringLiteral("me"), false);
        break;
    }
    case HostilePath::DetailPicture:
        // Synchronous: the call itself waits.
        *failed = Script::getImagePixmap(m_server.origin() + QStringLiteral("/hostile")).isNull();
        *done = true;
        break;
    case HostilePath::GalleryTemplate: {
        auto *download = new GalleryDownload(kWaitMs, m_owner.get());
        connect(download, &GalleryDownload::failed, m_owner.get(), [=] {
            *failed = true;
            *done = true;
        });
        connect(download, &GalleryDownload::finished, m_owner.get(), [=] { *done = true; });
        download->start({}, m_server.url(QStringLiteral("/hostile")), m_home.path());
        break;
    }
    }
}

// The debug line each path writes when its request fails, up to the fault.
QString failureLine(HostilePath path)
{
    switch (path) {
    case HostilePath::AmazonSearch:
    case HostilePath::ColnectList:
        return QStringLiteral("search failed: ");
    case HostilePath::AmazonDetail:
        return QStringLiteral("detail failed: ");
    case HostilePath::DetailPicture:
        return QStringLiteral("Script::getImagePixmap ERROR: ");
    case HostilePath::GalleryTemplate:
        return QStringLiteral("template failed: ");
    }
    return QString();
}

void TestHostileReplies::endsAsFailed_data()
{
    QTest::addColumn<HostilePath>("path");
    QTest::addColumn<HostileReply>("reply");
    QTest::addColumn<bool>("fails");
    // What ended the request: the bound of the path that the reply ran
    // into, not merely some failure (a path without its byte limit would
    // still fail an endless body, by its wait).
    QTest::addColumn<QString>("fault");

    using P = HostilePath;
    using R = HostileReply;
    const struct
    {
        const char *name;
        P path;
    } paths[] = {
        { "search", P::AmazonSearch },
        { "detail", P::AmazonDetail },
        { "collection list", P::ColnectList },
        { "detail picture", P::DetailPicture },
        { "gallery template", P::GalleryTemplate },
    };
    const QString tooLarge = QStringLiteral("reply larger than %1 bytes").arg(kBytes);
    const QString encoded = QStringLiteral("reply encoded although none was asked for");
    for (const auto &path : paths) {
        const bool xml = path.path == P::AmazonSearch || path.path == P::AmazonDetail;
        const QString line = failureLine(path.path);
        if (xml) {
            const QString unread = line + QStringLiteral("reply does not parse");
            QTest::addRow("%s: 30,000 levels deep", path.name)
                << path.path << R::DeepNesting << true << unread;
            QTest::addRow("%s: entity referenced 10,000 times", path.name)
                << path.path << R::EntityExpansion << true << unread;
            // Well formed and within the byte limit: read, and quickly.
            QTest::addRow("%s: 100,000 attributes", path.name)
                << path.path << R::ManyAttributes << false << QString();
        }
        // The paths end a slow reply by a wait of their own.
        QString late = QStringLiteral("no reply in time");
        if (path.path == P::DetailPicture)
            late = QStringLiteral("timed out");
        else if (path.path == P::GalleryTemplate)
            late = QStringLiteral("no whole reply within %1 ms").arg(kWaitMs);
        QTest::addRow("%s: gzip bomb", path.name) << path.path << R::GzipBomb << true
                                                  << line + encoded;
        QTest::addRow("%s: endless body", path.name) << path.path << R::EndlessBody << true
                                                     << line + tooLarge;
        QTest::addRow("%s: slow reply", path.name) << path.path << R::SlowReply << true
                                                   << line + late;
    }
    QTest::newRow("detail picture: past the pixel limit")
        << P::DetailPicture << R::HugePicture << true
        << failureLine(P::DetailPicture) + QStringLiteral("no picture within the pixel limit");
}

void TestHostileReplies::endsAsFailed()
{
    QFETCH(HostilePath, path);
    QFETCH(HostileReply, reply);
    QFETCH(bool, fails);
    QFETCH(QString, fault);
    m_server.setReply("/hostile", hostileReply(reply));
    LogCapture log(path == HostilePath::GalleryTemplate ? "kn.templates" : "kn.web");
    bool done = false;
    bool failed = false;
    run(path, &done, &failed);
    // A reply that never ends is ended by the path's short wait; one the
    // path waited for to its end would outlast this.
    QTRY_VERIFY_WITH_TIMEOUT(done, TestSupport::eventWait(kWaitMs + 1000));
    QCOMPARE(failed, fails);
    QCOMPARE(m_server.count("/hostile"), 1);
    const QString line = failureLine(path);
    const QStringList failures = log.lines.filter(line);
    QCOMPARE(failures, fault.isEmpty() ? QStringList() : QStringList { fault });
}

// A fast endless body to a reader that takes the body once it is whole: the
// reply ends on its byte limit, and the network layer never holds much more
// than the limit unread (the progress report it used to be counted at comes
// only every tenth of a second, by when a fast server has sent far more).
void TestHostileReplies::endlessBodyIsNeverHeldFarPastItsLimit()
{
    const qint64 limit = 256 * 1024;
    HttpTestServer::Reply endless;
    endless.body = QByteArray(1024 * 1024, 'x');
    endless.endless = true;
    endless.endlessLimit = 1024LL * 1024 * 1024;
    m_server.setReply("/fast", endless);
    QNetworkAccessManager manager;
    QNetworkReply *reply = WebRules::get(&manager, m_server.url(QStringLiteral("/fast")));
    QVERIFY(reply);
    // Seen before the limit's own check, which ends the reply and empties it.
    qint64 mostHeld = 0;
    connect(reply, &QNetworkReply::readyRead, this,
            [&] { mostHeld = qMax(mostHeld, reply->bytesAvailable()); });
    WebRules::limitBody(reply, limit);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(WebRules::replyFault(reply, QByteArray()),
             QStringLiteral("reply larger than 262144 bytes"));
    QVERIFY2(mostHeld <= limit + 1536 * 1024, qPrintable(QString::number(mostHeld)));
    delete reply;
}

void TestHostileReplies::galleryRedirectChains_data()
{
    QTest::addColumn<int>("hops"); // 0: a loop back to the first hop
    QTest::addColumn<QString>("fault");
    for (int hops = 1; hops <= 5; ++hops)
        QTest::addRow("%d hops", hops) << hops << QString();
    QTest::newRow("6 hops") << 6 << "more than 5 redirects";
    QTest::newRow("loop") << 0 << "redirect loop";
}

// A gallery template behind a chain of redirects within the cap arrives,
// each hop asked once; a sixth hop or a loop ends the download with its
// own fault.
void TestHostileReplies::galleryRedirectChains()
{
    QFETCH(int, hops);
    QFETCH(QString, fault);
    const int chain = hops == 0 ? 2 : hops;
    QList<QByteArray> paths { "/gallery" };
    for (int i = 1; i <= chain; ++i)
        paths << "/gallery/hop" + QByteArray::number(i);
    for (int i = 0; i < chain; ++i)
        m_server.setRedirect(paths.at(i), paths.at(i + 1));
    if (hops == 0)
        m_server.setRedirect(paths.last(), paths.at(1));
    else
        m_server.setBody(paths.last(), "template body", "application/octet-stream");
    LogCapture log("kn.templates");
    auto *download = new GalleryDownload(kWaitMs, m_owner.get());
    QSignalSpy failed(download, &GalleryDownload::failed);
    QSignalSpy finished(download, &GalleryDownload::finished);
    download->start({}, m_server.url(QString::fromLatin1(paths.first())), m_home.path());
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || !finished.isEmpty(),
                             TestSupport::eventWait(kWaitMs + 1000));
    if (fault.isEmpty()) {
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toByteArray(), QByteArray("template body"));
    } else {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(log.lines.filter(QStringLiteral("template failed: ")),
                 QStringList { QStringLiteral("template failed: ") + fault });
    }
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(m_server.count(paths.at(i)), hops == 6 && i == 6 ? 0 : 1);
}

KN_WEB_TEST_MAIN(TestHostileReplies)
#include "tst_hostilereplies.moc"
