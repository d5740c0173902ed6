#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;

// A gallery download: the pictures one after another, each request started
// when the one before has ended, then the template file. A picture and the
// template may each take waitMs at most, and WebLimits::pictureBytes and
// WebLimits::templateBytes. The pictures' bytes go to their files on a thread of the
// download's own as they arrive, so the next request does not wait for the
// disk; the template is reported once every picture is in its file.
class GalleryDownload : public QObject
{
    Q_OBJECT

public:
    explicit GalleryDownload(int waitMs, QObject *parent = nullptr);
    // Ends the running request and joins the writing thread.
    ~GalleryDownload() override;

    // Fetches pictures into folder (files named by their index), then
    // templateUrl.
    void start(const QList<QUrl> &pictures, const QUrl &templateUrl, const QString &folder);
    // Ends the running request and starts no further one; no signal follows.
    void stop();

    // Picture bytes not yet written after which the next request waits.
    static constexpr qint64 kMaxUnwrittenBytes = 16 * 1024 * 1024;

signals:
    // Picture index has arrived whole.
    void pictureReceived(int index);
    // Every picture has arrived; the template request is on its way.
    void templateRequested();
    // The template arrived and every picture is in its file.
    void finished(const QList<QString> &pictureFiles, const QByteArray &templateBody);
    // A request failed, timed out, or a picture could not be written.
    void failed();

private:
    struct Writer;
    class WorkContext;

    void next();
    void readPiece(QNetworkReply *reply);
    void pictureFinished();
    void templateFinished();
    void written(qint64 bytes, bool ok);
    void finishIfComplete();
    void abortCurrent();
    void fail();

    const int m_waitMs;
    bool m_stopped = false;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_wait = nullptr;
    QPointer<QNetworkReply> m_reply;
    QList<QUrl> m_pictures;
    QUrl m_template;
    QString m_folder;
    int m_next = 0;
    bool m_templateArrived = false;
    QByteArray m_templateBody;
    QList<QString> m_files;
    int m_writtenCount = 0;
    qint64 m_unwritten = 0;
    QThread *m_writerThread = nullptr;
    // Work for the writing thread, and work it sends back to this one.
    WorkContext *m_writerContext = nullptr;
    WorkContext *m_ownContext = nullptr;
    std::shared_ptr<Writer> m_writer;
};
