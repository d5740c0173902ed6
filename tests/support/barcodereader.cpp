/*
 * Bars are decoded by padding an image with white, converting it to 8-bit gray and scanning it
 * with zbar, which yields each symbol's type name and raw bytes. decodedTexts keeps only those
 * bytes. readModules samples one pixel row of an image into a '0'/'1' string. referenceModules,
 * referenceRows and referenceBitmap encode the same data with zint for comparison. Each zint
 * helper builds its symbol through encoded() and frees it through ZintDeleter.
 */
#include "barcodereader.h"

#include <QPainter>

#include <zbar.h>

using namespace zbar;
#include <zint.h>

#include <memory>

namespace BarcodeReference {

namespace {

struct ZintDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// Maps the Symbology value to a zint symbology and sets byte-wise input. For RefMsiMod10 it also
// sets option_2 to 1. A value outside the switch keeps zint's default symbology.
ZintSymbol encoded(Symbology symbology, const QByteArray &data)
{
    ZintSymbol symbol(ZBarcode_Create());
    switch (symbology) {
    case RefCode128B:
        symbol->symbology = BARCODE_CODE128B;
        break;
    case RefCode93:
        symbol->symbology = BARCODE_CODE93;
        break;
    case RefCode39:
        symbol->symbology = BARCODE_CODE39;
        break;
    case RefCodabar:
        symbol->symbology = BARCODE_CODABAR;
        break;
    case RefInterleaved2of5:
        symbol->symbology = BARCODE_C25INTER;
        break;
    case RefEan:
        symbol->symbology = BARCODE_EANX;
        break;
    case RefUpcA:
        symbol->symbology = BARCODE_UPCA;
        break;
    case RefMsiMod10:
        symbol->symbology = BARCODE_MSI_PLESSEY;
        symbol->option_2 = 1;
        break;
    case RefPostnet:
        symbol->symbology = BARCODE_POSTNET;
        break;
    }
    symbol->input_mode = DATA_MODE;
    return symbol;
}

bool moduleSet(const zint_symbol *symbol, int row, int column)
{
    // Eight modules are packed per byte, lowest bit first, so column 10 is bit 2 of byte 1.
    return (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

} // namespace

QVector<Decoded> decode(const QImage &image, int margin)
{
    QVector<Decoded> found;
    if (image.isNull())
        return found;
    // Each side grows by margin, so a symbol touching the image border still gets a blank
    // surround.
    QImage canvas(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(margin, margin, image);
    }
    const QImage framed = canvas.convertToFormat(QImage::Format_Grayscale8);
    QByteArray gray;
    gray.reserve(framed.width() * framed.height());
    // Rows are copied one at a time because Grayscale8 scanlines can be padded, while Y800 needs
    // exactly width*height contiguous bytes.
    for (int y = 0; y < framed.height(); ++y)
        gray.append(reinterpret_cast<const char *>(framed.constScanLine(y)), framed.width());

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    // A minimum length of 0 keeps very short symbols from being discarded.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_MIN_LEN, 0);
    // QR bytes as they are, not converted from a guessed character set.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t *zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(framed.width()), unsigned(framed.height()));
    // There is no cleanup handler because gray outlives zimage, which is destroyed before
    // returning.
    zbar_image_set_data(zimage, gray.constData(), unsigned(gray.size()), nullptr);
    // A result of zero or less leaves found empty.
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t *s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s)) {
            Decoded d;
            d.type = zbar_get_symbol_name(zbar_symbol_get_type(s));
            d.data = QByteArray(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
            found << d;
        }
    }
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

QList<QByteArray> decodedTexts(const QImage &image, int margin)
{
    QList<QByteArray> texts;
    const auto found = decode(image, margin);
    for (const Decoded &d : found)
        texts << d.data;
    return texts;
}

QByteArray readModules(const QImage &image, int y, int moduleWidth)
{
    QByteArray modules;
    if (image.isNull() || y < 0 || y >= image.height())
        return modules;
    int lastBar = -1;
    // Only the left pixel of each moduleWidth-wide cell is read, and a partial cell at the right
    // edge is skipped.
    for (int x = 0; x + moduleWidth <= image.width(); x += moduleWidth) {
        const bool dark = qGray(image.pixel(x, y)) < 128;
        modules += dark ? '1' : '0';
        if (dark)
            lastBar = modules.size();
    }
    modules.truncate(qMax(lastBar, 0));
    return modules;
}

QByteArray referenceModules(Symbology symbology, const QByteArray &data, int row)
{
    ZintSymbol symbol = encoded(symbology, data);
    // Results at or above ZINT_ERROR fail, but warnings below it still produce modules.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                        data.size())
        >= ZINT_ERROR)
        return QByteArray();
    // Rows outside 0..rows-1 give an empty string rather than reading past encoded_data.
    if (row < 0 || row >= symbol->rows)
        return QByteArray();
    QByteArray modules;
    for (int column = 0; column < symbol->width; ++column)
        modules += moduleSet(symbol.get(), row, column) ? '1' : '0';
    return modules;
}

int referenceRows(Symbology symbology, const QByteArray &data)
{
    ZintSymbol symbol = encoded(symbology, data);
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                        data.size())
        >= ZINT_ERROR)
        return 0;
    // Only reached after a successful encode, so failure reports 0 rows.
    return symbol->rows;
}

int referenceBitmap(Symbology symbology, const QByteArray &data)
{
    ZintSymbol symbol = encoded(symbology, data);
    // Human-readable text is enabled at scale 1. The width returned is of the rendered bitmap,
    // which can differ from the module count.
    symbol->show_hrt = 1;
    symbol->scale = 1.0f;
    // The final 0 is the rotation angle. Errors return width 0.
    if (ZBarcode_Encode_and_Buffer(
            symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), data.size(), 0)
        >= ZINT_ERROR)
        return 0;
    return symbol->bitmap_width;
}

} // namespace BarcodeReference
