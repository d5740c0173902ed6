// The field-set template of a parser and the detail result built from the
// values a piece hands to setFields: the item page's texts and the pictures.

#include "script.h"

#include "pieceengine.h"
#include "weblog.h"
#include "webrules.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace {

QString plainTextOfHtml(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The first entry of a description or watermark list into text: without
// "<dd>", "</dd>" and line feeds, its "<br />" parts joined by line feeds.
// False, and text unchanged, when there is nothing to take.
bool takePageListText(const QVariant &value, QString &text)
{
    if (!value.isValid())
        return false;
    const QStringList list = value.toStringList();
    if (list.isEmpty())
        return false;
    QString first = list.first();
    first.remove(QStringLiteral("<dd>"));
    first.remove(QStringLiteral("</dd>"));
    first.remove(QLatin1Char('\n'));
    text = first.split(QStringLiteral("<br />")).join(QLatin1Char('\n'));
    return true;
}

} // namespace

// --- field-set template ----------------------------------------------------

int Script::fieldTypeCode(const QString &text)
{
    static const QMap<QString, int> codes {
        { QStringLiteral("TYPE_NUMBER"), 0 },      { QStringLiteral("TYPE_RATING"), 1 },
        { QStringLiteral("TYPE_STRING"), 2 },      { QStringLiteral("TYPE_IMAGE"), 3 },
        { QStringLiteral("TYPE_STRING_LIST"), 4 }, { QStringLiteral("TYPE_CATEGORY"), 5 },
        { QStringLiteral("TYPE_YEAR"), 0 },        { QStringLiteral("TYPE_DATE"), 7 },
    };
    return codes.value(text, -1);
}

void Script::setFieldsSetTmp(const QVariant &data)
{
    m_fieldSet.clear();
    for (const QVariant &entry : data.toList()) {
        const QVariantMap map = entry.toMap();
        parserField field;
        field.name = map.value(QStringLiteral("name")).toString();
        field.idName = map.value(QStringLiteral("idName")).toString();
        field.isHide = map.value(QStringLiteral("isHide")).toBool();
        field.type = fieldTypeCode(map.value(QStringLiteral("type")).toString());
        m_fieldSet.append(field);
    }
}

QList<parserField> Script::getFieldSetTmp()
{
    runPiece(QStringLiteral("Init"), 1);
    return m_fieldSet;
}

// --- detail values ---------------------------------------------------------

void Script::clearPageTexts()
{
    // Each detail request reads its own item page: nothing of the previous
    // item's page reaches the next item's values.
    m_htmlPage.clear();
    m_country.clear();
    m_theme.clear();
    m_description.clear();
    m_watermark.clear();
}

void Script::setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2)
{
    m_result = parserResult();
    const QVariantMap map = field.toMap();
    QMap<QString, QString> &values = m_result.values;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.insert(it.key(), it.value().toString().remove(QLatin1Char('\\')));
    values.insert(QStringLiteral("Links"), getLinks(QString()));

    // Looking at "Country" and "Themes" adds them; the other two only count
    // when the piece gave them.
    const bool noCountry = values[QStringLiteral("Country")].isEmpty();
    const bool noThemes = values[QStringLiteral("Themes")].isEmpty();
    const bool hasDescription = values.contains(QStringLiteral("Description"));
    const bool hasWatermark = values.contains(QStringLiteral("Watermark"));
    if (noCountry || noThemes || hasDescription || hasWatermark) {
        getCountry(m_itemPagePrefix + m_itemId);
        if (itemExpired())
            return;
        const auto fill = [&values](const QString &key, const QString &text) {
            auto it = values.find(key);
            if (it != values.end() && it->isEmpty() && !text.isEmpty())
                *it = text;
        };
        fill(QStringLiteral("Country"), m_country);
        fill(QStringLiteral("Themes"), m_theme);
        fill(QStringLiteral("Description"), m_description);
        fill(QStringLiteral("Watermark"), m_watermark);
    }
    getImg(imgUrl);
    if (itemExpired())
        return;
    getImg2(imgUrl2);
    // An import item whose wait ended meanwhile is counted as timed out;
    // its result is not handed over.
    if (itemExpired())
        return;
    if (m_import)
        emit fieldsClose();
    emit blockInterface(false);
}

