#pragma once

#include "fieldchipitem.h"

// A field chip of the checklist and cards wizard.
class CWCLItem : public FieldChipItem
{
    Q_OBJECT

public:
    CWCLItem(CAppSettings *settings, QWidget *parent = nullptr);
};
