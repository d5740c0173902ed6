/*
 * Tests the Code 128 and Code 93 encoders and the string helpers they use (mid, str_upr, str_rev,
 * asc, Find_Mod_10_Digit) with table-driven Qt tests. Each encoder is called through encodeWith,
 * so every row compares a whole font string, or a null result where the encoder must refuse and
 * leave its outputs unchanged. Expected strings are either written out byte by byte or built by
 * code128Symbol and code93Symbol. Rows that give both forms for one text check the builders
 * against each other. The integer encoder column indexes a local array in each test function, so a
 * data function and its test function must keep the same order.
 */
#include "barcodestrings.h"
#include "barcodetesthelpers.h"
#include "code128.h"
#include "code93.h"

#include <QTest>

#include <cstring>

// Font strings and the string helpers. Expected check characters are worked
// out here from the symbologies' published definitions, not taken from the
// encoders.
class tst_BarcodeEncoders : public QObject
{
    Q_OBJECT

private slots:
    void mid_data();
    void mid();
    void midResultsLastSixtyFourCalls();
    void stringRoutines();
    void mod10Digit_data();
    void mod10Digit();

    void code128_data();
    void code128();
    void code128HumanReadable_data();
    void code128HumanReadable();
    void code93_data();
    void code93();

    void missingTextGivesOneAndTouchesNothing_data();
    void missingTextGivesOneAndTouchesNothing();
    void textsTheSetCannotCarryAreRefused_data();
    void textsTheSetCannotCarryAreRefused();
    void textsLongerThanTheRoomAreRefused();
};

// Code 128: font character of a symbol value.
static char c128Char(int value)
{
    // Values fall into three byte ranges: 0 is written 194, 1 to 94 as value + 32 (33 gives 'A'),
    // and 95 upward as value + 100 (95 gives 195, stop 106 gives 206).
    return char(value == 0 ? 194 : value <= 94 ? value + 32 : value + 100);
}

// Code 128 symbol: start value, data values, check (start + sum of position x
// value, modulo 103), stop.
static QByteArray code128Symbol(int start, const QList<int> &values)
{
    QByteArray out(1, c128Char(start));
    int sum = start;
    for (int i = 0; i < values.size(); ++i) {
        out += c128Char(values.at(i));
        // The start value enters the sum with weight 1 through sum's initial value, and data value
        // i has weight i + 1.
        sum += (i + 1) * values.at(i);
    }
    out += c128Char(sum % 103);
    out += c128Char(106);
    return out;
}

// Set B value of a printable character.
static QList<int> setB(const char *text)
{
    QList<int> values;
    for (const char *p = text; *p; ++p)
        values << *p - 32;
    return values;
}

static int code93Value(char c)
{
    static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    // The index in the 43-character data set: 0 to 9 for digits, 10 to 35 for letters, then the
    // seven specials.
    return int(std::strchr(chars, c) - chars);
}

// Code 93 symbol of data characters (space given as space): "(" data with the
// space as "=", C (weights 1-20 from the right), K (weights 1-15 from the right
// over data and C), ")".
static QByteArray code93Symbol(const QByteArray &data)
{
    // The four extra characters after '%' stand for values 43 to 46, because a check value taken
    // modulo 47 can reach 46.
    static const char valueChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%!#&@";
    int c = 0;
    int k = 0;
    const int n = data.size();
    for (int i = 0; i < n; ++i) {
        const int fromRight = n - i;
        c += ((fromRight - 1) % 20 + 1) * code93Value(data.at(i));
        // The K weights start at 2 for the rightmost data character because C takes K weight 1.
        // That is why c is added to k after the loop.
        k += (fromRight % 15 + 1) * code93Value(data.at(i));
    }
    c %= 47;
    k = (k + c) % 47;
    QByteArray out = "(" + QByteArray(data).replace(' ', '=');
    out += valueChars[c];
    out += valueChars[k];
    out += ')';
    return out;
}

