#include "httptestserver.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

HttpTestServer::HttpTestServer(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        // A loop, so that every connection waiting in the queue is taken, not only one per signal.
        while (QTcpSocket *socket = nextPendingConnection())
            watch(socket);
    });
}

void HttpTestServer::watch(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Forgets every trace of the socket so that no pending, held or streaming entry points at
        // it once it is deleted; deleteLater, because this may run inside the socket's own call,
        // such as abort().
        m_buffers.remove(socket);
        m_pending.remove(socket);
        for (QList<QTcpSocket *> &held : m_held)
            held.removeAll(socket);
        m_streaming.remove(socket);
        socket->deleteLater();
    });
}

void HttpTestServer::incomingConnection(qintptr socketDescriptor)
{
    if (!isTls()) {
        QTcpServer::incomingConnection(socketDescriptor);
        return;
    }
    // The encrypted socket joins the same pending queue as plain ones, so newConnection and
    // watch() treat both kinds alike.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(QSslCertificate(m_certificate, QSsl::Pem));
    socket->setPrivateKey(QSslKey(m_key, QSsl::Rsa, QSsl::Pem));
    // A client that refuses the certificate ends the handshake; the socket
    // then goes with its disconnection.
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
            [socket](const QList<QSslError> &) { socket->abort(); });
    addPendingConnection(socket);
    socket->startServerEncryption();
}

bool HttpTestServer::startTls(const QString &certificateFile, const QString &keyFile)
{
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    m_certificate = certificate.readAll();
    m_key = key.readAll();
    return start();
}

HttpTestServer::~HttpTestServer()
{
    close();
}

bool HttpTestServer::start()
{
    // Port 0 lets the system choose a free port; origin() and url() read it back with
    // serverPort().
    return listen(QHostAddress::LocalHost, 0);
}

QUrl HttpTestServer::url(const QString &path) const
{
    return QUrl(origin() + path);
}

QString HttpTestServer::origin() const
{
    return (isTls() ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:"))
        + QString::number(serverPort());
}

void HttpTestServer::setHandler(const QByteArray &path, const Handler &handler)
{
    // A handler for a path wins over a fixed reply set for the same path, as answer() checks
    // handlers first.
    m_handlers.insert(path, handler);
}

void HttpTestServer::setReply(const QByteArray &path, const Reply &reply)
{
    m_replies.insert(path, reply);
}

void HttpTestServer::setBody(const QByteArray &path, const QByteArray &body,
                             const QByteArray &contentType)
{
    Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    m_replies.insert(path, reply);
}

void HttpTestServer::setRedirect(const QByteArray &path, const QByteArray &location)
{
    Reply reply;
    reply.status = 302;
    reply.location = location;
    m_replies.insert(path, reply);
}

int HttpTestServer::count(const QByteArray &path) const
{
    int n = 0;
    // Compares paths without their query, so "/a?x=1" counts under "/a".
    for (const Request &request : m_requests)
        n += request.path == path ? 1 : 0;
    return n;
}

void HttpTestServer::readRequest(QTcpSocket *socket)
{
    // A reference into m_buffers: it goes stale once the entry is removed, which the check at the
    // loop's end guards against.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        if (!m_pending.contains(socket)) {
            const int end = buffer.indexOf("\r\n\r\n");
            // No full head yet: the bytes stay in the buffer until more arrive.
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            PendingRequest pending;
            Request &request = pending.request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            // Example: target "/2/files/upload?x=1" gives path "/2/files/upload", the key for
            // handlers, replies, holds and counts.
            request.path = request.target.split('?').value(0);
            for (int i = 1; i < lines.size(); ++i) {
                // Names are lower-cased so lookups such as "content-length" ignore the client's
                // case; a line whose colon is missing or comes first is skipped.
                const int colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            // A missing or unreadable Content-Length reads as 0, so the head alone completes the
            // request.
            pending.length = request.headers.value("content-length").toInt();
            request.body.reserve(pending.length);
            buffer.remove(0, end + 4);
            m_pending.insert(socket, pending);
        }
        // The body, by its Content-Length; wait for the rest of it.
        PendingRequest &pending = m_pending[socket];
        // Example: length 10 with 4 body bytes kept and 9 bytes buffered takes 6, and 3 stay as
        // the start of the next request.
        const int missing = pending.length - pending.request.body.size();
        pending.request.body += buffer.left(missing);
        buffer.remove(0, qMin(missing, buffer.size()));
        if (pending.request.body.size() < pending.length)
            return;
        Request request = m_pending.take(socket).request;
        m_requests.append(request);
        // The log may drop bodies while the answer below still gets the whole request.
        if (!m_keepBodies)
            m_requests.last().body.clear();
        emit requestReceived(request.path);
        answer(socket, request);
        // A dropped or ended socket has lost its buffer, and looping on would use the stale
        // reference; otherwise further requests already in the buffer are served in turn.
        if (!m_buffers.contains(socket))
            return;
    }
}

