/*
 * Checks the barcode encoders through the encodeWith helper, plus the standalone UPCe7to11,
 * Calc_MSI_Check_Digit, Code39Mod43 and Interleaved2of5Mod10 routines. Data-driven slots pair an
 * encoder, picked by the local Encoder index through encoderOf, with an input and the exact bytes
 * expected. The test works out some check digits itself, such as the MSI digit from luhn. Other
 * slots fix which inputs are refused: digit counts EAN/UPC cannot take, null or empty text, and
 * texts past 511 bytes.
 */
#include "barcodetesthelpers.h"
#include "codabar.h"
#include "code39.h"
#include "ean.h"
#include "interleaved2of5.h"
#include "msipostnet.h"

#include <QTest>

// Font strings of EAN/UPC, MSI, Postnet, Codabar, Code 39 and Interleaved
// 2 of 5. Check digits are worked out here from the published definitions.
class tst_BarcodeSymbologies : public QObject
{
    Q_OBJECT

private slots:
    void fontStrings_data();
    void fontStrings();
    void eanUpcRefuseDigitCountsTheyCannotTake_data();
    void eanUpcRefuseDigitCountsTheyCannotTake();
    void upcE_data();
    void upcE();
    void msiCheckDigitOverLongNumbers_data();
    void msiCheckDigitOverLongNumbers();
    void checkCharacterVariants();
    void interleaved2of5Modules();
    void missingTextGivesOneAndTouchesNothing_data();
    void missingTextGivesOneAndTouchesNothing();
    void textsLongerThanTheRoomAreRefused();
};

// Used as an index into the table in encoderOf, so the two orders must stay the same.
enum Encoder { Ean13, Ean8, UpcA, Msi, PostnetCode, CodabarCode, Code39Code, I2of5 };

static BarcodeEncoder encoderOf(int kind)
{
    // kind must lie in 0 to 7, since it indexes this array with no range check.
    static const BarcodeEncoder encoders[]
        = { EAN13, EAN8, UPCa, MSI, Postnet, Codabar, Code39, Interleaved2of5 };
    return encoders[kind];
}

// Luhn digit: from the right, odd positions doubled (digit sum), even as they are.
static char luhn(const QByteArray &digits)
{
    int sum = 0;
    // position is 1 at the rightmost digit, which is therefore doubled. For 1234567 the terms are
    // 7→5, 6, 5→1, 4, 3→6, 2 and 1→2, summing to 26 and giving check 4, as in the MSI 1234567 row.
    for (int i = digits.size() - 1, position = 1; i >= 0; --i, ++position) {
        const int d = digits.at(i) - '0';
        sum += position % 2 ? (2 * d) / 10 + (2 * d) % 10 : d;
    }
    // The outer % 10 turns a sum that already ends in 0 into check 0 rather than 10, which is why
    // MSI 0 gives (00).
    return char('0' + (10 - sum % 10) % 10);
}

