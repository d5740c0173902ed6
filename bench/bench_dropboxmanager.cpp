// Opening the Dropbox Manager on a folder of 2,000 packets that the fake
// service lists in pages: from building the window to its filled table,
// against the same listing requests sent with a plain QNetworkAccessManager
// and the same rows put into a plain QTableWidget, in turn in the same run:
// at most 2x.
//
// Usage: bench_dropboxmanager [--packets N] [--page N] [--runs N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "cdropboxmanagerdlg.h"
#include "fakedropbox.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTableWidget>
#include <QTextStream>

namespace {

// The one folder the fake is filled under and the reference lists.
const QString kBenchFolder = QStringLiteral("/Kestrovanimbel");

// One POST of a JSON body, waited for in an event loop.
QByteArray benchPostJson(QNetworkAccessManager &manager, const QString &url, const QString &token,
                         const QJsonObject &body)
{
    // Brace initialisation keeps this a variable declaration; parentheses around QUrl(url) would
    // parse as a function declaration.
    QNetworkRequest request{ QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Read before deleteLater. No error is checked, so a failed reply returns whatever body
    // arrived, and an unparsable page becomes an empty object that ends the paging loop below.
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

// The reference: the folder listed page by page, then its packets put into
// a plain two-column table with their details as tool tips. Returns the rows.
int benchPlainListing(const FakeDropbox &fake, QTableWidget &table)
{
    QNetworkAccessManager manager;
    QJsonArray entries;
    QJsonObject page = QJsonDocument::fromJson(
                           benchPostJson(manager, fake.origin() + QStringLiteral("/2/files/list_folder"),
                                         fake.accessToken,
                                         { { QStringLiteral("path"), kBenchFolder },
                                           { QStringLiteral("include_media_info"), false },
                                           { QStringLiteral("recursive"), false },
                                           { QStringLiteral("include_deleted"), false },
                                           { QStringLiteral("include_has_explicit_shared_members"),
                                             false } }))
                           .object();
    // Each page's entries are appended, then has_more decides whether its cursor is posted to
    // list_folder/continue. With 2000 packets and pages of 250, if the fake fills every page, that
    // is one list_folder call and seven continue calls.
    for (;;) {
        for (const QJsonValue &entry : page.value(QStringLiteral("entries")).toArray())
            entries.append(entry);
        if (!page.value(QStringLiteral("has_more")).toBool())
            break;
        page = QJsonDocument::fromJson(
                   benchPostJson(manager,
                                 fake.origin() + QStringLiteral("/2/files/list_folder/continue"),
                                 fake.accessToken,
                                 { { QStringLiteral("cursor"),
                                     page.value(QStringLiteral("cursor")).toString() } }))
                   .object();
    }
    table.setColumnCount(2);
    table.setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Data") });
    for (const QJsonValue &value : qAsConst(entries)) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(QStringLiteral("path_display")).toString();
        // Entries without the .sknsync suffix, such as folders, get no row.
        if (!path.endsWith(QLatin1String(".sknsync")))
            continue;
        // For "/Kestrovanimbel/Collection3_Part 3_10003.sknsync" the last path part is
        // "Collection3_Part 3_10003.sknsync", and dropping its last underscore section leaves
        // "Collection3_Part 3"; the ID below becomes "10003.sknsync".
        const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('_'), 0, -2);
        const QString details = entry.value(QStringLiteral("client_modified")).toString()
            + QStringLiteral(", ") + QString::number(entry.value(QStringLiteral("size")).toDouble())
            + QStringLiteral(", ID:") + path.section(QLatin1Char('_'), -1);
        const int row = table.rowCount();
        table.insertRow(row);
        int column = 0;
        // Column 0 gets the full path and column 1 the name, each item carrying the same details
        // tool tip.
        for (const QString &text : { path, name }) {
            auto *item = new QTableWidgetItem(text);
            item->setToolTip(details);
            table.setItem(row, column++, item);
        }
    }
    return table.rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    // An unset platform falls back to Qt's offscreen plugin, so the window can be built without a
    // display; a platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Defaults: 2000 packets, pages of 250, 7 stored pairs.
    const int packets = benchOption(args, QStringLiteral("--packets"), 2000);
    const int pageSize = benchOption(args, QStringLiteral("--page"), 250);
    const int runs = benchOption(args, QStringLiteral("--runs"), 7);
    QTextStream out(stdout);
    TestSupport::KnHome home;
    // Set on the class before any window is built, so every manager created below uses 1 ms.
    CDropBoxManager::errorPauseMs = 1;

    FakeDropbox fake;
    if (!fake.start())
        return 1;
    fake.setEnvironment();
    // The fake's page size decides how many continue calls both sides make.
    fake.pageSize = pageSize;
    fake.addFolder(kBenchFolder);
    // For i = 18 the file is "Collection18_Part 1_10012.sknsync" (18 % 17 = 1, and 0x10000 + 18
    // written in hex), with size 4096 + 37 * 18 = 4762 bytes.
    for (int i = 0; i < packets; ++i) {
        fake.addFile(kBenchFolder
                         + QStringLiteral("/Collection%1_Part %2_%3.sknsync")
                               .arg(i)
                               .arg(i % 17)
                               .arg(0x10000 + i, 0, 16),
                     quint64(4096 + 37 * i));
    }
    CAppSettings settings;
    // Both token fields get the access token before the data file and the windows read the
    // settings.
    settings.dropboxToken = fake.accessToken;
    settings.dropboxTokenSecret = fake.accessToken;
    CDataFile data(nullptr, &settings, false);

    QVector<double> managerMs, plainMs, ratios;
    int managerRows = 0;
    int plainRows = 0;
    // Alternating pairs, the first of each kind a warm-up.
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        {
            // The row count is read as soon as the constructor returns, so the table must be
            // filled by then; the time is taken inside the scope, before the window is destroyed.
            CDropBoxManagerDlgWin window(&data, &settings, nullptr);
            managerRows = window.content()->table()->rowCount();
            const double ms = clock.nsecsElapsed() / 1e6;
            if (run > 0)
                managerMs.append(ms);
            // A manager reporting getNeedParentExec false aborts the whole benchmark through
            // qFatal.
            if (!window.content()->getNeedParentExec())
                qFatal("the first listing failed");
        }
        clock.restart();
        {
            QTableWidget table;
            plainRows = benchPlainListing(fake, table);
            const double ms = clock.nsecsElapsed() / 1e6;
            if (run > 0) {
                plainMs.append(ms);
                // Each ratio pairs this plain time with the manager time taken just before it in
                // the same run.
                ratios.append(managerMs.last() / ms);
            }
        }
    }
    // Only the last pair's row counts are checked; every packet name ends in .sknsync, so both
    // must equal packets.
    if (managerRows != packets || plainRows != packets)
        qFatal("rows: manager %d, plain %d, of %d packets", managerRows, plainRows, packets);

    const double manager = median(managerMs);
    const double plain = median(plainMs);
    out << packets << " packets listed in pages of " << pageSize << ", " << runs << " pairs\n";
    out << "Dropbox Manager, built to its filled table: median " << manager << " ms\n";
    out << "plain QNetworkAccessManager listing plus QTableWidget rows: median " << plain << " ms\n";
    // Both the ratio of the medians and the median of the per-pair ratios are printed; neither
    // changes the exit status.
    out << "ratio of the medians: " << manager / plain << "; median of the pairs' ratios: "
        << median(ratios) << " (target at most 2)\n";
    return 0;
}
