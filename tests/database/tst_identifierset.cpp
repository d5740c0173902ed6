#include "identifierset.h"

#include <QTest>

#include <functional>

namespace {

// The inverse of the odd number a multiplicative hash multiplies by, modulo
// 2^64 (Newton's iteration doubles the good bits each round).
quint64 inverseOf(quint64 odd)
{
    quint64 x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

// The inverse of the set's mixer: unmix(mix(x)) == x.
quint64 unmix(quint64 x)
{
    x ^= x >> 33; // a shift by more than half the width undoes itself
    x *= inverseOf(0xc4ceb9fe1a85ec53ull);
    x ^= x >> 33;
    x *= inverseOf(0xff51afd7ed558ccdull);
    x ^= x >> 33;
    return x;
}

using Shape = std::function<qint64(int)>;

} // namespace

Q_DECLARE_METATYPE(Shape)

class TstIdentifierSet : public QObject
{
    Q_OBJECT

private slots:
    void everyIdentifierIsFound();
    void workDoesNotDependOnTheIdentifiers_data();
    void workDoesNotDependOnTheIdentifiers();
};

void TstIdentifierSet::everyIdentifierIsFound()
{
    IdentifierSet set(1000);
    for (qint64 id = 1; id <= 1000; ++id)
        set.insert(id * 7919);
    for (qint64 id = 1; id <= 1000; ++id) {
        QVERIFY(set.contains(id * 7919));
        QVERIFY(!set.contains(id * 7919 + 1));
    }
    QVERIFY(set.contains(7919)); // inserting again changes nothing
    set.insert(7919);
    QVERIFY(!set.contains(-7919));
}

void TstIdentifierSet::workDoesNotDependOnTheIdentifiers_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::newRow("counted up") << Shape([](int i) { return qint64(i) + 1; });
    QTest::newRow("clock-like, a millisecond apart")
        << Shape([](int i) { return qint64(1600000000000) + i; });
    // A file can hold any identifiers: these all have the same top bits once
    // multiplied by the golden-ratio constant of a plain multiplicative hash.
    QTest::newRow("chosen to meet under a multiplicative hash") << Shape([](int i) {
        return qint64(quint64(i + 1) * inverseOf(0x9E3779B97F4A7C15ull));
    });
    // The set's mixer is no secret and can be undone: without its keys,
    // these identifiers all hash to 1, 2, 3 ... and share the first place.
    QTest::newRow("chosen to meet under the set's own mixer") << Shape([](int i) {
        return qint64(unmix(unmix(quint64(i) + 1)));
    });
    QTest::newRow("differing only in the top bits")
        << Shape([](int i) { return qint64((quint64(i) << 44) | 1); });
    QTest::newRow("multiples of a power of two")
        << Shape([](int i) { return qint64(i + 1) << 20; });
    QTest::newRow("negative") << Shape([](int i) { return -qint64(i) - 1; });
}

// Filling the set and asking it costs a few places a call whatever the
// identifiers: a file of identifiers chosen to share one place made every
// open of it quadratic.
void TstIdentifierSet::workDoesNotDependOnTheIdentifiers()
{
    QFETCH(Shape, shape);
    const int count = 50000;
    IdentifierSet set(count);
    // At most half full, a call looks at two or three places on average;
    // a few dozen more allow for the first calls' luck. Checked after every
    // call, so a set whose calls pile up fails within a few of them rather
    // than working through billions of places.
    const auto withinBound = [&set](int calls) {
        return set.probes() <= quint64(calls) * 4 + 64;
    };
    for (int i = 0; i < count; ++i) {
        set.insert(shape(i));
        QVERIFY2(withinBound(i + 1),
                 qPrintable(QStringLiteral("%1 places looked at by %2 inserts")
                                .arg(set.probes())
                                .arg(i + 1)));
    }
    for (int i = 0; i < count; ++i) {
        QVERIFY(set.contains(shape(i)));
        QVERIFY2(withinBound(count + i + 1),
                 qPrintable(QStringLiteral("%1 places looked at by %2 calls")
                                .arg(set.probes())
                                .arg(count + i + 1)));
    }
}

QTEST_GUILESS_MAIN(TstIdentifierSet)
#include "tst_identifierset.moc"