void tst_BarcodeSymbologies::fontStrings_data()
{
    QTest::addColumn<int>("encoder");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // One expected string covers 4006381333931 written with its check, without it, with a wrong
    // check 7 and with hyphens, so only the digits count and the 13th is computed each time.
    const QByteArray ean = "Y(0A63IB*NNNTNL(";
    QTest::newRow("EAN-13 with check") << int(Ean13) << QByteArray("4006381333931") << ean;
    QTest::newRow("EAN-13 check computed") << int(Ean13) << QByteArray("400638133393") << ean;
    QTest::newRow("EAN-13 wrong check recomputed")
        << int(Ean13) << QByteArray("4006381333937") << ean;
    QTest::newRow("EAN-13 punctuation skipped")
        << int(Ean13) << QByteArray("4-006381-33393") << ean;
    QTest::newRow("EAN-13 first digit 0")
        << int(Ean13) << QByteArray("012345678901") << QByteArray("U(123456*RSTKLM(");
    QTest::newRow("EAN-13 first digit 1")
        << int(Ean13) << QByteArray("123456789012") << QByteArray("V(23E5GH*STKLMS(");
    // 12 or 13 main digits followed by 2 or 5 more make an add-on: 14 and 15 digits give the same
    // two-digit add-on, 17 and 18 give the five-digit one, and the 15-digit row's wrong check 9
    // becomes 1.
    QTest::newRow("EAN-13 add-on 12")
        << int(Ean13) << QByteArray("40063813339312") << ean + " +#!$";
    QTest::newRow("EAN-13 add-on 13")
        << int(Ean13) << QByteArray("40063813339313") << ean + " +#!@";
    QTest::newRow("EAN-13 15 digits")
        << int(Ean13) << QByteArray("400638133393912") << ean + " +#!$";
    QTest::newRow("EAN-13 add-on 52495")
        << int(Ean13) << QByteArray("40063813339352495") << ean + " +\\!$![!;!,";
    QTest::newRow("EAN-13 18 digits")
        << int(Ean13) << QByteArray("400638133393152495") << ean + " +\\!$![!;!,";
    QTest::newRow("EAN-8") << int(Ean8) << QByteArray("12345678") << QByteArray("(1234*PQRK(");
    QTest::newRow("EAN-8 check computed")
        << int(Ean8) << QByteArray("1234567") << QByteArray("(1234*PQRK(");
    const QByteArray upc = "U(a36000*MTLOPm(W";
    // UPC-A takes 11 digits, or 12 with the check, then the same add-ons, but without the blank
    // that EAN-13 puts before them.
    QTest::newRow("UPC-A") << int(UpcA) << QByteArray("03600029145") << upc;
    QTest::newRow("UPC-A with check") << int(UpcA) << QByteArray("036000291452") << upc;
    QTest::newRow("UPC-A add-on 12") << int(UpcA) << QByteArray("0360002914512") << upc + "+#!$";
    QTest::newRow("UPC-A 14 digits") << int(UpcA) << QByteArray("03600029145212") << upc + "+#!$";
    QTest::newRow("UPC-A add-on 52495")
        << int(UpcA) << QByteArray("0360002914552495") << upc + "+\\!$![!;!,";
    QTest::newRow("UPC-A 17 digits")
        << int(UpcA) << QByteArray("03600029145252495") << upc + "+\\!$![!;!,";

    // Non-digits are dropped, so text with no digits leaves only the check 0.
    QTest::newRow("MSI 1234567") << int(Msi) << QByteArray("1234567") << QByteArray("(12345674)");
    QTest::newRow("MSI 9") << int(Msi) << QByteArray("9") << QByteArray("(91)");
    QTest::newRow("MSI 0") << int(Msi) << QByteArray("0") << QByteArray("(00)");
    QTest::newRow("MSI no digits") << int(Msi) << QByteArray("abc") << QByteArray("(0)");
    // The Postnet check makes the digit sum a multiple of ten: 1+2+3+4+5 = 15 gives 5, and
    // 5*5+1+2+3+7 = 38 gives 2.
    QTest::newRow("Postnet 12345")
        << int(PostnetCode) << QByteArray("12345") << QByteArray("(123455)");
    QTest::newRow("Postnet 555551237")
        << int(PostnetCode) << QByteArray("555551237") << QByteArray("(5555512372)");
    QTest::newRow("Postnet punctuation")
        << int(PostnetCode) << QByteArray("12-345") << QByteArray("(123455)");
    QTest::newRow("Postnet no digits") << int(PostnetCode) << QByteArray("x") << QByteArray("(0)");

    QTest::newRow("Codabar 12-34")
        << int(CodabarCode) << QByteArray("12-34") << QByteArray("A12-34B");
    QTest::newRow("Codabar drops letters")
        << int(CodabarCode) << QByteArray("a1b2") << QByteArray("A12B");
    QTest::newRow("Codabar specials")
        << int(CodabarCode) << QByteArray("$+-./:") << QByteArray("A$+-./:B");
    // Letters are upper-cased and a blank is written as =.
    QTest::newRow("Code 39 abc") << int(Code39Code) << QByteArray("abc") << QByteArray("*ABC*");
    QTest::newRow("Code 39 blank") << int(Code39Code) << QByteArray("a b") << QByteArray("*A=B*");
    QTest::newRow("Code 39 keeps #") << int(Code39Code) << QByteArray("A#B") << QByteArray("*A#B*");
    // A "*" inside would end the symbol for a reader.
    QTest::newRow("Code 39 leaves out *")
        << int(Code39Code) << QByteArray("A*B") << QByteArray("*AB*");
}

