/*
 * Checks the QDropboxJson document class through its public interface: parsing a text into tagged
 * members, typed reads with and without forcing, top-level and nested arrays and documents,
 * writing members, comparison, and the static name and type helpers. Each data-driven slot pairs a
 * _data function that fills rows with a body that fetches one row per run, so every newRow is a
 * separate case. Many cases rebuild a document from strContent and compare it with the first,
 * which ties the writer and the parser together.
 */
#include "qdropboxjson.h"

#include <QTest>

class TstQDropboxJson : public QObject
{
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void reads_data();
    void reads();
    void arrays();
    void writesThenReadsBack();
    void compareSeesTagsAndTexts();
    void names();
};

// Texts with what their documents must hold: validity, the flag of a
// top-level array, and the tag of each named member (a ValueKind code).
void TstQDropboxJson::documents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("kinds");

    using K = QDropboxJson;
    // A text starting with '[' gives a valid document flagged as a top-level array, whose elements
    // sit under the single member "_anonArray".
    QTest::newRow("top-level array") << "[1, 2]" << true << true
                                     << QStringList{ "_anonArray" } << QList<int>{ K::KindArray };
    // Only the leading space separates this from a valid object, so the row expects a document to
    // be rejected unless it starts at its first character.
    QTest::newRow("leading space") << " {\"a\": 1}" << false << false << QStringList() << QList<int>();
    QTest::newRow("not json") << "hello" << false << false << QStringList() << QList<int>();
    QTest::newRow("string and number")
        << "{\"a\": \"x\", \"b\": 2}" << true << false << QStringList{ "a", "b" }
        << QList<int>{ K::KindString, K::KindNumber };
    // 3000000000 is above 2147483647, the largest signed 32-bit value, yet below 4294967295, so it
    // is expected to be tagged unsigned rather than number.
    QTest::newRow("three thousand million")
        << "{\"size\": 3000000000}" << true << false << QStringList{ "size" }
        << QList<int>{ K::KindUnsigned };
    // 5000000000 is past 4294967295, the largest unsigned 32-bit value, so it is expected to get
    // the float tag, the same tag as 1.5.
    QTest::newRow("five thousand million and a fraction")
        << "{\"size\": 5000000000, \"f\": 1.5}" << true << false << QStringList{ "size", "f" }
        << QList<int>{ K::KindFloat, K::KindFloat };
    // Members of the nested object stay inside it: the outer document holds only a and b, and
    // asking it for x gives the tag of an absent member.
    QTest::newRow("nested object then member")
        << "{\"a\": {\"x\": 1}, \"b\": true}" << true << false << QStringList{ "a", "b", "x" }
        << QList<int>{ K::KindDocument, K::KindBool, K::KindUnclassified };
    QTest::newRow("array then member")
        << "{\"a\": [7], \"b\": 3}" << true << false << QStringList{ "a", "b" }
        << QList<int>{ K::KindArray, K::KindNumber };
    // A name holding brackets or braces is a string like any other.
    QTest::newRow("brackets inside a string")
        << "{\"name\": \"Stamps [1900] {old}\", \"n\": 1}" << true << false
        << QStringList{ "name", "n" } << QList<int>{ K::KindString, K::KindNumber };
    // When a name repeats, the later value replaces the earlier one, tag included.
    QTest::newRow("name given twice") << "{\"a\": 1, \"a\": \"two\"}" << true << false
                                      << QStringList{ "a" } << QList<int>{ K::KindString };
    // A member with nothing after its colon makes the whole document invalid, not just that
    // member.
    QTest::newRow("last member without value")
        << "{\"a\": 1, \"b\":}" << false << false << QStringList() << QList<int>();
    QTest::newRow("null") << "{\"a\": null}" << true << false << QStringList{ "a" }
                          << QList<int>{ K::KindUnclassified };
    QTest::newRow("empty object") << "{}" << true << false << QStringList() << QList<int>();
}

