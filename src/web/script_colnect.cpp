// The Colnect members of the host: the collection list, the item-by-item
// import with progress and abort, the key of a stored item link, the field
// list of a category and the category and language tables.

#include "script.h"

#include "statictranslate.h"
#include "weblog.h"
#include "webrules.h"
#include "xmlsaxhandler.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

// --- the collection list ---------------------------------------------------

void Script::setSyncColnect(const QString &parser, const QString &category, const QString &language,
                            const QString &login, bool wishList)
{
    m_typeCollect = wishList ? QStringLiteral("wish_list") : QStringLiteral("collection");
    m_import = true;
    m_operation = QStringLiteral("Colnect");
    m_language = language;
    m_parserName = parser;
    m_category = category;
    m_login = login;
    runPiece(m_operation, 5);
    sendSearch();
}

bool Script::isNothingFound() const
{
    return m_resImage.startsWith(QLatin1String("No"))
        || m_resImage.startsWith(QLatin1String("Virerezuz Not Found")) || m_resImage.isEmpty()
        || m_resImage == QLatin1String("[]");
}

void Script::onFinishedSearchRec(QNetworkReply *reply)
{
    if (!reply || reply != m_searchReply)
        return;
    m_searchReply = nullptr;
    m_searchTimer->stop();
    m_pending = false;
    reply->deleteLater();
    if (!m_data) {
        qCDebug(lcWeb) << "search reply dropped: no database";
        return;
    }
    const QByteArray body = WebRules::replyBody(reply);
    const QString fault = WebRules::replyFault(reply, body);
    if (!fault.isEmpty()) {
        searchFailed(fault);
        return;
    }
    m_resImage = WebRules::replyText(body);
    if (m_operation == QLatin1String("Amazon")) {
        // A reply the handler refuses (malformed, too deep, declaring
        // entities, out of time) gives no rows: it fails like a lost one.
        if (!m_xml->setData(m_resImage.toUtf8(), RequestSearch))
            searchFailed(QStringLiteral("reply does not parse"));
    } else if (m_operation == QLatin1String("Colnect")) {
        if (!isNothingFound()) {
            runPiece(m_operation, 2);
            return;
        }
        emit searchResult({}, {}, {});
        emit statusMes(StaticTranslate::t(QStringLiteral("Not found")));
        if (m_import)
            emit error(StaticTranslate::t(m_resImage == QLatin1String("[]")
                                              ? QStringLiteral("List is empty")
                                              : QStringLiteral("Wrong login")));
    } else if (!m_resImage.isEmpty()) {
        runPiece(m_operation, 2);
    } else {
        emit searchResult({}, {}, {});
        emit statusMes(StaticTranslate::t(QStringLiteral("Not found")));
    }
}

void Script::searchFailed(const QString &why)
{
    // A list that did not arrive whole is not read at all: no piece sees it
    // and no import goes on to compare (and delete) stored items against it.
    qCDebug(lcWeb).noquote() << "search failed:" << why;
    if (!m_data)
        return;
    const QString text = StaticTranslate::t(QStringLiteral("The request failed"));
    emit searchResult({}, {}, {});
    emit statusMes(text);
    if (m_import)
        emit error(text);
}

void Script::onSyncColnect(QNetworkReply *reply)
{
    if (!reply)
        return;
    qCDebug(lcWeb) << "onSyncColnect:" << reply->bytesAvailable() << "bytes";
    reply->deleteLater();
}

// --- the items of an import ------------------------------------------------

