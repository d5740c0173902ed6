#pragma once

#include <QString>
#include <QVector>

class CDataFile;

// How the category tree groups the items of a database by one category-like
// field (Category, Fixed Category or Tags), without any widget.
//
// The grouping is one pass over the items with the values looked up in a
// hash, so it stays linear however many distinct values there are. The
// grid's pick of a value (ListFill::matchesPick) uses the same matching, so
// picking a value node shows exactly the items counted under it.
namespace CategoryGroups {

// One value of the field and the items that fall under it.
struct Group
{
    // The value text; the translated "Uncategorized" for the pseudo value.
    QString value;
    // Positions in the database's record vector, in record order.
    QVector<int> records;
};

// True for the field types the tree can group by: 7 Category, 8 Fixed
// Category and 9 Tags.
bool isCategoryType(int type);

// The index of the field definition that is the n-th category-like field in
// template order (n from 0); -1 when there is none.
int categoryFieldIndex(const CDataFile &db, int n);

// The values the tree offers for the field, in order: for a Category field
// its value list followed by the values of the passing items that are not
// empty and not in the list yet (record order); for Fixed Category and Tags
// the value list alone. Duplicates are dropped (the first stays) and the
// translated "Uncategorized" is appended.
QVector<QString> valueList(CDataFile &db, int fieldIndex, const QVector<bool> &passes);

// The match key of a value: its text, or an empty text for a value that
// the translation table maps back to exactly "Uncategorized".
QString matchKey(const QString &value);

// The groups of the field: one per value of valueList that has items, in
// the order of that list. passes[i] tells whether item i passed the filter
// test; items beyond its end count as failing.
//
// Category and Fixed Category: an item falls under the value whose match
// key equals its text, so an empty text falls under "Uncategorized" and a
// Fixed Category text outside the list under nothing. Tags: an item falls
// under the value of each of its tags (a tag id is a position in the field's
// value list; ids outside it are ignored, as the grid ignores them), and an
// item without such a tag under "Uncategorized". An item is listed once per
// value even when it names a value twice.
// One pass over the items: a Category's values found in the items are
// listed as they come.
QVector<Group> build(CDataFile &db, int fieldIndex, const QVector<bool> &passes);
// The same, with the filter test (CDataFile::checkFilter) of each item run in
// that pass.
QVector<Group> build(CDataFile &db, int fieldIndex);

// The filter test (CDataFile::checkFilter) of every item, in record order.
QVector<bool> filterResults(CDataFile &db);

} // namespace CategoryGroups
