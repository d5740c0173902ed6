#pragma once

#include "scriptstruct.h"

#include <QElapsedTimer>
#include <QJSValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>

// QXmlSimpleReader is deprecated in Qt 5.15 but still shipped; the parser
// scripts were written against the chunks of character data it reports.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>
#include <QXmlSimpleReader>

class PieceEngine;
class XmlSaxHandler;

// "ROdozo" of the XML handler's engine.
class XmlSaxHandlerApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentData READ currentData)

public:
    explicit XmlSaxHandlerApi(XmlSaxHandler *handler);

    Q_INVOKABLE QString nameXml(int index);
    Q_INVOKABLE QString attrXmlValue(int index, const QString &attr);
    Q_INVOKABLE void addData(const QString &key, const QString &data);
    Q_INVOKABLE void setBlockItem(const QString &block);
    Q_INVOKABLE bool isIsbn();
    Q_INVOKABLE void setCurrentIsbn(const QString &isbn);
    Q_INVOKABLE void scriptLog(const QVariant &str);

    QString currentData() const;

private:
    XmlSaxHandler *m_handler;
};

// Reads one XML reply of a web source with a SAX reader and lets the
// parser's "ParserXml" section pick the values: piece 0 (search) or piece 1
// (detail) runs for every chunk of character data. In a search reply the end
// of each "Item" element closes a row. Each reply starts with an empty
// element stack, every piece run has its limit, and all runs of one reply
// together have WebLimits::xmlReplyBudgetMs; when that is spent the read ends
// as failed. A reply nested deeper than maxDepth elements, or one that
// declares an entity, is refused as it is read: the reader recurses once per
// element, and entities are expanded whole before any piece could stop them.
class XmlSaxHandler : public QObject, public QXmlDefaultHandler
{
    Q_OBJECT

public:
    explicit XmlSaxHandler(QObject *parent = nullptr);
    ~XmlSaxHandler() override;

    // The deepest nesting of elements a reply may have; real replies stay
    // far below it.
    static constexpr int maxDepth = 256;

    void setScript(const scriptStruct &parser, int section);
    // Reads one reply; true when it parsed to its end (and its signal was
    // emitted). Does nothing and gives false before setScript.
    bool setData(const QByteArray &data, REQUEST_TYPE type);
    void setEtalonIsbn(const QString &isbn) { m_referenceIsbn = isbn; }
    bool callScript(int section, int piece);
    QJSValue addScript(const QString &path);

    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &atts) override;
    bool endElement(const QString &namespaceURI, const QString &localName,
                    const QString &qName) override;
    bool characters(const QString &ch) override;
    bool fatalError(const QXmlParseException &exception) override;
    bool endDocument() override;
    // Any entity declaration ends the read as failed.
    bool internalEntityDecl(const QString &name, const QString &value) override;
    bool externalEntityDecl(const QString &name, const QString &publicId,
                            const QString &systemId) override;
    bool unparsedEntityDecl(const QString &name, const QString &publicId, const QString &systemId,
                            const QString &notationName) override;
    QString errorString() const override;

signals:
    void finishParserCommon(const QList<QMap<QString, QString>> &data);
    void finishParserDetail(const QMap<QString, QString> &data);

private:
    friend class XmlSaxHandlerApi;

    QList<QPair<QString, QMap<QString, QString>>> m_stack;
    QXmlSimpleReader m_reader;
    XmlSaxHandlerApi *m_api = nullptr;
    std::unique_ptr<PieceEngine> m_engine;
    scriptStruct m_parser;
    int m_section = -1;
    REQUEST_TYPE m_type = RequestSearch;
    QList<QMap<QString, QString>> m_rows;
    QMap<QString, QString> m_row;
    QString m_blockItem;
    QString m_currentText;
    QString m_referenceIsbn;
    QString m_currentIsbn;
    QElapsedTimer m_replyClock;
    bool m_budgetSpent = false;
    QString m_refusal; // why the handler ended the read, for the log
};

QT_WARNING_POP
