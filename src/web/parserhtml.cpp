/*
 * Loads a page in a restricted web page and, once loading ends, runs the stored piece of a parser
 * in a PieceEngine whose interface object is ParserHtmlApi. The piece hands its result to
 * setRequest, which turns it into rows and emits one of the parser's two signals, chosen by the
 * type given to setType. setType must come before setPage, because setPage does nothing while the
 * type is still -1. loadFinish then runs the section and piece that setPage stored. The element
 * query methods only log and return empty values.
 */
#include "parserhtml.h"

#include "pieceengine.h"
#include "weblog.h"
#include "webrules.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QUrl>
#include <QWebEngineSettings>

namespace {

// One result row: an object's values as text; anything else an empty row.
QMap<QString, QString> rowOf(const QJSValue &value)
{
    // An array or any non-object gives an empty map rather than no row, so each array element in
    // setRequest still adds exactly one row and row positions match the array's indices.
    QMap<QString, QString> row;
    if (!value.isObject() || value.isArray())
        return row;
    QJSValueIterator it(value);
    while (it.hasNext()) {
        it.next();
        // Each value goes through QVariant to text, e.g. {title: "A", year: 1999} gives title "A"
        // and year "1999".
        row.insert(it.name(), it.value().toVariant().toString());
    }
    return row;
}

// Leaves a trace in the debug log of which element query a piece called, since the caller only
// sees an empty result.
void unsupported(const char *method)
{
    qCDebug(lcWeb) << "qt5 not support" << method;
}

} // namespace

ParserHtmlApi::ParserHtmlApi(ParserHtml *parser)
    : QObject(parser)
    , m_parser(parser)
{
}

void ParserHtmlApi::setRequest(const QJSValue &value)
{
    qCDebug(lcWeb) << "setRequest, request type" << m_parser->m_type;
    // A search expects an array of rows; any other type expects one object. A search value that is
    // not an array still emits, with an empty list.
    if (m_parser->m_type == RequestSearch) {
        QList<QMap<QString, QString>> rows;
        if (value.isArray()) {
            // The rows arrive as plain data, read in the piece's helper
            // within its limit: a sparse array that claims billions of rows
            // ends that helper there, never reaching this.
            const quint32 length = value.property(QStringLiteral("length")).toUInt();
            // Holes in the array read as undefined and become empty rows.
            for (quint32 i = 0; i < length; ++i)
                rows.append(rowOf(value.property(i)));
        }
        emit m_parser->finishParserCommon(rows);
    } else {
        emit m_parser->finishParserDetail(rowOf(value));
    }
}

QJSValue ParserHtmlApi::getElements(int, int, const QString &, const QString &, const QString &)
{
    unsupported("getElements");
    // A real (empty) array, as the pieces expect.
    QJSEngine *engine = qjsEngine(this);
    // qjsEngine finds the engine that wrapped this object; without one the caller gets an
    // undefined value instead of an array.
    return engine ? engine->newArray(0) : QJSValue();
}
QJSValue ParserHtmlApi::getElements(int id, int subId, const QString &tag, const QString &atr)
{
    // The shorter overloads forward with empty strings for the parameters they lack, so all
    // queries end in one of the five-parameter forms.
    return getElements(id, subId, tag, atr, QString());
}
QJSValue ParserHtmlApi::getElements(int id, int subId, const QString &tag)
{
    return getElements(id, subId, tag, QString(), QString());
}
QString ParserHtmlApi::getAtribute(int, int, const QString &, const QString &)
{
    unsupported("getAtribute");
    return QString();
}
int ParserHtmlApi::findAllElements(const QString &, const QString &, const QString &)
{
    unsupported("findAllElements");
    return 0;
}
int ParserHtmlApi::findAllElements(const QString &tag, const QString &atr)
{
    return findAllElements(tag, atr, QString());
}
int ParserHtmlApi::findAllElements(const QString &tag)
{
    return findAllElements(tag, QString(), QString());
}
int ParserHtmlApi::findAllElements(int, int, const QString &, const QString &, const QString &)
{
    unsupported("findAllElements");
    return 0;
}
int ParserHtmlApi::findAllElements(int id, int subId, const QString &tag, const QString &atr)
{
    return findAllElements(id, subId, tag, atr, QString());
}
int ParserHtmlApi::findAllElements(int id, int subId, const QString &tag)
{
    return findAllElements(id, subId, tag, QString(), QString());
}
void ParserHtmlApi::arrRemoveLast()
{
    unsupported("arrRemoveLast");
}

ParserHtmlPage::ParserHtmlPage(QObject *parent)
    : CWebPage(parent)
{
    // Set before any load, so the first page already runs under these limits.
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

bool ParserHtmlPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    // Applies to every navigation of this page, including redirects and those its own scripts
    // start.
    if (WebRules::isFetchable(url))
        return true;
    qCDebug(lcWeb) << "page parser navigation refused, scheme" << url.scheme();
    return false;
}

ParserHtml::ParserHtml(QObject *parent)
    : QObject(parent)
{
    // m_api must exist before m_engine, whose constructor reads its meta-object. As a child it is
    // deleted only after the members, so it outlives m_engine as PieceEngine requires.
    m_api = new ParserHtmlApi(this);
    m_engine = std::make_unique<PieceEngine>(m_api);
    m_page = new ParserHtmlPage(this);
    connect(m_page, &QWebEnginePage::loadStarted, this, &ParserHtml::loadStart);
    connect(m_page, &QWebEnginePage::loadFinished, this, &ParserHtml::loadFinish);
}

ParserHtml::~ParserHtml() = default;

void ParserHtml::setPage(const QString &url, const scriptStruct &parser, int section, int piece)
{
    // -1 means setType has not been called yet.
    if (m_type == -1)
        return;
    m_parser = parser;
    m_section = section;
    m_piece = piece;
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    if (!WebRules::isFetchable(address)) {
        qCDebug(lcWeb) << "page parser address refused, scheme" << address.scheme();
        return;
    }
    qCDebug(lcWeb).noquote() << "page parser load" << WebRules::logAddress(address);
    m_page->load(address);
}

void ParserHtml::loadStart()
{
    qCDebug(lcWeb) << "start";
}

void ParserHtml::loadFinish(bool ok)
{
    qCDebug(lcWeb) << "finish:" << ok;
    // Runs on each loadFinished, whether or not the load succeeded, including loads the page
    // starts itself, each time with the section and piece stored by setPage.
    callScript(m_section, m_piece);
}

bool ParserHtml::callScript(int section, int piece)
{
    // An out-of-range section or piece runs nothing and returns false.
    if (section < 0 || section >= m_parser.sections.size() || piece < 0
        || piece >= m_parser.sections.at(section).pieces.size())
        return false;
    // The label only names the piece in the log, e.g. section "main" and piece 2 give "main piece
    // 2".
    const QString label
        = m_parser.sections.at(section).name + QStringLiteral(" piece ") + QString::number(piece);
    m_engine->run(m_parser.sections.at(section).pieces.at(piece), label, WebLimits::pieceRunMs);
    return true;
}
