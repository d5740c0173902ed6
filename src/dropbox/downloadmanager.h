#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// Runs HTTP GETs with one extra request header and relays each reply's
// progress, arriving bytes and end. A reply that ends with an error (TLS
// errors included, which are never ignored) brings no finished_, but
// finished always comes.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    explicit DownloadManager(QObject *parent = nullptr);

    // Starts a download; the caller may abort the reply.
    QNetworkReply *doDownload(const QUrl &url, const QString &headerName,
                              const QString &headerValue);
    // The body of the last download that finished without error; "_1_"
    // before any.
    QByteArray getData() const { return m_data; }

    // A free file name in the working folder for the address's file name:
    // "download" for none, name.0, name.1, ... when taken.
    static QString saveFileName(const QUrl &url);
    // Writes all of data into the file; false when it cannot be opened.
    static bool saveToDisk(const QString &filename, QIODevice *data);

signals:
    void finished(QNetworkReply *reply);
    void finished_(const QByteArray &data);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void readyRead();

public slots:
    void downloadFinished(QNetworkReply *reply);
    void sslErrors(const QList<QSslError> &errors);
    void downloadProgressSlot(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    QNetworkAccessManager *m_manager = nullptr;
    QList<QNetworkReply *> m_currentDownloads;
    QByteArray m_data = "_1_";
};
