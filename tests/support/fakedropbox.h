#pragma once

#include "httptestserver.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

// A fake of the Dropbox HTTP API on 127.0.0.1, answering as the service does
// with its JSON shapes: the token exchange of the code flow with a verifier
// ("/oauth2/token"), folder listings, metadata, the current account and the
// space usage. One server plays the API, content and web hosts; point the
// program at it with setEnvironment() (the KN_DROPBOX_* variables).
//
// Sign-in: approve(link) plays the user on the authorisation page: it checks
// the link's application key, keeps its code challenge and returns the code
// Dropbox would show. The exchange then needs that code with the verifier
// whose SHA-256 is the challenge.
class FakeDropbox : public QObject
{
    Q_OBJECT

public:
    // A failure to answer with, per path, in place of the service's answer.
    enum Failure {
        NoFailure,
        MissingToken400, // the service's text for a request without a token
        BadRequest400, // a malformed request
        Expired401, // {"error_summary": "expired_access_token/..."}
        Unauthorized401Text, // a 401 with a plain-text body
        Forbidden403,
        NotFound404,
        MethodNotAllowed405,
        Conflict409, // {"error_summary": "path/not_found/..."}
        TooMany429, // with Retry-After
        ServerError500,
        Unavailable503,
        InsufficientStorage507,
        Redirect302, // to the Location given as detail
        ZeroByte, // the service's answer with a zero byte inside
        Stall, // never answers
        Drop // closes the connection without an answer
    };

    struct Entry
    {
        QString pathDisplay;
        bool folder = false;
        quint64 size = 0;
        QDateTime modified;
        QString id;
        QString rev;
    };

    explicit FakeDropbox(QObject *parent = nullptr);
    ~FakeDropbox() override;

    // Listens on 127.0.0.1; with tls, https with the fixture certificate.
    bool start(bool tls = false);
    HttpTestServer &server() { return m_server; }
    QString origin() const { return m_server.origin(); }
    const QList<HttpTestServer::Request> &requests() const { return m_server.requests(); }
    // The KN_DROPBOX_*_URL variables pointed at this server; the previous
    // values come back when the fake goes.
    void setEnvironment();

    // The fixture certificate and key the TLS mode uses.
    static QString certificateFile();
    static QString keyFile();

    QString appKey = QStringLiteral("test-app-key");
    QString accessToken = QStringLiteral("fake-access-token-1");
    QString accountId = QStringLiteral("dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc");
    QString uid = QStringLiteral("12345");
    QString email = QStringLiteral("franz@example.org");
    QString country = QStringLiteral("DE");
    quint64 used = 0;
    quint64 allocated = 2147483648ULL;

    QString approve(const QUrl &authorizeLink);

    void addFile(const QString &pathDisplay, quint64 size,
                 const QDateTime &modified = QDateTime(QDate(2020, 5, 17), QTime(10, 11, 12), Qt::UTC));
    void addFolder(const QString &pathDisplay);
    QList<Entry> entries() const { return m_entries; }

    void setFailure(const QByteArray &path, Failure failure, const QByteArray &detail = QByteArray());
    void clearFailures() { m_failures.clear(); }

    // Requests received at path.
    QList<HttpTestServer::Request> requestsTo(const QByteArray &path) const;

private:
    HttpTestServer::Reply json(int status, const QByteArray &body) const;
    HttpTestServer::Reply failureReply(const QByteArray &path, const HttpTestServer::Request &request) const;
    bool authorized(const HttpTestServer::Request &request, HttpTestServer::Reply *refusal) const;
    HttpTestServer::Reply token(const HttpTestServer::Request &request);
    HttpTestServer::Reply listFolder(const HttpTestServer::Request &request) const;
    HttpTestServer::Reply metadata(const HttpTestServer::Request &request) const;
    HttpTestServer::Reply account(const HttpTestServer::Request &request) const;
    HttpTestServer::Reply spaceUsage(const HttpTestServer::Request &request) const;
    void route(const QByteArray &path,
               std::function<HttpTestServer::Reply(const HttpTestServer::Request &)> answer);

    HttpTestServer m_server;
    QList<Entry> m_entries;
    QHash<QString, QString> m_challengeOfCode;
    QHash<QByteArray, QPair<Failure, QByteArray>> m_failures;
    QSet<QByteArray> m_routed;
    QList<QPair<QByteArray, QByteArray>> m_savedEnvironment;
    bool m_environmentSet = false;
    int m_codes = 0;
};
