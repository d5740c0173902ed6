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
    for (int i = 0; i < count; ++i)
        set.insert(shape(i));
    for (int i = 0; i < count; ++i)
        QVERIFY(set.contains(shape(i)));
    // At most half full, a call looks at two or three places on average.
    QVERIFY2(set.probes() <= quint64(2 * count) * 4, qPrintable(QString::number(set.probes())));
}

QTEST_GUILESS_MAIN(TstIdentifierSet)
#include "tst_identifierset.moc"
