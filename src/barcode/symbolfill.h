#pragma once

#include "barcodetables.h"

// Fillers of the symbol tables, one per symbology, called by
// initializeSymbolMap() in table order.
void fillSymbolMapEAN(QVector<barSymbolEAN> &table);
void fillSymbolMapUNA(QVector<barSymbolUNA> &table);
void fillSymbolMapPostNet(QVector<barSymbolPostNet> &table);
void fillSymbolMapCode128(QVector<barSymbolCode128> &table);
void fillSymbolMapCode93(QVector<barSymbolCode93> &table);
void fillSymbolMapCodabar(QVector<barSymbolNW> &table);
void fillSymbolMapCode39(QVector<barSymbolNW> &table);

// Expands element widths ("212222": bar 2, space 1, bar 2, ...; a bar first)
// into module values, 1 for bar modules and 0 for space modules. Returns the
// module count; at most capacity values are written.
int widthsToModules(const char *widths, char *modules, int capacity);
