#include "viewlistmodel.h"

#include "removedrecords.h"
#include "viewroles.h"

#include <algorithm>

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

void viewListModel::recordsRemoved(const QVector<int> &removed)
{
    QVector<int> positions;
    positions.reserve(items.size());
    for (const itemView &card : qAsConst(items))
        positions.append(card.recordIndex);
    const RemovedRecords::Plan plan = RemovedRecords::plan(removed, positions);
    if (plan.reset)
        beginResetModel();
    for (int row = 0; row < items.size(); ++row)
        items[row].recordIndex = plan.after.at(row);
    if (plan.reset) {
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const itemView &card) { return card.recordIndex < 0; }),
                    items.end());
        endResetModel();
        return;
    }
    for (const QPair<int, int> &run : plan.runs) {
        beginRemoveRows(QModelIndex(), run.first, run.second);
        items.erase(items.begin() + run.first, items.begin() + run.second + 1);
        endRemoveRows();
    }
}

QVariant viewListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= items.size())
        return QVariant();
    if (role == ViewRoles::ShownItem)
        return items.at(index.row()).recordId;
    if (role != Qt::DisplayRole)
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
