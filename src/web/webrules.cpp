#include "webrules.h"

#include "imagehelpers.h"
#include "networkerrortext.h"
#include "redirectingreply.h"
#include "weblog.h"

#include <QBuffer>
#include <QImageReader>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

int WebLimits::pieceRunMs = WebLimits::defaultPieceRunMs;
int WebLimits::xmlReplyBudgetMs = WebLimits::defaultXmlReplyBudgetMs;
int WebLimits::imageWaitMs = WebLimits::defaultImageWaitMs;
int WebLimits::downloadWaitMs = WebLimits::defaultDownloadWaitMs;
int WebLimits::importItemWaitMs = WebLimits::defaultImportItemWaitMs;
int WebLimits::listWaitMs = WebLimits::defaultListWaitMs;
qint64 WebLimits::xmlReplyBytes = WebLimits::defaultXmlReplyBytes;
qint64 WebLimits::pageReplyBytes = WebLimits::defaultPageReplyBytes;
qint64 WebLimits::pictureBytes = WebLimits::defaultPictureBytes;
qint64 WebLimits::templateBytes = WebLimits::defaultTemplateBytes;
qint64 WebLimits::updateReplyBytes = WebLimits::defaultUpdateReplyBytes;
qint64 WebLimits::addOnIndexBytes = WebLimits::defaultAddOnIndexBytes;
qint64 WebLimits::parserFileBytes = WebLimits::defaultParserFileBytes;
qint64 WebLimits::layoutFileBytes = WebLimits::defaultLayoutFileBytes;
qint64 WebLimits::updateImageBytes = WebLimits::defaultUpdateImageBytes;
int WebLimits::serviceRedirects = WebLimits::defaultServiceRedirects;
qint64 WebLimits::picturePixels = WebLimits::defaultPicturePixels;

void WebLimits::reset()
{
    pieceRunMs = defaultPieceRunMs;
    xmlReplyBudgetMs = defaultXmlReplyBudgetMs;
    imageWaitMs = defaultImageWaitMs;
    downloadWaitMs = defaultDownloadWaitMs;
    importItemWaitMs = defaultImportItemWaitMs;
    listWaitMs = defaultListWaitMs;
    xmlReplyBytes = defaultXmlReplyBytes;
    pageReplyBytes = defaultPageReplyBytes;
    pictureBytes = defaultPictureBytes;
    templateBytes = defaultTemplateBytes;
    updateReplyBytes = defaultUpdateReplyBytes;
    addOnIndexBytes = defaultAddOnIndexBytes;
    parserFileBytes = defaultParserFileBytes;
    layoutFileBytes = defaultLayoutFileBytes;
    updateImageBytes = defaultUpdateImageBytes;
    serviceRedirects = defaultServiceRedirects;
    picturePixels = defaultPicturePixels;
}

namespace {

// The dynamic property that marks a reply aborted by limitBody; its value is
// the limit.
const char kPassedLimit[] = "knBodyLimitPassed";
// The same for limitWait; its value is the wait in milliseconds.
const char kWaitEnded[] = "knReplyWaitEnded";
const char kWaitTimer[] = "knReplyWait";

// How far past its byte limit a reply's read buffer reaches.
constexpr qint64 kReadAheadBytes = 1024 * 1024;

void passLimit(QNetworkReply *reply, qint64 maxBytes)
{
    if (reply->property(kPassedLimit).isValid())
        return;
    reply->setProperty(kPassedLimit, maxBytes);
    reply->abort();
}

} // namespace

namespace WebRules {

QString userAgent()
{
    return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                          "(KHTML, like Gecko) Chrome/52.0.2743.116 Safari/537.36");
}

QString acceptHeader()
{
    return QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

bool isFetchable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isImageSource(const QUrl &url)
{
    if (isFetchable(url))
        return true;
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0
        && url.path().startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", userAgent().toLatin1());
    req.setRawHeader("Accept", acceptHeader().toLatin1());
    // With an Accept-Encoding of its own Qt inflates nothing: a compressed
    // body stays as small as it came and is counted as such.
    req.setRawHeader("Accept-Encoding", "identity");
    // A redirect comes back to the caller, whose scheme check it must pass.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    return req;
}

QNetworkReply *get(QNetworkAccessManager *manager, const QUrl &url)
{
    if (!manager)
        return nullptr;
    if (!isFetchable(url)) {
        qCDebug(lcWeb) << "request refused, scheme" << url.scheme();
        return nullptr;
    }
    qCDebug(lcWeb).noquote() << "GET" << logAddress(url);
    return manager->get(request(url));
}

bool isEncoded(const QNetworkReply *reply)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed();
    return !encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0;
}

