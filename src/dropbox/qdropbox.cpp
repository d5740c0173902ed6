/*
 * Talks to the Dropbox web API through one network manager: sendRequestPro numbers each request,
 * keeps its kind, byte limit, deadline and visited addresses in m_requests, and maps its reply to
 * that number. When a reply ends, networkReplyFinished refuses one stopped by its limits, then
 * requestFinished hands token replies to handleTokenReply, reads usable JSON by kind in
 * firstStage, and passes the rest to secondStage. secondStage maps HTTP statuses to errors,
 * follows a 302 as a follow-up request linked to its root, or dispatches by kind. Blocking calls
 * wait in a member event loop that the reply of a blocking kind ends. Sign-in builds an
 * authorization-code link with a SHA-256 challenge of a random verifier and exchanges the code for
 * a bearer token.
 */
#include "qdropbox.h"

#include "cappsettings.h"
#include "dropboxlimits.h"
#include "dropboxlog.h"
#include "qtjson.h"
#include "statictranslate.h"
#include "webrules.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslError>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <climits>

namespace {

const char kDropboxWebDefault[] = "https://www.dropbox.com";
const char kDropboxContentDefault[] = "https://content.dropboxapi.com";
const char kDropboxApiDefault[] = "https://api.dropboxapi.com";
const int kCodeVerifierLength = 64;

// The address as the redirection rules compare it.
QUrl dropboxSameAddress(const QUrl &url)
{
    // Normalizing the path and dropping the fragment makes "/a/./b#x" and "/a/b" one entry, so a
    // redirection loop through such spellings is still caught.
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::RemoveFragment);
}

QString dropboxNoKeyText()
{
    return tr_("Dropbox is not set up: no application key.");
}

// A percent-free, unreserved character set for the sign-in's verifier.
QString dropboxMakeVerifier()
{
    // Letters, digits and "-._~" need no percent-encoding, so the verifier goes into the form body
    // and the challenge unchanged.
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    // sizeof counts the terminating zero, so one is taken off: 66 choices for each character.
    const int size = int(sizeof(alphabet)) - 1;
    QString verifier;
    verifier.reserve(kCodeVerifierLength);
    for (int i = 0; i < kCodeVerifierLength; ++i)
        verifier.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
    return verifier;
}

// The reply text ends at the first zero byte: "ab\0cd" reads as "ab"; without a zero the whole
// body is decoded as UTF-8.
QString dropboxUpToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

// The API address comes from the settings' default; the application key stays empty until
// useSettings sets it, and until then sendRequestPro sends nothing.
QDropbox::QDropbox(QObject *parent)
    : QObject(parent)
{
    init();
    setApiUrl(CAppSettings::defaultDropboxApiUrl());
}

// The shared secret and the method are read only by the signing helpers; the token starts empty,
// as after logOut.
QDropbox::QDropbox(const QString &key, const QString &sharedSecret, OAuthMethod method,
                   const QString &url, QObject *parent)
    : QObject(parent)
{
    init();
    m_appKey = key;
    m_appSecret = sharedSecret;
    m_oauthMethod = method;
    setApiUrl(url);
    m_token.clear();
    m_tokenSecret.clear();
}

QDropbox::~QDropbox()
{
    // Replies still running belong to the manager; nothing waits on them.
    if (m_eventLoop && m_eventLoop->isRunning())
        m_eventLoop->exit(0);
}

void QDropbox::init()
{
    // With manual redirects Qt hands 3xx replies back unfollowed, so secondStage sees the 302 and
    // followRedirection checks each target itself.
    m_manager = new QNetworkAccessManager(this);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_manager, &QNetworkAccessManager::finished, this, &QDropbox::networkReplyFinished);
    // The texts are kept per reply so that a later transport error can name the refused
    // certificates.
    connect(m_manager, &QNetworkAccessManager::sslErrors, this,
            [this](QNetworkReply *reply, const QList<QSslError> &errors) {
                QStringList &texts = m_sslErrors[reply];
                for (const QSslError &error : errors)
                    texts.append(error.errorString());
                qCDebug(lcDropbox) << "certificate refused:" << texts;
            });
    m_lastRequestNumber = 0;
    // Deadlines in m_requests are elapsed milliseconds of this clock, which lets followRedirection
    // hand a follow-up only the time left.
    m_clock.start();
    m_contentUrl = serviceUrl(CAppSettings::defaultDropboxContentUrl(),
                              QUrl(QString::fromLatin1(kDropboxContentDefault)));
    m_webUrl = serviceUrl(CAppSettings::defaultDropboxWebUrl(),
                          QUrl(QString::fromLatin1(kDropboxWebDefault)));
    setApiVersion(QStringLiteral("1.0"));
}

