#pragma once

#include <QByteArray>
#include <QString>

// The bytes a dragged chip carries under "int/x-lm-item": a Qt data stream,
// stream version 12, big-endian. Decoding reads into the given values only
// when the whole record reads; a short or damaged record leaves them as they
// were and returns false.

// A field chip: the field's index, two integers the dialogs fill, the title
// and the field's type code.
struct FieldChipValues
{
    int fieldIndex = -1;
    int extra1 = 0;
    int extra2 = 0;
    QString text;
    int fieldType = 0;
};

QByteArray encodeFieldChip(const FieldChipValues &values);
bool decodeFieldChip(const QByteArray &bytes, FieldChipValues *values);

// A statistics data-set chip: the data set's values as they travel.
struct DataSetChipValues
{
    int kind = -1;
    int extra1 = 0;
    int extra2 = 0;
    QString text;
    int chart = 0;
    int colour = 0;
    QString groupField;
    int width = 0;
    QString sourceField;
    QString quantityField;
    int format = 0;
    QString script;
    int style = 0;
    int sorting = 0;
};

QByteArray encodeDataSetChip(const DataSetChipValues &values);
bool decodeDataSetChip(const QByteArray &bytes, DataSetChipValues *values);