void TstQDropboxJson::documents()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, anonymous);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, kinds);

    QDropboxJson document(text);
    QCOMPARE(document.isValid(), valid);
    QCOMPARE(document.isAnonymousArray(), anonymous);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(document.type(keys.at(i)), kinds.at(i));

    if (valid) {
        // What it writes reads back as the same document.
        QDropboxJson again(document.strContent());
        // Both orders are checked, since compare is called on one document with the other as its
        // argument.
        QCOMPARE(again.compare(document), 0);
        QCOMPARE(document.compare(again), 0);
        // A copy holds the same members.
        QDropboxJson copy(document);
        // For the top-level array row the copy is no longer flagged as an array (see arrays), yet
        // compare still gives 0, so that flag takes no part in the comparison.
        QCOMPARE(copy.compare(document), 0);
    }
}

void TstQDropboxJson::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("string") << "{\"a\": \"x\", \"b\": 2}" << "a" << "string" << false << QVariant("x");
    QTest::newRow("int") << "{\"a\": \"x\", \"b\": 2}" << "b" << "int" << false << QVariant(2);
    // Unforced reads check the tag: b is tagged number, so reading it as unsigned gives 0 instead
    // of 2.
    QTest::newRow("uint of int") << "{\"a\": \"x\", \"b\": 2}" << "b" << "uint" << false << QVariant(0);
    // Forcing skips the tag check and converts the text, giving 2.
    QTest::newRow("uint of int forced") << "{\"b\": 2}" << "b" << "uint" << true << QVariant(2);
    // 3000000000 is tagged unsigned, so an unforced int read gives 0 rather than a cut-down value.
    QTest::newRow("int of unsigned") << "{\"size\": 3000000000}" << "size" << "int" << false
                                     << QVariant(0);
    QTest::newRow("uint of unsigned") << "{\"size\": 3000000000}" << "size" << "uint" << false
                                      << QVariant(3000000000ULL);
    // Forced, the float-tagged 5000000000 still comes back whole as an unsigned 64-bit value.
    QTest::newRow("uint of 5e9 forced") << "{\"size\": 5000000000}" << "size" << "uint" << true
                                        << QVariant(5000000000ULL);
    QTest::newRow("double") << "{\"f\": 1.5}" << "f" << "double" << false << QVariant(1.5);
    QTest::newRow("missing key") << "{\"f\": 1.5}" << "g" << "string" << false << QVariant(QString());
    QTest::newRow("whole string with brackets")
        << "{\"name\": \"Stamps [1900] {old}\"}" << "name" << "string" << false
        << QVariant("Stamps [1900] {old}");
    QTest::newRow("escapes unescaped")
        << "{\"s\": \"say \\\"hi\\\" \\\\ caf\\u00e9\"}" << "s" << "string" << false
        << QVariant(QString::fromUtf8("say \"hi\" \\ café"));
    QTest::newRow("second of a name given twice") << "{\"a\": 1, \"a\": 2}" << "a" << "int" << false
                                                  << QVariant(2);
    QTest::newRow("bool") << "{\"b\": false}" << "b" << "bool" << false << QVariant(false);
    // Only "false" is false.
    QTest::newRow("bool forced on False") << "{\"b\": \"False\"}" << "b" << "bool" << true
                                          << QVariant(true);
    // Without forcing, a string member is not read as a bool even when its text is "true", so the
    // result is false.
    QTest::newRow("bool of a string unforced") << "{\"b\": \"true\"}" << "b" << "bool" << false
                                               << QVariant(false);
}

void TstQDropboxJson::reads()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, read);
    QFETCH(bool, force);
    QFETCH(QVariant, expected);

    const QDropboxJson document(text);
    QVERIFY(document.isValid());
    if (read == QLatin1String("string"))
        QCOMPARE(document.getString(key, force), expected.toString());
    else if (read == QLatin1String("int"))
        QCOMPARE(document.getInt(key, force), expected.toLongLong());
    else if (read == QLatin1String("uint"))
        QCOMPARE(document.getUInt(key, force), expected.toULongLong());
    else if (read == QLatin1String("double"))
        QCOMPARE(document.getDouble(key, force), expected.toDouble());
    else if (read == QLatin1String("bool"))
        QCOMPARE(document.getBool(key, force), expected.toBool());
    else
        QFAIL("unknown read");
}

