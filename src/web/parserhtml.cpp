#include "parserhtml.h"

#include "pieceengine.h"
#include "weblog.h"
#include "webrules.h"

#include <QUrl>
#include <QWebEngineSettings>

namespace {

QMap<QString, QString> rowOf(const QVariant &value)
{
    QMap<QString, QString> row;
    if (value.type() != QVariant::Map)
        return row;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        row.insert(it.key(), it.value().toString());
    return row;
}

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

void ParserHtmlApi::setRequest(const QVariant &value)
{
    qCDebug(lcWeb) << "setRequest, request type" << m_parser->m_type;
    if (m_parser->m_type == RequestSearch) {
        QList<QMap<QString, QString>> rows;
        if (value.type() == QVariant::List) {
            for (const QVariant &element : value.toList())
                rows.append(rowOf(element));
        }
        emit m_parser->finishParserCommon(rows);
    } else {
        emit m_parser->finishParserDetail(rowOf(value));
    }
}

QStringList ParserHtmlApi::getElements(int, int, const QString &, const QString &,
                                       const QString &)
{
    unsupported("getElements");
    return QStringList();
}
QStringList ParserHtmlApi::getElements(int id, int subId, const QString &tag,
                                       const QString &atr)
{
    return getElements(id, subId, tag, atr, QString());
}
QStringList ParserHtmlApi::getElements(int id, int subId, const QString &tag)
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
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

bool ParserHtmlPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    if (WebRules::isFetchable(url))
        return true;
    qCDebug(lcWeb) << "page parser navigation refused, scheme" << url.scheme();
    return false;
}

ParserHtml::ParserHtml(QObject *parent)
    : QObject(parent)
{
    m_api = new ParserHtmlApi(this);
    m_engine = std::make_unique<PieceEngine>(m_api);
    m_page = new ParserHtmlPage(this);
    connect(m_page, &QWebEnginePage::loadStarted, this, &ParserHtml::loadStart);
    connect(m_page, &QWebEnginePage::loadFinished, this, &ParserHtml::loadFinish);
}

ParserHtml::~ParserHtml() = default;

void ParserHtml::setPage(const QString &url, const scriptStruct &parser, int section, int piece)
{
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
    callScript(m_section, m_piece);
}

bool ParserHtml::callScript(int section, int piece)
{
    if (section < 0 || section >= m_parser.sections.size() || piece < 0
        || piece >= m_parser.sections.at(section).pieces.size())
        return false;
    const QString label = m_parser.sections.at(section).name + QStringLiteral(" piece ")
        + QString::number(piece);
    m_engine->run(m_parser.sections.at(section).pieces.at(piece), label, WebLimits::pieceRunMs);
    return true;
}
