/*
 * Hosts parser scripts: construct builds the piece engine, its interface object, three network
 * managers, the two reply timers and the XML and page parsers. readParser checks a parser file's
 * bytes to their end, and setScript with initData indexes its sections by name, runs "Init" piece
 * 0 and hands "ParserXml" to the XML parser. Each search step picks a fixed piece of the chosen
 * section by operation name. The pieces then call back into the declaration setters that close the
 * file, and those fill the state later steps read. Only the reply held in m_searchReply is
 * handled; any other finished reply is deleted unread.
 */
#include "script.h"

#include "cappsettings.h"
#include "imagehelpers.h"
#include "parserhtml.h"
#include "pieceengine.h"
#include "scriptapi.h"
#include "statictranslate.h"
#include "weblog.h"
#include "webrules.h"
#include "xmlsaxhandler.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// readParser checks both before reading any other field, so a file of another format version is
// refused rather than read differently.
constexpr qint32 kParserMagic = 0x00707273;
constexpr qint32 kParserFormat = 2;
// Pieces that call back into the host (setTypeOperation from a piece)
// nest; past this depth a step runs nothing.
constexpr int kMaxRunDepth = 8;
// A namespace-level counter, so nesting is counted across every Script in the process, not per
// host.
int g_runDepth = 0;

// A reply body as the pieces read it: UTF-8 up to the first NUL.

// Why a finished reply cannot be used, or an empty text.

} // namespace

Script::Script(CDataFile *file, QObject *parent)
    : QObject(parent)
    , m_data(file)
{
    // The page parser exists only here; hosts from the other constructor leave m_html null, and
    // setNameAndCode then skips setPage.
    construct(true);
}

Script::Script(QObject *)
    : QObject(nullptr)
{
    // The parent argument is ignored: this host has no Qt parent and must be owned by its creator.
    construct(false);
}

Script::~Script() = default;

void Script::construct(bool withPageParser)
{
    // The interface object is made before the engine because the engine is built over it.
    m_api = new ScriptApi(this);
    m_engine = std::make_unique<PieceEngine>(m_api);
    m_manager = new QNetworkAccessManager(this);
    m_manager2 = new QNetworkAccessManager(this);
    m_downloads = new QNetworkAccessManager(this);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        QNetworkReply *reply = m_searchReply;
        if (!reply)
            return;
        m_searchReply = nullptr; // its finish is dropped unread
        // Clearing the pending flag as well makes a later addWebAbort a no-op for this search.
        m_pending = false;
        reply->abort();
        searchFailed(QStringLiteral("no reply in time"));
    });
    m_detailTimer = new QTimer(this);
    m_detailTimer->setSingleShot(true);
    connect(m_detailTimer, &QTimer::timeout, this, [this] {
        QNetworkReply *reply = m_detailReply;
        if (!reply)
            return;
        m_detailReply = nullptr; // its finish is dropped unread
        // Unlike the search timeout, this one leaves m_pending alone.
        reply->abort();
        failDetail(QStringLiteral("no reply in time"));
    });
    // Item links are matched against this default site until setColnectBaseUrl replaces it.
    m_colnectBaseUrl = CAppSettings::defaultColnectUrl();
    m_xml = std::make_unique<XmlSaxHandler>();
    connect(m_xml.get(), &XmlSaxHandler::finishParserCommon, this, &Script::finishParserCommon);
    connect(m_xml.get(), &XmlSaxHandler::finishParserDetail, this, &Script::finishParserDetail);
    if (withPageParser) {
        m_html = std::make_unique<ParserHtml>();
        connect(m_html.get(), &ParserHtml::finishParserCommon, this, &Script::finishParserCommon);
        connect(m_html.get(), &ParserHtml::finishParserDetail, this, &Script::finishParserDetail);
    }
}

QStringList Script::interfaceNames() const
{
    return m_engine->interfaceNames();
}

