/*
 * Presents a vector of Item to Qt views as a flat table of thirteen columns, building each cell's
 * display text only when data() is called. Both counts answer 0 for any valid parent, so views see
 * no child rows, and data() answers only the display role.
 */
#pragma once

// The reference's model beside the record views in the benchmarks:
// thirteen columns of the realistic collection's SQLite rows, each text made
// when the view asks for it.

#include "realisticcollection.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QStringList>
#include <QVector>

namespace RealisticCollection {

class RowsModel : public QAbstractTableModel
{
public:
    // Only a reference is kept, so the vector must outlive the model; nothing here signals
    // changes, and each call reads the vector as it stands.
    explicit RowsModel(const QVector<Item> &rows)
        : m_rows(rows)
    {
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 13; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const Item &item = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            return item.title;
        case 1:
            return item.ident;
        case 2:
            return item.country;
        case 3:
            // date packs the year above bit 16, the month in bits 8 to 15 and the day in the low
            // byte: (2021 << 16) | (3 << 8) | 5 is shown as 05/03/2021.
            return QDate(item.date >> 16, (item.date >> 8) & 255, item.date & 255)
                .toString(QStringLiteral("dd/MM/yyyy"));
        case 4:
            return item.series;
        case 5:
            return QString::number(item.price, 'g', 6);
        case 6:
            return QString::number(item.value, 'g', 6);
        case 7:
            return QString::number(item.quantity);
        case 8:
            return item.condition;
        case 9:
            // One character repeated rating times: a rating of 3 gives three of it and a rating of
            // 0 gives an empty text.
            return QString(item.rating, QChar(0x2605));
        case 10:
            return item.notes;
        case 11:
            return QStringList(item.authors).join(QLatin1String("; "));
        default:
            // Column 12, and any higher column, shows both coordinates to six significant digits:
            // 48.85661 and 2.352222 become "48.8566; 2.35222".
            return QString(QString::number(item.latitude, 'g', 6) + QLatin1String("; ")
                           + QString::number(item.longitude, 'g', 6));
        }
    }

private:
    const QVector<Item> &m_rows;
};

} // namespace RealisticCollection
