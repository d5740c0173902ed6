#pragma once

#include "chipitem.h"

#include <QColor>
#include <QFont>
#include <QString>

// One field chip of the layout manager: the field's title on the chip
// picture, and every attribute of the layout entry it stands for. Placed
// chips glide to their target, halving the distance every 30 ms.
class CLMItem : public ChipItem
{
    Q_OBJECT

public:
    CLMItem(CAppSettings *settings, QWidget *parent = nullptr);

    // The step of one axis for a distance d to the target: half of it,
    // rounded away from zero; 0 at the target.
    static int glideStep(int d) { return chipGlideStep(d); }

    // The chip as a MIME record (stream version 12) and back; fromRecord
    // leaves the chip as it was when the record cannot be read whole.
    QByteArray toRecord() const;
    bool fromRecord(const QByteArray &record);
    QByteArray payload() const override { return toRecord(); }
    bool loadPayload(const QByteArray &bytes) override { return fromRecord(bytes); }

    int fieldIndex = -1;
    int carried = 0;
    QFont titleFont;
    QFont valueFont;
    QColor titleColor;
    QColor valueColor;
    bool titleVisible = false;
    bool valueVisible = false;
    QString separator;
    QString alignment;
    QString imagePosition;
    int kept = 0;
};
