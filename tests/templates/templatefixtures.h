#pragma once

// Small databases for the template tests.

#include "cdatafile.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace TemplateFixtures {

inline CDataFile::sdtype field(int type, const QString &id, const QString &title = QString())
{
    CDataFile::sdtype def;
    def.type = type;
    def.id = id;
    def.title = title.isEmpty() ? id : title;
    def.page = 1;
    return def;
}

// A String field "title", then a Tags field "tags" with the given values
// and one item per id list; the template record carries defaultIds.
inline void fillTagsDatabase(CDataFile &db, const QStringList &values,
                             const QList<QList<int>> &items, const QList<int> &defaultIds = {})
{
    db.doc.docHeader.append(
        field(CDataFile::TypeString, QStringLiteral("title"), QStringLiteral("Title")));
    CDataFile::sdtype tags
        = field(CDataFile::TypeTags, QStringLiteral("tags"), QStringLiteral("Tags"));
    tags.listed = 1; // listed fields carry their values into the derived data
    for (const QString &value : values)
        tags.values.append(value);
    db.doc.docHeader.append(tags);
    db.setCFilePath(QStringLiteral("/nonexistent"));
    db.setCFileName(QStringLiteral("fixture.skn"));
    db.doc.icon = QImage(16, 16, QImage::Format_ARGB32);
    db.doc.icon.fill(Qt::gray);
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
    db.doc.defLine->setListIntValue(1, defaultIds, QStringLiteral("tags"));
    for (int i = 0; i < items.size(); ++i) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        record->setStringValue(0, QStringLiteral("item %1").arg(i), CDataFile::TypeString,
                               QStringLiteral("title"));
        record->setListIntValue(1, items.at(i), QStringLiteral("tags"));
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
    }
    db.genLocalData();
}

inline QList<QList<int>> itemIds(const CDataFile &db, int field = 1)
{
    QList<QList<int>> out;
    const QString id = db.doc.docHeader.at(field).id;
    for (CDataFile::slinedata *record : db.doc.lines)
        out.append(record->getListIntValue(field, CDataFile::TypeTags, id));
    return out;
}

// The Tags field's value names as the derived field data holds them.
inline QStringList derivedValues(const CDataFile &db, const QString &id = QStringLiteral("tags"))
{
    QStringList out;
    for (const CDataFile::snames &column : db.columns) {
        if (column.id == id) {
            for (const QString &value : column.values)
                out.append(value);
        }
    }
    return out;
}

inline QStringList valuesOf(const CDataFile &db, int field = 1)
{
    QStringList out;
    for (const QString &value : db.doc.docHeader.at(field).values)
        out.append(value);
    return out;
}

} // namespace TemplateFixtures
