/*
 * Encodes digits as Interleaved 2 of 5, either as a raw module array or as a font string with a
 * check digit, and draws the module array. Interleaved2of5 pairs the digits: the first digit of
 * each pair gives the bar widths and the second gives the space widths, and each width becomes
 * that many module bytes. barCodeToQimageInterleaved2of5 draws those bytes directly, without a
 * symbol table, and writes the text's digits below.
 */
#include "interleaved2of5.h"

#include "barcanvas.h"
#include "barcodestrings.h"
#include "barcodetables.h"
#include "encoderoutput.h"

#include <QByteArray>
#include <QRect>
#include <QRegularExpression>

#include <cstring>

namespace {

constexpr int kItfTextRoom = 511;

// Widths of the five elements of each digit, 1 narrow and 2 wide.
const char *const kPatterns[10]
    = { "11221", "21112", "12112", "22111", "11212", "21211", "12211", "11122", "21121", "12121" };

QByteArray itfDigitsOf(const char *text)
{
    QByteArray digits;
    for (const char *p = text; *p; ++p) {
        if (isDigit(*p))
            digits += *p;
    }
    if (digits.size() % 2 == 1)
        digits.prepend('0');
    return digits;
}

} // namespace

int Interleaved2of5(const char *text, char **modules, long &length)
{
    if (missingText(text, modules) || std::strlen(text) > size_t(kItfTextRoom))
        return 1;
    const QByteArray digits = itfDigitsOf(text);
    QByteArray out;
    // Each digit's five widths add up to 7, so a pair takes 14 modules, plus 4 for the start and 4
    // for the stop.
    out.reserve(8 + 7 * digits.size());
    out.append("\1\0\1\0", 4);
    for (int i = 0; i < digits.size(); i += 2) {
        const char *bars = kPatterns[digits.at(i) - '0'];
        const char *spaces = kPatterns[digits.at(i + 1) - '0'];
        for (int e = 0; e < 5; ++e) {
            // For the pair "38", bars 22111 and spaces 11212 give 11 0 11 0 1 00 1 0 1 00.
            out.append(bars[e] - '0', char(1));
            out.append(spaces[e] - '0', char(0));
        }
    }
    out.append("\1\1\0\1", 4);
    return handOutFontString(out, modules, length);
}

int Interleaved2of5Mod10(const char *text, char *fontString, long)
{
    if (!text || !*text || !fontString)
        return 1;
    QByteArray digits;
    for (const char *p = text; *p; ++p) {
        if (isDigit(*p))
            digits += *p;
    }
    digits += char(Find_Mod_10_Digit(digits.constData()));
    // The check digit is appended first, so the padding '0' goes in only when the digits plus the
    // check are odd.
    if (digits.size() % 2 == 1)
        digits.prepend('0');
    QByteArray out(1, char(203));
    for (int i = 0; i < digits.size(); i += 2) {
        const int v = (digits.at(i) - '0') * 10 + digits.at(i + 1) - '0';
        // Pair values 0 to 93 become 33 to 126, and 94 to 99 become 197 to 202, staying clear of
        // the frame bytes 203 and 204.
        out += char(v <= 93 ? v + 33 : v + 103);
    }
    out += char(204);
    std::memcpy(fontString, out.constData(), size_t(out.size()));
    return 0;
}

QImage barCodeToQimageInterleaved2of5(const char *modules, int length, QString text)
{
    if (!modules)
        length = 0;
    // A null array draws a blank 2 by 80 image.
    BarCanvas canvas(2 * length + 2, 80, barColor);
    canvas.drawModules(0, modules, length, 60);
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    text.remove(notDigit);
    if (!text.isEmpty())
        canvas.drawText(QRect(0, 60, 2 * length + 2, 20), Qt::AlignHCenter, text);
    return canvas.take();
}
