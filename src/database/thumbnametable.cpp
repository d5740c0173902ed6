/*
 * Keeps each position's thumbnail names in three arrays: slots sorted by position give a run
 * (first, count) in m_refs, whose entries index m_pool, where a Ref can be shared. Removing or
 * shrinking a run only counts its entries as released; compactIfWasteful rebuilds the arrays once
 * released entries or unused pool entries outweigh the live ones. Between reserve and squeeze,
 * pooledIndex finds an equal pooled Ref through an open-addressed table of pool indices plus one,
 * and stops looking when under half the lookups hit. forEach sends each changed Ref through
 * changedIndex and finishes with endChanges.
 */
#include "thumbnametable.h"

#include <QStringBuilder>

#include <algorithm>
#include <cstring>

namespace {

// Two lowercase hex digits per digest byte, high half first: 32 characters, no terminator.
void hex32(const uchar *digest, char *out)
{
    static const char digits[] = "0123456789abcdef";
    for (int k = 0; k < 16; ++k) {
        out[2 * k] = digits[digest[k] >> 4];
        out[2 * k + 1] = digits[digest[k] & 15];
    }
}

// The id is read as unsigned 32 bits and padded with zeros: -1 gives "00000000ffffffff", 255 gives
// "00000000000000ff".
void hex16(int id, char *out)
{
    static const char digits[] = "0123456789abcdef";
    quint64 value = quint32(id);
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[i] = digits[value & 15];
}

} // namespace

quint32 ThumbNameTable::folderIndex(const QString &folder)
{
    // A load registers every record under the same folder: look from the
    // last one back.
    for (int k = m_folders.size() - 1; k >= 0; --k) {
        if (m_folders.at(k) == folder)
            return quint32(k);
    }
    m_folders.append(folder);
    return quint32(m_folders.size() - 1);
}

// Each call appends a new entry, also for a name already held; the high bit kWhole tells text()
// which vector to read.
ThumbNameTable::Ref ThumbNameTable::wholeName(const QString &name)
{
    Ref ref;
    m_wholeNames.append(name);
    ref.text = kWhole | quint32(m_wholeNames.size() - 1);
    return ref;
}

const QString &ThumbNameTable::text(const Ref &ref) const
{
    return isWhole(ref) ? m_wholeNames.at(int(ref.text & ~kWhole)) : m_folders.at(int(ref.text));
}

QString ThumbNameTable::name(const Ref &ref) const
{
    return isWhole(ref) ? text(ref) : name(text(ref), ref);
}

QString ThumbNameTable::name(const QString &folder, const Ref &ref)
{
    char hash[32];
    hex32(ref.digest, hash);
    char id[16];
    hex16(ref.id, id);
    // The result is the folder followed by 50 characters: "ij", 32 digest digits and 16 id digits.
    return folder % QLatin1String("ij") % QLatin1String(hash, 32) % QLatin1String(id, 16);
}

std::vector<ThumbNameTable::Slot>::iterator ThumbNameTable::lowerBound(int position)
{
    // Registrations mostly come by rising position: try the end first.
    if (m_slots.empty() || m_slots.back().position < position)
        return m_slots.end();
    return std::lower_bound(m_slots.begin(), m_slots.end(), position,
                            [](const Slot &slot, int p) { return slot.position < p; });
}

std::vector<ThumbNameTable::Slot>::const_iterator ThumbNameTable::lowerBound(int position) const
{
    return std::lower_bound(m_slots.cbegin(), m_slots.cend(), position,
                            [](const Slot &slot, int p) { return slot.position < p; });
}

