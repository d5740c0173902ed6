#pragma once

#include "barcanvas.h"

#include <QColor>
#include <QList>
#include <QVector>

// The symbol tables of the barcode generator. An encoder turns a text into a
// font string (one byte per drawn element, no terminating NUL, its length
// travelling beside it); a renderer looks every byte up in the table of its
// symbology and draws the record found. Module value 1 is a bar, every other
// value a space. Everything here is shared without locks: GUI thread only.

// EAN/UPC element: up to 7 drawn modules; value is the digit 0-9, 254 for a
// tall element without text, 255 for the others.
struct barSymbolEAN
{
    unsigned char fontChar;
    unsigned char moduleCount;
    char modules[7];
    unsigned char value;
};

// MSI element: up to 12 modules; value is the digit, 255 for start and stop.
struct barSymbolUNA
{
    unsigned char fontChar;
    unsigned char moduleCount;
    char modules[12];
    unsigned char value;
};

// Postnet element: 5 bars for a digit, 1 for a frame bar; height 1 is a full
// bar, 0 a half bar. The value is 255 and unused.
struct barSymbolPostNet
{
    unsigned char fontChar;
    unsigned char barCount;
    char heights[5];
    unsigned char value;
};

// Code 128 symbol: 11 modules, 13 for the stop pattern; readable is the
// Latin-1 character written under a data symbol (0 = none).
struct barSymbolCode128
{
    unsigned char fontChar;
    unsigned char moduleCount;
    char modules[13];
    unsigned char readable;
};

// Code 93 symbol: 9 modules, 10 for the stop pattern with its termination bar.
struct barSymbolCode93
{
    unsigned char fontChar;
    unsigned char moduleCount;
    char modules[10];
    unsigned char readable;
};

// Narrow/wide symbol of Codabar and Code 39: a module list of any length.
struct barSymbolNW
{
    unsigned char fontChar;
    unsigned char moduleCount;
    QList<char> modules;
    unsigned char readable;
};

// The seven tables, in the order initializeSymbolMap() fills them. The order
// of the records is the lookup order: only the first record of a byte counts.
extern QVector<barSymbolEAN> symbolMapEAN;
extern QVector<barSymbolUNA> symbolMapUNA;
extern QVector<barSymbolPostNet> symbolMapPostNet;
extern QVector<barSymbolCode128> symbolMapCode128;
extern QVector<barSymbolCode93> symbolMapCode93;
extern QVector<barSymbolNW> symbolMapCodabar;
extern QVector<barSymbolNW> symbolMapCode39;

// The colour of bars and readable text of every renderer; black at start. The
// barcode item sets it before each drawing and it keeps the last value.
extern QColor barColor;

// Empties all seven tables and fills them again.
void initializeSymbolMap();

// barColor for the module value 1, white for any other value.
QColor getColor(unsigned char module);

// The first record of a table whose font character is the byte, or null.
template<typename Record>
const Record *findSymbol(const QVector<Record> &table, unsigned char fontChar)
{
    for (const Record &record : table) {
        if (record.fontChar == fontChar)
            return &record;
    }
    return nullptr;
}

// Fills the table when it is empty; true when it holds records afterwards.
template<typename Record> bool ensureSymbolMap(const QVector<Record> &table)
{
    if (table.isEmpty())
        initializeSymbolMap();
    return !table.isEmpty();
}

// The bar image of a font string on a canvas 150 pixels high: each byte that
// names a symbol of the table takes advance(symbol) pixel columns and is drawn
// by draw(canvas, x, symbol, position), which returns the column after it;
// bytes without a symbol are skipped. The canvas is 5 columns wider than the
// symbols. A null image when the table cannot be filled.
template<typename Record, typename Advance, typename Draw>
QImage drawSymbolRow(const QVector<Record> &table, const char *fontString, int length,
                     Advance advance, Draw draw)
{
    if (!ensureSymbolMap(table))
        return QImage();
    const auto *bytes = reinterpret_cast<const unsigned char *>(fontString);
    if (!bytes)
        length = 0;
    int width = 0;
    for (int i = 0; i < length; ++i) {
        if (const Record *symbol = findSymbol(table, bytes[i]))
            width += advance(*symbol);
    }
    BarCanvas canvas(width + 5, 150, barColor);
    int x = 0;
    for (int i = 0; i < length; ++i) {
        if (const Record *symbol = findSymbol(table, bytes[i]))
            x = draw(canvas, x, *symbol, i);
    }
    return canvas.take();
}
