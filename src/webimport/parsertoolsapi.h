/*
 * Declares the object a script engine works with in place of the parser tools, holding only a
 * pointer to CParserTools. Every public method is Q_INVOKABLE, so Qt's meta-object system can
 * reach it by name. The method names and argument lists therefore form the contract scripts call
 * against. Renaming, retyping or dropping one changes what existing scripts can call.
 */
#pragma once

#include <QObject>
#include <QString>

// A forward declaration is enough because the header only stores and passes a pointer.
class CParserTools;

// "ROdozo" of the parser tools' engine: exactly the tools' script interface,
// each method a forward to the tools. Pieces never see the tools (a
// QWidget) themselves, so they cannot close, delete or re-parent a window.
// A method with a default argument is declared twice, with and without it.
class ParserToolsApi : public QObject
{
    Q_OBJECT

public:
    // The tools must not be null. They serve as the QObject parent and are the target of every
    // forwarded call.
    explicit ParserToolsApi(CParserTools *tools);

    Q_INVOKABLE QString getRecName();
    Q_INVOKABLE QString getRecCode();
    Q_INVOKABLE void setUrlScr(const QString &url);
    Q_INVOKABLE void appendToAhrefi(const QString &val);
    Q_INVOKABLE void appendToAhreftext(const QString &val);
    Q_INVOKABLE void appendToAhref(const QString &val);
    Q_INVOKABLE void appendToAhrefpx();
    Q_INVOKABLE QString getWebTagName();
    // Both overloads stay registered with the meta-object system, so a script may call
    // getAttribute with one argument or two.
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
    // One overload takes a string and the other an int, so scripts can log text or a number under
    // the same name.
    Q_INVOKABLE void outDebug(int number);
    Q_INVOKABLE void getImg(const QString &url);
    Q_INVOKABLE void getImg2(const QString &url);

    // --- item value setters ------------------------------------------------

private:
    // Not owned: the tools are this object's QObject parent.
    CParserTools *m_tools;
};
