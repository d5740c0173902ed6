/*
 * A QTableWidget whose only addition is the scroll-bar style that
 * ScrollArea::setScrollBarStylesheet applies at construction, scoped by parentClassName.
 */
#include "aweasometablewidget.h"

#include "scrollarea.h"

AweasomeTableWidget::AweasomeTableWidget(CAppSettings *settings, const QString &parentClassName,
                                         QWidget *parent)
    : QTableWidget(parent)
{
    ScrollArea::setScrollBarStylesheet(static_cast<QAbstractItemView *>(this), settings,
                                       parentClassName);
}
