/*
 * Every constructor and setText pass through setTextNoModified. It stores the given text as
 * searchText and folds it only when wantsFolding agrees; searchFormReady records that the folding
 * was done. getTextNoModified folds late if the options asked for it only after the text was set.
 */
#include "ctablewidgetitem.h"

#include "widgetslog.h"
#include "cdatafile.h"
#include "charfolding.h"

CTableWidgetItem::CTableWidgetItem(CDataFile *dataFile, int type)
    : QTableWidgetItem(type)
    , m_dataFile(dataFile)
{
    // text() is read from the base class, which has just been built: it is empty here and the
    // other item's text in the copy constructor.
    setTextNoModified(text());
}

CTableWidgetItem::CTableWidgetItem(CDataFile *dataFile, const QString &text, int type)
    : QTableWidgetItem(text, type)
    , m_dataFile(dataFile)
{
    setTextNoModified(text);
}

CTableWidgetItem::CTableWidgetItem(CDataFile *dataFile, const QIcon &icon, const QString &text,
                                   int type)
    : QTableWidgetItem(icon, text, type)
    , m_dataFile(dataFile)
{
    setTextNoModified(text);
}

CTableWidgetItem::CTableWidgetItem(CDataFile *dataFile, const QTableWidgetItem &other)
    : QTableWidgetItem(other)
    , m_dataFile(dataFile)
{
    setTextNoModified(text());
}

bool CTableWidgetItem::wantsFolding(const CDataFile *dataFile)
{
    if (!dataFile)
        return false;
    // value() rather than operator[]: asking must not add empty keys to the
    // database's property map.
    const QMap<QString, QString> &props = dataFile->doc.props;
    return !props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !props.value(QStringLiteral("searchedString")).isEmpty();
}

void CTableWidgetItem::setText(const QString &text)
{
    QTableWidgetItem::setText(text);
    plainText = text;
    setTextNoModified(text);
}

void CTableWidgetItem::setTextNoModified(const QString &text)
{
    searchText = text;
    // Without a data file, the search form stays the raw text and is never folded.
    if (!m_dataFile) {
        searchFormReady = false;
        qCDebug(lcWidgets) << "CTableWidgetItem::datafile == NULL";
        return;
    }
    searchFormReady = wantsFolding(m_dataFile);
    if (searchFormReady)
        replaceModifiedCharacters(searchText, QString());
}

QString CTableWidgetItem::getTextNoModified()
{
    // Once searchFormReady is set, the options are not checked again. A folded form stays folded
    // even if they later turn folding off.
    if (!searchFormReady && wantsFolding(m_dataFile)) {
        searchFormReady = true;
        replaceModifiedCharacters(searchText, QString());
    }
    return searchText;
}