void tst_BarcodeSymbologies::fontStrings()
{
    QFETCH(int, encoder);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeWith(encoderOf(encoder), text.constData()), expected);
}

// With fontStrings, the accepted counts are 12, 13, 14, 15, 17 and 18 digits for EAN-13, 7 and 8
// for EAN-8, and 11 to 14, 16 and 17 for UPC-A. These rows lie just outside those counts.
void tst_BarcodeSymbologies::eanUpcRefuseDigitCountsTheyCannotTake_data()
{
    QTest::addColumn<int>("encoder");
    QTest::addColumn<QByteArray>("text");
    // These printed a valid-looking code of zeros, or of the first seven digits.
    QTest::newRow("EAN-13 no digits") << int(Ean13) << QByteArray("abc");
    QTest::newRow("EAN-13 11 digits") << int(Ean13) << QByteArray("40063813339");
    QTest::newRow("EAN-13 16 digits") << int(Ean13) << QByteArray("4006381333931123");
    QTest::newRow("EAN-13 19 digits") << int(Ean13) << QByteArray("4006381333931123456");
    QTest::newRow("EAN-8 5 digits") << int(Ean8) << QByteArray("12345");
    QTest::newRow("EAN-8 12 digits") << int(Ean8) << QByteArray("123456789012");
    QTest::newRow("EAN-8 13 digits") << int(Ean8) << QByteArray("4006381333931");
    QTest::newRow("UPC-A 10 digits") << int(UpcA) << QByteArray("0360002914");
    QTest::newRow("UPC-A 15 digits") << int(UpcA) << QByteArray("036000291452123");
    QTest::newRow("UPC-A 18 digits") << int(UpcA) << QByteArray("036000291452123456");
}

void tst_BarcodeSymbologies::eanUpcRefuseDigitCountsTheyCannotTake()
{
    QFETCH(int, encoder);
    QFETCH(QByteArray, text);
    bool untouched = false;
    QVERIFY(encodeWith(encoderOf(encoder), text.constData(), &untouched).isNull());
    QVERIFY(untouched);
}

// The last digit sets the layout: for 0 and 1 it is d1 d2, that digit, four zeros, d3 d4 d5
// (0123450 → 0 12 0 0000 345); for 3 it is three digits and five zeros; for 4 it is four digits
// and five zeros; for 7 it is five digits, four zeros and 7. A six-digit code gets a leading 0.
void tst_BarcodeSymbologies::upcE_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("last 0") << QByteArray("0123450") << QByteArray("01200000345");
    QTest::newRow("last 1") << QByteArray("0425261") << QByteArray("04210000526");
    QTest::newRow("six digits") << QByteArray("654321") << QByteArray("06510000432");
    QTest::newRow("last 3") << QByteArray("0123453") << QByteArray("01230000045");
    QTest::newRow("last 4") << QByteArray("0123454") << QByteArray("01234000005");
    QTest::newRow("last 7") << QByteArray("0123457") << QByteArray("01234500007");
    // Input holding a non-digit is only cut to its first eleven characters.
    QTest::newRow("not a digit") << QByteArray("012345X67890123") << QByteArray("012345X6789");
}

