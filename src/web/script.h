#pragma once

#include "scriptstruct.h"

#include <QDateTime>
#include <QJSValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QVariant>

#include <memory>

class CDataFile;
class ParserHtml;
class PieceEngine;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class ScriptApi;
class XmlSaxHandler;

// What one run of Script::setCheckedLink did with its ids.
struct ColnectRunCounts
{
    int total = 0; // ids handed to the run
    int added = 0; // results handed to the dialog
    int failed = 0; // detail requests that failed (network, HTTP, cut short, unreadable)
    int timedOut = 0; // no result within WebLimits::importItemWaitMs; late replies dropped
    int aborted = 0; // ids never requested because the run was aborted
    bool stoppedByAbort = false; // abort was asked for during the run
};

// Finds the Colnect item id in stored item links: "https://" (or "http://")
// + host + "/" + two word characters + "/" + code + "/" + code without its
// last letter + "/" + digits, the leftmost such address. Made once for the
// site and category of a run; reads a link without copying it.
class ColnectKeyMatcher
{
public:
    ColnectKeyMatcher() = default;
    ColnectKeyMatcher(const QString &siteAddress, const QString &categoryCode, bool fallback);
    // The item id in link, a view into link; empty when link holds no item
    // address.
    QStringView key(QStringView link) const;

private:
    QString m_prefixes[2]; // "https://host/", "http://host/"
    int m_prefixCount = 0;
    QString m_middle; // "code/singular/"
};

// The parser-script host. A parser (scriptStruct) is a set of named sections
// of JavaScript pieces; the host runs a fixed piece of a fixed section at each
// step of a search or detail request. Pieces are untrusted code: they see the
// host only through the "ROdozo" interface (ScriptApi), every run has a time
// limit (WebLimits::pieceRunMs), and the only requests they can cause are GETs
// to http and https addresses (WebRules). A reply is handled only while it is
// the pending one; a replaced, aborted or late reply is dropped unread.
class Script : public QObject
{
    Q_OBJECT

public:
    // Full host for searching; file may be null (then search replies are
    // dropped unread).
    Script(CDataFile *file, QObject *parent);
    // Host for reading a parser's declarations only: no page parser, no
    // database, and no Qt parent whatever parent is.
    explicit Script(QObject *parent);
    ~Script() override;

    // The one reader of the parser file format, over a file's bytes. Only
    // bytes that read whole to their end as a parser of the known magic and
    // format give a parser (readable true; its file name left empty). A
    // wrong magic or format version, a file cut short (sections promised but
    // missing), or bytes left over after the last section give the empty
    // parser with readable false.
    static scriptStruct readParser(const QByteArray &bytes, bool *readable = nullptr);
    // Reads "parser.prs" of dir through readParser. A missing or unreadable
    // file gives the empty parser.
    static scriptStruct loadParsers(QString dir);

    void setScript(const scriptStruct &parser);
    void initData();
    // Runs piece of section in the host's engine; false when either is out of
    // range. A script error or a stopped run is logged and counts as run.
    bool callScript(int section, int piece);
    void setNameAndCode(const QString &name, const QString &code, const QString &parser,
                        const QString &category, const QString &language);
    QString getParserSel(const QString &parser);
    QStringList getParserSelList(const QString &parser, const QString &category);
    QStringList getParserList() const { return m_parserList; }
    QStringList getParserLang() const { return m_langList; }
    QStringList getParserIndex() const { return m_catList; }
    void setDataFile(CDataFile *file) { m_data = file; }
    void addWebAbort();
    QJSValue addScript(const QString &path);

