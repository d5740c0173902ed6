#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The registered thumbnail names of the records, by record position, in
// picture order. A 100,000-item collection registers as many names, so the
// table holds them densely: one small entry per registered position, sorted
// by position, pointing into one array of names. A name is the cache folder
// it was made in (shared), the picture id and the digest of its hash part;
// or, for a name set from outside, the whole name.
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

    // Calls visit(position, Ref &) for every name, by rising position.
    template<typename Visit> void forEach(Visit visit)
    {
        for (const Slot &slot : m_slots) {
            for (quint32 k = 0; k < slot.count; ++k)
                visit(slot.position, m_refs[slot.first + k]);
        }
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
    // Drops the room of released names once it outweighs the names in use.
    void compactIfWasteful();

    std::vector<Slot> m_slots; // sorted by position
    std::vector<Ref> m_refs;
    size_t m_released = 0; // names in m_refs no slot points at
    QVector<QString> m_folders;
    QVector<QString> m_wholeNames;
};
