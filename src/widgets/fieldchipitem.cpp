/*
 * Converts a field chip's five values to and from its drag payload through the chippayload codec.
 */
#include "fieldchipitem.h"

#include "chippayload.h"

QByteArray FieldChipItem::payload() const
{
    return encodeFieldChip({ fieldIndex, extra1, extra2, text, fieldType });
}

bool FieldChipItem::loadPayload(const QByteArray &bytes)
{
    FieldChipValues values;
    if (!decodeFieldChip(bytes, &values))
        return false;
    fieldIndex = values.fieldIndex;
    extra1 = values.extra1;
    extra2 = values.extra2;
    text = values.text;
    fieldType = values.fieldType;
    return true;
}
