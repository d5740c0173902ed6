#include "identifierset.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// A bijective 64-bit mixer: every input bit reaches every output bit.
quint64 mix(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

} // namespace

IdentifierSet::IdentifierSet(int expected)
{
    std::size_t places = 16;
    while (places < std::size_t(std::max(expected, 0)) * 2) {
        places *= 2;
        --m_shift;
    }
    m_places.assign(places, 0);
    QRandomGenerator *random = QRandomGenerator::global();
    m_keys[0] = random->generate64();
    m_keys[1] = random->generate64();
}

std::size_t IdentifierSet::find(qint64 id) const
{
    const std::size_t mask = m_places.size() - 1;
    // Keyed before and between two mixes: identifiers chosen to meet under
    // one key do not meet under another.
    const quint64 hash = mix(mix(quint64(id) ^ m_keys[0]) ^ m_keys[1]);
    std::size_t at = std::size_t(hash >> m_shift);
    ++m_probes;
    while (m_places[at] != 0 && m_places[at] != id) {
        at = (at + 1) & mask;
        ++m_probes;
    }
    return at;
}
