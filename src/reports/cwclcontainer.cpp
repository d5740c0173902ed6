/*
 * Builds the checklist and cards wizard's field list and its scroll area. The area is handed a new
 * CWCLContainerWidget, which m_widget reads back from chipList() as that type.
 */
#include "cwclcontainer.h"

CWCLContainerWidget::CWCLContainerWidget(CAppSettings *settings, bool keepsDrops,
                                         QWidget *parent)
    : ChipList<CWCLItem>(settings, keepsDrops, parent)
{
    rowPitch = 24;
    itemSize = QSize(150, 22);
}

CWCLContainer::CWCLContainer(CAppSettings *settings, const QString &parentClassName,
                             QWidget *parent, bool keepsDrops)
    : ChipListArea(settings, parentClassName, parent,
                   new CWCLContainerWidget(settings, keepsDrops),
                   QStringLiteral("CWCLContainer "))
    , m_widget(static_cast<CWCLContainerWidget *>(chipList()))
{
}
