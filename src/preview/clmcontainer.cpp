/*
 * Builds a region box: a scroll area around a new chip column.
 */
#include "clmcontainer.h"

CLMContainerWidget::CLMContainerWidget(CAppSettings *settings, QWidget *parent)
    : ChipList<CLMItem>(settings, true, parent)
{
}

CLMContainer::CLMContainer(CAppSettings *settings, const QString &name, QWidget *parent)
    : ChipListArea(settings, name, parent, new CLMContainerWidget(settings),
                   QStringLiteral("CLMContainer "))
    , m_container(static_cast<CLMContainerWidget *>(chipList()))
{
    // The box re-emits the column's end-of-drag signal, so callers can connect to the box alone.
    connect(m_container, &CLMContainerWidget::signalDroped, this, &CLMContainer::signalDroped);
}
