/*
 * Exposes one Dropbox file as a sequential QIODevice over an in-memory buffer with its own
 * position. Opening for reading or appending downloads the content in getFileContent through a
 * DownloadManager, waiting in a local event loop bounded by byte, total-wait and stall limits; the
 * bytes leave through getData. Writes fill the buffer, and flush or close post it in one piece
 * with putFile or as upload-session parts with putChunked and putChunkedEnd. Each posted request
 * goes through post, then waitForWrite runs a nested loop until networkRequestFinished, routed by
 * m_waitState, records the outcome through rplyFileWrite. abortTransfer cancels the current reply
 * and ends any wait.
 */
#include "qdropboxfile.h"

#include "downloadmanager.h"
#include "dropboxlimits.h"
#include "dropboxlog.h"
#include "qdropbox.h"
#include "qtjson.h"
#include "statictranslate.h"
#include "webrules.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace {

// What a streamed download may hold unread, in bytes.
constexpr qint64 kStreamedReadBuffer = 2 * 1024 * 1024;

// Compact form keeps the text short, since for content requests it travels percent-encoded in a
// URL query.
QByteArray dropboxFileJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// QJsonValue stores numbers as double, so the offset stays exact only up to 2^53 bytes; the cursor
// pairs the session with the count of bytes it has already received.
QJsonObject dropboxFileCursor(quint64 offset, const QString &sessionId)
{
    return QJsonObject{ { QStringLiteral("session_id"), sessionId },
                        { QStringLiteral("offset"), double(offset) } };
}

// The path as the service names it: trimmed, with a leading "/".
QString dropboxFileRooted(const QString &path)
{
    // Examples: " docs/a.txt " becomes "/docs/a.txt", "/a" stays "/a", and an empty path becomes
    // "/".
    const QString trimmed = path.trimmed();
    return trimmed.startsWith(QLatin1Char('/')) ? trimmed : QLatin1Char('/') + trimmed;
}

} // namespace

QDropboxFile::QDropboxFile(QObject *parent)
    : QIODevice(parent)
{
    // Every constructor ends here, so the network manager and its finished connection exist before
    // any request is made.
    init();
}

QDropboxFile::QDropboxFile(QDropbox *api, QObject *parent)
    : QIODevice(parent)
    , m_api(api)
{
    init();
}

QDropboxFile::QDropboxFile(const QString &filename, QDropbox *api, QObject *parent)
    : QIODevice(parent)
    , m_filename(filename)
    , m_api(api)
{
    init();
}

QDropboxFile::~QDropboxFile()
{
    // Exiting a running loop lets a wait blocked in startEventLoop return rather than keep running
    // against a destroyed object.
    m_currentReply = nullptr;
    delete m_buffer;
    if (m_eventLoop && m_eventLoop->isRunning())
        m_eventLoop->exit(0);
}

void QDropboxFile::init()
{
    m_manager = new QNetworkAccessManager(this);
    // Redirections are not followed: a 3xx reply reaches the handlers as a non-2xx status and
    // fails the request.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connectSignals();
}

void QDropboxFile::connectSignals()
{
    // UniqueConnection stops a repeated connectSignals call from delivering each finished reply
    // twice.
    connect(m_manager, &QNetworkAccessManager::finished, this,
            &QDropboxFile::networkRequestFinished, Qt::UniqueConnection);
}

bool QDropboxFile::event(QEvent *event)
{
    // Events go straight to QObject::event, passing over QIODevice's own handling.
    return QObject::event(event);
}

bool QDropboxFile::isSequential() const
{
    return true;
}

QByteArray &QDropboxFile::buffer()
{
    // Created lazily on first use and deleted in the destructor; every path that needs bytes goes
    // through here.
    if (!m_buffer)
        m_buffer = new QByteArray;
    return *m_buffer;
}

