#pragma once

#include "cdatafile.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// What the record grid shows, without any widget: which items pass the row
// test, the text and sort key of every cell, and where the columns stand.
namespace ListFill {

// The category tree's pick, matched against items the way the tree counts
// them (CategoryGroups::build), so that the grid shows exactly the items of
// the picked node. Made once per refill.
class PickMatcher
{
public:
    // field: the picked field index, -1 for no pick; value: the picked value,
    // empty for "Uncategorized".
    PickMatcher(const CDataFile &db, int field, const QString &value);

    // True without a pick. Category and Fixed Category: the item's text
    // equals the value (an empty value: the text is empty). Tags: one of the
    // item's tags is the value; an empty value takes the items without a tag
    // that names a value. Any other field type compares the item's text with
    // the value.
    bool matches(CDataFile &db, CDataFile::slinedata *record) const;

    bool isActive() const { return m_field >= 0; }

private:
    int m_field = -1;
    int m_type = -1;
    QString m_id;
    QString m_value;
    // For a Tags pick: whether tag id t is the picked value.
    QVector<bool> m_tagMatches;
};

// The row test: the item passes the database's filter test (tags choice and
// active filter) and the pick.
bool rowPasses(CDataFile &db, CDataFile::slinedata *record, const PickMatcher &pick);

// One cell as the grid fills it.
struct Cell
{
    QString text;
    QVariant sortKey; // null: the text decides
};

// The cell of a column-list entry for an item. reverseAuthors: the
// database's "rew_author_name" is "true". Without withText only the sort key
// is made (the text stays empty unless the key is made from it).
Cell cell(CDataFile &db, CDataFile::slinedata *record, const CDataFile::snames &column,
          bool reverseAuthors, bool withText = true);

// Authors as the grid shows them: the names joined with "; ", each (with
// reverse) written last name first, the whole simplified.
QString authorsText(const QList<QString> &names, bool reverse);
// The sort key of an Authors cell: the first name, last name first with a
// middle name dropped; " " without names.
QStringList authorsSortKey(const QList<QString> &names);

// Qt alignment flags of a cell for a field's alignment code (0 left,
// 1 centre, 2 right, each vertically centred); 0 for any other code.
int alignmentFlags(int code);

// The visual order of the grid's columns: for each visual place, the
// logical column shown there. Hidden columns (position 0) keep their
// logical place; the visible ones fill the remaining places in ascending
// position, equal positions in column order.
QVector<int> visualOrder(const QVector<CDataFile::snames> &columns);

} // namespace ListFill
