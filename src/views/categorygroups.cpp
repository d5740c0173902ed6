/*
 * Groups a database's items by one Category, Fixed Category or Tags field for the category tree,
 * with no widgets involved. valueList gives the values the tree offers. build walks the items once
 * through the Grouping helper, which lists the values, maps each match key to the first node that
 * has it and collects item positions per node. The two build overloads share groupItems: one uses
 * filter results worked out beforehand, the other runs the filter test for each item during the
 * pass. matchKey makes a value that translates back to Uncategorized fall under the empty key,
 * together with items that have no text.
 */
#include "categorygroups.h"

#include "cdatafile.h"
#include "statictranslate.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace CategoryGroups {

namespace {

// The untranslated pseudo value; t gives the text shown, and matchKey compares tb's result with
// it.
const QString kUncategorized = QStringLiteral("Uncategorized");

bool passed(const QVector<bool> &passes, int i)
{
    // Positions past the end of passes count as failing, so an empty vector filters every item
    // out.
    return i < passes.size() && passes.at(i);
}

} // namespace

bool isCategoryType(int type)
{
    return type == CDataFile::TypeCategory || type == CDataFile::TypeFixedCategory
        || type == CDataFile::TypeTags;
}

int categoryFieldIndex(const CDataFile &db, int n)
{
    // Counts only category-like fields, in template order. Example: with category-like fields at
    // indices 1 and 3, n = 0 gives 1, n = 1 gives 3 and n = 2 gives -1.
    if (n < 0)
        return -1;
    int count = 0;
    for (int i = 0; i < db.doc.docHeader.size(); ++i) {
        if (!isCategoryType(db.doc.docHeader.at(i).type))
            continue;
        if (count == n)
            return i;
        ++count;
    }
    return -1;
}

QString matchKey(const QString &value)
{
    // Returns an empty but not null string for Uncategorized, so it matches the empty text of
    // items without a value; any other value is its own key.
    return StaticTranslate::tb(value) == kUncategorized ? QString(QLatin1String("")) : value;
}

QVector<QString> valueList(CDataFile &db, int fieldIndex, const QVector<bool> &passes)
{
    QVector<QString> list;
    if (fieldIndex < 0 || fieldIndex >= db.doc.docHeader.size())
        return list;
    const CDataFile::sdtype &def = db.doc.docHeader.at(fieldIndex);
    QSet<QString> seen;
    // The first occurrence stays; later equal texts, whether from the list or from items, are
    // dropped.
    auto add = [&list, &seen](const QString &value) {
        if (seen.contains(value))
            return;
        seen.insert(value);
        list.append(value);
    };
    for (const QString &value : def.values)
        add(value);
    // Only a free Category takes texts from the items; Fixed Category and Tags offer their value
    // list alone.
    if (def.type == CDataFile::TypeCategory) {
        const CDataFile::RecordList &lines = db.doc.lines;
        for (int i = 0; i < lines.size(); ++i) {
            if (!passed(passes, i))
                continue;
            const QString text
                = lines.at(i)->getStringValue(fieldIndex, CDataFile::TypeCategory, def.id);
            if (!text.isEmpty())
                add(text);
        }
    }
    // Appended without the seen check, so it closes the list even when a listed value has the same
    // text.
    list.append(StaticTranslate::t(kUncategorized));
    return list;
}

namespace {

// The values of the field and the items under each, made in one pass over
// the items. passes tells whether item i passed the filter test.
class Grouping
{
public:
    explicit Grouping(const CDataFile::sdtype &def)
    {
        for (const QString &value : def.values)
            addValue(value);
    }

    // Appends the value unless it is listed already; the first value with a
    // key takes the items of that key.
    void addValue(const QString &value)
    {
        if (m_seen.contains(value))
            return;
        m_seen.insert(value);
        appendValue(value);
    }

    // The translated "Uncategorized" closes the list, listed or not.
    void closeList() { appendValue(StaticTranslate::t(kUncategorized)); }

    // -1 for a key that no node holds; addMember ignores that node.
    int nodeOfKey(const QString &key) const { return m_nodeOfKey.value(key, -1); }

    void addMember(int node, int item)
    {
        if (node < 0)
            return;
        QVector<int> &list = m_members[node];
        // Only the last member is compared. An item's tags are handled together, so a tag named
        // twice adds the item once, and members stay in record order.
        if (list.isEmpty() || list.constLast() != item)
            list.append(item);
    }