    // --- Field-set template and detail values of a script ---------------
    // The code of a value type text ("TYPE_NUMBER" ...); -1 for any other.
    static int fieldTypeCode(const QString &text);
    void setFieldsSetTmp(const QVariant &data);
    // Runs "Init" piece 1, which declares the template, and returns it.
    QList<parserField> getFieldSetTmp();
    // Builds the detail result from a piece's values: the stored link, the
    // country, themes, description and watermark from the item page when
    // needed, and up to two pictures.
    void setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2);
    // Reads the item page behind url (one redirect, followed only to http or
    // https) and runs "Colnect" piece 6 on it.
    void getCountry(const QString &url);
    void setCountry(const QVariant &country);
    void setTheme(const QVariant &theme);
    void setDescription(const QVariant &des);
    void setWatermark(const QVariant &wat);
    // Download one picture into the detail result.
    void getImg(QString url);
    void getImg2(QString url);

    // --- Amazon requests and signing ------------------------------------
    // The request time of a read at nowUtc: two hours later, ISO 8601 with
    // its colons escaped.
    static QString timestamp(const QDateTime &nowUtc);
    // HMAC-SHA256 of baseStr under keyStr, Base64 with "+", "=" and "/"
    // escaped for a query string.
    static QString cryptoHMacSHA256(const QString &baseStr, const QString &keyStr);
    // The hex digits of data as escaped Base64.
    static QString toBase64(const QString &data);
    void setRequestAmazonCommon(const QString &url);
    void setRequestAmazonDetail(const QString &url);
    void editBooks(const QString &isbn);
    // The rounded rating read from a review page with the two patterns of
    // "Other" piece 0; empty when there is none (no address, a failed or slow
    // page, no match).
    QString getRating(const QString &url);
    void setParserListAmazon(const QVariant &listIndex);
    void setParserLangAmazon(const QVariant &langAmazon);

    // --- Colnect import and sync ------------------------------------------
    // Starts a collection import (or sync) of a Colnect login: piece 5 of
    // "Colnect" sets the list address, whose reply lists the ids to fetch.
    void setSyncColnect(const QString &parser, const QString &category, const QString &language,
                        const QString &login, bool wishList);
    // Fetches the details of ids one after another, each within
    // WebLimits::importItemWaitMs, with progress; ends with messageSuccessful
    // (the dialog closes on it) whose text says what happened.
    void setCheckedLink(const QStringList &ids);
    ColnectRunCounts lastRunCounts() const { return m_runCounts; }
    // The Colnect item id in a stored item link of the chosen category on the
    // Colnect host, over https (or, with fallback, http); "" for any other
    // link, so a caller that deletes records missing from the online list
    // must leave records with an empty key alone.
    QString keyColnectLinks(const QString &link) { return keyColnectLinks(link, true); }
    QString keyColnectLinks(const QString &link, bool fallback);
    // The matcher keyColnectLinks uses, for a caller that reads many links.
    ColnectKeyMatcher colnectKeyMatcher(bool fallback = true);
    // The Colnect site whose host the item links name.
    void setColnectBaseUrl(const QString &url) { m_colnectBaseUrl = url; }
    void setParserListColnect(const QVariant &listIndex);
    void setParserLangColnect(const QVariant &firstLang, const QVariant &listLang);
    QString langCodeColnect();
    QString typeCollect() const { return m_typeCollect; }
    QStringList listFields() const { return m_listFields; }

    // Detail requests and results.
    void addWebId(const QString &id);
    void getDetailData(const QString &id);
    void getDetailDataAmazon(const QString &id, const QString &type);
    parserResult getPres() const { return m_result; }
    // True when the last detail request failed (network or HTTP error, a body
    // cut short, a reply that did not parse); its result is empty.
    bool detailFailed() const { return m_detailFailed; }
    // The longest a detail fetch outside a collection run may take before
    // the host ends it of itself, whichever way its piece goes: the detail
    // request, the item page's two requests and two pictures, each within
    // WebLimits::downloadWaitMs, or a picture within WebLimits::imageWaitMs,
    // and the piece runs between them.
    static int detailFetchLimitMs();
    QString getLinks(QString id) const;
    void parserDetail(const QMap<QString, QString> &map);
    void parserDetailAmazon(const QMap<QString, QString> &map);
    static QStringList parserXml(const QString &xml, const QString &tag);
    void emitProgressFunc(double val, const QString &mes);
    // Downloads one picture (http, https or a data: picture) and waits up to
    // WebLimits::imageWaitMs; null on any failure, and for a picture claiming
    // more than MaxDecodePixels pixels.
    static QPixmap getImagePixmap(QString url);

    // The state the pieces read and write through ROdozo.
    QString operationName() const { return m_operation; }
    bool importRunning() const { return m_import; }
    bool isAborted() const { return m_abort; }
    QString selection() const { return m_selection; }
    QString searchRequest() const { return m_searchRequest; }

    // What the interface object shows to pieces.
    ScriptApi *api() const { return m_api; }
    // The names "ROdozo" offers in the host's engine.
    QStringList interfaceNames() const;

public slots:
    void setTypeOperation(const QString &type);
    void abort() { m_abort = true; }
    void setLang(const QString &lang);
    void setFieldsColnect(const QString &index);
    void finishParserCommon(const QList<QMap<QString, QString>> &data);
    void finishParserDetail(const QMap<QString, QString> &data);
    void parseAndAddF(QNetworkReply *reply);
    void imreplyFinished(QNetworkReply *reply);
    void imreplyFinished2(QNetworkReply *reply);
    void onFinishedSearchRec(QNetworkReply *reply);
    void onFieldsColnect(QNetworkReply *reply);
    void onSyncColnect(QNetworkReply *reply);

