#include "nwsymbols.h"

#include "barcanvas.h"

#include <QRect>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>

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
    if (!ensureSymbolMap(table))
        return QImage();
    const auto *bytes = reinterpret_cast<const unsigned char *>(fontString);
    if (!bytes)
        length = 0;
    int width = 0;
    for (int i = 0; i < length; ++i) {
        if (const auto *symbol = findSymbol(table, bytes[i]))
            width += 2 * symbol->moduleCount + 4;
    }
    BarCanvas canvas(width + 5, 150, barColor);
    int x = 0;
    for (int i = 0; i < length; ++i) {
        const auto *symbol = findSymbol(table, bytes[i]);
        if (!symbol)
            continue;
        const int n = qMin(int(symbol->moduleCount), symbol->modules.size());
        QVarLengthArray<char, 32> modules(n);
        std::copy(symbol->modules.cbegin(), symbol->modules.cbegin() + n, modules.begin());
        x = canvas.drawModules(x, modules.constData(), n, 130);
        if (symbol->readable)
            canvas.drawText(QRect(x - n - 6, 130, n + 8, 20), Qt::AlignHCenter,
                            QString(QChar(symbol->readable)));
        x += 4;
    }
    return canvas.take();
}
