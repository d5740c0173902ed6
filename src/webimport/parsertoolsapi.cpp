#include "parsertoolsapi.h"

#include "cparsertools.h"

ParserToolsApi::ParserToolsApi(CParserTools *tools)
    : QObject(tools)
    , m_tools(tools)
{
}

QString ParserToolsApi::getRecName()
{
    return m_tools->getRecName();
}
QString ParserToolsApi::getRecCode()
{
    return m_tools->getRecCode();
}
void ParserToolsApi::setUrlScr(const QString &url)
{
    m_tools->setUrlScr(url);
}
void ParserToolsApi::appendToAhrefi(const QString &val)
{
    m_tools->appendToAhrefi(val);
}
void ParserToolsApi::appendToAhreftext(const QString &val)
{
    m_tools->appendToAhreftext(val);
}
void ParserToolsApi::appendToAhref(const QString &val)
{
    m_tools->appendToAhref(val);
}
void ParserToolsApi::appendToAhrefpx()
{
    m_tools->appendToAhrefpx();
}
QString ParserToolsApi::getWebTagName()
{
    return m_tools->getWebTagName();
}
QString ParserToolsApi::getAttribute(const QString &tag, int isLower)
{
    return m_tools->getAttribute(tag, isLower);
}
QString ParserToolsApi::getAttribute(const QString &tag)
{
    return m_tools->getAttribute(tag);
}
QString ParserToolsApi::getPlainText(int mode)
{
    return m_tools->getPlainText(mode);
}
QString ParserToolsApi::getPlainText()
{
    return m_tools->getPlainText();
}
int ParserToolsApi::elementIsNull(int level)
{
    return m_tools->elementIsNull(level);
}
QString ParserToolsApi::getPWebTagName(int level)
{
    return m_tools->getPWebTagName(level);
}
QString ParserToolsApi::getPAttribute(const QString &tag, int level)
{
    return m_tools->getPAttribute(tag, level);
}
bool ParserToolsApi::isAddVal(const QString &key, const QString &val, int CaseSensitivity)
{
    return m_tools->isAddVal(key, val, CaseSensitivity);
}
bool ParserToolsApi::isAddVal(const QString &key, const QString &val)
{
    return m_tools->isAddVal(key, val);
}
void ParserToolsApi::addCheckVal(const QString &key, const QString &val)
{
    m_tools->addCheckVal(key, val);
}
int ParserToolsApi::indexOf(const QString &str, const QString &val, int m)
{
    return m_tools->indexOf(str, val, m);
}
int ParserToolsApi::indexOf(const QString &str, const QString &val)
{
    return m_tools->indexOf(str, val);
}
QString ParserToolsApi::truncate(const QString &str, int pos)
{
    return m_tools->truncate(str, pos);
}
int ParserToolsApi::strSize(const QString &str)
{
    return m_tools->strSize(str);
}
QString ParserToolsApi::strAt(const QString &str, int i)
{
    return m_tools->strAt(str, i);
}
QString ParserToolsApi::simplified(const QString &str)
{
    return m_tools->simplified(str);
}
int ParserToolsApi::startsWith(const QString &str, const QString &with)
{
    return m_tools->startsWith(str, with);
}
int ParserToolsApi::endsWith(const QString &str, const QString &with)
{
    return m_tools->endsWith(str, with);
}
int ParserToolsApi::splitSize(const QString &val, const QString &str, int mode)
{
    return m_tools->splitSize(val, str, mode);
}
int ParserToolsApi::splitSize(const QString &val, const QString &str)
{
    return m_tools->splitSize(val, str);
}
QString ParserToolsApi::splitAt(const QString &str, const QString &val, int i, int mode)
{
    return m_tools->splitAt(str, val, i, mode);
}
QString ParserToolsApi::splitAt(const QString &str, const QString &val, int i)
{
    return m_tools->splitAt(str, val, i);
}
QString ParserToolsApi::replace(const QString &str, const QString &before, const QString &after)
{
    return m_tools->replace(str, before, after);
}
int ParserToolsApi::chrIsDigit(const QString &str)
{
    return m_tools->chrIsDigit(str);
}
QString ParserToolsApi::strLower(const QString &str)
{
    return m_tools->strLower(str);
}
QString ParserToolsApi::strLeft(const QString &str, int val)
{
    return m_tools->strLeft(str, val);
}
QString ParserToolsApi::strRight(const QString &str, int val)
{
    return m_tools->strRight(str, val);
}
QString ParserToolsApi::strChop(const QString &str, int val)
{
    return m_tools->strChop(str, val);
}
QString ParserToolsApi::strNumOnly(const QString &str)
{
    return m_tools->strNumOnly(str);
}
QString ParserToolsApi::strMid(const QString &str, int i, int len)
{
    return m_tools->strMid(str, i, len);
}
QString ParserToolsApi::strMid(const QString &str, int i)
{
    return m_tools->strMid(str, i);
}
bool ParserToolsApi::strContains(const QString &str, const QString &val, int CaseSensitivity)
{
    return m_tools->strContains(str, val, CaseSensitivity);
}
bool ParserToolsApi::strContains(const QString &str, const QString &val)
{
    return m_tools->strContains(str, val);
}
void ParserToolsApi::strSave(int num, const QString &str)
{
    m_tools->strSave(num, str);
}
QString ParserToolsApi::strGet(int num)
{
    return m_tools->strGet(num);
}
void ParserToolsApi::outDebug(const QString &str)
{
    m_tools->outDebug(str);
}
void ParserToolsApi::outDebug(int number)
{
    m_tools->outDebug(number);
}
void ParserToolsApi::getImg(const QString &url)
{
    m_tools->getImg(url);
}
void ParserToolsApi::getImg2(const QString &url)
{
    m_tools->getImg2(url);
}
void ParserToolsApi::setTitle(const QString &value)
{
    m_tools->setTitle(value);
}
void ParserToolsApi::setFormat(const QString &value)
{
    m_tools->setFormat(value);
}
void ParserToolsApi::setRating(const QString &value)
{
    m_tools->setRating(value);
}
void ParserToolsApi::setAddAuthor(const QString &author, bool checkAdd)
{
    m_tools->setAddAuthor(author, checkAdd);
}
void ParserToolsApi::setAddAuthor(const QString &author)
{
    m_tools->setAddAuthor(author);
}
void ParserToolsApi::setPages(const QString &value)
{
    m_tools->setPages(value);
}
void ParserToolsApi::setPublisher(const QString &value)
{
    m_tools->setPublisher(value);
}
void ParserToolsApi::setEdition(const QString &value)
{
    m_tools->setEdition(value);
}
void ParserToolsApi::setYear(const QString &value)
{
    m_tools->setYear(value);
}
void ParserToolsApi::setDate(const QString &value)
{
    m_tools->setDate(value);
}
void ParserToolsApi::setLang(const QString &value)
{
    m_tools->setLang(value);
}
void ParserToolsApi::setIsbn(const QString &value)
{
    m_tools->setIsbn(value);
}
void ParserToolsApi::setDescr(const QString &value)
{
    m_tools->setDescr(value);
}
void ParserToolsApi::setPrice(const QString &value)
{
    m_tools->setPrice(value);
}
void ParserToolsApi::setCountry(const QString &value)
{
    m_tools->setCountry(value);
}
void ParserToolsApi::setWeight(const QString &value)
{
    m_tools->setWeight(value);
}
void ParserToolsApi::setSize(const QString &value)
{
    m_tools->setSize(value);
}
void ParserToolsApi::setCode(const QString &value)
{
    m_tools->setCode(value);
}
void ParserToolsApi::setSeries(const QString &value)
{
    m_tools->setSeries(value);
}
void ParserToolsApi::setPerforations(const QString &value)
{
    m_tools->setPerforations(value);
}
void ParserToolsApi::setDenomination(const QString &value)
{
    m_tools->setDenomination(value);
}
void ParserToolsApi::setColor(const QString &value)
{
    m_tools->setColor(value);
}
void ParserToolsApi::setEmission(const QString &value)
{
    m_tools->setEmission(value);
}
void ParserToolsApi::setPrinting(const QString &value)
{
    m_tools->setPrinting(value);
}
void ParserToolsApi::setPrintRun(const QString &value)
{
    m_tools->setPrintRun(value);
}
void ParserToolsApi::setFaceValue(const QString &value)
{
    m_tools->setFaceValue(value);
}
void ParserToolsApi::setThemes(const QString &value)
{
    m_tools->setThemes(value);
}
void ParserToolsApi::setIssuedOn(const QString &value)
{
    m_tools->setIssuedOn(value);
}
void ParserToolsApi::setLastIssueDate(const QString &value)
{
    m_tools->setLastIssueDate(value);
}
void ParserToolsApi::setDistribution(const QString &value)
{
    m_tools->setDistribution(value);
}
void ParserToolsApi::setCompositions(const QString &value)
{
    m_tools->setCompositions(value);
}
void ParserToolsApi::setMintage(const QString &value)
{
    m_tools->setMintage(value);
}
void ParserToolsApi::setEdgeVariety(const QString &value)
{
    m_tools->setEdgeVariety(value);
}
void ParserToolsApi::setCompositionDetails(const QString &value)
{
    m_tools->setCompositionDetails(value);
}
void ParserToolsApi::setVariants(const QString &value)
{
    m_tools->setVariants(value);
}
void ParserToolsApi::setUsage(const QString &value)
{
    m_tools->setUsage(value);
}
void ParserToolsApi::setParts(const QString &value)
{
    m_tools->setParts(value);
}
void ParserToolsApi::setMinifigures(const QString &value)
{
    m_tools->setMinifigures(value);
}
void ParserToolsApi::setCompany(const QString &value)
{
    m_tools->setCompany(value);
}
void ParserToolsApi::setManufacturer(const QString &value)
{
    m_tools->setManufacturer(value);
}
void ParserToolsApi::setLocation(const QString &value)
{
    m_tools->setLocation(value);
}
void ParserToolsApi::setArtist(const QString &value)
{
    m_tools->setArtist(value);
}
void ParserToolsApi::setSubtype(const QString &value)
{
    m_tools->setSubtype(value);
}
void ParserToolsApi::setType(const QString &value)
{
    m_tools->setType(value);
}
void ParserToolsApi::setRarity(const QString &value)
{
    m_tools->setRarity(value);
}
void ParserToolsApi::setSet(const QString &value)
{
    m_tools->setSet(value);
}
void ParserToolsApi::setGame(const QString &value)
{
    m_tools->setGame(value);
}
void ParserToolsApi::setNumber(const QString &value)
{
    m_tools->setNumber(value);
}
void ParserToolsApi::setSubject(const QString &value)
{
    m_tools->setSubject(value);
}
void ParserToolsApi::setBrand(const QString &value)
{
    m_tools->setBrand(value);
}
void ParserToolsApi::setBeverage(const QString &value)
{
    m_tools->setBeverage(value);
}
void ParserToolsApi::setUse(const QString &value)
{
    m_tools->setUse(value);
}
void ParserToolsApi::setProductLine(const QString &value)
{
    m_tools->setProductLine(value);
}
