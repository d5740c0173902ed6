/*
 * Wraps a QNetworkAccessManager that fetches addresses with one caller-given header and keeps the
 * body of the latest successful reply. Each reply is tracked from doDownload until the manager's
 * finished signal. There, downloadFinished checks the error and status, stores and emits the body,
 * and schedules the reply's deletion; finished is relayed for every reply. Two static helpers pick
 * an unused local file name and write a device's contents to a file.
 */
#include "downloadmanager.h"

#include "dropboxlog.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

DownloadManager::DownloadManager(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // Redirects come back as replies of their own, with a 3xx status that downloadFinished treats
    // as a failure.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Connected before the relay, so it runs first and getData already holds the body when
    // listeners get finished.
    connect(m_manager, &QNetworkAccessManager::finished, this, &DownloadManager::downloadFinished);
    connect(m_manager, &QNetworkAccessManager::finished, this, &DownloadManager::finished);
}

QNetworkReply *DownloadManager::doDownload(const QUrl &url, const QString &headerName,
                                           const QString &headerValue)
{
    QNetworkRequest request(url);
    request.setRawHeader(headerName.toLocal8Bit(), headerValue.toLocal8Bit());
    // Nothing inflated behind the count of the bytes that came.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgressSlot);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadManager::readyRead);
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadManager::sslErrors);
    m_currentDownloads.append(reply);
    return reply;
}

void DownloadManager::downloadFinished(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 200 passes; a 301 or a network error lands here, and m_data keeps the previous body.
    if (reply->error() != QNetworkReply::NoError || status >= 300) {
        // A redirection is not followed, and its body is no file's content.
        qCDebug(lcDropbox) << "download failed, status" << status << reply->errorString();
    } else {
        m_data = reply->readAll();
        emit finished_(m_data);
    }
    m_currentDownloads.removeAll(reply);
    // Deferred, because the reply is still in use while its finished signal is delivered.
    reply->deleteLater();
}

void DownloadManager::sslErrors(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        qCWarning(lcDropbox, "SSL error: %s", qPrintable(error.errorString()));
}

void DownloadManager::downloadProgressSlot(qlonglong bytesReceived, qlonglong bytesTotal)
{
    emit downloadProgress(bytesReceived, bytesTotal);
}

QString DownloadManager::saveFileName(const QUrl &url)
{
    QString basename = QFileInfo(url.path()).fileName();
    if (basename.isEmpty())
        basename = QStringLiteral("download");
    // For example, with file.txt and file.txt.0 both present in the working folder, i stops at 1
    // and the name becomes file.txt.1.
    if (QFile::exists(basename)) {
        int i = 0;
        while (QFile::exists(basename + QLatin1Char('.') + QString::number(i)))
            ++i;
        basename += QLatin1Char('.') + QString::number(i);
    }
    return basename;
}

bool DownloadManager::saveToDisk(const QString &filename, QIODevice *data)
{
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDropbox, "Could not open %s for writing: %s", qPrintable(filename),
                  qPrintable(file.errorString()));
        return false;
    }
    // Reads from the device's current position; a failed write is not reported.
    file.write(data->readAll());
    file.close();
    return true;
}