signals:
    void searchResult(const QStringList &images, const QStringList &names, const QStringList &ids);
    void blockInterface(bool val);
    void statusMes(const QString &message);
    void progress(double val, const QString &mes);
    void decimalSpacesChanged(int val);
    void fieldsClose();
    void messageSuccessful(const QString &mes);
    void finishParserFieldColnect();
    void error(const QString &mes);
    void checkLinks(const QStringList &ids);

private:
    friend class ScriptApi;

    void construct(bool withPageParser);
    int sectionOf(const QString &name) const;
    bool runPiece(const QString &section, int piece);
    // One download of the detail members: waits up to
    // WebLimits::downloadWaitMs (or until the import item's wait ends).
    struct Download
    {
        bool finished = false;
        QString fault; // why a finished reply cannot be used
        QByteArray body;
        QUrl location; // the Location of a finished reply, resolved
    };
    Download download(const QUrl &url, qint64 maxBytes);
    // The byte limit of a search or detail reply of the running operation.
    qint64 replyByteLimit() const;
    bool itemExpired() const { return m_itemExpired; }
    void clearPageTexts();
    void appendImage(const QString &url);
    // One id of setCheckedLink, counted in m_runCounts.
    void fetchImportItem(const QString &id);
    QString runMessage() const;
    void sendSearch();
    void searchFailed(const QString &why);
    bool isNothingFound() const;
    void sendDetail(const QUrl &url);
    void failDetail(const QString &why);
    void setSearchResult(const QStringList &images, const QStringList &names,
                         const QStringList &ids);
    void emitStatusFor(const QStringList &images);
    QString langCodeValue();
    QString catNameValue();
    QVariant detailDataValue() const;
    void setDetailDataValue(const QVariant &value);
    void setRequest(const QString &url, const QString &url2, const QString &url3);
    void setParserSel(const QStringList &data);
    void setParserLang(const QVariant &listLang, const QVariant &firstLang);
    void setParserIndex(const QVariant &listIndex);
    static QString escapedBase64(const QByteArray &bytes);

    std::unique_ptr<PieceEngine> m_engine;
    ScriptApi *m_api = nullptr;
    scriptStruct m_parser;
    QMap<QString, int> m_sectionIndex;
    QString m_operation;

    // Search parameters.
    QString m_searchName, m_searchCode, m_parserName, m_category, m_language;
    QString m_idType, m_itemId, m_login, m_typeCollect;
    // Declarations.
    QStringList m_parserList, m_langList, m_catList, m_listFields, m_extraKeys;
    QMap<QString, QString> m_langMap, m_catMap;
    QString m_selection, m_reg, m_reg2;
    QString m_country, m_theme, m_description, m_watermark;
    QList<parserField> m_fieldSet;
    QString m_colnectBaseUrl;
    // The link matchers and the site address and code they were made for.
    const ColnectKeyMatcher &keyMatcher(bool fallback);
    ColnectKeyMatcher m_keyMatchers[2]; // https only, https or http
    QString m_keySite;
    QString m_keyCode;
    bool m_keyMatchersMade = false;
    // Request addresses.
    QString m_searchRequest, m_itemPagePrefix, m_detailPrefix, m_fieldsRequest, m_requestDetail;
    // Replies and results.
    QString m_resImage, m_htmlPage;
    QStringList m_rowsData;
    QMap<QString, QString> m_detailData;
    parserResult m_result;
    bool m_detailFailed = false;
    // Flags.
    bool m_abort = false;
    bool m_pending = false;
    bool m_import = false;
    int m_importTotal = 0;
    // Network.
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkAccessManager *m_manager2 = nullptr;
    QPointer<QNetworkReply> m_searchReply;
    QPointer<QNetworkReply> m_detailReply;
    QPointer<QNetworkReply> m_fieldsReply;
    QNetworkAccessManager *m_downloads = nullptr;
    QTimer *m_searchTimer = nullptr;
    QTimer *m_detailTimer = nullptr;
    // The wait of the import item in progress, and whether it has ended.
    QPointer<QTimer> m_itemTimer;
    bool m_itemExpired = false;
    ColnectRunCounts m_runCounts;
    // Companions.
    std::unique_ptr<XmlSaxHandler> m_xml;
    std::unique_ptr<ParserHtml> m_html;
    CDataFile *m_data = nullptr;
};

// How many decimals the progress of an import of n items shows.
int calcDecimalSpaces(int n);
