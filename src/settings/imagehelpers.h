#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QFile;
class QIODevice;
class QImageReader;

// Image conversions shared by the image store, reports and web pages.

// A new copy of the image; the caller owns it.
QImage *copyImage(const QImage &image);

// The image in Qt's data-stream format (default stream version).
QByteArray imageToByteArray(const QImage &image);

// The inverse of imageToByteArray; a null image when the bytes hold none, or
// when they claim more than MaxDecodePixels pixels.
QImage byteArrayToImage(const QByteArray &bytes);

// "data:image/png;base64," followed by the image's PNG encoding in Base64.
QString imageToBase64(const QImage &image);

// --- Bounded decoding ------------------------------------------------------

// The most pixels a picture may claim in its header to be decoded at all
// (about 100 megapixels, 400 MB as 32-bit pixels). A larger claim is refused
// before anything is allocated.
constexpr qint64 MaxDecodePixels = 100LL * 1000 * 1000;

// Why a picture was not decoded.
enum class ImageReadError {
    None,
    // No file of that name.
    Missing,
    // Not a regular file (a FIFO, device, socket or folder, or a
    // link to one): reading it could block without end.
    NotRegularFile,
    // Not a picture, damaged, or of a format that cannot tell its size
    // before decoding.
    Unreadable,
    // The header claims more than MaxDecodePixels pixels.
    TooManyPixels,
};

// Opens path for reading only when it is a regular file (links followed).
// Never blocks: FIFOs and devices are refused without being waited on.
bool openRegularFile(QFile &file, const QString &path);

// Decodes the reader's current image once its header has given a size of at
// most MaxDecodePixels pixels. With a valid fitInto the picture is decoded
// straight to its size scaled to fit fitInto, aspect kept, up or down (JPEG
// decodes at a reduced scale first, which is much faster than a full
// decode). The error, when given, says why the result is null.
QImage readBoundedImage(QImageReader &reader, const QSize &fitInto = QSize(),
                        ImageReadError *error = nullptr);

// openRegularFile, then readBoundedImage with the format taken from the
// content.
QImage readImageFile(const QString &path, const QSize &fitInto = QSize(),
                     ImageReadError *error = nullptr);

// --- Fitting ---------------------------------------------------------------

// The scale that fits a w x h picture into a W x H area, min(W / w, H / h) in
// double precision, and the offsets that centre it there:
// trunc((W - w * s) / 2) and trunc((H - h * s) / 2). An empty picture (a side
// of 0 or less) gets the scale 0 and the area's centre.
double calcFitScale(int w, int h, int W, int H, int &offX, int &offY);