void Script::getCountry(const QString &url)
{
    if (url.isEmpty())
        return;
    const Download first = download(QUrl::fromEncoded(url.toUtf8()), WebLimits::pageReplyBytes);
    m_htmlPage.clear();
    if (first.location.isEmpty()) {
        qCDebug(lcWeb) << "item page: no redirect";
    } else if (!WebRules::isFetchable(first.location)) {
        // The page is read and handed to a piece: never a local file or
        // another scheme a redirect names.
        qCDebug(lcWeb) << "item page: redirect refused, scheme" << first.location.scheme();
    } else if (!itemExpired()) {
        const Download page = download(first.location, WebLimits::pageReplyBytes);
        if (page.finished && page.fault.isEmpty())
            m_htmlPage = WebRules::replyText(page.body);
        else
            qCDebug(lcWeb).noquote()
                << "item page failed:" << (page.finished ? page.fault : QStringLiteral("no reply"));
    }
    if (itemExpired())
        return;
    runPiece(QStringLiteral("Colnect"), 6);
}

void Script::setCountry(const QVariant &country)
{
    m_country = plainTextOfHtml(country.toString());
}

void Script::setTheme(const QVariant &theme)
{
    m_theme.clear();
    m_theme = plainTextOfHtml(theme.toStringList().join(QStringLiteral(", ")));
}

void Script::setDescription(const QVariant &des)
{
    takePageListText(des, m_description);
}

void Script::setWatermark(const QVariant &wat)
{
    takePageListText(wat, m_watermark);
}

// --- pictures and downloads ------------------------------------------------

void Script::getImg(QString url)
{
    appendImage(url);
}

void Script::getImg2(QString url)
{
    appendImage(url);
}

void Script::appendImage(const QString &address)
{
    QString url = address;
    url.replace(QStringLiteral("\\/"), QStringLiteral("-"));
    if (url.isEmpty())
        return;
    const Download reply = download(QUrl::fromEncoded(url.toUtf8()), WebLimits::pictureBytes);
    if (!reply.finished || !reply.fault.isEmpty()) {
        qCDebug(lcWeb).noquote() << "picture failed:"
                                 << (reply.finished ? reply.fault : QStringLiteral("no reply"));
        return;
    }
    const QImage image = WebRules::decodeImage(reply.body);
    if (!image.isNull())
        m_result.images.append(image);
}

Script::Download Script::download(const QUrl &url, qint64 maxBytes)
{
    Download result;
    // A piece's whole time ends its waits too.
    const int waitMs = PieceEngine::waitWithinWholeTime(WebLimits::downloadWaitMs);
    if (itemExpired() || waitMs <= 0)
        return result;
    QNetworkReply *reply = WebRules::get(m_downloads, url);
    if (!reply) {
        result.finished = true;
        result.fault = QStringLiteral("address refused");
        return result;
    }
    WebRules::limitBody(reply, maxBytes);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The end of an import item's wait ends its downloads too.
    if (m_itemTimer)
        connect(m_itemTimer.data(), &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(waitMs);
    if (!reply->isFinished())
        loop.exec();
    result.finished = reply->isFinished();
    if (result.finished) {
        result.body = WebRules::replyBody(reply);
        result.fault = WebRules::replyFault(reply, result.body);
        // Read raw: the typed header drops a Location without a scheme.
        const QByteArray location = reply->rawHeader("Location").trimmed();
        if (!location.isEmpty())
            result.location = reply->url().resolved(QUrl::fromEncoded(location));
    }
    reply->abort();
    delete reply;
    return result;
}
