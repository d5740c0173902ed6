#include "categorygroups.h"

#include "cdatafile.h"
#include "statictranslate.h"

#include <QHash>
#include <QSet>

namespace CategoryGroups {

namespace {

const QString kUncategorized = QStringLiteral("Uncategorized");

bool passed(const QVector<bool> &passes, int i)
{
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
    return StaticTranslate::tb(value) == kUncategorized ? QString(QLatin1String("")) : value;
}

QVector<QString> valueList(CDataFile &db, int fieldIndex, const QVector<bool> &passes)
{
    QVector<QString> list;
    if (fieldIndex < 0 || fieldIndex >= db.doc.docHeader.size())
        return list;
    const CDataFile::sdtype &def = db.doc.docHeader.at(fieldIndex);
    QSet<QString> seen;
    auto add = [&list, &seen](const QString &value) {
        if (seen.contains(value))
            return;
        seen.insert(value);
        list.append(value);
    };
    for (const QString &value : def.values)
        add(value);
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
    list.append(StaticTranslate::t(kUncategorized));
    return list;
}

QVector<Group> build(CDataFile &db, int fieldIndex, const QVector<bool> &passes)
{
    QVector<Group> groups;
    if (fieldIndex < 0 || fieldIndex >= db.doc.docHeader.size())
        return groups;
    const CDataFile::sdtype &def = db.doc.docHeader.at(fieldIndex);
    if (!isCategoryType(def.type))
        return groups;
    const QVector<QString> values = valueList(db, fieldIndex, passes);

    // The first value with a key takes the items of that key.
    QHash<QString, int> nodeOfKey;
    nodeOfKey.reserve(values.size());
    for (int j = 0; j < values.size(); ++j) {
        const QString key = matchKey(values.at(j));
        if (!nodeOfKey.contains(key))
            nodeOfKey.insert(key, j);
    }

    QVector<QVector<int>> members(values.size());
    auto addMember = [&members](int node, int item) {
        if (node < 0)
            return;
        QVector<int> &list = members[node];
        if (list.isEmpty() || list.constLast() != item)
            list.append(item);
    };

    const CDataFile::RecordList &lines = db.doc.lines;
    const auto type = CDataFile::EntryTypes(def.type);
    if (type == CDataFile::TypeTags) {
        // The node of each tag id, looked up once per field rather than per item.
        QVector<int> nodeOfTag(def.values.size());
        for (int t = 0; t < def.values.size(); ++t)
            nodeOfTag[t] = nodeOfKey.value(matchKey(def.values.at(t)), -1);
        const int untaggedNode = nodeOfKey.value(QString(QLatin1String("")), -1);
        for (int i = 0; i < lines.size(); ++i) {
            if (!passed(passes, i))
                continue;
            bool tagged = false;
            for (const int tag : lines.at(i)->getListIntValue(fieldIndex, type, def.id)) {
                if (tag < 0 || tag >= nodeOfTag.size())
                    continue;
                tagged = true;
                addMember(nodeOfTag.at(tag), i);
            }
            if (!tagged)
                addMember(untaggedNode, i);
        }
    } else {
        for (int i = 0; i < lines.size(); ++i) {
            if (!passed(passes, i))
                continue;
            const QString text = lines.at(i)->getStringValue(fieldIndex, type, def.id);
            addMember(nodeOfKey.value(text, -1), i);
        }
    }

    for (int j = 0; j < values.size(); ++j) {
        if (members.at(j).isEmpty())
            continue;
        groups.append(Group { values.at(j), members.at(j) });
    }
    return groups;
}

QVector<bool> filterResults(CDataFile &db)
{
    const CDataFile::RecordList &lines = db.doc.lines;
    QVector<bool> passes(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        passes[i] = db.checkFilter(lines.at(i));
    return passes;
}

} // namespace CategoryGroups
