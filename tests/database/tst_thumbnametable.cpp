#include "thumbnametable.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

// The table as a plain hash of names by position, with the moves the image
// store made on it before the names were held densely.
using Model = QHash<int, QStringList>;

void modelShiftDown(Model &model, int position)
{
    Model moved;
    for (auto it = model.constBegin(); it != model.constEnd(); ++it) {
        if (it.key() <= position && !moved.contains(it.key()))
            moved.insert(it.key(), it.value());
    }
    for (auto it = model.constBegin(); it != model.constEnd(); ++it) {
        if (it.key() > position)
            moved.insert(it.key() - 1, it.value());
    }
    model = moved;
}

void modelRemovePositions(Model &model, const QVector<int> &positions)
{
    Model moved;
    for (auto it = model.constBegin(); it != model.constEnd(); ++it) {
        const auto below = std::lower_bound(positions.cbegin(), positions.cend(), it.key());
        if (below != positions.cend() && *below == it.key())
            continue;
        moved.insert(it.key() - int(below - positions.cbegin()), it.value());
    }
    model = moved;
}

ThumbNameTable::Ref ref(ThumbNameTable &table, const QString &folder, int id, uchar seed)
{
    ThumbNameTable::Ref made;
    made.id = id;
    made.text = table.folderIndex(folder);
    for (int k = 0; k < 16; ++k)
        made.digest[k] = uchar(seed + k);
    return made;
}

} // namespace

class TestThumbNameTable : public QObject
{
    Q_OBJECT

private slots:
    void nameSpellsFolderDigestAndId()
    {
        ThumbNameTable table;
        const ThumbNameTable::Ref made = ref(table, QStringLiteral("/c/"), 0x1a, 0xf0);
        QCOMPARE(table.name(made),
                 QStringLiteral("/c/ijf0f1f2f3f4f5f6f7f8f9fafbfcfdfeff000000000000001a"));
        const ThumbNameTable::Ref whole = table.wholeName(QStringLiteral("/x/set from outside"));
        QVERIFY(table.isWhole(whole));
        QCOMPARE(table.name(whole), QStringLiteral("/x/set from outside"));
        QVERIFY(!table.isWhole(made));
        QCOMPARE(table.text(made), QStringLiteral("/c/"));
    }