bool QDropboxFile::open(OpenMode mode)
{
    // A new open clears an earlier cancellation so that flush and close send again.
    abortedFlag = false;
    // The position is the file's own; the device keeps no read-ahead that a
    // seek could leave stale.
    if (!QIODevice::open(mode | Unbuffered))
        return false;
    buffer();
    // ReadWrite contains the WriteOnly bit, so it takes the write branches and starts empty unless
    // Append is set; Append downloads first so that new bytes follow the existing content.
    if (!(mode & WriteOnly)) {
        getFileContent(m_filename);
    } else if (mode & Truncate) {
        m_buffer->clear();
        m_position = 0;
    } else if (mode & Append) {
        getFileContent(m_filename);
    } else {
        m_buffer->clear();
        m_position = 0;
    }
    // Reads start at 0 and appends at the end of the downloaded content: a 300-byte file opened
    // with Append writes from 300.
    if (!(mode & WriteOnly))
        m_position = 0;
    else if (mode & Append)
        m_position = m_buffer->size();
    // Cached metadata is dropped and fetched again for this path; open returns true whatever the
    // download or the metadata lookup gave.
    delete m_metadata;
    m_metadata = nullptr;
    obtainMetadata();
    return true;
}

qint64 QDropboxFile::pos() const
{
    return m_position;
}

bool QDropboxFile::seek(qint64 offset)
{
    // Positions from 0 up to the buffer size inclusive are accepted; with no buffer only 0 passes.
    if (offset < 0 || offset > (m_buffer ? m_buffer->size() : 0))
        return false;
    m_position = offset;
    return true;
}

bool QDropboxFile::reset()
{
    m_position = 0;
    return true;
}

qint64 QDropboxFile::readData(char *data, qint64 maxlen)
{
    // At or past the end the result is 0 rather than -1, so a reader sees no data instead of an
    // error.
    if (!m_buffer || m_buffer->isEmpty() || m_position >= m_buffer->size())
        return 0;
    const qint64 count = qMin(maxlen, qint64(m_buffer->size()) - m_position);
    std::memcpy(data, m_buffer->constData() + m_position, size_t(count));
    m_position += count;
    return count;
}

qint64 QDropboxFile::writeData(const char *data, qint64 len)
{
    QByteArray &bytes = buffer();
    // Writing at the end appends; writing before it inserts and moves later bytes back instead of
    // overwriting them, so "abc" with "X" written at position 1 becomes "aXbc".
    if (m_position >= bytes.size())
        bytes.append(data, int(len));
    else
        bytes.insert(int(m_position), data, int(len));
    m_position += len;
    return len;
}

// ---- Requests ----

QByteArray QDropboxFile::bearer() const
{
    // Without an API object the header carries only "Bearer " and no token.
    return "Bearer " + (m_api ? m_api->bearerToken().toUtf8() : QByteArray());
}

