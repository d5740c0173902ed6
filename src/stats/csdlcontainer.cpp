/*
 * Builds the Statistic Manager's data-set lists. The list widget fixes chip size, row pitch and
 * drop behaviour, and the container wraps one such list in a ChipListArea, tagging itself and
 * preparing a style sheet scoped by the parent class name.
 */
#include "csdlcontainer.h"

#include <QVariant>

CSDLContainerWidget::CSDLContainerWidget(CAppSettings *settings, bool keepsDrops,
                                         QWidget *parent)
    : ChipList<CSDLItem>(settings, keepsDrops, parent)
{
    rowPitch = 48;
    itemSize = QSize(150, 44);
    announcesDrops = true;
    refusesDragsUnlessKept = true;
}

CSDLContainer::CSDLContainer(CAppSettings *settings, const QString &parentClassName,
                             QWidget *parent, bool keepsDrops)
    : ChipListArea(settings, parentClassName, parent,
                   new CSDLContainerWidget(settings, keepsDrops), parentClassName)
    , m_widget(static_cast<CSDLContainerWidget *>(chipList()))
{
    setProperty("CSDLContainer_", true);
    defaultStyleSheet = parentClassName
        + QStringLiteral(" CSDLContainer[CSDLContainer=true] { background: red; border: 1px "
                         "solid blue; border-radius: 0px; } ");
}