void tst_BarcodeEncoders::mid_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    // Start is 1-based, so start 2 with length 3 of ABCDE takes B, C and D.
    QTest::newRow("inside") << QByteArray("ABCDE") << 2 << 3 << QByteArray("BCD");
    QTest::newRow("start beyond end") << QByteArray("ABC") << 4 << 1 << QByteArray("");
    QTest::newRow("cut at the end") << QByteArray("ABC") << 3 << 5 << QByteArray("C");
    // Although 300 bytes are asked for and 400 exist, the result stops at 256 bytes.
    QTest::newRow("capped at 256") << QByteArray(400, 'x') << 1 << 300 << QByteArray(256, 'x');
}

void tst_BarcodeEncoders::mid()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray(::mid(text.constData(), start, length)), expected);
}

void tst_BarcodeEncoders::midResultsLastSixtyFourCalls()
{
    // The pointer from the first call still reads "first" after 63 further calls and changes on
    // the next call, so up to 64 results of mid can be held at once.
    const char *first = ::mid("first", 1, 5);
    for (int i = 0; i < 63; ++i)
        ::mid("other", 1, 5);
    QCOMPARE(QByteArray(first), QByteArray("first"));
    ::mid("other", 1, 5);
    QCOMPARE(QByteArray(first), QByteArray("other"));
}

void tst_BarcodeEncoders::stringRoutines()
{
    QByteArray text = QStringLiteral("ab1é").toUtf8();
    // str_upr changes only ASCII letters and leaves both UTF-8 bytes of é as they are.
    QCOMPARE(QByteArray(str_upr(text.data())), QByteArray("AB1") + QStringLiteral("é").toUtf8());

    for (const auto &[in, out] :
         { std::pair { "ab", "ba" }, { "abc", "cba" }, { "x", "x" }, { "", "" } }) {
        QByteArray bytes(in);
        // Texts of one byte or none come back unchanged, and a null pointer gives a null pointer.
        QCOMPARE(QByteArray(str_rev(bytes.data())), QByteArray(out));
    }
    QCOMPARE(str_rev(nullptr), static_cast<char *>(nullptr));

    QCOMPARE(asc(""), 0);
    // asc reads the first byte as unsigned, so 0xC8 gives 200 and not a negative number. An empty
    // string gives its terminating 0.
    QCOMPARE(asc("\xC8xyz"), 200);
    QCOMPARE(asc("A"), 65);
}

void tst_BarcodeEncoders::mod10Digit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("expected");
    // Weights 3 and 1 alternate from the rightmost digit: 7x3 + 6 + 5x3 + 4 + 3x3 + 2 + 1x3 = 60,
    // which ends in 0, so the digit is 0. For 9, 9x3 = 27 needs 3 to reach 30.
    QTest::newRow("1234567") << QByteArray("1234567") << '0';
    QTest::newRow("9") << QByteArray("9") << '3';
    QTest::newRow("empty") << QByteArray() << '0';
    // A letter takes its weight's place and counts 0: 1 x 3 + 0 x 1 + 2 x 3.
    QTest::newRow("letter between") << QByteArray("2A1") << '1';
}

void tst_BarcodeEncoders::mod10Digit()
{
    QFETCH(QByteArray, text);
    QFETCH(char, expected);
    QCOMPARE(char(Find_Mod_10_Digit(text.constData())), expected);
}

