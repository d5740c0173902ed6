/*
 * Table-driven checks of the FieldRules helpers and the predefined stamp field table. Each data
 * function lists rows that its matching test function fetches and compares against one call. They
 * cover id checking against the ids in use, title normalising, numbered ids, splitting and joining
 * value lines, and mapping alignment names to list rows and Qt flags. The table check also
 * compares one value list with StampValueLists::countries().
 */
#include "fieldrules.h"
#include "stampvaluelists.h"

#include <QtTest>

using FieldRules::IdCheck;

class TestFieldRules : public QObject
{
    Q_OBJECT

private slots:
    void checkId_data();
    void checkId();
    void titles_data();
    void titles();
    void numberedId_data();
    void numberedId();
    void valueLines();
    void alignments_data();
    void alignments();
    void predefinedTable();
};

void TestFieldRules::checkId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("id");
    const int ok = int(IdCheck::Ok);
    const int number = int(IdCheck::Number);
    // Ids are lower-cased; blanks, non-ASCII letters and underscores are dropped, and the result
    // is cut to 32 characters. The "price" in use is matched in any case.
    QTest::newRow("blank and digit") << "Price 2" << ok << "price2";
    QTest::newRow("number") << "123" << number << "";
    QTest::newRow("negative") << "-7" << number << "";
    QTest::newRow("blanks around a number") << " 42 " << number << "";
    QTest::newRow("digits then letters") << "12ab" << ok << "12ab";
    QTest::newRow("non-ASCII letters dropped") << "Größe" << ok << "gre";
    QTest::newRow("underscores only") << "__" << int(IdCheck::Empty) << "";
    QTest::newRow("40 letters") << QString(40, QLatin1Char('k')) << ok << QString(32, 'k');
    QTest::newRow("in use in other case") << "PRICE" << int(IdCheck::Exists) << "";
    // Settled: what the filter leaves as digits only reads as a number too.
    QTest::newRow("digits split by a blank") << "1 2" << number << "";
    QTest::newRow("beyond 32 bits") << "12345678901" << number << "";
    QTest::newRow("digits and punctuation") << "1.5" << number << "";
}

void TestFieldRules::checkId()
{
    QFETCH(QString, text);
    QFETCH(int, check);
    QFETCH(QString, id);
    // The preset text shows that checkId writes the id only when it returns Ok.
    QString out = QStringLiteral("untouched");
    QCOMPARE(int(FieldRules::checkId(text, { QStringLiteral("price") }, &out)), check);
    QCOMPARE(out, check == int(IdCheck::Ok) ? id : QStringLiteral("untouched"));
    // Every refusal has a message to show.
    if (check != int(IdCheck::Ok))
        QVERIFY(!FieldRules::idMessage(IdCheck(check)).isEmpty());
}

void TestFieldRules::titles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("blanks around and between") << "  Face   value \t"
                                               << "Face value";
    // Titles are cut at 128 characters after blanks are collapsed and trimmed; blanks alone give
    // an empty title.
    QTest::newRow("200 characters") << QString(200, 'a') << QString(128, 'a');
    QTest::newRow("blanks only") << "   "
                                 << "";
}

void TestFieldRules::titles()
{
    QFETCH(QString, text);
    QTEST(FieldRules::normaliseTitle(text), "title");
}

void TestFieldRules::numberedId_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("id");
    QTest::newRow("free") << "price" << QStringList { "title" } << "price";
    // Numbering starts at 2 and skips numbers already taken, so "custom" with custom and custom2
    // in use gives "custom3", and a copy of "price2" gives "price3".
    QTest::newRow("custom and custom2 in use")
        << "custom" << QStringList { "custom", "custom2" } << "custom3";
    QTest::newRow("copy of price2") << "price2" << QStringList { "price", "price2" } << "price3";
    QStringList all { "x" };
    for (int n = 2; n <= 999; ++n)
        all << QStringLiteral("x%1").arg(n);
    // With "x" and "x2" to "x999" all taken, the third argument is returned as it is.
    QTest::newRow("every number taken") << "x" << all << "current";
    // Unlike checkId, this comparison is case-sensitive, so "Price" is free beside "price".
    QTest::newRow("case counts") << "Price" << QStringList { "price" } << "Price";
}

void TestFieldRules::numberedId()
{
    QFETCH(QString, candidate);
    QFETCH(QStringList, existing);
    QTEST(FieldRules::numberedId(candidate, existing, QStringLiteral("current")), "id");
}

