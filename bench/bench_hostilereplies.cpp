// Hostile replies from a server on 127.0.0.1, each through the program's own
// request path, at the real byte and pixel limits: for each case the time
// until the request has ended and the peak memory the process gained while
// it ran (server included), beside the byte limit of the reply's kind.
// Every case runs in a child process of its own, so that one case's peak is
// not another's.
//
// Paths: a product search and a product's details (XML replies), a
// collection list, a detail picture, a gallery template. Replies: 30,000
// nested elements, an entity referenced 10,000 times, 100,000 attributes, a
// compressed body of 256 MB of zeros sent encoded, an endless body, a reply
// of one byte per 200 ms, a 10000 x 10000 picture.
//
// A second section does the same for the requests of the update check and
// the add-on refresh: the update check, the announcements, the update image,
// the parser index, a parser file, the layouts index and a layout file, each
// against a compressed bomb, an endless body, a slow reply and a reply that
// redirects to itself, with the verdict against its wait plus a second and
// its byte limit plus 64 MB.
//
// Usage: bench_hostilereplies [--wait MS] (the waits of the paths, 3000 by
// default: the slow reply takes that long)
//
// A third section does the same for every Dropbox request kind (listing,
// metadata, account, token exchange, upload session start, append and
// finish, deletion, download) against a fake of the service: endless,
// compressed and slow replies, a redirection to itself and, for the
// listing, pages without end: empty ones, and full ones of a megabyte of
// small entries each.

#include "addonupdater.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "gallerydownload.h"
#include "httptestserver.h"
#include "onlineservices.h"
#include "script.h"
#include "scriptstruct.h"
#include "testsupport.h"
#include "webrules.h"

#include "dropboxlimits.h"
#include "fakedropbox.h"
#include "qdropbox.h"
#include "qdropboxfile.h"

#include "benchstats.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

