// Dropbox transfers against the fake service on 127.0.0.1.
//
// 1. A streamed download of 500 MB through QDropboxFile, against
//    `curl -o /dev/null` of the same address: at most 1.3x; the peak memory
//    during the download, above the start, at most 64 MB.
// 2. 500 MB uploaded in 10 MB session requests (start, appends, finish)
//    through QDropboxFile, against curl posting the same 50 pieces to the
//    same three endpoints: at most 1.3x.
// Runs alternate between the measured code and the reference; medians and
// ratios are printed. Without curl the references are skipped.

#include "benchstats.h"
#include "dropboxbench.h"
#include "fakedropbox.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

namespace {

// Three runs of each transfer, each followed by its curl reference when curl is found.
constexpr int kRuns = 3;
// Decimal sizes: 500,000,000 bytes in pieces of 10,000,000, so kPieces is 50.
constexpr qint64 kTotal = 500LL * 1000 * 1000;
constexpr int kPiece = 10 * 1000 * 1000;
constexpr int kPieces = int(kTotal / kPiece);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    TestSupport::KnHome home;
    // Looked up on PATH once; without curl only the QDropboxFile sides are timed.
    const bool haveCurl = !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty();

    FakeDropbox fake;
    if (!fake.start()) {
        out << "the fake service did not start\n";
        return 1;
    }
    fake.keepContent = false;
    fake.contentServer().setKeepBodies(false);
    // The download: one MB of pattern sent over and over up to 500 MB, so the
    // server holds no copy of the whole.
    QByteArray pattern(1024 * 1024, Qt::Uninitialized);
    // char(i * 7) wraps modulo 256, and since 7 is odd the pattern repeats every 256 bytes.
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i * 7);
    // Every request to /2/files/download gets this reply, the client's and curl's alike, ending at
    // kTotal bytes.
    fake.contentServer().setHandler("/2/files/download", [&pattern](const HttpTestServer::Request &) {
        HttpTestServer::Reply reply;
        reply.contentType = "application/octet-stream";
        reply.body = pattern;
        reply.endless = true;
        reply.endlessLimit = kTotal;
        return reply;
    });

    // Metadata calls go to the fake's origin and content transfers to its content origin; the
    // token is set before any file uses the client.
    QDropbox client(fake.appKey, QString(), QDropbox::Plaintext, fake.origin());
    client.setContentUrl(fake.contentOrigin());
    client.setToken(fake.accessToken);
    // A complete header line for curl's -H option.
    const QString bearer = QStringLiteral("Authorization: Bearer ") + fake.accessToken;

    // Resident size before the first download; the printed peak is VmHWM minus this, in KB,
    // divided by 1024 for MB.
    const qint64 startKb = statusKb("VmRSS:");
    QVector<double> downloadMs, curlDownloadMs;
    qint64 received = 0;
    for (int run = 0; run < kRuns; ++run) {
        QDropboxFile file(QStringLiteral("/Kestrovanimbel/big.sknsync"), &client);
        // Set before getFileContent; the getData handler only adds each chunk's size to received.
        file.streamingSwitch = true;
        QObject::connect(&file, &QDropboxFile::getData,
                         [&received](const QByteArray &bytes) { received += bytes.size(); });
        QElapsedTimer clock;
        clock.start();
        // Timed as a blocking call; the printed bytes per run is received divided by kRuns.
        file.getFileContent(file.filename());
        downloadMs.append(clock.nsecsElapsed() / 1e6);
        if (haveCurl) {
            clock.restart();
            DropboxBench::runWhileServing(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                      QStringLiteral("-H"), bearer,
                      DropboxBench::argUrl(fake.contentOrigin(), QStringLiteral("/2/files/download"),
                             QJsonObject{ { QStringLiteral("path"), QStringLiteral("/Kestrovanimbel/big.sknsync") } }) });
            curlDownloadMs.append(clock.nsecsElapsed() / 1e6);
        }
    }
    // Read after the download runs and before the upload part, so this peak covers the downloads.
    const qint64 peakKb = statusKb("VmHWM:");
    out << "streamed download of " << kTotal / 1000000 << " MB, " << kRuns << " runs ("
        << received / kRuns << " bytes each)\n";
    out << "QDropboxFile: median " << median(downloadMs) << " ms\n";
    if (haveCurl) {
        out << "curl -o /dev/null: median " << median(curlDownloadMs) << " ms\n";
        out << "ratio: " << median(downloadMs) / median(curlDownloadMs) << " (target at most 1.3)\n";
    } else {
        out << "curl not found: reference skipped\n";
    }
    out << "peak memory above the start: " << (peakKb - startKb) / 1024 << " MB (target at most 64)\n";

    QTemporaryDir dir;
    const QString piecePath = dir.filePath(QStringLiteral("piece"));
    // One 10 MB piece filled with char(i * 13) and written to disk once; curl is given that one
    // file kPieces times.
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 13);
    TestSupport::writeFile(piecePath, piece);

    QVector<double> uploadMs, curlUploadMs;
    for (int run = 0; run < kRuns; ++run) {
        QDropboxFile file(&client);
        file.sessionSwitch = true;
        file.open(QIODevice::WriteOnly);
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        // Each piece is written and flushed in turn; the loop stops at the first flush that
        // returns false.
        for (int i = 0; i < kPieces && ok; ++i) {
            file.write(piece);
            ok = file.flush();
        }
        // closeSending runs only if every flush succeeded, naming the target path the size check
        // below reads.
        ok = ok && file.closeSending(QString(), QStringLiteral("/Kestrovanimbel/up.sknsync"));
        uploadMs.append(clock.nsecsElapsed() / 1e6);
        // A failed or short upload is only reported with lastErrorText; its time stays in uploadMs
        // and the runs go on.
        if (!ok || fake.committedSize(QStringLiteral("/Kestrovanimbel/up.sknsync")) != quint64(kTotal))
            out << "upload failed: " << file.lastErrorText() << "\n";

        if (haveCurl) {
            clock.restart();
            QStringList pieces;
            // The list of 50 identical paths is built inside the timed interval, as part of the
            // curl side.
            for (int i = 0; i < kPieces; ++i)
                pieces << piecePath;
            DropboxBench::curlUploadSession(fake.contentOrigin(), fake.accessToken, pieces,
                                            QStringLiteral("/Kestrovanimbel/curl.sknsync"));
            curlUploadMs.append(clock.nsecsElapsed() / 1e6);
            if (fake.committedSize(QStringLiteral("/Kestrovanimbel/curl.sknsync")) != quint64(kTotal))
                out << "curl upload did not commit the whole\n";
        }
    }
    out << "upload of " << kTotal / 1000000 << " MB in " << kPieces << " session requests, "
        << kRuns << " runs\n";
    out << "QDropboxFile: median " << median(uploadMs) << " ms\n";
    if (haveCurl) {
        out << "curl, the same pieces: median " << median(curlUploadMs) << " ms\n";
        out << "ratio: " << median(uploadMs) / median(curlUploadMs) << " (target at most 1.3)\n";
    } else {
        out << "curl not found: reference skipped\n";
    }
    // Unlike the download figure, this is the absolute high-water mark, not a difference from the
    // start.
    out << "peak memory: " << statusKb("VmHWM:") / 1024 << " MB\n";
    return 0;
}
