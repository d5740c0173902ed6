#pragma once

#include <QTableWidgetItem>

class CDataFile;

// The record grid's cell item. Beside the shown text it keeps a search form
// of it: the text with look-alike and accented characters folded to plain
// letters, made only while the open database searches without diacritics
// ("Ignore diaeresis") and a search text ("searchedString") is set. The grid
// painter asks for the search form on every paint, so it is folded at most
// once per text and then returned as stored, even when the database's
// options change meanwhile.
//
// setText hides QTableWidgetItem's non-virtual setText: hold the item as
// CTableWidgetItem (or a subclass) when setting texts.
class CTableWidgetItem : public QTableWidgetItem
{
public:
    explicit CTableWidgetItem(CDataFile *dataFile, int type = Type);
    CTableWidgetItem(CDataFile *dataFile, const QString &text, int type = Type);
    CTableWidgetItem(CDataFile *dataFile, const QIcon &icon, const QString &text, int type = Type);
    CTableWidgetItem(CDataFile *dataFile, const QTableWidgetItem &other);

    // Shows the text, keeps it in plainText and makes its search form.
    void setText(const QString &text);
    // Makes the search form of the text without changing what is shown.
    void setTextNoModified(const QString &text);
    // The search form, folded first when the database now asks for it.
    QString getTextNoModified();

    // The database whose options decide the folding; not owned, may be null.
    CDataFile *dataFile() const { return m_dataFile; }
    void setDataFile(CDataFile *dataFile) { m_dataFile = dataFile; }
    // The last text given to setText; empty for a text from a constructor.
    QString getPlainText() const { return plainText; }
    bool isSearchFormReady() const { return searchFormReady; }

    // True when the database's options ask for folded search forms.
    static bool wantsFolding(const CDataFile *dataFile);

private:
    QString searchText;
    QString plainText;
    CDataFile *m_dataFile = nullptr;
    // Last, so that a subclass's small members fill the padding after it.
    bool searchFormReady = false;
};
