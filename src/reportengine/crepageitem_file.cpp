/*
 * Writes a page item to a QDataStream and reads it back, field by field, in one fixed order that
 * save() and load() must keep in step, with the stream pinned to the Qt 4.6 format both ways.
 * Flags go through the inverted one-byte helpers. load() checks the stream after each part and
 * rejects bad paths and pictures. It also bounds sizes, transform, rotation and outline width. A
 * caller loading a whole document can pass one pixel budget for all its pictures.
 */
#include "crepageitem.h"

#include "dbstream.h"
#include "reportfileheader.h"

#include <QDataStream>

#include <cmath>

namespace {

// Flags are stored inverted: 0 for true, 1 (or anything else) for false.
void writeInverted(QDataStream &out, bool flag)
{
    out << qint8(flag ? 0 : 1);
}

bool readInverted(QDataStream &in)
{
    // A byte that cannot be read leaves the 1 in place, so a truncated stream reads as false.
    qint8 b = 1;
    in >> b;
    return b == 0;
}

} // namespace

void CREPageItem::save(QDataStream &out) const
{
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(type);
    writeInverted(out, isVariable);
    writeInverted(out, isFreeText);
    out << spareText << fieldId << transform << rotation << boundSize << shape << color << spareSize
        << image;
    writeInverted(out, spareFlag);
    writeInverted(out, fixedContent);
    // The last three fields are always written, but load() reads them only from files of versions
    // 258, 260 and 261 onward.
    out << text << font << qint64(alignment) << qint32(outlineStyle) << outlineWidth << outlineColor
        << qint32(index) << qint32(frameStyle) << frameColor << qint32(fitMode)
        << qint32(blockNumber) << qint32(imageNumber) << qint32(barcodeKind);
}

bool CREPageItem::load(QDataStream &in, int version)
{
    // A lone item gets a fresh budget at the document limit; the other overload lets several items
    // draw on one shared budget.
    DbStream::PixelBudget pixels { ReportLimits::documentPixels, true };
    return load(in, version, pixels);
}

bool CREPageItem::load(QDataStream &in, int version, DbStream::PixelBudget &pixels)
{
    in.setVersion(QDataStream::Qt_4_6);
    qint32 storedType = 0;
    in >> storedType;
    type = storedType;
    isVariable = readInverted(in);
    isFreeText = readInverted(in);
    in >> spareText >> fieldId >> transform >> rotation >> boundSize;
    if (!DbStream::ok(in) || !DbStream::readPainterPath(in, shape))
        return false;
    const QColor black(0, 0, 0, 255);
    ReportFile::readColor(in, color, black);
    in >> spareSize;
    if (!DbStream::ok(in) || !DbStream::readImage(in, image, pixels))
        return false;
    // Whatever the file says, the item stays within what a page can hold.
    transform = ReportFile::clampTransform(transform);
    boundSize = ReportFile::clampSize(boundSize);
    spareSize = ReportFile::clampSize(spareSize);
    ReportFile::clampPath(shape);
    // Rotation beyond ±360 keeps its remainder, so 725 becomes 5 and -400 becomes -40. Infinite or
    // NaN rotation becomes 0.
    if (!std::isfinite(rotation) || rotation < -360.0 || rotation > 360.0)
        rotation = std::isfinite(rotation) ? std::fmod(rotation, 360.0) : 0.0;
    spareFlag = readInverted(in);
    fixedContent = readInverted(in);
    QString storedText;
    in >> storedText;
    if (!DbStream::ok(in))
        return false;
    // An item bound to a field shows the field's current title.
    if (!fieldId.isEmpty() && dataFile) {
        const int k = dataFile->indexByFieldID(fieldId);
        if (k >= 0)
            storedText = dataFile->doc.docHeader.at(k).title;
    }
    setText(storedText);

    qint64 storedAlignment = 0;
    qint32 storedOutline = 0;
    qint32 storedIndex = 0;
    qint32 storedFrame = 0;
    qint32 storedFit = 0;
    in >> font >> storedAlignment >> storedOutline >> outlineWidth;
    ReportFile::readColor(in, outlineColor, black);
    in >> storedIndex >> storedFrame;
    ReportFile::readColor(in, frameColor, black);
    in >> storedFit;
    // A non-finite outline width becomes 1; any other width is bounded to 0..maxFactor.
    outlineWidth
        = std::isfinite(outlineWidth) ? qBound(0.0, outlineWidth, ReportLimits::maxFactor) : 1.0;
    alignment = int(storedAlignment);
    outlineStyle = storedOutline;
    index = storedIndex;
    frameStyle = storedFrame;
    fitMode = storedFit;
    // A record picture never keeps a negative index.
    if (type == TypeRecordImage && index < 0)
        index = 0;
    qint32 value = 0;
    if (version >= 258) {
        in >> value;
        blockNumber = value;
    }
    // Files older than these versions lack the picture number and barcode kind, so both fall back
    // to 0.
    imageNumber = 0;
    if (version >= 260) {
        in >> value;
        imageNumber = value;
    }
    barcodeKind = 0;
    if (version >= 261) {
        in >> value;
        barcodeKind = value;
    }
    return DbStream::ok(in);
}
