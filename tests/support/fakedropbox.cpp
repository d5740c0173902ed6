/*
 * Serves a fake of the Dropbox HTTP API from two HttpTestServer instances: m_server answers the
 * token endpoint and the JSON calls, and m_content answers the upload, upload-session and download
 * calls whose argument travels in the query. Every handler is registered through route(), which
 * wraps it so that a failure set with setFailure() for that path replaces the real answer at
 * request time. The shared state is m_entries, a flat list of files and folders matched by
 * lower-cased path, plus open upload sessions, shared links and the codes handed out by approve().
 * A test starts the servers, calls setEnvironment() so the client under test talks to them, gets a
 * code with approve(), and lets the client trade it at /oauth2/token for accessToken. After that,
 * every other call must carry "Bearer " plus that token.
 */
#include "fakedropbox.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#ifndef KN_TEST_SUPPORT_DIR
// Without a build-time support directory, the fixture paths resolve against the working directory
// of the test.
#define KN_TEST_SUPPORT_DIR "."
#endif

namespace {

// The variables whose earlier values setEnvironment() saves on its first call and the destructor
// writes back.
const char *const kFakeDropboxVariables[] = { "KN_DROPBOX_API_URL", "KN_DROPBOX_CONTENT_URL",
                                              "KN_DROPBOX_WEB_URL" };

// Paths compare without regard to case by lowering both sides, the same form the replies give as
// path_lower.
QString fakeDropboxLower(const QString &path)
{
    return path.toLower();
}

// "/a/b" gives "/a"; "/a" (slash at index 0) and a name with no slash give the empty string, which
// is how listPage() spells the root.
QString fakeDropboxParent(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : path.left(slash);
}

} // namespace

// Routes with the trailing true go to m_content, the rest to m_server. Each lambda captures this,
// so the servers must not outlive the fake.
FakeDropbox::FakeDropbox(QObject *parent)
    : QObject(parent)
{
    route("/oauth2/token", [this](const HttpTestServer::Request &r) { return token(r); });
    route("/2/files/list_folder", [this](const HttpTestServer::Request &r) { return listFolder(r); });
    route("/2/files/get_metadata", [this](const HttpTestServer::Request &r) { return metadata(r); });
    route("/2/users/get_current_account",
          [this](const HttpTestServer::Request &r) { return account(r); });
    route("/2/users/get_space_usage",
          [this](const HttpTestServer::Request &r) { return spaceUsage(r); });
    route("/2/files/list_folder/continue",
          [this](const HttpTestServer::Request &r) { return listContinue(r); });
    route("/2/files/delete", [this](const HttpTestServer::Request &r) { return remove(r); });
    route("/2/files/create_folder",
          [this](const HttpTestServer::Request &r) { return createFolder(r); });
    route("/2/sharing/create_shared_link_with_settings",
          [this](const HttpTestServer::Request &r) { return sharedLink(r, false); });
    route("/2/sharing/modify_shared_link_settings",
          [this](const HttpTestServer::Request &r) { return sharedLink(r, true); });
    route("/2/files/list_revisions", [this](const HttpTestServer::Request &r) { return revisions(r); });
    route("/2/files/upload_session/start",
          [this](const HttpTestServer::Request &r) { return sessionStart(r); }, true);
    route("/2/files/upload_session/append_v2",
          [this](const HttpTestServer::Request &r) { return sessionAppend(r); }, true);
    route("/2/files/upload_session/finish",
          [this](const HttpTestServer::Request &r) { return sessionFinish(r); }, true);
    route("/2/files/upload", [this](const HttpTestServer::Request &r) { return upload(r); }, true);
    route("/2/files/download", [this](const HttpTestServer::Request &r) { return download(r); }, true);
}

// The API server's requests come first, then the content server's, each in its own recorded order.
QList<HttpTestServer::Request> FakeDropbox::allRequests() const
{
    return m_server.requests() + m_content.requests();
}

// Nothing is written back unless setEnvironment() ran, so a fake that only started its servers
// leaves the environment alone.
FakeDropbox::~FakeDropbox()
{
    if (!m_environmentSet)
        return;
    for (const auto &saved : qAsConst(m_savedEnvironment))
        qputenv(saved.first.constData(), saved.second);
}

