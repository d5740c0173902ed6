/*
 * A QTreeWidget that applies the themed scroll-bar style at construction and keeps the settings
 * pointer in a protected member. Both addTopLevelItem overloads only forward to QTreeWidget's.
 */
#include "aweasometreewidget.h"

#include "checkboxtreewidgetitem.h"
#include "scrollarea.h"

AweasomeTreeWidget::AweasomeTreeWidget(CAppSettings *settings, const QString &parentClassName,
                                       QWidget *parent)
    : QTreeWidget(parent)
    , settings(settings)
{
    ScrollArea::setScrollBarStylesheet(static_cast<QAbstractItemView *>(this), settings,
                                       parentClassName);
}

void AweasomeTreeWidget::addTopLevelItem(QTreeWidgetItem *item)
{
    QTreeWidget::addTopLevelItem(item);
}

void AweasomeTreeWidget::addTopLevelItem(CheckboxTreeWidgetItem *item)
{
    QTreeWidget::addTopLevelItem(item);
}
