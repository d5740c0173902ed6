/*
 * Builds Code 39 font strings and the symbol table used to draw them. fillSymbolMapCode39 expands
 * each character's nine elements into a module string (bars '1', spaces '0', a wide element
 * doubled) and records the character shown beneath it. Code39 frames the text in '*' and hands out
 * a new array, while Code39Mod43 appends the modulo-43 check character and writes into the
 * caller's buffer. barCodeToQimageCode39 passes the font string with symbolMapCode39 to
 * drawNarrowWide.
 */
#include "code39.h"

#include "encoderoutput.h"
#include "nwsymbols.h"
#include "symbolfill.h"

#include <QByteArray>

#include <cstring>

namespace {

// Once 510 bytes are built, no further character fits before the closing '*', so the framed string
// is at most 511 bytes.
constexpr int kFramedRoom = 511;

// The characters in filling order, "=" standing for the blank, and their nine
// elements (bar, space, bar, ...), 1 for a wide one.
const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.=$/+%*";
const char *const kWide[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000",
    "000100101", "100100100", "001100100", "100001001", "001001001", "101001000", "000011001",
    "100011000", "001011000", "000001101", "100001100", "001001100", "000011100", "100000011",
    "001000011", "101000010", "000010011", "100010010", "001010010", "000000111", "100000110",
    "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000",
    "011010000", "010000101", "110000100", "011000100", "010101000", "010100010", "010001010",
    "000101010", "010010100",
};

// The value is the index in kChars, with the blank '=' at 38. The NUL test matters because strchr
// would find the terminator. '*' and bytes outside the set give -1.
int code39Value(char c)
{
    const char *found = c ? std::strchr(kChars, c) : nullptr;
    return found && c != '*' ? int(found - kChars) : -1;
}

} // namespace

void fillSymbolMapCode39(QVector<barSymbolNW> &table)
{
    table.reserve(44);
    for (int i = 0; i < 44; ++i) {
        QByteArray modules;
        for (int e = 0; e < 9; ++e) {
            // Even elements are bars and odd ones spaces; a wide bar adds "11" and a wide space
            // "00".
            const char element = e % 2 == 0 ? '1' : '0';
            modules += element;
            if (kWide[i][e] == '1')
                modules += element;
        }
        const char c = kChars[i];
        // The blank and the frame character show ' ' under their symbols.
        table << nwRecord(c, modules.constData(), c == '=' || c == '*' ? ' ' : c);
    }
}

int Code39(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString))
        return 1;
    QByteArray out("*");
    for (const char *p = text; *p; ++p) {
        if (*p == '*')
            continue;
        if (out.size() == kFramedRoom - 1)
            return 1;
        // The start '*' counts toward kFramedRoom. Lower case is shifted up by 32, and other bytes
        // go in unchanged.
        out += *p == ' ' ? '=' : *p >= 'a' && *p <= 'z' ? char(*p - 32) : *p;
    }
    out += '*';
    return handOutFontString(out, fontString, length);
}

int Code39Mod43(const char *text, char *fontString, long)
{
    if (!text || !*text || !fontString)
        return 1;
    QByteArray out("*");
    int sum = 0;
    for (const char *p = text; *p; ++p) {
        char c = *p >= 'a' && *p <= 'z' ? char(*p - 32) : *p;
        if (c == ' ')
            c = '=';
        const int value = c == '=' ? 38 : code39Value(c);
        if (value < 0)
            continue;
        out += c;
        sum += value;
    }
    // Only characters that code39Value knows are summed. For example, "AB" gives 10 + 11 = 21, so
    // the check character is kChars[21] = 'L' and the output is "*ABL*".
    out += kChars[sum % 43];
    out += '*';
    std::memcpy(fontString, out.constData(), size_t(out.size()));
    return 0;
}

QImage barCodeToQimageCode39(const char *fontString, int length)
{
    return drawNarrowWide(symbolMapCode39, fontString, length);
}
