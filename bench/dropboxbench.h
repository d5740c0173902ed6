#pragma once

// What the Dropbox benchmarks share: the size options, the photographs
// beside a benchmark database, the address of a request with its JSON
// argument, and running curl or tar while the fake service in this process
// keeps answering.

#include "noisyphotograph.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QtConcurrent>

namespace DropboxBench {

// Reads "--photos N" and "--items N"; what is not given keeps its default.
inline void readSizes(const QStringList &args, int &photos, int &itemCount)
{
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--photos"))
            photos = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--items"))
            itemCount = args.at(i + 1).toInt();
    }
}

// Photographs 1..count as "imgXXXXXXXX.jpg" in folder, written in parallel.
inline void writePhotographs(const QString &folder, int count, int width, int height)
{
    QDir().mkpath(folder);
    QVector<int> ids;
    for (int i = 1; i <= count; ++i)
        ids << i;
    QtConcurrent::blockingMap(ids, [&folder, width, height](int id) {
        TestSupport::noisyPhotograph(id, width, height)
            .save(folder + QStringLiteral("/img%1.jpg").arg(id, 8, 16, QLatin1Char('0')), "JPG", 88);
    });
}

// origin + path + "?arg=" and the compact JSON, percent-encoded.
inline QString argUrl(const QString &origin, const QString &path, const QJsonObject &arg)
{
    return origin + path + QStringLiteral("?arg=")
        + QString::fromLatin1(QUrl::toPercentEncoding(
            QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact))));
}

// Runs a program and waits for it in an event loop, so that the server in
// this process answers meanwhile; returns its standard output.
inline QByteArray runWhileServing(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    return process.readAllStandardOutput();
}

// Uploads the pieces with curl as one upload session (start with the first,
// an append for each further one, an empty finish committing dropboxPath in
// overwrite mode), each request a curl run of its own, as a plain client
// would send them.
inline void curlUploadSession(const QString &contentOrigin, const QString &accessToken,
                              const QStringList &piecePaths, const QString &dropboxPath)
{
    const QStringList common{ QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"),
                              QStringLiteral("-H"),
                              QStringLiteral("Authorization: Bearer ") + accessToken,
                              QStringLiteral("-H"),
                              QStringLiteral("Content-Type: application/octet-stream"),
                              // No wait for a "100 Continue" the server never sends.
                              QStringLiteral("-H"), QStringLiteral("Expect:") };
    const auto post = [&](const QString &body, const QString &path, const QJsonObject &arg) {
        return runWhileServing(QStringLiteral("curl"),
                               common
                                   + QStringList{ QStringLiteral("--data-binary"), body,
                                                  argUrl(contentOrigin, path, arg) });
    };
    const QByteArray started
        = post(QLatin1Char('@') + piecePaths.first(), QStringLiteral("/2/files/upload_session/start"),
               QJsonObject{ { QStringLiteral("close"), false } });
    const QString session
        = QJsonDocument::fromJson(started).object().value(QStringLiteral("session_id")).toString();
    const auto cursorAt = [&session](qint64 offset) {
        return QJsonObject{ { QStringLiteral("session_id"), session },
                            { QStringLiteral("offset"), double(offset) } };
    };
    qint64 offset = QFileInfo(piecePaths.first()).size();
    for (int i = 1; i < piecePaths.size(); ++i) {
        post(QLatin1Char('@') + piecePaths.at(i), QStringLiteral("/2/files/upload_session/append_v2"),
             QJsonObject{ { QStringLiteral("cursor"), cursorAt(offset) },
                          { QStringLiteral("close"), false } });
        offset += QFileInfo(piecePaths.at(i)).size();
    }
    const QJsonObject commit{ { QStringLiteral("path"), dropboxPath },
                              { QStringLiteral("mode"), QStringLiteral("overwrite") } };
    post(QString(), QStringLiteral("/2/files/upload_session/finish"),
         QJsonObject{ { QStringLiteral("cursor"), cursorAt(offset) },
                      { QStringLiteral("commit"), commit } });
}

} // namespace DropboxBench
