/*
 * Sizes and paints every card of the card view through one hidden viewListItemWidget. sizeHint
 * turns the item's shared card width and height into view pixels with cardScale. paint first loads
 * the item's fields into that widget, renders it at twice the cell size under a half scale, and
 * then outlines selected cards. The widget is made in the constructor and deleted in the
 * destructor, so each paint overwrites the fields of the card drawn before it.
 */
#include "viewitemdelegate.h"

#include "itemview.h"
#include "viewlistitemwidget.h"

#include <QListView>
#include <QPainter>

// The display role holds the item pointer: when its type is exactly itemView *, the pointer is
// read from the variant's storage; otherwise value() is tried, which gives null when there is no
// item.
itemView *cardItemOf(const QModelIndex &index)
{
    const QVariant data = index.data(Qt::DisplayRole);
    if (data.userType() == qMetaTypeId<itemView *>())
        return *static_cast<itemView *const *>(data.constData());
    return data.value<itemView *>();
}

viewItemDelegate::viewItemDelegate(CStorage *storage, QItemDelegate *parent)
    : QItemDelegate(parent)
    , m_widget(new viewListItemWidget(storage, nullptr))
{
}

viewItemDelegate::~viewItemDelegate()
{
    delete m_widget;
}

QSize viewItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    itemView *item = cardItemOf(index);
    // A card with no shared width or height, or a zero one, gets an empty size.
    if (!item || !item->cardWidth || !item->cardHeight)
        return QSize();
    // Asking for the size also hides the item's row in its view whenever the item is marked
    // hidden.
    if (item->hidden && item->view)
        item->view->setRowHidden(item->recordIndex, true);
    // For example, zoom 1.5 and text scale 1 turn a 200 x 100 card into 300 x 150.
    const double s = cardScale(item->dataFile, item->zoom);
    return QSize(int(*item->cardWidth * s), int(*item->cardHeight * s));
}

void viewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    itemView *item = cardItemOf(index);
    if (!item)
        return;
    m_widget->setItem(*item);
    const QRect r = option.rect;
    // A 150 x 80 cell gives a 300 x 160 widget, which the half scale brings back to the cell.
    m_widget->resize(qRound(r.width() * 2.0), qRound(r.height() * 2.0));

    painter->save();
    painter->translate(r.topLeft());
    // Drawn at twice the size and shown at half, for sharp cards on dense
    // screens.
    painter->scale(0.5, 0.5);
    m_widget->render(painter, QPoint(0, 0), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Back to cell units, so the outline below is measured like sizeHint.
    painter->scale(2, 2);
    painter->setBrush(QColor(100, 100, 100, 20));
    painter->setPen(QColor(150, 150, 150));
    if (option.state & QStyle::State_Selected) {
        // selectedOnce makes the widget's selected signal fire only the first time an item is
        // drawn selected.
        if (!item->selectedOnce) {
            item->selectedOnce = true;
            m_widget->onSelected();
        }
        if (item->cardWidth && item->cardHeight) {
            const double s = cardScale(item->dataFile, item->zoom);
            // Stroked, the outline runs from (0, 0) to (right, bottom).
            const int right = int(*item->cardWidth * s - 1) - 1;
            // A card 200 wide at scale 1 gives right = int(199) - 1 = 198.
            const int bottom = int(*item->cardHeight * s - 1) - 1;
            painter->drawRect(0, 0, right, bottom);
        }
    }
    painter->restore();
}