// Each of the three addresses passes through serviceUrl, so an address that is neither secure nor
// loopback falls back to its default.
void QDropbox::useSettings(const CAppSettings &settings)
{
    setApiUrl(settings.dropboxApiUrl);
    setContentUrl(settings.dropboxContentUrl);
    setWebUrl(settings.dropboxWebUrl);
    m_appKey = settings.dropboxAppKey();
}

QUrl QDropbox::serviceUrl(const QString &text, const QUrl &fallback)
{
    QUrl url = text.contains(QLatin1String("://")) ? QUrl(text)
                                                   : QUrl(QStringLiteral("https://") + text);
    if (!CAppSettings::isSecureOrLoopback(url))
        return fallback;
    url.setPath(QString());
    url.setQuery(QString());
    return url;
}

// errorOccured is emitted only when announce is true; a silent code, such as the 401's expired
// token, is left for the caller to read.
void QDropbox::setError(Error code, const QString &text, bool announce)
{
    m_errorState = code;
    m_errorText = text;
    if (announce)
        emit errorOccured(code);
}

// The refused and wait-ended flags are reset too, so after a call they describe only that call's
// replies.
void QDropbox::clearError()
{
    m_errorState = ErrorNone;
    m_errorText.clear();
    m_replyRefused = false;
    m_replyWaitEnded = false;
}

bool QDropbox::setApiVersion(const QString &version)
{
    // Any other text sets ErrorApiVersion and keeps the version already set.
    if (version != QLatin1String("1.0")) {
        setError(ErrorApiVersion, QStringLiteral("Only version 1.0 is supported."), true);
        return false;
    }
    m_apiVersion = version;
    return true;
}

void QDropbox::setApiUrl(const QString &url)
{
    m_apiUrl = serviceUrl(url, QUrl(QString::fromLatin1(kDropboxApiDefault)));
    prepareApiUrl();
}

void QDropbox::prepareApiUrl()
{
    // https unless a loopback test server is named.
    if (!CAppSettings::isSecureOrLoopback(m_apiUrl))
        m_apiUrl.setScheme(QStringLiteral("https"));
}

QString QDropbox::apiUrl() const
{
    return m_apiUrl.toString();
}

void QDropbox::setContentUrl(const QString &url)
{
    m_contentUrl = serviceUrl(url, QUrl(QString::fromLatin1(kDropboxContentDefault)));
}

void QDropbox::setWebUrl(const QString &url)
{
    m_webUrl = serviceUrl(url, QUrl(QString::fromLatin1(kDropboxWebDefault)));
}

void QDropbox::setAuthMethod(OAuthMethod method)
{
    m_oauthMethod = method;
    prepareApiUrl();
}

// Only the path is replaced; serviceUrl left the API address without path or query, so
// "/oauth2/token" is simply appended to the host.
QUrl QDropbox::apiEndpoint(const QString &path) const
{
    QUrl url = m_apiUrl;
    url.setPath(path);
    return url;
}

QString QDropbox::bearerToken() const
{
    // parseToken sets both fields to the same value; the secret only matters when m_token alone
    // was cleared.
    return m_token.isEmpty() ? m_tokenSecret : m_token;
}

void QDropbox::logOut()
{
    m_token.clear();
    m_tokenSecret.clear();
    // Without a verifier the next authorizeLink makes a new one, and so a new challenge.
    m_codeVerifier.clear();
    m_lastResponse.clear();
}

// ---- Request frame ----

int QDropbox::sendRequest(const QUrl &url, const QString &method, const QByteArray &body,
                          const QString &host, const QString &contentType,
                          const QString &headerName, const QString &headerValue)
{
    QMap<QString, QString> headers;
    // An empty header name sends no extra header.
    if (!headerName.isEmpty())
        headers.insert(headerName, headerValue);
    return sendRequestPro(url, method, headers, body, host, contentType);
}

