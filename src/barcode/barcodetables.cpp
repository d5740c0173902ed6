/*
 * Defines the seven shared symbol tables and the bar colour read by the renderers;
 * initializeSymbolMap rebuilds every table from its fill function.
 */
#include "barcodetables.h"

#include "barcodelog.h"
#include "symbolfill.h"

QVector<barSymbolEAN> symbolMapEAN;
QVector<barSymbolUNA> symbolMapUNA;
QVector<barSymbolPostNet> symbolMapPostNet;
QVector<barSymbolCode128> symbolMapCode128;
QVector<barSymbolCode93> symbolMapCode93;
QVector<barSymbolNW> symbolMapCodabar;
QVector<barSymbolNW> symbolMapCode39;

QColor barColor = QColor(Qt::black);

void initializeSymbolMap()
{
    // Clearing first means a repeated call rebuilds the tables instead of appending a second copy
    // of every record.
    symbolMapEAN.clear();
    symbolMapUNA.clear();
    symbolMapPostNet.clear();
    symbolMapCode128.clear();
    symbolMapCode93.clear();
    symbolMapCodabar.clear();
    symbolMapCode39.clear();

    fillSymbolMapEAN(symbolMapEAN);
    fillSymbolMapUNA(symbolMapUNA);
    fillSymbolMapPostNet(symbolMapPostNet);
    fillSymbolMapCode128(symbolMapCode128);
    fillSymbolMapCode93(symbolMapCode93);
    fillSymbolMapCodabar(symbolMapCodabar);
    fillSymbolMapCode39(symbolMapCode39);
    qCDebug(lcBarcode) << "symbol tables filled:" << symbolMapEAN.size() << symbolMapUNA.size()
                       << symbolMapPostNet.size() << symbolMapCode128.size()
                       << symbolMapCode93.size() << symbolMapCodabar.size()
                       << symbolMapCode39.size();
}

QColor getColor(unsigned char module)
{
    // Only the exact value 1 is a bar; 0 and every other value are white.
    return module == 1 ? barColor : QColor(Qt::white);
}
