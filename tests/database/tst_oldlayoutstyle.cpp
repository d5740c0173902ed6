/*
 * Tests OldLayoutStyle::decode, which turns a region string and a 32-bit style word into a region,
 * title and value fonts with their visibility, a separator and a colour. The rows of decode_data
 * lay out the fields the word holds: title bits 0 and 5 to 7, value bits 8 and 13 to 15, a family
 * number in bits 16 to 19, a size number in bits 20 to 22 with bit 23 beside it, a separator
 * number in bits 24 to 27 and a colour number in bits 28 to 31. styleOf reduces each font to
 * letters so one string column covers both visibility and emphasis.
 */
#include "oldlayoutstyle.h"

#include <QtTest>

// Decoding of the style word that older databases kept per field.

namespace {

constexpr quint32 bit(int n)
{
    // The unsigned 1u keeps every shift up to 31 defined, which a signed 1 would not for 31.
    return 1u << n;
}

// The font every decode starts from, so that "default family" and "default
// size" are observable.
QFont baseFont()
{
    // A family no family number names and a size no size number gives, so only the default-family
    // numbers and the keep-size bit can produce them.
    QFont font(QStringLiteral("Base Sans"));
    font.setPointSize(11);
    return font;
}

} // namespace

class tst_OldLayoutStyle : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void colors_data();
    void colors();
};

void tst_OldLayoutStyle::decode_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("wantRegion");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("titleStyle"); // "hidden" or bold/italic/underline as "biu" letters
    QTest::addColumn<QString>("valueStyle");
    QTest::addColumn<QString>("separator");

    // A zero word gives Arial at 14 points rather than the base font: family number 0 and size
    // number 0 have fixed values.
    QTest::newRow("zero word") << "0" << 0u << "0"
                               << "Arial" << 14 << ""
                               << ""
                               << "none";
    // 0x20000000 sets only a colour bit, so the size number is 0, giving 14 points, and region 4
    // adds ten: 24.
    QTest::newRow("header adds ten points") << "4" << 0x20000000u << "4"
                                            << "Arial" << 24 << ""
                                            << ""
                                            << "none";
    // Size number 6 gives 24 points; region 5 adds ten for 34.
    QTest::newRow("right header adds ten points") << "5" << (6u << 20) << "5"
                                                  << "Arial" << 34 << ""
                                                  << ""
                                                  << "none";
    // Bit 23 wins over size number 7, which alone gives 36, and yields the base font's 11; in
    // region 5 that becomes 11 + 10 = 21.
    QTest::newRow("keep-size bit keeps the base size") << "1" << (bit(23) | (7u << 20)) << "1"
                                                       << "Arial" << 11 << ""
                                                       << ""
                                                       << "none";
    QTest::newRow("keep-size bit in the header") << "5" << bit(23) << "5"
                                                 << "Arial" << 21 << ""
                                                 << ""
                                                 << "none";
    // Region "1000000" is rewritten to "2" and its title comes out visible and bold: bit 0, which
    // hides the title in other regions, and the emphasis bits 5 and 6 make no difference there.
    QTest::newRow("marker region goes to the bottom with a bold title") << "1000000" << 1u << "2"
                                                                        << "Arial" << 14 << "b"
                                                                        << ""
                                                                        << "none";
    QTest::newRow("marker region ignores title emphasis") << "1000000" << (bit(6) | bit(5)) << "2"
                                                          << "Arial" << 14 << "b"
                                                          << ""
                                                          << "none";
    QTest::newRow("title emphasis") << "0" << (bit(7) | bit(6) | bit(5)) << "0"
                                    << "Arial" << 14 << "biu"
                                    << ""
                                    << "none";
    QTest::newRow("hidden title ignores emphasis") << "0" << (bit(0) | bit(7)) << "0"
                                                   << "Arial" << 14 << "hidden"
                                                   << ""
                                                   << "none";
    QTest::newRow("value emphasis") << "0" << (bit(15) | bit(13)) << "0"
                                    << "Arial" << 14 << ""
                                    << "bu"
                                    << "none";
    QTest::newRow("hidden value ignores emphasis") << "0" << (bit(8) | bit(14)) << "0"
                                                   << "Arial" << 14 << ""
                                                   << "hidden"
                                                   << "none";
    // Across these rows size numbers 1, 2, 3, 5 and 7 give 8, 10, 12, 16 and 36 points, and family
    // numbers 2 to 4 name fixed families.
    QTest::newRow("Courier New, 8 pt") << "0" << ((2u << 16) | (1u << 20)) << "0"
                                       << "Courier New" << 8 << ""
                                       << ""
                                       << "none";
    QTest::newRow("Times New Roman, 10 pt") << "0" << ((3u << 16) | (2u << 20)) << "0"
                                            << "Times New Roman" << 10 << ""
                                            << ""
                                            << "none";
    QTest::newRow("Verdana, 12 pt") << "0" << ((4u << 16) | (3u << 20)) << "0"
                                    << "Verdana" << 12 << ""
                                    << ""
                                    << "none";
    // Family numbers 5 and 15 fall back to the base font's family.
    QTest::newRow("family 5 is the default, 16 pt") << "0" << ((5u << 16) | (5u << 20)) << "0"
                                                    << "Base Sans" << 16 << ""
                                                    << ""
                                                    << "none";
    QTest::newRow("family 15 is the default, 36 pt") << "0" << ((15u << 16) | (7u << 20)) << "0"
                                                     << "Base Sans" << 36 << ""
                                                     << ""
                                                     << "none";
    // Separator number 1 reads as above and 2 as below; the last row shows 15 reading as none.
    QTest::newRow("separator above") << "0" << (1u << 24) << "0"
                                     << "Arial" << 14 << ""
                                     << ""
                                     << "above";
    QTest::newRow("separator below") << "0" << (2u << 24) << "0"
                                     << "Arial" << 14 << ""
                                     << ""
                                     << "below";
    QTest::newRow("other separator numbers are none") << "0" << (15u << 24) << "0"
                                                      << "Arial" << 14 << ""
                                                      << ""
                                                      << "none";
}

