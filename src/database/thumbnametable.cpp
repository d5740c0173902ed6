#include "thumbnametable.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

void hex32(const uchar *digest, char *out)
{
    static const char digits[] = "0123456789abcdef";
    for (int k = 0; k < 16; ++k) {
        out[2 * k] = digits[digest[k] >> 4];
        out[2 * k + 1] = digits[digest[k] & 15];
    }
}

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

void ThumbNameTable::set(int position, const Ref *refs, int size)
{
    if (size <= 0) {
        remove(position);
        return;
    }
    auto slot = lowerBound(position);
    const quint32 count = quint32(size);
    if (slot != m_slots.end() && slot->position == position) {
        if (count <= slot->count) {
            // In place: the names fit where the old ones were.
            std::copy(refs, refs + size, m_refs.begin() + slot->first);
            m_released += slot->count - count;
            slot->count = count;
            return;
        }
        m_released += slot->count;
        slot->first = quint32(m_refs.size());
        slot->count = count;
    } else {
        m_slots.insert(slot, Slot { position, quint32(m_refs.size()), count });
    }
    m_refs.insert(m_refs.end(), refs, refs + size);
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
        refs.append(m_refs[slot->first + k]);
    return refs;
}

bool ThumbNameTable::contains(int position) const
{
    const auto slot = lowerBound(position);
    return slot != m_slots.cend() && slot->position == position;
}

void ThumbNameTable::clear()
{
    std::vector<Slot>().swap(m_slots);
    std::vector<Ref>().swap(m_refs);
    m_released = 0;
    m_folders.clear();
    m_wholeNames.clear();
}

void ThumbNameTable::reserve(int positions, int names)
{
    m_slots.reserve(m_slots.size() + size_t(qMax(0, positions)));
    m_refs.reserve(m_refs.size() + size_t(qMax(0, names)));
}

void ThumbNameTable::squeeze()
{
    compactIfWasteful();
    m_slots.shrink_to_fit();
    m_refs.shrink_to_fit();
}

void ThumbNameTable::shiftDown(int position)
{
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
            list.append(name(m_refs[slot.first + k]));
    }
    return table;
}

size_t ThumbNameTable::heldBytes() const
{
    return m_slots.capacity() * sizeof(Slot) + m_refs.capacity() * sizeof(Ref);
}

void ThumbNameTable::compactIfWasteful()
{
    if (m_slots.empty()) {
        clear();
        return;
    }
    if (m_released < 1024 || m_released * 2 < m_refs.size())
        return;
    std::vector<Ref> refs;
    refs.reserve(m_refs.size() - m_released);
    for (Slot &slot : m_slots) {
        const quint32 first = quint32(refs.size());
        refs.insert(refs.end(), m_refs.begin() + slot.first,
                    m_refs.begin() + slot.first + slot.count);
        slot.first = first;
    }
    m_refs.swap(refs);
    m_released = 0;
}
