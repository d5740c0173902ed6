/*
 * Edits the value lists of Tags fields and rewrites the id lists that point into them. Each
 * changing function first checks the field with isTagsField, then changes the header's value list
 * and carries the stored ids through a remap built once per call. It ends with genLocalData, which
 * rebuilds the derived field data. forEachIdList walks every record and also the template record
 * (defLine), so the ids there move with their names. moveValue and sortValues go through pairsOf
 * and applyOrder: each pair keeps its name's old position, the pairs are reordered, and applyOrder
 * turns the new order into an old-to-new remap.
 */
#include "valuelists.h"

#include "cdatafile.h"

#include <algorithm>

// Ascending order by QString's operator<; sortValues picks this or strCompareCBA.
bool strCompareABC(const conformitySN &a, const conformitySN &b)
{
    return a.name < b.name;
}

bool strCompareCBA(const conformitySN &a, const conformitySN &b)
{
    return b.name < a.name;
}

namespace ValueLists {

namespace {

using Ids = QList<qint32>;

// The Tags value of the field in a record, looked up by the field's
// identifier as every accessor does; null when the record lacks it.
Ids *idsOf(CDataFile::slinedata *record, int field, const QString &id)
{
    if (!record)
        return nullptr;
    auto *value = static_cast<CDataFile::SDTCategorySet *>(
        record->getFieldExt(field, CDataFile::TypeTags, id));
    return value ? &value->tagIds : nullptr;
}

// Calls visit on the id list of every item and of the template record.
template<typename Visit> void forEachIdList(CDataFile &db, int field, Visit visit)
{
    // field must already be a valid index, because at() is not guarded here; every caller checks
    // isTagsField first.
    const QString id = db.doc.docHeader.at(field).id;
    for (CDataFile::slinedata *record : db.doc.lines) {
        if (Ids *ids = idsOf(record, field, id))
            visit(*ids);
    }
    if (Ids *ids = idsOf(db.doc.defLine, field, id))
        visit(*ids);
}

bool validName(const CDataFile &db, int field, const QString &name, int maxLength)
{
    // Rejects fields that are not Tags fields, empty names, names that are too long and exact
    // duplicates, so adding or renaming a value cannot give a second entry with the same text.
    if (!isTagsField(db, field) || name.isEmpty() || name.size() > maxLength)
        return false;
    return !db.doc.docHeader.at(field).values.contains(name);
}

} // namespace

bool isTagsField(const CDataFile &db, int field)
{
    return field >= 0 && field < db.doc.docHeader.size()
        && db.doc.docHeader.at(field).type == CDataFile::TypeTags;
}

QVector<int> countItems(const CDataFile &db, int field)
{
    if (!isTagsField(db, field))
        return {};
    const int n = db.doc.docHeader.at(field).values.size();
    const QString id = db.doc.docHeader.at(field).id;
    QVector<int> counts(n, 0);
    // The last item that counted each value, so that an id listed twice in
    // one item counts once.
    QVector<int> lastItem(n, -1);
    const auto &lines = db.doc.lines;
    for (int r = 0; r < lines.size(); ++r) {
        const Ids *ids = idsOf(lines.at(r), field, id);
        if (!ids)
            continue;
        for (qint32 tag : *ids) {
            // Ids below zero or at or beyond the list size are not counted, and the lastItem check
            // drops repeats within one record. Example: ids {2, 2, 0} in record 4 raise counts[2]
            // and counts[0] by one each.
            if (tag < 0 || tag >= n || lastItem.at(tag) == r)
                continue;
            lastItem[tag] = r;
            ++counts[tag];
        }
    }
    return counts;
}

bool canAdd(const CDataFile &db, int field, const QString &name)
{
    return validName(db, field, name, maxAddedNameLength);
}

bool canRename(const CDataFile &db, int field, const QString &name)
{
    return validName(db, field, name, maxRenamedNameLength);
}

bool addValue(CDataFile &db, int field, const QString &name)
{
    if (!canAdd(db, field, name))
        return false;
    db.doc.docHeader[field].values.append(name);
    db.genLocalData();
    return true;
}

bool deleteValues(CDataFile &db, int field, const QList<int> &positions)
{
    if (!isTagsField(db, field))
        return false;
    QVector<QString> &values = db.doc.docHeader[field].values;
    const int n = values.size();
    QVector<int> deleted;
    for (int p : positions) {
        if (p >= 0 && p < n)
            deleted.append(p);
    }
    // Sorting and removing duplicates lets the remap loop below walk deleted with the single
    // cursor k; a position given twice is deleted once.
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    if (deleted.isEmpty())
        return false;

    // Old id -> new id (-1: dropped). An id beyond the list moves down by
    // the number of deleted positions below it, as the ids inside it do.
    QVector<int> remap(n);
    int removedBelow = 0;
    // Example: with n = 5 and deleted = {1, 3}, remap becomes [0, -1, 1, -1, 2].
    for (int old = 0, k = 0; old < n; ++old) {
        if (k < deleted.size() && deleted.at(k) == old) {
            remap[old] = -1;
            ++k;
            ++removedBelow;
        } else {
            remap[old] = old - removedBelow;
        }
    }
    const int total = deleted.size();
    forEachIdList(db, field, [&](Ids &ids) {
        // In place: the list is written over from the front and cut at the
        // end, so an item costs no new list.
        int kept = 0;
        for (int r = 0; r < ids.size(); ++r) {
            const qint32 tag = ids.at(r);
            // Negative ids stay as they are, ids inside the list take their remap, and ids at or
            // beyond n drop by total. Continuing the example (total = 2), ids {3, 4, 7, -1} become
            // {2, 5, -1}: 3 is dropped, 4 becomes 2, 7 becomes 5 and -1 stays.
            const qint32 now = tag < 0 ? tag : tag < n ? remap.at(tag) : tag - total;
            // Only ids that were in the list and got deleted are skipped; a negative id keeps now
            // == tag and is kept.
            if (tag >= 0 && now < 0)
                continue;
            // A slot is written only when it moved or its value changed, so a list with nothing to
            // change is not written to.
            if (kept != r || now != tag)
                ids[kept] = now;
            ++kept;
        }
        if (kept < ids.size())
            ids.erase(ids.begin() + kept, ids.end());
    });

    // The kept names in their old order; a remap value of 0 or more marks exactly the positions
    // that were not deleted.
    QVector<QString> rest;
    rest.reserve(n - total);
    for (int old = 0; old < n; ++old) {
        if (remap.at(old) >= 0)
            rest.append(values.at(old));
    }
    values = rest;
    db.genLocalData();
    return true;
}

bool renameValue(CDataFile &db, int field, const QString &oldName, const QString &newName)
{
    // newName is checked against the whole list first, so renaming a value to its own name returns
    // false.
    if (!canRename(db, field, newName))
        return false;
    QVector<QString> &values = db.doc.docHeader[field].values;
    // Only the first value equal to oldName is renamed; ids hold positions, so none of them
    // change.
    const int at = values.indexOf(oldName);
    if (at < 0)
        return false;
    values[at] = newName;
    db.genLocalData();
    return true;
}

QVector<conformitySN> pairsOf(const CDataFile &db, int field)
{
    QVector<conformitySN> pairs;
    if (!isTagsField(db, field))
        return pairs;
    const QVector<QString> &values = db.doc.docHeader.at(field).values;
    pairs.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        pairs.append(conformitySN { values.at(i), i });
    return pairs;
}

void applyOrder(CDataFile &db, int field, const QVector<conformitySN> &pairs)
{
    if (!isTagsField(db, field))
        return;
    // Old position -> new position; positions of no pair stay.
    int span = 0;
    for (const conformitySN &pair : pairs)
        span = qMax(span, pair.position + 1);
    QVector<int> remap(span, -1);
    for (int i = 0; i < pairs.size(); ++i) {
        const int old = pairs.at(i).position;
        // When two pairs name the same old position, the first pair's new index wins. Example:
        // pairs [(c, 2), (a, 0), (b, 1)] give remap = [1, 2, 0], so an id of 2 becomes 0.
        if (old >= 0 && remap.at(old) < 0)
            remap[old] = i;
    }
    forEachIdList(db, field, [&](Ids &ids) {
        for (qint32 &tag : ids) {
            // Ids that are negative, at or beyond span, or named by no pair keep their value.
            if (tag >= 0 && tag < span && remap.at(tag) >= 0)
                tag = remap.at(tag);
        }
    });
    // The value list is replaced by the pair names alone, so its length becomes the number of
    // pairs.
    QVector<QString> values;
    values.reserve(pairs.size());
    for (const conformitySN &pair : pairs)
        values.append(pair.name);
    db.doc.docHeader[field].values = values;
    db.genLocalData();
}

int moveValue(CDataFile &db, int field, const QString &name, bool down)
{
    QVector<conformitySN> pairs = pairsOf(db, field);
    int e = -1;
    for (int i = 0; i < pairs.size(); ++i) {
        if (pairs.at(i).name == name) {
            e = i;
            break;
        }
    }
    // Nothing moves when name is not found or the value already sits at the end it would move
    // past. A field that is not a Tags field has no pairs, so its name is never found.
    if (e < 0 || (down && e == pairs.size() - 1) || (!down && e == 0))
        return -1;
    const int to = down ? e + 1 : e - 1;
    // Example: moving index 2 up in [a, b, c] gives [a, c, b] and returns 1; applyOrder then maps
    // old id 2 to 1 and old id 1 to 2.
    pairs.move(e, to);
    applyOrder(db, field, pairs);
    return to;
}

void sortValues(CDataFile &db, int field, bool descending)
{
    QVector<conformitySN> pairs = pairsOf(db, field);
    if (!isTagsField(db, field))
        return;
    // Each pair keeps its old position, so every id follows its own name whatever order the sort
    // leaves equal names in.
    std::sort(pairs.begin(), pairs.end(), descending ? strCompareCBA : strCompareABC);
    applyOrder(db, field, pairs);
}

} // namespace ValueLists