namespace {

// Each path names one request route; main pairs it with every reply kind below that applies()
// accepts, which gives 22 cases: 6 each for the two XML paths, 3 for the list, 4 for the picture
// and 3 for the template.
const char *const kPaths[] = { "search", "detail", "list", "picture", "template" };
// Reply kinds that hostileReply builds; the first three are XML shapes, so only the two XML paths
// get them.
const char *const kReplies[]
    = { "deep", "entities", "attributes", "bomb", "endless", "slow", "picture" };

// Builds a parser whose request pieces all name url, so the search, detail and list requests each
// fetch the one hostile reply; the empty strings keep each used piece at its index within its
// section.
scriptStruct hostileParser(const QString &url)
{
    scriptStruct parser;
    parser.name = QStringLiteral("Bench");
    // Appends a section with its name and pieces, in the order of the calls below.
    const auto section = [&](const QString &name, const QStringList &pieces) {
        parser.sections.append(scrLangLevel { name, pieces });
    };
    section(QStringLiteral("Init"), { QString() });
    // The common and the detail request both go to url, behind an empty first piece.
    section(QStringLiteral("Amazon"),
            { QString(), QStringLiteral("ROdozo.setRequestAmazonCommon('%1')").arg(url),
              QStringLiteral("ROdozo.setRequestAmazonDetail('%1')").arg(url) });
    // Five empty pieces come first, so the request sits at index 5 of this section.
    section(QStringLiteral("Colnect"),
            { QString(), QString(), QString(), QString(), QString(),
              QStringLiteral("ROdozo.setRequest('%1')").arg(url) });
    // Both pieces store the current node's text, so a reply needs name elements under Item to
    // yield any data.
    section(QStringLiteral("ParserXml"),
            { QStringLiteral("ROdozo.addData('name', ROdozo.currentData)"),
              QStringLiteral("ROdozo.addData('Title', ROdozo.currentData)") });
    return parser;
}

// Builds the body the server sends for one reply kind; the content type stays text/xml except for
// the picture, and an unknown kind gets an empty body.
HttpTestServer::Reply hostileReply(const QByteArray &kind)
{
    HttpTestServer::Reply reply;
    reply.contentType = "text/xml";
    if (kind == "deep") {
        // 30,000 opening tags, one character, then 30,000 closing tags: 90,000 + 1 + 120,000 =
        // 210,001 bytes, nested 30,000 deep.
        reply.body = QByteArray("<a>").repeated(30000) + "x" + QByteArray("</a>").repeated(30000);
    } else if (kind == "entities") {
        // One entity of 100,000 characters referenced 10,000 times: a body of about 130 kB that
        // would expand to 1,000,000,000 characters if every reference were replaced.
        reply.body = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"" + QByteArray(100000, 'x')
            + "\">]><r><Item>" + QByteArray("&e;").repeated(10000) + "</Item></r>";
    } else if (kind == "attributes") {
        QByteArray xml = "<r><Item><name";
        // 100,000 attributes on one name element, each written as " aN=\"N\"", so the element's
        // start tag alone runs past a megabyte.
        for (int i = 0; i < 100000; ++i)
            xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
        reply.body = xml + ">found</name></Item></r>";
    } else if (kind == "bomb") {
        // 256 MB of zeros compressed at the highest level and labelled gzip, so whatever inflates
        // the body without a cap ends up holding 256 MB.
        reply.body = qCompress(QByteArray(256 * 1024 * 1024, '\0'), 9);
        reply.contentEncoding = "gzip";
    } else if (kind == "endless") {
        // 60,000 bytes of opening tags, marked endless so the server keeps sending.
        reply.body = QByteArray("<a>").repeated(20000);
        reply.endless = true;
    } else if (kind == "slow") {
        // The body is 37 bytes; one byte per 200 ms makes it take 7.4 s, past the default wait of
        // 3000 ms.
        reply.body = "<r><Item><name>slow</name></Item></r>";
        reply.dripMs = 200;
    } else if (kind == "picture") {
        // One bit per pixel: cheap to make, 100 megapixels to decode.
        QImage picture(10000, 10000, QImage::Format_Mono);
        // All pixels are zero, so the PNG stays small while its declared size is 10000 x 10000.
        picture.fill(0);
        QBuffer buffer(&reply.body);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        reply.contentType = "image/png";
    }
    return reply;
}

// Byte limit per path from WebLimits; any name other than the four checked, including template,
// gets the template limit.
qint64 byteLimit(const QByteArray &path)
{
    if (path == "search" || path == "detail")
        return WebLimits::xmlReplyBytes;
    if (path == "list")
        return WebLimits::pageReplyBytes;
    if (path == "picture")
        return WebLimits::pictureBytes;
    return WebLimits::templateBytes;
}

// Child mode: one case. Prints "<ms> <peak growth kB> <ended: 0 or 1>".
int runCase(const QByteArray &path, const QByteArray &kind, int waitMs)
{
    TestSupport::KnHome home;
    CAppSettings settings;
    CDataFile data(nullptr, &settings, false);
    HttpTestServer server;
    // A server that cannot start makes the child return 1, which the parent reports as a dead
    // child.
    if (!server.start())
        return 1;
    // All paths fetch this one route, so the reply kind alone decides what each request gets.
    server.setReply("/hostile", hostileReply(kind));
    // These limits are global, which is why each case runs in its own process: setting them here
    // changes no other case.
    WebLimits::listWaitMs = waitMs;
    WebLimits::downloadWaitMs = waitMs;
    WebLimits::imageWaitMs = waitMs;
    const QString url = server.origin() + QStringLiteral("/hostile");

    // Set by whichever end comes first (a status message, the interface unblocked, the gallery
    // finished or failed); the poll loop below reads it.
    bool done = false;
    QObject owner;
    Script host(&data, nullptr);
    host.setScript(hostileParser(url));
    GalleryDownload gallery(waitMs);
    // Any status message counts as the request having ended.
    QObject::connect(&host, &Script::statusMes, &owner, [&] { done = true; });
    // Only the unblocking signal ends the case; the blocking one that starts a request does not.
    QObject::connect(&host, &Script::blockInterface, &owner, [&](bool blocked) {
        if (!blocked)
            done = true;
    });
    QObject::connect(&gallery, &GalleryDownload::failed, &owner, [&] { done = true; });
    QObject::connect(&gallery, &GalleryDownload::finished, &owner, [&] { done = true; });

    // The peak is counted from here: the fixtures are made.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs asks the kernel to reset VmHWM to the current resident size, so the
    // 256 MB buffer made for the bomb reply is not counted in the peak.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    // The peak growth printed later is VmHWM at the end minus this resident size, both in kB.
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    // The section name chosen here selects the section of hostileParser whose pieces name url.
    if (path == "search") {
        host.setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Amazon"), QString(),
                            QStringLiteral("English"));
    } else if (path == "detail") {
        host.setTypeOperation(QStringLiteral("Amazon"));
        host.getDetailDataAmazon(QStringLiteral("B0"), QStringLiteral("ASIN"));
    } else if (path == "list") {
        host.setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("Cat"),
                            QStringLiteral("English"), QStringLiteral("me"), false);
    } else if (path == "picture") {
        // done is set as soon as this call returns, so the event loop below is skipped and the
        // time measured is that of the call itself.
        Script::getImagePixmap(url);
        done = true;
    } else {
        // The template path goes through the gallery download into the test home directory; its
        // failed or finished signal ends the case.
        gallery.start({}, QUrl(url), home.path());
    }
    QEventLoop loop;
    QTimer poll;
    // Checks every 5 ms; it gives up at waitMs plus 30 s (33,000 ms at the default wait), and then
    // the printed flag stays 0.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done || clock.elapsed() > waitMs + 30000)
            loop.quit();
    });
    poll.start(5);
    // A request that already ended synchronously needs no loop.
    if (!done)
        loop.exec();
    const qint64 ms = clock.elapsed();
    // The parent splits this line on spaces: milliseconds, peak growth in kB, and 1 only if an end
    // signal arrived.
    QTextStream(stdout) << ms << ' ' << statusKb("VmHWM:") - before << ' ' << (done ? 1 : 0)
                        << '\n';
    return 0;
}