void tst_BarcodeEncoders::code128_data()
{
    QTest::addColumn<int>("encoder"); // 0 a, 1 b, 2 c, 3 auto, 4 auto with tildes, 5 UCC
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // Start B is 104 and A, B, C are 33, 34, 35, so the check is (104 + 33 + 2x34 + 3x35) % 103 =
    // 310 % 103 = 1, written '!'.
    QTest::newRow("B ABC") << 1 << QByteArray("ABC") << bytesOf({ 204, 'A', 'B', 'C', '!', 206 });
    QTest::newRow("B ABC by rule") << 1 << QByteArray("ABC") << code128Symbol(104, setB("ABC"));
    // A space has value 0 and is written as byte 194. The check is (104 + 33 + 0 + 3x34) % 103 =
    // 33, written 'A'.
    QTest::newRow("B space") << 1 << QByteArray("A B") << bytesOf({ 204, 'A', 194, 'B', 'A', 206 });
    // The check value 95 is written 195.
    QTest::newRow("B tilde") << 1 << QByteArray("~") << bytesOf({ 204, '~', 195, 206 });
    // DEL is written as itself; the check value 104 + 95 = 199 % 103 = 96 as 196.
    QTest::newRow("B DEL") << 1 << QByteArray("\x7f") << bytesOf({ 204, 127, 196, 206 });
    // Set A starts with 103: (103 + 33 + 2x34) % 103 = 101, written 201.
    QTest::newRow("A AB") << 0 << QByteArray("AB") << bytesOf({ 203, 'A', 'B', 201, 206 });
    QTest::newRow("A underscore") << 0 << QByteArray("A_") << code128Symbol(103, { 33, 63 });
    // An odd digit count is padded with a leading 0 and read as the pairs 01, 23 and 45. The check
    // is (105 + 1 + 2x23 + 3x45) % 103 = 81, written 'q'.
    QTest::newRow("C 12345") << 2 << QByteArray("12345")
                             << bytesOf({ 205, '!', '7', 'M', 'q', 206 });
    // With no digits, only start C, its check 105 % 103 = 2 (written '"') and the stop remain.
    QTest::newRow("C abc") << 2 << QByteArray("abc") << bytesOf({ 205, '"', 206 });
    // Letters are skipped, so 9x9 becomes the single pair 99.
    QTest::newRow("C skips letters") << 2 << QByteArray("9x9") << code128Symbol(105, { 99 });
    // Auto mode starts in B for the letters, then code C (99, written 199) carries the pairs 12
    // and 34. The check is 720 % 103 = 102, written 202.
    QTest::newRow("auto AB1234") << 3 << QByteArray("AB1234")
                                 << bytesOf({ 204, 'A', 'B', 199, ',', 'B', 202, 206 });
    // A text that starts with digits starts in C with 12 and 34. Code B (100, written 200) then
    // carries the odd last digit 5 as value 21, and the check is 569 % 103 = 54, written 'V'.
    QTest::newRow("auto 12345") << 3 << QByteArray("12345")
                                << bytesOf({ 205, ',', 'B', 200, '5', 'V', 206 });
    // Of five digits between letters, the first stays in set B as 17 and the other four go in C as
    // the pairs 23 and 45. Code B (100) comes back before the Y.
    QTest::newRow("auto X12345Y") << 3 << QByteArray("X12345Y")
                                  << code128Symbol(104, { 56, 17, 99, 23, 45, 100, 57 });
    // A tab makes auto mode switch with 101 to set A, where the tab is 9 + 64 = 73. The B after it
    // stays in set A as 34.
    QTest::newRow("auto control char")
        << 3 << QByteArray("A\tB") << code128Symbol(104, { 33, 101, 73, 34 });
    // Byte 0xCA stands for FNC1 and becomes value 102 when it is not the last byte.
    QTest::newRow("auto FNC1 inside") << 3
                                      << QByteArray("AB\xCA"
                                                    "C")
                                      << code128Symbol(104, { 33, 34, 102, 35 });
    QTest::newRow("auto FNC1 last dropped")
        << 3 << QByteArray("AB\xCA") << code128Symbol(104, { 33, 34 });
    QTest::newRow("auto tildes untouched")
        << 3 << QByteArray("~~") << code128Symbol(104, { 94, 94 });
    // The check digit of 12 (2 x 3 + 1 = 7, so 3) in place of "~m02".
    QTest::newRow("tilde check digit")
        << 4 << QByteArray("12~m02") << code128Symbol(104, setB("123"));
    // A tilde and three digits give the byte of that decimal code. 001 is a control byte, so code
    // A (101) and value 1 + 64 = 65 follow.
    QTest::newRow("tilde code 1") << 4 << QByteArray("~001") << code128Symbol(104, { 101, 65 });
    QTest::newRow("double tilde") << 4 << QByteArray("~~") << code128Symbol(104, { 94 });
    // Here ~m05 would cover five bytes before it, but only two are there, so the text is encoded
    // as written. ~999 names no byte and is kept as written too.
    QTest::newRow("tilde check too few bytes")
        << 4 << QByteArray("12~m05") << code128Symbol(104, setB("12~m05"));
    QTest::newRow("tilde other code")
        << 4 << QByteArray("~999") << code128Symbol(104, setB("~999"));
    // FNC1 alone is the last byte, so only start C, check and stop remain.
    QTest::newRow("UCC empty") << 5 << QByteArray("") << code128Symbol(105, {});
    // UCC128 starts in C with FNC1 (102), then the digit pairs 01 and 12.
    QTest::newRow("UCC AI") << 5 << QByteArray("0112") << code128Symbol(105, { 102, 1, 12 });
}

