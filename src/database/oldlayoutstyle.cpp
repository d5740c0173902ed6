/*
 * Turns an old layout's region name and packed 32-bit style word into the fonts, visibility,
 * separator and colour of a field's title and value. decode starts both fonts from the base font
 * and then reads the word's fields in turn. The family comes from bits 16-19, emphasis and hidden
 * flags from the low two bytes, and the point size from bits 20-22 unless bit 23 is set. The
 * separator comes from bits 24-27 and the colour from bits 28-31. Header regions get ten points
 * more once the size is settled.
 */
#include "oldlayoutstyle.h"

namespace {

// Bits of the style word.
constexpr quint32 titleHiddenBit = 1u << 0;
constexpr quint32 titleUnderlineBit = 1u << 5;
constexpr quint32 titleItalicBit = 1u << 6;
constexpr quint32 titleBoldBit = 1u << 7;
constexpr quint32 valueHiddenBit = 1u << 8;
constexpr quint32 valueUnderlineBit = 1u << 13;
constexpr quint32 valueItalicBit = 1u << 14;
constexpr quint32 valueBoldBit = 1u << 15;
constexpr quint32 keepSizeBit = 1u << 23;

// Weight that the old settings used for bold.
constexpr int oldBoldWeight = 75;

// Fields added in the template editor carry this region until the user
// places them.
const char markerRegion[] = "1000000";

// Shifts, then masks, so the mask gives the field's width: bitsAt(w, 20, 0x7) is the three bits
// from bit 20 up.
int bitsAt(quint32 word, int shift, quint32 mask)
{
    return int((word >> shift) & mask);
}

QString familyOfNumber(int number)
{
    switch (number) {
    case 0:
    case 1:
        return QStringLiteral("Arial");
    case 2:
        return QStringLiteral("Courier New");
    case 3:
        return QStringLiteral("Times New Roman");
    case 4:
        return QStringLiteral("Verdana");
    default:
        return QString();
    }
}

int pointSizeOfNumber(int number)
{
    static const int sizes[8] = { 14, 8, 10, 12, 14, 16, 24, 36 };
    // Numbers outside the table fall back to 14, the same as number 0.
    return number >= 0 && number < 8 ? sizes[number] : 14;
}

QColor colorOfNumber(int number)
{
    static const QRgb colors[16]
        = { 0x000000, 0x000000, 0xa0a0a4, 0x0000ff, 0x00ffff, 0x000080, 0x00ff00, 0x808000,
            0x00ff00, 0xff0000, 0x800000, 0xffa500, 0x800080, 0xff00ff, 0xffff00, 0xffffff };
    // Numbers outside the table give black.
    return number >= 0 && number < 16 ? QColor(colors[number]) : QColor(Qt::black);
}

void applyEmphasis(QFont &font, quint32 word, quint32 boldBit, quint32 italicBit,
                   quint32 underlineBit)
{
    if (word & boldBit)
        font.setWeight(oldBoldWeight);
    if (word & italicBit)
        font.setItalic(true);
    if (word & underlineBit)
        font.setUnderline(true);
}

void addPoints(QFont &font, int points)
{
    // Adds to whichever size the font carries, points or pixels; a font with neither is left
    // unchanged.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + points);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + points);
}

} // namespace

OldLayoutStyle OldLayoutStyle::decode(const QString &region, quint32 styleWord,
                                      const QFont &baseFont)
{
    OldLayoutStyle style;
    style.region = region;
    style.titleFont = baseFont;
    style.valueFont = baseFont;

    const QString family = familyOfNumber(bitsAt(styleWord, 16, 0xF));
    if (!family.isEmpty()) {
        style.titleFont.setFamily(family);
        style.valueFont.setFamily(family);
    }

    // A field not yet placed moves to region 2 with a bold title, and the word's title flags,
    // hidden bit included, are ignored.
    if (region == QLatin1String(markerRegion)) {
        style.region = QStringLiteral("2");
        style.titleFont.setWeight(oldBoldWeight);
    } else if (styleWord & titleHiddenBit) {
        style.titleVisible = false;
    } else {
        applyEmphasis(style.titleFont, styleWord, titleBoldBit, titleItalicBit, titleUnderlineBit);
    }

    if (styleWord & valueHiddenBit)
        style.valueVisible = false;
    else
        applyEmphasis(style.valueFont, styleWord, valueBoldBit, valueItalicBit, valueUnderlineBit);

    // This must come before the header enlargement below, which adds to the size set here. For
    // example, size number 6 gives 24 points, and in region 4 that becomes 34.
    if (!(styleWord & keepSizeBit)) {
        const int points = pointSizeOfNumber(bitsAt(styleWord, 20, 0x7));
        style.titleFont.setPointSize(points);
        style.valueFont.setPointSize(points);
    }

    // The header regions were drawn larger.
    if (style.region == QLatin1String("4") || style.region == QLatin1String("5")) {
        addPoints(style.titleFont, 10);
        addPoints(style.valueFont, 10);
    }

    // Only values 1 and 2 name a separator; every other value, 0 included, means none.
    switch (bitsAt(styleWord, 24, 0xF)) {
    case 1:
        style.separator = QStringLiteral("above");
        break;
    case 2:
        style.separator = QStringLiteral("below");
        break;
    default:
        style.separator = QStringLiteral("none");
        break;
    }
    style.color = colorOfNumber(bitsAt(styleWord, 28, 0xF));
    return style;
}
