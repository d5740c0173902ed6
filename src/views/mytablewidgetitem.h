#pragma once

#include "ctablewidgetitem.h"

#include <QString>
#include <QVariant>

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
// The search form of the text (see CTableWidgetItem) comes from the base
// class; setText is the base class's, so hold the item as MyTableWidgetItem
// or CTableWidgetItem when setting texts.
class MyTableWidgetItem : public CTableWidgetItem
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

    // Members ordered for size: 1.5 million of them make a large grid. The
    // small ones come first, into the padding after the base class's flag.
    quint16 m_alignment = 0;
    quint8 m_held = 0;
    quint8 m_keyKind = KeyNull;
    int m_recordId = 0;
    QString m_text;
    QString m_keyText; // a String key, or the first entry of a list key
    QString m_fieldId;
    union {
        double real;
        qint64 integer; // an Int key, or a Date key's Julian day
    } m_keyNumber { 0.0 };
};
