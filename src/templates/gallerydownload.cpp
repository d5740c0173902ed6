#include "gallerydownload.h"

#include "redirectingreply.h"

#include "templateslog.h"
#include "threadhandover.h"
#include "webrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

// A piece of work for an object of another thread, made whole before it is
// posted. Qt's event queue hands it over out of the thread checker's sight,
// so the hand-over is stated: the poster releases the event, the receiving
// thread acquires it before reading it, and before freeing it unrun when the
// receiver goes first.
class WorkEvent final : public QEvent
{
public:
    explicit WorkEvent(std::function<void()> work)
        : QEvent(kind())
        , m_work(std::move(work))
    {
    }
    ~WorkEvent() override { KN_HANDOVER_ACQUIRE(this); }

    static QEvent::Type kind()
    {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }

    void run() { m_work(); }

private:
    std::function<void()> m_work;
};

// Whether the reply ended without a network error and with a 2xx status.
bool succeeded(QNetworkReply *reply)
{
    if (WebRules::passedLimit(reply) || WebRules::isEncoded(reply))
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

// A gallery request: with an encoding of its own named, Qt inflates no
// body behind the byte count.
QNetworkRequest galleryRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

} // namespace

// Runs the work posted to it on its thread.
class GalleryDownload::WorkContext final : public QObject
{
public:
    using QObject::QObject;

    void post(std::function<void()> work)
    {
        auto *event = new WorkEvent(std::move(work));
        KN_HANDOVER_RELEASE(event);
        QCoreApplication::postEvent(this, event);
    }

protected:
    void customEvent(QEvent *event) override
    {
        // Before the event is read at all (harmless for events of other
        // kinds).
        KN_HANDOVER_ACQUIRE(event);
        if (event->type() == WorkEvent::kind())
            static_cast<WorkEvent *>(event)->run();
    }
};

// The writing thread's side: the picture file being written. Touched only
// on that thread.
struct GalleryDownload::Writer
{
    std::unique_ptr<QFile> file;
    bool ok = false;
    qint64 bytes = 0;
};

namespace {

// A gallery request under its byte limit. Redirects within the gallery's own
// site are followed, each hop asked once.
QNetworkReply *galleryGet(QNetworkAccessManager *network, const QUrl &url, qint64 maxBytes)
{
    QNetworkReply *reply = new RedirectingReply(network, galleryRequest(url),
                                                WebLimits::serviceRedirects,
                                                RedirectingReply::Reach::SameOrigin);
    WebRules::limitBody(reply, maxBytes);
    return reply;
}

} // namespace

GalleryDownload::GalleryDownload(int waitMs, QObject *parent)
    : QObject(parent)
    , m_waitMs(waitMs)
    , m_network(new QNetworkAccessManager(this))
    , m_wait(new QTimer(this))
    , m_writerThread(new QThread(this))
    , m_writerContext(new WorkContext)
    , m_ownContext(new WorkContext(this))
    , m_writer(std::make_shared<Writer>())
{
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, [this] {
        qCDebug(lcTemplates).noquote()
            << (m_next == m_pictures.size() ? "template failed:" : "img error")
            << QStringLiteral("no whole reply within %1 ms").arg(m_waitMs);
        fail();
    });
    m_writerContext->moveToThread(m_writerThread);
    connect(m_writerThread, &QThread::finished, m_writerContext, &QObject::deleteLater);
    m_writerThread->start();
}

GalleryDownload::~GalleryDownload()
{
    m_stopped = true;
    abortCurrent();
    // Writes still queued are dropped with the context; the file being
    // written is closed with the writer's state.
    m_writerThread->quit();
    m_writerThread->wait();
}

void GalleryDownload::start(const QList<QUrl> &pictures, const QUrl &templateUrl,
                            const QString &folder)
{
    m_pictures = pictures;
    m_template = templateUrl;
    m_folder = folder;
    next();
}

void GalleryDownload::stop()
{
    m_stopped = true;
    abortCurrent();
}

void GalleryDownload::abortCurrent()
{
    m_wait->stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void GalleryDownload::next()
{
    if (m_stopped || m_reply)
        return;
    // The disk is let catch up before more bytes are asked for.
    if (m_unwritten > kMaxUnwrittenBytes)
        return;
    if (m_next == m_pictures.size()) {
        if (m_templateArrived)
            return;
        emit templateRequested();
        m_reply = galleryGet(m_network, m_template, WebLimits::templateBytes);
        connect(m_reply, &QNetworkReply::finished, this, &GalleryDownload::templateFinished);
        m_wait->start(m_waitMs);
        return;
    }
    const QString path = QDir(m_folder).filePath(QString::number(m_next));
    m_files.append(path);
    m_writerContext->post([writer = m_writer, path] {
        writer->file = std::make_unique<QFile>(path);
        writer->ok = writer->file->open(QIODevice::WriteOnly);
        writer->bytes = 0;
    });
    QNetworkReply *reply = m_reply
        = galleryGet(m_network, m_pictures.at(m_next), WebLimits::pictureBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readPiece(reply); });
    connect(reply, &QNetworkReply::finished, this, &GalleryDownload::pictureFinished);
    m_wait->start(m_waitMs);
}

void GalleryDownload::readPiece(QNetworkReply *reply)
{
    // Each piece goes to the writing thread as it arrives: a picture is
    // never gathered in memory whole.
    const QByteArray piece = reply->readAll();
    if (piece.isEmpty())
        return;
    m_unwritten += piece.size();
    m_writerContext->post([writer = m_writer, piece] {
        writer->ok = writer->ok && writer->file->write(piece) == piece.size();
        writer->bytes += piece.size();
    });
}

void GalleryDownload::pictureFinished()
{
    m_wait->stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_stopped)
        return;
    if (!succeeded(reply)) {
        qCDebug(lcTemplates) << "img error" << WebRules::replyFault(reply, QByteArray());
        fail();
        return;
    }
    readPiece(reply);
    const int index = m_next++;
    m_writerContext->post([this, back = m_ownContext, writer = m_writer] {
        writer->file->close();
        const bool ok = writer->ok && writer->file->error() == QFileDevice::NoError;
        const qint64 bytes = writer->bytes;
        writer->file.reset();
        back->post([this, bytes, ok] { written(bytes, ok); });
    });
    emit pictureReceived(index);
    next();
}

void GalleryDownload::written(qint64 bytes, bool ok)
{
    if (m_stopped)
        return;
    if (!ok) {
        qCDebug(lcTemplates) << "cannot write a picture";
        fail();
        return;
    }
    m_unwritten -= bytes;
    ++m_writtenCount;
    next();
    finishIfComplete();
}

void GalleryDownload::templateFinished()
{
    m_wait->stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_stopped)
        return;
    m_templateBody = succeeded(reply) ? reply->readAll() : QByteArray();
    if (m_templateBody.isEmpty()) {
        const QString fault = WebRules::replyFault(reply, QByteArray());
        qCDebug(lcTemplates).noquote()
            << "template failed:" << (fault.isEmpty() ? QStringLiteral("empty reply") : fault);
        fail();
        return;
    }
    m_templateArrived = true;
    finishIfComplete();
}

void GalleryDownload::finishIfComplete()
{
    if (m_stopped || !m_templateArrived || m_writtenCount < m_pictures.size())
        return;
    m_stopped = true;
    emit finished(m_files, m_templateBody);
}

void GalleryDownload::fail()
{
    if (m_stopped)
        return;
    stop();
    emit failed();
}