    QVector<Group> groups() const
    {
        QVector<Group> result;
        for (int j = 0; j < m_values.size(); ++j) {
            // Values without items give no group, so the result may be shorter than the value
            // list.
            if (!m_members.at(j).isEmpty())
                result.append(Group { m_values.at(j), m_members.at(j) });
        }
        return result;
    }

private:
    void appendValue(const QString &value)
    {
        const int j = m_values.size();
        m_values.append(value);
        m_members.append(QVector<int>());
        // The first node with a key keeps it. Example: a listed value that translates back to
        // Uncategorized and the closing Uncategorized share the empty key, and the listed one
        // receives the items without a value.
        const QString key = matchKey(value);
        if (!m_nodeOfKey.contains(key))
            m_nodeOfKey.insert(key, j);
    }

    QVector<QString> m_values;
    QVector<QVector<int>> m_members;
    QSet<QString> m_seen;
    QHash<QString, int> m_nodeOfKey;
};

QVector<Group> groupItems(CDataFile &db, int fieldIndex, const std::function<bool(int)> &passes)
{
    if (fieldIndex < 0 || fieldIndex >= db.doc.docHeader.size())
        return {};
    const CDataFile::sdtype &def = db.doc.docHeader.at(fieldIndex);
    if (!isCategoryType(def.type))
        return {};
    const CDataFile::RecordList &lines = db.doc.lines;
    const auto type = CDataFile::EntryTypes(def.type);
    Grouping grouping(def);
    const QString emptyKey(QLatin1String(""));

    // Tags take no values from the items, so the list is closed before the pass and every node
    // exists when ids are looked up.
    if (type == CDataFile::TypeTags) {
        grouping.closeList();
        // The node of each tag id, looked up once per field rather than per item.
        QVector<int> nodeOfTag(def.values.size());
        for (int t = 0; t < def.values.size(); ++t)
            nodeOfTag[t] = grouping.nodeOfKey(matchKey(def.values.at(t)));
        // Items with no valid tag go to the first node whose key is empty; closeList has just
        // added one.
        const int untaggedNode = grouping.nodeOfKey(emptyKey);
        for (int i = 0; i < lines.size(); ++i) {
            if (!passes(i))
                continue;
            bool tagged = false;
            for (const int tag : lines.at(i)->getListIntValue(fieldIndex, type, def.id)) {
                // Ids outside the value list are skipped, and an item holding only such ids counts
                // as untagged.
                if (tag < 0 || tag >= nodeOfTag.size())
                    continue;
                tagged = true;
                grouping.addMember(nodeOfTag.at(tag), i);
            }
            if (!tagged)
                grouping.addMember(untaggedNode, i);
        }
        return grouping.groups();
    }

    // A Category lists the texts of its passing items after its value list,
    // as they come. The items without a text fall under the first value whose
    // key is empty, which a later item's text may still be: they wait until
    // the list is closed.
    const bool collect = type == CDataFile::TypeCategory;
    // A Fixed Category also knows all its nodes before the pass; a text outside its list gets -1
    // from nodeOfKey and lands in no group.
    if (!collect)
        grouping.closeList();
    QVector<int> withoutText;
    for (int i = 0; i < lines.size(); ++i) {
        if (!passes(i))
            continue;
        const QString text = lines.at(i)->getStringValue(fieldIndex, type, def.id);
        if (text.isEmpty()) {
            withoutText.append(i);
            continue;
        }
        if (collect)
            grouping.addValue(text);
        // The item joins the node registered under its text as it stands; for a Category that text
        // has just been added as a value if it was new.
        grouping.addMember(grouping.nodeOfKey(text), i);
    }
    if (collect)
        grouping.closeList();
    // Items without text are placed only now, after the closing Uncategorized exists, under the
    // first node whose key is empty.
    const int emptyNode = grouping.nodeOfKey(emptyKey);
    for (const int i : qAsConst(withoutText))
        grouping.addMember(emptyNode, i);
    return grouping.groups();
}

} // namespace

QVector<Group> build(CDataFile &db, int fieldIndex, const QVector<bool> &passes)
{
    return groupItems(db, fieldIndex, [&passes](int i) { return passed(passes, i); });
}

QVector<Group> build(CDataFile &db, int fieldIndex)
{
    const CDataFile::RecordList &lines = db.doc.lines;
    // checkFilter runs inside the grouping pass, once per passing test, instead of filling a
    // vector beforehand.
    return groupItems(db, fieldIndex, [&db, &lines](int i) { return db.checkFilter(lines.at(i)); });
}

QVector<bool> filterResults(CDataFile &db)
{
    const CDataFile::RecordList &lines = db.doc.lines;
    // One entry per record, in record order, ready for valueList and the first build overload.
    QVector<bool> passes(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        passes[i] = db.checkFilter(lines.at(i));
    return passes;
}

} // namespace CategoryGroups
