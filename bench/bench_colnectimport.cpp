// Importing a Colnect collection item by item: 1,000 ids from the local test
// server, each a detail reply and one picture answered at once, through the
// host's import (detail request, piece 3, setFields, picture download, each
// item waiting for its own reply), against the same 2,000 requests sent one
// after another with a plain QNetworkAccessManager loop (the reference).
// Prints the medians of several runs and their ratio.
//
// Usage: bench_colnectimport [--runs N] [--ids N]

#include "cappsettings.h"
#include "cdatafile.h"
#include "httptestserver.h"
#include "script.h"
#include "testsupport.h"
#include "webrules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// A flag counts only after the program name (index above 0) and only when a value follows it;
// otherwise the fallback is used. A value that is not a number reads as 0, which main's qMax turns
// into 1.
int option(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Takes the times by value so that sorting leaves the caller's list as it was. With an even count
// it picks the upper middle, e.g. index 2 of 4. It needs at least one value, which runs of at
// least 1 guarantee.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

scriptStruct colnectParser(const QString &origin)
{
    scriptStruct parser;
    parser.name = QStringLiteral("Bench");
    parser.sections.append(scrLangLevel { QStringLiteral("Init"), { QString() } });
    // Every %1 becomes the local server's origin, so the list, detail and picture requests all go
    // to the test server. The list reply, the comma-joined ids, is what the split in piece 2 turns
    // into the search result.
    parser.sections.append(scrLangLevel {
        QStringLiteral("Colnect"),
        { QString(), QString(),
          QStringLiteral("var ids = ROdozo.resImage.split(','); ROdozo.setSearchResult(ids, ids, "
                         "ids);"),
          QStringLiteral("ROdozo.setFields({ Title: ROdozo.rowsData[0], Country: 'C', Themes: "
                         "'T' }, '%1/pic/' + ROdozo.itemId + '.png', '')")
              .arg(origin),
          QString(),
          QStringLiteral("ROdozo.setRequest('%1/list', '%1/item/', '%1/detail/')").arg(origin),
          QString(), QString() } });
    return parser;
}

// One import of ids through the host; the number of results handed over.
int importRun(CDataFile *data, const QString &origin, const QStringList &ids, double *ms)
{
    // A new host for each run, so no state from a previous import carries over.
    Script host(data, nullptr);
    host.setScript(colnectParser(origin));
    // The spy exists before setSyncColnect is called, so a checkLinks emitted during that call is
    // still caught; a timeout gives -1, which main reports as a failed run.
    QSignalSpy links(&host, &Script::checkLinks);
    host.setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("Coins"),
                        QStringLiteral("English"), QStringLiteral("me"), false);
    if (!links.wait(30000))
        return -1;
    int results = 0;
    // An item counts once the interface unblocks with exactly one image, meaning its picture
    // arrived. It is connected only after the links are ready, so unblocking during the list step
    // is not counted.
    QObject::connect(&host, &Script::blockInterface, [&](bool on) {
        if (!on && host.getPres().images.size() == 1)
            ++results;
    });
    QElapsedTimer clock;
    clock.start();
    // The time is read as soon as this returns, so it covers the whole import only if each item
    // finishes before the call returns; main's check that results equals the id count confirms
    // this.
    host.setCheckedLink(ids);
    *ms = clock.nsecsElapsed() / 1e6;
    return results;
}

// The same requests, one after another, each waited for in its own loop.
int plainRun(const QString &origin, const QStringList &ids, double *ms)
{
    // One manager for every request, so connections can be reused as the host's would be.
    QNetworkAccessManager manager;
    int ok = 0;
    const auto fetch = [&](const QString &url) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that is already finished may have emitted finished before the connect, and exec
        // would then never return.
        if (!reply->isFinished())
            loop.exec();
        // Only an error-free, non-empty reply counts; main expects two per id.
        ok += reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty() ? 1 : 0;
        // Each reply is freed at once, so 2,000 replies do not pile up.
        delete reply;
    };
    QElapsedTimer clock;
    clock.start();
    for (const QString &id : ids) {
        fetch(origin + QStringLiteral("/detail/") + id);
        fetch(origin + QStringLiteral("/pic/") + id + QStringLiteral(".png"));
    }
    *ms = clock.nsecsElapsed() / 1e6;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These settings must be made before QApplication is constructed, or they have no effect.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = qMax(1, option(args, QStringLiteral("--runs"), 5));
    const int count = qMax(1, option(args, QStringLiteral("--ids"), 1000));
    QTextStream out(stdout);

    TestSupport::KnHome home;
    CAppSettings settings;
    CDataFile data(nullptr, &settings, false);
    HttpTestServer server;
    if (!server.start()) {
        out << "cannot start the local server\n";
        return 1;
    }
    const QByteArray picture = testPng(40, 30);
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(100000 + i);
        ids.append(QString::fromLatin1(id));
        // A JSON array whose first element is the title the parser reads from rowsData[0].
        server.setBody("/detail/" + id, "[\"Item " + id + "\"]", "application/json");
        server.setBody("/pic/" + id + ".png", picture, "image/png");
    }
    server.setBody("/list", ids.join(QLatin1Char(',')).toLatin1(), "text/plain");

    std::vector<double> importMs, plainMs;
    for (int run = 0; run < runs; ++run) {
        double ms = 0;
        const int results = importRun(&data, server.origin(), ids, &ms);
        // Any short run ends the program with 1, so the printed medians come only from complete
        // runs.
        if (results != count) {
            out << "import run " << run << ": " << results << " of " << count << " results\n";
            return 1;
        }
        importMs.push_back(ms);
        const int replies = plainRun(server.origin(), ids, &ms);
        if (replies != 2 * count) {
            out << "plain run " << run << ": " << replies << " of " << 2 * count << " replies\n";
            return 1;
        }
        plainMs.push_back(ms);
        server.clearRequests();
    }
    const double importMedian = median(importMs);
    const double plainMedian = median(plainMs);
    out << count << " ids, one detail and one picture each, " << runs << " runs\n";
    out << "import through the host: median " << importMedian << " ms\n";
    out << "plain QNetworkAccessManager loop, " << 2 * count << " requests: median " << plainMedian
        << " ms\n";
    // Above 1 means the host is slower, e.g. 3000 ms against 1500 ms gives 2.
    out << "ratio: " << importMedian / plainMedian << " (target at most 2)\n";
    return 0;
}
