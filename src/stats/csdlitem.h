#pragma once

#include "chipitem.h"

struct itemStats;

// A data-set chip of the Statistic Manager: the data set's name on the large
// chip picture, left-aligned beside the icon of its kind, and the data set's
// values, which a drag carries. On its own, outside any list, it also holds
// the formula or script that the script editor edits.
class CSDLItem : public ChipItem
{
    Q_OBJECT

public:
    CSDLItem(CAppSettings *settings, QWidget *parent = nullptr);

    QByteArray payload() const override;
    bool loadPayload(const QByteArray &bytes) override;

    // The data set the chip stands for, and back (name, kind and the values
    // of the data set; extra1 and extra2 stay).
    itemStats toItemStats() const;
    void setItemStats(const itemStats &stats);

    int chart = 0;
    int kind = -1;
    int extra1 = 0;
    int extra2 = 0;
    int colour = 0;
    int width = 0;
    int style = 0;
    int sorting = 0;
    QString sourceField;
    QString quantityField;
    int format = 0;
    QString script;
    QString groupField;

protected:
    QPixmap backgroundPicture() const override;
    QRect titleRect() const override;
    int titleAlignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
    // The icon of the kind at (5, 5); none for a kind outside 0 to 14.
    void drawDecoration(QPainter *painter) override;
};
