#include "imagehelpers.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The stream format of a QImage (stream version 5 and later): a non-zero
    // 32-bit marker followed by a PNG file, or a zero marker for a null image.
    // Read here rather than through operator>>, which decodes any size.
    QDataStream stream(bytes);
    qint32 marker = 0;
    stream >> marker;
    if (stream.status() != QDataStream::Ok || marker == 0)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !buffer.seek(sizeof(qint32)))
        return QImage();
    QImageReader reader(&buffer, "png");
    return readBoundedImage(reader);
}

QString imageToBase64(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

bool openRegularFile(QFile &file, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A first look by name keeps devices from being opened at all (opening
    // some has effects); the second, on the open descriptor, closes the gap
    // in which the name could have been replaced.
    struct stat info;
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // O_NONBLOCK: should the name have become a FIFO meanwhile, open() returns
    // at once instead of waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        return false;
    }
    // The descriptor is closed here, not by Qt, when the file closes (a file
    // that goes closes first): the code that opens a descriptor also closes
    // it, so a thread checker that follows descriptors sees its whole life
    // (Qt's own close is outside its sight, and a reuse of the number on
    // another thread would look like sharing it with its first owner). Once
    // only: the file may be opened again by other means. Direct: the file may
    // close on another thread than the one that opened it.
    QObject::connect(
        &file, &QIODevice::aboutToClose, &file,
        [handle = fd]() mutable {
            if (handle >= 0)
                ::close(handle);
            handle = -1;
        },
        Qt::DirectConnection);
    return true;
}

QImage readBoundedImage(QImageReader &reader, const QSize &fitInto, ImageReadError *error)
{
    const auto fail = [error](ImageReadError why) {
        if (error)
            *error = why;
        return QImage();
    };
    // Only the header is read here. A format that cannot tell its size before
    // decoding cannot be bounded, so it is not decoded either.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(ImageReadError::Unreadable);
    if (qint64(size.width()) * qint64(size.height()) > MaxDecodePixels)
        return fail(ImageReadError::TooManyPixels);
    if (fitInto.isValid() && !fitInto.isEmpty()) {
        const QSize target = size.scaled(fitInto, Qt::KeepAspectRatio);
        if (target.isEmpty())
            return fail(ImageReadError::Unreadable);
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return fail(ImageReadError::Unreadable);
    if (error)
        *error = ImageReadError::None;
    return image;
}

QImage readImageFile(const QString &path, const QSize &fitInto, ImageReadError *error)
{
    QFile file;
    if (!openRegularFile(file, path)) {
        if (error) {
            struct stat info;
            if (::stat(QFile::encodeName(path).constData(), &info) != 0)
                *error = ImageReadError::Missing;
            else
                *error = S_ISREG(info.st_mode) ? ImageReadError::Unreadable
                                               : ImageReadError::NotRegularFile;
        }
        return QImage();
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return readBoundedImage(reader, fitInto, error);
}

double calcFitScale(int w, int h, int W, int H, int &offX, int &offY)
{
    double scale = 0;
    if (w > 0 && h > 0)
        scale = qMin(double(W) / double(w), double(H) / double(h));
    offX = int((double(W) - double(w) * scale) / 2);
    offY = int((double(H) - double(h) * scale) / 2);
    return scale;
}