void tst_BarcodeEncoders::code128()
{
    QFETCH(int, encoder);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    // This order gives the meaning of the encoder column in code128_data. Index 4 is Code128 with
    // tilde handling on.
    const BarcodeEncoder encoders[] = {
        Code128a,
        Code128b,
        Code128c,
        [](const char *t, char **o, long &l) { return Code128(t, 0, o, l); },
        [](const char *t, char **o, long &l) { return Code128(t, 1, o, l); },
        UCC128,
    };
    QCOMPARE(encodeWith(encoders[encoder], text.constData()), expected);
}

void tst_BarcodeEncoders::code128HumanReadable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("tilde");
    QTest::addColumn<QByteArray>("expected");
    // Each FNC1 turns into a space and a parenthesised application identifier followed by a space.
    // These rows show identifiers of two, three and four digits.
    QTest::newRow("two AIs") << QByteArray("\xCA"
                                           "0112345678901231\xCA"
                                           "10ABC")
                             << 0 << QByteArray(" (01) 12345678901231 (10) ABC");
    QTest::newRow("three-digit AI") << QByteArray("\xCA"
                                                  "4101234")
                                    << 0 << QByteArray(" (410) 1234");
    QTest::newRow("four-digit AI") << QByteArray("\xCA"
                                                 "8005123")
                                   << 0 << QByteArray(" (8005) 123");
    // Byte 213 also starts an identifier, here of three digits.
    QTest::newRow("AI byte 213") << QByteArray("\xD5"
                                               "123X")
                                 << 0 << QByteArray(" (123) X");
    // The tab shows as a space, and the high byte after B does not appear.
    QTest::newRow("control and high bytes") << QByteArray("A\tB\xE9") << 0 << QByteArray("A B");
    QTest::newRow("tilde code") << QByteArray("A~007B") << 1 << QByteArray("A B");
    QTest::newRow("tilde check digit") << QByteArray("12~m02") << 1 << QByteArray("123");
    // With tilde handling off, the tilde sequence is shown as written.
    QTest::newRow("tilde kept without handling")
        << QByteArray("A~007B") << 0 << QByteArray("A~007B");
}

void tst_BarcodeEncoders::code128HumanReadable()
{
    QFETCH(QByteArray, text);
    QFETCH(int, tilde);
    QFETCH(QByteArray, expected);
    const BarcodeEncoder readable = [tilde](const char *t, char **o, long &l) {
        return Code128HumanReadable(t, tilde, o, l);
    };
    QCOMPARE(encodeWith(readable, text.constData()), expected);
}

void tst_BarcodeEncoders::code93_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("TEST93") << QByteArray("TEST93") << QByteArray("(TEST93+6)");
    QTest::newRow("TEST93 by rule") << QByteArray("TEST93") << code93Symbol("TEST93");
    // Lower case is upper-cased first, so the symbol matches the TEST93 row.
    QTest::newRow("lower case") << QByteArray("test93") << QByteArray("(TEST93+6)");
    QTest::newRow("space") << QByteArray("A B") << code93Symbol("A B");
    // The hash and the high byte are outside the set and are dropped, so both symbol and checks
    // are those of AB.
    QTest::newRow("outside the set") << QByteArray("A#B\xE9") << code93Symbol("AB");
    // With nothing left, both checks are 0, written '0'.
    QTest::newRow("nothing encodable") << QByteArray("#") << QByteArray("(00)");
    // C = 2 + 2 x 3 + 3 x 10 = 38, written as a space byte; K = 44, written "#".
    QTest::newRow("check values 38 and 44") << QByteArray("A32") << QByteArray("(A32 #)");
    // Thirty-six characters run past both the 20-weight cycle of C and the 15-weight cycle of K.
    QTest::newRow("weights wrap") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  << code93Symbol("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QTest::newRow("all specials") << QByteArray("-. $/+%") << code93Symbol("-. $/+%");
}