int QDropbox::sendRequestPro(const QUrl &url, const QString &method,
                             const QMap<QString, QString> &headers, const QByteArray &body,
                             const QString &host, const QString &contentType)
{
    // A new request ends the ignore state an earlier abortConnection set, so its reply is read
    // normally.
    m_aborted = false;
    // Every reply has its byte limit and its wait: the ones a caller set for
    // this request, the API reply's otherwise. They go with this request
    // whether it is sent or not.
    const qint64 byteLimit = m_nextByteLimit >= 0 ? m_nextByteLimit : DropboxLimits::apiReplyBytes;
    const qint64 waitMs = m_nextWaitMs >= 0 ? m_nextWaitMs : DropboxLimits::apiReplyWaitMs;
    m_nextByteLimit = -1;
    m_nextWaitMs = -1;
    // Only GET and POST go out; -1 is the value callers take as "not sent".
    if (method != QLatin1String("GET") && method != QLatin1String("POST")) {
        setError(ErrorQueryMethod, QStringLiteral("The provided query method is unknown."), true);
        return -1;
    }
    if (m_appKey.isEmpty()) {
        setError(ErrorNoAppKey, dropboxNoKeyText(), true);
        qCDebug(lcDropbox) << "not sent, no application key:" << url.path();
        return -1;
    }
    // The host is not sent as a header; it is stored in the entry for followRedirection to pass to
    // a follow-up.
    QString hostText = host.trimmed();
    if (hostText.isEmpty())
        hostText = m_apiUrl.host();

    QNetworkRequest request(url);
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        request.setRawHeader(it.key().toLocal8Bit(), it.value().toLocal8Bit());
    // With an encoding of its own Qt inflates nothing: the body is counted
    // as it comes.
    request.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply *reply = nullptr;
    if (method == QLatin1String("GET")) {
        reply = m_manager->get(request);
    } else {
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = m_manager->post(request, body);
    }
    // The wait is clamped to int: a limit of 3000000000 ms becomes INT_MAX.
    WebRules::limitBody(reply, byteLimit);
    WebRules::limitWait(reply, int(qMin<qint64>(waitMs, INT_MAX)));
    // abortConnection aborts only this latest reply; earlier ones run on.
    m_currentReply = reply;
    // Numbers start at 1, so the 0 that an unknown reply takes from m_replies never matches a
    // request.
    const int nr = ++m_lastRequestNumber;
    m_replies.insert(reply, nr);
    RequestEntry entry;
    entry.method = method;
    entry.host = hostText;
    // The request's own address is the first visited one, so a redirection straight back to it is
    // refused.
    entry.visited.append(dropboxSameAddress(url));
    entry.byteLimit = byteLimit;
    // An absolute deadline on m_clock, shared by every follow-up of this request.
    entry.deadline = m_clock.elapsed() + waitMs;
    m_requests.insert(nr, entry);
    qCDebug(lcDropbox) << "request" << nr << method << url.path();
    return nr;
}

// Callers set the kind right after sending; the reply is handled only once the event loop runs
// again, so it always finds the kind.
void QDropbox::setKind(int nr, int kind)
{
    if (m_requests.contains(nr))
        m_requests[nr].type = kind;
}

// A redirected entry linked to itself or to an entry already gone counts as its own root.
int QDropbox::rootOf(int nr) const
{
    // A follow-up is linked to the request it was sent for, never to
    // another follow-up.
    const auto it = m_requests.constFind(nr);
    if (it != m_requests.constEnd() && it->type == KindRedirected && it->linked != nr
        && m_requests.contains(it->linked))
        return it->linked;
    return nr;
}

int QDropbox::kindOf(int nr) const
{
    // A follow-up waits on behalf of the request it follows.
    const auto it = m_requests.constFind(rootOf(nr));
    // An unknown number gives kind 0, which is no blocking kind.
    return it == m_requests.constEnd() ? 0 : it->type;
}

// The kinds whose callers wait in startEventLoop; only their replies end that wait through
// checkReleaseEventLoop.
bool QDropbox::isBlockingKind(int kind) const
{
    switch (kind) {
    case KindRequestTokenBlocking:
    case KindAccessTokenBlocking:
    case KindAccountInfoBlocking:
    case KindMetadataBlocking:
    case KindSharedLinkBlocking:
    case KindRevisionsBlocking:
    case KindGetSharedLinkBlocking:
    case KindSpaceUsageBlocking:
        return true;
    default:
        return false;
    }
}

void QDropbox::releaseRequest(int nr)
{
    // Unlike finishRequest, this drops only the entry itself, never the root it is linked to.
    m_requests.remove(nr);
}

void QDropbox::finishRequest(int nr)
{
    // A follow-up's end is the end of the request it followed.
    const RequestEntry entry = m_requests.take(nr);
    if (entry.type == KindRedirected && entry.linked != nr)
        m_requests.remove(entry.linked);
}

// The wait is ended before the entry goes, since checkReleaseEventLoop needs the entry to find the
// kind.
void QDropbox::refuseReply(int nr, const QString &why)
{
    qCDebug(lcDropbox) << "request" << nr << "refused:" << why;
    m_replyRefused = true;
    setError(ErrorTransport, tr_("Dropbox reply refused: %1").arg(why), true);
    checkReleaseEventLoop(nr);
    finishRequest(nr);
}

// ---- Waits ----

