/*
 * Encodes MSI and Postnet font strings and draws them. Both encoders keep only the text's digits
 * through collectDigits, add a check digit, and frame the result in '(' and ')' through
 * frameDigits. The symbol tables map frames and digits to module or bar-height patterns. MSI is
 * drawn through drawSymbolRow with digit values written under the symbols. Postnet is drawn here
 * pixel by pixel: 6 pixels per bar, full bars 20 pixels high and half bars 10.
 */
#include "msipostnet.h"

#include "barcanvas.h"
#include "encoderoutput.h"
#include "symbolfill.h"

#include <QByteArray>
#include <QRect>
#include <QString>

namespace {

// With the check digit and both frames, the font string stays within 511 bytes.
constexpr int kDigitRoom = 508;

// Full (1) and half (0) bars of the Postnet digits.
const char *const kPostnetDigits[10]
    = { "11000", "00011", "00101", "00110", "01001", "01010", "01100", "10001", "10010", "10100" };

barSymbolUNA msiRecord(unsigned char fontChar, const QByteArray &modules, unsigned char value)
{
    barSymbolUNA symbol {};
    symbol.fontChar = fontChar;
    symbol.moduleCount = static_cast<unsigned char>(modules.size());
    // Each MSI digit has exactly 12 modules (four bits of 3 each); the frames have 3 and 4.
    for (int i = 0; i < modules.size() && i < 12; ++i)
        symbol.modules[i] = modules.at(i) == '1' ? 1 : 0;
    symbol.value = value;
    return symbol;
}

barSymbolPostNet postnetRecord(unsigned char fontChar, const char *heights)
{
    barSymbolPostNet symbol {};
    symbol.fontChar = fontChar;
    symbol.barCount = static_cast<unsigned char>(qstrlen(heights));
    for (int i = 0; i < symbol.barCount; ++i)
        symbol.heights[i] = heights[i] == '1' ? 1 : 0;
    symbol.value = 255;
    return symbol;
}

// The digits of the text; false when there are more than the room holds.
bool collectDigits(const char *text, QByteArray &digits)
{
    // Too many digits reject the whole text instead of truncating it. A text with no digits still
    // succeeds, so only the check digit '0' lands between the frames.
    for (const char *p = text; *p; ++p) {
        if (!isDigit(*p))
            continue;
        if (digits.size() == kDigitRoom)
            return false;
        digits += *p;
    }
    return true;
}

int frameDigits(const QByteArray &digits, char check, char **out, long &length)
{
    QByteArray font;
    font.reserve(digits.size() + 3);
    font += '(';
    font += digits;
    font += check;
    font += ')';
    return handOutFontString(font, out, length);
}

} // namespace

void fillSymbolMapUNA(QVector<barSymbolUNA> &table)
{
    table << msiRecord('(', "110", 255);
    for (int d = 0; d < 10; ++d) {
        QByteArray modules;
        // The bits go most significant first, 1 as 110 and 0 as 100. For example, 5 = 0101 gives
        // 100 110 100 110.
        for (int bit = 3; bit >= 0; --bit)
            modules += (d >> bit) & 1 ? "110" : "100";
        table << msiRecord('0' + d, modules, d);
    }
    table << msiRecord(')', "1001", 255);
}

void fillSymbolMapPostNet(QVector<barSymbolPostNet> &table)
{
    table << postnetRecord('(', "1");
    for (int d = 0; d < 10; ++d)
        table << postnetRecord('0' + d, kPostnetDigits[d]);
    table << postnetRecord(')', "1");
}

const char *Calc_MSI_Check_Digit(const char *digits)
{
    // The buffer is static and each call overwrites it, so copy the character before calling
    // again.
    static char result[2] = { '0', 0 };
    const int size = digits ? int(qstrlen(digits)) : 0;
    int sum = 0;
    for (int i = size - 1, position = 1; i >= 0; --i, ++position) {
        const int d = isDigit(digits[i]) ? digits[i] - '0' : 0;
        // Odd positions from the right are doubled and reduced to their digit sum (2d - 9 for d ≥
        // 5); even positions are added as they are. For example, "1234" gives 8 + 3 + 4 + 1 = 16,
        // so the check is 4.
        sum += position % 2 ? (d < 5 ? 2 * d : 2 * d - 9) : d;
    }
    result[0] = char('0' + (10 - sum % 10) % 10);
    return result;
}

int MSI(const char *text, char **fontString, long &length)
{
    QByteArray digits;
    if (missingText(text, fontString) || !collectDigits(text, digits))
        return 1;
    return frameDigits(digits, Calc_MSI_Check_Digit(digits.constData())[0], fontString, length);
}

int Postnet(const char *text, char **fontString, long &length)
{
    QByteArray digits;
    if (missingText(text, fontString) || !collectDigits(text, digits))
        return 1;
    int sum = 0;
    // The check digit brings the digit sum to a multiple of 10. For example, "123" sums to 6, so
    // the check is '4'.
    for (char d : qAsConst(digits))
        sum += d - '0';
    return frameDigits(digits, char('0' + (10 - sum % 10) % 10), fontString, length);
}

QImage barEnaCodeToQimageUNA(const char *fontString, int length)
{
    return drawSymbolRow(
        symbolMapUNA, fontString, length,
        [](const barSymbolUNA &symbol) { return 2 * symbol.moduleCount; },
        [](BarCanvas &canvas, int x, const barSymbolUNA &symbol, int) {
            const int n = symbol.moduleCount;
            x = canvas.drawModules(x, symbol.modules, n, symbol.value == 254 ? 140 : 130);
            // Only digits carry values below 128; the frames hold 255, so no text is written under
            // them.
            if (symbol.value < 128)
                canvas.drawText(QRect(x - n - 4, 130, n + 2, 20), Qt::AlignLeft,
                                QString::number(symbol.value));
            return x;
        });
}

QImage barEnaCodeToQimagePostNet(const char *fontString, int length)
{
    if (!ensureSymbolMap(symbolMapPostNet))
        return QImage();
    const auto *bytes = reinterpret_cast<const unsigned char *>(fontString);
    if (!bytes)
        length = 0;
    int width = 0;
    for (int i = 0; i < length; ++i) {
        // Both passes skip bytes without a symbol, so those bytes take no width.
        if (const auto *symbol = findSymbol(symbolMapPostNet, bytes[i]))
            width += 6 * symbol->barCount;
    }
    // A font string without any known byte leaves no columns: a null image.
    QImage image(width, 20, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    const QRgb bar = barColor.rgba();
    int x = 0;
    for (int i = 0; i < length; ++i) {
        const auto *symbol = findSymbol(symbolMapPostNet, bytes[i]);
        if (!symbol)
            continue;
        for (int b = 0; b < symbol->barCount; ++b, x += 6) {
            // A full bar covers rows 0 to 19 and a half bar rows 10 to 19. Each bar fills pixels 2
            // and 3 of its 6-pixel column.
            for (int y = symbol->heights[b] == 1 ? 0 : 10; y < 20; ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                line[x + 2] = bar;
                line[x + 3] = bar;
            }
        }
    }
    return image;
}
