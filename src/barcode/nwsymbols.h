#pragma once

#include "barcodetables.h"

#include <QImage>

// A narrow/wide record from its module string ("1001..."), readable character
// given.
barSymbolNW nwRecord(unsigned char fontChar, const char *modules, unsigned char readable);

// Draws a Codabar or Code 39 font string from its table: 2-pixel modules 130
// pixels high, the readable character centred under each symbol, a 4-pixel
// gap after every symbol. Null when the table stays empty.
QImage drawNarrowWide(const QVector<barSymbolNW> &table, const char *fontString, int length);
