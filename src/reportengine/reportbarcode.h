#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Where barcode items get their pictures: a function that turns a text, a
// barcode kind (0 QR code, 1 to 10 the linear codes) and a bar colour into a
// picture, null when the text cannot be encoded. The barcode library plugs
// its picture function in here.
namespace ReportBarcode {

using PictureFunction = QImage (*)(const QString &text, int kind, const QColor &colour);

// Installs the picture function; null removes it (every picture is then null).
void setPictureFunction(PictureFunction function);

// The picture of the text by the installed function; null without one.
QImage picture(const QString &text, int kind, const QColor &colour);

} // namespace ReportBarcode