QUrl QDropboxFile::contentUrl(const QString &path, const QByteArray &argJson) const
{
    // Without an API object the URL has no scheme or host, only the path and the query.
    QUrl url = m_api ? m_api->contentUrl() : QUrl();
    url.setPath(path);
    // The whole argument is one query value: "#", "&", "+", "%" and letters
    // outside ASCII are percent-encoded.
    url.setQuery(QStringLiteral("arg=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(argJson))),
                 QUrl::StrictMode);
    return url;
}

QUrl QDropboxFile::apiUrl(const QString &path) const
{
    QUrl url(m_api ? m_api->apiUrl() : QString());
    url.setPath(path);
    return url;
}

QString QDropboxFile::refusal(const QString &why)
{
    return tr_("Dropbox reply refused: %1").arg(why);
}

bool QDropboxFile::refuseWithoutKey()
{
    // Returns true when it refuses, with status -1 and a message set, so callers can return false
    // before anything is sent.
    if (m_api && !m_api->appKey().isEmpty())
        return false;
    m_lastErrorStatus = -1;
    m_lastErrorText = tr_("Dropbox is not set up: no application key.");
    m_lastRequestOk = false;
    return true;
}

QNetworkReply *QDropboxFile::post(const QUrl &url, const QByteArray &contentType,
                                  const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", bearer());
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept-Encoding", "identity");
    qCDebug(lcDropbox) << "file request" << url.path();
    QNetworkReply *reply = m_manager->post(request, body);
    // The reply is small and must come soon once the last byte has gone;
    // an upload that still moves is given the wait again.
    WebRules::limitBody(reply, DropboxLimits::writeReplyBytes);
    WebRules::limitWait(reply, DropboxLimits::writeReplyWaitMs);
    // The reply is the context object, so this handler is disconnected when the reply goes away.
    connect(reply, &QNetworkReply::uploadProgress, reply, [reply](qint64 sent, qint64) {
        if (sent > 0)
            WebRules::limitWait(reply, DropboxLimits::writeReplyWaitMs);
    });
    return reply;
}

bool QDropboxFile::waitForWrite(QNetworkReply *reply)
{
    // The outcome is reset to failure first, so a reply that never reaches rplyFileWrite leaves
    // the request failed with status -1; m_waitState 2 routes the finished reply there.
    m_lastRequestOk = false;
    m_lastErrorStatus = -1;
    m_lastErrorText.clear();
    m_waitState = 2;
    QPointer<QNetworkReply> guard(reply);
    // A reply that finished before the wait began is handled already.
    if (guard && !guard->isFinished())
        startEventLoop();
    m_waitState = 0;
    return m_lastRequestOk;
}

void QDropboxFile::startEventLoop()
{
    if (!m_eventLoop)
        m_eventLoop = new QEventLoop(this);
    // The loop is created once and owned by this; while it is already running a second wait
    // returns at once without waiting.
    if (m_eventLoop->isRunning())
        return;
    m_eventLoop->exec();
}

void QDropboxFile::stopEventLoop()
{
    if (m_eventLoop && m_eventLoop->isRunning())
        m_eventLoop->exit(0);
}

bool QDropboxFile::flush(bool)
{
    // After abortTransfer nothing is sent until open, putChunked or putFile clears the flag.
    if (abortedFlag)
        return false;
    return sessionSwitch ? putChunked() : putFile();
}

bool QDropboxFile::putChunked(bool)
{
    abortedFlag = false;
    if (refuseWithoutKey())
        return false;
    QUrl url;
    // The first part starts the session and later parts append at the cursor. A 1000-byte first
    // part raises the offset to 1000; a following 500-byte part is appended at cursor 1000 and
    // raises it to 1500.
    if (m_sessionOffset == 0) {
        url = contentUrl(QStringLiteral("/2/files/upload_session/start"),
                         dropboxFileJson(QJsonObject{ { QStringLiteral("close"), false } }));
    } else {
        url = contentUrl(QStringLiteral("/2/files/upload_session/append_v2"),
                         dropboxFileJson(QJsonObject{
                             { QStringLiteral("cursor"), dropboxFileCursor(m_sessionOffset, m_sessionId) },
                             { QStringLiteral("close"), false } }));
    }
    const QByteArray &bytes = buffer();
    // The offset is raised before the send, so the cursor of the next append or of the finish
    // already counts this part.
    m_sessionOffset += quint64(bytes.size());
    qCDebug(lcDropbox) << "offset   " << m_sessionOffset;
    QNetworkReply *reply = post(url, "application/octet-stream", bytes);
    m_currentReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    const bool ok = waitForWrite(reply);
    m_currentReply = nullptr;
    if (abortedFlag)
        return false;
    // The buffer empties and the position returns to 0, so the following writes form the next
    // part.
    m_buffer->clear();
    m_position = 0;
    return ok;
}

bool QDropboxFile::putChunkedEnd(const QString &root, const QString &path)
{
    Q_UNUSED(root)
    if (abortedFlag)
        return false;
    if (refuseWithoutKey())
        return false;
    const QJsonObject commit{ { QStringLiteral("path"), dropboxFileRooted(path) },
                              { QStringLiteral("mode"), QStringLiteral("overwrite") },
                              { QStringLiteral("autorename"), true },
                              { QStringLiteral("mute"), false } };
    // The finish carries the bytes still in the buffer as the last part, with the cursor at the
    // total appended so far; the offset returns to 0 afterwards so the next upload starts a new
    // session.
    const QUrl url = contentUrl(
        QStringLiteral("/2/files/upload_session/finish"),
        dropboxFileJson(QJsonObject{
            { QStringLiteral("cursor"), dropboxFileCursor(m_sessionOffset, m_sessionId) },
            { QStringLiteral("commit"), commit } }));
    QNetworkReply *reply = post(url, "application/octet-stream", buffer());
    m_currentReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    const bool ok = waitForWrite(reply);
    m_currentReply = nullptr;
    m_sessionOffset = 0;
    if (abortedFlag)
        return false;
    return ok;
}

bool QDropboxFile::putFile()
{
    abortedFlag = false;
    if (refuseWithoutKey())
        return false;
    // One request posts the whole buffer; the rooted path, overwrite mode and autorename match the
    // session's commit.
    const QUrl url = contentUrl(
        QStringLiteral("/2/files/upload"),
        dropboxFileJson(QJsonObject{ { QStringLiteral("path"), dropboxFileRooted(m_filename) },
                                     { QStringLiteral("mode"), QStringLiteral("overwrite") },
                                     { QStringLiteral("autorename"), true },
                                     { QStringLiteral("mute"), false } }));
    QNetworkReply *reply = post(url, "application/octet-stream", buffer());
    m_currentReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    const bool ok = waitForWrite(reply);
    m_currentReply = nullptr;
    if (abortedFlag)
        return false;
    return ok;
}

bool QDropboxFile::close(const QString &root, const QString &path)
{
    m_currentReply = nullptr;
    if (abortedFlag) {
        QIODevice::close();
        return false;
    }
    // A device not open for writing returns true without sending; only the aborted case closes the
    // device itself here.
    if (!(openMode() & WriteOnly))
        return true;
    return sessionSwitch ? putChunkedEnd(root, path) : putFile();
}

bool QDropboxFile::closeSending(const QString &root, const QString &path)
{
    return close(root, path);
}

bool QDropboxFile::removeFile(const QString &path, const QString &root)
{
    Q_UNUSED(root)
    if (refuseWithoutKey())
        return false;
    // The path goes out as given, without the leading "/" that uploads add through
    // dropboxFileRooted.
    QNetworkReply *reply = post(apiUrl(QStringLiteral("/2/files/delete")), "application/json",
                                dropboxFileJson(QJsonObject{ { QStringLiteral("path"), path } }));
    return waitForWrite(reply);
}

bool QDropboxFile::createFolder(const QString &path, const QString &root)
{
    Q_UNUSED(root)
    if (refuseWithoutKey())
        return false;
    QNetworkReply *reply = post(apiUrl(QStringLiteral("/2/files/create_folder")), "application/json",
                                dropboxFileJson(QJsonObject{ { QStringLiteral("path"), path },
                                                             { QStringLiteral("autorename"), false } }));
    return waitForWrite(reply);
}

void QDropboxFile::abortTransfer()
{
    // The flag is set first so the finished handler, run during abort, ignores the reply. The
    // later close sees the flag and only closes the device.
    abortedFlag = true;
    if (QNetworkReply *reply = m_currentReply) {
        m_currentReply = nullptr;
        reply->abort();
    }
    stopEventLoop();
    close(QString(), QString());
}

// ---- Replies ----

void QDropboxFile::networkRequestFinished(QNetworkReply *rply)
{
    const QString fault = WebRules::limitFault(rply);
    // A limit fault counts only while a wait is active and no abort happened.
    if (!fault.isEmpty() && !abortedFlag && m_waitState != 0) {
        // Ended by its byte limit or its wait: the request failed.
        m_lastRequestOk = false;
        m_lastErrorStatus = -1;
        m_lastErrorText = refusal(fault);
        qCDebug(lcDropbox) << "file request refused:" << fault;
    } else if (rply->isOpen() && !abortedFlag) {
        if (m_waitState == 2)
            rplyFileWrite(rply);
        else if (m_waitState == 1)
            rplyFileContent(rply);
        else {
            // With no wait active the reply is only deleted, and the event loop is left running.
            rply->deleteLater();
            return;
        }
    }
    rply->deleteLater();
    // Ending the loop returns the caller of waitForWrite, which then reads m_lastRequestOk.
    stopEventLoop();
}

void QDropboxFile::rplyFileWrite(QNetworkReply *rply)
{
    const QByteArray body = rply->readAll();
    // A reply naming insufficient space clears m_writeSuccess whatever its status.
    if (body.contains("path/insufficient_space/"))
        m_writeSuccess = false;
    const QVariantMap answer = QtJson::parse(body).toMap();
    const QString sessionId = answer.value(QStringLiteral("session_id")).toString();
    // The session id from upload_session/start is kept for the later append and finish cursors;
    // any reply carrying one replaces it.
    if (!sessionId.isEmpty())
        m_sessionId = sessionId;
    const QVariant statusAttribute = rply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status becomes -1, which lands in the failure branch.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : -1;
    if (status >= 200 && status < 300 && rply->error() == QNetworkReply::NoError) {
        m_lastRequestOk = true;
        m_lastErrorStatus = 0;
        m_lastErrorText.clear();
        m_uploadId = answer.value(QStringLiteral("upload_id")).toString();
        m_offset = answer.contains(QStringLiteral("offset"))
            ? QString::number(answer.value(QStringLiteral("offset")).toULongLong())
            : QString();
        emit bytesWritten(m_buffer ? m_buffer->size() : 0);
        return;
    }
    // Every other answer fails the request, with the service's own words
    // when it gave some.
    m_lastRequestOk = false;
    m_lastErrorStatus = status;
    m_lastErrorText = answer.value(QStringLiteral("error_summary")).toString();
    if (m_lastErrorText.isEmpty())
        m_lastErrorText = answer.value(QStringLiteral("error")).toString();
    // Without the service's words, the failure itself (a status such as a
    // redirection, which is not followed, or the network error).
    if (m_lastErrorText.isEmpty())
        m_lastErrorText = WebRules::replyFault(rply, body);
    if (m_lastErrorText.isEmpty())
        m_lastErrorText = rply->errorString();
    qCDebug(lcDropbox) << "file request failed, status" << status << m_lastErrorText;
}

void QDropboxFile::rplyFileContent(QNetworkReply *rply)
{
    // A failed download reuses rplyFileWrite to record its status and the service's words.
    const int status = rply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300 || rply->error() != QNetworkReply::NoError) {
        rplyFileWrite(rply);
        return;
    }
    buffer() = rply->readAll();
    emit readyRead();
}

