#pragma once

#include <QList>
#include <QString>
#include <QVector>

class CDataFile;

// A value name with the position it had before a move or a sort.
struct conformitySN
{
    QString name;
    int position = 0;
};

// Sort orders of the value-list manager: by QString's operator<, so by
// UTF-16 code units, case-sensitive and not locale-aware.
bool strCompareABC(const conformitySN &a, const conformitySN &b);
bool strCompareCBA(const conformitySN &a, const conformitySN &b);

// The value lists of Tags fields and the id lists that refer to them. A
// record's Tags value is a list of ids, each the position of a name in the
// field's value list; every change here keeps the id lists of every item and
// of the template record in step, in one pass over the records. None of the
// functions marks the database modified; that is the caller's business.
namespace ValueLists {

// Longest name that may be added, and the longest a rename may give.
constexpr int maxAddedNameLength = 128;
constexpr int maxRenamedNameLength = 22;

// Whether field is the index of a Tags field definition.
bool isTagsField(const CDataFile &db, int field);
// Per value of the field's list, the number of items that carry it (each
// item counted once). Empty for a field that is not a Tags field.
QVector<int> countItems(const CDataFile &db, int field);
// A name may be added when it has 1 to 128 characters and is not in the
// list; a rename needs 1 to 22 characters. Names compare exactly.
bool canAdd(const CDataFile &db, int field, const QString &name);
bool canRename(const CDataFile &db, int field, const QString &name);

// Appends the name and rebuilds the derived field data. False (nothing
// changed) when the name may not be added.
bool addValue(CDataFile &db, int field, const QString &name);
// Deletes the values at the positions: their ids leave every id list, later
// ids close up, the rest keep their order. Positions outside the list are
// ignored. Rebuilds the derived field data. False when nothing was deleted.
bool deleteValues(CDataFile &db, int field, const QList<int> &positions);
// Renames the first value called oldName; no id changes. False when there
// is no such value or newName may not be used.
bool renameValue(CDataFile &db, int field, const QString &oldName, const QString &newName);
// Moves the first value called name one place up or down, carrying its ids
// along. Returns its new position, or -1 when nothing moved.
int moveValue(CDataFile &db, int field, const QString &name, bool down);
// Sorts the list A-Z (or Z-A), carrying every id along with its name.
void sortValues(CDataFile &db, int field, bool descending);
// Puts the values in the order of pairs (each holding a name and its old
// position) and replaces every id by its value's new position, in place;
// ids of no pair stay as they are. Rebuilds the derived field data.
void applyOrder(CDataFile &db, int field, const QVector<conformitySN> &pairs);
// The (name, position) pairs of the field's values in list order.
QVector<conformitySN> pairsOf(const CDataFile &db, int field);

} // namespace ValueLists
