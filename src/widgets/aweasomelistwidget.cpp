/*
 * Wraps QListWidget with the widget set's scroll-bar styling, applied once at construction, plus
 * helpers that append to the style sheet.
 */
#include "aweasomelistwidget.h"

#include "scrollarea.h"

AweasomeListWidget::AweasomeListWidget(CAppSettings *settings, const QString &parentClassName,
                                       QWidget *parent)
    : QListWidget(parent)
    , parentClassName(parentClassName)
{
    ScrollArea::setScrollBarStylesheet(static_cast<QListWidget *>(this), settings, parentClassName);
}

void AweasomeListWidget::addStylesheet(const QString &text)
{
    // Appends rather than replaces, so calling updateStylesheet twice adds defaultStyle twice.
    setStyleSheet(styleSheet() + text);
}

void AweasomeListWidget::updateStylesheet()
{
    addStylesheet(defaultStyle);
}