// XML-shaped replies go only to the two XML paths and the big picture only to the picture path;
// bomb, endless and slow go to every path.
bool applies(const QByteArray &path, const QByteArray &kind)
{
    const bool xml = path == "search" || path == "detail";
    if (kind == "deep" || kind == "entities" || kind == "attributes")
        return xml;
    if (kind == "picture")
        return path == "picture";
    return true;
}

// Runs one case in a child of this program (the arguments after its name)
// and prints the child's line under label: the time to the end and the peak
// growth against waitMs plus a second and limitBytes plus 64 MB, and the
// message the request ended with. Returns whether the case stayed within
// both.
bool reportChildCase(QTextStream &out, const QStringList &arguments, const QString &label,
                     int waitMs, qint64 limitBytes)
{
    QProcess child;
    // The child is this same program; its first argument selects the child mode in main.
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // waitForFinished(-1) waits without a limit, because the child bounds itself; a crash or a
    // nonzero exit counts as a death.
    const bool ran = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0;
    const QByteArray output = child.readAllStandardOutput().trimmed();
    const QList<QByteArray> parts = output.split(' ');
    out << "  " << label << ": ";
    // Without at least three fields nothing can be judged, so the case counts as over.
    if (!ran || parts.size() < 3) {
        out << "the child died\n";
        out.flush();
        return false;
    }
    const qint64 ms = parts.at(0).toLongLong();
    const double peakMb = parts.at(1).toLongLong() / 1024.0;
    const double limitMb = limitBytes / (1024.0 * 1024.0);
    // Within means it ended, took at most waitMs + 1000 ms and grew by at most the limit + 64 MB;
    // with a wait of 3000 ms and a limit of 8 MB, a case ending at 3,900 ms with 70 MB passes, and
    // one at 4,100 ms does not.
    const bool within = parts.at(2) == "1" && ms <= waitMs + 1000 && peakMb <= limitMb + 64;
    // Index of the third space: for "3012 5120 1 timed out" the spaces are at 4, 9 and 11, so the
    // message is everything from 12 on ("timed out"); with no third space indexOf gives -1 and the
    // label says NOT ENDED.
    const int faultAt = output.indexOf(' ', output.indexOf(' ', output.indexOf(' ') + 1) + 1);
    out << QStringLiteral("ended in %1 ms (wait %2 ms), peak growth %3 MB (byte limit %4 "
                          "MB) %5: %6\n")
               .arg(ms)
               .arg(waitMs)
               .arg(peakMb, 0, 'f', 1)
               .arg(limitMb, 0, 'f', 2)
               .arg(within ? QStringLiteral("ok") : QStringLiteral("OVER"))
               .arg(faultAt > 0 ? QString::fromUtf8(output.mid(faultAt + 1))
                                : QStringLiteral("NOT ENDED"));
    // Flushed after each case, so each result shows while the next child runs.
    out.flush();
    return within;
}

