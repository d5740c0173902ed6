#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The registered thumbnail names of the records, by record position, in
// picture order. A 100,000-item collection registers as many names, so the
// table holds them densely: one small entry per registered position, sorted
// by position, pointing into one array of name indices. A name is the cache
// folder it was made in (shared), the picture id and the digest of its hash
// part; or, for a name set from outside, the whole name. The names
// themselves are kept in a pool: while a load registers its records (from
// reserve to squeeze), a name that is already in the pool (a picture that
// several records show) is kept once.
//
// Not thread-safe: the image store guards it with its thumbnail mutex.
class ThumbNameTable
{
public:
    struct Ref
    {
        qint32 id = 0;
        // Index into the table's folders, or with kWhole into its whole
        // names.
        quint32 text = 0;
        uchar digest[16] = {};
    };
    static constexpr quint32 kWhole = 0x80000000u;

    // The index of a cache folder for Ref::text (the folder kept once).
    quint32 folderIndex(const QString &folder);
    // A Ref that stands for the whole name.
    Ref wholeName(const QString &name);
    // The cache folder (or whole name) of the ref.
    const QString &text(const Ref &ref) const;
    bool isWhole(const Ref &ref) const { return ref.text & kWhole; }
    // The name the ref stands for: folder + "ij" + digest in hex + the id in
    // 16 hex digits, or the whole name.
    QString name(const Ref &ref) const;
    // The name of a ref made in the given cache folder (its text unused).
    static QString name(const QString &folder, const Ref &ref);

    // Replaces the names of the position; none removes it.
    void set(int position, const QVector<Ref> &refs)
    {
        set(position, refs.constData(), refs.size());
    }
    void set(int position, const Ref *refs, int count);
    void remove(int position);
    // The names of the position (empty when it has none).
    QVector<Ref> value(int position) const;
    bool contains(int position) const;
    int size() const { return int(m_slots.size()); }
    bool isEmpty() const { return m_slots.empty(); }
    void clear();
    // Room for names of this many more positions and names in all, so that
    // a load that knows its size fills the arrays without growing them.
    void reserve(int positions, int names);
    // Gives back the room kept for further names (after a load).
    void squeeze();

    // Every later position moves down by one; when position + 1 has names,
    // they replace those of the position itself.
    void shiftDown(int position);
    // Drops the listed positions (ascending, no repeats); every other
    // position moves down by the number of listed ones below it.
    void removePositions(const QVector<int> &positions);

    // Calls visit(position, Ref &) for every name, by rising position; a
    // change made to the ref is the name of that position alone.
    template<typename Visit> void forEach(Visit visit)
    {
        const std::size_t pooled = m_pool.size();
        for (const Slot &slot : m_slots) {
            for (quint32 k = 0; k < slot.count; ++k) {
                quint32 &index = m_refs[slot.first + k];
                Ref ref = m_pool[index];
                visit(slot.position, ref);
                if (!sameRef(ref, m_pool[index]))
                    index = changedIndex(ref, pooled);
            }
        }
        endChanges(pooled);
    }

    QHash<int, QStringList> names() const;

    // Bytes held by the table's arrays (for the memory figures).
    size_t heldBytes() const;

private:
    struct Slot
    {
        qint32 position;
        quint32 first;
        quint32 count;
    };
    std::vector<Slot>::iterator lowerBound(int position);
    std::vector<Slot>::const_iterator lowerBound(int position) const;
    // Drops the room of released names once it outweighs the names in use,
    // and the pooled names no position uses any more.
    void compactIfWasteful();
    void compact();

    static bool sameRef(const Ref &a, const Ref &b);
    static quint32 refHash(const Ref &ref);
    // The pool index of ref: an equal pooled name while a load registers,
    // otherwise a new one.
    quint32 pooledIndex(const Ref &ref);
    // The pool index for a name forEach changed: the names changed in the
    // same way share one new entry (those from pooled on).
    quint32 changedIndex(const Ref &ref, std::size_t pooled);
    void endChanges(std::size_t pooled);
    // The open-addressed index of the pool (entry + 1 per bucket, 0 empty).
    quint32 findPooled(const Ref &ref, std::size_t from) const;
    void addToLookup(quint32 index);
    void rebuildLookup(std::size_t from);
    void stopLookup();

    std::vector<Slot> m_slots; // sorted by position
    std::vector<quint32> m_refs; // indices into m_pool
    size_t m_released = 0; // names in m_refs no slot points at
    std::vector<Ref> m_pool;
    std::vector<quint32> m_lookup; // empty when pooled names are not looked up
    std::size_t m_lookupFrom = 0; // the first pool entry the lookup holds
    std::size_t m_expectedRefs = 0; // m_refs' size once the load's names are in
    int m_lookups = 0;
    int m_hits = 0;
    bool m_pooling = false; // between reserve and squeeze
    QVector<QString> m_folders;
    QVector<QString> m_wholeNames;
};
