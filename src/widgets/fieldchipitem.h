#pragma once

#include "chipitem.h"

// A chip that stands for one record field: its title on the chip picture,
// centred; a drag carries the field's index, two integers the dialogs fill
// and the field's type code.
class FieldChipItem : public ChipItem
{
    Q_OBJECT

public:
    using ChipItem::ChipItem;

    QByteArray payload() const override;
    bool loadPayload(const QByteArray &bytes) override;

    int fieldIndex = -1;
    int extra1 = 0;
    int extra2 = 0;
    int fieldType = 0;
};