// ---- Dropbox requests ----

const char *const kDropboxKinds[] = { "listing", "metadata", "account", "token", "start",
                                      "append", "finish", "delete", "download" };
// The two page kinds apply only to the listing (see dropboxApplies), which gives 9 × 4 + 2 = 38
// cases.
const char *const kDropboxReplies[] = { "endless", "bomb", "slow", "self-redirect", "pages",
                                        "full-pages" };

// Kinds that go through QDropboxFile rather than a request-and-wait call on the client.
bool dropboxOnFile(const QByteArray &kind)
{
    return kind == "start" || kind == "append" || kind == "finish" || kind == "delete"
        || kind == "download";
}

// The route the fake serves for each kind; the hostile reply is installed on it, and an unknown
// kind falls back to the download route.
QByteArray dropboxPath(const QByteArray &kind)
{
    if (kind == "listing")
        return "/2/files/list_folder";
    if (kind == "metadata")
        return "/2/files/get_metadata";
    if (kind == "account")
        return "/2/users/get_current_account";
    if (kind == "token")
        return "/oauth2/token";
    if (kind == "start")
        return "/2/files/upload_session/start";
    if (kind == "append")
        return "/2/files/upload_session/append_v2";
    if (kind == "finish")
        return "/2/files/upload_session/finish";
    if (kind == "delete")
        return "/2/files/delete";
    return "/2/files/download";
}

// download is checked before dropboxOnFile because it is also a file kind, yet it has its own
// limit; the remaining file kinds take the write-reply limit.
qint64 dropboxByteLimit(const QByteArray &kind)
{
    if (kind == "listing")
        return DropboxLimits::listingBytes;
    if (kind == "download")
        return DropboxLimits::downloadBytes;
    if (dropboxOnFile(kind))
        return DropboxLimits::writeReplyBytes;
    return DropboxLimits::apiReplyBytes;
}

bool dropboxApplies(const QByteArray &kind, const QByteArray &reply)
{
    return (reply != "pages" && reply != "full-pages") || kind == "listing";
}

