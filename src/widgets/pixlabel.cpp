#include "pixlabel.h"

PixLabel::PixLabel(QWidget *parent)
    : QLabel(parent)
{
}

PixLabel::PixLabel(CAppSettings *settings, QWidget *parent)
    : QLabel(parent)
    , setting(settings)
{
}
