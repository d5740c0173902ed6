#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Image conversions shared by the image store, reports and web pages.

// A new copy of the image; the caller owns it.
QImage *copyImage(const QImage &image);

// The image in Qt's data-stream format (default stream version).
QByteArray imageToByteArray(const QImage &image);

// The inverse of imageToByteArray; a null image when the bytes hold none.
QImage byteArrayToImage(const QByteArray &bytes);

// "data:image/png;base64," followed by the image's PNG encoding in Base64.
QString imageToBase64(const QImage &image);
