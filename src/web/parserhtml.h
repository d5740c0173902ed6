#pragma once

#include "cwebpage.h"
#include "scriptstruct.h"

#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

class ParserHtml;
class PieceEngine;

// "ROdozo" of the page parser's engine. The element queries do not reach the
// loaded page: they log "qt5 not support ..." and give empty results.
class ParserHtmlApi : public QObject
{
    Q_OBJECT

public:
    explicit ParserHtmlApi(ParserHtml *parser);

    Q_INVOKABLE void setRequest(const QJSValue &value);
    Q_INVOKABLE QJSValue getElements(int id, int subId, const QString &tag, const QString &atr,
                                     const QString &atrValue);
    Q_INVOKABLE QJSValue getElements(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE QJSValue getElements(int id, int subId, const QString &tag);
    Q_INVOKABLE QString getAtribute(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE int findAllElements(const QString &tag, const QString &atr,
                                    const QString &atrValue);
    Q_INVOKABLE int findAllElements(const QString &tag, const QString &atr);
    Q_INVOKABLE int findAllElements(const QString &tag);
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag, const QString &atr,
                                    const QString &atrValue);
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag);
    Q_INVOKABLE void arrRemoveLast();

private:
    ParserHtml *m_parser;
};

// The page of the page parser: the site's own scripts run, but plug-ins,
// script windows and clipboard access are off, and it goes only to http and
// https addresses (links, redirects and scripted navigations included).
class ParserHtmlPage : public CWebPage
{
    Q_OBJECT

public:
    explicit ParserHtmlPage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};

// Loads a web page for a parser and, when it has loaded, runs one piece of
// the parser in an engine of its own; the piece hands its result to
// ROdozo.setRequest, which leaves as one finishParserCommon (search) or
// finishParserDetail (details) signal.
class ParserHtml : public QObject
{
    Q_OBJECT

public:
    explicit ParserHtml(QObject *parent = nullptr);
    ~ParserHtml() override;

    void setType(REQUEST_TYPE type) { m_type = type; }
    // Loads url and runs piece of section of parser once it has loaded.
    // Nothing happens before setType, or for an address other than http and
    // https.
    void setPage(const QString &url, const scriptStruct &parser, int section, int piece);
    bool callScript(int section, int piece);

    CWebPage *page() const { return m_page; }

public slots:
    void loadStart();
    void loadFinish(bool ok);

signals:
    void finishParserCommon(const QList<QMap<QString, QString>> &data);
    void finishParserDetail(const QMap<QString, QString> &data);

private:
    friend class ParserHtmlApi;

    CWebPage *m_page = nullptr;
    int m_type = -1;
    scriptStruct m_parser;
    int m_section = 0;
    int m_piece = 0;
    ParserHtmlApi *m_api = nullptr;
    std::unique_ptr<PieceEngine> m_engine;
};
