#pragma once

#include "cdatafile.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The pick lists of the Category fields: per field, how many items hold
// each value of 1 to 127 characters. Built on the first question with one
// pass over the items and then kept in step as items enter and leave the
// list (as its watcher) and as items are changed (update), so a list costs
// no pass over the items however many there are.
class CategoryValueIndex : public CDataFile::RecordList::Watcher
{
public:
    explicit CategoryValueIndex(const CDataFile::sdoc &doc);

    // The field's value list and the items' values, sorted by UTF-16 code
    // units, each once. Empty for a field that is not a Category field.
    QStringList values(int field);
    // Changes whenever values(field) may give another list.
    quint64 version(int field);
    // Counts the item's values again (an item not in the list is ignored).
    void update(const CDataFile::slinedata *record);
    // Forgets everything; the next question counts again.
    void reset();

    void recordAdded(CDataFile::slinedata *record) override;
    void recordRemoved(CDataFile::slinedata *record) override;
    void recordsReset() override { reset(); }

    // Whether a record's value is counted.
    static bool admitted(const QString &value) { return !value.isEmpty() && value.size() <= 127; }

private:
    struct Field
    {
        int index = -1;
        QString id;
        QMap<QString, int> counts;
        quint64 version = 0;
        // The merged list and the value list it was made from.
        bool mergedValid = false;
        QVector<QString> mergedFrom;
        QStringList merged;
    };

    // Builds the index when it is missing or the Category fields changed;
    // the slot of field in m_fields, or -1.
    int slotOf(int field);
    bool fieldsMatch() const;
    void build();
    QVector<QString> valuesOf(const CDataFile::slinedata *record) const;
    void count(Field &field, const QString &value, int delta);

    const CDataFile::sdoc &m_doc;
    bool m_built = false;
    quint64 m_nextVersion = 1;
    QVector<Field> m_fields;
    QVector<int> m_slotOfField;
    // What was counted for each item, one entry per Category field (a null
    // text for a value not counted).
    QHash<const CDataFile::slinedata *, QVector<QString>> m_counted;
};
