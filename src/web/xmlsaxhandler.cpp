/*
 * Reads one XML reply through Qt's SAX reader and lets parser pieces pick its values. setData
 * resets the per-reply state and starts the reader. The reader then calls startElement, characters
 * and endElement. characters runs the search or detail piece through the engine. The piece reads
 * the open-element stack and writes values through XmlSaxHandlerApi, which reaches into the
 * handler's private fields. One reply clock, shared by callScript and characters, caps all piece
 * runs of a reply together, and endDocument hands the gathered rows on.
 */
#include "xmlsaxhandler.h"

#include "pieceengine.h"
#include "weblog.h"
#include "webrules.h"

#include <QHash>
#include <QtGlobal>

QT_WARNING_DISABLE_DEPRECATED

XmlSaxHandlerApi::XmlSaxHandlerApi(XmlSaxHandler *handler)
    : QObject(handler)
    , m_handler(handler)
{
}

QString XmlSaxHandlerApi::nameXml(int index)
{
    // Index 0 is the innermost open element and 1 its parent: with the stack [root, Items, Item],
    // index 1 gives at = 3 - 1 - 1 = 1, so "Items". A negative index, or one past the depth, gives
    // an empty string.
    const int at = m_handler->m_stack.size() - 1 - index;
    if (index < 0 || at < 0)
        return QString();
    return m_handler->m_stack.at(at).first;
}

QString XmlSaxHandlerApi::attrXmlValue(int index, const QString &attr)
{
    const int at = m_handler->m_stack.size() - 1 - index;
    if (index < 0 || at < 0)
        return QString();
    // An attribute the element lacks reads as an empty string.
    return m_handler->m_stack.at(at).second.value(attr);
}

void XmlSaxHandlerApi::addData(const QString &key, const QString &data)
{
    // A key given twice within one row keeps the later value.
    m_handler->m_row.insert(key, data);
}

void XmlSaxHandlerApi::setBlockItem(const QString &block)
{
    m_handler->m_blockItem = block;
}

bool XmlSaxHandlerApi::isIsbn()
{
    // With no reference ISBN set, every item counts as a match. endDocument clears it, so a
    // reference holds for one reply only.
    return m_handler->m_referenceIsbn.isEmpty()
        || m_handler->m_currentIsbn == m_handler->m_referenceIsbn;
}

void XmlSaxHandlerApi::setCurrentIsbn(const QString &isbn)
{
    m_handler->m_currentIsbn = isbn;
}

void XmlSaxHandlerApi::scriptLog(const QVariant &str)
{
    qCDebug(lcWeb).noquote() << "Log:" << str.toString();
}

QString XmlSaxHandlerApi::currentData() const
{
    // Only the latest chunk the reader reported, which need not be a whole text node.
    return m_handler->m_currentText;
}

XmlSaxHandler::XmlSaxHandler(QObject *parent)
    : QObject(parent)
{
    // The api is a QObject child of the handler. The engine, a member, is destroyed before the
    // QObject base deletes that child.
    m_api = new XmlSaxHandlerApi(this);
    m_engine = std::make_unique<PieceEngine>(m_api);
    // The declaration and DTD handlers must be set so that entity declarations reach the overrides
    // below and end the read.
    m_reader.setContentHandler(this);
    m_reader.setErrorHandler(this);
    m_reader.setDeclHandler(this);
    m_reader.setDTDHandler(this);
}

XmlSaxHandler::~XmlSaxHandler() = default;

void XmlSaxHandler::setScript(const scriptStruct &parser, int section)
{
    m_parser = parser;
    m_section = section;
}

bool XmlSaxHandler::setData(const QByteArray &data, REQUEST_TYPE type)
{
    // m_section stays -1 until setScript, so nothing is parsed before it.
    if (m_section == -1)
        return false;
    m_rows.clear();
    m_row.clear();
    // A reply that stopped at a fatal error left its elements open; they are
    // not this reply's.
    m_stack.clear();
    m_type = type;
    m_budgetSpent = false;
    m_refusal.clear();
    // Restarted for each reply; callScript and characters measure the shared budget from here.
    m_replyClock.start();
    QXmlInputSource source;
    source.setData(data);
    const bool parsed = m_reader.parse(&source, false);
    if (m_budgetSpent)
        qCDebug(lcWeb) << "Script error: ParserXml ran out of its time for this reply";
    else if (!m_refusal.isEmpty())
        qCDebug(lcWeb).noquote() << "XML reply refused:" << m_refusal;
    // True only when the reader got through and no piece run was denied for time.
    return parsed && !m_budgetSpent;
}

