/*
 * Gives the quick cards creator its own field chip type, built like any field chip.
 */
#include "ctsitem.h"

CTSItem::CTSItem(CAppSettings *settings, QWidget *parent)
    : FieldChipItem(settings, parent)
{
}