scriptStruct Script::readParser(const QByteArray &bytes, bool *readable)
{
    if (readable)
        *readable = false;
    const scriptStruct empty;
    QDataStream in(bytes);
    // Fixing the stream version fixes how QString and the integers are encoded, so the same bytes
    // always read the same way.
    in.setVersion(12);
    qint32 magic = 0;
    qint32 format = 0;
    in >> magic;
    if (magic != kParserMagic)
        return empty;
    in >> format;
    if (format != kParserFormat)
        return empty;
    scriptStruct parser;
    qint32 count = 0;
    in >> parser.version >> parser.name >> count;
    // A negative section count is refused here, before the loop could read it.
    if (in.status() != QDataStream::Ok || count < 0)
        return empty;
    const qint64 size = bytes.size();
    for (qint32 i = 0; i < count; ++i) {
        // A section needs at least its name's length and its piece count.
        if (size - in.device()->pos() < 8)
            return empty;
        scrLangLevel section;
        quint32 pieces = 0;
        in >> section.name >> pieces;
        // Every piece takes at least its four-byte length.
        if (in.status() != QDataStream::Ok
            || pieces > quint64(size - in.device()->pos()) / 4)
            return empty;
        section.pieces.reserve(int(pieces));
        for (quint32 k = 0; k < pieces; ++k) {
            QString piece;
            in >> piece;
            section.pieces.append(piece);
        }
        if (in.status() != QDataStream::Ok)
            return empty;
        parser.sections.append(section);
    }
    // Nothing follows the last section: bytes left over mean a file that is
    // not what it claims to be.
    if (!in.atEnd())
        return empty;
    if (readable)
        *readable = true;
    return parser;
}