// Both servers must start. && stops at the first failure, so when the API server fails the content
// server is never started. With tls both use the same fixture certificate and key.
bool FakeDropbox::start(bool tls)
{
    if (tls)
        return m_server.startTls(certificateFile(), keyFile())
            && m_content.startTls(certificateFile(), keyFile());
    return m_server.start() && m_content.start();
}

QString FakeDropbox::certificateFile()
{
    return QStringLiteral(KN_TEST_SUPPORT_DIR "/fixtures/testserver-cert.pem");
}

QString FakeDropbox::keyFile()
{
    return QStringLiteral(KN_TEST_SUPPORT_DIR "/fixtures/testserver-key.pem");
}

// Saving only on the first call keeps the values from before the fake. A second call, for instance
// after the servers restarted, would otherwise save the fake's own URLs as the originals. The web
// URL points at the API server, as the API URL does.
void FakeDropbox::setEnvironment()
{
    if (!m_environmentSet) {
        for (const char *name : kFakeDropboxVariables)
            m_savedEnvironment.append(qMakePair(QByteArray(name), qgetenv(name)));
    }
    m_environmentSet = true;
    qputenv("KN_DROPBOX_API_URL", origin().toUtf8());
    qputenv("KN_DROPBOX_WEB_URL", origin().toUtf8());
    qputenv("KN_DROPBOX_CONTENT_URL", contentOrigin().toUtf8());
    qputenv("KN_DROPBOX_APP_KEY", appKey.toUtf8());
}

// The path goes into m_routed so setFailure() knows a real handler exists. The wrapper looks
// m_failures up on each request, so a failure set or cleared after routing applies from the next
// request on.
void FakeDropbox::route(const QByteArray &path,
                        std::function<HttpTestServer::Reply(const HttpTestServer::Request &)> answer,
                        bool content)
{
    m_routed.insert(path);
    HttpTestServer &server = content ? m_content : m_server;
    server.setHandler(path, [this, path, answer](const HttpTestServer::Request &request) {
        if (m_failures.contains(path))
            return failureReply(path, request);
        return answer(request);
    });
}

// The placeholder is registered with route() like any real handler, so a failure set later on that
// path still overrides it. The detail is read only by Redirect302, as the Location.
void FakeDropbox::setFailure(const QByteArray &path, Failure failure, const QByteArray &detail)
{
    // A path the fake does not serve answers 404 unless it is set to fail.
    if (!m_routed.contains(path)) {
        route(path, [](const HttpTestServer::Request &) {
            HttpTestServer::Reply reply;
            reply.status = 404;
            reply.body = "Not found";
            return reply;
        });
    }
    if (failure == NoFailure)
        m_failures.remove(path);
    else
        m_failures.insert(path, { failure, detail });
}

// Matching is exact on the request path, not case-folded, in allRequests() order.
QList<HttpTestServer::Request> FakeDropbox::requestsTo(const QByteArray &path) const
{
    QList<HttpTestServer::Request> list;
    for (const HttpTestServer::Request &request : allRequests()) {
        if (request.path == path)
            list.append(request);
    }
    return list;
}

HttpTestServer::Reply FakeDropbox::json(int status, const QByteArray &body) const
{
    HttpTestServer::Reply reply;
    reply.status = status;
    reply.contentType = "application/json";
    reply.body = body;
    return reply;
}