void QDropbox::startEventLoop()
{
    // The loop is made once and owned by this object.
    if (!m_eventLoop)
        m_eventLoop = new QEventLoop(this);
    // A blocking call made from inside the running wait does not wait: the
    // reply it is after ends the outer wait.
    if (m_inWait)
        return;
    m_inWait = true;
    m_eventLoop->exec();
    // Once the wait returns, the reply it waited on is no longer the one abortConnection would
    // abort.
    m_inWait = false;
    m_currentReply = nullptr;
}

// Does nothing to the loop when no wait is running.
void QDropbox::stopEventLoop()
{
    if (m_eventLoop && m_eventLoop->isRunning())
        m_eventLoop->exit(0);
    m_currentReply = nullptr;
}

// The root's kind decides, so a follow-up of a blocking request ends the wait too.
void QDropbox::checkReleaseEventLoop(int requestNumber)
{
    if (isBlockingKind(kindOf(requestNumber)))
        stopEventLoop();
}

bool QDropbox::isWaiting() const
{
    return m_inWait;
}

void QDropbox::abortConnection()
{
    // While m_aborted is set every finishing reply is ignored and its request finished, until the
    // next send resets the flag.
    m_aborted = true;
    if (QNetworkReply *reply = m_currentReply) {
        m_currentReply = nullptr;
        reply->abort();
    }
    if (m_eventLoop && m_eventLoop->isRunning())
        m_eventLoop->exit(0);
    m_currentReply = nullptr;
}

// ---- Reply dispatch ----

void QDropbox::networkReplyFinished(QNetworkReply *rply)
{
    // take removes the mapping; a reply not sent through sendRequestPro gives 0.
    const int nr = m_replies.take(rply);
    const QStringList sslErrors = m_sslErrors.take(rply);
    if (rply == m_currentReply && m_aborted)
        m_currentReply = nullptr;
    // A reply ended by its byte limit or its wait fails its request.
    const QString fault = WebRules::limitFault(rply);
    // The limit check comes first; m_replyWaitEnded then tells an expired wait from a body over
    // its byte limit.
    if (!m_aborted && nr > 0 && !fault.isEmpty()) {
        m_replyWaitEnded = WebRules::waitEnded(rply);
        refuseReply(nr, fault);
        rply->deleteLater();
        emit networkReplyFinishedProcessed(true);
        return;
    }
    if (!m_aborted && rply->isOpen() && nr > 0) {
        // The certificate texts are put back only for the handlers below, which read them by
        // reply, and are dropped afterwards.
        if (!sslErrors.isEmpty())
            m_sslErrors.insert(rply, sslErrors);
        requestFinished(nr, rply);
        m_sslErrors.remove(rply);
        rply->deleteLater();
        emit networkReplyFinishedProcessed(true);
        return;
    }
    // An ignored reply's request is over too.
    if (nr > 0)
        finishRequest(nr);
    rply->deleteLater();
    emit networkReplyFinishedProcessed(false);
}

void QDropbox::requestFinished(int nr, QNetworkReply *rply)
{
    if (!rply->isOpen() || m_aborted)
        return;
    const QByteArray body = rply->readAll();
    // Counts the raw body, before the text is cut at a zero byte.
    m_lastBodyBytes = body.size();
    const QString response = dropboxUpToZero(body);
    const int status = rply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A follow-up of a redirection keeps its own kind here: it is read by
    // the dispatch as the answer of the request it follows.
    const int kind = m_requests.value(nr).type;
    qCDebug(lcDropbox) << "reply" << nr << "kind" << kind << "status" << status
                       << rply->url().path();

    // Token replies skip both stages: handleTokenReply reads every status itself, so a refused
    // code gives the service's text and no new sign-in.
    if (kind == KindAccessToken || kind == KindAccessTokenBlocking) {
        handleTokenReply(nr, status, rply, response);
        return;
    }

    // The first stage reads a JSON answer by kind; an error status (other than
    // 409, whose body is the operation's own error object) goes to the status
    // table, so an expired token is not read as an empty folder.
    if (status < 400 || status == 409) {
        QDropboxJson json(response);
        if (json.isValid()) {
            // The handlers take this reading instead of parsing the text again.
            m_preparsed = &json;
            m_preparsedText = response;
            bool handled = false;
            firstStage(nr, kind, response, &handled);
            m_preparsed = nullptr;
            m_preparsedText.clear();
            // Valid JSON that firstStage does not take, such as a revisions answer or an
            // error_summary, still goes to secondStage.
            if (handled) {
                finishRequest(nr);
                return;
            }
        }
    }
    secondStage(nr, rply, response);
}

