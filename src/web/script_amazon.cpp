// Product requests of the Amazon parser: the values and signing functions its
// pieces build signed requests with (the program holds no key), the detail
// request, and the detail result with its link, pictures and rating.

#include "script.h"

#include "scriptwatchdog.h"
#include "weblog.h"
#include "webrules.h"
#include "xmlsaxhandler.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace {

enum class RatingSearch { Found, Missing, OutOfTime };

// The first match of a rating pattern in text, sought one start position
// after another: each attempt is bounded by the engine's own match limit,
// and the deadline is looked at between attempts, so that a pattern that
// backtracks without end over a long page stops with the piece's time
// instead of holding the window.
RatingSearch findRatingText(const QString &pattern, const QString &text,
                            const QDeadlineTimer &deadline, QString *found)
{
    const QRegularExpression expression(QStringLiteral("(*LIMIT_MATCH=100000)") + pattern);
    if (!expression.isValid())
        return RatingSearch::Missing;
    expression.optimize();
    const auto options = QRegularExpression::AnchoredMatchOption
        | QRegularExpression::DontCheckSubjectStringMatchOption;
    for (int at = 0; at <= text.size(); ++at) {
        if (deadline.hasExpired())
            return RatingSearch::OutOfTime;
        const QRegularExpressionMatch match
            = expression.match(text, at, QRegularExpression::NormalMatch, options);
        if (match.hasMatch()) {
            *found = match.captured(0);
            return RatingSearch::Found;
        }
    }
    return RatingSearch::Missing;
}

} // namespace

// --- request values and signing --------------------------------------------

QString Script::timestamp(const QDateTime &nowUtc)
{
    QString text = nowUtc.toUTC().addSecs(7200).toString(Qt::ISODate);
    text.replace(QLatin1Char(':'), QLatin1String("%3A"));
    return text;
}

QString Script::cryptoHMacSHA256(const QString &baseStr, const QString &keyStr)
{
    // QMessageAuthenticationCode replaces a key longer than the block by its
    // digest and pads it, as RFC 2104 asks.
    return escapedBase64(QMessageAuthenticationCode::hash(baseStr.toUtf8(), keyStr.toUtf8(),
                                                          QCryptographicHash::Sha256));
}

QString Script::toBase64(const QString &data)
{
    return escapedBase64(QByteArray::fromHex(data.toUtf8()));
}

// The signed addresses carry the access key and the signature in their
// query: the log shows the address without it.
void Script::setRequestAmazonCommon(const QString &url)
{
    qCDebug(lcWeb).noquote() << "setRequestAmazonCommon:"
                             << WebRules::logAddress(QUrl::fromEncoded(url.toUtf8()));
    m_searchRequest = url;
}

void Script::setRequestAmazonDetail(const QString &url)
{
    qCDebug(lcWeb).noquote() << "setRequestAmazonDetail:"
                             << WebRules::logAddress(QUrl::fromEncoded(url.toUtf8()));
    m_searchRequest = url;
}

void Script::setParserListAmazon(const QVariant &listIndex)
{
    setParserIndex(listIndex);
}

void Script::setParserLangAmazon(const QVariant &langAmazon)
{
    m_langList.clear();
    m_langMap.clear();
    setParserLang(langAmazon, QVariant());
}

// --- detail request --------------------------------------------------------

void Script::getDetailDataAmazon(const QString &id, const QString &type)
{
    if (!m_sectionIndex.contains(QStringLiteral("Init")))
        return;
    m_itemId = id;
    m_detailFailed = false;
    clearPageTexts();
    if (!m_import)
        emit blockInterface(true);
    QUrl url;
    if (m_operation != QLatin1String("Amazon")) {
        url = QUrl(m_detailPrefix + id, QUrl::StrictMode);
    } else {
        m_idType = type;
        runPiece(m_operation, 2);
        url = QUrl::fromEncoded(m_searchRequest.toUtf8(), QUrl::TolerantMode);
    }
    qCDebug(lcWeb).noquote() << "detail request" << WebRules::logAddress(url);
    sendDetail(url);
}

void Script::editBooks(const QString &isbn)
{
    if (m_operation != QLatin1String("Amazon"))
        return;
    m_xml->setEtalonIsbn(isbn);
    getDetailDataAmazon(isbn, QStringLiteral("ISBN"));
}

// --- detail result ---------------------------------------------------------

void Script::parserDetailAmazon(const QMap<QString, QString> &detail)
{
    m_result = parserResult();
    if (detail.isEmpty())
        return;
    QMap<QString, QString> map = detail;
    runPiece(QStringLiteral("Amazon"), 4);
    qCDebug(lcWeb) << "DETAIL_DATA:" << m_detailData.size();
    for (auto it = m_detailData.cbegin(); it != m_detailData.cend(); ++it)
        map.insert(it.key(), it.value());
    if (map[QStringLiteral("HasReviews")] == QLatin1String("true"))
        map[QStringLiteral("Rating")] = getRating(map[QStringLiteral("IFrameURL")]);

    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        if (key.contains(QLatin1String("imgUrl"))) {
            getImg(it.value());
            continue;
        }
        QString value = it.value();
        if (key == QLatin1String("Links")) {
            const int query = value.indexOf(QLatin1String("%3F"));
            if (query >= 0)
                value.truncate(query);
            if (m_category.isEmpty() || m_category == QLatin1String("All"))
                value = QStringLiteral("Amazon(%1):%2").arg(m_language, value);
            else
                value = QStringLiteral("Amazon(%1)(%2):%3").arg(m_category, m_language, value);
        } else if (key == QLatin1String("Description")) {
            QTextDocument document;
            document.setHtml(value);
            value = document.toPlainText();
        }
        m_result.values.insert(key, value);
    }
}

QString Script::getRating(const QString &url)
{
    // No address, no page or no match is no rating: nobody gave the item one.
    if (url.isEmpty())
        return QString();
    runPiece(QStringLiteral("Other"), 0);
    const Download page = download(QUrl::fromEncoded(url.toUtf8()), WebLimits::pageReplyBytes);
    if (!page.finished || !page.fault.isEmpty()) {
        qCDebug(lcWeb).noquote() << "rating page failed:"
                                 << (page.finished ? page.fault : QStringLiteral("no reply"));
        return QString();
    }
    const int nul = page.body.indexOf('\0');
    const QString text = QString::fromLatin1(nul >= 0 ? page.body.left(nul) : page.body);
    if (m_reg.isEmpty())
        return QString();
    // Both patterns share the time of one piece run.
    const QDeadlineTimer deadline(WebLimits::pieceRunMs);
    QString first;
    RatingSearch search = findRatingText(m_reg, text, deadline, &first);
    QString second;
    if (search == RatingSearch::Found)
        search = findRatingText(m_reg2, first, deadline, &second);
    else if (search == RatingSearch::Missing)
        return QString();
    if (search == RatingSearch::OutOfTime) {
        qCDebug(lcWeb).noquote() << "Script error: rating patterns:"
                                 << ScriptWatchdog::stoppedMessage(WebLimits::pieceRunMs);
        return QString();
    }
    const double value = search == RatingSearch::Found ? second.toDouble() : 0.0;
    double whole = std::trunc(value);
    if (value - whole >= 0.5)
        whole += 1;
    return QString::number(whole, 'g', 6);
}
