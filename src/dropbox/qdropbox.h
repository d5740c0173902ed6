#pragma once

#include "qdropboxaccount.h"
#include "qdropboxfileinfo.h"
#include "qdropboxjson.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QElapsedTimer>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class CAppSettings;

// The client of the Dropbox HTTP API v2: it numbers the requests, dispatches
// each reply by the request's kind and HTTP status, keeps the access token,
// reports failures through an error code, an error text and signals, and
// offers blocking calls that wait in one nested event loop per client.
//
// Sign-in is the OAuth 2 code flow for a program that cannot keep a secret
// (PKCE): authorizeLink() gives the page where the user allows the program
// and is shown a code; requestAccessToken exchanges the pasted code together
// with the verifier the link was made for. No application secret is used.
//
// Every request needs the application key; without one nothing is sent and
// the request fails with ErrorNoAppKey. Every reply has a byte limit and a
// wait (DropboxLimits), a listing a page cap, and redirections are followed
// by hand, never to an address twice: a reply past any of them fails its
// request with ErrorTransport and a text that says which (replyRefused).
class QDropbox : public QObject
{
    Q_OBJECT

public:
    enum Error {
        ErrorNone = 0,
        ErrorTransport = 1, // "%1 - %2": the network error number and text
        ErrorApiVersion = 2,
        ErrorAuthMethod = 3,
        ErrorUnknownRequest = 4,
        ErrorBadAnswer = 5,
        ErrorQueryMethod = 6,
        ErrorBadRequest = 7, // HTTP 400
        ErrorForbidden = 8, // HTTP 403
        ErrorMethodNotAllowed = 9, // HTTP 405
        ErrorUnavailable = 10, // HTTP 503
        ErrorOverQuota = 11, // HTTP 507
        ErrorTokenExpired = 12, // HTTP 401, or "Access token not found."
        ErrorNoAppKey = 13 // no application key: nothing is sent
    };
    Q_ENUM(Error)

    enum OAuthMethod { Plaintext = 0, HMACSHA1 = 1 };
    Q_ENUM(OAuthMethod)

    // Request kinds, as the reply dispatch reads them.
    enum RequestKind {
        KindRequestToken = 2,
        KindAuthorize = 3,
        KindRedirected = 4,
        KindAccessToken = 5,
        KindAccountInfo = 6,
        KindRequestTokenBlocking = 7,
        KindAccessTokenBlocking = 8,
        KindMetadata = 9,
        KindAccountInfoBlocking = 10,
        KindMetadataBlocking = 11,
        KindSharedLink = 12,
        KindSharedLinkBlocking = 13,
        KindRevisions = 14,
        KindRevisionsBlocking = 15,
        KindGetSharedLinkBlocking = 16,
        KindGetSharedLink = 17,
        KindSpaceUsage = 18,
        KindSpaceUsageBlocking = 19
    };

    explicit QDropbox(QObject *parent = nullptr);
    // url: the API address ("https://host", or "http://127.0.0.1:port" in
    // tests; a bare host means https). sharedSecret is kept for the signature
    // functions only; the sign-in uses none.
    QDropbox(const QString &key, const QString &sharedSecret, OAuthMethod method,
             const QString &url, QObject *parent = nullptr);
    ~QDropbox() override;

    // Takes the API, content and web addresses and the application key from
    // the settings.
    void useSettings(const CAppSettings &settings);

    bool setApiVersion(const QString &version);
    QString apiVersion() const { return m_apiVersion; }
    void setApiUrl(const QString &url);
    QString apiUrl() const;
    void setContentUrl(const QString &url);
    QUrl contentUrl() const { return m_contentUrl; }
    void setWebUrl(const QString &url);
    QUrl webUrl() const { return m_webUrl; }
    void setAuthMethod(OAuthMethod method);
    OAuthMethod authMethod() const { return m_oauthMethod; }

    void setKey(const QString &key) { m_appKey = key; }
    QString key() const { return m_appKey; }
    QString appKey() const { return m_appKey; }
    void setSharedSecret(const QString &secret) { m_appSecret = secret; }
    QString sharedSecret() const { return m_appSecret; }
    QString appSharedSecret() const { return m_appSecret; }

    Error error() const { return m_errorState; }
    QString errorString() const { return m_errorText; }
    void clearError();

