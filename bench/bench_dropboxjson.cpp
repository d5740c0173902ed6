// Reading Dropbox replies.
//
// 1. A listing reply of 10,000 entries read into a QDropboxFileInfo and its
//    contents(), against QJsonDocument::fromJson of the same bytes (the
//    reference): at most 4x.
// 2. 1,000 blocking metadata calls to the fake service, against 1,000 plain
//    QNetworkAccessManager POSTs to it, each waited in a QEventLoop: at most
//    1.3x.
// Runs alternate between the measured code and its reference; the medians
// and their ratios are printed. "listing" or "calls" as argument runs one part.

#include "benchstats.h"
#include "fakedropbox.h"
#include "qdropbox.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>

namespace {

// Nine listing runs and five call runs; each run times the measured code and then its reference,
// so each median is taken over that many values per side.
constexpr int kListingRuns = 9;
// Entry count of the generated reply; the reference side adds exactly this number to the checksum
// on every run.
constexpr int kEntries = 10000;
constexpr int kCallRuns = 5;
constexpr int kCalls = 1000;

// Builds one compact reply holding kEntries file objects plus a cursor and has_more false. Names
// carry brackets, braces and a non-ASCII letter, and sizes start at 3000000000, above the 32-bit
// int range, so both readers meet multibyte UTF-8 and large numbers. The content_hash suffix is i
// % 10, so there are only ten distinct hashes.
QByteArray listingReply()
{
    QJsonArray entries;
    for (int i = 0; i < kEntries; ++i) {
        // For i = 7 the name is "Stamps 7 [old] {é}_Main_7.sknsync"; path_lower lowercases it
        // behind a lowercase folder.
        const QString name = QStringLiteral("Stamps %1 [old] {é}_Main_%1.sknsync").arg(i);
        entries.append(QJsonObject{
            { QStringLiteral(".tag"), QStringLiteral("file") },
            { QStringLiteral("name"), name },
            { QStringLiteral("path_lower"), QString(QStringLiteral("/kestrovanimbel/") + name.toLower()) },
            { QStringLiteral("path_display"), QString(QStringLiteral("/Kestrovanimbel/") + name) },
            { QStringLiteral("id"), QStringLiteral("id:a4ayc_80_OEAAAAAAAA%1").arg(i) },
            { QStringLiteral("client_modified"), QStringLiteral("2020-05-17T10:11:12Z") },
            { QStringLiteral("server_modified"), QStringLiteral("2020-05-17T10:11:13Z") },
            { QStringLiteral("rev"), QStringLiteral("a1c10ce0dd78%1").arg(i) },
            { QStringLiteral("size"), 3000000000.0 + i },
            { QStringLiteral("is_downloadable"), true },
            { QStringLiteral("content_hash"),
              QStringLiteral("599d71033d700ac892a0e48fa61b125d2f5994c6a4fbc2a1e2e1c0e0b6c1f2d%1").arg(i % 10) } });
    }
    return QJsonDocument(QJsonObject{ { QStringLiteral("entries"), entries },
                                      { QStringLiteral("cursor"), QStringLiteral("ZtkX9") },
                                      { QStringLiteral("has_more"), false } })
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    TestSupport::KnHome home;

    // With no argument both parts run; "calls" skips the listing part, "listing" returns after it,
    // and any other argument runs both.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only != QLatin1String("calls")) {
    // The reply is generated and decoded to QString once, outside the timed blocks, so the
    // measured side gets text while the reference parses the raw bytes, and neither pays for
    // generation.
    const QByteArray bytes = listingReply();
    const QString text = QString::fromUtf8(bytes);
    QVector<double> recordMs, referenceMs;
    qint64 checksum = 0;
    for (int run = 0; run < kListingRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        {
            const QDropboxFileInfo listing(text);
            const QList<QDropboxFileInfo> files = listing.contents();
            // The results feed the printed checksum, so the work is used; when contents() yields
            // every entry in order, each run adds 10000 plus the last size, 3000009999.
            checksum += files.size() + qint64(files.last().getSize());
        }
        // Nanoseconds over 1e6 keep the fraction: 12345678 ns is recorded as 12.345678 ms.
        recordMs.append(clock.nsecsElapsed() / 1e6);

        clock.restart();
        {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            checksum += document.object().value(QStringLiteral("entries")).toArray().size();
        }
        referenceMs.append(clock.nsecsElapsed() / 1e6);
    }
    const double record = median(recordMs);
    const double reference = median(referenceMs);
    out << "listing reply: " << bytes.size() << " bytes, " << kEntries << " entries, "
        << kListingRuns << " runs (checksum " << checksum << ")\n";
    out << "QDropboxFileInfo and contents(): median " << record << " ms\n";
    out << "QJsonDocument::fromJson: median " << reference << " ms\n";
    // A ratio above the target is only printed; the exit status stays 0.
    out << "ratio: " << record / reference << " (target at most 4)\n";
    }
    if (only == QLatin1String("listing"))
        return 0;
    // A fresh checksum, since the listing one lived inside the block that "calls" skips.
    qint64 checksum = 0;

    FakeDropbox fake;
    // Only a fake that fails to start ends the program with status 1.
    if (!fake.start()) {
        out << "the fake service did not start\n";
        return 1;
    }
    // One file of size 123456, so each metadata call that returns it adds 123456 to the checksum.
    fake.addFile(QStringLiteral("/Kestrovanimbel/Stamps_Main_17.sknsync"), 123456);
    QDropbox client(fake.appKey, QString(), QDropbox::Plaintext, fake.origin());
    client.setToken(fake.accessToken);
    QNetworkAccessManager manager;
    // The body and path are fixed outside the loop, so the plain side times only building the
    // request, posting and waiting, for the same path the client asks about.
    const QByteArray body = "{\"path\":\"/Kestrovanimbel/Stamps_Main_17.sknsync\","
                            "\"include_media_info\":true,\"include_deleted\":false,"
                            "\"include_has_explicit_shared_members\":false}";
    QVector<double> clientMs, plainMs;
    for (int run = 0; run < kCallRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kCalls; ++i) {
            const QDropboxFileInfo file =
                client.requestMetadataAndWait(QStringLiteral("/Kestrovanimbel/Stamps_Main_17.sknsync"));
            checksum += qint64(file.getSize());
        }
        clientMs.append(clock.nsecsElapsed() / 1e6);

        clock.restart();
        for (int i = 0; i < kCalls; ++i) {
            QNetworkRequest request(fake.server().url(QStringLiteral("/2/files/get_metadata")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            request.setRawHeader("Authorization", "Bearer " + fake.accessToken.toUtf8());
            QNetworkReply *reply = manager.post(request, body);
            // A fresh event loop per POST blocks until finished, giving the plain side the same
            // one-at-a-time waiting as requestMetadataAndWait.
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            // The body length feeds the checksum as the client's sizes do above.
            checksum += reply->readAll().size();
            reply->deleteLater();
        }
        plainMs.append(clock.nsecsElapsed() / 1e6);
        // Called after both timed loops of a run, so clearing the server's requests counts in
        // neither timing.
        fake.server().clearRequests();
    }
    const double calls = median(clientMs);
    const double plain = median(plainMs);
    out << kCalls << " metadata calls, " << kCallRuns << " runs (checksum " << checksum << ")\n";
    out << "QDropbox::requestMetadataAndWait: median " << calls << " ms\n";
    out << "QNetworkAccessManager POST in a QEventLoop: median " << plain << " ms\n";
    // Target 1.3; as with the listing, missing it leaves the exit status at 0.
    out << "ratio: " << calls / plain << " (target at most 1.3)\n";
    return 0;
}
