/*
 * Builds the quick cards creator's field list and its scroll area. The area is handed a new
 * CTSContainerWidget, and m_widget reads it back from chipList() as that type.
 */
#include "ctscontainer.h"

CTSContainerWidget::CTSContainerWidget(CAppSettings *settings, bool keepsDrops, QWidget *parent)
    : ChipList<CTSItem>(settings, keepsDrops, parent)
{
    rowPitch = 24;
    itemSize = QSize(150, 22);
    announcesDrops = true;
}

CTSContainer::CTSContainer(CAppSettings *settings, const QString &parentClassName,
                           QWidget *parent, bool keepsDrops)
    : ChipListArea(settings, parentClassName, parent,
                   new CTSContainerWidget(settings, keepsDrops),
                   QStringLiteral(" CTSContainer"))
    , m_widget(static_cast<CTSContainerWidget *>(chipList()))
{
}

void CTSContainer::addStyleSheet(const QString &text)
{
    // Appends rather than replaces, so rules set earlier stay in force. Passing the same text
    // twice adds it twice.
    setStyleSheet(styleSheet() + text);
}