void HttpTestServer::answer(QTcpSocket *socket, const Request &request)
{
    Reply reply;
    if (m_handlers.contains(request.path)) {
        reply = m_handlers.value(request.path)(request);
    } else if (m_replies.contains(request.path)) {
        reply = m_replies.value(request.path);
    } else {
        reply.status = 404;
        reply.body = "not found";
        reply.contentType = "text/plain";
    }
    // Stall: nothing is written and the connection stays open until the client gives up.
    if (reply.stall)
        return;
    if (reply.drop) {
        // The buffer goes before the abort so that readRequest stops on its check even if the
        // abort does not end the socket at once.
        m_buffers.remove(socket);
        socket->abort();
        return;
    }
    if (reply.hold) {
        // The socket waits, unanswered, until release(path).
        m_held[request.path].append(socket);
        return;
    }
    send(socket, request.path, reply);
}

void HttpTestServer::release(const QByteArray &path)
{
    const QList<QTcpSocket *> held = m_held.take(path);
    // Released sockets get the path's fixed reply, not a handler's answer; a path without one gets
    // a default Reply.
    Reply reply = m_replies.value(path);
    reply.hold = false;
    for (QTcpSocket *socket : held)
        send(socket, path, reply);
}

void HttpTestServer::abortStreams(const QByteArray &path)
{
    // Only repeated-body streams are registered, so dripped or chunked replies are not cut here.
    const QList<QTcpSocket *> sockets = m_streaming.keys(path);
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

// The head of reply, announcing length when it is not negative.
QByteArray HttpTestServer::head(const Reply &reply, qint64 length) const
{
    // The reason phrase is always "X"; clients go by the status number.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!reply.contentEncoding.isEmpty())
        head += "Content-Encoding: " + reply.contentEncoding + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    // Every answer closes the connection, so a client never sends a second request over it.
    head += "Connection: close\r\n\r\n";
    return head;
}

void HttpTestServer::send(QTcpSocket *socket, const QByteArray &path, const Reply &reply)
{
    // Streaming modes win over chunkSize, which wins over sending the body in one write.
    if (reply.endless || reply.repeatedLength > 0 || reply.dripMs > 0) {
        stream(socket, path, reply);
        return;
    }
    if (reply.chunkSize > 0) {
        sendChunked(socket, reply);
        return;
    }
    socket->write(head(reply, reply.noContentLength ? -1 : reply.body.size()));
    // cutShortBy leaves off the body's tail while the head still announces it whole: a body of 100
    // with cutShortBy 10 announces 100 and sends 90.
    socket->write(reply.body.left(qMax(0, reply.body.size() - reply.cutShortBy)));
    socket->disconnectFromHost();
}

void HttpTestServer::sendChunked(QTcpSocket *socket, const Reply &reply)
{
    socket->write(head(reply, reply.noContentLength ? -1 : reply.body.size()));
    const QByteArray body = reply.body.left(qMax(0, reply.body.size() - reply.cutShortBy));
    auto *timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    // Shared by every run of step, since each connection and the single shot hold a copy of the
    // lambda.
    auto sent = std::make_shared<int>(0);
    const int chunkSize = reply.chunkSize;
    const auto step = [guard, timer, body, sent, chunkSize] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        if (*sent >= body.size())
            return;
        // Example: a body of 10 in pieces of 4 sends 4, 4 and 2; sent reaches 12, the timer stops
        // and the connection closes.
        guard->write(body.mid(*sent, chunkSize));
        *sent += chunkSize;
        if (*sent >= body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    };
    connect(timer, &QTimer::timeout, socket, step);
    // The pause is the interval between later pieces, and the timer dies with the socket.
    timer->start(reply.chunkPauseMs);
    // The first piece goes at once.
    QTimer::singleShot(0, timer, step);
}

void HttpTestServer::stream(QTcpSocket *socket, const QByteArray &path, const Reply &reply)
{
    const bool repeated = reply.endless || reply.repeatedLength > 0;
    // The whole length, -1 for a body without end (or up to its limit).
    const qint64 length = reply.endless ? -1
        : reply.repeatedLength > 0      ? reply.repeatedLength
                                        : reply.body.size();
    socket->write(head(reply, length));
    // Nothing to repeat or drip: the head alone goes, since an empty repeated body would never
    // advance.
    if (reply.body.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    // Registered so abortStreams(path) can cut it; the disconnected handler removes it again.
    if (repeated)
        m_streaming.insert(socket, path);
    // The timer lives with the socket: it stops when the client goes, when
    // the server goes, or when the reply has been sent whole (or up to its
    // limit).
    const qint64 last = length >= 0 ? length : reply.endlessLimit > 0 ? reply.endlessLimit : -1;
    auto *timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    auto sent = std::make_shared<qint64>(0);
    connect(
        timer, &QTimer::timeout, socket, [this, guard, timer, reply, sent, repeated, last, path] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (repeated) {
                // As much as the client takes, and no more: the socket's own
                // buffer stays small.
                const qint64 before = *sent;
                // Writing stops once the unsent backlog reaches four bodies plus 1 MiB; the next 1
                // ms tick refills it as the client reads.
                while (guard->bytesToWrite() < 4 * reply.body.size() + (1 << 20)
                       && (last < 0 || *sent < last)) {
                    // The last piece is trimmed to the limit: a body of 1000 with a limit of 2500
                    // goes as 1000, 1000 and 500.
                    const qint64 piece = last < 0 ? reply.body.size()
                                                  : qMin<qint64>(reply.body.size(), last - *sent);
                    guard->write(reply.body.constData(), piece);
                    *sent += piece;
                }
                if (last >= 0 && *sent >= last) {
                    timer->stop();
                    guard->disconnectFromHost();
                }
                // streamed reports the running total only when this tick wrote something.
                if (*sent > before)
                    emit streamed(path, *sent);
                return;
            }
            // Dripping sends one byte per tick of dripMs, with the whole length announced in the
            // head.
            guard->write(reply.body.mid(int(*sent), 1));
            if (++*sent >= reply.body.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
    timer->start(repeated ? 1 : reply.dripMs);
}

// The server has no parent, since moveToThread refuses an object that has one.
HttpTestServerThread::HttpTestServerThread()
    : m_server(new HttpTestServer)
{
}

HttpTestServerThread::~HttpTestServerThread()
{
    // The blocking call waits for the deletion in the server's thread, so this destructor must not
    // run on that thread, and the thread quits only after the deletion.
    if (m_thread.isRunning()) {
        // The server and its sockets go in their own thread.
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        // Never started: the server still belongs to this thread and is deleted directly.
        delete m_server;
    }
}

bool HttpTestServerThread::start()
{
    m_server->moveToThread(&m_thread);
    m_thread.start();
    bool listening = false;
    // Listening starts in the server's thread so its sockets live there; the blocking call sets
    // listening before it is returned.
    QMetaObject::invokeMethod(
        m_server, [this, &listening] { listening = m_server->start(); },
        Qt::BlockingQueuedConnection);
    return listening;
}

QByteArray testPng(int width, int height)
{
    // A solid red image of the given size, encoded as PNG bytes for tests that serve images.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
