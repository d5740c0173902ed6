/*
 * Reads the start of report and card streams: magic and version, then name, a reserved number and
 * the preview picture, with DbStream checking stream state and reading the image. A colour is read
 * by checking its model byte and components first, then handing the same bytes to QDataStream's
 * own QColor reader through a scratch buffer. The clamp functions pull the lengths, sizes,
 * transform coefficients and path points of a loaded document into the ReportLimits ranges and
 * turn non-finite values into zero. ReportLimits::documentPixels is defined here with its default.
 */
#include "reportfileheader.h"

#include "dbstream.h"

#include <QDataStream>
#include <QPainterPath>
#include <QSizeF>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace ReportFile {

bool readMagicAndVersion(QDataStream &in, int &version)
{
    // The stream version is fixed before anything is read, so the header decodes the same whatever
    // the caller's stream was set to.
    in.setVersion(QDataStream::Qt_4_6);
    quint32 length = 0;
    in >> length;
    // The extra zeroed byte keeps the buffer terminated for strcmp even when the 27 bytes read
    // hold no zero.
    char bytes[magicBytes + 1] = {};
    if (in.readRawData(bytes, magicBytes) != magicBytes) {
        DbStream::fail(in);
        return false;
    }
    if (!DbStream::ok(in) || std::strcmp(bytes, magic) != 0)
        return false;
    qint32 stored = 0;
    in >> stored;
    version = stored;
    return DbStream::ok(in);
}

bool readHeader(QDataStream &in, Header &header, PreviewRule rule)
{
    // Resetting first clears anything left from an earlier use of the same header object.
    header = Header();
    int version = 0;
    // Only a version above currentVersion is refused; every lower one reads.
    if (!readMagicAndVersion(in, version) || version > currentVersion)
        return false;
    qint32 reserved = 0;
    in >> header.name >> reserved;
    if (!DbStream::ok(in))
        return false;
    // Under PreviewRule::Optional, a preview that fails to read becomes a null image and the
    // header still succeeds.
    if (!DbStream::readImage(in, header.preview)) {
        if (rule == PreviewRule::Required)
            return false;
        header.preview = QImage();
    }
    header.version = version;
    return true;
}

QImage shownPreview(const Header &header, const QString &imageFolder)
{
    if (!header.preview.isNull())
        return header.preview;
    return QImage(imageFolder + QLatin1String("noimage.png"));
}

} // namespace ReportFile

qint64 ReportLimits::documentPixels = ReportLimits::defaultDocumentPixels;

namespace ReportFile {

void readColor(QDataStream &in, QColor &color, const QColor &fallback)
{
    // The stream form of version 7 on: the colour model byte, then alpha, three
    // components and a pad, 16 bits each.
    qint8 model = 0;
    quint16 values[5] = {};
    in >> model;
    for (quint16 &value : values)
        in >> value;
    // All five values are read before any check, so the stream moves past the whole colour form
    // even when the colour falls back.
    if (in.status() != QDataStream::Ok || in.version() < 7) {
        color = fallback;
        return;
    }
    if (model < qint8(QColor::Invalid) || model > qint8(QColor::ExtendedRgb)) {
        color = fallback;
        return;
    }
    if (model == qint8(QColor::ExtendedRgb)) {
        // Half floats: an exponent of all ones is an infinity or a NaN.
        for (int i = 0; i < 4; ++i) {
            // 0x7C00 masks the five exponent bits of a half float, so 0x7C00 itself (+infinity)
            // falls back. Only alpha and the three components are checked, not the pad.
            if ((values[i] & 0x7C00) == 0x7C00) {
                color = fallback;
                return;
            }
        }
    }
    // The checked bytes are written again with the input's version and byte order, so QDataStream
    // decodes the colour exactly as it would from the file.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(in.version());
        out.setByteOrder(in.byteOrder());
        out << model;
        for (quint16 value : values)
            out << value;
    }
    QDataStream back(bytes);
    back.setVersion(in.version());
    back.setByteOrder(in.byteOrder());
    back >> color;
}

double clampLength(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    return qBound(-ReportLimits::maxLength, value, ReportLimits::maxLength);
}

QSizeF clampSize(const QSizeF &size)
{
    return QSizeF(clampLength(size.width()), clampLength(size.height()));
}

QTransform clampTransform(const QTransform &t)
{
    const auto factor = [](double value) {
        if (!std::isfinite(value))
            return 0.0;
        return qBound(-ReportLimits::maxFactor, value, ReportLimits::maxFactor);
    };
    // m33 equal to exactly 1.0 is kept unchanged; any other m33 is clamped like a factor. Example:
    // an m11 of 5000 becomes 1000, and a dx of NaN becomes 0.
    return QTransform(factor(t.m11()), factor(t.m12()), factor(t.m13()), factor(t.m21()),
                      factor(t.m22()), factor(t.m23()), clampLength(t.dx()), clampLength(t.dy()),
                      t.m33() == 1.0 ? 1.0 : factor(t.m33()));
}

void clampPath(QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const double x = clampLength(e.x);
        const double y = clampLength(e.y);
        // Only points whose coordinates change are written back into the path.
        if (x != e.x || y != e.y)
            path.setElementPositionAt(i, x, y);
    }
}

} // namespace ReportFile
