#pragma once

// A small database for the statistics tests: a header of (type, identifier)
// pairs and items filled by text.

#include "cappsettings.h"
#include "cdatafile.h"
#include "testsupport.h"

#include <QPair>
#include <QStringList>
#include <QVector>

class StatsDb
{
public:
    using DF = CDataFile;

    explicit StatsDb(const QVector<QPair<int, QString>> &fields = {})
        : db(nullptr, &settings, false)
    {
        db.clearDoc();
        for (const auto &field : fields)
            addField(field.first, field.second);
    }

    DF::sdtype &addField(int type, const QString &id, const QStringList &values = {})
    {
        DF::sdtype def;
        def.type = type;
        def.id = id;
        def.title = id;
        for (const QString &v : values)
            def.values.append(v);
        db.doc.docHeader.append(def);
        return db.doc.docHeader.last();
    }

    DF::slinedata *addItem()
    {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

    int index(const QString &id) const { return db.indexByFieldID(id); }

    // Stores text in field id by the field's type: a number for Number,
    // Integer and Rating, "h:m:s" for Time, tag numbers joined by ","
    // for Tags, the text itself for the text types.
    void set(DF::slinedata *item, const QString &id, const QString &text)
    {
        const int i = index(id);
        const auto t = DF::EntryTypes(db.doc.docHeader.at(i).type);
        switch (t) {
        case DF::TypeNumber:
            item->setDoubleValue(i, text.toDouble(), id);
            break;
        case DF::TypeInteger:
        case DF::TypeRating:
        case DF::TypeDate:
            item->setIntValue(i, text.toInt(), t, id);
            break;
        case DF::TypeTime: {
            const QStringList p = text.split(QLatin1Char(':'));
            item->setIntValue(
                i, (p.value(0).toInt() << 16) | (p.value(1).toInt() << 8) | p.value(2).toInt(), t,
                id);
            break;
        }
        case DF::TypeTags: {
            QList<int> tags;
            for (const QString &n : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
                tags.append(n.toInt());
            item->setListIntValue(i, tags, id);
            break;
        }
        default:
            item->setStringValue(i, text, t, id);
            break;
        }
    }

    // An item with the given values, identifier to text.
    DF::slinedata *addItem(const QVector<QPair<QString, QString>> &values)
    {
        DF::slinedata *item = addItem();
        for (const auto &v : values)
            set(item, v.first, v.second);
        return item;
    }

    TestSupport::KnHome home;
    CAppSettings settings;
    DF db;
};

// A statistics script that reads the database while events are served: it
// reads the column n, runs on for a while, then reads the column m, and
// reports what it read with the item count. Over a database of twelve items
// with n = j and m = 10 j (fill) it gives result, when it read that one
// database throughout.
namespace HeldRun {

inline void fill(StatsDb &f)
{
    f.addField(CDataFile::TypeNumber, QStringLiteral("n"));
    f.addField(CDataFile::TypeNumber, QStringLiteral("m"));
    for (int j = 0; j < 12; ++j)
        f.addItem({ { "n", QString::number(j) }, { "m", QString::number(10 * j) } });
}

inline QString script()
{
    return QStringLiteral("var s = 0, i;"
                          "for (i = 0; i < db_total; ++i) s += DB.getItemNumber('n', i);"
                          "var t = Date.now(); while (Date.now() - t < 800) {}"
                          "for (i = 0; i < db_total; ++i) s += DB.getItemNumber('m', i);"
                          "DB.outRes(s + 1000 * db_total);");
}

constexpr double result = 66 + 660 + 12000;

// Writes a database of three other items to path.
inline bool writeOther(const QString &path)
{
    StatsDb other;
    other.addField(CDataFile::TypeNumber, QStringLiteral("n"));
    other.addField(CDataFile::TypeNumber, QStringLiteral("m"));
    for (int j = 0; j < 3; ++j)
        other.addItem({ { "n", QStringLiteral("100") }, { "m", QStringLiteral("1000") } });
    return other.db.saveToFile(path, false, true);
}

} // namespace HeldRun
