/*
 * Makes Code 128 font strings, draws them, and builds a readable line for a text. Encoding can be
 * fixed to set A, B or C, or switch sets automatically while resolving tilde escapes and FNC1
 * markers. Every encoder ends in frame(), which adds the start, a weighted modulo-103 check and
 * the stop. fontCharOf and valueOf must stay inverse to the byte-to-pattern table that
 * fillSymbolMapCode128 builds.
 */
#include "code128.h"

#include "barcanvas.h"
#include "barcodestrings.h"
#include "encoderoutput.h"
#include "symbolfill.h"

#include <QByteArray>
#include <QRect>
#include <QString>

namespace {

// Texts that the working room of the encoders holds.
constexpr int kSingleSetRoom = 508;
// Code128 and Code128c reject longer texts; UCC128 counts its added prefix byte toward this limit.
// Code128HumanReadable has no limit.
constexpr int kTextRoom = 511;

// Bar and space widths of the symbol values 0 to 106 (106: stop with its
// termination bar).
const char *const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122",  "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",  "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",  "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311",  "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411",  "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412",  "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211",  "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113",  "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

barSymbolCode128 record(unsigned char fontChar, const char *widths, unsigned char readable)
{
    barSymbolCode128 symbol {};
    symbol.fontChar = fontChar;
    // Each six-width pattern sums to 11 modules, and the seven-width stop to 13, the size of
    // modules.
    symbol.moduleCount = static_cast<unsigned char>(widthsToModules(widths, symbol.modules, 13));
    symbol.readable = readable;
    return symbol;
}

// Values 1 to 94 map to bytes 33 to 126, and values 95 to 106 to bytes 195 to 206: 23 gives '7'
// and 102 gives 202.
unsigned char fontCharOf(int value)
{
    if (value == 0)
        return code128Zero;
    return static_cast<unsigned char>(value <= 94 ? value + 32 : value + 100);
}

// The value of a font character as the check sums count it.
int valueOf(unsigned char c)
{
    if (c == code128Zero)
        return 0;
    // Bytes below 135 count as byte - 32 and the rest as byte - 100, so 127 and 195 both give 95.
    return c < 135 ? c - 32 : c - 100;
}

// Start character, data, check character and stop; the check counts the start
// character's value and every data byte weighted by its position.
QByteArray frame(unsigned char start, const QByteArray &data)
{
    // The start byte uses the byte - 100 rule, and the data byte at index i weighs i + 1. With a
    // start valued 104, data "AB" sums 104 + 33 + 2*34 = 205, and 205 % 103 = 102 is written as
    // byte 202.
    int sum = start - 100;
    for (int i = 0; i < data.size(); ++i)
        sum += (i + 1) * valueOf(static_cast<unsigned char>(data.at(i)));
    QByteArray out;
    out.reserve(data.size() + 3);
    out += char(start);
    out += data;
    out += char(fontCharOf(sum % 103));
    out += char(code128Stop);
    return out;
}

int singleSet(const char *text, char **out, long &length, unsigned char start, int last)
{
    if (missingText(text, out))
        return 1;
    const QByteArray bytes(text);
    if (bytes.size() > kSingleSetRoom)
        return 1;
    QByteArray data = bytes;
    for (char &c : data) {
        const auto u = static_cast<unsigned char>(c);
        // A byte outside 32..last refuses the whole text rather than being dropped: Code128a
        // allows up to 95, Code128b up to 127.
        if (u < 32 || u > last)
            return 1;
        if (u == ' ')
            c = char(code128Zero);
    }
    return handOutFontString(frame(start, data), out, length);
}

bool digitsAt(const QByteArray &text, int i, int count)
{
    if (i < 0 || i + count > text.size())
        return false;
    for (int k = i; k < i + count; ++k) {
        if (!isDigit(text.at(k)))
            return false;
    }
    return true;
}

bool isAiByte(unsigned char c, unsigned char last)
{
    return c == code128Fnc1 || (c >= 212 && c <= last);
}

// The check digit that "~mNN" stands for: the digits among the NN bytes before
// the tilde at i; 0 when the sequence keeps the tilde as an ordinary byte.
char tildeCheckDigit(const QByteArray &text, int i)
{
    // Needs at least two bytes before the tilde, plus "m" and two digits after it.
    if (i < 2 || i + 3 >= text.size() || text.size() < 6 || text.at(i + 1) != 'm'
        || !digitsAt(text, i + 2, 2))
        return 0;
    const int count = (text.at(i + 2) - '0') * 10 + (text.at(i + 3) - '0');
    // A count of 00, or one that reaches before the text's start, leaves the tilde literal.
    if (count == 0 || count > i)
        return 0;
    QByteArray digits;
    // For "12345~m05" at i = 5 the count is 5, the digits sum 5*3 + 4 + 3*3 + 2 + 1*3 = 33, and
    // the result is '7'.
    for (int k = i - count; k < i; ++k) {
        if (isDigit(text.at(k)))
            digits += text.at(k);
    }
    if (digits.isEmpty())
        return 0;
    return char(Find_Mod_10_Digit(digits.constData()));
}

// "~NNN" with NNN of 1-31, 197, 202 or 212-217 as the byte of that code; 0 for
// any other sequence.
int tildeByte(const QByteArray &text, int i)
{
    if (text.size() < 4 || !digitsAt(text, i + 1, 3))
        return 0;
    const int code = text.mid(i + 1, 3).toInt();
    // Any other code returns 0: resolveTildes then keeps "~065" as four ordinary bytes.
    if ((code >= 1 && code <= 31) || code == 197 || code == 202 || (code >= 212 && code <= 217))
        return code;
    return 0;
}

QByteArray resolveTildes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        if (text.at(i) != '~') {
            out += text.at(i++);
            continue;
        }
        // The check-digit form is tried first, then a three-digit byte code, then "~~"; each
        // replaces its bytes with one byte.
        if (const char check = tildeCheckDigit(text, i)) {
            out += check;
            i += 4;
        } else if (const int code = tildeByte(text, i)) {
            out += char(code);
            i += 4;
        } else if (i + 1 < text.size() && text.at(i + 1) == '~') {
            out += '~';
            i += 2;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

enum class CodeSet { A, B, C };

CodeSet startSet(const QByteArray &text)
{
    // text.at(0) needs a nonempty text. Set C applies to four leading digits or an identifier
    // byte, set B to a printable byte or 197, and set A otherwise, for example a leading control
    // byte.
    const auto c0 = static_cast<unsigned char>(text.at(0));
    if ((text.size() > 3 && digitsAt(text, 0, 4)) || isAiByte(c0, 217))
        return CodeSet::C;
    if ((c0 >= 32 && c0 <= 126) || c0 == 197)
        return CodeSet::B;
    return CodeSet::A;
}

int digitRun(const QByteArray &text, int i)
{
    int run = 0;
    while (i + run < text.size() && isDigit(text.at(i + run)))
        ++run;
    return run;
}

// One byte outside a digit pair, in the current set or after a switch.
void encodeByte(unsigned char c, CodeSet &set, QByteArray &data)
{
    // A control byte's value is byte + 64, written as byte + 96, so tab (9) becomes 'i' (105).
    if (c < 32) {
        if (set != CodeSet::A)
            data += char(code128SwitchA);
        data += char(c + 96);
        set = CodeSet::A;
    } else if (set == CodeSet::A && c <= 95) {
        data += char(c);
    } else if (c == 197) {
        if (set == CodeSet::C) {
            data += char(code128SwitchB);
            set = CodeSet::B;
        }
        data += char(c);
    } else if (c <= 126) {
        if (set != CodeSet::B)
            data += char(code128SwitchB);
        data += c == ' ' ? char(code128Zero) : char(c);
        set = CodeSet::B;
    }
}

QByteArray encodeAuto(const QByteArray &text, CodeSet set)
{
    QByteArray data;
    const int size = text.size();
    for (int i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(text.at(i));
        // An identifier byte or FNC1 becomes FNC1 unless it is the last byte, which goes to
        // encodeByte instead.
        if (i < size - 1 && isAiByte(c, 218)) {
            data += char(code128Fnc1);
            ++i;
            continue;
        }
        bool pair = false;
        // Entering C needs four digits. With an odd run, the first digit stays in the current set:
        // at i = 1 of "A12345" this writes '1', the switch, then the pairs 23 and 45.
        if (size >= 4 && digitsAt(text, i, 4)) {
            if (set != CodeSet::C) {
                if (digitRun(text, i) % 2 == 1)
                    data += text.at(i++);
                data += char(code128SwitchC);
            }
            pair = true;
        } else if (set == CodeSet::C && i <= size - 2 && digitsAt(text, i, 2)) {
            pair = true;
        }
        if (pair) {
            // "23" has value 23, written as byte 55 ('7'); "00" becomes code128Zero.
            data += char(fontCharOf((text.at(i) - '0') * 10 + text.at(i + 1) - '0'));
            i += 2;
            set = CodeSet::C;
            continue;
        }
        encodeByte(c, set, data);
        ++i;
    }
    return data;
}

// Digits of a GS1 application identifier that follows FNC1, by its first two.
int aiLength(int lead)
{
    // The tests run in order, so unlisted leads such as 35-39 or 50-79 get 4. FNC1 followed by
    // "3103..." is shown as " (3103) ".
    if (lead == 80 || lead == 81 || (lead >= 31 && lead <= 34))
        return 4;
    if ((lead >= 40 && lead <= 49) || (lead >= 23 && lead <= 25))
        return 3;
    if (lead <= 22 || (lead >= 26 && lead <= 30) || lead >= 90)
        return 2;
    return 4;
}

// A tilde sequence of the readable form; returns the bytes it consumes.
int readableTilde(const QByteArray &text, int i, QByteArray &out)
{
    // Codes 1 to 31 show as a space and 197 shows nothing, each consuming four bytes; any other
    // code keeps the tilde and leaves the digits to be copied.
    if (digitsAt(text, i + 1, 3)) {
        const int code = text.mid(i + 1, 3).toInt();
        if (code >= 1 && code <= 31) {
            out += ' ';
            return 4;
        }
        if (code == 197)
            return 4;
        out += '~';
        return 1;
    }
    if (i + 1 < text.size() && text.at(i + 1) == 'm') {
        const char check = tildeCheckDigit(text, i);
        out += check ? check : '~';
        return check ? 4 : 1;
    }
    // Any other tilde, the first of "~~" included, adds nothing and consumes one byte.
    return 1;
}

} // namespace

void fillSymbolMapCode128(QVector<barSymbolCode128> &table)
{
    // Adds 129 records. Four share value 0, bytes 33-127 give values 1-95, and 195-206 give
    // 95-106. The further ranges 207-211 and 240-251 repeat values 102-106 and 95-106.
    table.reserve(130);
    table << record(' ', kPatterns[0], ' ') << record(212, kPatterns[0], 212)
          << record(252, kPatterns[0], 252) << record(code128Zero, kPatterns[0], ' ');
    for (int c = 33; c <= 127; ++c)
        table << record(c, kPatterns[c - 32], c);
    for (int c = 195; c <= 206; ++c)
        table << record(c, kPatterns[c - 100], c);
    for (int c = 207; c <= 211; ++c)
        table << record(c, kPatterns[c - 105], c);
    for (int c = 240; c <= 251; ++c)
        table << record(c, kPatterns[c - 145], c);
    // Byte 255 takes widths from outside kPatterns and has no readable character.
    table << record(255, "211133", 0);
}

int Code128a(const char *text, char **fontString, long &length)
{
    return singleSet(text, fontString, length, code128StartA, 95);
}

int Code128b(const char *text, char **fontString, long &length)
{
    return singleSet(text, fontString, length, code128StartB, 127);
}

int Code128c(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString))
        return 1;
    const QByteArray bytes(text);
    if (bytes.size() > kTextRoom)
        return 1;
    QByteArray digits;
    for (char c : bytes) {
        if (isDigit(c))
            digits += c;
    }
    // "12a3" becomes "0123", written as values 1 and 23; a text with no digits still gets a start,
    // check and stop.
    if (digits.size() % 2 == 1)
        digits.prepend('0');
    QByteArray data;
    for (int i = 0; i < digits.size(); i += 2)
        data += char(fontCharOf((digits.at(i) - '0') * 10 + digits.at(i + 1) - '0'));
    return handOutFontString(frame(code128StartC, data), fontString, length);
}

