/*
 * Puts a chip list inside a scroll area and relays the list's signalRel as signalPress. Every
 * resize of the area lays the list out again, so its height keeps up with the viewport.
 */
#include "chiplistarea.h"

#include "chiplistwidget.h"

ChipListArea::ChipListArea(CAppSettings *settings, const QString &parentClassName,
                           QWidget *parent, ChipListWidget *list,
                           const QString &scrollBarPrefix)
    : ScrollArea(settings, parentClassName, parent)
    , m_list(list)
{
    setWidget(m_list);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_list, &ChipListWidget::signalRel, this, &ChipListArea::signalPress);
    // Without settings, the scroll bars keep the base styling.
    if (settings)
        ScrollArea::setScrollBarStylesheet(this, settings, scrollBarPrefix);
}

ChipListArea::~ChipListArea() = default;

void ChipListArea::resizeEvent(QResizeEvent *event)
{
    ScrollArea::resizeEvent(event);
    // The list's relayout reads its parent's height, which is the viewport's, so it must run after
    // the base class has resized.
    m_list->updateContainer();
}