void limitBody(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply)
        return;
    // Without a read buffer of its own the network layer reads ahead of the
    // signals without bound, and the progress report trails by up to a
    // tenth of a second of transfer: the unread bytes are capped, and
    // counted at every arrival as well. The cap lies a little past the
    // limit: the layer may stop short of its cap by part of a read, and
    // must still hold more than the limit then.
    const qint64 cap = maxBytes + kReadAheadBytes;
    if (reply->readBufferSize() <= 0 || reply->readBufferSize() > cap)
        reply->setReadBufferSize(cap);
    // Qt hands the size to the network thread as a signal, which reaches it
    // only once the request has started there; a request with a body (a
    // POST) starts one turn of the event loop later, and the size set before
    // is lost: the network thread then reads everything the server sends,
    // as fast as it comes, whatever this thread is doing. Set again on that
    // next turn, after the start, it holds.
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished() && reply->readBufferSize() > 0)
                reply->setReadBufferSize(reply->readBufferSize());
        },
        Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            passLimit(reply, maxBytes);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64) {
                         if (received > maxBytes)
                             passLimit(reply, maxBytes);
                     });
    // A body encoded although none was asked for is of no use: it is not
    // waited for.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (isEncoded(reply) && !reply->isFinished())
            reply->abort();
    });
}

QNetworkReply *getBounded(QNetworkAccessManager *manager, QNetworkRequest request,
                          const Bounds &bounds)
{
    if (!manager)
        return nullptr;
    if (!isFetchable(request.url())) {
        qCDebug(lcWeb) << "request refused, scheme" << request.url().scheme();
        return nullptr;
    }
    request.setRawHeader("Accept-Encoding", "identity");
    qCDebug(lcWeb).noquote() << "GET" << logAddress(request.url());
    // Redirects are followed by hand, each hop asked once: Qt's own
    // following asks later hops of a chain several times over.
    QNetworkReply *reply = nullptr;
    if (bounds.maxRedirects > 0) {
        reply = new RedirectingReply(manager, request, bounds.maxRedirects);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        reply = manager->get(request);
    }
    if (bounds.maxBytes > 0)
        limitBody(reply, bounds.maxBytes);
    limitWait(reply, bounds.waitMs);
    return reply;
}

bool passedLimit(QNetworkReply *reply)
{
    return reply && reply->property(kPassedLimit).isValid();
}

void limitWait(QNetworkReply *reply, int ms)
{
    if (!reply || ms <= 0 || reply->isFinished())
        return;
    auto *timer = reply->findChild<QTimer *>(QLatin1String(kWaitTimer), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(reply);
        timer->setObjectName(QLatin1String(kWaitTimer));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, timer] {
            if (reply->isFinished())
                return;
            reply->setProperty(kWaitEnded, timer->interval());
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    }
    timer->start(ms);
}

bool waitEnded(QNetworkReply *reply)
{
    return reply && reply->property(kWaitEnded).isValid();
}

QString limitFault(QNetworkReply *reply)
{
    if (!reply)
        return QString();
    if (isEncoded(reply))
        return QStringLiteral("reply encoded although none was asked for");
    if (passedLimit(reply))
        return QStringLiteral("reply larger than ")
            + QString::number(reply->property(kPassedLimit).toLongLong())
            + QStringLiteral(" bytes");
    if (waitEnded(reply))
        return QStringLiteral("no whole reply within ")
            + QString::number(reply->property(kWaitEnded).toInt()) + QStringLiteral(" ms");
    if (const auto *redirecting = qobject_cast<const RedirectingReply *>(reply))
        return redirecting->redirectRefusal();
    return QString();
}

QByteArray replyBody(QNetworkReply *reply)
{
    return reply && reply->isOpen() ? reply->readAll() : QByteArray();
}

QString replyText(const QByteArray &body)
{
    const int nul = body.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? body.left(nul) : body);
}

QString replyFault(QNetworkReply *reply, const QByteArray &body)
{
    return replyFault(reply, qint64(body.size()));
}

QString replyFault(QNetworkReply *reply, qint64 received)
{
    // Named by code, not by errorString, which quotes the whole address with
    // its query (keys, signatures, logins).
    const QString limit = limitFault(reply);
    if (!limit.isEmpty())
        return limit;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        return QStringLiteral("HTTP status ") + QString::number(status);
    if (reply->error() != QNetworkReply::NoError)
        return networkErrorText(reply->error());
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && received < length)
        return QStringLiteral("body cut short");
    return QString();
}

QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    // The header alone tells the size; a picture from outside claiming more
    // than its own limit is never decoded.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * qint64(size.height()) > WebLimits::picturePixels)
        return QImage();
    return readBoundedImage(reader);
}

QImage decodeDataUrl(const QString &url)
{
    const int comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QImage();
    const QString header = url.left(comma);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    const QByteArray bytes = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
        ? QByteArray::fromBase64(payload)
        : QByteArray::fromPercentEncoding(payload);
    return decodeImage(bytes);
}

QString logAddress(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace WebRules
