/*
 * Packs field-chip and data-set-chip values into QDataStream bytes and reads them back, so a
 * chip's values can travel with a drag. Each encoder and its decoder must list the fields in the
 * same order and with the same types: every integer as qint32 and every string as QString, under
 * one fixed stream version shared by both sides.
 */
#include "chippayload.h"

#include <QDataStream>

namespace {

constexpr int chipPayloadStreamVersion = 12;

} // namespace

QByteArray encodeFieldChip(const FieldChipValues &v)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(chipPayloadStreamVersion);
    // The qint32 casts fix each integer at four bytes, whatever the size of int.
    out << qint32(v.fieldIndex) << qint32(v.extra1) << qint32(v.extra2) << v.text
        << qint32(v.fieldType);
    return bytes;
}

bool decodeFieldChip(const QByteArray &bytes, FieldChipValues *values)
{
    QDataStream in(bytes);
    in.setVersion(chipPayloadStreamVersion);
    qint32 index = 0, extra1 = 0, extra2 = 0, type = 0;
    QString text;
    in >> index >> extra1 >> extra2 >> text >> type;
    // A short record leaves the stream with a ReadPastEnd status and fails here. The target is
    // only written after this check, and a null target also returns false.
    if (in.status() != QDataStream::Ok || !values)
        return false;
    values->fieldIndex = index;
    values->extra1 = extra1;
    values->extra2 = extra2;
    values->text = text;
    values->fieldType = type;
    return true;
}

QByteArray encodeDataSetChip(const DataSetChipValues &v)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(chipPayloadStreamVersion);
    out << qint32(v.kind) << qint32(v.extra1) << qint32(v.extra2) << v.text << qint32(v.chart)
        << qint32(v.colour) << v.groupField << qint32(v.width) << v.sourceField
        << v.quantityField << qint32(v.format) << v.script << qint32(v.style)
        << qint32(v.sorting);
    return bytes;
}

bool decodeDataSetChip(const QByteArray &bytes, DataSetChipValues *values)
{
    QDataStream in(bytes);
    in.setVersion(chipPayloadStreamVersion);
    qint32 kind = 0, extra1 = 0, extra2 = 0, chart = 0, colour = 0, width = 0, format = 0,
           style = 0, sorting = 0;
    // Reading into a local struct means *values is only replaced, in one assignment, when every
    // field has been read.
    DataSetChipValues read;
    in >> kind >> extra1 >> extra2 >> read.text >> chart >> colour >> read.groupField >> width
        >> read.sourceField >> read.quantityField >> format >> read.script >> style >> sorting;
    if (in.status() != QDataStream::Ok || !values)
        return false;
    read.kind = kind;
    read.extra1 = extra1;
    read.extra2 = extra2;
    read.chart = chart;
    read.colour = colour;
    read.width = width;
    read.format = format;
    read.style = style;
    read.sorting = sorting;
    *values = read;
    return true;
}
