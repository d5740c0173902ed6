#include "httptestserver.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

HttpTestServer::HttpTestServer(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                for (QList<QTcpSocket *> &held : m_held)
                    held.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
}

HttpTestServer::~HttpTestServer()
{
    close();
}

bool HttpTestServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QUrl HttpTestServer::url(const QString &path) const
{
    return QUrl(origin() + path);
}

QString HttpTestServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(serverPort());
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
    for (const Request &request : m_requests)
        n += request.path == path ? 1 : 0;
    return n;
}

void HttpTestServer::readRequest(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = first.value(0);
    request.target = first.value(1);
    request.path = request.target.split('?').value(0);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    m_requests.append(request);
    emit requestReceived(request.path);
    answer(socket, request);
}

void HttpTestServer::answer(QTcpSocket *socket, const Request &request)
{
    Reply reply;
    if (m_replies.contains(request.path)) {
        reply = m_replies.value(request.path);
    } else {
        reply.status = 404;
        reply.body = "not found";
        reply.contentType = "text/plain";
    }
    if (reply.stall)
        return;
    if (reply.hold) {
        m_held[request.path].append(socket);
        return;
    }
    send(socket, reply);
}

void HttpTestServer::release(const QByteArray &path)
{
    const QList<QTcpSocket *> held = m_held.take(path);
    Reply reply = m_replies.value(path);
    reply.hold = false;
    for (QTcpSocket *socket : held)
        send(socket, reply);
}

void HttpTestServer::send(QTcpSocket *socket, const Reply &reply)
{
    if (reply.endless || reply.dripMs > 0) {
        stream(socket, reply);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.contentEncoding.isEmpty())
        head += "Content-Encoding: " + reply.contentEncoding + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(reply.body.left(qMax(0, reply.body.size() - reply.cutShortBy)));
    socket->disconnectFromHost();
}

void HttpTestServer::stream(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.endless)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.contentEncoding.isEmpty())
        head += "Content-Encoding: " + reply.contentEncoding + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.body.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    // The timer lives with the socket: it stops when the client goes, when
    // the server goes, or when the reply has been sent whole (or up to its
    // limit).
    auto *timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    auto sent = std::make_shared<qint64>(0);
    connect(timer, &QTimer::timeout, socket, [guard, timer, reply, sent] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        if (reply.endless) {
            // Only as much as the client takes: the socket's own buffer
            // stays small.
            if (guard->bytesToWrite() < 4 * reply.body.size() + (1 << 20)) {
                guard->write(reply.body);
                *sent += reply.body.size();
            }
            if (*sent >= reply.endlessLimit) {
                timer->stop();
                guard->disconnectFromHost();
            }
            return;
        }
        guard->write(reply.body.mid(int(*sent), 1));
        if (++*sent >= reply.body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start(reply.endless ? 1 : reply.dripMs);
}

QByteArray testPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
