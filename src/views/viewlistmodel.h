#pragma once

#include "itemview.h"

#include <QAbstractListModel>
#include <QList>

// The model of the card view: one row per card item. Its owner clears and
// refills the item list directly and then resets the view; the model sends
// no change signals of its own.
class viewListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit viewListModel(QObject *parent = nullptr);

    // The items' count; the parent is ignored.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // For the display role and a row inside the list, a pointer to the
    // stored item as "itemView *"; anything else an invalid value.
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QList<itemView> items;
};
