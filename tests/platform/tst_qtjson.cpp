#include "qtjson.h"

#include <QTest>

class TstQtJson : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void serializeReadsBack();
};

void TstQtJson::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("object") << "{\"a\": \"x\", \"n\": 3000000000, \"e\": \"caf\\u00e9 [1]\"}" << true
                            << QVariant(QVariantMap{ { "a", "x" },
                                                     { "n", 3000000000.0 },
                                                     { "e", QString::fromUtf8("café [1]") } });
    QTest::newRow("array") << "[1, \"two\"]" << true << QVariant(QVariantList{ 1.0, "two" });
    QTest::newRow("truncated") << "{\"a\": " << false << QVariant();
    QTest::newRow("not json") << "access_token=x" << false << QVariant();
    QTest::newRow("empty") << "" << false << QVariant();
}

void TstQtJson::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);
    // The flag starts opposite to the expected result, so the comparison proves parse wrote it.
    bool parsed = !ok;
    const QVariant value = QtJson::parse(text, &parsed);
    QCOMPARE(parsed, ok);
    QCOMPARE(value, expected);
}

void TstQtJson::serializeReadsBack()
{
    const QVariantMap map{ { "path", "/My \"Stamps\" \\ é #1.skn" }, { "limit", 10 }, { "on", true } };
    bool ok = false;
    const QByteArray text = QtJson::serialize(map, &ok);
    QVERIFY(ok);
    // The serialised text holds no newline, so it fits where a single line is required.
    QVERIFY(!text.contains('\n'));
    QCOMPARE(QtJson::parse(text).toMap().value("path").toString(), map.value("path").toString());
    QCOMPARE(QtJson::serializeStr(QStringLiteral("a\"b")), QStringLiteral("\"a\\\"b\""));
    // An invalid QVariant serialises as the JSON literal null.
    QCOMPARE(QtJson::serialize(QVariant(), &ok), QByteArray("null"));
}

QTEST_GUILESS_MAIN(TstQtJson)
#include "tst_qtjson.moc"