    void setToken(const QString &token) { m_token = token; }
    QString token() const { return m_token; }
    void setTokenSecret(const QString &secret) { m_tokenSecret = secret; }
    QString tokenSecret() const { return m_tokenSecret; }
    QString getTokenType() const { return m_tokenType; }
    QString getTokenState() const { return m_tokenState; }
    QString getTokenUid() const { return m_tokenUid; }
    QString getTokenAccountId() const { return m_tokenAccountId; }
    // The bearer of API requests: the token, else the token secret.
    QString bearerToken() const;
    // Forgets the token, the token secret, the sign-in's verifier and the
    // last reply.
    void logOut();

    bool getNeedLoginRequestIfAuthFailed() const { return m_needLogin; }
    void setNeedLoginRequestIfAuthFailed(bool need) { m_needLogin = need; }
    bool getRequestListFolderSuccess() const { return m_listFolderSuccess; }
    bool isAborted() const { return m_aborted; }
    // True when the last request failed because its reply was refused: past
    // its byte limit, its wait, the listing's page cap or the redirection
    // rules, or encoded. The error text then says which.
    bool replyRefused() const { return m_replyRefused; }

    // The request frame. Returns the request number, or -1 when nothing was
    // sent (a method other than GET and POST, or no application key).
    int sendRequest(const QUrl &url, const QString &method, const QByteArray &body,
                    const QString &host, const QString &contentType,
                    const QString &headerName = QString(),
                    const QString &headerValue = QString());
    int sendRequestPro(const QUrl &url, const QString &method,
                       const QMap<QString, QString> &headers, const QByteArray &body,
                       const QString &host, const QString &contentType);

    // Waits: one member loop per client. A blocking call made while the loop
    // runs returns at once; the reply it waits for ends the outer wait.
    void startEventLoop();
    void stopEventLoop();
    void checkReleaseEventLoop(int requestNumber);
    bool isWaiting() const;
    // Ends all Dropbox work of the client: sets the aborted flag, aborts the
    // current reply and ends the wait. Later replies are ignored until the
    // next request is sent.
    void abortConnection();

    // Sign-in.
    QUrl authorizeLink();
    int requestAccessToken(const QString &code, bool blocking = false);
    bool requestAccessTokenAndWait(const QString &code, bool wait = true);
    int requestToken(bool blocking = false);
    bool requestTokenAndWait();
    int authorize(const QString &mail, const QString &password);
    // Reads a token reply (JSON) or a "#" query text; true when it held an
    // access token (and the token was taken).
    bool parseToken(const QString &response);
    void responseTokenRequest(const QString &response);
    void responseBlockedTokenRequest(const QString &response);
    void responseAccessToken(const QString &response);
    void responseDropboxLogin(const QString &response);

    // OAuth 1.0 signatures, kept for their results.
    QString oAuthSign(const QUrl &url, const QString &method = QStringLiteral("GET"));
    QString signatureMethodString();
    static QString generateNonce(int steps);
    static QString hmacsha1(const QString &key, const QString &baseString);

    // Operations: folder listing, metadata, account, space usage, shared
    // links and revisions. Each is one POST to the API host.
    void requestListFolder(const QString &path, bool blocking = false, bool login = true);
    void requestMetadata(const QString &path, bool blocking = false, bool login = true);
    void requestSharedLink(const QString &path, bool blocking = false);
    void requestGetSharedLink(const QString &path, bool blocking = false);
    void requestRevisions(const QString &path, int max = 10, bool blocking = false);
    void requestAccountInfo(bool blocking = false);
    void requestSpaceUsage(bool blocking = false);

    QDropboxFileInfo requestListFolderAndWait(const QString &path, bool login = true);
    QDropboxFileInfo requestMetadataAndWait(const QString &path, bool retry = true);
    QDropboxAccount requestAccountInfoAndWait();
    QString requestSharedLinkAndWaitString(const QString &path);
    QUrl requestSharedLinkAndWait(const QString &path);
    QList<QDropboxFileInfo> requestRevisionsAndWait(const QString &path, int max = 10);

    // The last answer an operation read.
    const QDropboxJson &lastResponse() const { return m_lastResponse; }

public slots:
    void networkReplyFinished(QNetworkReply *rply);
    void requestFinished(int nr, QNetworkReply *rply);
    void responseBlockingAccessToken(const QString &response);

