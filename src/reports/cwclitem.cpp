/*
 * Gives the checklist and cards wizard its own field chip type, built like any field chip.
 */
#include "cwclitem.h"

CWCLItem::CWCLItem(CAppSettings *settings, QWidget *parent)
    : FieldChipItem(settings, parent)
{
}
