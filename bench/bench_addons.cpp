// The add-on refresh: a forced refresh of 200 preview layouts with 3
// resources each (800 files of about 20 KB) from the local test server,
// against one curl run fetching the same 800 addresses one after another, in
// the same run and alternating. Prints the medians and their ratio.
//
// Usage: bench_addons [--runs N] [--layouts N]

#include "addonupdater.h"
#include "benchstats.h"
#include "cappsettings.h"
#include "cprogressdialog.h"
#include "dbfolderpaths.h"
#include "httptestserver.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTextStream>

namespace {

// Builds a 20 KB body of 'a' with every 64th byte replaced by a letter from the seed and the block
// number, so bodies vary with the seed modulo 26; for example, seed 5 at byte 128 gives (5 + 2) %
// 26 = 7, which is 'h'.
QByteArray addOnsBody(int seed)
{
    QByteArray body(20 * 1024, 'a');
    for (int i = 0; i < body.size(); i += 64)
        body[i] = char('a' + (seed + i / 64) % 26);
    return body;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform must be set before QApplication is constructed, because the application reads
    // it at startup; offscreen lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = benchOption(args, QStringLiteral("--runs"), 5);
    const int layouts = benchOption(args, QStringLiteral("--layouts"), 200);

    TestSupport::KnHome home;
    HttpTestServer server;
    if (!server.start())
        return 2;
    // This is set before the updater below is built, so it sees the test server's origin rather
    // than any value from the environment.
    qputenv("KN_UPDATE_SERVER_URL", server.origin().toUtf8());
    server.setBody("/skn/desk-parsers/2/index.php", "x[,][,][,]parser.prs");
    QStringList entries;
    QStringList addresses;
    // Each layout gets one index entry naming its page and three resources, plus four served
    // files: the page at the top and the resources under a folder of the same name. With 200
    // layouts that makes 800 addresses, and each file gets its own seed, from n * 4 + k = 0 up to
    // 799.
    for (int n = 0; n < layouts; ++n) {
        const QString base = QStringLiteral("layout%1").arg(n);
        entries.append(base + QStringLiteral(".html[,]a.css[|]b.png[|]c.js"));
        const QStringList paths = { base + QStringLiteral(".html"), base + QStringLiteral("/a.css"),
                                    base + QStringLiteral("/b.png"), base + QStringLiteral("/c.js") };
        for (int k = 0; k < paths.size(); ++k) {
            const QByteArray path = "/skn/layouts2/" + paths.at(k).toUtf8();
            server.setBody(path, addOnsBody(n * 4 + k));
            addresses.append(server.url(QString::fromUtf8(path)).toString());
        }
    }
    // Entries are joined with "[#]" into the single index body that the forced refresh downloads
    // first.
    server.setBody("/skn/layouts2/index.php", entries.join(QStringLiteral("[#]")).toUtf8());

    // curl's list of addresses, each written to a file of its own.
    const QString curlFolder = home.filePath(QStringLiteral("curl"));
    QDir().mkpath(curlFolder);
    // curl's -K config pairs each url line with the output line that follows it, so file f0 holds
    // the first address, f1 the second, and so on; this lets the file count below be compared with
    // the address count.
    QString config;
    for (int i = 0; i < addresses.size(); ++i)
        config += QStringLiteral("url = \"%1\"\noutput = \"%2/f%3\"\n")
                      .arg(addresses.at(i), curlFolder)
                      .arg(i);
    TestSupport::writeFile(home.filePath(QStringLiteral("curl.cfg")), config.toUtf8());

    CAppSettings settings;
    settings.getLocalDataPath();
    QWidget window;
    auto *manager = new QNetworkAccessManager(&window);
    auto *dialog = new CProgressDialog(&window);
    AddOnUpdater::Host host;
    host.window = &window;
    host.settings = &settings;
    host.manager = [manager] { return manager; };
    host.progressDialog = dialog;
    AddOnUpdater updater(host);
    const QString layoutFolder = DbFolderPaths::previewLayoutFolder(settings.getLocalDataPath());

    QVector<double> own;
    QVector<double> curl;
    QTextStream out(stdout);
    for (int run = 0; run < runs; ++run) {
        // Deleting the layout folder makes every run a full download rather than a refresh that
        // finds its files already present.
        QDir(layoutFolder).removeRecursively();
        QEventLoop loop;
        // The loop is local to the run, so this connection ends with it, and no earlier run's loop
        // receives a later run's refreshEnded.
        QObject::connect(&updater, &AddOnUpdater::refreshEnded, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        updater.onUpdateAddOns(true);
        loop.exec();
        own.append(clock.elapsed());
        // The run aborts with exit code 1 if the refresh wrote a different number of layouts, so a
        // fast but incomplete refresh cannot produce a good median.
        const int files = DbFolderPaths::previewLayoutFiles(settings.getLocalDataPath()).size();
        if (files != layouts) {
            out << "the refresh wrote " << files << " layouts\n";
            return 1;
        }

        // The curl folder is emptied each run so the count below reflects only this run's
        // downloads.
        QDir(curlFolder).removeRecursively();
        QDir().mkpath(curlFolder);
        QProcess process;
        QEventLoop curlLoop;
        QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                         &curlLoop, &QEventLoop::quit);
        // errorOccurred also ends the wait, so a curl that fails to start does not hang the
        // benchmark; the file count check then reports the failure.
        QObject::connect(&process, &QProcess::errorOccurred, &curlLoop, &QEventLoop::quit);
        clock.restart();
        process.start(QStringLiteral("curl"),
                      { QStringLiteral("-s"), QStringLiteral("-K"), home.filePath(QStringLiteral("curl.cfg")) });
        curlLoop.exec();
        curl.append(clock.elapsed());
        if (QDir(curlFolder).entryList(QDir::Files).size() != addresses.size()) {
            out << "curl fetched " << QDir(curlFolder).entryList(QDir::Files).size() << " files\n";
            return 1;
        }
        out << "run " << run + 1 << ": refresh " << own.last() << " ms, curl " << curl.last()
            << " ms\n";
        out.flush();
    }
    const double ownMedian = median(own);
    const double curlMedian = median(curl);
    // The ratio prints 0 when the curl median is 0, which avoids a division by zero.
    out << "median forced refresh " << ownMedian << " ms, curl " << curlMedian << " ms, ratio "
        << (curlMedian > 0 ? ownMedian / curlMedian : 0) << "x (target at most 1.5x)\n";
    return 0;
}