void TestFieldRules::valueLines()
{
    // Each line is trimmed, the empty line between the values is gone, and the trailing blanks
    // give a final empty entry.
    QCOMPARE(FieldRules::splitValues(QStringLiteral("a\n\n b \n   ")),
             QVector<QString>({ "a", "b", "" }));
    // Joining puts CRLF after every value, including the last, and a split of the join gives back
    // the same values.
    QCOMPARE(FieldRules::joinValues({ "a", "b" }), QStringLiteral("a\r\nb\r\n"));
    QCOMPARE(FieldRules::splitValues(FieldRules::joinValues({ "x y", "z" })),
             QVector<QString>({ "x y", "z" }));
}

void TestFieldRules::alignments_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("stored");
    // Only the exact lowercase names map to rows 1 to 3 and their flags. Any other text, an empty
    // one included, maps to row 0, no flags, and is stored back as "none".
    QTest::newRow("none") << "none" << 0 << 0 << "none";
    QTest::newRow("left") << "left" << 1 << int(Qt::AlignLeft) << "left";
    QTest::newRow("right") << "right" << 2 << int(Qt::AlignRight) << "right";
    QTest::newRow("center") << "center" << 3 << int(Qt::AlignHCenter) << "center";
    QTest::newRow("other case") << "Left" << 0 << 0 << "none";
    QTest::newRow("absent") << "" << 0 << 0 << "none";
}

void TestFieldRules::alignments()
{
    QFETCH(QString, value);
    QFETCH(int, row);
    QCOMPARE(FieldRules::alignRow(value), row);
    QTEST(FieldRules::alignFlags(value), "flags");
    QTEST(FieldRules::alignValue(row), "stored");
}

void TestFieldRules::predefinedTable()
{
    // The table has 27 entries in a fixed order. None has props or text2, and only price and value
    // have flags set to 1.
    const QVector<CDataFile::sdtype> table = FieldRules::predefinedStampFields();
    const QStringList ids { "cat",      "perfs",    "denom",     "media", "shape",    "loct",
                            "wtm",      "categ",    "condition", "color", "qtyi",     "series",
                            "country",  "date",     "id",        "stat",  "quantity", "price",
                            "value",    "myrating", "time",      "gloc",  "formula",  "notes",
                            "comments", "links",    "custom" };
    QCOMPARE(table.size(), ids.size());
    for (int i = 0; i < table.size(); ++i) {
        QCOMPARE(table.at(i).id, ids.at(i));
        QVERIFY(table.at(i).props.isEmpty());
        QVERIFY(table.at(i).text2.isEmpty());
        QCOMPARE(table.at(i).flags, (ids.at(i) == "price" || ids.at(i) == "value") ? 1 : 0);
    }
    // Index 13 is the date field, a category with one value per year from 1840 to 2019: 2019 -
    // 1840 + 1 = 180.
    const CDataFile::sdtype &date = table.at(13);
    QCOMPARE(date.title2, QStringLiteral("Production date"));
    QCOMPARE(date.title, QStringLiteral("Date"));
    QCOMPARE(date.type, int(CDataFile::TypeCategory));
    QCOMPARE(date.values.size(), 180);
    QCOMPARE(date.values.first(), QStringLiteral("1840"));
    QCOMPARE(date.values.last(), QStringLiteral("2019"));
    QCOMPARE(table.at(26).title, QStringLiteral("Custom field"));
    QCOMPARE(table.at(26).title2, QStringLiteral("Custom Field"));
    QCOMPARE(table.at(15).values.size(), 7);
    QCOMPARE(table.at(15).values.last(), QStringLiteral("Sold"));
    // Index 12 is the country field, and it holds 257 values, the same count as the countries list
    // below.
    QCOMPARE(table.at(12).values.size(), 257);
    QCOMPARE(table.at(0).values.size(), 15);
    QCOMPARE(table.at(8).values.size(), 25);
    QCOMPARE(table.at(9).values.size(), 16);
    QCOMPARE(table.at(7).values.size(), 30);
    QCOMPARE(table.at(3).values.size(), 7);
    QCOMPARE(table.at(4).values.size(), 6);
    QVERIFY(table.at(1).values.isEmpty());
    // Each country once, in the given (alphabetical) order.
    const QVector<QString> countries = StampValueLists::countries();
    // The set having as many entries as the list shows that no country appears twice.
    QCOMPARE(QSet<QString>(countries.begin(), countries.end()).size(), 257);
    QCOMPARE(countries.first(), QStringLiteral("Afghanistan"));
    QCOMPARE(countries.last(), QStringLiteral("Zimbabwe"));
}

QTEST_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