void TstQDropboxJson::arrays()
{
    const QDropboxJson top(QStringLiteral("[1, 2]"));
    QCOMPARE(top.getArray(), (QStringList{ "1", "2" }));
    // strContent writes a top-level array as an object with one member, _anonArray, with elements
    // joined by bare commas, so [1, 2] comes back as {"_anonArray": [1,2]}.
    QCOMPARE(top.strContent(), QStringLiteral("{\"_anonArray\": [1,2]}"));
    // A copy is an object holding the array, no longer a top-level array.
    const QDropboxJson copy(top);
    QVERIFY(!copy.isAnonymousArray());
    // With no key, getArray reads only a top-level array, so the copy needs the member name.
    QVERIFY(copy.getArray().isEmpty());
    QCOMPARE(copy.getArray(QStringLiteral("_anonArray")), (QStringList{ "1", "2" }));

    const QDropboxJson objects(QStringLiteral(
        "{\"e\": [{\"name\": \"a [b]\", \"n\": 1}, {\"x\": \"\\u00e9\"}], \"s\": [\"q\\\"r\", 5]}"));
    // Each object element comes back as its whole text, brackets inside its strings included, and
    // can be parsed again as a document of its own.
    const QStringList elements = objects.getArray(QStringLiteral("e"));
    QCOMPARE(elements.size(), 2);
    QCOMPARE(QDropboxJson(elements.at(0)).getString(QStringLiteral("name")), QStringLiteral("a [b]"));
    QCOMPARE(QDropboxJson(elements.at(1)).getString(QStringLiteral("x")), QStringLiteral("\u00e9"));
    QCOMPARE(objects.getArray(QStringLiteral("s")), (QStringList{ "q\"r", "5" }));
    // An array read from a member of another kind is empty.
    QVERIFY(objects.getArray(QStringLiteral("missing")).isEmpty());

    QDropboxJson nested(QStringLiteral("{\"a\": {\"x\": \"in\"}, \"b\": 2}"));
    // getJson returns a pointer into the outer document; it is null when the member is not a
    // nested document, as for b.
    QDropboxJson *inner = nested.getJson(QStringLiteral("a"));
    QVERIFY(inner);
    QCOMPARE(inner->getString(QStringLiteral("x")), QStringLiteral("in"));
    QCOMPARE(nested.getInt(QStringLiteral("b")), 2);
    QVERIFY(!nested.getJson(QStringLiteral("b")));
    // A change to the nested document is part of the outer one's text.
    inner->setString(QStringLiteral("x"), QStringLiteral("changed"));
    // The outer text is written from the changed inner member, so the change survives a round trip
    // through strContent.
    QCOMPARE(QDropboxJson(nested.strContent()).getJson(QStringLiteral("a"))->getString(QStringLiteral("x")),
             QStringLiteral("changed"));
}

void TstQDropboxJson::writesThenReadsBack()
{
    QDropboxJson empty;
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.strContent(), QString());
    QCOMPARE(QDropboxJson(QStringLiteral("{}")).strContent(), QString());

    QDropboxJson document(QStringLiteral("{}"));
    document.setInt(QStringLiteral("n"), -7);
    document.setUInt(QStringLiteral("u"), 3000000000ULL);
    document.setDouble(QStringLiteral("d"), 2.25);
    document.setBool(QStringLiteral("b"), true);
    document.setString(QStringLiteral("s"), QStringLiteral("a \"quoted\" [name]"));
    document.setTimestamp(QStringLiteral("t"),
                          QDateTime(QDate(2010, 8, 21), QTime(22, 31, 20), Qt::UTC));
    document.setJson(QStringLiteral("j"), QDropboxJson(QStringLiteral("{\"k\": 1}")));
    QCOMPARE(document.type(QStringLiteral("n")), int(QDropboxJson::KindNumber));
    QCOMPARE(document.type(QStringLiteral("u")), int(QDropboxJson::KindUnsigned));
    QCOMPARE(document.type(QStringLiteral("d")), int(QDropboxJson::KindFloat));
    QCOMPARE(document.type(QStringLiteral("j")), int(QDropboxJson::KindDocument));
    // setTimestamp writes the day name, day, month name, year and time, and getString returns that
    // text unchanged.
    QCOMPARE(document.getString(QStringLiteral("t")), QStringLiteral("Sat 21 Aug 2010 22:31:20"));
    // The written timestamp form is not the service's form.
    QVERIFY(!document.getTimestamp(QStringLiteral("t")).isValid());

    const QDropboxJson back(document.strContent());
    QVERIFY(back.isValid());
    QCOMPARE(back.compare(document), 0);
    QCOMPARE(back.getInt(QStringLiteral("n")), -7);
    QCOMPARE(back.getUInt(QStringLiteral("u")), 3000000000ULL);
    QCOMPARE(back.getString(QStringLiteral("s")), QStringLiteral("a \"quoted\" [name]"));

    // A present member keeps its tag.
    document.setInt(QStringLiteral("s"), 5);
    // setInt does not retag a member that already exists; s stays tagged string after being given
    // 5.
    QCOMPARE(document.type(QStringLiteral("s")), int(QDropboxJson::KindString));

    // getTimestamp reads only the form with a T between date and time and a closing Z; any other
    // text gives an invalid QDateTime.
    const QDropboxJson time(QStringLiteral("{\"m\": \"2021-03-04T05:06:07Z\", \"bad\": \"4 Mar 2021\"}"));
    QCOMPARE(time.getTimestamp(QStringLiteral("m")),
             QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
    QVERIFY(!time.getTimestamp(QStringLiteral("bad")).isValid());

    // clear empties the members and keeps the flags.
    QDropboxJson cleared(QStringLiteral("[1]"));
    cleared.clear();
    QVERIFY(cleared.isValid());
    QVERIFY(cleared.isAnonymousArray());
    QVERIFY(!cleared.hasKey(QStringLiteral("_anonArray")));
}

