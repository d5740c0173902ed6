#pragma once

#include <QString>
#include <QTableWidgetItem>
#include <QVariant>

class CDataFile;

// The record grid's cell item. It orders by the typed sort key of
// ViewRoles::SortKey (see operator<), so a number column sorts 2 before 10
// and a date column by date.
//
// The grid holds one item per cell, so a collection of 100,000 items in 15
// columns makes 1.5 million of them. The roles every cell carries (text,
// alignment, sort key, field identifier and, in column 0, the record id) are
// therefore kept in plain members rather than in the generic role list of
// QTableWidgetItem; any other role goes to the base class as usual. Changes of
// an item that sits in a table are reported to the table's model as for any
// other item. QTableWidget's itemData() (used only for drag and drop, which
// the grid does not offer) lists the base class's roles only.
//
// Beside the text it keeps a search form of it: the text with look-alike and
// accented characters folded, made only while the database searches without
// diacritics ("Ignore diaeresis") and a search text ("searchedString") is
// set. The grid painter asks for it on every paint, so a text is folded at
// most once. setText hides QTableWidgetItem's non-virtual setText: hold the
// item as MyTableWidgetItem when setting texts.
class MyTableWidgetItem : public QTableWidgetItem
{
public:
    explicit MyTableWidgetItem(CDataFile *dataFile, int type = Type);
    MyTableWidgetItem(CDataFile *dataFile, const QString &text, int type = Type);
    MyTableWidgetItem(CDataFile *dataFile, const QIcon &icon, const QString &text, int type = Type);
    MyTableWidgetItem(CDataFile *dataFile, const QTableWidgetItem &other);

    // Orders by this item's sort key: null compares the texts; a String,
    // Double, Int or Date key compares the other item's key converted to the
    // same kind (an invalid date first); a StringList compares the first
    // entries (an empty list as an empty text); any other type compares the
    // texts. The grid sorts with a stable sort, so equal keys keep their order.
    bool operator<(const QTableWidgetItem &other) const override;

    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;
    QTableWidgetItem *clone() const override;

    // Shows the text and makes its search form.
    void setText(const QString &text);
    // Makes the search form of the text without changing what is shown.
    void setTextNoModified(const QString &text);
    // The search form, folded first when the database now asks for it.
    QString getTextNoModified();
    // The database whose options decide the folding; not owned, may be null.
    CDataFile *dataFile() const { return m_dataFile; }
    void setDataFile(CDataFile *dataFile) { m_dataFile = dataFile; }
    // True when the database's options ask for folded search forms.
    static bool wantsFolding(const CDataFile *dataFile);

    // The ordering of operator<, for a key and text against another pair.
    static bool lessThan(const QVariant &key, const QString &text, const QVariant &otherKey,
                         const QString &otherText);

private:
    enum Held : quint8 {
        HeldText = 0x1,
        HeldAlignment = 0x2,
        HeldSortKey = 0x4,
        HeldFieldId = 0x8,
        HeldRecordId = 0x10
    };
    // The kind of a held sort key. A list or a key of another type stays in
    // the base class as well, so that data() gives it back whole.
    enum KeyKind : quint8 { KeyNull, KeyString, KeyDouble, KeyInt, KeyDate, KeyList, KeyOther };
    void copyHeld(const MyTableWidgetItem &other);
    void holdSortKey(const QVariant &value);
    QVariant heldSortKey() const;
    void reportChange(int role);

    // Members ordered for size: 1.5 million of them make a large grid.
    CDataFile *m_dataFile = nullptr;
    QString m_searchText;
    QString m_text;
    QString m_keyText; // a String key, or the first entry of a list key
    QString m_fieldId;
    union {
        double real;
        qint64 integer; // an Int key, or a Date key's Julian day
    } m_keyNumber { 0.0 };
    int m_recordId = 0;
    quint16 m_alignment = 0;
    quint8 m_held = 0;
    quint8 m_keyKind = KeyNull;
    bool m_searchFormReady = false;
};
