#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The record identifiers in use, in one flat table (open addressing, 0 marks
// a free place): 8 bytes a place at most half full, where a QSet takes a node
// of its own per identifier and a bucket beside it, five times as much.
//
// An identifier's place comes from a hash keyed by a random value drawn for
// each set, so that no choice of identifiers in a file (they come from
// outside) can pile them onto one place: the work of filling and asking
// stays a few places a call, whatever the identifiers are.
class IdentifierSet
{
public:
    // Room for up to `expected` identifiers.
    explicit IdentifierSet(int expected);

    bool contains(qint64 id) const { return m_places[find(id)] == id; }
    // id is not 0; at most `expected` distinct ones go in.
    void insert(qint64 id) { m_places[find(id)] = id; }

    // The places looked at by all inserts and lookups so far.
    quint64 probes() const { return m_probes; }

private:
    std::size_t find(qint64 id) const;

    std::vector<qint64> m_places; // a power of two of them
    int m_shift = 60; // 64 - log2(places): the hash's top bits pick the place
    quint64 m_keys[2] = {};
    mutable quint64 m_probes = 0;
};
