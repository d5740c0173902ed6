#pragma once

#include "fieldchipitem.h"

// A field chip of the quick cards creator.
class CTSItem : public FieldChipItem
{
    Q_OBJECT

public:
    CTSItem(CAppSettings *settings, QWidget *parent = nullptr);
};
