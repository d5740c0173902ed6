/*
 * Builds the label and the text of a zoom-value label.
 */
#include "pixlabel.h"

#include "statictranslate.h"

PixLabel::PixLabel(QWidget *parent)
    : QLabel(parent)
{
}

PixLabel::PixLabel(CAppSettings *settings, QWidget *parent)
    : QLabel(parent)
    , setting(settings)
{
}

QString zoomLabelText(int value, bool translate)
{
    const QString unit = QStringLiteral("px  ");
    // The pad goes only before values of 99 or less: 50 gives "  50 px  ", 150 gives "150 px  ".
    QString text = value <= 99 ? QStringLiteral("  ") : QString();
    text += QString::number(value) + QLatin1Char(' ')
        + (translate ? StaticTranslate::t(unit) : unit);
    return text;
}