bool QDropboxFile::getFileContent(const QString &path)
{
    if (refuseWithoutKey())
        return false;
    // Marks a download as under way for networkRequestFinished.
    m_waitState = 1;
    auto *downloads = new DownloadManager(this);
    connect(downloads, &DownloadManager::finished_, this, &QDropboxFile::getData);
    connect(downloads, &DownloadManager::downloadProgress, this, &QDropboxFile::clacProgress);
    if (streamingSwitch)
        connect(downloads, &DownloadManager::readyRead, this, &QDropboxFile::slotReadyRead);
    const QUrl url = contentUrl(QStringLiteral("/2/files/download"),
                                dropboxFileJson(QJsonObject{ { QStringLiteral("path"), path } }));
    // The lambda captures these locals by reference; they live until this method returns, which is
    // after the loop has ended.
    QEventLoop loop;
    bool failed = false;
    bool stalled = false;
    QString fault;
    connect(downloads, &DownloadManager::finished, &loop,
            [this, &loop, &failed, &stalled, &fault](QNetworkReply *reply) {
                // A download that broke off, or that is no file's content
                // (an error status, a redirection, which is not followed),
                // delivers nothing more.
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // Only failures without an abort count, so a cancel returns false below without
                // emitting error.
                if ((reply->error() != QNetworkReply::NoError || status >= 300) && !abortedFlag) {
                    failed = true;
                    const QString limit = WebRules::limitFault(reply);
                    // The stall flag is checked first, because a stall ends the reply by abort,
                    // which also shows as a network error.
                    if (stalled)
                        fault = refusal(tr_("no byte came for %1 ms").arg(DropboxLimits::downloadStallMs));
                    else if (!limit.isEmpty())
                        fault = refusal(limit);
                    else
                        fault = WebRules::replyFault(reply, QByteArray());
                }
                loop.quit();
            });
    qCDebug(lcDropbox) << "download" << url.path();
    QNetworkReply *reply = downloads->doDownload(url, QStringLiteral("Authorization"),
                                                 QString::fromUtf8(bearer()));
    m_currentReply = reply;
    // Read as it arrives, up to its limit, ended when it stops moving or
    // takes too long in all.
    WebRules::limitBody(reply, DropboxLimits::downloadBytes);
    WebRules::limitWait(reply, DropboxLimits::downloadWaitMs);
    QTimer stall;
    stall.setSingleShot(true);
    // The first start sets the interval; each downloadProgress restarts the timer with the same
    // interval, so it fires only after that long without progress.
    connect(&stall, &QTimer::timeout, reply, [reply, &stalled] {
        stalled = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, &stall, [&stall] { stall.start(); });
    stall.start(DropboxLimits::downloadStallMs);
    // A streamed download is read as it comes: the network waits while the
    // reader is behind, rather than the reply piling the file up in memory.
    if (streamingSwitch)
        reply->setReadBufferSize(kStreamedReadBuffer);
    // A reply already finished needs no loop.
    if (!reply->isFinished())
        loop.exec();
    m_currentReply = nullptr;
    m_waitState = 0;
    downloads->deleteLater();
    if (failed) {
        m_lastErrorStatus = -1;
        m_lastErrorText = fault;
        // A failure cancels and closes the device through abortTransfer before error is emitted.
        abortTransfer();
        emit error();
        return false;
    }
    return !abortedFlag;
}

void QDropboxFile::slotReadyRead()
{
    const int status = m_currentReply
        ? m_currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
        : 0;
    if (!m_currentReply || m_currentReply->error() != QNetworkReply::NoError
        || !m_currentReply->isOpen() || status >= 300) {
        // The body of an error or a redirection is not the file's content.
        if (status >= 300) {
            m_lastErrorStatus = -1;
            m_lastErrorText = refusal(QStringLiteral("HTTP status %1").arg(status));
        }
        abortTransfer();
        emit error();
        return;
    }
    // One read of what is there: readAll() grows its result in small steps,
    // copying it again and again when much has come in.
    const QByteArray bytes = m_currentReply->read(m_currentReply->bytesAvailable());
    emit getData(bytes);
}

void QDropboxFile::clacProgress(qlonglong bytes, qlonglong bytesTotal)
{
    if (abortedFlag)
        return;
    // 250 of 1000 bytes gives 25.0; an unknown or zero total gives 0.
    emit progressDropboxFile(bytesTotal > 0 ? 100.0 / double(bytesTotal) * double(bytes) : 0.0);
    emit progressByte(double(bytes));
}

// ---- Metadata ----

bool QDropboxFile::obtainMetadata()
{
    if (!m_api)
        return false;
    // A blocking request; its result is copied into a heap object owned by this device, and an
    // invalid one is kept but cleared.
    const QDropboxFileInfo info = m_api->requestMetadataAndWait(m_filename, true);
    delete m_metadata;
    m_metadata = new QDropboxFileInfo(this);
    m_metadata->copyFrom(info);
    m_metadata->setParent(this);
    if (m_metadata->isValid())
        return true;
    m_metadata->clear();
    return false;
}

QDropboxFileInfo QDropboxFile::metadata()
{
    // The cache is filled when absent, yet the returned value comes from a second fresh request,
    // not from the cache.
    if (!m_metadata)
        obtainMetadata();
    if (!m_api)
        return QDropboxFileInfo();
    return m_api->requestMetadataAndWait(m_filename, true);
}

bool QDropboxFile::hasChanged()
{
    // Without cached metadata the first call only loads it and reports no change.
    if (!m_metadata) {
        metadata();
        if (!m_metadata || !m_metadata->isValid())
            return false;
        return false;
    }
    const QDropboxFileInfo fresh = m_api ? m_api->requestMetadataAndWait(m_filename, true)
                                         : QDropboxFileInfo();
    // Revisions compare case-sensitively; any difference, including an empty one from a failed
    // fresh request, counts as a change.
    return fresh.getRevision().compare(m_metadata->getRevision(), Qt::CaseSensitive) != 0;
}

QList<QDropboxFileInfo> QDropboxFile::revisions(int max)
{
    if (!m_api)
        return QList<QDropboxFileInfo>();
    const QList<QDropboxFileInfo> list = m_api->requestRevisionsAndWait(m_filename, max);
    // On any API error the result is empty, so the caller cannot tell a failure from a file
    // without revisions.
    if (m_api->error() != QDropbox::ErrorNone)
        return QList<QDropboxFileInfo>();
    return list;
}