void tst_BarcodeEncoders::code93()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeWith(Code93, text.constData()), expected);
}

void tst_BarcodeEncoders::missingTextGivesOneAndTouchesNothing_data()
{
    QTest::addColumn<int>("encoder");
    for (int i = 0; i < 7; ++i)
        QTest::addRow("encoder %d", i) << i;
}

void tst_BarcodeEncoders::missingTextGivesOneAndTouchesNothing()
{
    QFETCH(int, encoder);
    const BarcodeEncoder encoders[] = {
        Code128a,
        Code128b,
        Code128c,
        [](const char *t, char **o, long &l) { return Code128(t, 1, o, l); },
        [](const char *t, char **o, long &l) { return Code128HumanReadable(t, 1, o, l); },
        Code93,
        // UCC128 makes a symbol of FNC1 for an empty text, but not of a null pointer.
        UCC128,
    };
    bool untouched = false;
    // A null text must give result 1 with the output pointer and length still at their sentinel
    // values.
    QVERIFY(encodeWith(encoders[encoder], nullptr, &untouched).isNull());
    QVERIFY(untouched);
    if (encoder < 6) {
        untouched = false;
        QVERIFY(encodeWith(encoders[encoder], "", &untouched).isNull());
        QVERIFY(untouched);
    }
}

void tst_BarcodeEncoders::textsTheSetCannotCarryAreRefused_data()
{
    QTest::addColumn<int>("encoder"); // 0 a, 1 b
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("B accented UTF-8") << 1 << QStringLiteral("Café").toUtf8();
    QTest::newRow("B tab") << 1 << QByteArray("A\tB");
    QTest::newRow("B stop byte") << 1
                                 << QByteArray("AB\xCE"
                                               "C");
    QTest::newRow("A lower case") << 0 << QByteArray("Ab");
    QTest::newRow("A control char") << 0 << QByteArray("A\x01");
}

void tst_BarcodeEncoders::textsTheSetCannotCarryAreRefused()
{
    QFETCH(int, encoder);
    QFETCH(QByteArray, text);
    bool untouched = false;
    QVERIFY(encodeWith(encoder ? BarcodeEncoder(Code128b) : BarcodeEncoder(Code128a),
                       text.constData(), &untouched)
                .isNull());
    QVERIFY(untouched);
}

void tst_BarcodeEncoders::textsLongerThanTheRoomAreRefused()
{
    // 508 data bytes plus start, check and stop make 511 bytes, the most a Code 128 string may
    // hold. One more data byte is refused.
    QCOMPARE(encodeWith(Code128b, QByteArray(508, 'x').constData()).size(), 511);
    QVERIFY(encodeWith(Code128b, QByteArray(509, 'x').constData()).isNull());
    QCOMPARE(encodeWith(Code128a, QByteArray(508, 'X').constData()).size(), 511);
    QVERIFY(encodeWith(Code128a, QByteArray(509, 'X').constData()).isNull());
    // Code 93 adds four bytes (the two parentheses and two checks), so 507 characters reach 511.
    QCOMPARE(encodeWith(Code93, QByteArray(507, 'X').constData()).size(), 511);
    QVERIFY(encodeWith(Code93, QByteArray(508, 'X').constData()).isNull());
    // Dropped characters do not count against the room.
    const QByteArray withDropped = QByteArray(507, 'X') + QByteArray(100, '#');
    QCOMPARE(encodeWith(Code93, withDropped.constData()).size(), 511);

    // str_upr leaves a 512-byte string untouched but upper-cases one of 511 bytes.
    QByteArray upper(512, 'a');
    str_upr(upper.data());
    QCOMPARE(upper, QByteArray(512, 'a'));
    upper.chop(1);
    str_upr(upper.data());
    QCOMPARE(upper, QByteArray(511, 'A'));
}

QTEST_GUILESS_MAIN(tst_BarcodeEncoders)
#include "tst_barcodeencoders.moc"
