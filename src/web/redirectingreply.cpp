/*
 * A QNetworkReply that does a GET and follows redirects itself. Each hop is a separate manager
 * request with redirects set to manual. Only the final non-redirect hop's headers, body and
 * progress are passed on. follow checks each Location against the fetch rules, https-to-http, the
 * reach, loops and the redirect budget, and ends the reply with an error at the first refusal.
 * m_hop is the one live hop, and readData and bytesAvailable read through it. finish makes sure
 * finished is emitted only once.
 */
#include "redirectingreply.h"

#include "weblog.h"
#include "webrules.h"

#include <QNetworkAccessManager>

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Ports compare with the scheme's default filled in, so under https a URL without a port
    // matches one with 443.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

RedirectingReply::RedirectingReply(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                   int maxRedirects, Reach reach)
    : QNetworkReply(manager)
    , m_manager(manager)
    , m_request(request)
    , m_redirectsLeft(maxRedirects)
    , m_maxRedirects(maxRedirects)
    , m_reach(reach)
{
    // The reply presents itself as a GET of the first URL. Unbuffered, so reads go straight
    // through readData to the hop.
    setRequest(request);
    setOperation(QNetworkAccessManager::GetOperation);
    setUrl(request.url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The first URL counts as visited, so a redirect back to it is refused as a loop.
    m_visited.append(request.url().toString());
    send(request.url());
}

RedirectingReply::~RedirectingReply()
{
    // The hop stays a child of the manager, which deletes all its replies
    // (this one and the hop alike) when it goes: the hop is only let go here.
    if (m_hop) {
        m_hop->disconnect(this);
        m_hop->abort();
        m_hop->deleteLater();
    }
}

void RedirectingReply::send(const QUrl &url)
{
    QNetworkRequest request = m_request;
    request.setUrl(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Without a manager or a request, the reply ends at once with ProtocolUnknownError.
    QNetworkReply *hop = m_manager ? m_manager->get(request) : nullptr;
    if (!hop) {
        finish(ProtocolUnknownError, QStringLiteral("no network access"));
        return;
    }
    if (readBufferSize() > 0)
        hop->setReadBufferSize(readBufferSize());
    m_hop = hop;
    // Numbers the hop, so a queued follow from an older hop finds a different count and does
    // nothing.
    const int number = ++m_hopsSent;
    setUrl(url);
    // A redirect's headers, body and progress are its own: only the last
    // hop speaks for the reply.
    connect(hop, &QNetworkReply::metaDataChanged, this, [this, hop, number] {
        if (isRedirect(hop)) {
            // Where it leads is known: its body, however large or endless,
            // is not waited for. Followed on the next turn, out of the
            // network layer's own signal.
            QMetaObject::invokeMethod(
                this,
                [this, number] {
                    if (m_hop && m_hopsSent == number && !isFinished())
                        follow(m_hop);
                },
                Qt::QueuedConnection);
            return;
        }
        takeMetaData();
        emit metaDataChanged();
    });
    connect(hop, &QNetworkReply::readyRead, this, [this, hop] {
        if (!isRedirect(hop)) {
            emit readyRead();
            return;
        }
        // Whatever of a redirect's body comes before it is followed is
        // dropped as it comes, and only counted.
        m_discardedBytes += hop->skip(hop->bytesAvailable());
    });
    connect(hop, &QNetworkReply::downloadProgress, this,
            [this, hop](qint64 received, qint64 total) {
                if (!isRedirect(hop))
                    emit downloadProgress(received, total);
            });
    connect(hop, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
    connect(hop, &QNetworkReply::finished, this, &RedirectingReply::hopFinished);
}

bool RedirectingReply::isRedirect(QNetworkReply *hop) const
{
    // A redirect status without a Location is treated as a final answer, and its body is
    // delivered.
    const int status = hop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirectStatus
        = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirectStatus && !hop->rawHeader("Location").isEmpty();
}

void RedirectingReply::hopFinished()
{
    QNetworkReply *hop = m_hop;
    // Nothing happens once the reply has ended or no hop is live.
    if (!hop || isFinished())
        return;
    // An error or a final answer ends the reply with the hop's headers and its error, which is
    // NoError on success.
    if (hop->error() != NoError || !isRedirect(hop)) {
        takeMetaData();
        finish(hop->error(), hop->errorString());
        return;
    }
    follow(hop);
}

void RedirectingReply::follow(QNetworkReply *hop)
{
    // Location is resolved against the hop's URL, so "/next" stays on the hop's host.
    const QUrl target = hop->url().resolved(
        QUrl::fromEncoded(hop->rawHeader("Location").trimmed(), QUrl::StrictMode));
    const bool fromHttps
        = hop->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QString refusal;
    // The checks run in this order, and the first one that fails names the refusal.
    if (!target.isValid() || !WebRules::isFetchable(target))
        refusal = QStringLiteral("redirect to a refused address");
    else if (fromHttps
             && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        refusal = QStringLiteral("redirect from https to plain http");
    else if (m_reach == Reach::SameOrigin && !sameOrigin(target, m_request.url()))
        refusal = QStringLiteral("redirect to another site");
    else if (m_visited.contains(target.toString()))
        refusal = QStringLiteral("redirect loop");
    else if (m_redirectsLeft <= 0)
        refusal = QStringLiteral("more than %1 redirects").arg(m_maxRedirects);
    if (!refusal.isEmpty()) {
        qCDebug(lcWeb).noquote() << refusal << WebRules::logAddress(target);
        m_refusal = refusal;
        takeMetaData();
        // Its body is not read: it is not let come either.
        hop->disconnect(this);
        hop->abort();
        // Loops and an exhausted budget count as too many redirects; every other refusal counts as
        // an insecure redirect.
        finish(refusal == QLatin1String("redirect loop") || refusal.startsWith(QLatin1String("more"))
                   ? TooManyRedirectsError
                   : InsecureRedirectError,
               refusal);
        return;
    }
    // With maxRedirects 3, three redirects are followed and a fourth is refused.
    --m_redirectsLeft;
    m_visited.append(target.toString());
    qCDebug(lcWeb).noquote() << "redirected to" << WebRules::logAddress(target) << "after"
                             << m_discardedBytes << "bytes of redirect bodies";
    // Cleared and disconnected before abort, so the finished signal that abort raises never
    // reaches hopFinished.
    m_hop = nullptr;
    hop->disconnect(this);
    // A redirect whose body still comes ends here.
    hop->abort();
    hop->deleteLater();
    // A slot that aborts the reply on redirected ends it here, and then the next hop is not sent.
    emit redirected(target);
    if (!isFinished())
        send(target);
}

void RedirectingReply::takeMetaData()
{
    if (!m_hop)
        return;
    for (const QNetworkReply::RawHeaderPair &header : m_hop->rawHeaderPairs())
        setRawHeader(header.first, header.second);
    for (const QNetworkRequest::KnownHeaders known :
         { QNetworkRequest::ContentTypeHeader, QNetworkRequest::ContentLengthHeader,
           QNetworkRequest::LocationHeader, QNetworkRequest::LastModifiedHeader }) {
        const QVariant value = m_hop->header(known);
        if (value.isValid())
            setHeader(known, value);
    }
    for (const QNetworkRequest::Attribute attribute :
         { QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
           QNetworkRequest::RedirectionTargetAttribute }) {
        const QVariant value = m_hop->attribute(attribute);
        if (value.isValid())
            setAttribute(attribute, value);
    }
}

void RedirectingReply::finish(NetworkError code, const QString &text)
{
    // Only the first call counts; later codes and texts are dropped.
    if (isFinished())
        return;
    if (code != NoError)
        setError(code, text);
    setFinished(true);
    if (code != NoError)
        emit errorOccurred(code);
    emit finished();
}

void RedirectingReply::abort()
{
    if (isFinished())
        return;
    if (m_hop) {
        m_hop->disconnect(this);
        m_hop->abort();
    }
    // As Qt's own replies do: closed, then failed and finished at once.
    QNetworkReply::close();
    finish(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 RedirectingReply::bytesAvailable() const
{
    // Bytes of a redirect's body are never reported as available.
    const bool body = m_hop && isOpen() && !isRedirect(m_hop);
    return QNetworkReply::bytesAvailable() + (body ? m_hop->bytesAvailable() : 0);
}

void RedirectingReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    if (m_hop)
        m_hop->setReadBufferSize(size);
}

qint64 RedirectingReply::readData(char *data, qint64 maxSize)
{
    // No live hop, or a redirect, gives no data. Once finished, -1 marks the end of the stream.
    if (!m_hop || isRedirect(m_hop))
        return isFinished() ? -1 : 0;
    const qint64 read = m_hop->read(data, maxSize);
    // A hop that has nothing left after the reply has finished ends the stream; before that, 0
    // means wait for more.
    if (read <= 0 && isFinished())
        return -1;
    return qMax<qint64>(read, 0);
}