    void parseMetadata(const QString &response);
    void parseBlockingMetadata(const QString &response);
    void parseAccountInfo(const QString &response);
    void parseBlockingAccountInfo(const QString &response);
    void parseSpaceUsage(const QString &response);
    void parseBlockingSpaceUsage(const QString &response);
    void parseSharedLink(const QString &response);
    void parseBlockingSharedLink(const QString &response);
    void parseRevisions(const QString &response);
    void parseBlockingRevisions(const QString &response);

signals:
    void errorOccured(QDropbox::Error errorcode);
    void tokenExpired();
    void fileNotFound();
    void operationFinished(int requestnr);
    void requestTokenFinished(const QString &token, const QString &secret);
    void accessTokenFinished(const QString &token, const QString &secret);
    void tokenChanged(const QString &token, const QString &secret);
    void accountInfoReceived(const QString &accountJson);
    void spaceUsageReceived(const QString &accountJson);
    void metadataReceived(const QString &metadataJson);
    void sharedLinkReceived(const QString &sharedLink);
    void revisionsReceived(const QString &revisionJson);
    void networkReplyFinishedProcessed(bool success);

private:
    struct RequestEntry
    {
        int type = 0;
        QString method;
        QString host;
        int linked = 0;
        // The addresses of the request and of the redirections followed for
        // it, its byte limit and the time its wait ends (since m_clock).
        QList<QUrl> visited;
        qint64 byteLimit = 0;
        qint64 deadline = 0;
    };

    void init();
    void setError(Error code, const QString &text, bool announce);
    void prepareApiUrl();
    static QUrl serviceUrl(const QString &text, const QUrl &fallback);
    QUrl apiEndpoint(const QString &path) const;
    int kindOf(int nr) const;
    bool isBlockingKind(int kind) const;
    void setKind(int nr, int kind);
    void releaseRequest(int nr);
    void finishRequest(int nr);
    void runLoginRequest();
    bool firstStage(int nr, int kind, const QString &response, bool *handled);
    void secondStage(int nr, QNetworkReply *rply, const QString &response);
    void followRedirection(int nr, QNetworkReply *rply);
    void refuseReply(int nr, const QString &why);
    int rootOf(int nr) const;
    // Ends a listing as refused, for why; announce: errorOccured is emitted
    // (not when the refusal of its last page has been announced already).
    QDropboxFileInfo listingFailed(const QString &why, bool announce = true);
    // Why a listing that ran past its wait was refused.
    static QString listingTimeText();
    void dispatchByKind(int nr, const QString &response);
    void handleTokenReply(int nr, int status, QNetworkReply *rply, const QString &response);
    int postApi(const QString &path, const QByteArray &body, int kind, bool blocking);
    QString codeChallenge() const;
    void readReply(const QString &response);
    static QString transportErrorText(QNetworkReply *rply, const QStringList &sslErrors);

    QString m_lastSharedLinkPath;
    bool m_needLogin = true;
    bool m_listFolderSuccess = false;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_currentReply;
    bool m_aborted = false;
    bool m_replyRefused = false;
    // The last reply was refused because its wait ran out.
    bool m_replyWaitEnded = false;
    // The byte limit and the wait of the next request sent; the listing sets
    // them to what is left of its own for each page. Negative: the API
    // reply's defaults.
    qint64 m_nextByteLimit = -1;
    qint64 m_nextWaitMs = -1;
    QElapsedTimer m_clock;
    qint64 m_lastBodyBytes = 0;
    Error m_errorState = ErrorNone;
    QString m_errorText;
    QString m_appKey;
    QString m_appSecret;
    QUrl m_apiUrl;
    QUrl m_contentUrl;
    QUrl m_webUrl;
    QString m_nonce;
    qint64 m_timestamp = 0;
    OAuthMethod m_oauthMethod = Plaintext;
    QString m_apiVersion = QStringLiteral("1.0");
    QString m_token;
    QString m_tokenSecret;
    QString m_tokenType;
    QString m_tokenState;
    QString m_tokenUid;
    QString m_tokenAccountId;
    QString m_codeVerifier;
    QMap<QNetworkReply *, int> m_replies;
    int m_lastRequestNumber = 0;
    QMap<int, RequestEntry> m_requests;
    QHash<QNetworkReply *, QStringList> m_sslErrors;
    QString m_mail;
    QString m_password;
    QEventLoop *m_eventLoop = nullptr;
    bool m_inWait = false; // until exec returns, even once told to exit
    QDropboxJson m_lastResponse;
    const QDropboxJson *m_preparsed = nullptr;
    QString m_preparsedText;
    QDropboxAccount m_lastAccount;
};
