/*
 * Counts, per Category field, how many records hold each admitted value. The index is built on
 * demand by slotOf when it is not built or the Category fields no longer match it. After that,
 * update, recordAdded and recordRemoved adjust the counts against m_counted, the values last
 * counted for each record. A field's version moves whenever its set of counted values changes or
 * its header value list differs from the one its merged list came from. values() caches that
 * merged, sorted list, and the CDataFile methods at the end forward to the index.
 */
#include "categoryvalueindex.h"

#include "databaselog.h"

#include <algorithm>

CategoryValueIndex::CategoryValueIndex(const CDataFile::sdoc &doc)
    : m_doc(doc)
{
}

void CategoryValueIndex::reset()
{
    m_built = false;
    m_fields.clear();
    m_slotOfField.clear();
    m_counted.clear();
}

// The Category fields of the header, in order, must match m_fields one for one by position and id;
// an extra or a missing one fails.
bool CategoryValueIndex::fieldsMatch() const
{
    const auto &header = m_doc.docHeader;
    int n = 0;
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).type != CDataFile::TypeCategory)
            continue;
        if (n >= m_fields.size() || m_fields.at(n).index != i
            || m_fields.at(n).id != header.at(i).id)
            return false;
        ++n;
    }
    return n == m_fields.size();
}

QVector<QString> CategoryValueIndex::valuesOf(const CDataFile::slinedata *record) const
{
    // A value that is not admitted stays a null QString here, which count() ignores.
    QVector<QString> values(m_fields.size());
    for (int k = 0; k < m_fields.size(); ++k) {
        const Field &field = m_fields.at(k);
        const QString value
            = record->getStringValue(field.index, CDataFile::TypeCategory, field.id);
        if (admitted(value))
            values[k] = value;
    }
    return values;
}

void CategoryValueIndex::count(Field &field, const QString &value, int delta)
{
    if (value.isNull())
        return;
    auto it = field.counts.find(value);
    // A value that is not held is added only for a positive delta; decrementing an unknown value
    // does nothing.
    if (it == field.counts.end()) {
        if (delta > 0) {
            field.counts.insert(value, delta);
            field.version = m_nextVersion++;
            field.mergedValid = false;
        }
        return;
    }
    *it += delta;
    // The version moves only when a value appears or disappears, not when its count changes, so
    // the merged list is rebuilt only then.
    if (*it <= 0) {
        field.counts.erase(it);
        field.version = m_nextVersion++;
        field.mergedValid = false;
    }
}

void CategoryValueIndex::build()
{
    reset();
    const auto &header = m_doc.docHeader;
    // Fields that are not Category fields map to slot -1.
    m_slotOfField.fill(-1, header.size());
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).type != CDataFile::TypeCategory)
            continue;
        Field field;
        field.index = i;
        field.id = header.at(i).id;
        // m_nextVersion is never reset, so a rebuilt index never hands out a version seen before.
        field.version = m_nextVersion++;
        m_slotOfField[i] = m_fields.size();
        m_fields.append(field);
    }
    m_counted.reserve(m_doc.lines.size());
    for (const CDataFile::slinedata *record : m_doc.lines) {
        // Null entries are skipped and a record listed twice is counted once.
        if (!record || m_counted.contains(record))
            continue;
        const QVector<QString> values = valuesOf(record);
        for (int k = 0; k < m_fields.size(); ++k)
            count(m_fields[k], values.at(k), 1);
        m_counted.insert(record, values);
    }
    m_built = true;
    qCDebug(lcDatabase) << "category index built:" << m_fields.size() << "fields,"
                        << m_counted.size() << "items";
}

int CategoryValueIndex::slotOf(int field)
{
    if (!m_built || !fieldsMatch())
        build();
    return field >= 0 && field < m_slotOfField.size() ? m_slotOfField.at(field) : -1;
}

