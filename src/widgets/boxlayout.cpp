/*
 * Creates one QHBoxLayout or QVBoxLayout directly on the parent and forwards additions and
 * alignment to it. layout() returns whichever of the two pointers is non-null.
 */
#include "boxlayout.h"

#include <QBoxLayout>
#include <QWidget>

BoxLayout::BoxLayout(bool horizontal, QWidget *parent)
    : m_horizontal(horizontal)
{
    QBoxLayout *created;
    if (horizontal)
        created = m_hLayout = new QHBoxLayout(parent);
    else
        created = m_vLayout = new QVBoxLayout(parent);
    created->setSpacing(0);
    created->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize fixes the parent widget at the layout's size hint.
    created->setSizeConstraint(QLayout::SetFixedSize);
    created->setAlignment(Qt::AlignLeft);
}

QBoxLayout *BoxLayout::layout() const
{
    if (m_hLayout)
        return m_hLayout;
    return m_vLayout;
}

void BoxLayout::addWidget(QWidget *widget)
{
    if (widget)
        layout()->addWidget(widget, 0);
}

void BoxLayout::setAlignment(Qt::Alignment alignment)
{
    layout()->setAlignment(alignment);
}