void Script::setCheckedLink(const QStringList &ids)
{
    const int n = ids.size();
    // The ids the dialog already holds count as done.
    const int total = qMax(m_importTotal, n);
    const int done = total - n;
    const double step = total > 0 ? 100.0 / total : 0.0;
    const QString of = QStringLiteral("/") + QString::number(total);
    m_runCounts = ColnectRunCounts();
    m_runCounts.total = n;

    emit decimalSpacesChanged(calcDecimalSpaces(n));
    double value = done * step;
    emitProgressFunc(value, QString::number(done) + of);
    int fetched = 0;
    while (fetched < n && !m_abort) {
        fetchImportItem(ids.at(fetched));
        ++fetched;
        if (m_abort)
            break;
        value += step;
        if (value > 0 && value < 100)
            emitProgressFunc(value, QString::number(done + fetched) + of);
    }
    if (m_abort) {
        m_runCounts.stoppedByAbort = true;
        m_runCounts.aborted = n - fetched;
    }
    emitProgressFunc(100, QString::number(total) + of);
    emit messageSuccessful(runMessage());
}

void Script::fetchImportItem(const QString &id)
{
    enum class Outcome { Waiting, Closed, TimedOut } outcome = Outcome::Waiting;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    const QMetaObject::Connection closed = connect(this, &Script::fieldsClose, &loop, [&] {
        if (outcome == Outcome::Waiting)
            outcome = Outcome::Closed;
        loop.quit();
    });
    connect(&timer, &QTimer::timeout, &loop, [&] {
        if (outcome == Outcome::Waiting)
            outcome = Outcome::TimedOut;
        m_itemExpired = true;
        // The late reply of this item is dropped, never read for the next.
        if (QNetworkReply *reply = m_detailReply) {
            m_detailReply = nullptr;
            reply->abort();
        }
        loop.quit();
    });
    m_itemExpired = false;
    m_itemTimer = &timer;
    timer.start(WebLimits::importItemWaitMs);
    addWebId(id);
    if (outcome == Outcome::Waiting)
        loop.exec();
    disconnect(closed);
    m_itemTimer = nullptr;
    m_itemExpired = false;

    if (outcome == Outcome::TimedOut)
        ++m_runCounts.timedOut;
    else if (m_detailFailed)
        ++m_runCounts.failed;
    else
        ++m_runCounts.added;
}

QString Script::runMessage() const
{
    const ColnectRunCounts &c = m_runCounts;
    if (!c.stoppedByAbort && c.failed == 0 && c.timedOut == 0)
        return StaticTranslate::t(QStringLiteral("Synchronization was successful"));
    const QString head = c.stoppedByAbort
        ? StaticTranslate::t(QStringLiteral("Synchronization was aborted"))
        : StaticTranslate::t(QStringLiteral("Synchronization finished with errors"));
    const QString counts
        = StaticTranslate::t(QStringLiteral("%1 added, %2 failed, %3 timed out, %4 not fetched"))
              .arg(QString::number(c.added), QString::number(c.failed), QString::number(c.timedOut),
                   QString::number(c.aborted));
    return head + QStringLiteral(": ") + counts;
}

// --- stored item links -----------------------------------------------------

namespace {

// QRegExp's \w: a letter, number, mark or underscore.
bool colnectKeyWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// The item number of the leftmost "<prefix>\w\w/<middle>\d+" in link; empty
// when there is none.
QStringView colnectKeyAfter(QStringView link, const QString &prefix, const QString &middle)
{
    const int size = int(link.size());
    for (int at = int(link.indexOf(prefix)); at >= 0; at = int(link.indexOf(prefix, at + 1))) {
        int p = at + prefix.size();
        if (p + 3 > size || !colnectKeyWordChar(link.at(p)) || !colnectKeyWordChar(link.at(p + 1))
            || link.at(p + 2) != QLatin1Char('/'))
            continue;
        p += 3;
        if (link.mid(p).left(middle.size()) != middle)
            continue;
        p += middle.size();
        int end = p;
        while (end < size && link.at(end).isDigit())
            ++end;
        if (end > p)
            return link.mid(p, end - p);
    }
    return QStringView();
}

} // namespace