// handled starts true and each case that does not read the answer sets it false; the result is the
// same value.
bool QDropbox::firstStage(int nr, int kind, const QString &response, bool *handled)
{
    *handled = true;
    const bool hasSummary = response.contains(QLatin1String("error_summary"));
    switch (kind) {
    case KindAccountInfo:
        parseAccountInfo(response);
        break;
    case KindAccountInfoBlocking:
        parseBlockingAccountInfo(response);
        break;
    case KindSpaceUsage:
        parseSpaceUsage(response);
        break;
    case KindSpaceUsageBlocking:
        parseBlockingSpaceUsage(response);
        break;
    case KindMetadata:
        parseMetadata(response);
        m_listFolderSuccess = true;
        break;
    case KindMetadataBlocking:
        parseBlockingMetadata(response);
        m_listFolderSuccess = true;
        break;
    case KindSharedLink:
    case KindSharedLinkBlocking:
        // An existing link is not an error: the existing one is asked for, and this request counts
        // as handled and ends.
        if (!hasSummary)
            parseBlockingSharedLink(response);
        else if (response.contains(QLatin1String("shared_link_already_exists")))
            requestGetSharedLink(m_lastSharedLinkPath, true);
        else
            *handled = false;
        break;
    case KindGetSharedLinkBlocking:
    case KindGetSharedLink:
        if (!hasSummary)
            parseBlockingSharedLink(response);
        else
            *handled = false;
        break;
    default:
        *handled = false;
        break;
    }
    Q_UNUSED(nr)
    return *handled;
}

// Each certificate text not already in Qt's message is appended; the result reads as "<numeric
// error> - <text>".
QString QDropbox::transportErrorText(QNetworkReply *rply, const QStringList &sslErrors)
{
    QString text = rply->errorString();
    for (const QString &sslError : sslErrors) {
        if (!text.contains(sslError))
            text += QStringLiteral("; ") + sslError;
    }
    return QStringLiteral("%1 - %2").arg(int(rply->error())).arg(text);
}

void QDropbox::secondStage(int nr, QNetworkReply *rply, const QString &response)
{
    const int status = rply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 400 and 401 end their request here; 403, 404, 405, 503, 507 and transport errors reach the
    // common end below the switch.
    switch (status) {
    case 400: {
        m_listFolderSuccess = false;
        // Only a missing or refused authorization asks the user to sign in;
        // any other malformed request is an error of its own.
        const bool authProblem = bearerToken().isEmpty()
            || response.contains(QLatin1String("authorization"), Qt::CaseInsensitive);
        // While m_needLogin is false even an authorization problem is only reported; it is set
        // true after every 400.
        if (m_needLogin && authProblem) {
            runLoginRequest();
        } else {
            setError(ErrorBadRequest, QString(), true);
        }
        m_needLogin = true;
        checkReleaseEventLoop(nr);
        finishRequest(nr);
        return;
    }
    case 401:
        // Silent: the sign-in below is the answer to the expired token.
        setError(ErrorTokenExpired, QString(), false);
        runLoginRequest();
        checkReleaseEventLoop(nr);
        finishRequest(nr);
        return;
    case 403:
        setError(ErrorForbidden, QString(), true);
        break;
    case 404:
        emit fileNotFound();
        break;
    case 405:
        setError(ErrorMethodNotAllowed, QString(), true);
        break;
    case 503:
        setError(ErrorUnavailable, QString(), true);
        break;
    case 507:
        setError(ErrorOverQuota, QString(), true);
        break;
    default:
        if (response.contains(QLatin1String("Access token not found."))) {
            setError(ErrorTokenExpired, QString(), false);
            emit tokenExpired();
            break;
        }
        if (rply->error() != QNetworkReply::NoError) {
            // A dropped connection, a refused certificate, a 429 or a server
            // error: the call is over.
            setError(ErrorTransport, transportErrorText(rply, m_sslErrors.value(rply)), true);
            qCDebug(lcDropbox) << "request" << nr << "failed:" << m_errorText;
            break;
        }
        // Transport errors were handled above, so a 302 reaching here came through cleanly.
        if (status == 302) {
            followRedirection(nr, rply);
            // The request is not finished here: followRedirection decides whether a follow-up
            // takes it over.
            return;
        }
        dispatchByKind(nr, response);
        return;
    }
    checkReleaseEventLoop(nr);
    finishRequest(nr);
}