// Reduces a font to "hidden" or its emphasis letters; weight 75 counts as bold and any other
// weight besides Normal adds '?', so an unexpected weight fails the comparison instead of passing
// as plain.
static QString styleOf(bool visible, const QFont &font)
{
    if (!visible)
        return QStringLiteral("hidden");
    QString letters;
    if (font.weight() == 75)
        letters += QLatin1Char('b');
    else if (font.weight() != QFont::Normal)
        letters += QLatin1Char('?');
    if (font.italic())
        letters += QLatin1Char('i');
    if (font.underline())
        letters += QLatin1Char('u');
    return letters;
}

void tst_OldLayoutStyle::decode()
{
    QFETCH(QString, region);
    QFETCH(quint32, word);
    QFETCH(QString, wantRegion);
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(QString, titleStyle);
    QFETCH(QString, valueStyle);
    QFETCH(QString, separator);

    // Title and value fonts are both compared with the same family and points, so the family and
    // size fields apply to the whole field.
    const OldLayoutStyle style = OldLayoutStyle::decode(region, word, baseFont());
    QCOMPARE(style.region, wantRegion);
    QCOMPARE(style.titleFont.family(), family);
    QCOMPARE(style.valueFont.family(), family);
    QCOMPARE(style.titleFont.pointSize(), points);
    QCOMPARE(style.valueFont.pointSize(), points);
    QCOMPARE(styleOf(style.titleVisible, style.titleFont), titleStyle);
    QCOMPARE(styleOf(style.valueVisible, style.valueFont), valueStyle);
    QCOMPARE(style.separator, separator);
}

void tst_OldLayoutStyle::colors_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("color");

    const char *const names[16] = { "#000000", "#000000", "#a0a0a4", "#0000ff",
                                    "#00ffff", "#000080", "#00ff00", "#808000",
                                    "#00ff00", "#ff0000", "#800000", "#ffa500",
                                    "#800080", "#ff00ff", "#ffff00", "#ffffff" };
    for (int n = 0; n < 16; ++n)
        QTest::addRow("colour %d", n) << n << QString::fromLatin1(names[n]);
}

void tst_OldLayoutStyle::colors()
{
    QFETCH(int, number);
    QFETCH(QString, color);

    // The colour sits in the top bits, so numbers from 8 make the stored
    // word negative; every other bit set must not disturb it.
    const quint32 word = (quint32(number) << 28) | 0x0000FFFEu;
    // The colour check needs no base font, so the form of decode without one is used.
    QCOMPARE(OldLayoutStyle::decode(QStringLiteral("0"), word).color.name(), color);
}

QTEST_GUILESS_MAIN(tst_OldLayoutStyle)
#include "tst_oldlayoutstyle.moc"
