#pragma once

#include "itemview.h"

#include <QAbstractListModel>
#include <QList>

// The model of the card view: one row per card item. Its owner clears and
// refills the item list directly and then resets the view; the model sends
// change signals of its own only when records leave the database's list.
class viewListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit viewListModel(QObject *parent = nullptr);

    // The records at these positions (ascending) left the database's list:
    // their cards go, the others keep their records at their new positions.
    void recordsRemoved(const QVector<int> &removed);

    // The items' count; the parent is ignored.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // For the display role and a row inside the list, a pointer to the
    // stored item as "itemView *"; for ViewRoles::ShownItem its record id;
    // anything else an invalid value.
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QList<itemView> items;
};
