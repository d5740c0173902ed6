#include "viewlistmodel.h"

viewListModel::viewListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    qRegisterMetaType<itemView *>("itemView *");
}

int viewListModel::rowCount(const QModelIndex &parent) const
{
    // A list: the cards have no children.
    return parent.isValid() ? 0 : items.size();
}

QVariant viewListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0
        || index.row() >= items.size())
        return QVariant();
    // The view reads the item in place; the list is not shared while a view
    // shows it, so the pointer stays on the stored item.
    return QVariant::fromValue(const_cast<itemView *>(&items.at(index.row())));
}

Qt::ItemFlags viewListModel::flags(const QModelIndex &index) const
{
    // The root is no item (Qt's rule for item models, which its views and
    // the model tester rely on).
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractListModel::flags(index) | Qt::ItemIsEnabled;
}