bool XmlSaxHandler::callScript(int section, int piece)
{
    if (section < 0 || section >= m_parser.sections.size() || piece < 0
        || piece >= m_parser.sections.at(section).pieces.size())
        return false;
    // Each run gets the smaller of its own limit and what is left of the budget. With 4000 and
    // 10000 ms and 8500 ms spent, the limit is 1500. With 10000 or more spent, the limit is 0 or
    // less: nothing runs and the budget is marked spent. The result is false only for an
    // out-of-range section or piece.
    int limit = WebLimits::pieceRunMs;
    if (m_replyClock.isValid())
        limit = int(qMin<qint64>(limit, WebLimits::xmlReplyBudgetMs - m_replyClock.elapsed()));
    if (limit <= 0) {
        m_budgetSpent = true;
        return true;
    }
    const QString label
        = m_parser.sections.at(section).name + QStringLiteral(" piece ") + QString::number(piece);
    m_engine->run(m_parser.sections.at(section).pieces.at(piece), label, limit);
    return true;
}

QJSValue XmlSaxHandler::addScript(const QString &path)
{
    // A file runs under the per-piece limit alone, outside any reply's budget.
    return m_engine->evaluateFile(path, WebLimits::pieceRunMs);
}

bool XmlSaxHandler::startElement(const QString &, const QString &, const QString &qName,
                                 const QXmlAttributes &atts)
{
    // Refused before the reader goes one level deeper.
    if (m_stack.size() >= maxDepth) {
        m_refusal = QStringLiteral("nested deeper than ") + QString::number(maxDepth);
        return false;
    }
    // Each attribute is keyed by its local name and valued by the attribute
    // whose qualified name is that local name: a prefixed attribute reads as
    // empty unless an unprefixed one of the same name is there. Read by
    // index, with a table only when a prefix makes one needed.
    QMap<QString, QString> attributes;
    QHash<QString, QString> byQName;
    const int count = atts.count();
    for (int i = 0; i < count; ++i) {
        const QString local = atts.localName(i);
        const QString qualified = atts.qName(i);
        if (qualified == local) {
            attributes.insert(local, atts.value(i));
            continue;
        }
        if (byQName.isEmpty()) {
            for (int k = 0; k < count; ++k)
                byQName.insert(atts.qName(k), atts.value(k));
        }
        // For x:a="2" beside a="1", "a" reads "1". A lone x:b="3" gives "b" an empty value.
        attributes.insert(local, byQName.value(local));
    }
    // Kept under its qualified name, which is what nameXml gives the pieces.
    m_stack.append(qMakePair(qName, attributes));
    return true;
}

bool XmlSaxHandler::endElement(const QString &, const QString &, const QString &qName)
{
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    // Matched by qualified name. A detail reply never splits rows.
    if (m_type == RequestSearch && qName == QLatin1String("Item")) {
        m_rows.append(m_row);
        m_row.clear();
    }
    return true;
}

bool XmlSaxHandler::characters(const QString &ch)
{
    m_currentText = ch;
    // callScript's result is not checked: a piece index the section lacks just runs nothing.
    callScript(m_section, m_type == RequestSearch ? 0 : 1);
    // Checked after the run too, so a run that used the last of the budget still ends the parse.
    if (m_replyClock.isValid() && m_replyClock.elapsed() >= WebLimits::xmlReplyBudgetMs)
        m_budgetSpent = true;
    // False ends the parse: the reply has had its time.
    return !m_budgetSpent;
}

bool XmlSaxHandler::fatalError(const QXmlParseException &exception)
{
    qCDebug(lcWeb) << "XML reply error at line" << exception.lineNumber();
    // Returning false stops the parse, so setData gives false.
    return false;
}

bool XmlSaxHandler::internalEntityDecl(const QString &, const QString &)
{
    m_refusal = QStringLiteral("entity declared");
    return false;
}

bool XmlSaxHandler::externalEntityDecl(const QString &, const QString &, const QString &)
{
    m_refusal = QStringLiteral("entity declared");
    return false;
}

bool XmlSaxHandler::unparsedEntityDecl(const QString &, const QString &, const QString &,
                                       const QString &)
{
    m_refusal = QStringLiteral("entity declared");
    return false;
}

QString XmlSaxHandler::errorString() const
{
    // Falls back to the reader's own message when the handler refused nothing.
    return m_refusal.isEmpty() ? QXmlDefaultHandler::errorString() : m_refusal;
}

bool XmlSaxHandler::endDocument()
{
    m_referenceIsbn.clear();
    if (m_type == RequestSearch)
        emit finishParserCommon(m_rows);
    else
        emit finishParserDetail(m_row);
    // In a search, values added after the last Item closed are not in the emitted rows.
    return true;
}
