#include "cdatafile.h"

// The item list and its record-id index. Appending keeps the index current;
// every other change marks it stale and the next lookup rebuilds it once, so
// that a batch of changes costs one rebuild rather than one per change.

void CDataFile::RecordList::append(slinedata *record)
{
    m_items.append(record);
    if (m_indexValid && record && !m_firstById.contains(record->id))
        m_firstById.insert(record->id, m_items.size() - 1);
}

void CDataFile::RecordList::insert(int i, slinedata *record)
{
    m_items.insert(i, record);
    invalidate();
}

void CDataFile::RecordList::replace(int i, slinedata *record)
{
    m_items.replace(i, record);
    invalidate();
}

void CDataFile::RecordList::remove(int i, int n)
{
    m_items.remove(i, n);
    invalidate();
}

bool CDataFile::RecordList::removeOne(slinedata *record)
{
    const int i = m_items.indexOf(record);
    if (i < 0)
        return false;
    remove(i, 1);
    return true;
}

CDataFile::slinedata *CDataFile::RecordList::takeAt(int i)
{
    slinedata *record = m_items.takeAt(i);
    invalidate();
    return record;
}

void CDataFile::RecordList::move(int from, int to)
{
    m_items.move(from, to);
    invalidate();
}

void CDataFile::RecordList::swapItemsAt(int i, int j)
{
    qSwap(m_items[i], m_items[j]);
    invalidate();
}

void CDataFile::RecordList::clear()
{
    m_items.clear();
    m_firstById.clear();
    m_indexValid = true;
}

void CDataFile::RecordList::setRecords(const QVector<slinedata *> &records)
{
    m_items = records;
    invalidate();
}

void CDataFile::RecordList::rebuildIndex() const
{
    m_firstById.clear();
    m_firstById.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        const slinedata *record = m_items.at(i);
        if (record && !m_firstById.contains(record->id))
            m_firstById.insert(record->id, i);
    }
    m_indexValid = true;
}

int CDataFile::RecordList::indexOfId(int recordId) const
{
    if (!m_indexValid)
        rebuildIndex();
    auto it = m_firstById.constFind(recordId);
    if (it == m_firstById.constEnd())
        return -1;
    const int pos = it.value();
    // A record whose id was changed in place without reindex(): trust the
    // list, not the stale entry.
    if (pos < m_items.size() && m_items.at(pos) && m_items.at(pos)->id == recordId)
        return pos;
    rebuildIndex();
    return m_firstById.value(recordId, -1);
}
