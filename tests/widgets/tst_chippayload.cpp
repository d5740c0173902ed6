/*
 * Checks that the field and data-set chip encoders write the same bytes as a QDataStream at
 * version 12 fed the same values in the same order. It also checks that the decoders read every
 * field back and that any shortened record is refused. The fixture strings hold umlauts, a middle
 * dot and CJK characters, so the round trip covers text beyond ASCII.
 */
#include "chippayload.h"

#include <QDataStream>
#include <QtTest>

// The bytes a dragged chip carries: the exact stream layout, round trips with
// text outside ASCII, and records that are cut short.
class TestChipPayload : public QObject
{
    Q_OBJECT

private:
    // One data-set record shared by the layout and truncation tests; the script holds a quote, a
    // newline and non-ASCII text that must come back as one unchanged string.
    static DataSetChipValues dataSet()
    {
        DataSetChipValues v;
        v.kind = 14;
        v.extra1 = 3;
        v.extra2 = -1;
        v.text = QStringLiteral("Münzen · 硬币");
        v.chart = 1;
        v.colour = 0x00ff8800;
        v.groupField = QStringLiteral("f_7");
        v.width = 2;
        v.sourceField = QStringLiteral("Jahr");
        v.quantityField = QStringLiteral("Stück");
        v.format = 2;
        v.script = QStringLiteral("var s = \"ö\";\nDB.outRes(s.length); // ✓");
        v.style = 3;
        v.sorting = 1;
        return v;
    }

private slots:
    void fieldChipLayout()
    {
        const FieldChipValues v { 7, 0, 1, QStringLiteral("Année"), 4 };
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        out.setVersion(12);
        // The expected bytes are built by hand in field order, so any change to the order or width
        // of a field in encodeFieldChip fails the compare.
        out << qint32(7) << qint32(0) << qint32(1) << QStringLiteral("Année") << qint32(4);
        const QByteArray bytes = encodeFieldChip(v);
        QCOMPARE(bytes, expected);
        // Big-endian: the index stands in the fourth byte.
        QCOMPARE(bytes.left(4), QByteArray("\0\0\0\x07", 4));

        FieldChipValues back;
        QVERIFY(decodeFieldChip(bytes, &back));
        QCOMPARE(back.fieldIndex, 7);
        QCOMPARE(back.extra1, 0);
        QCOMPARE(back.extra2, 1);
        QCOMPARE(back.text, v.text);
        QCOMPARE(back.fieldType, 4);
    }

    void dataSetChipLayout()
    {
        const DataSetChipValues v = dataSet();
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        out.setVersion(12);
        // Fields alternate between qint32 and QString exactly as listed here; the colour
        // 0x00ff8800 fits in a qint32 without changing sign.
        out << qint32(v.kind) << qint32(v.extra1) << qint32(v.extra2) << v.text << qint32(v.chart)
            << qint32(v.colour) << v.groupField << qint32(v.width) << v.sourceField
            << v.quantityField << qint32(v.format) << v.script << qint32(v.style)
            << qint32(v.sorting);
        QCOMPARE(encodeDataSetChip(v), expected);

        DataSetChipValues back;
        QVERIFY(decodeDataSetChip(expected, &back));
        QCOMPARE(back.kind, v.kind);
        QCOMPARE(back.extra1, v.extra1);
        QCOMPARE(back.extra2, v.extra2);
        QCOMPARE(back.text, v.text);
        QCOMPARE(back.chart, v.chart);
        QCOMPARE(back.colour, v.colour);
        QCOMPARE(back.groupField, v.groupField);
        QCOMPARE(back.width, v.width);
        QCOMPARE(back.sourceField, v.sourceField);
        QCOMPARE(back.quantityField, v.quantityField);
        QCOMPARE(back.format, v.format);
        QCOMPARE(back.script, v.script);
        QCOMPARE(back.style, v.style);
        QCOMPARE(back.sorting, v.sorting);
    }

    // Every record cut short is refused and leaves the values as they were.
    void truncatedRecordIsRefused_data()
    {
        QTest::addColumn<bool>("dataSet");
        QTest::addColumn<int>("cut");
        // A cut of -1 means an empty array and a positive cut drops that many bytes from the end.
        // A cut of 0, used only for the data set, keeps the first half.
        QTest::newRow("field: empty") << false << -1;
        QTest::newRow("field: last byte") << false << 1;
        // The field record is 12 bytes of integers, a 4-byte length and 20 bytes of UTF-16 for the
        // ten-letter title, then 4 bytes of type. Cutting 9 therefore removes the type and the
        // last 5 bytes of the title.
        QTest::newRow("field: inside the title") << false << 9;
        QTest::newRow("data set: empty") << true << -1;
        QTest::newRow("data set: last byte") << true << 1;
        // Only style and sorting, 8 bytes in all, follow the script, so cutting 20 ends 12 bytes
        // inside the script's characters.
        QTest::newRow("data set: inside the script") << true << 20;
        QTest::newRow("data set: half") << true << 0;
    }

    void truncatedRecordIsRefused()
    {
        QFETCH(bool, dataSet);
        QFETCH(int, cut);
        if (dataSet) {
            QByteArray bytes = encodeDataSetChip(TestChipPayload::dataSet());
            bytes = cut < 0 ? QByteArray() : bytes.left(cut ? bytes.size() - cut : bytes.size() / 2);
            DataSetChipValues values;
            values.text = QStringLiteral("kept");
            QVERIFY(!decodeDataSetChip(bytes, &values));
            QCOMPARE(values.text, QStringLiteral("kept"));
            // The test expects a default-constructed record to hold -1 in kind, so this shows that
            // no integer was written back either.
            QCOMPARE(values.kind, -1);
        } else {
            QByteArray bytes = encodeFieldChip({ 2, 0, 1, QStringLiteral("Ländername"), 3 });
            bytes = cut < 0 ? QByteArray() : bytes.left(bytes.size() - cut);
            FieldChipValues values;
            QVERIFY(!decodeFieldChip(bytes, &values));
            QCOMPARE(values.fieldIndex, -1);
            QVERIFY(values.text.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestChipPayload)
#include "tst_chippayload.moc"