int Code128(const char *text, int tilde, char **fontString, long &length)
{
    if (missingText(text, fontString))
        return 1;
    const QByteArray bytes(text);
    if (bytes.size() > kTextRoom)
        return 1;
    // The set is chosen from the raw text, before tildes resolve, so a leading "~NNN" counts as a
    // printable '~'.
    CodeSet set = startSet(bytes);
    const unsigned char start = set == CodeSet::A ? code128StartA
        : set == CodeSet::B                       ? code128StartB
                                                  : code128StartC;
    const QByteArray processed = tilde ? resolveTildes(bytes) : bytes;
    return handOutFontString(frame(start, encodeAuto(processed, set)), fontString, length);
}

int UCC128(const char *text, char **fontString, long &length)
{
    if (!text || !fontString)
        return 1;
    QByteArray prefixed(text);
    // Only null is refused: an empty text becomes FNC1 alone. Tildes are always resolved.
    if (prefixed.isEmpty() || !isAiByte(static_cast<unsigned char>(prefixed.at(0)), 217))
        prefixed.prepend(char(code128Fnc1));
    return Code128(prefixed.constData(), 1, fontString, length);
}

int Code128HumanReadable(const char *text, int tilde, char **readable, long &length)
{
    if (missingText(text, readable))
        return 1;
    const QByteArray bytes(text);
    QByteArray out;
    for (int i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const int further = bytes.size() - i - 1;
        if (tilde && bytes.size() >= 4 && c == '~') {
            i += readableTilde(bytes, i, out);
        } else if (c >= 212 && c <= 217 && further >= c - 210) {
            out += " (" + bytes.mid(i + 1, c - 210) + ") ";
            i += 1 + c - 210;
        } else if (c == code128Fnc1 && further >= 3 && digitsAt(bytes, i + 1, 2)) {
            const int digits = aiLength(bytes.mid(i + 1, 2).toInt());
            out += " (" + bytes.mid(i + 1, digits) + ") ";
            i += 1 + std::min(digits, further);
        } else {
            if (c < 32)
                out += ' ';
            else if (c <= 126)
                out += char(c);
            ++i;
        }
    }
    return handOutFontString(out, readable, length);
}

QImage barCodeToQimageCode128(const char *fontString, int length)
{
    return drawSymbolRow(
        symbolMapCode128, fontString, length,
        [](const barSymbolCode128 &symbol) { return 2 * symbol.moduleCount; },
        [length](BarCanvas &canvas, int x, const barSymbolCode128 &symbol, int i) {
            const int n = symbol.moduleCount;
            // Bars end at row 130, where the 20-pixel text box begins and reaches row 149 at the
            // bottom.
            x = canvas.drawModules(x, symbol.modules, n, 130);
            // This skips the start at index 0 and the check and stop at the end. The box starts 4
            // pixels left of the symbol's middle column x - n: for 11 modules it covers x - 15 to
            // x + 3, while the bars fill x - 22 to x - 1.
            if (i >= 1 && i <= length - 3 && symbol.readable)
                canvas.drawText(QRect(x - n - 4, 130, n + 8, 20), Qt::AlignHCenter,
                                QString(QChar(symbol.readable)));
            return x;
        });
}