void tst_BarcodeSymbologies::upcE()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, expected);
    // 32 zeroed bytes leave room for the 15-character input and for an 11-digit result.
    char buffer[32] = {};
    qstrcpy(buffer, code.constData());
    UPCe7to11(buffer);
    QCOMPARE(QByteArray(buffer), expected);
}

void tst_BarcodeSymbologies::msiCheckDigitOverLongNumbers_data()
{
    QTest::addColumn<QByteArray>("digits");
    // 9876543210987654321 is above the signed 64-bit maximum and twenty nines are above the
    // unsigned one, so only a digit-by-digit sum such as luhn gives the expected check.
    QTest::newRow("19 digits") << QByteArray("9876543210987654321");
    QTest::newRow("20 nines") << QByteArray(20, '9');
    QTest::newRow("40 digits") << QByteArray("1234567890987654321012345678909876543210");
}

void tst_BarcodeSymbologies::msiCheckDigitOverLongNumbers()
{
    QFETCH(QByteArray, digits);
    QCOMPARE(Calc_MSI_Check_Digit(digits.constData())[0], luhn(digits));
    QCOMPARE(encodeWith(MSI, digits.constData()), "(" + digits + luhn(digits) + ")");
}

void tst_BarcodeSymbologies::checkCharacterVariants()
{
    char buffer[32] = {};
    // A return of 0 means success, and the buffer then holds the star-framed text with its check
    // character.
    QCOMPARE(Code39Mod43("CODE39", buffer, 0), 0);
    // C12 O24 D13 E14 3 9: 75 % 43 = 32, "W".
    QCOMPARE(QByteArray(buffer), QByteArray("*CODE39W*"));
    std::fill(std::begin(buffer), std::end(buffer), 0);
    // The blank counts as 38: 12+24+13+14+38+3+9 = 113, and 113 % 43 = 27, which is R.
    QCOMPARE(Code39Mod43("code 39", buffer, 0), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("*CODE=39R*"));
    std::fill(std::begin(buffer), std::end(buffer), 0);
    // # does not appear in the output, so only the check of an empty sum, 0, is left.
    QCOMPARE(Code39Mod43("#", buffer, 0), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("*0*"));

    std::fill(std::begin(buffer), std::end(buffer), 0);
    // Each digit pair becomes one byte, its value plus 33, between bytes 203 and 204. The check is
    // 7*3+6+5*3+4+3*3+2+1*3 = 60, with weights 3 and 1 from the right.
    QCOMPARE(Interleaved2of5Mod10("1234567", buffer, 0), 0);
    // Check digit 0, pairs 12 34 56 70.
    QCOMPARE(QByteArray(buffer), bytesOf({ 203, 12 + 33, 34 + 33, 56 + 33, 70 + 33, 204 }));
    std::fill(std::begin(buffer), std::end(buffer), 0);
    // 9*3 = 27 gives the 3.
    QCOMPARE(Interleaved2of5Mod10("9", buffer, 0), 0);
    // 9 and its check digit 3: the pair 93, then nothing else.
    QCOMPARE(QByteArray(buffer), bytesOf({ 203, 93 + 33, 204 }));

    // Null and empty text both return 1.
    QCOMPARE(Code39Mod43(nullptr, buffer, 0), 1);
    QCOMPARE(Code39Mod43("", buffer, 0), 1);
    QCOMPARE(Interleaved2of5Mod10(nullptr, buffer, 0), 1);
    QCOMPARE(Interleaved2of5Mod10("", buffer, 0), 1);
}

