#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

// Independent references for the barcode tests and benchmarks: a decoder that
// reads barcode images back, and an encoder that gives the module patterns a
// symbol must have.
namespace BarcodeReference {

// Symbologies of the reference encoder.
enum Symbology {
    RefCode128B,
    RefCode93,
    RefCode39,
    RefCodabar,
    RefInterleaved2of5,
    RefEan,
    RefUpcA,
    RefMsiMod10,
    RefPostnet,
};

struct Decoded
{
    QByteArray type; // decoder's symbology name, e.g. "CODE-128", "EAN-13"
    QByteArray data;
};

// Everything the decoder finds in the image after a white quiet zone of
// `margin` pixels has been added on every side (the renderers add none on the
// left).
QVector<Decoded> decode(const QImage &image, int margin = 40);

// The texts of decode(), or the empty list.
QList<QByteArray> decodedTexts(const QImage &image, int margin = 40);

// The module row of an image at pixel row y: one character per module of
// moduleWidth pixels from column 0, '1' for a dark pixel and '0' for a light
// one, up to the last dark module.
QByteArray readModules(const QImage &image, int y, int moduleWidth = 2);

// The modules of row `row` of the reference encoder's symbol for data, '1' for
// a bar: empty when the reference refuses the data.
QByteArray referenceModules(Symbology symbology, const QByteArray &data, int row = 0);

// The number of rows of the reference symbol (Postnet: 2, tall and short).
int referenceRows(Symbology symbology, const QByteArray &data);

// Makes the reference symbol as a bitmap with readable text, 2 pixels per
// module, as a benchmark reference; returns the bitmap's width (0 on failure).
int referenceBitmap(Symbology symbology, const QByteArray &data);

} // namespace BarcodeReference