scriptStruct Script::loadParsers(QString dir)
{
    if (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const scriptStruct empty;
    if (!QDir(dir).exists())
        return empty;
    const QStringList entries = QDir(dir).entryList(QStringList { QStringLiteral("parser.prs") },
                                                    QDir::NoFilter, QDir::NoSort);
    if (entries.isEmpty())
        return empty;
    QFile file(dir + QLatin1Char('/') + entries.first());
    if (!file.open(QIODevice::ReadOnly))
        return empty;
    bool readable = false;
    scriptStruct parser = readParser(file.readAll(), &readable);
    if (!readable)
        return empty;
    parser.fileName = entries.first();
    return parser;
}

void Script::setScript(const scriptStruct &parser)
{
    m_parser = parser;
    initData();
}

void Script::initData()
{
    m_sectionIndex.clear();
    // QMap::insert overwrites, so with duplicate section names the last one wins.
    for (int i = 0; i < m_parser.sections.size(); ++i)
        m_sectionIndex.insert(m_parser.sections.at(i).name, i);
    // The index must be complete before "Init" runs, since its piece may call setTypeOperation,
    // which looks sections up by name.
    runPiece(QStringLiteral("Init"), 0);
    const int xml = sectionOf(QStringLiteral("ParserXml"));
    if (xml >= 0)
        m_xml->setScript(m_parser, xml);
}

int Script::sectionOf(const QString &name) const
{
    // A name the parser lacks runs nothing (not the first section's piece).
    return m_sectionIndex.value(name, -1);
}

bool Script::runPiece(const QString &section, int piece)
{
    const int index = sectionOf(section);
    return index >= 0 && callScript(index, piece);
}

bool Script::callScript(int section, int piece)
{
    if (section < 0 || section >= m_parser.sections.size() || piece < 0
        || piece >= m_parser.sections.at(section).pieces.size())
        return false;
    // At the limit the piece is skipped yet true is returned, so callers treat it as run.
    if (g_runDepth >= kMaxRunDepth) {
        qCDebug(lcWeb) << "Script error: pieces nested too deep";
        return true;
    }
    ++g_runDepth;
    const QString label
        = m_parser.sections.at(section).name + QStringLiteral(" piece ") + QString::number(piece);
    m_engine->run(m_parser.sections.at(section).pieces.at(piece), label, WebLimits::pieceRunMs);
    --g_runDepth;
    return true;
}

QJSValue Script::addScript(const QString &path)
{
    return m_engine->evaluateFile(path, WebLimits::pieceRunMs);
}

void Script::setTypeOperation(const QString &type)
{
    if (!m_sectionIndex.contains(type)) {
        // "ERROR" is the marker setNameAndCode checks to stop before any request is made.
        m_operation = QStringLiteral("ERROR");
        return;
    }
    m_operation = type;
    runPiece(type, 0);
}

void Script::setNameAndCode(const QString &name, const QString &code, const QString &parser,
                            const QString &category, const QString &language)
{
    m_import = false;
    m_abort = false;
    // Without an "Init" section no parser is loaded, so the search stops here with the flags
    // already reset.
    if (!m_sectionIndex.contains(QStringLiteral("Init")))
        return;
    m_searchName = name;
    m_searchCode = code;
    m_language = language;
    m_parserName = parser;
    m_category = category;
    setTypeOperation(parser);
    if (m_operation == QLatin1String("ERROR"))
        return;
    // Amazon: without a code, piece 1 searches by name; with a code, piece 2 looks it up as an
    // ISBN.
    if (m_operation == QLatin1String("Amazon")) {
        if (code.isEmpty()) {
            runPiece(m_operation, 1);
        } else {
            m_idType = QStringLiteral("ISBN");
            m_itemId = code;
            runPiece(m_operation, 2);
        }
    } else if (m_operation == QLatin1String("Colnect")) {
        runPiece(m_operation, 1);
    } else {
        // For other parsers the code stands in for a missing name, piece 2 sets the request, and
        // the page parser with piece 3 does the search; sendSearch is not reached.
        if (name.isEmpty() && !code.isEmpty())
            m_searchName = code;
        runPiece(m_operation, 2);
        if (m_html) {
            m_html->setType(RequestSearch);
            m_html->setPage(m_searchRequest, m_parser, sectionOf(m_operation), 3);
        }
        return;
    }
    sendSearch();
}

void Script::sendSearch()
{
    if (m_searchRequest.isEmpty())
        return;
    // Clearing m_searchReply before abort means the finished signal that abort emits meets a reply
    // that is no longer pending and is deleted unread.
    if (m_searchReply) {
        QNetworkReply *old = m_searchReply;
        m_searchReply = nullptr; // replaced: its finish is dropped unread
        old->abort();
    }
    QNetworkReply *reply
        = WebRules::get(m_manager, QUrl::fromEncoded(m_searchRequest.toUtf8(), QUrl::TolerantMode));
    if (!reply)
        return;
    m_searchReply = reply;
    m_pending = true;
    // Starting the timer again gives each new request a full listWaitMs, whatever an earlier
    // request had left.
    m_searchTimer->start(WebLimits::listWaitMs);
    WebRules::limitBody(reply, replyByteLimit());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_searchReply) {
            reply->deleteLater(); // replaced or aborted: dropped unread
            return;
        }
        onFinishedSearchRec(reply);
    });
}

qint64 Script::replyByteLimit() const
{
    // Amazon replies are XML and get their own limit; every other operation gets the page limit.
    return m_operation == QLatin1String("Amazon") ? WebLimits::xmlReplyBytes
                                                  : WebLimits::pageReplyBytes;
}

void Script::addWebAbort()
{
    if (!m_pending)
        return;
    m_pending = false;
    QNetworkReply *reply = m_searchReply;
    m_searchReply = nullptr;
    // Stopping the timer keeps a user's abort from later being reported as a timeout failure.
    m_searchTimer->stop();
    if (reply)
        reply->abort();
}

QString Script::getParserSel(const QString &parser)
{
    if (!m_sectionIndex.contains(QStringLiteral("Init")))
        return QString();
    // The pieces fill m_selection through setParserSel; "Colnect" runs no piece, so its selection
    // stays as earlier steps set it.
    if (parser == QLatin1String("Amazon"))
        runPiece(parser, 3);
    else if (parser != QLatin1String("Colnect"))
        runPiece(parser, 1);
    return m_selection;
}