// The function name drops "/2/" or else just the leading slash: "/2/files/list_folder" gives
// "files/list_folder", "/oauth2/token" gives "oauth2/token". The plain-text type is the default,
// and the cases built with json() replace it.
HttpTestServer::Reply FakeDropbox::failureReply(const QByteArray &path,
                                                const HttpTestServer::Request &request) const
{
    const auto failure = m_failures.value(path);
    const QByteArray function = path.mid(path.startsWith("/2/") ? 3 : 1);
    HttpTestServer::Reply reply;
    reply.contentType = "text/plain; charset=utf-8";
    switch (failure.first) {
    case MissingToken400:
        reply.status = 400;
        reply.body = "Error in call to API function \"" + function
            + "\": Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".";
        return reply;
    case BadRequest400:
        reply.status = 400;
        reply.body = "Error in call to API function \"" + function
            + "\": request body: could not decode input as JSON";
        return reply;
    case Expired401:
        return json(401, "{\"error_summary\": \"expired_access_token/...\", \"error\": "
                         "{\".tag\": \"expired_access_token\"}}");
    case Unauthorized401Text:
        reply.status = 401;
        reply.body = "Unauthorized";
        return reply;
    case Forbidden403:
        reply.status = 403;
        reply.body = "Error in call to API function \"" + function + "\": forbidden";
        return reply;
    case NotFound404:
        reply.status = 404;
        reply.body = "Not found";
        return reply;
    case MethodNotAllowed405:
        reply.status = 405;
        reply.body = "Method not allowed";
        return reply;
    case Conflict409:
        return json(409, "{\"error_summary\": \"path/not_found/..\", \"error\": {\".tag\": "
                         "\"path\", \"path\": {\".tag\": \"not_found\"}}}");
    case TooMany429:
        reply = json(429, "{\"error_summary\": \"too_many_requests/..\", \"error\": "
                          "{\"reason\": {\".tag\": \"too_many_requests\"}, \"retry_after\": 300}}");
        reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("300")));
        return reply;
    case ServerError500:
        reply.status = 500;
        reply.body = "Internal server error";
        return reply;
    case Unavailable503:
        reply.status = 503;
        reply.body = "Service unavailable";
        return reply;
    case InsufficientStorage507:
        reply.status = 507;
        reply.body = "Insufficient storage";
        return reply;
    case Redirect302:
        reply.status = 302;
        reply.location = failure.second;
        return reply;
    // The real answer comes from the handler of the failing path. Any path other than the first
    // three gets the space-usage answer, whatever it asked for.
    case ZeroByte: {
        // The answer the service would give, with a zero byte after it.
        auto *self = const_cast<FakeDropbox *>(this);
        HttpTestServer::Reply real;
        if (path == "/2/files/list_folder")
            real = self->listFolder(request);
        else if (path == "/2/files/get_metadata")
            real = self->metadata(request);
        else if (path == "/2/users/get_current_account")
            real = self->account(request);
        else
            real = self->spaceUsage(request);
        // A NUL and a second JSON text follow the valid body, so a reader that parses the whole
        // body meets trailing bytes after the document.
        real.body += QByteArray(1, '\0') + "{\"after\": \"zero\"}";
        return real;
    }
    case InsufficientSpace409:
        return json(409, "{\"error_summary\": \"path/insufficient_space/...\", \"error\": "
                         "{\".tag\": \"path\", \"reason\": {\".tag\": \"insufficient_space\"}}}");
    case IncorrectOffset409:
        return json(409, "{\"error_summary\": \"incorrect_offset/..\", \"error\": "
                         "{\".tag\": \"incorrect_offset\", \"correct_offset\": 0}}");
    // Stall and Drop only set flags on the reply; HttpTestServer acts on them, and the body stays
    // empty.
    case Stall:
        reply.stall = true;
        return reply;
    case Drop:
        reply.drop = true;
        return reply;
    // NoFailure never reaches here from setFailure(), which removes the path instead. It falls
    // through to a reply with only the plain-text type set.
    case NoFailure:
        break;
    }
    return reply;
}

