/*
 * Exposes the host Script to parser scripts through forwarding calls. Calls named after host
 * signals emit those signals on the host, and slot and method calls go to the host's own
 * functions. Property readers and writers read or assign host fields, some of them directly.
 * Script values arrive as QVariant and are converted here into the host's Qt types, such as lists
 * of string maps and string lists. The host pointer is the only state, so nothing is cached and
 * every read reflects the host's field at that moment.
 */
#include "scriptapi.h"

#include "cdatafile.h"
#include "script.h"
#include "weblog.h"

#include <QDateTime>

namespace {

// Stands in for the host's network-reply slots: it logs the slot's name on the debug category and
// drops the call.
void refuseReply(const char *slot)
{
    qCDebug(lcWeb) << slot << "is not callable from a script";
}

// Flattens a script object into string pairs. A value that is not a map gives an empty map, and
// each value goes through QVariant::toString. So {"year": 1999} becomes "year" -> "1999", and a
// value with no string form becomes an empty string.
QMap<QString, QString> stringMap(const QVariant &value)
{
    QMap<QString, QString> map;
    const QVariantMap in = value.toMap();
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

} // namespace

// The host becomes the QObject parent, so the host deletes this object and m_host stays valid for
// its whole life.
ScriptApi::ScriptApi(Script *host)
    : QObject(host)
    , m_host(host)
{
}

void ScriptApi::searchResult(const QStringList &images, const QStringList &names,
                             const QStringList &ids)
{
    // Emits the host's own signal, so receivers connected to the host see it as if the host had
    // emitted it.
    emit m_host->searchResult(images, names, ids);
}
void ScriptApi::blockInterface(bool val)
{
    emit m_host->blockInterface(val);
}
void ScriptApi::statusMes(const QString &message)
{
    emit m_host->statusMes(message);
}
void ScriptApi::progress(double val, const QString &mes)
{
    emit m_host->progress(val, mes);
}
void ScriptApi::decimalSpacesChanged(int val)
{
    emit m_host->decimalSpacesChanged(val);
}
void ScriptApi::fieldsClose()
{
    emit m_host->fieldsClose();
}
void ScriptApi::messageSuccessful(const QString &mes)
{
    emit m_host->messageSuccessful(mes);
}
void ScriptApi::finishParserFieldColnect()
{
    emit m_host->finishParserFieldColnect();
}
void ScriptApi::error(const QString &mes)
{
    emit m_host->error(mes);
}
void ScriptApi::checkLinks(const QStringList &ids)
{
    emit m_host->checkLinks(ids);
}

void ScriptApi::setFieldsColnect(const QString &index)
{
    m_host->setFieldsColnect(index);
}
void ScriptApi::setTypeOperation(const QString &type)
{
    m_host->setTypeOperation(type);
}
void ScriptApi::setLang(const QString &lang)
{
    m_host->setLang(lang);
}
void ScriptApi::abort()
{
    m_host->abort();
}
// Whatever the script passes as the reply is ignored.
void ScriptApi::onFinishedSearchRec(const QJSValue &)
{
    refuseReply("onFinishedSearchRec");
}
void ScriptApi::onSyncColnect(const QJSValue &)
{
    refuseReply("onSyncColnect");
}
void ScriptApi::parseAndAddF(const QJSValue &)
{
    refuseReply("parseAndAddF");
}
void ScriptApi::imreplyFinished(const QJSValue &)
{
    refuseReply("imreplyFinished");
}
void ScriptApi::imreplyFinished2(const QJSValue &)
{
    refuseReply("imreplyFinished2");
}
void ScriptApi::onFieldsColnect(const QJSValue &)
{
    refuseReply("onFieldsColnect");
}

void ScriptApi::finishParserCommon(const QVariant &data)
{
    // A value that is not a list gives no rows. For example, [{a:1},{b:"x"}] yields two maps,
    // {"a":"1"} and {"b":"x"}, in the script's order.
    QList<QMap<QString, QString>> rows;
    for (const QVariant &row : data.toList())
        rows.append(stringMap(row));
    m_host->finishParserCommon(rows);
}

void ScriptApi::finishParserDetail(const QVariant &data)
{
    // A single object is flattened the same way as one row of finishParserCommon.
    m_host->finishParserDetail(stringMap(data));
}

QString ScriptApi::cryptoHMacSHA256(const QString &baseStr, const QString &keyStr)
{
    // A static helper of Script; no host state takes part.
    return Script::cryptoHMacSHA256(baseStr, keyStr);
}

QString ScriptApi::utf16ToString(const QString &text)
{
    return CDataFile::utf16ToString(text);
}

void ScriptApi::setParserLangColnect(const QVariant &firstLang, const QVariant &listLang)
{
    m_host->setParserLangColnect(firstLang, listLang);
}

void ScriptApi::setParserLangAmazon(const QVariant &langAmazon)
{
    m_host->setParserLangAmazon(langAmazon);
}

void ScriptApi::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    m_host->setParserLang(listLang, firstLang);
}
// The missing first language reaches the host as an invalid QVariant.
void ScriptApi::setParserLang(const QVariant &listLang)
{
    m_host->setParserLang(listLang, {});
}

void ScriptApi::setParserList(const QVariant &list)
{
    // Assigned straight to the host field, bypassing any host setter; the script value is
    // converted with toStringList.
    m_host->m_parserList = list.toStringList();
}

