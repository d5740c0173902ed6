/*
 * Turns search replies into the lists the dialog shows or, during an import, into the ids it
 * checks, and carries one item's detail request from sending through parsing to its result.
 * sendDetail keeps a single live reply in m_detailReply, and a finish whose reply is no longer
 * that pointer is dropped unread, so only the latest request reaches parseAndAddF.
 * finishParserDetail ends a detail with blockInterface(false) and fieldsClose, while failDetail
 * ends an import's wait without a result. Pictures are fetched in a local event loop bounded by
 * their own wait and by the piece's whole time.
 */
#include "script.h"

#include "cappsettings.h"
#include "imagehelpers.h"
#include "parserhtml.h"
#include "pieceengine.h"
#include "statictranslate.h"
#include "weblog.h"
#include "webrules.h"
#include "xmlsaxhandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

// --- search results --------------------------------------------------------

void Script::finishParserCommon(const QList<QMap<QString, QString>> &data)
{
    // The three lists stay parallel: a row lacking a key adds an empty string at its index instead
    // of shifting later entries.
    QStringList images, names, ids;
    for (const QMap<QString, QString> &row : data) {
        images.append(row.value(QStringLiteral("image")));
        names.append(row.value(QStringLiteral("name")));
        ids.append(row.value(QStringLiteral("id")));
    }
    emit searchResult(images, names, ids);
    emitStatusFor(images);
}

void Script::setSearchResult(const QStringList &images, const QStringList &names,
                             const QStringList &ids)
{
    // An import shows no list; the id count becomes the total setCheckedLink measures progress
    // against, so 40 ids start at "0/40".
    if (m_import) {
        m_importTotal = ids.size();
        emitProgressFunc(0, QStringLiteral("0/") + QString::number(m_importTotal));
        emit checkLinks(ids);
        return;
    }
    emit searchResult(images, names, ids);
    emitStatusFor(images);
}

void Script::emitStatusFor(const QStringList &images)
{
    // An empty message clears an earlier "Not found" once something is found.
    emit statusMes(images.isEmpty() ? StaticTranslate::t(QStringLiteral("Not found")) : QString());
}

void Script::emitProgressFunc(double val, const QString &mes)
{
    qCDebug(lcWeb) << "val:" << val << "   mes:" << mes;
    emit progress(val, mes);
}

// --- detail requests -------------------------------------------------------

void Script::addWebId(const QString &id)
{
    // Colnect ids also take the Amazon detail path, always typed "ASIN".
    if (m_operation == QLatin1String("Amazon") || m_operation == QLatin1String("Colnect"))
        getDetailDataAmazon(id, QStringLiteral("ASIN"));
    else
        getDetailData(id);
}

void Script::getDetailData(const QString &id)
{
    m_itemId = id;
    m_detailFailed = false;
    clearPageTexts();
    runPiece(m_operation, 4);
    if (!m_html)
        return;
    m_html->setType(RequestDetail);
    m_html->setPage(m_requestDetail, m_parser, sectionOf(m_operation), 5);
}

int Script::detailFetchLimitMs()
{
    // The budget covers five downloads, one picture and three piece runs; with waits of 10, 5 and
    // 2 seconds it is 50 + 5 + 6 = 61 seconds.
    return 5 * WebLimits::downloadWaitMs + WebLimits::imageWaitMs + 3 * WebLimits::pieceRunMs;
}

void Script::sendDetail(const QUrl &url)
{
    m_detailTimer->stop();
    // The pointer is cleared before the abort, so the old reply's finished handler sees a
    // different pointer and only deletes it.
    if (m_detailReply) {
        QNetworkReply *old = m_detailReply;
        m_detailReply = nullptr;
        old->abort();
    }
    QNetworkReply *reply = WebRules::get(m_manager, url);
    if (!reply) {
        failDetail(QStringLiteral("address refused"));
        return;
    }
    m_detailReply = reply;
    m_detailTimer->start(WebLimits::downloadWaitMs);
    WebRules::limitBody(reply, replyByteLimit());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_detailReply) {
            reply->deleteLater();
            return;
        }
        parseAndAddF(reply);
    });
}

void Script::failDetail(const QString &why)
{
    qCDebug(lcWeb).noquote() << "detail failed:" << why;
    m_detailFailed = true;
    // Cleared so no value of the previous item survives into a failed one.
    m_result = parserResult();
    // An import waits for fieldsClose and appends on blockInterface(false):
    // end its wait without appending. Elsewhere make the dialog usable again.
    if (m_import)
        emit fieldsClose();
    else
        emit blockInterface(false);
}

void Script::parseAndAddF(QNetworkReply *reply)
{
    if (!reply || reply != m_detailReply)
        return;
    // Cleared first, so a second finish of the same reply returns at the check above.
    m_detailReply = nullptr;
    m_detailTimer->stop();
    reply->deleteLater();
    const QByteArray body = WebRules::replyBody(reply);
    const QString fault = WebRules::replyFault(reply, body);
    if (!fault.isEmpty()) {
        failDetail(fault);
        return;
    }
    const QString text = WebRules::replyText(body);
    if (m_operation == QLatin1String("Amazon")) {
        if (!m_xml->setData(text.toUtf8(), RequestDetail))
            failDetail(QStringLiteral("reply does not parse"));
    } else if (m_operation == QLatin1String("Colnect")) {
        // The reply's outer two characters on each side are cut, records split at ",null," and
        // fields at ","; an empty entry separates records. For ["a","b",null,"c"] m_rowsData
        // becomes a, b, empty, c.
        QString rest = text;
        rest.chop(2);
        rest.remove(0, 2);
        m_rowsData.clear();
        const QStringList rows = rest.split(QStringLiteral("\",null,\""));
        for (int i = 0; i < rows.size(); ++i) {
            if (i > 0)
                m_rowsData.append(QString());
            m_rowsData += rows.at(i).split(QStringLiteral("\",\""));
        }
        runPiece(m_operation, 3);
    }
}