QStringList Script::getParserSelList(const QString &parser, const QString &category)
{
    if (!m_sectionIndex.contains(QStringLiteral("Init")))
        return QStringList();
    m_category = category;
    if (parser == QLatin1String("Amazon"))
        runPiece(parser, 3);
    else if (parser == QLatin1String("Colnect"))
        runPiece(parser, 4);
    return m_listFields;
}

void Script::setLang(const QString &lang)
{
    qCDebug(lcWeb) << "setLang:" << lang;
    m_language = lang;
    if (!m_category.isEmpty() && m_operation == QLatin1String("Colnect"))
        setFieldsColnect(m_category);
}

// --- declarations ----------------------------------------------------------

void Script::setRequest(const QString &url, const QString &url2, const QString &url3)
{
    // The search address, the item page prefix and the detail prefix, in that order; pieces set
    // them for the steps that follow.
    m_searchRequest = url;
    m_itemPagePrefix = url2;
    m_detailPrefix = url3;
}

void Script::setParserSel(const QStringList &data)
{
    m_selection.clear();
    m_listFields = data;
    // Example: data {"a","b"} gives "NEW_SCRIPT;a;b;".
    m_selection = QStringLiteral("NEW_SCRIPT;");
    for (const QString &entry : data)
        m_selection += entry + QLatin1Char(';');
    if (m_operation == QLatin1String("Colnect")) {
        for (const QString &key : qAsConst(m_extraKeys)) {
            // Searching for ";key;" matches whole entries only, so an extra key "b" is not added
            // when "ab" is already there.
            if (!m_selection.contains(QLatin1Char(';') + key + QLatin1Char(';')))
                m_selection += key + QLatin1Char(';');
        }
    }
    qCDebug(lcWeb) << "Parser Sel:" << m_selection;
}

void Script::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    const QVariantMap list = listLang.toMap();
    m_langList = list.keys();
    // m_langMap is not cleared, so codes from earlier calls stay while m_langList is replaced.
    for (auto it = list.cbegin(); it != list.cend(); ++it)
        m_langMap.insert(it.key(), it.value().toString());
    const QVariantMap first = firstLang.toMap();
    // The first language is put at the front only when it is a one-entry map; it can then also
    // appear again in the list.
    if (!firstLang.isNull() && first.size() == 1) {
        m_langList.prepend(first.firstKey());
        m_langMap.insert(first.firstKey(), first.first().toString());
    }
}

void Script::setParserIndex(const QVariant &listIndex)
{
    m_catList.clear();
    m_catMap.clear();
    const QVariantMap map = listIndex.toMap();
    // QVariantMap keys come sorted, so categories are listed in key order, not in the order the
    // piece gave them.
    m_catList = map.keys();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_catMap.insert(it.key(), it.value().toString());
}

QString Script::langCodeValue()
{
    // operator[] adds an empty entry for an unknown language and returns an empty code.
    return m_langMap[m_language];
}

QString Script::catNameValue()
{
    return m_catMap[m_category];
}

QVariant Script::detailDataValue() const
{
    QVariantMap map;
    for (auto it = m_detailData.cbegin(); it != m_detailData.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void Script::setDetailDataValue(const QVariant &value)
{
    // A null value keeps the current detail data; any other value replaces it whole, each value
    // turned into a string.
    if (value.isNull())
        return;
    m_detailData.clear();
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_detailData.insert(it.key(), it.value().toString());
}

QString Script::escapedBase64(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes.toBase64());
    // None of the escapes contains a character replaced later, so order doesn't matter; e.g.
    // "ab+/=" becomes "ab%2B%2F%3D".
    text.replace(QLatin1Char('+'), QLatin1String("%2B"));
    text.replace(QLatin1Char('='), QLatin1String("%3D"));
    text.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return text;
}

int calcDecimalSpaces(int n)
{
    // Counts divisions by ten until n/100 is at most 1: n=100 gives 0, n=101 gives 1, n=5000 gives
    // 2 (50, 5, 0.5).
    double x = n / 100.0;
    int count = 0;
    while (x > 1) {
        x /= 10;
        ++count;
    }
    return count;
}