void ScriptApi::setParserIndex(const QVariant &listIndex)
{
    m_host->setParserIndex(listIndex);
}
void ScriptApi::setParserListColnect(const QVariant &listIndex)
{
    m_host->setParserListColnect(listIndex);
}
void ScriptApi::setParserListAmazon(const QVariant &listIndex)
{
    m_host->setParserListAmazon(listIndex);
}

void ScriptApi::setRequest(const QString &url, const QString &url2, const QString &url3)
{
    m_host->setRequest(url, url2, url3);
}
// Omitted addresses reach the host as null strings, so the host always receives three arguments.
void ScriptApi::setRequest(const QString &url, const QString &url2)
{
    m_host->setRequest(url, url2, QString());
}
void ScriptApi::setRequest(const QString &url)
{
    m_host->setRequest(url, QString(), QString());
}

void ScriptApi::setRequestAmazonCommon(const QString &url)
{
    m_host->setRequestAmazonCommon(url);
}

void ScriptApi::setRequestAmazonDetail(const QString &url)
{
    m_host->setRequestAmazonDetail(url);
}

void ScriptApi::setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2)
{
    m_host->setFields(field, imgUrl, imgUrl2);
}

void ScriptApi::setSearchResult(const QStringList &images, const QStringList &names,
                                const QStringList &ids)
{
    m_host->setSearchResult(images, names, ids);
}

QString ScriptApi::toBase64(const QString &data)
{
    return Script::toBase64(data);
}

void ScriptApi::setParserSel(const QStringList &data)
{
    m_host->setParserSel(data);
}
void ScriptApi::setFieldsSetTmp(const QVariant &data)
{
    m_host->setFieldsSetTmp(data);
}

void ScriptApi::setReg(const QString &reg, const QString &reg2)
{
    // Both fields are replaced together on every call.
    m_host->m_reg = reg;
    m_host->m_reg2 = reg2;
}

QString ScriptApi::getHtmlPage()
{
    return m_host->m_htmlPage;
}
void ScriptApi::setCountry(const QVariant &country)
{
    m_host->setCountry(country);
}
void ScriptApi::setTheme(const QVariant &theme)
{
    m_host->setTheme(theme);
}
void ScriptApi::setDescription(const QVariant &des)
{
    m_host->setDescription(des);
}
void ScriptApi::setWatermark(const QVariant &wat)
{
    m_host->setWatermark(wat);
}
void ScriptApi::setFieldsRequest(const QString &url)
{
    // Written to the host field directly; no setter is involved.
    m_host->m_fieldsRequest = url;
}

void ScriptApi::scriptLog(const QVariant &str)
{
    // The text is written unquoted, and only when debug output of lcWeb is turned on, which it is
    // not by default.
    qCDebug(lcWeb).noquote() << "Log:" << str.toString();
}

QString ScriptApi::searchName() const
{
    return m_host->m_searchName;
}
QString ScriptApi::searchCode() const
{
    return m_host->m_searchCode;
}
// Serves both the catName and catNameAmazon properties.
QString ScriptApi::catName() const
{
    return m_host->catNameValue();
}
// Serves langCode, langCodeColnect and langCodeAmazon alike.
QString ScriptApi::langCode() const
{
    return m_host->langCodeValue();
}
QStringList ScriptApi::rowsData() const
{
    return m_host->m_rowsData;
}
QString ScriptApi::resImage() const
{
    return m_host->m_resImage;
}
QString ScriptApi::operation() const
{
    // A fixed value, not taken from the host.
    return QStringLiteral("ItemSearch");
}
QString ScriptApi::responseGroup() const
{
    // The comma is already percent-encoded, so the value can go into a query string as it is.
    return QStringLiteral("Small%2CImages");
}
QString ScriptApi::searchIndex() const
{
    return m_host->m_category;
}
QString ScriptApi::timestamp() const
{
    // Computed from the current UTC time on each read, so two reads within one piece can differ.
    return Script::timestamp(QDateTime::currentDateTimeUtc());
}
QString ScriptApi::idType() const
{
    return m_host->m_idType;
}
QString ScriptApi::itemId() const
{
    return m_host->m_itemId;
}
QString ScriptApi::login() const
{
    return m_host->m_login;
}
QString ScriptApi::typeCollect() const
{
    return m_host->m_typeCollect;
}
// Goes through the host's accessor pair rather than a field, unlike listFields and extraKeys.
QVariant ScriptApi::detailData() const
{
    return m_host->detailDataValue();
}
void ScriptApi::setDetailData(const QVariant &value)
{
    m_host->setDetailDataValue(value);
}
QStringList ScriptApi::listFields() const
{
    return m_host->m_listFields;
}
void ScriptApi::setListFields(const QStringList &fields)
{
    // Replaces the host's list as a whole.
    m_host->m_listFields = fields;
}
QStringList ScriptApi::extraKeys() const
{
    return m_host->m_extraKeys;
}
void ScriptApi::setExtraKeys(const QStringList &keys)
{
    m_host->m_extraKeys = keys;
}
QString ScriptApi::requestDetail() const
{
    return m_host->m_requestDetail;
}
void ScriptApi::setRequestDetail(const QString &url)
{
    m_host->m_requestDetail = url;
}
