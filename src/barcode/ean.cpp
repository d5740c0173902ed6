/*
 * Builds EAN-13, EAN-8 and UPC-A font strings and the table that draws them. Each font byte names
 * one symbol: a guard, a digit in parity set A, B or C, a tall UPC-A digit, a readable-only digit,
 * or an add-on digit. The encoders choose these bytes from the parity tables and a recomputed
 * check digit. barEnaCodeToQimageEAN draws the symbols from symbolMapEAN and writes each digit's
 * value below it. UPCe7to11 stands apart and rewrites a UPC-E code in the caller's buffer.
 */
#include "ean.h"

#include "barcanvas.h"
#include "encoderoutput.h"
#include "symbolfill.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// EAN8 and UPCa reject longer texts before collecting digits; EAN13 is bounded only by its digit
// counts.
constexpr int kEanTextRoom = 511;

// Left-hand odd parity (set A), even parity (set B) and right-hand (set C)
// patterns of the digits 0 to 9.
const char *const kSetA[10] = { "0001101", "0011001", "0010011", "0111101", "0100011",
                                "0110001", "0101111", "0111011", "0110111", "0001011" };
const char *const kSetB[10] = { "0100111", "0110011", "0011011", "0100001", "0011101",
                                "0111001", "0000101", "0010001", "0001001", "0010111" };
const char *const kSetC[10] = { "1110010", "1100110", "1101100", "1000010", "1011100",
                                "1001110", "1010000", "1000100", "1001000", "1110100" };

// Add-on digits use these font bytes instead of the main sets: the d-th character is digit d in
// set A or set B.
const char kAddOnSetA[] = "\"#$%&,./:;";
const char kAddOnSetB[] = "z=?@[\\]_{}";

const char *const kFirstDigitParity[10] = { "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                            "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA" };
const char *const kFiveDigitParity[10]
    = { "BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA", "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB" };
const char *const kTwoDigitParity[4] = { "AA", "AB", "BA", "BB" };

// kTall makes a symbol 140 pixels high. Both markers are at least 128, so no digit is written
// under those symbols.
constexpr unsigned char kTall = 254;
constexpr unsigned char kNoText = 255;

// Up to 7 module flags are stored. count can make moduleCount larger than that, as for the
// readable-only digits, which have 7 blank modules but advance by 13.
barSymbolEAN eanSymbol(unsigned char fontChar, const char *modules, unsigned char value,
                    int count = -1)
{
    barSymbolEAN symbol {};
    symbol.fontChar = fontChar;
    const int drawn = int(std::strlen(modules));
    for (int i = 0; i < drawn && i < 7; ++i)
        symbol.modules[i] = modules[i] == '1' ? 1 : 0;
    symbol.moduleCount = static_cast<unsigned char>(count < 0 ? drawn : count);
    symbol.value = value;
    return symbol;
}

QByteArray digitsOf(const char *text)
{
    QByteArray digits;
    for (const char *p = text; *p; ++p) {
        if (isDigit(*p))
            digits += *p;
    }
    return digits;
}

// Weights 3, 1, 3, ... from the rightmost digit.
char checkDigit(const QByteArray &digits)
{
    int sum = 0;
    // weight = 4 - weight alternates 3 and 1. For example, "4006381" gives 3 + 8 + 9 + 6 + 0 + 0 +
    // 12 = 38, so the check digit is (10 - 8) % 10 = 2.
    for (int i = digits.size() - 1, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += weight * (digits.at(i) - '0');
    return char('0' + (10 - sum % 10) % 10);
}

char readableDigit(char digit)
{
    const int d = digit - '0';
    // 0 to 4 map to 'U' to 'Y' and 5 to 9 map to 'u' to 'y', which are the table's readable-only
    // digits.
    return char(d < 5 ? 'U' + d : 'u' + d - 5);
}

char inSet(char digit, char set)
{
    const int d = digit - '0';
    // Set A digits are written as themselves and set B digits as 'A' to 'J'.
    return char(set == 'A' ? '0' + d : 'A' + d);
}

char addOnChar(char digit, char set)
{
    return (set == 'A' ? kAddOnSetA : kAddOnSetB)[digit - '0'];
}

// "+" and the add-on digits in their sets with "!" between each two.
QByteArray addOn(const QByteArray &digits)
{
    // Callers pass only 2 or 5 digits. Two digits choose parity by value mod 4, e.g. "34" gives 2,
    // so "BA". Five digits use 3·(d0+d2+d4) + 9·(d1+d3) mod 10.
    const char *parity = nullptr;
    if (digits.size() == 2) {
        parity = kTwoDigitParity[digits.toInt() % 4];
    } else {
        const auto d = [&](int i) { return digits.at(i) - '0'; };
        parity = kFiveDigitParity[(3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3))) % 10];
    }
    QByteArray out("+");
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0)
            out += '!';
        out += addOnChar(digits.at(i), parity[i]);
    }
    return out;
}

} // namespace

void fillSymbolMapEAN(QVector<barSymbolEAN> &table)
{
    table.reserve(100);
    // ' ' is seven blank modules placed before an EAN-13 add-on, and '!' is the two-module
    // separator between add-on digits.
    table << eanSymbol(' ', "0000000", kNoText) << eanSymbol('!', "01", kNoText);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol(kAddOnSetA[d], kSetA[d], d);
    table << eanSymbol('(', "101", kTall) << eanSymbol(')', "010101", kNoText)
          << eanSymbol('*', "01010", kTall) << eanSymbol('+', "1011", kNoText);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol('0' + d, kSetA[d], d);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol('A' + d, kSetB[d], d);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol('K' + d, kSetC[d], d);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol(d < 5 ? 'U' + d : 'u' + d - 5, "0000000", d, 13);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol('a' + d, kSetA[d], kTall);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol('k' + d, kSetC[d], kTall);
    for (int d = 0; d < 10; ++d)
        table << eanSymbol(kAddOnSetB[d], kSetB[d], d);
}