    // Random registrations, removals, shifts and multiple deletions (as a
    // collection sees them while it is edited), enough of them that the
    // released room is gathered up several times, against the hash the
    // store used to keep. Negative and far positions included.
    void movesAgreeWithThePlainTable_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("positions");
        // Names drawn from this many pictures (0: every name its own), and
        // the first half of the steps registered as a load (reserve ...
        // squeeze), when equal names are kept once.
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("asLoad");
        QTest::newRow("few positions, many changes") << 1u << 40 << 0 << false;
        QTest::newRow("many positions") << 2u << 3000 << 0 << false;
        QTest::newRow("another draw") << 3u << 500 << 0 << false;
        QTest::newRow("shared pictures, as a load") << 4u << 3000 << 50 << true;
        QTest::newRow("shared pictures, few positions") << 5u << 40 << 5 << true;
        QTest::newRow("shared pictures, outside a load") << 6u << 500 << 20 << false;
    }
    void movesAgreeWithThePlainTable()
    {
        QFETCH(quint32, seed);
        QFETCH(int, positions);
        QFETCH(int, pictures);
        QFETCH(bool, asLoad);
        QRandomGenerator random(seed);
        ThumbNameTable table;
        Model model;
        if (asLoad)
            table.reserve(positions, 2 * positions);
        const QStringList folders { QStringLiteral("/one/"), QStringLiteral("/two/") };
        for (int step = 0; step < 20000; ++step) {
            if (asLoad && step == 10000)
                table.squeeze();
            const int kind = int(random.bounded(100));
            const int position = int(random.bounded(positions + 20)) - 10;
            if (kind < 70) {
                QVector<ThumbNameTable::Ref> refs;
                QStringList names;
                const int count = int(random.bounded(4)); // 0 removes
                const QString folder = folders.at(int(random.bounded(2)));
                for (int k = 0; k < count; ++k) {
                    const int picture = pictures > 0 ? int(random.bounded(pictures))
                                                     : int(random.bounded(1 << 30));
                    const uchar seedByte
                        = pictures > 0 ? uchar(picture) : uchar(random.bounded(256));
                    refs.append(ref(table, folder, picture, seedByte));
                    names.append(table.name(refs.last()));
                }
                table.set(position, refs);
                if (names.isEmpty())
                    model.remove(position);
                else
                    model.insert(position, names);
            } else if (kind < 80) {
                table.remove(position);
                model.remove(position);
            } else if (kind < 82 && pictures > 0) {
                // A picture changed: the names of the positions holding
                // it change, those of others stay.
                const int picture = int(random.bounded(pictures));
                table.forEach([&](int at, ThumbNameTable::Ref &r) {
                    if (r.id != picture)
                        return;
                    const QString before = table.name(r);
                    r.digest[15] = uchar(r.digest[15] + 1);
                    QStringList &names = model[at];
                    names[names.indexOf(before)] = table.name(r);
                });
            } else if (kind < 95) {
                table.shiftDown(position);
                modelShiftDown(model, position);
            } else {
                QVector<int> listed;
                for (int p = -10; p < positions + 10; ++p) {
                    if (random.bounded(20) == 0)
                        listed.append(p);
                }
                table.removePositions(listed);
                modelRemovePositions(model, listed);
            }
            if (step % 97 == 0 || step == 19999) {
                QCOMPARE(table.names(), model);
                QCOMPARE(table.size(), model.size());
            }
        }
        for (auto it = model.constBegin(); it != model.constEnd(); ++it) {
            QVERIFY(table.contains(it.key()));
            QStringList names;
            for (const ThumbNameTable::Ref &r : table.value(it.key()))
                names.append(table.name(r));
            QCOMPARE(names, it.value());
        }
        QVERIFY(table.value(positions + 1000).isEmpty());
    }

    // forEach reaches every name once, by rising position, and what it
    // changes stays.
    void forEachVisitsAndChangesEveryName()
    {
        ThumbNameTable table;
        table.set(5, { ref(table, "/f/", 1, 0), ref(table, "/f/", 2, 0) });
        table.set(-3, { ref(table, "/f/", 3, 0) });
        table.set(9, { ref(table, "/f/", 4, 0) });
        QVector<int> seen;
        table.forEach([&seen](int position, ThumbNameTable::Ref &r) {
            seen.append(position);
            r.digest[0] = uchar(r.id);
        });
        QCOMPARE(seen, (QVector<int> { -3, 5, 5, 9 }));
        QCOMPARE(table.value(5).at(1).digest[0], uchar(2));
        QCOMPARE(table.value(9).at(0).digest[0], uchar(4));
    }

    // A load whose records show the same few pictures keeps each name
    // once; a change to one position's name leaves the others holding the
    // same name as they were.
    void loadKeepsRepeatedNamesOnce()
    {
        ThumbNameTable table;
        const int positions = 10000;
        const int pictures = 300;
        table.reserve(positions, 2 * positions);
        for (int position = 0; position < positions; ++position) {
            table.set(
                position,
                { ref(table, "/f/", position % pictures, uchar(position % pictures)),
                  ref(table, "/f/", (position + 1) % pictures, uchar((position + 1) % pictures)) });
        }
        table.squeeze();
        // Each registered name costs the size of an index, not of a name.
        QVERIFY2(table.heldBytes() < size_t(positions) * (12 + 2 * 8),
                 qPrintable(QString::number(table.heldBytes())));

        const QString shared = table.name(table.value(7).at(0));
        QCOMPARE(table.name(table.value(7 + pictures).at(0)), shared);
        table.forEach([](int position, ThumbNameTable::Ref &r) {
            if (position == 7 && r.id == 7)
                r.digest[0] = 0xee;
        });
        table.set(8, { ref(table, "/g/", 8, 1) });
        QVERIFY(table.name(table.value(7).at(0)) != shared);
        QCOMPARE(table.value(7).at(0).digest[0], uchar(0xee));
        QCOMPARE(table.name(table.value(7 + pictures).at(0)), shared);
        QCOMPARE(table.name(table.value(7).at(1)), table.name(table.value(8 + pictures).at(0)));
        QCOMPARE(table.value(8).size(), 1);
        QCOMPARE(table.text(table.value(8).at(0)), QStringLiteral("/g/"));
        QCOMPARE(table.value(8 + pictures).at(0).id, 8);
        QCOMPARE(table.text(table.value(8 + pictures).at(0)), QStringLiteral("/f/"));

        // Records with pictures of their own: every name kept.
        ThumbNameTable own;
        own.reserve(positions, positions);
        for (int position = 0; position < positions; ++position)
            own.set(position, { ref(own, "/f/", position, uchar(position)) });
        own.squeeze();
        QCOMPARE(own.size(), positions);
        for (int position : { 0, 1023, 1024, 5000, positions - 1 })
            QCOMPARE(own.value(position).at(0).id, position);
    }
};

QTEST_GUILESS_MAIN(TestThumbNameTable)
#include "tst_thumbnametable.moc"
