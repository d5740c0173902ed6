#pragma once

#include <QItemDelegate>

class CStorage;
class viewListItemWidget;
struct itemView;

// The delegate of the card view: sizes each card from the list's shared
// card size and zoom, and paints it through one hidden card surface, drawn
// at twice the size and shown at half, with a grey wash over selected cards.
class viewItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    viewItemDelegate(CStorage *storage, QItemDelegate *parent = nullptr);
    ~viewItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // (card width x s, card height x s), s the zoom times the text scale;
    // hides the card's row first when the card is marked hidden.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    viewListItemWidget *renderWidget() const { return m_widget; }

private:
    viewListItemWidget *m_widget = nullptr; // owned, never shown
};

// The card item a card view's index holds; null when it holds none.
itemView *cardItemOf(const QModelIndex &index);
