#include "cdatafile.h"
#include "databaselog.h"

#include <algorithm>
#include <atomic>

// The item list and its record-id index. Appending keeps the index current;
// every other change marks it stale and the next lookup rebuilds it once, so
// that a batch of changes costs one rebuild rather than one per change. A
// record id changed in place is counted by RecordId and marks every index
// stale the same way.

namespace {

std::atomic<quint64> recordIdChanges { 0 };

} // namespace

quint64 CDataFile::RecordId::changes()
{
    return recordIdChanges.load(std::memory_order_relaxed);
}

void CDataFile::RecordId::countChange()
{
    recordIdChanges.fetch_add(1, std::memory_order_relaxed);
}

bool CDataFile::RecordList::refused() const
{
    if (m_hold.count == 0)
        return false;
    if (!m_hold.told) {
        m_hold.told = true;
        qCWarning(lcDatabase) << "a change of the records was refused: a formula pass holds them";
    }
    return true;
}

bool CDataFile::RecordList::append(slinedata *record)
{
    if (refused())
        return false;
    m_items.append(record);
    if (m_indexValid && record)
        addToIndex(record->id, m_items.size() - 1);
    added(record);
    return true;
}

bool CDataFile::RecordList::insert(int i, slinedata *record)
{
    if (refused())
        return false;
    m_items.insert(i, record);
    invalidate();
    added(record);
    return true;
}

bool CDataFile::RecordList::replace(int i, slinedata *record)
{
    if (refused())
        return false;
    slinedata *old = m_items.at(i);
    m_items.replace(i, record);
    invalidate();
    if (old != record) {
        removed(old);
        added(record);
    }
    return true;
}

bool CDataFile::RecordList::remove(int i, int n)
{
    if (refused())
        return false;
    if (m_watcher.watcher) {
        for (int k = i; k < i + n && k < m_items.size(); ++k)
            removed(m_items.at(k));
    }
    m_items.remove(i, n);
    invalidate();
    return true;
}

bool CDataFile::RecordList::removeOne(slinedata *record)
{
    if (refused())
        return false;
    const int i = m_items.indexOf(record);
    if (i < 0)
        return false;
    return remove(i, 1);
}

CDataFile::slinedata *CDataFile::RecordList::takeAt(int i)
{
    if (refused())
        return nullptr;
    slinedata *record = m_items.takeAt(i);
    invalidate();
    removed(record);
    return record;
}

bool CDataFile::RecordList::move(int from, int to)
{
    if (refused())
        return false;
    m_items.move(from, to);
    invalidate();
    return true;
}

bool CDataFile::RecordList::swapItemsAt(int i, int j)
{
    if (refused())
        return false;
    qSwap(m_items[i], m_items[j]);
    invalidate();
    return true;
}

bool CDataFile::RecordList::clear()
{
    if (refused())
        return false;
    m_items.clear();
    m_denseIndex.clear();
    m_sparseIndex.clear();
    m_indexValid = true;
    m_indexChanges = RecordId::changes();
    if (m_watcher.watcher)
        m_watcher.watcher->recordsReset();
    return true;
}

bool CDataFile::RecordList::setRecords(const QVector<slinedata *> &records)
{
    if (refused())
        return false;
    m_items = records;
    for (slinedata *record : records) {
        if (record)
            record->id.markListed();
    }
    invalidate();
    if (m_watcher.watcher)
        m_watcher.watcher->recordsReset();
    return true;
}

bool CDataFile::RecordList::removePositions(const QVector<int> &positions)
{
    if (refused())
        return false;
    if (positions.isEmpty())
        return true;
    // The records before the first position stay where they are; the rest
    // move down over the gaps.
    int to = positions.first();
    int next = 0;
    for (int from = to; from < m_items.size(); ++from) {
        if (next < positions.size() && positions.at(next) == from) {
            ++next;
            removed(m_items.at(from));
            continue;
        }
        m_items[to++] = m_items.at(from);
    }
    m_items.resize(to);
    invalidate();
    return true;
}

namespace {

// Ids below this go to the array; far larger ones would make it mostly empty.
int denseLimit(int itemCount)
{
    return 4 * itemCount + 1024;
}

} // namespace

void CDataFile::RecordList::addToIndex(int recordId, int position) const
{
    const int limit = denseLimit(m_items.size());
    if (recordId >= 0 && recordId < limit) {
        const int oldSize = m_denseIndex.size();
        if (recordId >= oldSize) {
            const int newSize = qMin(limit, qMax(recordId + 1, 2 * oldSize));
            m_denseIndex.resize(newSize);
            std::fill(m_denseIndex.begin() + oldSize, m_denseIndex.end(), -1);
        }
        int &slot = m_denseIndex[recordId];
        if (slot < 0)
            slot = position;
    } else if (!m_sparseIndex.contains(recordId)) {
        m_sparseIndex.insert(recordId, position);
    }
}

void CDataFile::RecordList::rebuildIndex() const
{
    // Ids that change from here on are noticed at the next look-up.
    m_indexChanges = RecordId::changes();
    const int limit = denseLimit(m_items.size());
    int maxId = -1;
    for (const slinedata *record : m_items) {
        if (record && record->id >= 0 && record->id < limit)
            maxId = qMax(maxId, record->id.value());
    }
    m_denseIndex.fill(-1, maxId + 1);
    m_sparseIndex.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        if (const slinedata *record = m_items.at(i))
            addToIndex(record->id, i);
    }
    m_indexValid = true;
}

int CDataFile::RecordList::lookupIndex(int recordId) const
{
    // An id can sit in both tables when the list grew after it was filed in
    // the hash; the earlier position is the first record.
    int pos = recordId >= 0 && recordId < m_denseIndex.size() ? m_denseIndex.at(recordId) : -1;
    const int sparse = m_sparseIndex.value(recordId, -1);
    if (sparse >= 0 && (pos < 0 || sparse < pos))
        pos = sparse;
    return pos;
}

int CDataFile::RecordList::indexOfId(int recordId) const
{
    if (!m_indexValid || m_indexChanges != RecordId::changes())
        rebuildIndex();
    const int pos = lookupIndex(recordId);
    if (pos >= 0 && pos < m_items.size() && m_items.at(pos) && m_items.at(pos)->id == recordId)
        return pos;
    // Should a record's id have changed unnoticed, it is not where the index
    // says, or not in it at all: the list decides, and the index is rebuilt
    // from it once such a record turns up.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i) && m_items.at(i)->id == recordId) {
            rebuildIndex();
            return i;
        }
    }
    return -1;
}