int EAN13(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString))
        return 1;
    const QByteArray digits = digitsOf(text);
    const int n = digits.size();
    QByteArray extra;
    switch (n) {
    case 12:
    case 13:
        break;
    case 14:
    case 17:
        // With 14 or 17 digits the add-on starts at index 12; with 15 or 18 it starts after the
        // given check digit at 12.
        extra = digits.mid(12);
        break;
    case 15:
    case 18:
        extra = digits.mid(13);
        break;
    default:
        return 1;
    }
    QByteArray code = digits.left(12);
    code += checkDigit(code);
    // The first digit gets no bars of its own. It selects the A/B parity of the next six digits
    // and appears only as a readable-only symbol.
    const char *parity = kFirstDigitParity[code.at(0) - '0'];
    QByteArray out;
    out += readableDigit(code.at(0));
    out += '(';
    for (int i = 1; i <= 6; ++i)
        out += inSet(code.at(i), parity[i - 1]);
    out += '*';
    for (int i = 7; i <= 12; ++i)
        out += char('K' + code.at(i) - '0');
    out += '(';
    if (!extra.isEmpty())
        out += ' ' + addOn(extra);
    return handOutFontString(out, fontString, length);
}

int EAN8(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString) || std::strlen(text) > size_t(kEanTextRoom))
        return 1;
    const QByteArray digits = digitsOf(text);
    if (digits.size() != 7 && digits.size() != 8)
        return 1;
    QByteArray code = digits.left(7);
    code += checkDigit(code);
    QByteArray out("(");
    // The left four digits are written as themselves, i.e. in set A, with no parity digit.
    for (int i = 0; i < 4; ++i)
        out += code.at(i);
    out += '*';
    for (int i = 4; i < 8; ++i)
        out += char('K' + code.at(i) - '0');
    out += '(';
    return handOutFontString(out, fontString, length);
}

int UPCa(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString) || std::strlen(text) > size_t(kEanTextRoom))
        return 1;
    QByteArray digits = digitsOf(text);
    const int n = digits.size();
    if (n != 11 && n != 12 && n != 13 && n != 14 && n != 16 && n != 17)
        return 1;
    // These counts carry a given check digit at index 11, which is removed before recomputing.
    // Counts of 13 and 16 hold an add-on right after 11 digits.
    if (n == 12 || n == 14 || n == 17)
        digits.remove(11, 1);
    QByteArray code = digits.left(11);
    code += checkDigit(code);
    QByteArray out;
    out += readableDigit(code.at(0));
    out += '(';
    // The first and last digits each appear twice: once as a readable-only symbol outside the
    // guards, and once as a tall bar symbol inside them.
    out += char('a' + code.at(0) - '0');
    for (int i = 1; i <= 5; ++i)
        out += code.at(i);
    out += '*';
    for (int i = 6; i <= 10; ++i)
        out += char('K' + code.at(i) - '0');
    out += char('k' + code.at(11) - '0');
    out += '(';
    out += readableDigit(code.at(11));
    if (digits.size() > 11)
        out += addOn(digits.mid(11));
    return handOutFontString(out, fontString, length);
}

void UPCe7to11(char *code)
{
    if (!code)
        return;
    // memmove also shifts the NUL, and the new first digit '0' is the number system.
    if (std::strlen(code) == 6) {
        std::memmove(code + 1, code, 7);
        code[0] = '0';
    }
    const size_t size = std::strlen(code);
    // Anything that is not 7 characters ending in a digit is not expanded; only strings longer
    // than 11 characters are cut to 11.
    if (size < 7 || !isDigit(code[6])) {
        if (size > 11)
            code[11] = 0;
        return;
    }
    const char *s = code;
    char out[12];
    switch (s[6]) {
    case '0':
    case '1':
    case '2':
        std::snprintf(out, sizeof out, "%c%c%c%c0000%c%c%c", s[0], s[1], s[2], s[6], s[3], s[4],
                      s[5]);
        break;
    case '3':
        // For example, "0123453" gives "0123" + "00000" + "45" = "01230000045".
        std::snprintf(out, sizeof out, "%c%c%c%c00000%c%c", s[0], s[1], s[2], s[3], s[4], s[5]);
        break;
    case '4':
        std::snprintf(out, sizeof out, "%c%c%c%c%c00000%c", s[0], s[1], s[2], s[3], s[4], s[5]);
        break;
    default:
        std::snprintf(out, sizeof out, "%c%c%c%c%c%c0000%c", s[0], s[1], s[2], s[3], s[4], s[5],
                      s[6]);
        break;
    }
    // The 12 bytes are the 11 digits and snprintf's NUL.
    std::memcpy(code, out, 12);
}

QImage barEnaCodeToQimageEAN(const char *fontString, int length)
{
    return drawSymbolRow(
        symbolMapEAN, fontString, length,
        [](const barSymbolEAN &symbol) { return 2 * symbol.moduleCount; },
        [](BarCanvas &canvas, int x, const barSymbolEAN &symbol, int) {
            const int n = symbol.moduleCount;
            // Modules past the 7 stored ones are blank, so at most 7 are drawn, while x still
            // moves by 2n.
            canvas.drawModules(x, symbol.modules, qMin(n, 7), symbol.value == kTall ? 140 : 130);
            x += 2 * n;
            if (symbol.value < 128)
                canvas.drawText(QRect(x - n - 4, 130, n + 2, 20), Qt::AlignLeft,
                                QString::number(symbol.value));
            return x;
        });
}