// Size zero or less is the same as remove, so a position never keeps an empty run.
void ThumbNameTable::set(int position, const Ref *refs, int size)
{
    if (size <= 0) {
        remove(position);
        return;
    }
    auto slot = lowerBound(position);
    const quint32 count = quint32(size);
    if (slot != m_slots.end() && slot->position == position) {
        // When the new names fit, they overwrite the start of the old run: old count 5, new 3
        // releases 2 entries at its end.
        if (count <= slot->count) {
            // In place: the names fit where the old ones were.
            for (int k = 0; k < size; ++k)
                m_refs[slot->first + quint32(k)] = pooledIndex(refs[k]);
            m_released += slot->count - count;
            slot->count = count;
            compactIfWasteful();
            return;
        }
        // A longer list cannot grow in place: the whole old run is released and the new one
        // appended at the end of m_refs.
        m_released += slot->count;
        slot->first = quint32(m_refs.size());
        slot->count = count;
    } else {
        // lowerBound returned the first slot past position, so inserting there keeps m_slots
        // sorted.
        m_slots.insert(slot, Slot { position, quint32(m_refs.size()), count });
    }
    for (int k = 0; k < size; ++k)
        m_refs.push_back(pooledIndex(refs[k]));
    compactIfWasteful();
}

void ThumbNameTable::remove(int position)
{
    const auto slot = lowerBound(position);
    if (slot == m_slots.end() || slot->position != position)
        return;
    m_released += slot->count;
    m_slots.erase(slot);
    compactIfWasteful();
}

QVector<ThumbNameTable::Ref> ThumbNameTable::value(int position) const
{
    const auto slot = lowerBound(position);
    if (slot == m_slots.cend() || slot->position != position)
        return {};
    QVector<Ref> refs;
    refs.reserve(int(slot->count));
    for (quint32 k = 0; k < slot->count; ++k)
        refs.append(m_pool[m_refs[slot->first + k]]);
    return refs;
}

bool ThumbNameTable::contains(int position) const
{
    const auto slot = lowerBound(position);
    return slot != m_slots.cend() && slot->position == position;
}

void ThumbNameTable::clear()
{
    // Swapping with empty vectors gives their memory back, which clear() on a std::vector would
    // keep.
    std::vector<Slot>().swap(m_slots);
    std::vector<quint32>().swap(m_refs);
    std::vector<Ref>().swap(m_pool);
    m_released = 0;
    m_pooling = false;
    stopLookup();
    m_folders.clear();
    m_wholeNames.clear();
}

void ThumbNameTable::reserve(int positions, int names)
{
    m_slots.reserve(m_slots.size() + size_t(qMax(0, positions)));
    m_refs.reserve(m_refs.size() + size_t(qMax(0, names)));
    // pooledIndex uses this figure to reserve the pool's room when it stops pooling.
    m_expectedRefs = m_refs.size() + size_t(qMax(0, names));
    // Look for names already pooled from here until squeeze.
    m_pooling = true;
    m_lookups = 0;
    m_hits = 0;
    // The lookup starts at pool entry 0, so names pooled before this load are found too.
    rebuildLookup(0);
}

void ThumbNameTable::squeeze()
{
    m_pooling = false;
    stopLookup();
    compactIfWasteful();
    m_slots.shrink_to_fit();
    m_refs.shrink_to_fit();
    // The pool's room is exact when its names did not repeat; a little
    // room is not worth a copy of the whole pool.
    if (m_pool.capacity() - m_pool.size() > m_pool.size() / 8)
        m_pool.shrink_to_fit();
}

void ThumbNameTable::shiftDown(int position)
{
    // Slots at 4, 5 and 7 with shiftDown(4): the first slot past 4 is 5, its neighbour 4 is
    // erased, and then 5 and 7 become 4 and 6.
    auto later = std::upper_bound(m_slots.begin(), m_slots.end(), position,
                                  [](int p, const Slot &slot) { return p < slot.position; });
    if (later != m_slots.end() && later->position == position + 1 && later != m_slots.begin()) {
        const auto own = later - 1;
        if (own->position == position) {
            m_released += own->count;
            later = m_slots.erase(own);
        }
    }
    for (auto it = later; it != m_slots.end(); ++it)
        --it->position;
    compactIfWasteful();
}

