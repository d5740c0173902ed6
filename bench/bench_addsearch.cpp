// Listing search hits in the add-from-web window: 200 hits whose 200
// thumbnails the local test server answers at once, listed by the window's
// fill (one thumbnail at a time, each in its own bounded wait), against the
// same 200 downloads in a plain sequential QNetworkAccessManager loop (the
// reference), alternating in the same run. Prints the medians and their
// ratio (the fill should stay within 1.3x).
//
// Usage: bench_addsearch [--runs N] [--hits N] [--parts]
// --parts also times the thumbnail downloads alone.

#include "benchstats.h"
#include "cadddlg.h"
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
#include <QTextStream>

namespace {

int sequentialDownloads(const QStringList &addresses)
{
    QNetworkAccessManager manager;
    int decoded = 0;
    for (const QString &address : addresses) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        decoded += QImage::fromData(reply->readAll()).isNull() ? 0 : 1;
        delete reply;
    }
    return decoded;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = benchOption(args, "--runs", 9);
    const int hitCount = benchOption(args, "--hits", 200);

    TestSupport::KnHome home;
    HttpTestServer server;
    if (!server.start())
        return 1;
    QStringList images, names, ids;
    for (int k = 0; k < hitCount; ++k) {
        const QByteArray path = "/t" + QByteArray::number(k) + ".png";
        server.setBody(path, testPng(64 + k % 7, 48), "image/png");
        images.append(server.url(QString::fromLatin1(path)).toString());
        names.append(QStringLiteral("Hit %1").arg(k));
        ids.append(QString::number(k));
    }
    CAppSettings settings;
    settings.localDataPath = home.filePath("data") + "/";
    CDataFile db(nullptr, &settings, false);
    CAddDlgWin window(&db, &settings, nullptr);
    CAddDlg *dlg = window.mainWidget;

    QVector<double> fills, references;
    int sink = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        dlg->searchResult(images, names, ids);
        fills.append(timer.nsecsElapsed() / 1e6);
        sink += dlg->resultList() ? 1 : 0;

        timer.restart();
        sink += sequentialDownloads(images);
        references.append(timer.nsecsElapsed() / 1e6);
    }
    QTextStream out(stdout);
    if (args.contains("--parts")) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &image : images)
            sink += Script::getImagePixmap(image).isNull() ? 0 : 1;
        out << "getImagePixmap alone: " << timer.nsecsElapsed() / 1e6 << " ms\n";
    }
    const double fill = median(fills);
    const double reference = median(references);
    out << hitCount << " hits with thumbnails, " << runs << " runs\n";
    out << "window's fill:         " << fill << " ms\n";
    out << "sequential downloads:  " << reference << " ms\n";
    out << "ratio: " << (reference > 0 ? fill / reference : 0) << " (target at most 1.3)\n";
    return sink > 0 ? 0 : 1;
}