void Script::finishParserDetail(const QMap<QString, QString> &data)
{
    qCDebug(lcWeb) << "detail Data:" << data.size() << "values";
    if (m_operation == QLatin1String("Amazon"))
        parserDetailAmazon(data);
    else
        parserDetail(data);
    // Emitted before fieldsClose, so an import appends this result before its wait ends.
    emit blockInterface(false);
    emit fieldsClose();
}

void Script::parserDetail(const QMap<QString, QString> &map)
{
    // Piece 6 sees and may change m_detailData before the result is built from it; only the exact
    // key "imgUrl" becomes a picture, every other key a value.
    m_detailData = map;
    runPiece(m_operation, 6);
    m_result = parserResult();
    for (auto it = m_detailData.cbegin(); it != m_detailData.cend(); ++it) {
        if (it.key() == QLatin1String("imgUrl")) {
            const QPixmap picture = getImagePixmap(it.value());
            if (!picture.isNull())
                m_result.images.append(picture.toImage());
        } else {
            m_result.values.insert(it.key(), it.value());
        }
    }
}

void Script::imreplyFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    reply->deleteLater();
    // A failed picture reply adds nothing and logs nothing.
    if (reply->error() != QNetworkReply::NoError)
        return;
    const QImage image = WebRules::decodeImage(reply->readAll());
    if (!image.isNull())
        m_result.images.append(image);
}

void Script::imreplyFinished2(QNetworkReply *reply)
{
    imreplyFinished(reply);
}

QPixmap Script::getImagePixmap(QString url)
{
    // The "/images" part after the server address is removed, so server + "/images/a.jpg" becomes
    // server + "/a.jpg".
    const QString server = CAppSettings::defaultColnectImageUrl();
    if (!server.isEmpty())
        url.replace(server + QStringLiteral("/images"), server);
    const QUrl address(url, QUrl::TolerantMode);
    // A data: address is decoded in place and never fetched, and only when isImageSource accepts
    // it.
    if (address.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        if (!WebRules::isImageSource(address))
            return QPixmap();
        return QPixmap::fromImage(WebRules::decodeDataUrl(url));
    }
    if (!WebRules::isFetchable(address)) {
        qCDebug(lcWeb) << "Script::getImagePixmap ERROR: scheme refused" << address.scheme();
        return QPixmap();
    }
    // One manager for every picture of the run, so that the pictures of a
    // list reuse their connection to the host.
    static QPointer<QNetworkAccessManager> shared;
    // QPointer turns null if the manager is destroyed, and then a new one is made.
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    // A piece's whole time ends the wait too.
    const int waitMs = PieceEngine::waitWithinWholeTime(WebLimits::imageWaitMs);
    if (waitMs <= 0) {
        qCDebug(lcWeb) << "Script::getImagePixmap ERROR: timed out";
        return QPixmap();
    }
    QNetworkReply *reply = WebRules::get(shared, address);
    if (!reply)
        return QPixmap();
    WebRules::limitBody(reply, WebLimits::pictureBytes);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(waitMs);
    if (!reply->isFinished())
        loop.exec();
    QPixmap pixmap;
    // Still unfinished after the loop means the timer ended the wait.
    if (!reply->isFinished()) {
        qCDebug(lcWeb) << "Script::getImagePixmap ERROR: timed out";
    } else {
        const QByteArray body = WebRules::replyBody(reply);
        const QString fault = WebRules::replyFault(reply, body);
        if (!fault.isEmpty())
            qCDebug(lcWeb).noquote() << "Script::getImagePixmap ERROR:" << fault;
        else
            pixmap = QPixmap::fromImage(WebRules::decodeImage(body));
        if (fault.isEmpty() && pixmap.isNull())
            qCDebug(lcWeb) << "Script::getImagePixmap ERROR: no picture within the pixel limit";
    }
    // The reply is owned here and deleted at once, so an unfinished one is aborted first.
    reply->abort();
    delete reply;
    return pixmap;
}

QString Script::getLinks(QString id) const
{
    // An empty id means the current item: name "P", category "C", language "en", prefix "x/" and
    // id 5 give "P(C)(en):x/5".
    if (id.isEmpty())
        id = m_itemId;
    // One call fills all four places, so a "%2" inside a name stays as written.
    return QStringLiteral("%1(%2)(%3):%4")
        .arg(m_parserName, m_category, m_language, m_itemPagePrefix + id);
}

QStringList Script::parserXml(const QString &xml, const QString &tag)
{
    QStringList found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // Malformed XML ends the scan; the texts found before it are still returned.
        if (reader.hasError())
            break;
        if (reader.isStartElement() && reader.name() == tag) {
            // readElementText reports an error for an element with child elements, so such an
            // element also ends the scan.
            const QString text = reader.readElementText();
            if (reader.hasError())
                break;
            found.append(text);
        }
    }
    return found;
}