void QDropbox::followRedirection(int nr, QNetworkReply *rply)
{
    // The target is resolved against the reply's address, so a relative "/x" keeps its scheme and
    // host.
    const QUrl location = rply->url().resolved(
        QUrl(QString::fromUtf8(rply->rawHeader("Location")), QUrl::StrictMode));
    // A target that is neither secure nor loopback is refused before anything is sent.
    if (!CAppSettings::isSecureOrLoopback(location)) {
        setError(ErrorTransport,
                 QStringLiteral("%1 - %2")
                     .arg(int(QNetworkReply::ProtocolUnknownError))
                     .arg(tr_("Refused to follow a redirection to %1")
                              .arg(location.toDisplayString(QUrl::RemoveUserInfo
                                                            | QUrl::RemoveQuery))),
                 true);
        checkReleaseEventLoop(nr);
        finishRequest(nr);
        return;
    }
    // The follow-ups of one request share its byte limit, its wait and the
    // list of addresses it went to: a loop ends at its first return, a chain
    // at Qt's own limit.
    const int root = rootOf(nr);
    const RequestEntry origin = m_requests.value(root);
    const QUrl address = dropboxSameAddress(location);
    // A to B to A: B's redirection back finds A in the root's list and is refused.
    if (origin.visited.contains(address)) {
        refuseReply(nr, tr_("redirected back to an address already asked"));
        return;
    }
    // The list holds the original plus each followed address, so at most maxRedirects() follow-ups
    // are sent before one is refused.
    if (origin.visited.size() > DropboxLimits::maxRedirects()) {
        refuseReply(nr, tr_("more than %1 redirections").arg(DropboxLimits::maxRedirects()));
        return;
    }
    m_nextByteLimit = origin.byteLimit;
    // At least a millisecond: 0 would be no wait at all.
    m_nextWaitMs = qMax<qint64>(1, origin.deadline - m_clock.elapsed());
    // The follow-up uses the root's method with an empty body; the root's host goes along for
    // further redirections.
    const int follow = sendRequest(location, origin.method, QByteArray(), origin.host,
                                   QStringLiteral("application/x-www-form-urlencoded"));
    m_nextByteLimit = -1;
    m_nextWaitMs = -1;
    // An unsent follow-up ends the request it was meant to follow.
    if (follow < 0) {
        checkReleaseEventLoop(nr);
        finishRequest(nr);
        return;
    }
    // Recorded on the root, so all follow-ups of one request share a single list.
    m_requests[root].visited.append(address);
    m_requests[follow].type = KindRedirected;
    m_requests[follow].linked = root;
    // The follow-up answers for the request now; this one is done.
    if (nr != root)
        releaseRequest(nr);
}

// A follow-up's answer is read as its root's kind: follow-up 7 of metadata request 3 is parsed as
// metadata and operationFinished carries 3.
void QDropbox::dispatchByKind(int nr, const QString &response)
{
    int target = nr;
    if (m_requests.value(nr).type == KindRedirected) {
        target = m_requests.value(nr).linked;
        releaseRequest(nr);
    }
    switch (m_requests.value(target).type) {
    case KindRequestToken:
        responseTokenRequest(response);
        break;
    case KindAuthorize:
        responseDropboxLogin(response);
        releaseRequest(target);
        // The authorize kind ends without operationFinished.
        return;
    case KindAccessToken:
        responseAccessToken(response);
        break;
    case KindAccountInfo:
        parseAccountInfo(response);
        break;
    case KindRequestTokenBlocking:
        responseBlockedTokenRequest(response);
        break;
    case KindAccessTokenBlocking:
        responseBlockingAccessToken(response);
        break;
    case KindMetadata:
        parseMetadata(response);
        break;
    case KindAccountInfoBlocking:
        parseBlockingAccountInfo(response);
        break;
    case KindMetadataBlocking:
        parseBlockingMetadata(response);
        break;
    case KindSharedLink:
        parseSharedLink(response);
        break;
    case KindSharedLinkBlocking:
        parseBlockingSharedLink(response);
        break;
    case KindRevisions:
        parseRevisions(response);
        break;
    case KindRevisionsBlocking:
        parseBlockingRevisions(response);
        break;
    default:
        // Without the wait's end below, a blocking caller would stay in startEventLoop.
        setError(ErrorUnknownRequest,
                 QStringLiteral("Received a response to an unknown request"), true);
        // Nothing else would end a blocking call's wait.
        checkReleaseEventLoop(target);
        break;
    }
    releaseRequest(target);
    emit operationFinished(target);
}

// ---- Sign-in ----

void QDropbox::runLoginRequest()
{
    // Runs the token-request response path with the sign-in link as its text: it clears the error,
    // emits requestTokenFinished and ends the member wait.
    responseBlockedTokenRequest(authorizeLink().toString());
}

