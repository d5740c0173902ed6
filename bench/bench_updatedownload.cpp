// Downloading an update image: a 200 MB body from the local test server
// through the update download (progress dialog, private temporary file,
// hand-over into the download folder), against "curl -o" of the same address
// in the same run, the two alternating. Each download runs in a child process
// of its own, so that the peak memory it reports is the download's and not
// the server's. Prints the medians, their ratio and the download's peak
// memory above its start.
//
// Usage: bench_updatedownload [--runs N] [--mb N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cprogressdialog.h"
#include "httptestserver.h"
#include "knpaths.h"
#include "onlineservices.h"
#include "testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTextStream>

namespace {

// Swallows the file-manager call that shows the download folder.
class BenchUrlSink : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &) { }
};

// The child: one update download; prints "<ms> <peak kB above the start>
// <bytes in the download folder>".
int runDownloadChild()
{
    const qint64 startKb = statusKb("VmRSS:");
    BenchUrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    CAppSettings settings;
    settings.getLocalDataPath();
    QWidget window;
    auto *updates = new QNetworkAccessManager(&window);
    auto *banners = new QNetworkAccessManager(&window);
    auto *dialog = new CProgressDialog(&window);
    OnlineServices::Host host;
    host.window = &window;
    host.settings = &settings;
    host.updateManager = [updates] { return updates; };
    host.bannerManager = [banners] { return banners; };
    host.progressDialog = dialog;
    OnlineServices services(host);
    OnlineServices::Boxes boxes;
    boxes.askUpdate = [](const QString &, const QString &) { return -1; };
    boxes.info = [](const QString &, const QString &) {};
    services.setBoxes(boxes);
    const qint64 baseKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const bool ok = services.OnDownloadUpdate();
    const qint64 ms = clock.elapsed();
    const qint64 peakKb = statusKb("VmHWM:");
    const QString file = KnPaths::downloadFolder() + QStringLiteral("/TavrinVarozoKNSetup.dmg");
    const qint64 size = ok ? QFileInfo(file).size() : -1;
    QFile::remove(file);
    QTextStream(stdout) << ms << ' ' << (peakKb - qMax(startKb, baseKb)) << ' ' << size << '\n';
    return ok ? 0 : 1;
}

// Runs a process while the server keeps serving; its standard output.
QByteArray benchRun(const QString &program, const QStringList &arguments, double *ms)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    loop.exec();
    *ms = clock.elapsed();
    return process.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--child")))
        return runDownloadChild();

    const int runs = benchOption(args, QStringLiteral("--runs"), 5);
    const int megabytes = benchOption(args, QStringLiteral("--mb"), 200);
    TestSupport::KnHome home;
    HttpTestServer server;
    if (!server.start())
        return 2;
    QByteArray image(megabytes * 1024 * 1024, '\0');
    for (int i = 0; i < image.size(); i += 4096)
        image[i] = char(i / 4096);
    server.setBody("/files/TavrinVarozoKNSetup.dmg", image, "application/octet-stream");
    qputenv("KN_WEB_SITE_URL", server.origin().toUtf8());
    const QString address = server.url(QStringLiteral("/files/TavrinVarozoKNSetup.dmg")).toString();
    const QString curlTarget = home.filePath(QStringLiteral("curl.dmg"));

    QVector<double> own;
    QVector<double> curl;
    QVector<double> peaks;
    QTextStream out(stdout);
    for (int run = 0; run < runs; ++run) {
        double childMs = 0;
        const QList<QByteArray> figures
            = benchRun(app.applicationFilePath(), { QStringLiteral("--child") }, &childMs)
                  .trimmed()
                  .split(' ');
        if (figures.size() != 3 || figures.at(2).toLongLong() != image.size()) {
            out << "the update download failed: " << figures.join(' ') << '\n';
            return 1;
        }
        own.append(figures.at(0).toDouble());
        peaks.append(figures.at(1).toDouble() / 1024.0);
        double curlMs = 0;
        benchRun(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), curlTarget, address },
                 &curlMs);
        if (QFileInfo(curlTarget).size() != image.size()) {
            out << "curl failed\n";
            return 1;
        }
        QFile::remove(curlTarget);
        curl.append(curlMs);
        out << "run " << run + 1 << ": update download " << own.last() << " ms, curl " << curlMs
            << " ms, peak " << peaks.last() << " MB above the start\n";
        out.flush();
    }
    const double ownMedian = median(own);
    const double curlMedian = median(curl);
    out << "median update download " << ownMedian << " ms, curl -o " << curlMedian
        << " ms, ratio " << (curlMedian > 0 ? ownMedian / curlMedian : 0) << "x (target at most 1.3x)\n";
    out << "median peak memory above the start " << median(peaks)
        << " MB (target at most 32 MB)\n";
    return 0;
}

#include "bench_updatedownload.moc"