// Child mode: one Dropbox case. Prints "<ms> <peak growth kB> <ended: 0 or
// 1> <message>".
int runDropboxCase(const QByteArray &kind, const QByteArray &replyKind, int waitMs)
{
    // Every Dropbox wait, the download stall included, is set to the one waitMs so the verdict's
    // wait plus a second applies evenly.
    TestSupport::KnHome home;
    DropboxLimits::apiReplyWaitMs = waitMs;
    DropboxLimits::listingWaitMs = waitMs;
    DropboxLimits::writeReplyWaitMs = waitMs;
    DropboxLimits::downloadWaitMs = waitMs;
    DropboxLimits::downloadStallMs = waitMs;
    FakeDropbox fake;
    if (!fake.start())
        return 1;
    // The folder and file give listing and metadata a real target, and delete and download an
    // existing file.
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    fake.addFile(QStringLiteral("/Kestrovanimbel/a_1.sknsync"), QByteArray("packet"));
    const QByteArray path = dropboxPath(kind);
    // Uploads and the download are served by the content server; every other kind, delete
    // included, by the API server.
    HttpTestServer &server = kind == "start" || kind == "append" || kind == "finish"
            || kind == "download"
        ? fake.contentServer()
        : fake.server();
    HttpTestServer::Reply hostile;
    hostile.contentType = "application/json";
    if (replyKind == "endless") {
        // Opens an entry's name string with 64 KiB of characters and never closes it; the endless
        // limit of 64 GiB keeps it sending far past any wait.
        hostile.body = QByteArray("{\"entries\": [{\"name\": \"") + QByteArray(64 * 1024, 'n');
        hostile.endless = true;
        hostile.endlessLimit = 64LL * 1024 * 1024 * 1024;
    } else if (replyKind == "bomb") {
        hostile.body = qCompress(QByteArray(256 * 1024 * 1024, '\0'), 9);
        hostile.contentEncoding = "gzip";
    } else if (replyKind == "slow") {
        // The 49-byte reply sent one byte per 1000 ms would take 49 s, longer than the guard's 33
        // s at the default wait.
        hostile.body = "{\"entries\": [], \"cursor\": \"c\", \"has_more\": false}";
        hostile.dripMs = 1000;
    } else if (replyKind == "self-redirect") {
        // A 302 whose location is this same route, so following it leads back here.
        hostile.status = 302;
        hostile.location = server.url(QString::fromLatin1(path)).toEncoded();
    } else if (replyKind == "full-pages") {
        // Pages of a megabyte of small entries each, always with more.
        QByteArray entries;
        // Entries of about 100 bytes each are added until the page reaches a mebibyte, about
        // 10,000 of them.
        for (int i = 0; entries.size() < 1024 * 1024; ++i) {
            entries += QByteArray(i ? "," : "")
                + "{\".tag\": \"file\", \"name\": \"p" + QByteArray::number(i)
                + ".sknsync\", \"path_display\": \"/Kestrovanimbel/p" + QByteArray::number(i)
                + ".sknsync\", \"size\": 5}";
        }
        // has_more is true and the continuation route returns the same page, so the listing never
        // reaches an end on its own.
        hostile.body = "{\"entries\": [" + entries + "], \"cursor\": \"c\", \"has_more\": true}";
        server.setHandler("/2/files/list_folder/continue",
                          [hostile](const HttpTestServer::Request &) { return hostile; });
    } else {
        // Only "pages" reaches this branch: empty pages that always say there are more.
        hostile.body = "{\"entries\": [], \"cursor\": \"c\", \"has_more\": true}";
        server.setHandler("/2/files/list_folder/continue",
                          [hostile](const HttpTestServer::Request &) { return hostile; });
    }
    // The kind's own route answers every request with the hostile reply; for the listing this is
    // the first page, before any continuation.
    server.setHandler(path, [hostile](const HttpTestServer::Request &) { return hostile; });
    server.setKeepBodies(false);

    // The client is pointed at the fake's API, content and web origins with the fake's key and
    // token, so it talks to nothing else.
    QDropbox client(fake.appKey, QString(), QDropbox::Plaintext, fake.origin());
    client.setContentUrl(fake.contentOrigin());
    client.setWebUrl(fake.origin());
    client.setToken(fake.accessToken);
    QDropboxFile file(&client);
    file.sessionSwitch = true;
    file.streamingSwitch = true;
    qint64 delivered = 0;
    // Counts bytes handed out while streaming a download.
    QObject::connect(&file, &QDropboxFile::getData, &file,
                     [&delivered](const QByteArray &bytes) { delivered += bytes.size(); });
    // Uploads that need an open session get it before the clock starts.
    if (kind == "start" || kind == "append" || kind == "finish") {
        file.open(QIODevice::WriteOnly);
        file.write("first");
        if (kind != "start")
            file.flush();
    }
    bool ended = true;
    QTimer guard;
    guard.setSingleShot(true);
    // If the guard fires, the case is marked not ended and both the client and the file are
    // aborted so the blocking call below returns.
    QObject::connect(&guard, &QTimer::timeout, &client, [&] {
        ended = false;
        client.abortConnection();
        file.abortTransfer();
    });

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    // The guard gets the same 30 s margin as the poll loop of the first section.
    guard.start(waitMs + 30000);
    QString message;
    if (kind == "listing") {
        // Each of these calls blocks until its request ends; the message is whatever error the
        // client recorded.
        client.requestListFolderAndWait(QStringLiteral("Kestrovanimbel"), true);
        message = client.errorString();
    } else if (kind == "metadata") {
        client.requestMetadataAndWait(QStringLiteral("/Kestrovanimbel"), false);
        message = client.errorString();
    } else if (kind == "account") {
        client.requestAccountInfoAndWait();
        message = client.errorString();
    } else if (kind == "token") {
        client.requestAccessTokenAndWait(QStringLiteral("code"), true);
        message = client.errorString();
    } else {
        // For start this flush opens the upload session; for append, after the earlier flush, it
        // sends a further piece.
        if (kind == "start" || kind == "append")
            file.flush();
        else if (kind == "finish")
            file.closeSending(QString(), QStringLiteral("/Kestrovanimbel/b_2.sknsync"));
        else if (kind == "delete")
            file.removeFile(QStringLiteral("/Kestrovanimbel/a_1.sknsync"));
        else
            file.getFileContent(QStringLiteral("/Kestrovanimbel/a_1.sknsync"));
        message = file.lastErrorText();
    }
    const qint64 ms = clock.elapsed();
    guard.stop();
    // The message is simplified to one line with single spaces, because the parent takes
    // everything after the third space as the message.
    QTextStream(stdout) << ms << ' ' << statusKb("VmHWM:") - before << ' ' << (ended ? 1 : 0) << ' '
                        << message.simplified() << '\n';
    return 0;
}

