#include "imagehelpers.h"

#include <QBuffer>
#include <QDataStream>

QImage *copyImage(const QImage &image)
{
    return new QImage(image.copy());
}

QByteArray imageToByteArray(const QImage &image)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << image;
    return bytes;
}

QImage byteArrayToImage(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    QImage image;
    stream >> image;
    if (stream.status() != QDataStream::Ok)
        return QImage();
    return image;
}

QString imageToBase64(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}
