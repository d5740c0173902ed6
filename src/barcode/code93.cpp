/*
 * Encodes text as a Code 93 font string and draws it. Code93 upper-cases the text, keeps what
 * keptInData allows, appends the C and K check characters from weightedSum, and frames the result
 * in '(' and ')'. fillSymbolMapCode93 gives each font byte its modules, converted from bar and
 * space widths by widthsToModules, plus the character written below it. barCodeToQimageCode93
 * gives each symbol two pixels per module and writes text only under the data symbols.
 */
#include "code93.h"

#include "barcanvas.h"
#include "encoderoutput.h"
#include "symbolfill.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstring>

namespace {

// With two check characters and two frames added, the font string stays within 511 bytes.
constexpr int kCode93DataRoom = 507;

// The characters of the values 0 to 46 (38 is the space, 43 to 46 the shift
// symbols written as "!", "#", "&" and "@").
const char kValueChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%!#&@";

// Bar and space widths of the values 0 to 46.
const char *const kCode93Patterns[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114",
    "131211", "141111", "211113", "211212", "211311", "221112", "221211", "231111",
    "112113", "112212", "112311", "122112", "132111", "111123", "111222", "111321",
    "121122", "131121", "212112", "212211", "211122", "211221", "221121", "222111",
    "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211",
};

barSymbolCode93 code93Symbol(unsigned char fontChar, const char *widths, unsigned char readable)
{
    barSymbolCode93 symbol {};
    symbol.fontChar = fontChar;
    symbol.moduleCount = static_cast<unsigned char>(widthsToModules(widths, symbol.modules, 10));
    symbol.readable = readable;
    return symbol;
}

int code93Value(char c)
{
    if (c == '=')
        return 38;
    const char *found = std::strchr(kValueChars, c);
    // The c test stops strchr from matching the terminator, so NUL gives -1.
    return found && c ? int(found - kValueChars) : -1;
}

bool keptInData(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z') || c == ' ' || std::strchr("$%+-./", c) != nullptr;
}

// Sum of the values from the rightmost leftwards, the weight starting at
// `first` and going back to 1 after `top`.
int weightedSum(const QByteArray &data, int first, int top)
{
    // Every byte in data was kept by Code93, so code93Value never returns -1 here.
    int sum = 0;
    int weight = first;
    for (int i = data.size() - 1; i >= 0; --i) {
        sum += weight * code93Value(data.at(i));
        // After the weight reaches top it goes back to 1, so with top 20 the 21st character from
        // the right weighs 1 again.
        weight = weight == top ? 1 : weight + 1;
    }
    return sum;
}

} // namespace

void fillSymbolMapCode93(QVector<barSymbolCode93> &table)
{
    table.reserve(50);
    for (const char c : { '$', '%', '+', '-', '.', '/' })
        table << code93Symbol(c, kCode93Patterns[code93Value(c)], c);
    for (char c = '0'; c <= '9'; ++c)
        table << code93Symbol(c, kCode93Patterns[c - '0'], c);
    // ' ' and '=' share value 38, so both forms of the space draw the same bars.
    table << code93Symbol('=', kCode93Patterns[38], ' ') << code93Symbol(' ', kCode93Patterns[38], ' ');
    for (char c = 'A'; c <= 'Z'; ++c)
        table << code93Symbol(c, kCode93Patterns[c - 'A' + 10], c);
    table << code93Symbol('!', kCode93Patterns[43], '$') << code93Symbol('#', kCode93Patterns[44], '%')
          << code93Symbol('&', kCode93Patterns[45], '/') << code93Symbol('@', kCode93Patterns[46], '+');
    // The frames use their own widths, and readable 0 keeps text off them.
    table << code93Symbol('(', "111141", 0) << code93Symbol(')', "1111411", 0);
}

int Code93(const char *text, char **fontString, long &length)
{
    if (missingText(text, fontString))
        return 1;
    QByteArray data;
    for (const char *p = text; *p; ++p) {
        const char c = *p >= 'a' && *p <= 'z' ? char(*p - 32) : *p;
        if (!keptInData(c))
            continue;
        // The limit is checked before appending, so a 508th kept character rejects the whole text.
        if (data.size() == kCode93DataRoom)
            return 1;
        data += c == ' ' ? '=' : c;
    }
    // For "AB", C = (11·1 + 10·2) % 47 = 31, which is 'V'. K = (11·2 + 10·3 + 31) % 47 = 36, which
    // is '-'. The result is "(ABV-)".
    const int check = weightedSum(data, 1, 20) % 47;
    const int key = (weightedSum(data, 2, 15) + check) % 47;
    QByteArray out;
    out.reserve(data.size() + 4);
    out += '(';
    out += data;
    out += kValueChars[check];
    out += kValueChars[key];
    out += ')';
    return handOutFontString(out, fontString, length);
}

QImage barCodeToQimageCode93(const char *fontString, int length)
{
    return drawSymbolRow(
        symbolMapCode93, fontString, length,
        [](const barSymbolCode93 &symbol) { return 2 * symbol.moduleCount; },
        [length](BarCanvas &canvas, int x, const barSymbolCode93 &symbol, int i) {
            const int n = symbol.moduleCount;
            x = canvas.drawModules(x, symbol.modules, n, 130);
            // Index 0 is '(' and the last three symbols are C, K and ')', so indices 1 to length-4
            // cover exactly the data characters.
            if (i >= 1 && i <= length - 4 && symbol.readable)
                canvas.drawText(QRect(x - n - 4, 130, n + 8, 20), Qt::AlignHCenter,
                                QString(QChar(symbol.readable)));
            return x;
        });
}