void TstQDropboxJson::compareSeesTagsAndTexts()
{
    const QDropboxJson a(QStringLiteral("{\"x\": 1, \"y\": \"s\"}"));
    QCOMPARE(a.compare(QDropboxJson(QStringLiteral("{\"y\": \"s\", \"x\": 1}"))), 0);
    // Any difference gives 1: the number 1 against the string "1" differ by tag, and s against S
    // differ by text, so the comparison is case-sensitive.
    QCOMPARE(a.compare(QDropboxJson(QStringLiteral("{\"x\": \"1\", \"y\": \"s\"}"))), 1);
    QCOMPARE(a.compare(QDropboxJson(QStringLiteral("{\"x\": 1, \"y\": \"S\"}"))), 1);
    // A member missing on one side, or present under another name, also gives 1.
    QCOMPARE(a.compare(QDropboxJson(QStringLiteral("{\"x\": 1}"))), 1);
    QCOMPARE(a.compare(QDropboxJson(QStringLiteral("{\"x\": 1, \"z\": \"s\"}"))), 1);
    // Nested documents are compared by content, so a differing inner value makes the outer ones
    // differ.
    QCOMPARE(QDropboxJson(QStringLiteral("{\"j\": {\"k\": 1}}"))
                 .compare(QDropboxJson(QStringLiteral("{\"j\": {\"k\": 2}}"))),
             1);
}

void TstQDropboxJson::names()
{
    // Months are numbered from 1, so 8 gives Aug while 0 and 13 give <unknown>; for days, 7 gives
    // Sun and 0 gives <unknown>.
    QCOMPARE(QDropboxJson::translateMonth(0), QStringLiteral("<unknown>"));
    QCOMPARE(QDropboxJson::translateMonth(13), QStringLiteral("<unknown>"));
    QCOMPARE(QDropboxJson::translateMonth(8), QStringLiteral("Aug"));
    QCOMPARE(QDropboxJson::translateDay(7), QStringLiteral("Sun"));
    QCOMPARE(QDropboxJson::translateDay(0), QStringLiteral("<unknown>"));
    QCOMPARE(QDropboxJson::translateDay(QStringLiteral("Mon")),
             QLocale().dayName(1, QLocale::ShortFormat));
    QCOMPARE(QDropboxJson::translateMonth(QStringLiteral("dec")), QStringLiteral("<unknown>"));
    // interpretType tags a value text with one character: S for a quoted string, U for a number
    // past the signed 32-bit range, A for an array, ? for text it cannot place.
    QCOMPARE(QDropboxJson::interpretType(QStringLiteral("\"x\"")), 'S');
    QCOMPARE(QDropboxJson::interpretType(QStringLiteral("3000000000")), 'U');
    QCOMPARE(QDropboxJson::interpretType(QStringLiteral("[1]")), 'A');
    QCOMPARE(QDropboxJson::interpretType(QStringLiteral("nope")), '?');
}

QTEST_GUILESS_MAIN(TstQDropboxJson)
#include "tst_qdropboxjson.moc"