quint64 CategoryValueIndex::version(int field)
{
    const int slot = slotOf(field);
    if (slot < 0)
        return 0;
    Field &f = m_fields[slot];
    const QVector<QString> &list = m_doc.docHeader.at(field).values;
    // The header list is compared only while a merged list exists; a change to it drops that list
    // and moves the version.
    if (f.mergedValid && f.mergedFrom != list) {
        f.mergedValid = false;
        f.version = m_nextVersion++;
    }
    return f.version;
}

QStringList CategoryValueIndex::values(int field)
{
    const int slot = slotOf(field);
    if (slot < 0)
        return {};
    // Called first so that a changed header value list invalidates the cached merge before it is
    // checked.
    version(field);
    Field &f = m_fields[slot];
    if (!f.mergedValid) {
        const QVector<QString> &list = m_doc.docHeader.at(field).values;
        QStringList merged;
        merged.reserve(list.size() + f.counts.size());
        QStringList own(list.cbegin(), list.cend());
        // QMap keys are already sorted by QString ordering; sorting the header values lets one
        // forward pass merge both. Example: header ["b","a"], counts {"a","c"} gives "a","b","c".
        std::sort(own.begin(), own.end());
        // Both parts are sorted: merge them, keeping each text once.
        auto a = own.cbegin();
        auto b = f.counts.cbegin();
        auto push = [&merged](const QString &text) {
            if (merged.isEmpty() || merged.constLast() != text)
                merged.append(text);
        };
        while (a != own.cend() || b != f.counts.cend()) {
            // On equal texts the counted key goes first and the header's equal text is then
            // dropped by push.
            if (b == f.counts.cend() || (a != own.cend() && *a < b.key()))
                push(*a++);
            else
                push((b++).key());
        }
        f.merged = merged;
        f.mergedFrom = list;
        f.mergedValid = true;
    }
    return f.merged;
}

void CategoryValueIndex::update(const CDataFile::slinedata *record)
{
    if (!m_built || !record)
        return;
    auto it = m_counted.find(record);
    if (it == m_counted.end())
        return;
    // When the Category fields have changed, the index is only marked unbuilt; the next slotOf
    // rebuilds it from all records.
    if (!fieldsMatch()) {
        m_built = false;
        return;
    }
    const QVector<QString> now = valuesOf(record);
    for (int k = 0; k < m_fields.size(); ++k) {
        // Only changed fields touch the counts: the old value is decremented before the new one is
        // counted.
        if (it->at(k) == now.at(k))
            continue;
        count(m_fields[k], it->at(k), -1);
        count(m_fields[k], now.at(k), 1);
    }
    *it = now;
}

void CategoryValueIndex::recordAdded(CDataFile::slinedata *record)
{
    // A record already counted is not counted again.
    if (!m_built || !record || m_counted.contains(record))
        return;
    if (!fieldsMatch()) {
        m_built = false;
        return;
    }
    const QVector<QString> values = valuesOf(record);
    for (int k = 0; k < m_fields.size(); ++k)
        count(m_fields[k], values.at(k), 1);
    m_counted.insert(record, values);
}

void CategoryValueIndex::recordRemoved(CDataFile::slinedata *record)
{
    if (!m_built)
        return;
    auto it = m_counted.find(record);
    if (it == m_counted.end())
        return;
    // The bound on the snapshot's size keeps a shorter stored entry from being read past its end.
    for (int k = 0; k < m_fields.size() && k < it->size(); ++k)
        count(m_fields[k], it->at(k), -1);
    m_counted.erase(it);
}

QStringList CDataFile::categoryValues(int field)
{
    // Without an index every field has an empty list and version 0.
    return m_categoryIndex ? m_categoryIndex->values(field) : QStringList();
}

quint64 CDataFile::categoryValuesVersion(int field)
{
    return m_categoryIndex ? m_categoryIndex->version(field) : 0;
}

void CDataFile::categoryIndexUpdate(const slinedata *record)
{
    if (m_categoryIndex)
        m_categoryIndex->update(record);
}

void CDataFile::categoryIndexReset()
{
    if (m_categoryIndex)
        m_categoryIndex->reset();
}
