#pragma once

// Small databases for the record-view tests: a header of chosen fields and
// helpers to add items. The database has a file name and a folder, so it is
// not empty and builds its column list.

#include "cdatafile.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ViewFixtures {

struct Field
{
    int type;
    QString id;
    QStringList values = {};
};

class Db
{
public:
    explicit Db(const QVector<Field> &fields)
        : db(nullptr, nullptr, false)
    {
        for (const Field &field : fields) {
            CDataFile::sdtype def;
            def.type = field.type;
            def.id = field.id;
            def.title = field.id.left(1).toUpper() + field.id.mid(1);
            def.values = field.values.toVector();
            def.listed = 1;
            db.doc.docHeader.append(def);
        }
        db.doc.titleField = index(QStringLiteral("title"));
        db.doc.dateFormat = QStringLiteral("MM/dd/yyyy");
        db.doc.icon = QImage(16, 16, QImage::Format_RGB32);
        db.doc.icon.fill(Qt::darkCyan);
        db.setCFileName(QStringLiteral("views.skn"));
        db.setCFilePath(QDir::tempPath());
        db.construcDataLine(db.doc.defLine);
        db.genLocalData();
    }

    int index(const QString &id) const { return db.indexByFieldID(id); }

    CDataFile::EntryTypes type(const QString &id) const
    {
        return CDataFile::EntryTypes(db.doc.docHeader.at(index(id)).type);
    }

    CDataFile::slinedata *add()
    {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

    // An item with a title and a text in a text-valued field (String,
    // Category, Fixed Category...).
    CDataFile::slinedata *add(const QString &title, const QString &field, const QString &text)
    {
        CDataFile::slinedata *record = add();
        setText(record, QStringLiteral("title"), title);
        setText(record, field, text);
        return record;
    }

    // An item with a title and tag ids in a Tags field.
    CDataFile::slinedata *addTagged(const QString &title, const QString &field,
                                    const QList<int> &tags)
    {
        CDataFile::slinedata *record = add();
        setText(record, QStringLiteral("title"), title);
        record->setListIntValue(index(field), tags, field);
        return record;
    }

    void setText(CDataFile::slinedata *record, const QString &field, const QString &text)
    {
        const int i = index(field);
        if (i < 0)
            return;
        record->setStringValue(i, text, type(field), field);
        record->setStringValueNoModified(i, text, type(field), field);
    }

    CDataFile db;
};

} // namespace ViewFixtures