ColnectKeyMatcher::ColnectKeyMatcher(const QString &siteAddress, const QString &categoryCode,
                                     bool fallback)
{
    // The host and category are plain text: a dot matches a dot only.
    const QUrl base(siteAddress);
    QString host = base.host();
    if (base.port() >= 0)
        host += QLatin1Char(':') + QString::number(base.port());
    QString singular = categoryCode;
    singular.chop(1);
    m_prefixes[0] = QStringLiteral("https://") + host + QLatin1Char('/');
    m_prefixes[1] = QStringLiteral("http://") + host + QLatin1Char('/');
    m_prefixCount = fallback ? 2 : 1;
    m_middle = categoryCode + QLatin1Char('/') + singular + QLatin1Char('/');
}

QStringView ColnectKeyMatcher::key(QStringView link) const
{
    for (int i = 0; i < m_prefixCount; ++i) {
        const QStringView key = colnectKeyAfter(link, m_prefixes[i], m_middle);
        if (!key.isEmpty())
            return key;
    }
    return QStringView();
}

const ColnectKeyMatcher &Script::keyMatcher(bool fallback)
{
    // Made again only when the site or the category changed.
    const QString code = catNameValue();
    if (!m_keyMatchersMade || m_keySite != m_colnectBaseUrl || m_keyCode != code) {
        m_keyMatchers[0] = ColnectKeyMatcher(m_colnectBaseUrl, code, false);
        m_keyMatchers[1] = ColnectKeyMatcher(m_colnectBaseUrl, code, true);
        m_keySite = m_colnectBaseUrl;
        m_keyCode = code;
        m_keyMatchersMade = true;
    }
    return m_keyMatchers[fallback ? 1 : 0];
}

ColnectKeyMatcher Script::colnectKeyMatcher(bool fallback)
{
    return keyMatcher(fallback);
}

QString Script::keyColnectLinks(const QString &link, bool fallback)
{
    // The address of an item of the chosen category on the Colnect host, in
    // any two-letter language.
    return keyMatcher(fallback).key(link).toString();
}

// --- the field list of a category ------------------------------------------

void Script::setFieldsColnect(const QString &index)
{
    m_category = index;
    m_listFields.clear();
    m_selection.clear();
    runPiece(QStringLiteral("Colnect"), 4);
    if (m_fieldsRequest.isEmpty())
        return;
    if (QNetworkReply *old = m_fieldsReply) {
        m_fieldsReply = nullptr; // replaced: its finish is dropped unread
        old->abort();
    }
    QNetworkReply *reply = WebRules::get(m_manager2, QUrl::fromEncoded(m_fieldsRequest.toUtf8()));
    if (!reply)
        return;
    m_fieldsReply = reply;
    WebRules::limitBody(reply, WebLimits::pageReplyBytes);
    // A list that does not come in time ends as a failed one.
    QTimer::singleShot(WebLimits::listWaitMs, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_fieldsReply) {
            reply->deleteLater();
            return;
        }
        onFieldsColnect(reply);
    });
}

void Script::onFieldsColnect(QNetworkReply *reply)
{
    qCDebug(lcWeb) << "onFieldsColnect";
    if (!reply || reply != m_fieldsReply)
        return;
    m_fieldsReply = nullptr;
    reply->deleteLater();
    const QByteArray body = WebRules::replyBody(reply);
    const QString fault = WebRules::replyFault(reply, body);
    if (!fault.isEmpty()) {
        // An error page is no field list.
        qCDebug(lcWeb).noquote() << "field list failed:" << fault;
        return;
    }
    const QString text = WebRules::replyText(body);
    if (text.size() <= 3)
        return;
    m_listFields = text.mid(2, text.size() - 4).split(QStringLiteral("\",\""));
    runPiece(QStringLiteral("Colnect"), 7);
    if (!m_language.isEmpty() && m_language != QLatin1String("English"))
        m_listFields.removeOne(QStringLiteral("Name En"));
    setParserSel(m_listFields);
    emit finishParserFieldColnect();
}

// --- category and language tables ------------------------------------------

void Script::setParserListColnect(const QVariant &listIndex)
{
    setParserIndex(listIndex);
}

void Script::setParserLangColnect(const QVariant &firstLang, const QVariant &listLang)
{
    setParserLang(listLang, firstLang);
}

QString Script::langCodeColnect()
{
    return langCodeValue();
}
