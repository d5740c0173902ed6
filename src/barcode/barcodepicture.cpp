/*
 * Builds a barcode image from a text and a kind number. Kind 0 goes to libqrencode. Kinds 1 to 10
 * index a table that pairs an encoder with its renderer: the encoder turns the text's local 8-bit
 * bytes into a font string, and the renderer draws that string. The encoder allocates the font
 * string, and this code frees it once the picture exists. barColor is set before either path so
 * that the table renderers draw in the requested colour.
 */
#include "barcodepicture.h"

#include "barcodelog.h"
#include "barcodetables.h"
#include "codabar.h"
#include "code128.h"
#include "code39.h"
#include "code93.h"
#include "ean.h"
#include "interleaved2of5.h"
#include "msipostnet.h"

#include <QByteArray>

#include <qrencode.h>

#include <cstring>

namespace {

using Encoder = int (*)(const char *, char **, long &);
using Renderer = QImage (*)(const char *, int);

struct Kind
{
    Encoder encode;
    Renderer render; // null for Interleaved 2 of 5, which also takes the text
};

// Kinds 1 to 10.
const Kind kKinds[10] = {
    { Codabar, barCodeToQimageCodabar },    { Code128b, barCodeToQimageCode128 },
    { Code39, barCodeToQimageCode39 },      { Code93, barCodeToQimageCode93 },
    { EAN13, barEnaCodeToQimageEAN },       { EAN8, barEnaCodeToQimageEAN },
    { Interleaved2of5, nullptr },           { MSI, barEnaCodeToQimageUNA },
    { Postnet, barEnaCodeToQimagePostNet }, { UPCa, barEnaCodeToQimageEAN },
};

} // namespace

QImage barcodePicture(const QString &text, int kind, const QColor &colour)
{
    barColor = colour;
    if (kind == 0)
        return qrCodePicture(text, colour);
    if (kind < 1 || kind > 10)
        return QImage();
    // The table order must follow the kind numbers: kind 3 selects kKinds[2], the Code 39 pair.
    const Kind &symbology = kKinds[kind - 1];
    const QByteArray bytes = text.toLocal8Bit();
    char *font = nullptr;
    long length = 0;
    if (symbology.encode(bytes.constData(), &font, length) != 0)
        return QImage();
    // Interleaved 2 of 5 also gets the text, decoded from the same bytes that were encoded.
    const QImage picture = symbology.render
        ? symbology.render(font, int(length))
        : barCodeToQimageInterleaved2of5(font, int(length),
                                         QString::fromLocal8Bit(bytes.constData()));
    // Freed only after rendering, because the renderer reads it.
    delete[] font;
    return picture;
}

QImage qrCodePicture(const QString &text, const QColor &colour)
{
    const QByteArray bytes = text.toLocal8Bit();
    // strlen stops at the first zero byte, so later bytes are never encoded; an empty text skips
    // the encoder and yields a null image.
    const int size = int(std::strlen(bytes.constData()));
    QRcode *code = size > 0
        ? QRcode_encodeData(size, reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                            QR_ECLEVEL_L)
        : nullptr;
    if (!code) {
        qCDebug(lcBarcode) << "QR code could not be made of" << size << "bytes";
        return QImage();
    }
    const int n = code->width;
    QImage modules(n, n, QImage::Format_RGB32);
    modules.fill(Qt::white);
    const QRgb dark = colour.rgb();
    for (int j = 0; j < n; ++j) {
        auto *line = reinterpret_cast<QRgb *>(modules.scanLine(j));
        for (int i = 0; i < n; ++i) {
            // Bit 0 of each libqrencode module byte marks a dark module.
            if (code->data[j * n + i] & 1)
                line[i] = dark;
        }
    }
    QRcode_free(code);
    // Nearest-neighbour scaling keeps module edges hard: a 21-module code becomes 210 x 210
    // pixels.
    return modules.scaled(10 * n, 10 * n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
