/*
 * Declares the object that a script engine sees in place of the host. Its properties and invokable
 * methods are forwarders to one Script. Several properties share one reader, so different script
 * names can return the same host value. The reply-taking slots accept any script value and only
 * log the call. Four properties can be written back; the rest are read-only to scripts.
 */
#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// Only a pointer is held here; the host's members are used in scriptapi.cpp.
class Script;

// "ROdozo" of the host's engine: exactly the script interface of the host
// (its signals, slots, invokable methods and properties), each a forward to
// the host. Pieces never see the host object itself. The slots that take a
// network reply are reachable but do nothing from a piece: replies belong to
// the code that sent their requests.
class ScriptApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchName READ searchName)
    Q_PROPERTY(QString searchCode READ searchCode)
    Q_PROPERTY(QString catName READ catName)
    Q_PROPERTY(QString catNameAmazon READ catName)
    Q_PROPERTY(QString langCodeColnect READ langCode)
    Q_PROPERTY(QString langCodeAmazon READ langCode)
    Q_PROPERTY(QString langCode READ langCode)
    Q_PROPERTY(QStringList rowsData READ rowsData)
    Q_PROPERTY(QString resImage READ resImage)
    Q_PROPERTY(QString operation READ operation)
    Q_PROPERTY(QString responseGroup READ responseGroup)
    Q_PROPERTY(QString searchIndex READ searchIndex)
    Q_PROPERTY(QString service READ empty)
    Q_PROPERTY(QString timestamp READ timestamp)
    Q_PROPERTY(QString version READ empty)
    Q_PROPERTY(QString signature READ empty)
    Q_PROPERTY(QString idType READ idType)
    Q_PROPERTY(QString itemId READ itemId)
    Q_PROPERTY(QString login READ login)
    Q_PROPERTY(QString typeCollect READ typeCollect)
    Q_PROPERTY(QVariant detailData READ detailData WRITE setDetailData)
    Q_PROPERTY(QStringList listFields READ listFields WRITE setListFields)
    Q_PROPERTY(QStringList extraKeys READ extraKeys WRITE setExtraKeys)
    Q_PROPERTY(QString requestDetail READ requestDetail WRITE setRequestDetail)

public:
    // Every forwarding call dereferences the host, so it must not be null.
    explicit ScriptApi(Script *host);

    // Signals of the host, emitted on a piece's behalf.
    Q_INVOKABLE void searchResult(const QStringList &images, const QStringList &names,
                                  const QStringList &ids);
    Q_INVOKABLE void blockInterface(bool val);
    Q_INVOKABLE void statusMes(const QString &message);
    Q_INVOKABLE void progress(double val, const QString &mes);
    Q_INVOKABLE void decimalSpacesChanged(int val);
    Q_INVOKABLE void fieldsClose();
    Q_INVOKABLE void messageSuccessful(const QString &mes);
    Q_INVOKABLE void finishParserFieldColnect();
    Q_INVOKABLE void error(const QString &mes);
    Q_INVOKABLE void checkLinks(const QStringList &ids);

    // Slots.
    Q_INVOKABLE void setFieldsColnect(const QString &index);
    Q_INVOKABLE void setTypeOperation(const QString &type);
    Q_INVOKABLE void setLang(const QString &lang);
    Q_INVOKABLE void abort();
    // Taking a QJSValue lets the call accept any script argument, which the slot then discards
    // after logging.
    Q_INVOKABLE void onFinishedSearchRec(const QJSValue &reply);
    Q_INVOKABLE void onSyncColnect(const QJSValue &reply);
    Q_INVOKABLE void parseAndAddF(const QJSValue &reply);
    Q_INVOKABLE void imreplyFinished(const QJSValue &reply);
    Q_INVOKABLE void imreplyFinished2(const QJSValue &reply);
    // Expects an array of objects, each flattened into string pairs.
    Q_INVOKABLE void finishParserCommon(const QVariant &data);
    Q_INVOKABLE void finishParserDetail(const QVariant &data);
    Q_INVOKABLE void onFieldsColnect(const QJSValue &reply);

    // Invokable methods.
    Q_INVOKABLE QString cryptoHMacSHA256(const QString &baseStr, const QString &keyStr);
    Q_INVOKABLE QString utf16ToString(const QString &text);
    Q_INVOKABLE void setParserLangColnect(const QVariant &firstLang, const QVariant &listLang);
    Q_INVOKABLE void setParserLangAmazon(const QVariant &langAmazon);
    // The two overloads let a script pass one or two arguments. Here listLang comes first, the
    // reverse of setParserLangColnect's order.
    Q_INVOKABLE void setParserLang(const QVariant &listLang, const QVariant &firstLang);
    Q_INVOKABLE void setParserLang(const QVariant &listLang);
    Q_INVOKABLE void setParserList(const QVariant &list);
    Q_INVOKABLE void setParserIndex(const QVariant &listIndex);
    Q_INVOKABLE void setParserListColnect(const QVariant &listIndex);
    Q_INVOKABLE void setParserListAmazon(const QVariant &listIndex);
    // Overloaded by argument count; missing addresses become null strings.
    Q_INVOKABLE void setRequest(const QString &url, const QString &url2, const QString &url3);
    Q_INVOKABLE void setRequest(const QString &url, const QString &url2);
    Q_INVOKABLE void setRequest(const QString &url);
    Q_INVOKABLE void setRequestAmazonCommon(const QString &url);
    Q_INVOKABLE void setRequestAmazonDetail(const QString &url);
    Q_INVOKABLE void setFields(const QVariant &field, const QString &imgUrl,
                               const QString &imgUrl2);
    Q_INVOKABLE void setSearchResult(const QStringList &images, const QStringList &names,
                                     const QStringList &ids);
    Q_INVOKABLE QString toBase64(const QString &data);
    Q_INVOKABLE void setParserSel(const QStringList &data);
    Q_INVOKABLE void setFieldsSetTmp(const QVariant &data);
    Q_INVOKABLE void setReg(const QString &reg, const QString &reg2);
    // Not a property, so scripts call it as a function.
    Q_INVOKABLE QString getHtmlPage();
    Q_INVOKABLE void setCountry(const QVariant &country);
    Q_INVOKABLE void setTheme(const QVariant &theme);
    Q_INVOKABLE void setDescription(const QVariant &des);
    Q_INVOKABLE void setWatermark(const QVariant &wat);
    Q_INVOKABLE void setFieldsRequest(const QString &url);
    // Writes only to the debug log; the host is not involved.
    Q_INVOKABLE void scriptLog(const QVariant &str);

    // Property readers and writers.
    QString searchName() const;
    QString searchCode() const;
    QString catName() const;
    QString langCode() const;
    QStringList rowsData() const;
    QString resImage() const;
    QString operation() const;
    QString responseGroup() const;
    QString searchIndex() const;
    // The reader behind service, version and signature, which therefore always read as empty
    // strings and cannot be written.
    QString empty() const { return QString(); }
    QString timestamp() const;
    QString idType() const;
    QString itemId() const;
    QString login() const;
    QString typeCollect() const;
    // detailData, listFields, extraKeys and requestDetail are the only writable properties.
    QVariant detailData() const;
    void setDetailData(const QVariant &value);
    QStringList listFields() const;
    void setListFields(const QStringList &fields);
    QStringList extraKeys() const;
    void setExtraKeys(const QStringList &keys);
    QString requestDetail() const;
    void setRequestDetail(const QString &url);

private:
    // Not owned: the host is the parent and owns this object.
    Script *m_host;
};
