/*
 * Encodes a text as Codabar by keeping only the allowed bytes and framing them with A and B, then
 * draws the result with the shared narrow/wide renderer over the table filled here.
 */
#include "codabar.h"

#include "encoderoutput.h"
#include "nwsymbols.h"
#include "symbolfill.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int kKeptRoom = 509;

} // namespace

void fillSymbolMapCodabar(QVector<barSymbolNW> &table)
{
    // Digits, '-' and '$' take 14 modules; the other four punctuation marks and the letters A to D
    // take 16.
    static const struct
    {
        char c;
        const char *modules;
    } kSymbols[] = {
        { '0', "10010010000111" },   { '1', "10010011100001" },   { '2', "10010000100111" },
        { '3', "11100001001001" },   { '4', "10011100100001" },   { '5', "11100100100001" },
        { '6', "10000100100111" },   { '7', "10000100111001" },   { '8', "10000111001001" },
        { '9', "11100100001001" },   { '-', "10010000111001" },   { '$', "10011100001001" },
        { ':', "1110010011100111" }, { '/', "1110011100100111" }, { '.', "1110011100111001" },
        { '+', "1001110011100111" }, { 'A', "1001110000100001" }, { 'B', "1000010000100111" },
        { 'C', "1001000010000111" }, { 'D', "1001000011100001" },
    };
    // Each record's readable character is its own font character, so the start A and stop B are
    // written under their bars too.
    for (const auto &symbol : kSymbols)
        table << nwRecord(symbol.c, symbol.modules, symbol.c);
}

int Codabar(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString))
        return 1;
    QByteArray out("A");
    for (const char *p = text; *p; ++p) {
        if (!isDigit(*p) && !std::strchr("$+-./:", *p))
            continue;
        // out already holds the start A, so at 510 bytes 509 characters have been kept and this
        // one would be the 510th.
        if (out.size() == kKeptRoom + 1)
            return 1;
        out += *p;
    }
    out += 'B';
    // "12-34" gives the font string "A12-34B", 7 bytes; a nonempty text with none of the allowed
    // bytes still gives "AB".
    return handOutFontString(out, fontString, length);
}

QImage barCodeToQimageCodabar(const char *fontString, int length)
{
    return drawNarrowWide(symbolMapCodabar, fontString, length);
}
