#pragma once

// The statistics benchmarks' collection and setting: the realistic
// collection with a status field "stat", a Category of 300 values and Tags
// of 30, and a setting of the eight counters, a pie over the Category, a bar
// chart over the Tags, a line chart over the status, a Summation, an
// Average, a Formula and the Script template. Shared by bench_stats and
// bench_statpanel.

#include "cdatafile.h"
#include "realisticcollection.h"
#include "statsettings.h"

#include <QRandomGenerator>

namespace StatsBench {

const QStringList kStatuses
    = { QStringLiteral("In collection"), QStringLiteral("On loan"), QStringLiteral("Wanted"),
        QStringLiteral("Sold"), QStringLiteral("Missed") };

// The values of the extra fields of one item.
struct Extra
{
    QString status;
    QString category;
    QList<int> tags;
};

inline QString categoryValue(int i)
{
    return QStringLiteral("Group %1").arg(i, 3, 10, QLatin1Char('0'));
}

// Fills db with count realistic items and the three extra fields (appended
// after the realistic ones); the extra values go to extras.
inline void build(CDataFile &db, int count, QVector<RealisticCollection::Item> *items,
                  QVector<Extra> *extras)
{
    *items = RealisticCollection::generate(count, 3);
    RealisticCollection::fillDatabase(db, *items, true);
    const auto add
        = [&db](CDataFile::EntryTypes type, const QString &id, const QStringList &values) {
              CDataFile::sdtype def;
              def.type = type;
              def.id = id;
              def.title = id;
              def.values = values.toVector();
              db.doc.docHeader.append(def);
          };
    QStringList categories;
    for (int i = 0; i < 300; ++i)
        categories << categoryValue(i);
    QStringList tags;
    for (int i = 0; i < 30; ++i)
        tags << QStringLiteral("Tag %1").arg(i);
    add(CDataFile::TypeFixedCategory, QStringLiteral("stat"), kStatuses);
    add(CDataFile::TypeCategory, QStringLiteral("group"), categories);
    add(CDataFile::TypeTags, QStringLiteral("labels"), tags);
    QRandomGenerator random(7);
    extras->resize(count);
    for (int i = 0; i < count; ++i) {
        Extra &e = (*extras)[i];
        e.status = kStatuses.at(int(random.bounded(kStatuses.size())));
        e.category = categoryValue(int(random.bounded(300)));
        const int n = int(random.bounded(4));
        for (int k = 0; k < n; ++k) {
            const int tag = int(random.bounded(30));
            if (!e.tags.contains(tag))
                e.tags << tag;
        }
        CDataFile::slinedata *r = db.doc.lines.at(i);
        const QString statId = QStringLiteral("stat");
        const QString groupId = QStringLiteral("group");
        const QString labelsId = QStringLiteral("labels");
        r->appendField(CDataFile::newField(CDataFile::TypeFixedCategory, statId), statId);
        r->appendField(CDataFile::newField(CDataFile::TypeCategory, groupId), groupId);
        r->appendField(CDataFile::newField(CDataFile::TypeTags, labelsId), labelsId);
        const int base = r->fieldsSize() - 3;
        r->setStringValue(base, e.status, CDataFile::TypeFixedCategory, statId);
        r->setStringValue(base + 1, e.category, CDataFile::TypeCategory, groupId);
        r->setListIntValue(base + 2, e.tags, labelsId);
    }
}

inline itemStats dataSet(int kind, const QString &group = QString(),
                         const QString &source = QString(), const QString &quantity = QString())
{
    itemStats s = StatSettings::templateDataSets().at(kind);
    s.groupField = group;
    s.sourceField = source;
    s.quantityField = quantity;
    return s;
}

// The counters and the three charts.
inline QList<itemStats> countersAndCharts()
{
    QList<itemStats> items = StatSettings::defaultSetting().items;
    items << dataSet(itemStats::PieChart, QStringLiteral("group"))
          << dataSet(itemStats::BarChart, QStringLiteral("labels"))
          << dataSet(itemStats::LineChart, QStringLiteral("stat"));
    return items;
}

// The whole setting.
inline QList<itemStats> setting()
{
    QList<itemStats> items = countersAndCharts();
    items << dataSet(itemStats::Summation, QString(), QStringLiteral("price"),
                     QStringLiteral("quantity"))
          << dataSet(itemStats::Average, QString(), QStringLiteral("value"),
                     QStringLiteral("quantity"));
    itemStats formula = dataSet(itemStats::Formula);
    formula.script = QString::fromLatin1(RealisticCollection::kFormula);
    items << formula << dataSet(itemStats::Script);
    return items;
}

} // namespace StatsBench