void tst_BarcodeSymbologies::interleaved2of5Modules()
{
    // Narrow 1 module, wide 2; the first digit of a pair gives the bars, the
    // second the spaces.
    const char *const patterns[10] = { "NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                       "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN" };
    // An odd count of digits gets a leading 0 to make whole pairs, so 12345 is compared as 012345.
    const QByteArray digits = "012345";
    // Start: bar, space, bar, space, one module each, where 1 is a bar and 0 a space.
    QByteArray expected("\1\0\1\0", 4);
    for (int i = 0; i < digits.size(); i += 2) {
        for (int e = 0; e < 5; ++e) {
            expected += QByteArray(patterns[digits.at(i) - '0'][e] == 'W' ? 2 : 1, '\1');
            expected += QByteArray(patterns[digits.at(i + 1) - '0'][e] == 'W' ? 2 : 1, '\0');
        }
    }
    expected += QByteArray("\1\1\0\1", 4);
    const QByteArray modules = encodeWith(Interleaved2of5, "12345");
    // Each pattern has two W and three N, so a digit takes 7 modules: 4 + 6*7 + 4 = 50.
    QCOMPARE(modules.size(), 50);
    QCOMPARE(modules, expected);
    // With no digits, only the 4 start and 4 stop modules remain.
    QCOMPARE(encodeWith(Interleaved2of5, "x-y").size(), 8);
}

void tst_BarcodeSymbologies::missingTextGivesOneAndTouchesNothing_data()
{
    QTest::addColumn<int>("encoder");
    for (int i = Ean13; i <= I2of5; ++i)
        QTest::addRow("encoder %d", i) << i;
}

void tst_BarcodeSymbologies::missingTextGivesOneAndTouchesNothing()
{
    QFETCH(int, encoder);
    for (const char *text : { static_cast<const char *>(nullptr), "" }) {
        bool untouched = false;
        QVERIFY(encodeWith(encoderOf(encoder), text, &untouched).isNull());
        QVERIFY(untouched);
    }
}

void tst_BarcodeSymbologies::textsLongerThanTheRoomAreRefused()
{
    // At 508 digits, MSI gives ( + 508 digits + check + ), which is 511 bytes. Code 39 and Codabar
    // reach 511 from 509 characters plus their two frame characters.
    QCOMPARE(encodeWith(MSI, QByteArray(508, '7').constData()).size(), 511);
    QVERIFY(encodeWith(MSI, QByteArray(509, '7').constData()).isNull());
    QCOMPARE(encodeWith(Postnet, QByteArray(508, '7').constData()).size(), 511);
    QVERIFY(encodeWith(Postnet, QByteArray(509, '7').constData()).isNull());
    QCOMPARE(encodeWith(Code39, QByteArray(509, 'A').constData()).size(), 511);
    QVERIFY(encodeWith(Code39, QByteArray(510, 'A').constData()).isNull());
    QCOMPARE(encodeWith(Codabar, QByteArray(509, '1').constData()).size(), 511);
    QVERIFY(encodeWith(Codabar, QByteArray(510, '1').constData()).isNull());
    // The 511 digits gain the leading 0, giving 512 digits of 7 modules each, plus 8 for start and
    // stop.
    QCOMPARE(encodeWith(Interleaved2of5, QByteArray(511, '1').constData()).size(), 8 + 7 * 512);
    QVERIFY(encodeWith(Interleaved2of5, QByteArray(512, '1').constData()).isNull());
    // Blanks are skipped yet still count toward the limit: 8 digits and 503 blanks make 511
    // characters, and one more is refused.
    const QByteArray padded = "12345678" + QByteArray(503, ' ');
    QCOMPARE(encodeWith(EAN8, padded.constData()).size(), 11);
    const QByteArray tooLong = padded + ' ';
    QVERIFY(encodeWith(EAN8, tooLong.constData()).isNull());
    const QByteArray upcTooLong = "03600029145" + QByteArray(501, ' ');
    QVERIFY(encodeWith(UPCa, upcTooLong.constData()).isNull());
}

QTEST_GUILESS_MAIN(tst_BarcodeSymbologies)
#include "tst_barcodesymbologies.moc"