void runDropboxSection(QTextStream &out, int waitMs)
{
    out << "Dropbox requests, waits " << waitMs << " ms, real byte limits\n";
    int failures = 0;
    for (const char *kind : kDropboxKinds) {
        for (const char *reply : kDropboxReplies) {
            if (!dropboxApplies(kind, reply))
                continue;
            const bool within = reportChildCase(
                out,
                { QStringLiteral("--dropbox-case"), QString::fromLatin1(kind),
                  QString::fromLatin1(reply), QString::number(waitMs) },
                QStringLiteral("%1 %2").arg(QLatin1String(kind), 9).arg(QLatin1String(reply), -13),
                waitMs, dropboxByteLimit(kind));
            failures += within ? 0 : 1;
        }
    }
    out << "  " << failures << " case(s) past their wait plus a second or their limit plus 64 MB\n";
}

// ---- end of the Dropbox requests ----

// --- the update check and the add-on refresh --------------------------------

namespace AddOnSection {

// Seven kinds times four replies, with no filter: 28 cases.
const char *const kKinds[] = { "update-check", "announcements", "update-image", "parser-index",
                               "parser-file",  "layouts-index", "layout-file" };
const char *const kAddOnReplies[] = { "bomb", "endless", "slow", "loop" };

// The update check and the announcements share one route; the others match the index and file
// routes runCase fills with normal bodies; any other name gets the layout file route.
QByteArray pathOf(const QByteArray &kind)
{
    if (kind == "update-check" || kind == "announcements")
        return "/sknupd2.php";
    if (kind == "update-image")
        return "/files/TavrinVarozoKNSetup.dmg";
    if (kind == "parser-index")
        return "/skn/desk-parsers/2/index.php";
    if (kind == "parser-file")
        return "/skn/desk-parsers/2/parser.prs";
    if (kind == "layouts-index")
        return "/skn/layouts2/index.php";
    return "/skn/layouts2/a.html";
}

qint64 limitOf(const QByteArray &kind)
{
    if (kind == "update-check" || kind == "announcements")
        return WebLimits::updateReplyBytes;
    if (kind == "update-image")
        return WebLimits::updateImageBytes;
    if (kind == "parser-index" || kind == "layouts-index")
        return WebLimits::addOnIndexBytes;
    if (kind == "parser-file")
        return WebLimits::parserFileBytes;
    return WebLimits::layoutFileBytes;
}

// Builds the reply for one add-on case; any reply name other than bomb, endless and slow becomes a
// redirect to the same path.
HttpTestServer::Reply replyOf(const QByteArray &reply, const QByteArray &path)
{
    HttpTestServer::Reply r;
    r.contentType = "application/octet-stream";
    if (reply == "bomb") {
        r.body = qCompress(QByteArray(256 * 1024 * 1024, '\0'), 9);
        r.contentEncoding = "gzip";
    } else if (reply == "endless") {
        // A mebibyte of bytes marked endless, capped at 4 GiB, so the stream lasts far longer than
        // any wait.
        r.body = QByteArray(1024 * 1024, 'x');
        r.endless = true;
        r.endlessLimit = 4LL * 1024 * 1024 * 1024;
    } else if (reply == "slow") {
        // 100,000 bytes at 200 ms each would take 20,000 s, so only the request's own wait can end
        // it.
        r.body = QByteArray(100000, 'x');
        r.dripMs = 200;
    } else {
        r.status = 302;
        r.location = path;
    }
    return r;
}

// Child mode: one case. Prints "<ms> <peak growth kB> <ended: 0 or 1> <fault>".
int runCase(const QByteArray &kind, const QByteArray &reply, int waitMs)
{
    TestSupport::KnHome home;
    HttpTestServer server;
    if (!server.start())
        return 1;
    // Both addresses point at the local server and are set before the settings and services below
    // are made.
    qputenv("KN_UPDATE_SERVER_URL", server.origin().toUtf8());
    qputenv("KN_WEB_SITE_URL", server.origin().toUtf8());
    CAppSettings settings;
    settings.getLocalDataPath();
    // Normal bodies for the whole add-on chain: the parser index names parser.prs and the layouts
    // index names a.html, so a case aimed at a file route gets past its index first.
    server.setBody("/skn/desk-parsers/2/index.php", "x[,]9.9[,]Bench[,]parser.prs");
    server.setBody("/skn/desk-parsers/2/parser.prs", "not a parser");
    server.setBody("/skn/layouts2/index.php", "a.html");
    server.setBody("/skn/layouts2/a.html", "<html></html>");
    // Set last, on the kind's own route, so only the stage under test gets the hostile reply.
    server.setReply(pathOf(kind), replyOf(reply, pathOf(kind)));

    bool done = false;
    QString fault;
    QNetworkAccessManager manager;
    OnlineServices::Host host;
    host.settings = &settings;
    // Both managers are the one local manager, so every request of the services goes through it.
    host.updateManager = [&] { return &manager; };
    host.bannerManager = [&] { return &manager; };
    host.startTmr = [&] { done = true; };
    OnlineServices services(host);
    OnlineServices::Boxes boxes;
    // The dialog callbacks return at once without asking anyone, so no box can hold the case open.
    boxes.askUpdate = [](const QString &, const QString &) { return -1; };
    boxes.info = [](const QString &, const QString &) {};
    services.setBoxes(boxes);
    services.setSilent(true);
    services.setCheckWaitMs(waitMs);
    services.setImageWaitMs(waitMs);
    services.setFirstBytesWaitMs(waitMs);
    // done is set by the host's startTmr callback, by announcementsRead and by refreshEnded,
    // whichever comes first.
    QObject::connect(&services, &OnlineServices::announcementsRead, [&] { done = true; });
    AddOnUpdater::Host addOnHost;
    addOnHost.settings = &settings;
    addOnHost.manager = [&] { return &manager; };
    addOnHost.info = [](const QString &, const QString &) {};
    AddOnUpdater updater(addOnHost);
    updater.setStageTimeoutMs(waitMs);
    updater.setFileWaitMs(waitMs);
    QObject::connect(&updater, &AddOnUpdater::refreshEnded, [&] { done = true; });

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    if (kind == "update-check") {
        services.checkForUpdates();
    } else if (kind == "announcements") {
        services.checkForBanners();
    } else if (kind == "update-image") {
        // As with the picture path, done is set when this call returns, so the time measured is
        // that of the call itself.
        services.OnDownloadUpdate();
        done = true;
    } else {
        // All four add-on kinds start the same refresh; the kind only decides which route in the
        // chain replies with hostile data.
        updater.onUpdateAddOns(true);
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done || clock.elapsed() > waitMs + 30000)
            loop.quit();
    });
    poll.start(5);
    if (!done)
        loop.exec();
    const qint64 ms = clock.elapsed();
    // "update-image" also starts with "update", so all three update kinds read the services' fault
    // and the add-on kinds read the updater's.
    fault = kind.startsWith("update") || kind == "announcements" ? services.lastFault()
                                                                 : updater.lastFault();
    QTextStream(stdout) << ms << ' ' << statusKb("VmHWM:") - before << ' ' << (done ? 1 : 0) << ' '
                        << fault << '\n';
    return 0;
}

