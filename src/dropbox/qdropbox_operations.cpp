/*
 * Builds the JSON bodies of the client's Dropbox API operations, posts each through postApi and
 * reads the answers into m_lastResponse. Every request picks a blocking or a non-blocking kind,
 * and the kind tells the reply dispatch which handler reads the answer; a handler emits the
 * operation's signal or sets ErrorBadAnswer, and its blocking form then ends the wait. The
 * blocking calls clear m_lastResponse, send, and read what the handler left there once the nested
 * loop returns. The folder listing follows has_more cursors page by page, within one byte limit,
 * wait and page cap, and joins the pages into one answer.
 */
#include "qdropbox.h"

#include "dropboxlimits.h"
#include "dropboxlog.h"
#include "qtjson.h"
#include "statictranslate.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

// The client's operations: folder listing, metadata, account, space usage,
// shared links and revisions, their reply handlers and blocking forms.

namespace {

QByteArray dropboxOpBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The path as the listing and the metadata name it: with a leading "/".
QString dropboxOpRootedPath(const QString &path)
{
    // Example: "docs" becomes "/docs", and "/docs" stays as it is; callers send "/" for an empty
    // path instead of calling this.
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

} // namespace

// ---- Operations ----

int QDropbox::postApi(const QString &path, const QByteArray &body, int kind, bool blocking)
{
    // An empty body is sent with no content type, as for account and space usage. The result is -1
    // when nothing was sent; the kind is then not set and no wait starts, so a blocking caller
    // returns at once with whatever m_lastResponse holds.
    const int nr = sendRequest(apiEndpoint(path), QStringLiteral("POST"), body, QString(),
                               body.isEmpty() ? QString() : QStringLiteral("application/json"),
                               QStringLiteral("Authorization"),
                               QStringLiteral("Bearer ") + bearerToken());
    if (nr < 0)
        return nr;
    // The kind must be recorded before the wait starts, because the reply can arrive while
    // startEventLoop runs, and the dispatch reads the kind to choose the handler.
    setKind(nr, kind);
    if (blocking)
        startEventLoop();
    return nr;
}

void QDropbox::requestListFolder(const QString &path, bool blocking, bool login)
{
    clearError();
    // Reset before sending, so getRequestListFolderSuccess does not report an earlier listing.
    m_listFolderSuccess = false;
    QJsonObject body;
    body.insert(QStringLiteral("path"), path.isEmpty() ? QStringLiteral("/") : dropboxOpRootedPath(path));
    body.insert(QStringLiteral("include_media_info"), false);
    body.insert(QStringLiteral("recursive"), false);
    body.insert(QStringLiteral("include_deleted"), false);
    body.insert(QStringLiteral("include_has_explicit_shared_members"), false);
    // This only ever clears m_needLogin and never sets it back, so login=false stays in effect for
    // later requests until setNeedLoginRequestIfAuthFailed changes it.
    if (!login)
        m_needLogin = false;
    // Listing and metadata share the metadata kinds, so both answers go through parseMetadata or
    // parseBlockingMetadata.
    postApi(QStringLiteral("/2/files/list_folder"), dropboxOpBody(body),
            blocking ? KindMetadataBlocking : KindMetadata, blocking);
}

void QDropbox::requestMetadata(const QString &path, bool blocking, bool login)
{
    clearError();
    QJsonObject body;
    body.insert(QStringLiteral("path"), path.isEmpty() ? QStringLiteral("/") : dropboxOpRootedPath(path));
    body.insert(QStringLiteral("include_media_info"), true);
    body.insert(QStringLiteral("include_deleted"), false);
    body.insert(QStringLiteral("include_has_explicit_shared_members"), false);
    if (!login)
        m_needLogin = false;
    postApi(QStringLiteral("/2/files/get_metadata"), dropboxOpBody(body),
            blocking ? KindMetadataBlocking : KindMetadata, blocking);
}

void QDropbox::requestSharedLink(const QString &path, bool blocking)
{
    clearError();
    m_lastSharedLinkPath = path;
    QJsonObject body;
    // The path is sent as given, without the leading "/" that listing and metadata add.
    body.insert(QStringLiteral("path"), path);
    body.insert(QStringLiteral("settings"),
                QJsonObject{ { QStringLiteral("requested_visibility"), QStringLiteral("public") } });
    body.insert(QStringLiteral("short_url"), false);
    postApi(QStringLiteral("/2/sharing/create_shared_link_with_settings"), dropboxOpBody(body),
            blocking ? KindSharedLinkBlocking : KindSharedLink, blocking);
}

void QDropbox::requestGetSharedLink(const QString &path, bool blocking)
{
    clearError();
    QJsonObject body;
    body.insert(QStringLiteral("path"), path);
    body.insert(QStringLiteral("settings"),
                QJsonObject{ { QStringLiteral("requested_visibility"), QStringLiteral("public") } });
    postApi(QStringLiteral("/2/sharing/modify_shared_link_settings"), dropboxOpBody(body),
            blocking ? KindGetSharedLinkBlocking : KindGetSharedLink, blocking);
}

void QDropbox::requestRevisions(const QString &path, int max, bool blocking)
{
    Q_UNUSED(max)
    clearError();
    QJsonObject body;
    body.insert(QStringLiteral("path"), path);
    // The body always asks for at most 10 revisions, whatever max is.
    body.insert(QStringLiteral("limit"), 10);
    postApi(QStringLiteral("/2/files/list_revisions"), dropboxOpBody(body),
            blocking ? KindRevisionsBlocking : KindRevisions, blocking);
}

void QDropbox::requestAccountInfo(bool blocking)
{
    clearError();
    postApi(QStringLiteral("/2/users/get_current_account"), QByteArray(),
            blocking ? KindAccountInfoBlocking : KindAccountInfo, blocking);
}

void QDropbox::requestSpaceUsage(bool blocking)
{
    clearError();
    postApi(QStringLiteral("/2/users/get_space_usage"), QByteArray(),
            blocking ? KindSpaceUsageBlocking : KindSpaceUsage, blocking);
}

// ---- Reply handlers ----

void QDropbox::readReply(const QString &response)
{
    // The pointer comparison checks that this is the same shared buffer the dispatch already
    // parsed, not merely equal text; an equal text in another buffer is parsed anew.
    if (m_preparsed && response.constData() == m_preparsedText.constData()) {
        m_lastResponse = *m_preparsed;
        return;
    }
    m_lastResponse.parseString(response);
}

void QDropbox::parseMetadata(const QString &response)
{
    readReply(response);
    if (m_lastResponse.isValid()) {
        emit metadataReceived(response);
        return;
    }
    setError(ErrorBadAnswer,
             QStringLiteral("Dropbox API did not send correct answer for file/directory metadata."),
             true);
    // Stopping here ends any wait the client is running, even when this request was not the
    // blocking kind.
    stopEventLoop();
}

void QDropbox::parseBlockingMetadata(const QString &response)
{
    // The blocking form clears the error first and stops the wait on success and failure alike, so
    // the caller always resumes and reads m_lastResponse and m_errorState.
    clearError();
    parseMetadata(response);
    stopEventLoop();
}

void QDropbox::parseAccountInfo(const QString &response)
{
    readReply(response);
    if (m_lastResponse.isValid()) {
        emit accountInfoReceived(response);
        return;
    }
    setError(ErrorBadAnswer,
             QStringLiteral("Dropbox API did not send correct answer for account information."),
             true);
}

void QDropbox::parseBlockingAccountInfo(const QString &response)
{
    clearError();
    parseAccountInfo(response);
    stopEventLoop();
}

void QDropbox::parseSpaceUsage(const QString &response)
{
    readReply(response);
    if (m_lastResponse.isValid()) {
        emit spaceUsageReceived(response);
        return;
    }
    setError(ErrorBadAnswer,
             QStringLiteral("Dropbox API did not send correct answer for space usage."), true);
}

void QDropbox::parseBlockingSpaceUsage(const QString &response)
{
    clearError();
    parseSpaceUsage(response);
    stopEventLoop();
}

void QDropbox::parseSharedLink(const QString &response)
{
    readReply(response);
    if (m_lastResponse.isValid()) {
        emit sharedLinkReceived(response);
        return;
    }
    setError(ErrorBadAnswer,
             QStringLiteral(
                 "Dropbox API did not send correct answer for file/directory shared link."),
             true);
    stopEventLoop();
}

void QDropbox::parseBlockingSharedLink(const QString &response)
{
    clearError();
    parseSharedLink(response);
    stopEventLoop();
}

void QDropbox::parseRevisions(const QString &response)
{
    readReply(response);
    if (m_lastResponse.isValid()) {
        emit revisionsReceived(response);
        return;
    }
    setError(ErrorBadAnswer,
             QStringLiteral("Dropbox API did not send correct answer for file/directory metadata."),
             true);
    stopEventLoop();
}

void QDropbox::parseBlockingRevisions(const QString &response)
{
    clearError();
    parseRevisions(response);
    stopEventLoop();
}

// ---- Blocking forms ----

QDropboxFileInfo QDropbox::listingFailed(const QString &why, bool announce)
{
    // Marks the reply as refused, so replyRefused() reports it with the text, and clears
    // m_lastResponse, so no partial listing stays readable.
    qCDebug(lcDropbox) << "listing refused:" << why;
    m_listFolderSuccess = false;
    m_replyRefused = true;
    setError(ErrorTransport, tr_("Dropbox reply refused: %1").arg(why), announce);
    m_lastResponse.clear();
    return QDropboxFileInfo();
}

QString QDropbox::listingTimeText()
{
    // The wait is shown in seconds with at most three significant digits; for example, a wait of
    // 90500 ms reads "90.5".
    return tr_("the listing of the folder did not end within %1 seconds")
        .arg(QString::number(DropboxLimits::listingWaitMs / 1000.0, 'g', 3));
}

namespace {

// Appends the entries of a listing page to entries, the compact text of the
// elements of one JSON array, without its brackets.
void appendListingEntries(QByteArray &entries, const QDropboxJson &page)
{
    // A page with no "entries" array, or an empty one, adds nothing.
    const QJsonArray array = page.toObject().value(QStringLiteral("entries")).toArray();
    if (array.isEmpty())
        return;
    // Example: entries [{"a":1},{"b":2}] become the text {"a":1},{"b":2}, joined to earlier pages'
    // text with a comma.
    QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // "[...]" -> "..."
    text.chop(1);
    text.remove(0, 1);
    if (!entries.isEmpty())
        entries += ',';
    entries += text;
}

} // namespace

QDropboxFileInfo QDropbox::requestListFolderAndWait(const QString &path, bool login)
{
    // The pages of one listing share its byte limit and its wait, and only
    // so many are followed.
    QElapsedTimer listing;
    listing.start();
    qint64 bytesLeft = DropboxLimits::listingBytes;
    // Whether the wait of the page asked for last is what is left of the
    // listing's, shorter than a reply's own.
    bool pageWaitIsListings = false;
    const auto nextPage = [&] {
        // Never 0, which would be no wait at all.
        const qint64 left = qMax<qint64>(1, DropboxLimits::listingWaitMs - listing.elapsed());
        m_nextByteLimit = qMin(bytesLeft, DropboxLimits::apiReplyBytes);
        m_nextWaitMs = qMin<qint64>(DropboxLimits::apiReplyWaitMs, left);
        pageWaitIsListings = left < DropboxLimits::apiReplyWaitMs;
        // Reset, so the byte count left after the page arrives is that page's alone.
        m_lastBodyBytes = 0;
    };
    const auto overTime = [&] { return listing.elapsed() >= DropboxLimits::listingWaitMs; };
    // A page whose wait, what was left of the listing's, ran out: the
    // listing's own wait is over, and is named so.
    const auto pageOverTime = [&] { return m_replyWaitEnded && pageWaitIsListings; };
    m_lastResponse.clear();
    nextPage();
    requestListFolder(path, true, login);
    // An abort returns an empty result without setting a refusal text.
    if (m_aborted)
        return QDropboxFileInfo();
    // The page's own refusal has already been announced, so errorOccured is not emitted a second
    // time.
    if (pageOverTime())
        return listingFailed(listingTimeText(), false);
    // A folder of more entries than the service gives at once comes in
    // pages: follow the cursor until the whole folder is listed. The
    // entries of the pages so far are kept as compact text, about the bytes
    // that came: held as parsed values they took four to six times that, a
    // listing refused at its byte limit some hundreds of megabytes. The
    // whole listing is read once, at its end.
    QByteArray entries;
    bool paged = false;
    int pages = 1;
    while (m_lastResponse.isValid() && m_errorState == ErrorNone
           && m_lastResponse.getBool(QStringLiteral("has_more"))) {
        const QString cursor = m_lastResponse.getString(QStringLiteral("cursor"));
        // A page that says has_more but gives no cursor is taken as the last page.
        if (cursor.isEmpty())
            break;
        // The page just read is charged against the listing's bytes before the checks, which run
        // in this order: page cap, bytes, time. With a cap of 3, a third page that has has_more
        // set fails the listing instead of asking for a fourth.
        bytesLeft -= m_lastBodyBytes;
        if (pages >= DropboxLimits::listingPages)
            return listingFailed(tr_("the listing goes on past %1 pages").arg(DropboxLimits::listingPages));
        if (bytesLeft <= 0)
            return listingFailed(tr_("the listing is larger than %1 bytes").arg(DropboxLimits::listingBytes));
        if (overTime())
            return listingFailed(listingTimeText());
        ++pages;
        paged = true;
        // The current page's entries are kept as text before the page is cleared, and the error is
        // cleared so the next page starts clean.
        appendListingEntries(entries, m_lastResponse);
        m_lastResponse.clear();
        clearError();
        nextPage();
        // Continued pages use the blocking metadata kind, so each goes through
        // parseBlockingMetadata like the first.
        postApi(QStringLiteral("/2/files/list_folder/continue"),
                dropboxOpBody(QJsonObject{ { QStringLiteral("cursor"), cursor } }),
                KindMetadataBlocking, true);
        if (m_aborted)
            return QDropboxFileInfo();
        if (pageOverTime())
            return listingFailed(listingTimeText(), false);
    }
    if (paged) {
        // A failed or unreadable last page yields an empty result, and the pages collected so far
        // are dropped.
        if (m_errorState != ErrorNone || !m_lastResponse.isValid())
            return QDropboxFileInfo();
        appendListingEntries(entries, m_lastResponse);
        // The joined answer keeps the last page's other members (its cursor and has_more) and
        // swaps in the entries of every page.
        QJsonObject whole = m_lastResponse.toObject();
        m_lastResponse.clear();
        whole.insert(QStringLiteral("entries"),
                     QJsonDocument::fromJson('[' + entries + ']').array());
        entries.clear();
        m_lastResponse.setObjectContent(whole);
    }
    return QDropboxFileInfo::fromDocument(m_lastResponse, this);
}

QDropboxFileInfo QDropbox::requestMetadataAndWait(const QString &path, bool retry)
{
    m_lastResponse.clear();
    requestMetadata(path, true, true);
    if (m_aborted)
        return QDropboxFileInfo();
    // Retries once with login=false when no answer came, except when there is no application key,
    // since the retry would fail the same way; that call also clears m_needLogin for later
    // requests.
    if (m_lastResponse.strContent().isEmpty() && retry && m_errorState != ErrorNoAppKey) {
        requestMetadata(path, true, false);
        if (m_aborted)
            return QDropboxFileInfo();
    }
    return QDropboxFileInfo::fromDocument(m_lastResponse, this);
}

QDropboxAccount QDropbox::requestAccountInfoAndWait()
{
    // One object of the account's members, "allocated2" (the allocation of
    // the space-usage answer) and the space-usage members.
    m_lastResponse.clear();
    requestAccountInfo(true);
    // A refused reply ends the call; the next request would clear its
    // message.
    if (m_replyRefused || m_aborted)
        return QDropboxAccount();
    // The account answer is read into a map before m_lastResponse is reused for the space usage.
    QVariantMap joined = QtJson::parse(m_lastResponse.strContent()).toMap();

    m_lastResponse.clear();
    requestSpaceUsage(true);
    bool ok = false;
    // A failed space-usage request is not checked for refusal: usage is then empty, allocated2
    // becomes 0 and only the account members remain.
    const QVariantMap usage = QtJson::parse(m_lastResponse.strContent(), &ok).toMap();
    if (!ok)
        qCDebug(lcDropbox) << "An error occurred during parsing";
    // Example: usage {"used":5,"allocation":{"allocated":100}} gives allocated2 100, and "used"
    // and "allocation" are copied in; a space-usage member overwrites an account member of the
    // same name.
    const QVariant allocated =
        usage.value(QStringLiteral("allocation")).toMap().value(QStringLiteral("allocated"));
    joined.insert(QStringLiteral("allocated2"), allocated.isValid() ? allocated : QVariant(0));
    for (auto it = usage.constBegin(); it != usage.constEnd(); ++it)
        joined.insert(it.key(), it.value());

    QDropboxAccount result(QtJson::serializeStr(joined), this);
    // The joined account is also kept in m_lastAccount.
    m_lastAccount.copyFrom(result);
    return result;
}

QString QDropbox::requestSharedLinkAndWaitString(const QString &path)
{
    m_lastResponse.clear();
    requestSharedLink(path, true);
    // When the request fails, the content is empty, "url" reads as empty, and
    // requestSharedLinkAndWait then gives an empty QUrl.
    const QDropboxJson json(m_lastResponse.strContent());
    return json.getString(QStringLiteral("url"));
}

QUrl QDropbox::requestSharedLinkAndWait(const QString &path)
{
    return QUrl(requestSharedLinkAndWaitString(path), QUrl::TolerantMode);
}

QList<QDropboxFileInfo> QDropbox::requestRevisionsAndWait(const QString &path, int max)
{
    m_lastResponse.clear();
    requestRevisions(path, max, true);
    QList<QDropboxFileInfo> list;
    // Any error, or an unreadable answer, gives an empty list.
    if (m_errorState != ErrorNone || !m_lastResponse.isValid())
        return list;
    const QStringList entries = m_lastResponse.getArray(QStringLiteral("entries"));
    // Each element of "entries" comes as text and becomes one QDropboxFileInfo, in the answer's
    // order.
    for (const QString &entry : entries)
        list.append(QDropboxFileInfo(entry));
    return list;
}
