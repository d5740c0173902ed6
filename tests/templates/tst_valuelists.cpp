/*
 * Checks the value-list operations on the tags field (field 1): counting, deleting, moving,
 * sorting, adding and renaming values. Each test fills the database through fillTagsDatabase with
 * a value list, each item's list of value ids and, optionally, the template's ids. It then checks
 * that the values, every item's ids, the template's ids and derivedValues still agree. Each id in
 * an item or in the template must keep naming the same value after the list changes.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "opendatabase.h"
#include "templatefixtures.h"
#include "valuelists.h"

#include <QtTest>

using namespace TemplateFixtures;
using IdLists = QList<QList<int>>;

// OpenDatabase supplies db; the test opens it before each test function and each data row, and
// closes it after, so every row starts from an empty database.
class TestValueLists : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void countsEachItemOnce();
    void countsOfNonTagsFieldAreEmpty();
    void deleteValues_data();
    void deleteValues();
    void deleteOutsideTheListChangesNothing();
    void moveValue_data();
    void moveValue();
    void sortCarriesIdsWithNames_data();
    void sortCarriesIdsWithNames();
    void addNameRules_data();
    void addNameRules();
    void renameNameRules_data();
    void renameNameRules();
    void renameKeepsEveryId();
};

void TestValueLists::countsEachItemOnce()
{
    // An item listing an id twice (or an id outside the list) must not
    // inflate the counts.
    fillTagsDatabase(*db, { "a", "b", "c", "d" }, { { 3, 1, 0 }, { 1, 1 }, { 7, -1 }, {} });
    // Trace: value 1 is in items 0 and 1, and item 1 lists it twice yet counts once, giving 2.
    // Value 2 is in no item. The ids 7 and -1 match no value and are skipped.
    QCOMPARE(ValueLists::countItems(*db, 1), QVector<int>({ 1, 2, 0, 1 }));
}

void TestValueLists::countsOfNonTagsFieldAreEmpty()
{
    fillTagsDatabase(*db, { "a" }, { { 0 } });
    // Field 0 and field 5 are not tags fields, so countItems gives an empty vector and
    // deleteValues refuses.
    QVERIFY(ValueLists::countItems(*db, 0).isEmpty());
    QVERIFY(ValueLists::countItems(*db, 5).isEmpty());
    QVERIFY(!ValueLists::deleteValues(*db, 0, { 0 }));
}

void TestValueLists::deleteValues_data()
{
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<IdLists>("items");
    QTest::addColumn<QList<int>>("defaults");

    // Items start as [3, 1, 0], [1], [2, 3], [] and the template as [1, 3].
    QTest::newRow("second value") << QList<int> { 1 } << QStringList { "v0", "v2", "v3" }
                                  << IdLists { { 2, 0 }, {}, { 1, 2 }, {} } << QList<int> { 2 };
    // Positions are handled as a set in any order. Removing v1 and v3 shifts v2 down to id 1, so
    // [2, 3] becomes [1] and the template's [1, 3] becomes empty.
    QTest::newRow("ticked 1 and 3") << QList<int> { 3, 1 } << QStringList { "v0", "v2" }
                                    << IdLists { { 0 }, {}, { 1 }, {} } << QList<int> {};
    // Deleting v0 shifts every id down by one, and item [3, 1, 0] keeps the order of its surviving
    // ids.
    QTest::newRow("first") << QList<int> { 0 } << QStringList { "v1", "v2", "v3" }
                           << IdLists { { 2, 0 }, { 0 }, { 1, 2 }, {} } << QList<int> { 0, 2 };
    QTest::newRow("every value") << QList<int> { 0, 1, 2, 3 } << QStringList {}
                                 << IdLists { {}, {}, {}, {} } << QList<int> {};
    // A repeated position deletes the value once, with the same result as "second value".
    QTest::newRow("same position twice")
        << QList<int> { 1, 1 } << QStringList { "v0", "v2", "v3" }
        << IdLists { { 2, 0 }, {}, { 1, 2 }, {} } << QList<int> { 2 };
}

void TestValueLists::deleteValues()
{
    QFETCH(QList<int>, positions);
    fillTagsDatabase(*db, { "v0", "v1", "v2", "v3" }, { { 3, 1, 0 }, { 1 }, { 2, 3 }, {} },
                     { 1, 3 });
    QVERIFY(ValueLists::deleteValues(*db, 1, positions));
    QTEST(valuesOf(*db), "values");
    QTEST(itemIds(*db), "items");
    QTEST(db->doc.defLine->getListIntValue(1, CDataFile::TypeTags, QStringLiteral("tags")),
          "defaults");
    // derivedValues must list the same names as the stored value list after the delete.
    QTEST(derivedValues(*db), "values");
    // The counts follow the remapped ids.
    QVector<int> expected(valuesOf(*db).size(), 0);
    // The expected counts come from the remapped ids. A QSet counts each id once per item,
    // matching the rule shown in countsEachItemOnce.
    for (const QList<int> &ids : itemIds(*db)) {
        for (int id : QSet<int>(ids.begin(), ids.end()))
            ++expected[id];
    }
    QCOMPARE(ValueLists::countItems(*db, 1), expected);
}

void TestValueLists::deleteOutsideTheListChangesNothing()
{
    fillTagsDatabase(*db, { "v0", "v1" }, { { 1, 0 } });
    // Both positions are out of range for a two-value list, so the call returns false and changes
    // neither the values nor the ids.
    QVERIFY(!ValueLists::deleteValues(*db, 1, { 2, -1 }));
    QCOMPARE(valuesOf(*db), QStringList({ "v0", "v1" }));
    QCOMPARE(itemIds(*db), IdLists({ { 1, 0 } }));
}

void TestValueLists::moveValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<IdLists>("items");

    // Items start as [2], [1], [1, 2, 3], [0].
    QTest::newRow("value 2 up swaps ids 1 and 2")
        << "v2" << false << 1 << QStringList { "v0", "v2", "v1", "v3" }
        << IdLists { { 1 }, { 2 }, { 2, 1, 3 }, { 0 } };
    QTest::newRow("value 0 down") << "v0" << true << 1 << QStringList { "v1", "v0", "v2", "v3" }
                                  << IdLists { { 2 }, { 0 }, { 0, 2, 3 }, { 1 } };
    // Moving the first value up, the last down or an unknown name returns -1 and leaves everything
    // as it was.
    QTest::newRow("first up") << "v0" << false << -1 << QStringList { "v0", "v1", "v2", "v3" }
                              << IdLists { { 2 }, { 1 }, { 1, 2, 3 }, { 0 } };
    QTest::newRow("last down") << "v3" << true << -1 << QStringList { "v0", "v1", "v2", "v3" }
                               << IdLists { { 2 }, { 1 }, { 1, 2, 3 }, { 0 } };
    QTest::newRow("unknown name") << "zz" << true << -1 << QStringList { "v0", "v1", "v2", "v3" }
                                  << IdLists { { 2 }, { 1 }, { 1, 2, 3 }, { 0 } };
}

void TestValueLists::moveValue()
{
    QFETCH(QString, name);
    QFETCH(bool, down);
    fillTagsDatabase(*db, { "v0", "v1", "v2", "v3" }, { { 2 }, { 1 }, { 1, 2, 3 }, { 0 } }, { 2 });
    // moveValue returns the value's new position, or -1 when it does not move.
    QTEST(ValueLists::moveValue(*db, 1, name, down), "to");
    QTEST(valuesOf(*db), "values");
    QTEST(itemIds(*db), "items");
    // The template record follows the same table: it carries v2.
    const QList<int> defaults
        = db->doc.defLine->getListIntValue(1, CDataFile::TypeTags, QStringLiteral("tags"));
    QCOMPARE(defaults.size(), 1);
    // The template starts as [2], naming v2. After the swap in the first row it must read [1],
    // still v2.
    QCOMPARE(valuesOf(*db).at(defaults.first()), QStringLiteral("v2"));
    QTEST(derivedValues(*db), "values");
}

void TestValueLists::sortCarriesIdsWithNames_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("values");
    // Ties that differ only in case keep "Alpha" before "alpha" in ascending order. Descending
    // order is the exact reverse.
    QTest::newRow("A-Z") << false << QStringList { "Alpha", "alpha", "beta" };
    QTest::newRow("Z-A") << true << QStringList { "beta", "alpha", "Alpha" };
}

void TestValueLists::sortCarriesIdsWithNames()
{
    QFETCH(bool, descending);
    const QStringList before { "beta", "Alpha", "alpha" };
    // The fourth item is empty. The fifth holds id 5, which matches no value and must survive the
    // sort unchanged.
    const IdLists items { { 0 }, { 1, 2 }, { 2, 0, 1 }, {}, { 5 } };
    fillTagsDatabase(*db, before, items, { 0, 2 });
    ValueLists::sortValues(*db, 1, descending);
    QTEST(valuesOf(*db), "values");
    const QStringList after = valuesOf(*db);
    const IdLists now = itemIds(*db);
    // Each item keeps its length. Every id that named a value must now point at the position where
    // that same name landed.
    for (int r = 0; r < items.size(); ++r) {
        QCOMPARE(now.at(r).size(), items.at(r).size());
        for (int k = 0; k < items.at(r).size(); ++k) {
            const int old = items.at(r).at(k);
            if (old >= before.size())
                QCOMPARE(now.at(r).at(k), old); // matches no value: stays
            else
                QCOMPARE(after.at(now.at(r).at(k)), before.at(old));
        }
    }
    const QList<int> defaults
        = db->doc.defLine->getListIntValue(1, CDataFile::TypeTags, QStringLiteral("tags"));
    // The template's ids [0, 2] named beta and alpha before the sort and must still name them
    // after it.
    QCOMPARE(after.at(defaults.at(0)), QStringLiteral("beta"));
    QCOMPARE(after.at(defaults.at(1)), QStringLiteral("alpha"));
}

void TestValueLists::addNameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // Names are compared case-sensitively, so "abc" may join "ABC" but a second "ABC" may not.
    QTest::newRow("other case") << "abc" << true;
    QTest::newRow("present") << "ABC" << false;
    QTest::newRow("empty") << "" << false;
    // 128 characters is the longest name addValue accepts; 129 is refused.
    QTest::newRow("128 characters") << QString(128, QLatin1Char('x')) << true;
    QTest::newRow("129 characters") << QString(129, QLatin1Char('x')) << false;
}

void TestValueLists::addNameRules()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    fillTagsDatabase(*db, { "ABC" }, { { 0 } });
    QCOMPARE(ValueLists::addValue(*db, 1, name), accepted);
    QCOMPARE(valuesOf(*db).size(), accepted ? 2 : 1);
    if (accepted) {
        // An accepted name is appended at the end of both the stored and the derived lists.
        QCOMPARE(valuesOf(*db).last(), name);
        QCOMPARE(derivedValues(*db).last(), name);
        // The same name a second time is refused.
        QVERIFY(!ValueLists::addValue(*db, 1, name));
    }
}

void TestValueLists::renameNameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // Renaming allows at most 22 characters, fewer than adding does.
    QTest::newRow("22 characters") << QString(22, QLatin1Char('r')) << true;
    QTest::newRow("23 characters") << QString(23, QLatin1Char('r')) << false;
    // A rename to the value's own name, to another value's name, or to an empty name is refused
    // and keeps "old".
    QTest::newRow("its own name") << "old" << false;
    QTest::newRow("another value's name") << "other" << false;
    QTest::newRow("empty") << "" << false;
}

void TestValueLists::renameNameRules()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    fillTagsDatabase(*db, { "other", "old" }, { { 1 } });
    QCOMPARE(ValueLists::renameValue(*db, 1, QStringLiteral("old"), name), accepted);
    QCOMPARE(valuesOf(*db).at(1), accepted ? name : QStringLiteral("old"));
}

void TestValueLists::renameKeepsEveryId()
{
    fillTagsDatabase(*db, { "a", "b", "c" }, { { 2, 1 }, { 1 } }, { 1 });
    QVERIFY(ValueLists::renameValue(*db, 1, QStringLiteral("b"), QStringLiteral("bee")));
    // A rename changes only the text at the value's position, so every item's ids are left exactly
    // as they were.
    QCOMPARE(itemIds(*db), IdLists({ { 2, 1 }, { 1 } }));
    QCOMPARE(valuesOf(*db), QStringList({ "a", "bee", "c" }));
    QCOMPARE(derivedValues(*db), QStringList({ "a", "bee", "c" }));
    // Every item that carried the value now shows the new name.
    QVERIFY(db->fieldToText(db->doc.lines.at(1), 1, false, false).startsWith("bee"));
}

QTEST_MAIN(TestValueLists)
#include "tst_valuelists.moc"
