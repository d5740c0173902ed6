/*
 * Converts a data-set chip's values to and from two forms: the byte payload a drag carries, and
 * the itemStats record of the statistics settings. It also supplies the chip's look: background
 * picture, title area and kind icon, taken from the application style when settings and a style
 * are present.
 */
#include "csdlitem.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "chippayload.h"
#include "statsettings.h"

#include <QPainter>

CSDLItem::CSDLItem(CAppSettings *settings, QWidget *parent)
    : ChipItem(settings, parent)
{
}

QByteArray CSDLItem::payload() const
{
    DataSetChipValues v;
    v.kind = kind;
    v.extra1 = extra1;
    v.extra2 = extra2;
    v.text = text;
    v.chart = chart;
    v.colour = colour;
    v.groupField = groupField;
    v.width = width;
    v.sourceField = sourceField;
    v.quantityField = quantityField;
    v.format = format;
    v.script = script;
    v.style = style;
    v.sorting = sorting;
    return encodeDataSetChip(v);
}

bool CSDLItem::loadPayload(const QByteArray &bytes)
{
    DataSetChipValues v;
    // A failed decode returns before any field is set, so the chip keeps its previous values.
    if (!decodeDataSetChip(bytes, &v))
        return false;
    kind = v.kind;
    extra1 = v.extra1;
    extra2 = v.extra2;
    text = v.text;
    chart = v.chart;
    colour = v.colour;
    groupField = v.groupField;
    width = v.width;
    sourceField = v.sourceField;
    quantityField = v.quantityField;
    format = v.format;
    script = v.script;
    style = v.style;
    sorting = v.sorting;
    return true;
}

itemStats CSDLItem::toItemStats() const
{
    itemStats s;
    // The chip's text becomes the data set's name, and comes back from it in setItemStats.
    s.name = text;
    s.kind = kind;
    s.chartFlag = chart;
    s.color = colour;
    s.groupField = groupField;
    s.width = width;
    s.sourceField = sourceField;
    s.quantityField = quantityField;
    s.outputFormat = format;
    s.script = script;
    s.style = style;
    s.sorting = sorting;
    return s;
}

void CSDLItem::setItemStats(const itemStats &s)
{
    text = s.name;
    kind = s.kind;
    chart = s.chartFlag;
    colour = s.color;
    groupField = s.groupField;
    width = s.width;
    sourceField = s.sourceField;
    quantityField = s.quantityField;
    format = s.outputFormat;
    script = s.script;
    style = s.style;
    sorting = s.sorting;
}

QPixmap CSDLItem::backgroundPicture() const
{
    // Without settings or a style the chip gets an empty picture.
    return settings() && settings()->style ? settings()->style->pixListItemBig() : QPixmap();
}

QRect CSDLItem::titleRect() const
{
    // The data set's width field hides the widget's width().
    return QRect(42, 1, QWidget::width() - 50, QWidget::height() - 5);
}

void CSDLItem::drawDecoration(QPainter *painter)
{
    if (!settings() || !settings()->style || kind < 0 || kind > 14)
        return;
    const QList<QPixmap> &icons = settings()->style->statKindPixmaps();
    // The style's icon list may hold fewer than 15 pictures; a kind with no picture draws nothing.
    if (kind < icons.size())
        painter->drawPixmap(5, 5, icons.at(kind));
}
