#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Pictures of the barcode item of reports and cards, made without a report
// document. Both run on the GUI thread only.

// The barcode picture of a text: barColor becomes colour first; kind 0 is a
// QR code (qrCodePicture), kinds 1 to 10 Codabar, Code 128 (set B), Code 39,
// Code 93, EAN-13, EAN-8, Interleaved 2 of 5, MSI, Postnet and UPC-A, encoded
// from the text's local 8-bit bytes. Null when the encoder refuses the text
// and for any other kind.
QImage barcodePicture(const QString &text, int kind, const QColor &colour);

// The QR code of the text's local 8-bit bytes (up to the first zero byte), in
// 8-bit mode at level L, version and mask chosen by the encoder: 10 x 10
// pixels a module, dark modules in colour on white, no quiet zone. Null when
// the text cannot be encoded.
QImage qrCodePicture(const QString &text, const QColor &colour);