void ThumbNameTable::removePositions(const QVector<int> &positions)
{
    if (positions.isEmpty())
        return;
    size_t kept = 0;
    for (size_t k = 0; k < m_slots.size(); ++k) {
        Slot slot = m_slots[k];
        // positions is sorted, so below's offset counts the listed positions under this slot: for
        // {2, 5}, slot 7 moves to 5 and slot 5 is dropped.
        const auto below = std::lower_bound(positions.cbegin(), positions.cend(), slot.position);
        if (below != positions.cend() && *below == slot.position) {
            m_released += slot.count;
            continue;
        }
        slot.position -= int(below - positions.cbegin());
        m_slots[kept++] = slot;
    }
    m_slots.resize(kept);
    compactIfWasteful();
}

QHash<int, QStringList> ThumbNameTable::names() const
{
    QHash<int, QStringList> table;
    table.reserve(int(m_slots.size()));
    for (const Slot &slot : m_slots) {
        QStringList &list = table[slot.position];
        for (quint32 k = 0; k < slot.count; ++k)
            list.append(name(m_pool[m_refs[slot.first + k]]));
    }
    return table;
}

size_t ThumbNameTable::heldBytes() const
{
    // Capacities, not sizes, since room kept for growth is held as well.
    return m_slots.capacity() * sizeof(Slot) + m_refs.capacity() * sizeof(quint32)
        + m_pool.capacity() * sizeof(Ref) + m_lookup.capacity() * sizeof(quint32);
}

void ThumbNameTable::compactIfWasteful()
{
    if (m_slots.empty()) {
        // With no slot and no load running, everything is given back, folders and whole names
        // included.
        if (!m_pooling) {
            clear();
            return;
        }
        // A load that has registered nothing yet keeps its room.
        m_refs.clear();
        m_pool.clear();
        m_released = 0;
        rebuildLookup(0);
        return;
    }
    // live bounds how many pool entries can still be used: m_refs 3000 with 1500 released
    // compacts, and so does a pool of 2000 under 900 live entries.
    const size_t live = m_refs.size() - m_released;
    const bool refsWasted = m_released >= 1024 && m_released * 2 >= m_refs.size();
    const bool poolWasted = m_pool.size() >= 1024 && m_pool.size() > 2 * live;
    if (refsWasted || poolWasted)
        compact();
}

// Copies each slot's run in slot order, giving a pool entry its new index the first time a live
// entry uses it; unused marks entries not mapped yet, and entries left so are dropped.
void ThumbNameTable::compact()
{
    constexpr quint32 unused = 0xFFFFFFFFu;
    std::vector<quint32> moved(m_pool.size(), unused);
    std::vector<Ref> pool;
    std::vector<quint32> refs;
    refs.reserve(m_refs.size() - m_released);
    for (Slot &slot : m_slots) {
        const quint32 first = quint32(refs.size());
        for (quint32 k = 0; k < slot.count; ++k) {
            const quint32 old = m_refs[slot.first + k];
            if (moved[old] == unused) {
                moved[old] = quint32(pool.size());
                pool.push_back(m_pool[old]);
            }
            refs.push_back(moved[old]);
        }
        slot.first = first;
    }
    m_refs.swap(refs);
    m_pool.swap(pool);
    m_released = 0;
    // The lookup holds old pool indices, so it is built again, from entry 0.
    if (!m_lookup.empty())
        rebuildLookup(0);
}

bool ThumbNameTable::sameRef(const Ref &a, const Ref &b)
{
    return a.id == b.id && a.text == b.text && std::memcmp(a.digest, b.digest, 16) == 0;
}

quint32 ThumbNameTable::refHash(const Ref &ref)
{
    quint64 h = quint64(quint32(ref.id)) * 0x9E3779B97F4A7C15ull ^ ref.text;
    for (int k = 0; k < 16; k += 8) {
        quint64 part;
        std::memcpy(&part, ref.digest + k, 8);
        h = (h ^ part) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
    }
    return quint32(h ^ (h >> 32));
}