// Stands in for the user's consent in a browser. A link with the wrong path, client_id,
// response_type or challenge method gets the empty string and no code is stored.
QString FakeDropbox::approve(const QUrl &authorizeLink)
{
    const QUrlQuery query(authorizeLink);
    if (authorizeLink.path() != QLatin1String("/oauth2/authorize")
        || query.queryItemValue(QStringLiteral("client_id")) != appKey
        || query.queryItemValue(QStringLiteral("response_type")) != QLatin1String("code")
        || query.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
        return QString();
    // The first code starts "code-1-x7Jq". It is then padded from the ten-character cycle until it
    // is codeLength long; when codeLength is not above the current size it stays as it is.
    QString code = QStringLiteral("code-%1-x7Jq").arg(++m_codes);
    for (int i = 0; code.size() < codeLength; ++i)
        code += QLatin1Char("Zk3qW9pLx0"[i % 10]);
    // The challenge is kept under the code so token() can check the verifier against it later.
    m_challengeOfCode.insert(code, query.queryItemValue(QStringLiteral("code_challenge")));
    return code;
}

HttpTestServer::Reply FakeDropbox::token(const HttpTestServer::Request &request)
{
    const QUrlQuery form(QString::fromUtf8(request.body));
    const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
    // PKCE S256: the verifier's SHA-256, base64url-encoded without padding, must equal the
    // challenge stored at approve() time.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // An unknown code fails through contains(). All four conditions give the same invalid_grant
    // answer, so a test cannot tell from the reply which one failed.
    const bool good = request.method == "POST"
        && form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("authorization_code")
        && form.queryItemValue(QStringLiteral("client_id")) == appKey
        && m_challengeOfCode.contains(code) && m_challengeOfCode.value(code) == challenge;
    if (!good) {
        return json(400, "{\"error\": \"invalid_grant\", \"error_description\": "
                         "\"code doesn't exist or has expired\"}");
    }
    // A code is spent only on success; a failed exchange leaves it valid for another try.
    m_challengeOfCode.remove(code);
    QJsonObject answer{ { QStringLiteral("access_token"), accessToken },
                        { QStringLiteral("token_type"), QStringLiteral("bearer") },
                        { QStringLiteral("expires_in"), 14400 },
                        { QStringLiteral("scope"), QStringLiteral("files.content.read") },
                        { QStringLiteral("uid"), uid },
                        { QStringLiteral("account_id"), accountId } };
    return json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// A missing header or a bare "Bearer" gives a 400 text naming the function (the path without
// "/2/"). Any other mismatch, such as a wrong token, a different scheme case or extra spaces,
// gives the 401 JSON. The comparison is exact bytes.
bool FakeDropbox::authorized(const HttpTestServer::Request &request,
                             HttpTestServer::Reply *refusal) const
{
    const QByteArray header = request.headers.value("authorization");
    if (header.isEmpty() || header.trimmed() == "Bearer") {
        refusal->status = 400;
        refusal->contentType = "text/plain; charset=utf-8";
        refusal->body = "Error in call to API function \"" + request.path.mid(3)
            + "\": Invalid authorization value in HTTP header \"Authorization\": \"Bearer\".  "
              "Expecting \"Bearer <oauth2-access-token>\".";
        return false;
    }
    if (header != "Bearer " + accessToken.toUtf8()) {
        *refusal = json(401, "{\"error_summary\": \"invalid_access_token/...\", \"error\": "
                             "{\".tag\": \"invalid_access_token\"}}");
        return false;
    }
    return true;
}

namespace {

// The name is the last segment of the display path. Files also get equal client and server times
// in UTC, the rev, the size and a content_hash, which is the SHA-256 hex of the display path
// rather than of the content. Folders get only tag, name, paths and id.
QJsonObject fakeDropboxEntryObject(const FakeDropbox::Entry &entry)
{
    QJsonObject object;
    object.insert(QStringLiteral(".tag"), entry.folder ? QStringLiteral("folder") : QStringLiteral("file"));
    object.insert(QStringLiteral("name"), entry.pathDisplay.section(QLatin1Char('/'), -1));
    object.insert(QStringLiteral("path_lower"), fakeDropboxLower(entry.pathDisplay));
    object.insert(QStringLiteral("path_display"), entry.pathDisplay);
    object.insert(QStringLiteral("id"), entry.id);
    if (!entry.folder) {
        const QString time = entry.modified.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        object.insert(QStringLiteral("client_modified"), time);
        object.insert(QStringLiteral("server_modified"), time);
        object.insert(QStringLiteral("rev"), entry.rev);
        object.insert(QStringLiteral("size"), double(entry.size));
        object.insert(QStringLiteral("is_downloadable"), true);
        object.insert(QStringLiteral("content_hash"),
                      QString::fromLatin1(QCryptographicHash::hash(entry.pathDisplay.toUtf8(),
                                                                   QCryptographicHash::Sha256)
                                              .toHex()));
    }
    return object;
}

// ok is set only when the body is a JSON object with a string "path". The value is returned either
// way, empty when absent, so callers that ignore ok look up the empty path.
QString fakeDropboxRequestPath(const HttpTestServer::Request &request, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject()
        && document.object().value(QStringLiteral("path")).isString();
    return document.object().value(QStringLiteral("path")).toString();
}

} // namespace

// Ids and revs are numbered by the entry count at the time, so the first entry added ends in 1 and
// the second in 2.
void FakeDropbox::addFile(const QString &pathDisplay, quint64 size, const QDateTime &modified)
{
    Entry entry;
    entry.pathDisplay = pathDisplay;
    entry.size = size;
    entry.modified = modified;
    entry.id = QStringLiteral("id:a4ayc_80_OEAAAAAAAA%1").arg(m_entries.size() + 1);
    entry.rev = QStringLiteral("a1c10ce0dd78%1").arg(m_entries.size() + 1);
    m_entries.append(entry);
}

void FakeDropbox::addFolder(const QString &pathDisplay)
{
    Entry entry;
    entry.pathDisplay = pathDisplay;
    entry.folder = true;
    entry.id = QStringLiteral("id:folder%1").arg(m_entries.size() + 1);
    m_entries.append(entry);
}

HttpTestServer::Reply FakeDropbox::listFolder(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    bool ok = false;
    QString path = fakeDropboxRequestPath(request, &ok);
    if (!ok)
        return json(400, "Error in call to API function \"files/list_folder\": request body: "
                         "could not decode input as JSON");
    // The client's "/" for the root becomes the empty string that listPage() and
    // fakeDropboxParent() use for it.
    if (path == QLatin1String("/"))
        path.clear();
    return listPage(path, 0);
}

// The root always exists. Any other folder must be a folder entry with that path; a file at the
// path counts as not found. Only direct children are listed: entries whose parent, lowered, equals
// the folder.
HttpTestServer::Reply FakeDropbox::listPage(const QString &folder, int from) const
{
    const QString lower = fakeDropboxLower(folder);
    bool folderExists = lower.isEmpty();
    QList<const Entry *> inside;
    for (const Entry &entry : m_entries) {
        if (fakeDropboxLower(entry.pathDisplay) == lower && entry.folder)
            folderExists = true;
        if (fakeDropboxLower(fakeDropboxParent(entry.pathDisplay)) == lower)
            inside.append(&entry);
    }
    if (!folderExists)
        return json(409, "{\"error_summary\": \"path/not_found/..\", \"error\": {\".tag\": "
                         "\"path\", \"path\": {\".tag\": \"not_found\"}}}");
    // A pageSize of zero or below puts everything in one page. With five children and pageSize 2,
    // pages run [0,2), [2,4), [4,5), and has_more is false only on the last.
    const int to = pageSize > 0 ? qMin(inside.size(), from + pageSize) : inside.size();
    QJsonArray entries;
    for (int i = from; i < to; ++i)
        entries.append(fakeDropboxEntryObject(*inside.at(i)));
    // The cursor is the folder's display path, a newline and the index of the next page's first
    // entry, base64url-encoded; listContinue() decodes exactly this.
    const QString cursor = QString::fromLatin1(
        QByteArray(folder.toUtf8() + '\n' + QByteArray::number(to)).toBase64(QByteArray::Base64UrlEncoding));
    QJsonObject answer{ { QStringLiteral("entries"), entries },
                        { QStringLiteral("cursor"), cursor },
                        { QStringLiteral("has_more"), to < inside.size() } };
    return json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::listContinue(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QByteArray cursor = QByteArray::fromBase64(
        body.value(QStringLiteral("cursor")).toString().toLatin1(), QByteArray::Base64UrlEncoding);
    // A cursor that does not decode to text with a newline is answered with reset. lastIndexOf
    // splits at the final newline, so a folder name holding one still yields the right page index.
    const int newline = cursor.lastIndexOf('\n');
    if (newline < 0)
        return json(409, "{\"error_summary\": \"reset/..\", \"error\": {\".tag\": \"reset\"}}");
    return listPage(QString::fromUtf8(cursor.left(newline)), cursor.mid(newline + 1).toInt());
}

// Files and folders both match, first in list order. ok is not checked, so a bad body looks up the
// empty path and normally ends in not_found.
HttpTestServer::Reply FakeDropbox::metadata(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    bool ok = false;
    const QString path = fakeDropboxRequestPath(request, &ok);
    for (const Entry &entry : m_entries) {
        if (fakeDropboxLower(entry.pathDisplay) == fakeDropboxLower(path))
            return json(200, QJsonDocument(fakeDropboxEntryObject(entry)).toJson(QJsonDocument::Compact));
    }
    return json(409, "{\"error_summary\": \"path/not_found/..\", \"error\": {\".tag\": \"path\", "
                     "\"path\": {\".tag\": \"not_found\"}}}");
}

HttpTestServer::Reply FakeDropbox::account(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    QJsonObject name{ { QStringLiteral("given_name"), QStringLiteral("Franz") },
                      { QStringLiteral("surname"), QStringLiteral("Ferdinand") },
                      { QStringLiteral("familiar_name"), QStringLiteral("Franz") },
                      { QStringLiteral("display_name"), QStringLiteral("Franz Ferdinand (Personal)") },
                      { QStringLiteral("abbreviated_name"), QStringLiteral("FF") } };
    QJsonObject answer{ { QStringLiteral("account_id"), accountId },
                        { QStringLiteral("name"), name },
                        { QStringLiteral("email"), email },
                        { QStringLiteral("email_verified"), true },
                        { QStringLiteral("disabled"), false },
                        { QStringLiteral("country"), country },
                        { QStringLiteral("locale"), QStringLiteral("en") },
                        { QStringLiteral("referral_link"), QStringLiteral("https://db.tt/ZITNuhtI") },
                        { QStringLiteral("is_paired"), false },
                        { QStringLiteral("account_type"),
                          QJsonObject{ { QStringLiteral(".tag"), QStringLiteral("basic") } } } };
    return json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::spaceUsage(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    QJsonObject allocation{ { QStringLiteral(".tag"), QStringLiteral("individual") },
                            { QStringLiteral("allocated"), double(allocated) } };
    QJsonObject answer{ { QStringLiteral("used"), double(used) },
                        { QStringLiteral("allocation"), allocation } };
    return json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Linear search in list order; the first entry whose lowered path matches wins.
int FakeDropbox::indexOf(const QString &path) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (fakeDropboxLower(m_entries.at(i).pathDisplay) == fakeDropboxLower(path))
            return i;
    }
    return -1;
}

QByteArray FakeDropbox::content(const QString &path) const
{
    const int i = indexOf(path);
    return i < 0 ? QByteArray() : m_entries.at(i).content;
}

bool FakeDropbox::exists(const QString &path) const
{
    return indexOf(path) >= 0;
}

quint64 FakeDropbox::committedSize(const QString &path) const
{
    const int i = indexOf(path);
    return i < 0 ? 0 : m_entries.at(i).size;
}

// The size is taken from the bytes; the modification time is whatever addFile() defaults it to.
void FakeDropbox::addFile(const QString &pathDisplay, const QByteArray &content)
{
    addFile(pathDisplay, quint64(content.size()));
    m_entries.last().content = content;
}

// Any entry at the path, in any case, is replaced by a new one appended at the end with a fresh
// id, rev and the current time. sessionFinish() and upload() rely on m_entries.last() being this
// entry.
void FakeDropbox::commit(const QString &path, const QByteArray &bytes, quint64 size)
{
    const int i = indexOf(path);
    if (i >= 0)
        m_entries.removeAt(i);
    addFile(path, size, QDateTime::currentDateTimeUtc());
    m_entries.last().content = bytes;
}

namespace {

// The "arg" of a content request: one JSON text in the query.
QJsonObject fakeDropboxArg(const HttpTestServer::Request &request)
{
    // Without a '?', indexOf gives -1 and mid(0) parses the whole target as the query, which then
    // normally has no arg.
    const int question = request.target.indexOf('?');
    const QUrlQuery query(QString::fromLatin1(request.target.mid(question + 1)));
    const QString arg = query.queryItemValue(QStringLiteral("arg"), QUrl::FullyDecoded);
    return QJsonDocument::fromJson(arg.toUtf8()).object();
}

const char kFakeNotFound[] = "{\"error_summary\": \"path/not_found/..\", \"error\": {\".tag\": "
                             "\"path\", \"path\": {\".tag\": \"not_found\"}}}";

} // namespace

// The reply carries the removed entry's metadata. Removing a folder leaves the entries under it in
// place.
HttpTestServer::Reply FakeDropbox::remove(const HttpTestServer::Request &request)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    bool ok = false;
    const QString path = fakeDropboxRequestPath(request, &ok);
    const int i = indexOf(path);
    if (!ok || i < 0)
        return json(409, "{\"error_summary\": \"path_lookup/not_found/..\", \"error\": {\".tag\": "
                         "\"path_lookup\", \"path_lookup\": {\".tag\": \"not_found\"}}}");
    const QJsonObject object = fakeDropboxEntryObject(m_entries.at(i));
    m_entries.removeAt(i);
    return json(200, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::createFolder(const HttpTestServer::Request &request)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    bool ok = false;
    const QString path = fakeDropboxRequestPath(request, &ok);
    // A bad body or an existing file or folder at the path both give the folder conflict. The
    // parent folder is not checked.
    if (!ok || exists(path))
        return json(409, "{\"error_summary\": \"path/conflict/folder/..\", \"error\": {\".tag\": "
                         "\"path\", \"path\": {\".tag\": \"conflict\", \"conflict\": "
                         "{\".tag\": \"folder\"}}}}");
    addFolder(path);
    return json(200, QJsonDocument(QJsonObject{ { QStringLiteral("metadata"),
                                                  fakeDropboxEntryObject(m_entries.last()) } })
                         .toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::sharedLink(const HttpTestServer::Request &request, bool modify)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    bool ok = false;
    const QString path = fakeDropboxRequestPath(request, &ok);
    // ok is not checked; a body without a path looks up the empty path and normally gets
    // not_found.
    if (!exists(path))
        return json(409, kFakeNotFound);
    const QString lower = fakeDropboxLower(path);
    if (!modify && m_sharedLinks.contains(lower))
        return json(409, "{\"error_summary\": \"shared_link_already_exists/..\", \"error\": "
                         "{\".tag\": \"shared_link_already_exists\"}}");
    if (modify && !m_sharedLinks.contains(lower))
        return json(409, "{\"error_summary\": \"shared_link_not_found/..\", \"error\": "
                         "{\".tag\": \"shared_link_not_found\"}}");
    // The first link is numbered by map size plus one, with the file's last path segment. The
    // "&modified=1" mark goes only into the reply, not into the stored link, so later calls start
    // from the plain URL again.
    QString url = m_sharedLinks.value(lower);
    if (url.isEmpty()) {
        url = QStringLiteral("https://www.dropbox.com/s/%1/%2?dl=0")
                  .arg(m_sharedLinks.size() + 1)
                  .arg(path.section(QLatin1Char('/'), -1));
        m_sharedLinks.insert(lower, url);
    }
    if (modify)
        url += QStringLiteral("&modified=1");
    QJsonObject answer{ { QStringLiteral(".tag"), QStringLiteral("file") },
                        { QStringLiteral("url"), url },
                        { QStringLiteral("name"), path.section(QLatin1Char('/'), -1) },
                        { QStringLiteral("path_lower"), lower } };
    return json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::revisions(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    bool ok = false;
    const QString path = fakeDropboxRequestPath(request, &ok);
    const int i = indexOf(path);
    if (i < 0)
        return json(409, kFakeNotFound);
    // Two revisions come back: the current entry, and a copy with "0" appended to its rev and its
    // time one day earlier.
    Entry older = m_entries.at(i);
    older.rev += QStringLiteral("0");
    older.modified = older.modified.addDays(-1);
    QJsonArray entries{ fakeDropboxEntryObject(m_entries.at(i)), fakeDropboxEntryObject(older) };
    QJsonObject answer{ { QStringLiteral("is_deleted"), false },
                        { QStringLiteral("entries"), entries } };
    return json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::sessionStart(const HttpTestServer::Request &request)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    // The start request's body counts as the session's first bytes. Its size is always tracked,
    // but the bytes themselves only when keepContent is set.
    const QString id = QStringLiteral("pid_upload_session:%1").arg(++m_sessionCount);
    Session &session = m_sessions[id];
    session.size = quint64(request.body.size());
    if (keepContent)
        session.bytes = request.body;
    return json(200, QJsonDocument(QJsonObject{ { QStringLiteral("session_id"), id } })
                         .toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::sessionAppend(const HttpTestServer::Request &request)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    const QJsonObject cursor = fakeDropboxArg(request).value(QStringLiteral("cursor")).toObject();
    const QString id = cursor.value(QStringLiteral("session_id")).toString();
    if (!m_sessions.contains(id))
        return json(409, "{\"error_summary\": \"not_found/..\", \"error\": {\".tag\": \"not_found\"}}");
    Session &session = m_sessions[id];
    // The offset must equal the bytes received so far. After a start with 10 bytes, an append at
    // offset 10 grows the session to 10 plus the body, while one at offset 5 gets incorrect_offset
    // with correct_offset 10 and changes nothing.
    const quint64 offset = quint64(cursor.value(QStringLiteral("offset")).toDouble());
    if (offset != session.size)
        return json(409, QByteArray("{\"error_summary\": \"incorrect_offset/..\", \"error\": "
                                    "{\".tag\": \"incorrect_offset\", \"correct_offset\": ")
                             + QByteArray::number(session.size) + "}}");
    session.size += quint64(request.body.size());
    if (keepContent)
        session.bytes += request.body;
    return json(200, "null");
}

HttpTestServer::Reply FakeDropbox::sessionFinish(const HttpTestServer::Request &request)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    const QJsonObject arg = fakeDropboxArg(request);
    const QJsonObject cursor = arg.value(QStringLiteral("cursor")).toObject();
    const QString id = cursor.value(QStringLiteral("session_id")).toString();
    if (!m_sessions.contains(id))
        return json(409, "{\"error_summary\": \"lookup_failed/not_found/..\", \"error\": "
                         "{\".tag\": \"lookup_failed\"}}");
    // The session is copied and removed only after the offset check passes, so a finish with the
    // wrong offset leaves the session open to be retried.
    Session session = m_sessions.value(id);
    const quint64 offset = quint64(cursor.value(QStringLiteral("offset")).toDouble());
    if (offset != session.size)
        return json(409, QByteArray("{\"error_summary\": \"lookup_failed/incorrect_offset/..\", "
                                    "\"error\": {\".tag\": \"lookup_failed\", \"lookup_failed\": "
                                    "{\".tag\": \"incorrect_offset\", \"correct_offset\": ")
                             + QByteArray::number(session.size) + "}}}");
    m_sessions.remove(id);
    session.size += quint64(request.body.size());
    if (keepContent)
        session.bytes += request.body;
    // The commit path is taken as given. When keepContent is off, the stored content is empty
    // while the size still counts every byte sent.
    const QString path = arg.value(QStringLiteral("commit")).toObject().value(QStringLiteral("path")).toString();
    commit(path, session.bytes, session.size);
    return json(200, QJsonDocument(fakeDropboxEntryObject(m_entries.last())).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::upload(const HttpTestServer::Request &request)
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    // A single-request upload; as with sessions, the size comes from the body even when its bytes
    // are not kept.
    const QString path = fakeDropboxArg(request).value(QStringLiteral("path")).toString();
    commit(path, keepContent ? request.body : QByteArray(), quint64(request.body.size()));
    return json(200, QJsonDocument(fakeDropboxEntryObject(m_entries.last())).toJson(QJsonDocument::Compact));
}

HttpTestServer::Reply FakeDropbox::download(const HttpTestServer::Request &request) const
{
    HttpTestServer::Reply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    const QString path = fakeDropboxArg(request).value(QStringLiteral("path")).toString();
    const int i = indexOf(path);
    // Folders are refused like missing paths. The metadata travels in the Dropbox-API-Result
    // header, and the body is the stored content, empty when uploads did not keep it.
    if (i < 0 || m_entries.at(i).folder)
        return json(409, kFakeNotFound);
    HttpTestServer::Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = m_entries.at(i).content;
    reply.headers.append(qMakePair(QByteArray("Dropbox-API-Result"),
                                   QJsonDocument(fakeDropboxEntryObject(m_entries.at(i)))
                                       .toJson(QJsonDocument::Compact)));
    reply.chunkSize = downloadChunkSize;
    reply.chunkPauseMs = downloadChunkPauseMs;
    // A negative downloadCutAfter, or one at or past the body size, sends the whole body. With a
    // 100-byte body and downloadCutAfter 40, cutShortBy is 60, so the transfer stops 40 bytes in.
    if (downloadCutAfter >= 0 && downloadCutAfter < reply.body.size())
        reply.cutShortBy = reply.body.size() - downloadCutAfter;
    return reply;
}
