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
// ("/oauth2/token"), folder listings in pages, metadata, the current account,
// the space usage, deletion, folders, shared links and revisions on the API
// host; upload sessions, single uploads and downloads on the content host,
// a second server of its own. The API server also plays the web host. Point
// the program at them with setEnvironment() (the KN_DROPBOX_* variables).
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
        Drop, // closes the connection without an answer
        InsufficientSpace409, // {"error_summary": "path/insufficient_space/..."}
        IncorrectOffset409 // {"error_summary": "incorrect_offset/..."}
    };

    struct Entry
    {
        QString pathDisplay;
        bool folder = false;
        quint64 size = 0;
        QDateTime modified;
        QString id;
        QString rev;
        QByteArray content; // kept unless keepContent is off
    };

    explicit FakeDropbox(QObject *parent = nullptr);
    ~FakeDropbox() override;

    // Listens on 127.0.0.1; with tls, https with the fixture certificate.
    bool start(bool tls = false);
    HttpTestServer &server() { return m_server; }
    HttpTestServer &contentServer() { return m_content; }
    QString origin() const { return m_server.origin(); }
    QString contentOrigin() const { return m_content.origin(); }
    // Requests of both servers, in the order each received them.
    QList<HttpTestServer::Request> allRequests() const;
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
    // Entries a listing gives at once (0: all); more come through
    // "/2/files/list_folder/continue".
    int pageSize = 0;
    // Downloads: sent in pieces of this size with pauses between, and cut
    // (the connection closed) after this many bytes when not negative.
    int downloadChunkSize = 0;
    int downloadChunkPauseMs = 0;
    int downloadCutAfter = -1;
    // Off: uploads are counted, not kept (large transfers).
    bool keepContent = true;

    // The bytes committed at a path; empty when there is none.
    QByteArray content(const QString &path) const;
    bool exists(const QString &path) const;
    quint64 committedSize(const QString &path) const;
    void addFile(const QString &pathDisplay, const QByteArray &content);

    QString approve(const QUrl &authorizeLink);
    // The length of the codes approve() hands out (0: the short
    // "code-N-x7Jq"); longer ones are padded as the service's 43-character
    // codes are, so that a sign-in window's auto-paste takes them.
    int codeLength = 0;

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
    HttpTestServer::Reply listContinue(const HttpTestServer::Request &request) const;
    HttpTestServer::Reply listPage(const QString &folder, int from) const;
    HttpTestServer::Reply remove(const HttpTestServer::Request &request);
    HttpTestServer::Reply createFolder(const HttpTestServer::Request &request);
    HttpTestServer::Reply sharedLink(const HttpTestServer::Request &request, bool modify);
    HttpTestServer::Reply revisions(const HttpTestServer::Request &request) const;
    HttpTestServer::Reply sessionStart(const HttpTestServer::Request &request);
    HttpTestServer::Reply sessionAppend(const HttpTestServer::Request &request);
    HttpTestServer::Reply sessionFinish(const HttpTestServer::Request &request);
    HttpTestServer::Reply upload(const HttpTestServer::Request &request);
    HttpTestServer::Reply download(const HttpTestServer::Request &request) const;
    void commit(const QString &path, const QByteArray &bytes, quint64 size);
    int indexOf(const QString &path) const;
    void route(const QByteArray &path,
               std::function<HttpTestServer::Reply(const HttpTestServer::Request &)> answer,
               bool content = false);

    struct Session
    {
        QByteArray bytes;
        quint64 size = 0;
    };

    HttpTestServer m_server;
    HttpTestServer m_content;
    QHash<QString, Session> m_sessions;
    QHash<QString, QString> m_sharedLinks;
    int m_sessionCount = 0;
    QList<Entry> m_entries;
    QHash<QString, QString> m_challengeOfCode;
    QHash<QByteArray, QPair<Failure, QByteArray>> m_failures;
    QSet<QByteArray> m_routed;
    QList<QPair<QByteArray, QByteArray>> m_savedEnvironment;
    bool m_environmentSet = false;
    int m_codes = 0;
};
