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
        QTest::newRow("few positions, many changes") << 1u << 40;
        QTest::newRow("many positions") << 2u << 3000;
        QTest::newRow("another draw") << 3u << 500;
    }
    void movesAgreeWithThePlainTable()
    {
        QFETCH(quint32, seed);
        QFETCH(int, positions);
        QRandomGenerator random(seed);
        ThumbNameTable table;
        Model model;
        const QStringList folders { QStringLiteral("/one/"), QStringLiteral("/two/") };
        for (int step = 0; step < 20000; ++step) {
            const int kind = int(random.bounded(100));
            const int position = int(random.bounded(positions + 20)) - 10;
            if (kind < 70) {
                QVector<ThumbNameTable::Ref> refs;
                QStringList names;
                const int count = int(random.bounded(4)); // 0 removes
                const QString folder = folders.at(int(random.bounded(2)));
                for (int k = 0; k < count; ++k) {
                    refs.append(ref(table, folder, int(random.bounded(1 << 30)),
                                    uchar(random.bounded(256))));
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
};

QTEST_GUILESS_MAIN(TestThumbNameTable)
#include "tst_thumbnametable.moc"
