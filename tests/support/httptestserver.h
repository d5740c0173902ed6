#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 for tests of code that talks to web
// services. It answers requests from fixture replies keyed by path (without
// query), or from a handler function per path that sees the whole request
// (so a fake service can keep state): files, status codes, redirects (any
// Location, a file: one included), extra headers, bodies cut short, sent in
// chunks or without a length, stalls and dropped connections. Unknown paths
// get 404. Every request is recorded with its target, headers and body.
// In TLS mode (startTls) it speaks https with a certificate and key given
// as PEM files (tests/support/fixtures holds a self-signed pair for
// 127.0.0.1).
class HttpTestServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray location; // sent as Location when not empty
        bool stall = false; // never answer; the connection stays open
        bool hold = false; // answer only when release(path) is called
        int cutShortBy = 0; // announce the whole body, send this much less
        QByteArray contentEncoding; // sent as Content-Encoding when not empty
        // Streams body over and over without a length, as fast as the client
        // takes it, until the client goes: a body without end. A test whose
        // client should stop by itself may bound it at endlessLimit bytes
        // (0: none), where the connection closes.
        bool endless = false;
        qint64 endlessLimit = 0;
        // More than 0: the body is body over and over up to this many bytes,
        // announced by that length and streamed as the client takes it (a
        // large body without holding it).
        qint64 repeatedLength = 0;
        // Sends the body one byte per dripMs (announcing its whole length).
        int dripMs = 0;
        // Further headers, sent as given (Retry-After, ...).
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sends the body in pieces of chunkSize bytes, chunkPauseMs apart.
        int chunkSize = 0;
        int chunkPauseMs = 0;
        // Sends no Content-Length; the end of the body is the closed connection.
        bool noContentLength = false;
        // Closes the connection at once, without an answer.
        bool drop = false;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path with query, as sent
        QByteArray path; // without query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body; // read by its Content-Length
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();
    // The same in TLS mode, with the PEM certificate and key of the files.
    bool startTls(const QString &certificateFile, const QString &keyFile);
    bool isTls() const { return !m_certificate.isEmpty(); }
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString &path) const;
    QString origin() const;

    void setReply(const QByteArray &path, const Reply &reply);
    // A 200 reply with body and contentType.
    void setBody(const QByteArray &path, const QByteArray &body,
                 const QByteArray &contentType = "text/html; charset=utf-8");
    // A 302 reply to location.
    void setRedirect(const QByteArray &path, const QByteArray &location);
    // Replies to path are made by handler (before any fixture reply).
    void setHandler(const QByteArray &path, const Handler &handler);

    // Answers the held requests of path now (to a client still listening).
    void release(const QByteArray &path);

    const QList<Request> &requests() const { return m_requests; }
    // Off: the log keeps no request bodies (for large uploads); the handlers
    // still see them.
    void setKeepBodies(bool keep) { m_keepBodies = keep; }
    // Requests whose path equals path.
    int count(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

    // Resets the connections still streaming a reply (endless or repeated)
    // to path: its client sees the connection fail, never a body's end.
    void abortStreams(const QByteArray &path);

signals:
    void requestReceived(const QByteArray &path);
    // A streamed reply to path has now handed bytes of its body to the
    // connection in all.
    void streamed(const QByteArray &path, qint64 bytes);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, const QByteArray &path, const Reply &reply);
    void stream(QTcpSocket *socket, const QByteArray &path, const Reply &reply);
    void sendChunked(QTcpSocket *socket, const Reply &reply);
    QByteArray head(const Reply &reply, qint64 length) const;
    void watch(QTcpSocket *socket);

    QHash<QByteArray, Reply> m_replies;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // A request whose head has come and whose body is still arriving.
    struct PendingRequest
    {
        Request request;
        int length = 0;
    };
    QHash<QTcpSocket *, PendingRequest> m_pending;
    bool m_keepBodies = true;
    QHash<QByteArray, QList<QTcpSocket *>> m_held;
    QHash<QTcpSocket *, QByteArray> m_streaming; // socket -> path
    QHash<QByteArray, Handler> m_handlers;
    QByteArray m_certificate;
    QByteArray m_key;
};

// A server that answers from a thread of its own, so that it goes on
// sending whatever the thread under test does (busy, or blocked for a while).
// Configure server() before start(); from then on it belongs to its thread:
// only its origin, url() and signals (queued to the receiver's thread) are
// used from outside.
class HttpTestServerThread
{
public:
    HttpTestServerThread();
    ~HttpTestServerThread();
    HttpTestServerThread(const HttpTestServerThread &) = delete;
    HttpTestServerThread &operator=(const HttpTestServerThread &) = delete;

    HttpTestServer &server() { return *m_server; }
    // Listens on 127.0.0.1 in the server's thread; false when it cannot.
    bool start();

private:
    QThread m_thread;
    HttpTestServer *m_server;
};

// The bytes of a small PNG picture of the given size.
QByteArray testPng(int width = 4, int height = 3);