void runAll(QTextStream &out, int waitMs)
{
    out << "Update check and add-on refresh, waits " << waitMs << " ms, real byte limits\n";
    int failures = 0;
    for (const char *kind : kKinds) {
        for (const char *reply : kAddOnReplies) {
            const bool within = reportChildCase(
                out,
                { QStringLiteral("--addon-case"), QString::fromLatin1(kind),
                  QString::fromLatin1(reply), QString::number(waitMs) },
                QStringLiteral("%1 %2").arg(QLatin1String(kind), 13).arg(QLatin1String(reply), -8),
                waitMs, limitOf(kind));
            failures += within ? 0 : 1;
        }
    }
    out << "  " << failures << " case(s) past their wait plus a second or their limit plus 64 MB\n";
}

} // namespace AddOnSection

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int waitMs = 3000;
    // The loop stops before the last argument, so --wait always has a value after it; values under
    // 100 ms are raised to 100.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--wait"))
            waitMs = qMax(100, args.at(i + 1).toInt());
    }
    // Child modes need exactly five arguments (program, mode, two names, wait) and take the wait
    // from the last one rather than from --wait.
    if (args.size() == 5 && args.at(1) == QLatin1String("--case"))
        return runCase(args.at(2).toLatin1(), args.at(3).toLatin1(), args.at(4).toInt());
    if (args.size() == 5 && args.at(1) == QLatin1String("--dropbox-case"))
        return runDropboxCase(args.at(2).toLatin1(), args.at(3).toLatin1(), args.at(4).toInt());
    if (args.size() == 5 && args.at(1) == QLatin1String("--addon-case"))
        return AddOnSection::runCase(args.at(2).toLatin1(), args.at(3).toLatin1(),
                                     args.at(4).toInt());
    // --addons-only skips the hostile-reply and Dropbox sections.
    const bool addOnsOnly = args.contains(QLatin1String("--addons-only"));

    QTextStream out(stdout);
    out << "Machine load: " << benchLoadAverages() << '\n';
    if (addOnsOnly) {
        AddOnSection::runAll(out, waitMs);
        return 0;
    }
    out << "Hostile replies, waits " << waitMs << " ms, real byte and pixel limits\n";
    // The first section runs its children inline: the same child scheme, but only three fields
    // come back and no verdict is drawn.
    for (const char *path : kPaths) {
        for (const char *kind : kReplies) {
            if (!applies(path, kind))
                continue;
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        { QStringLiteral("--case"), QString::fromLatin1(path),
                          QString::fromLatin1(kind), QString::number(waitMs) });
            const bool ran = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
                && child.exitCode() == 0;
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            out << QStringLiteral("  %1 %2: ")
                       .arg(QLatin1String(path), 9)
                       .arg(QLatin1String(kind), -10);
            // A dead child is reported and the loop moves on to the next case.
            if (!ran || parts.size() < 3) {
                out << "the child died\n";
                continue;
            }
            const double peakMb = parts.at(1).toLongLong() / 1024.0;
            const double limitMb = byteLimit(path) / (1024.0 * 1024.0);
            out << QStringLiteral("ended in %1 ms (wait %2 ms)%3, peak growth %4 MB (byte limit "
                                  "%5 MB)\n")
                       .arg(QString::fromLatin1(parts.at(0)))
                       .arg(waitMs)
                       .arg(parts.at(2) == "1" ? QString() : QStringLiteral(", NOT ENDED"))
                       .arg(peakMb, 0, 'f', 1)
                       .arg(limitMb, 0, 'f', 0);
            out.flush();
        }
    }
    // The Dropbox section and then the add-on section follow, each printing its count of cases
    // that went past their bounds.
    runDropboxSection(out, waitMs);
    AddOnSection::runAll(out, waitMs);
    return 0;
}
