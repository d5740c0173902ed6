#pragma once

#include <QObject>
#include <QString>

class CParserTools;

// "ROdozo" of the parser tools' engine: exactly the tools' script interface,
// each method a forward to the tools. Pieces never see the tools (a
// QWidget) themselves, so they cannot close, delete or re-parent a window.
// A method with a default argument is declared twice, with and without it.
class ParserToolsApi : public QObject
{
    Q_OBJECT

public:
    explicit ParserToolsApi(CParserTools *tools);

    Q_INVOKABLE QString getRecName();
    Q_INVOKABLE QString getRecCode();
    Q_INVOKABLE void setUrlScr(const QString &url);
    Q_INVOKABLE void appendToAhrefi(const QString &val);
    Q_INVOKABLE void appendToAhreftext(const QString &val);
    Q_INVOKABLE void appendToAhref(const QString &val);
    Q_INVOKABLE void appendToAhrefpx();
    Q_INVOKABLE QString getWebTagName();
    Q_INVOKABLE QString getAttribute(const QString &tag, int isLower);
    Q_INVOKABLE QString getAttribute(const QString &tag);
    Q_INVOKABLE QString getPlainText(int mode);
    Q_INVOKABLE QString getPlainText();
    Q_INVOKABLE int elementIsNull(int level);
    Q_INVOKABLE QString getPWebTagName(int level);
    Q_INVOKABLE QString getPAttribute(const QString &tag, int level);
    Q_INVOKABLE bool isAddVal(const QString &key, const QString &val, int CaseSensitivity);
    Q_INVOKABLE bool isAddVal(const QString &key, const QString &val);
    Q_INVOKABLE void addCheckVal(const QString &key, const QString &val);
    Q_INVOKABLE int indexOf(const QString &str, const QString &val, int m);
    Q_INVOKABLE int indexOf(const QString &str, const QString &val);
    Q_INVOKABLE QString truncate(const QString &str, int pos);
    Q_INVOKABLE int strSize(const QString &str);
    Q_INVOKABLE QString strAt(const QString &str, int i);
    Q_INVOKABLE QString simplified(const QString &str);
    Q_INVOKABLE int startsWith(const QString &str, const QString &with);
    Q_INVOKABLE int endsWith(const QString &str, const QString &with);
    Q_INVOKABLE int splitSize(const QString &val, const QString &str, int mode);
    Q_INVOKABLE int splitSize(const QString &val, const QString &str);
    Q_INVOKABLE QString splitAt(const QString &str, const QString &val, int i, int mode);
    Q_INVOKABLE QString splitAt(const QString &str, const QString &val, int i);
    Q_INVOKABLE QString replace(const QString &str, const QString &before, const QString &after);
    Q_INVOKABLE int chrIsDigit(const QString &str);
    Q_INVOKABLE QString strLower(const QString &str);
    Q_INVOKABLE QString strLeft(const QString &str, int val);
    Q_INVOKABLE QString strRight(const QString &str, int val);
    Q_INVOKABLE QString strChop(const QString &str, int val);
    Q_INVOKABLE QString strNumOnly(const QString &str);
    Q_INVOKABLE QString strMid(const QString &str, int i, int len);
    Q_INVOKABLE QString strMid(const QString &str, int i);
    Q_INVOKABLE bool strContains(const QString &str, const QString &val, int CaseSensitivity);
    Q_INVOKABLE bool strContains(const QString &str, const QString &val);
    Q_INVOKABLE void strSave(int num, const QString &str);
    Q_INVOKABLE QString strGet(int num);
    Q_INVOKABLE void outDebug(const QString &str);
    Q_INVOKABLE void outDebug(int number);
    Q_INVOKABLE void getImg(const QString &url);
    Q_INVOKABLE void getImg2(const QString &url);

    // --- item value setters ------------------------------------------------
    Q_INVOKABLE void setTitle(const QString &value);
    Q_INVOKABLE void setFormat(const QString &value);
    Q_INVOKABLE void setRating(const QString &value);
    Q_INVOKABLE void setAddAuthor(const QString &author, bool checkAdd);
    Q_INVOKABLE void setAddAuthor(const QString &author);
    Q_INVOKABLE void setPages(const QString &value);
    Q_INVOKABLE void setPublisher(const QString &value);
    Q_INVOKABLE void setEdition(const QString &value);
    Q_INVOKABLE void setYear(const QString &value);
    Q_INVOKABLE void setDate(const QString &value);
    Q_INVOKABLE void setLang(const QString &value);
    Q_INVOKABLE void setIsbn(const QString &value);
    Q_INVOKABLE void setDescr(const QString &value);
    Q_INVOKABLE void setPrice(const QString &value);
    Q_INVOKABLE void setCountry(const QString &value);
    Q_INVOKABLE void setWeight(const QString &value);
    Q_INVOKABLE void setSize(const QString &value);
    Q_INVOKABLE void setCode(const QString &value);
    Q_INVOKABLE void setSeries(const QString &value);
    Q_INVOKABLE void setPerforations(const QString &value);
    Q_INVOKABLE void setDenomination(const QString &value);
    Q_INVOKABLE void setColor(const QString &value);
    Q_INVOKABLE void setEmission(const QString &value);
    Q_INVOKABLE void setPrinting(const QString &value);
    Q_INVOKABLE void setPrintRun(const QString &value);
    Q_INVOKABLE void setFaceValue(const QString &value);
    Q_INVOKABLE void setThemes(const QString &value);
    Q_INVOKABLE void setIssuedOn(const QString &value);
    Q_INVOKABLE void setLastIssueDate(const QString &value);
    Q_INVOKABLE void setDistribution(const QString &value);
    Q_INVOKABLE void setCompositions(const QString &value);
    Q_INVOKABLE void setMintage(const QString &value);
    Q_INVOKABLE void setEdgeVariety(const QString &value);
    Q_INVOKABLE void setCompositionDetails(const QString &value);
    Q_INVOKABLE void setVariants(const QString &value);
    Q_INVOKABLE void setUsage(const QString &value);
    Q_INVOKABLE void setParts(const QString &value);
    Q_INVOKABLE void setMinifigures(const QString &value);
    Q_INVOKABLE void setCompany(const QString &value);
    Q_INVOKABLE void setManufacturer(const QString &value);
    Q_INVOKABLE void setLocation(const QString &value);
    Q_INVOKABLE void setArtist(const QString &value);
    Q_INVOKABLE void setSubtype(const QString &value);
    Q_INVOKABLE void setType(const QString &value);
    Q_INVOKABLE void setRarity(const QString &value);
    Q_INVOKABLE void setSet(const QString &value);
    Q_INVOKABLE void setGame(const QString &value);
    Q_INVOKABLE void setNumber(const QString &value);
    Q_INVOKABLE void setSubject(const QString &value);
    Q_INVOKABLE void setBrand(const QString &value);
    Q_INVOKABLE void setBeverage(const QString &value);
    Q_INVOKABLE void setUse(const QString &value);
    Q_INVOKABLE void setProductLine(const QString &value);

private:
    CParserTools *m_tools;
};
