/*
 * Writes a chip's fields into a QDataStream record for drag and drop, and reads such a record back
 * into a chip.
 */
#include "clmitem.h"

#include <QDataStream>

CLMItem::CLMItem(CAppSettings *settings, QWidget *parent)
    : ChipItem(settings, parent)
{
}

QByteArray CLMItem::toRecord() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(12);
    // This order is the record layout; fromRecord must read the same types in the same order, with
    // stream version 12 on both sides.
    out << qint32(fieldIndex) << qint32(carried) << qint32(kept) << text << titleFont << valueFont
        << titleColor << titleVisible << valueVisible << separator << valueColor << alignment
        << imagePosition;
    return bytes;
}

bool CLMItem::fromRecord(const QByteArray &record)
{
    QDataStream in(record);
    in.setVersion(12);
    qint32 index = 0;
    qint32 carriedValue = 0;
    qint32 keptValue = 0;
    QString title;
    QFont tf;
    QFont vf;
    QColor tc;
    QColor vc;
    bool tv = false;
    bool vv = false;
    QString sep;
    QString align;
    QString position;
    in >> index >> carriedValue >> keptValue >> title >> tf >> vf >> tc >> tv >> vv >> sep >> vc
        >> align >> position;
    // Fields are assigned only after the whole record read cleanly, so a short or damaged record
    // leaves the chip unchanged.
    if (in.status() != QDataStream::Ok)
        return false;
    fieldIndex = index;
    carried = carriedValue;
    kept = keptValue;
    text = title;
    titleFont = tf;
    valueFont = vf;
    titleColor = tc;
    valueColor = vc;
    titleVisible = tv;
    valueVisible = vv;
    separator = sep;
    alignment = align;
    imagePosition = position;
    return true;
}
