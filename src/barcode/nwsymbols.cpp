/*
 * Turns module strings into narrow/wide symbol records and draws a row of them through
 * drawSymbolRow, which gets two callbacks: one gives each symbol's width from its module count,
 * the other draws its modules and readable character.
 */
#include "nwsymbols.h"

#include "barcanvas.h"

#include <QRect>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>

// Any character but '1' gives a space module; the count is stored as an unsigned char, so it wraps
// past 255 modules.
barSymbolNW nwRecord(unsigned char fontChar, const char *modules, unsigned char readable)
{
    barSymbolNW symbol;
    symbol.fontChar = fontChar;
    for (const char *m = modules; *m; ++m)
        symbol.modules << char(*m == '1' ? 1 : 0);
    symbol.moduleCount = static_cast<unsigned char>(symbol.modules.size());
    symbol.readable = readable;
    return symbol;
}

QImage drawNarrowWide(const QVector<barSymbolNW> &table, const char *fontString, int length)
{
    return drawSymbolRow(
        table, fontString, length,
        [](const barSymbolNW &symbol) { return 2 * symbol.moduleCount + 4; },
        [](BarCanvas &canvas, int x, const barSymbolNW &symbol, int) {
            // Taking the smaller of the stored count and the real module list keeps the copy
            // inside the list.
            const int n = qMin(int(symbol.moduleCount), symbol.modules.size());
            QVarLengthArray<char, 32> modules(n);
            std::copy(symbol.modules.cbegin(), symbol.modules.cbegin() + n, modules.begin());
            x = canvas.drawModules(x, modules.constData(), n, 130);
            if (symbol.readable)
                canvas.drawText(QRect(x - n - 6, 130, n + 8, 20), Qt::AlignHCenter,
                                QString(QChar(symbol.readable)));
            return x + 4;
        });
}
