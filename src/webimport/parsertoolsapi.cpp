/*
 * Forwards each script-callable method of ParserToolsApi to the CParserTools it was made for and
 * returns that method's result unchanged. The wrapper keeps no state of its own, so every value a
 * script reads or writes through it lives in the tools, and calls made here see the same state the
 * tools use elsewhere. Methods with an optional argument come in pairs. The shorter form calls the
 * tools' method without that argument, which leaves the missing value to the tools' own
 * one-argument call.
 */
#include "parsertoolsapi.h"

#include "cparsertools.h"

// The tools become the QObject parent, so this object is deleted with them unless it is deleted
// first. Every method dereferences m_tools, so the pointer must not be null.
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
// A script that passes only the tag lands here. The second argument is left to the tools'
// one-argument call rather than chosen by the wrapper.
QString ParserToolsApi::getAttribute(const QString &tag)
{
    return m_tools->getAttribute(tag);
}
QString ParserToolsApi::getPlainText(int mode)
{
    return m_tools->getPlainText(mode);
}
// This form has no mode argument, so the mode is whatever the tools' argument-less getPlainText
// uses.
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
// This form takes no case-sensitivity argument. The choice is left to the tools' two-argument
// isAddVal.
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
// The third argument is omitted here and left to the tools' two-argument indexOf.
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
// This form has no mode, so splitting follows the tools' two-argument splitSize.
int ParserToolsApi::splitSize(const QString &val, const QString &str)
{
    return m_tools->splitSize(val, str);
}
QString ParserToolsApi::splitAt(const QString &str, const QString &val, int i, int mode)
{
    return m_tools->splitAt(str, val, i, mode);
}
// This form has no mode, so the result follows the tools' three-argument splitAt.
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
// This form has no length, so the result is whatever the tools' two-argument strMid returns from
// position i.
QString ParserToolsApi::strMid(const QString &str, int i)
{
    return m_tools->strMid(str, i);
}
bool ParserToolsApi::strContains(const QString &str, const QString &val, int CaseSensitivity)
{
    return m_tools->strContains(str, val, CaseSensitivity);
}
// The case-sensitivity argument is omitted and left to the tools' two-argument strContains.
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
// These overloads differ by argument type, not by count, so a script can pass a number or a
// string.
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