// The S256 challenge: the SHA-256 of the verifier, base64url without "=", so a 32-byte digest
// gives 43 characters.
QString QDropbox::codeChallenge() const
{
    const QByteArray digest =
        QCryptographicHash::hash(m_codeVerifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl QDropbox::authorizeLink()
{
    // One verifier per sign-in: the link stays the same until an exchange
    // succeeds or the user logs out.
    if (m_codeVerifier.isEmpty())
        m_codeVerifier = dropboxMakeVerifier();
    QUrl url = m_webUrl;
    url.setPath(QStringLiteral("/oauth2/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), m_appKey);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge());
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("token_access_type"), QStringLiteral("online"));
    url.setQuery(query);
    return url;
}

// With no verifier left from authorizeLink, for example after logOut, a new one is made here.
int QDropbox::requestAccessToken(const QString &code, bool blocking)
{
    clearError();
    if (m_codeVerifier.isEmpty())
        m_codeVerifier = dropboxMakeVerifier();
    QUrlQuery form;
    // Surrounding spaces of a pasted code are dropped.
    form.addQueryItem(QStringLiteral("code"), code.trimmed());
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("client_id"), m_appKey);
    form.addQueryItem(QStringLiteral("code_verifier"), m_codeVerifier);
    // Every value encoded, "+" and "&" included.
    const QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
    const int nr = sendRequest(apiEndpoint(QStringLiteral("/oauth2/token")),
                               QStringLiteral("POST"), body, QString(),
                               QStringLiteral("application/x-www-form-urlencoded"));
    // Not sent: no kind is set and no wait starts.
    if (nr < 0)
        return nr;
    // The kind must be in place before the wait, since handleTokenReply reads it to know whether
    // to end the wait.
    setKind(nr, blocking ? KindAccessTokenBlocking : KindAccessToken);
    if (blocking)
        startEventLoop();
    return nr;
}

bool QDropbox::requestAccessTokenAndWait(const QString &code, bool wait)
{
    const int nr = requestAccessToken(code, true);
    if (nr < 0)
        return false;
    if (wait && m_requests.contains(nr)) {
        // The member wait was already running, so the call above did not
        // wait: wait here until the token reply has been handled.
        QEventLoop loop;
        // The entry is gone once handleTokenReply or an ignored reply has finished it; the loop
        // quits on the first processed reply after that.
        connect(this, &QDropbox::networkReplyFinishedProcessed, &loop, [this, nr, &loop] {
            if (!m_requests.contains(nr))
                loop.quit();
        });
        // Checked again in case the reply was handled before the loop was built.
        if (m_requests.contains(nr))
            loop.exec();
    }
    // True only if the exchange left no error.
    return m_errorState == ErrorNone;
}

void QDropbox::handleTokenReply(int nr, int status, QNetworkReply *rply,
                                const QString &response)
{
    const bool blocking = kindOf(nr) == KindAccessTokenBlocking;
    // Status 0 means no HTTP answer came at all.
    if (rply->error() != QNetworkReply::NoError && status == 0) {
        setError(ErrorTransport, transportErrorText(rply, m_sslErrors.value(rply)), true);
    } else if (status >= 200 && status < 300 && !response.contains(QLatin1Char('#'))
               && parseToken(response)) {
        clearError();
        // A used verifier is dropped, so the next sign-in gets a new link.
        m_codeVerifier.clear();
        emit accessTokenFinished(m_token, m_tokenSecret);
    } else {
        // A wrong or expired code: the token stays as it was, and the
        // service's own words say why.
        const QVariantMap map = QtJson::parse(response).toMap();
        QString text = map.value(QStringLiteral("error_description")).toString();
        if (text.isEmpty())
            text = map.value(QStringLiteral("error")).toString();
        if (text.isEmpty())
            text = tr_("Dropbox did not accept the code.");
        // 400 is a refused code; any other status is an unexpected answer.
        setError(status == 400 ? ErrorBadRequest : ErrorBadAnswer, text, true);
        qCDebug(lcDropbox) << "token exchange refused, status" << status;
    }
    if (blocking)
        stopEventLoop();
    finishRequest(nr);
    emit operationFinished(nr);
}

// Two forms are read: a fragment "...#access_token=...&token_type=bearer" from after the last "#",
// else a JSON object; an empty token returns false and leaves the stored one as it was.
bool QDropbox::parseToken(const QString &response)
{
    clearError();
    // Empty parts are kept, so "x#" yields an empty last part, no token and false.
    const QStringList parts = response.split(QLatin1Char('#'), Qt::KeepEmptyParts);
    if (parts.size() < 2) {
        bool ok = false;
        const QVariantMap map = QtJson::parse(response, &ok).toMap();
        if (!ok)
            return false;
        const QString token = map.value(QStringLiteral("access_token")).toString();
        if (token.isEmpty())
            return false;
        m_token = token;
        m_tokenSecret = token;
        m_tokenType = map.value(QStringLiteral("token_type")).toString();
        m_tokenState = map.value(QStringLiteral("state")).toString();
        m_tokenAccountId = map.value(QStringLiteral("account_id")).toString();
        m_tokenUid = map.value(QStringLiteral("uid")).toString();
        emit tokenChanged(m_token, m_tokenSecret);
        return true;
    }
    const QUrlQuery query(parts.last());
    const QString token = query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    if (token.isEmpty())
        return false;
    m_token = token;
    m_tokenSecret = token;
    m_tokenType = query.queryItemValue(QStringLiteral("token_type"), QUrl::FullyDecoded);
    m_tokenState = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    m_tokenAccountId = query.queryItemValue(QStringLiteral("account_id"), QUrl::FullyDecoded);
    m_tokenUid = query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded);
    emit tokenChanged(m_token, m_tokenSecret);
    return true;
}

void QDropbox::responseAccessToken(const QString &response)
{
    // accessTokenFinished is emitted even when no token was found, carrying the token already
    // held.
    parseToken(response);
    emit accessTokenFinished(m_token, m_tokenSecret);
}

void QDropbox::responseBlockingAccessToken(const QString &response)
{
    clearError();
    responseAccessToken(response);
    stopEventLoop();
}

void QDropbox::responseTokenRequest(const QString &response)
{
    parseToken(response);
    emit requestTokenFinished(m_token, m_tokenSecret);
}

void QDropbox::responseBlockedTokenRequest(const QString &response)
{
    clearError();
    responseTokenRequest(response);
    stopEventLoop();
}

void QDropbox::responseDropboxLogin(const QString &response)
{
    // Read and dropped; nothing sends this request any more.
    QXmlStreamReader reader(response);
    while (!reader.atEnd())
        reader.readNext();
}

// 0 is no request number, since numbers start at 1.
int QDropbox::requestToken(bool blocking)
{
    // The service has no request-token step any more: this asks for the
    // sign-in at once, as a refused token would.
    Q_UNUSED(blocking)
    clearError();
    qCDebug(lcDropbox) << "sign-in asked for";
    runLoginRequest();
    return 0;
}

bool QDropbox::requestTokenAndWait()
{
    // Nothing is sent, so the error state is read at once.
    requestToken(true);
    return m_errorState == ErrorNone;
}

int QDropbox::authorize(const QString &mail, const QString &password)
{
    m_mail = mail;
    m_password = password;
    return -1;
}

QString QDropbox::signatureMethodString()
{
    switch (m_oauthMethod) {
    case Plaintext:
        return QStringLiteral("PLAINTEXT");
    case HMACSHA1:
        return QStringLiteral("HMAC-SHA1");
    }
    // Reached only with a method value outside the enum.
    setError(ErrorAuthMethod,
             QStringLiteral("Authentication method %1 is unknown").arg(int(m_oauthMethod)), true);
    return QString();
}

QString QDropbox::oAuthSign(const QUrl &url, const QString &method)
{
    // Both forms key on the application secret and the token secret, joined by "&".
    if (m_oauthMethod == Plaintext)
        return m_appSecret + QLatin1Char('&') + m_tokenSecret;
    if (m_oauthMethod == HMACSHA1) {
        QUrl base = url;
        base.setQuery(QString());
        // The query is encoded twice: "a=1" appears in the base string as "a%3D1".
        const QString baseString = method + QLatin1Char('&')
            + QString::fromLatin1(QUrl::toPercentEncoding(base.toString()))
            + QLatin1Char('&')
            + QString::fromLatin1(QUrl::toPercentEncoding(url.query(QUrl::FullyEncoded)));
        return hmacsha1(m_appSecret + QLatin1Char('&') + m_tokenSecret, baseString);
    }
    setError(ErrorAuthMethod,
             QStringLiteral("Authentication method %1 is unknown").arg(int(m_oauthMethod)), true);
    return QString();
}

QString QDropbox::generateNonce(int steps)
{
    QString nonce;
    for (int i = 0; i < steps; ++i) {
        // Each step scales 31 random bits to a small integer and appends it in uppercase
        // hexadecimal.
        const quint32 r = QRandomGenerator::global()->generate() & 0x7fffffffu;
        const int step = int(double(r) / 2147483648.0 * 17.0);
        nonce += QString::number(step, 16).toUpper();
    }
    return nonce;
}

QString QDropbox::hmacsha1(const QString &key, const QString &baseString)
{
    // Latin-1 keeps every byte of a binary key as given.
    return QString::fromLatin1(QMessageAuthenticationCode::hash(baseString.toLatin1(),
                                                                key.toLatin1(),
                                                                QCryptographicHash::Sha1)
                                   .toBase64());
}