// Linear probing from the hash's bucket; an empty bucket ends the search, and entries below from
// are passed over; the result is the pool index plus one, 0 when not found.
quint32 ThumbNameTable::findPooled(const Ref &ref, std::size_t from) const
{
    const std::size_t mask = m_lookup.size() - 1;
    for (std::size_t b = refHash(ref) & mask;; b = (b + 1) & mask) {
        const quint32 entry = m_lookup[b];
        if (entry == 0)
            return 0;
        if (entry - 1 >= from && sameRef(m_pool[entry - 1], ref))
            return entry;
    }
}

void ThumbNameTable::addToLookup(quint32 index)
{
    // At most half full, so that every probe ends soon.
    if (2 * (m_pool.size() - m_lookupFrom) > m_lookup.size()) {
        rebuildLookup(m_lookupFrom);
        return;
    }
    const std::size_t mask = m_lookup.size() - 1;
    std::size_t b = refHash(m_pool[index]) & mask;
    while (m_lookup[b] != 0)
        b = (b + 1) & mask;
    m_lookup[b] = index + 1;
}

void ThumbNameTable::rebuildLookup(std::size_t from)
{
    m_lookupFrom = from;
    // A power of two, so that masking picks the bucket, and at least four buckets per entry.
    std::size_t buckets = 64;
    while (buckets < 4 * (m_pool.size() - from))
        buckets *= 2;
    m_lookup.assign(buckets, 0);
    const std::size_t mask = buckets - 1;
    for (std::size_t index = from; index < m_pool.size(); ++index) {
        std::size_t b = refHash(m_pool[index]) & mask;
        while (m_lookup[b] != 0)
            b = (b + 1) & mask;
        m_lookup[b] = quint32(index + 1);
    }
}

void ThumbNameTable::stopLookup()
{
    std::vector<quint32>().swap(m_lookup);
    m_lookupFrom = 0;
}

quint32 ThumbNameTable::pooledIndex(const Ref &ref)
{
    if (m_pooling && !m_lookup.empty()) {
        ++m_lookups;
        if (const quint32 entry = findPooled(ref, m_lookupFrom)) {
            ++m_hits;
            return entry - 1;
        }
    }
    const quint32 index = quint32(m_pool.size());
    m_pool.push_back(ref);
    // Only a new entry reaches here; a hit returned above.
    if (m_pooling && !m_lookup.empty()) {
        // Names that do not repeat (every record its own pictures) are
        // not looked up any further, and each of the load's names still to
        // come takes a pooled name of its own: room for them at once, so
        // that the pool does not leave its outgrown copies behind.
        if (m_pool.size() >= 1024 && m_hits * 2 < m_lookups) {
            m_pooling = false;
            stopLookup();
            if (m_expectedRefs > m_refs.size() + 1)
                m_pool.reserve(m_pool.size() + (m_expectedRefs - m_refs.size() - 1));
        } else {
            addToLookup(index);
        }
    }
    return index;
}

quint32 ThumbNameTable::changedIndex(const Ref &ref, std::size_t pooled)
{
    // Without a lookup, one is built over the entries this pass added, so a changed name joins
    // only others changed the same way.
    if (m_lookup.empty())
        rebuildLookup(pooled);
    if (const quint32 entry = findPooled(ref, m_lookupFrom))
        return entry - 1;
    const quint32 index = quint32(m_pool.size());
    m_pool.push_back(ref);
    addToLookup(index);
    return index;
}

void ThumbNameTable::endChanges(std::size_t pooled)
{
    // No name changed, so there is no lookup to drop and no entry left unused.
    if (m_pool.size() == pooled)
        return;
    if (!m_pooling)
        stopLookup();
    // Changed names may leave their old pool entries unused.
    compactIfWasteful();
}
