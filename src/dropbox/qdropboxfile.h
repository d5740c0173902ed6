#pragma once

#include "qdropboxfileinfo.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QString>

class DownloadManager;
class QDropbox;
class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// A device over one file path in the user's Dropbox. Opening it for reading
// downloads the file: the bytes go out through getData, in one piece or,
// with streaming on, as they arrive. Writing collects bytes in memory;
// flush and close send them through an upload session (start, appends,
// finish). It also deletes files and creates folders. Every operation waits
// in a nested event loop until its reply has come; abortTransfer ends it.
//
// A write, deletion or folder request succeeds only with a 2xx status; the
// status and the service's "error_summary" of a failure are kept
// (lastErrorStatus, lastErrorText).
class QDropboxFile : public QIODevice
{
    Q_OBJECT

public:
    explicit QDropboxFile(QObject *parent = nullptr);
    explicit QDropboxFile(QDropbox *api, QObject *parent = nullptr);
    QDropboxFile(const QString &filename, QDropbox *api, QObject *parent = nullptr);
    ~QDropboxFile() override;

    // Switches the engine sets and reads: flush and close use an upload
    // session; downloads deliver bytes as they arrive; the transfer was
    // cancelled.
    bool sessionSwitch = false;
    bool streamingSwitch = false;
    bool abortedFlag = false;

    bool isSequential() const override;
    bool open(OpenMode mode) override;
    qint64 pos() const override;
    bool seek(qint64 offset) override;
    bool reset() override;
    bool event(QEvent *event) override;

    bool getFileContent(const QString &path);
    bool flush(bool unused = false);
    bool putChunked(bool unused = false);
    bool putChunkedEnd(const QString &root, const QString &path);
    bool putFile();
    using QIODevice::close;
    bool close(const QString &root, const QString &path);
    bool closeSending(const QString &root, const QString &path);
    bool removeFile(const QString &path, const QString &root = QString());
    bool createFolder(const QString &path, const QString &root = QString());
    void abortTransfer();

    bool obtainMetadata();
    QDropboxFileInfo metadata();
    bool hasChanged();
    QList<QDropboxFileInfo> revisions(int max = 10);

    void setApi(QDropbox *api) { m_api = api; }
    QDropbox *api() const { return m_api; }
    void setFilename(const QString &filename) { m_filename = filename; }
    QString filename() const { return m_filename; }
    void setFlushThreshold(qint64 threshold) { m_flushThreshold = threshold < 0 ? 0 : threshold; }
    qint64 flushThreshold() const { return m_flushThreshold; }
    void setOverwrite(bool overwrite) { m_overwrite = overwrite; }
    bool overwrite() const { return m_overwrite; }
    bool getWriteSuccess() const { return m_writeSuccess; }
    QString getUploadID() const { return m_uploadId; }
    // The HTTP status of the last failed request (-1 for a failure without
    // a status, 0 after a success) and the service's words for it.
    int lastErrorStatus() const { return m_lastErrorStatus; }
    QString lastErrorText() const { return m_lastErrorText; }
    quint64 sessionOffset() const { return m_sessionOffset; }

    void connectSignals();
    void startEventLoop();
    void stopEventLoop();

signals:
    void getData(const QByteArray &dat);
    void progressDropboxFile(double val);
    void progressByte(double val);
    void error();

public slots:
    void networkRequestFinished(QNetworkReply *rply);
    void clacProgress(qlonglong bytes, qlonglong bytesTotal);
    void slotReadyRead();

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    void init();
    QByteArray &buffer();
    QUrl contentUrl(const QString &path, const QByteArray &argJson) const;
    QUrl apiUrl(const QString &path) const;
    QByteArray bearer() const;
    bool refuseWithoutKey();
    static QString refusal(const QString &why);
    QNetworkReply *post(const QUrl &url, const QByteArray &contentType, const QByteArray &body);
    void rplyFileWrite(QNetworkReply *rply);
    void rplyFileContent(QNetworkReply *rply);
    bool waitForWrite(QNetworkReply *reply);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_currentReply;
    QByteArray *m_buffer = nullptr;
    QString m_filename;
    QString m_uploadId;
    QString m_offset;
    QString m_sessionId;
    quint64 m_sessionOffset = 0;
    bool m_writeSuccess = true;
    QDropbox *m_api = nullptr;
    int m_waitState = 0;
    QEventLoop *m_eventLoop = nullptr;
    int m_lastErrorStatus = 0;
    QString m_lastErrorText;
    bool m_lastRequestOk = false;
    qint64 m_flushThreshold = 1024;
    bool m_overwrite = true;
    qint64 m_position = 0;
    QDropboxFileInfo *m_metadata = nullptr;
};
