#pragma once

// Databases written to disk for the folder, backup and restore tests.

#include "cdatafile.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>

namespace DiskDatabase {

// Fields of the test databases, in definition order.
enum Field { TitleField = 0, ImagesField = 1, IconField = 2 };

inline void addHeader(CDataFile &db)
{
    const QList<QPair<int, QString>> fields
        = { { CDataFile::TypeString, QStringLiteral("title") },
            { CDataFile::TypeImageList, QStringLiteral("images") },
            { CDataFile::TypeIcon, QStringLiteral("icon") } };
    for (const auto &field : fields) {
        CDataFile::sdtype def;
        def.type = field.first;
        def.id = field.second;
        def.title = field.second;
        db.doc.docHeader.append(def);
    }
    CDataFile::freeFields(db.doc.defLine->getFields()); // clearFields does not free them
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

// Appends an item with the title and the picture ids in its Image List.
inline CDataFile::slinedata *addItem(CDataFile &db, const QString &title,
                                     const QList<int> &imageIds = {})
{
    auto *record = new CDataFile::slinedata;
    db.construcDataLine(record);
    record->setStringValue(TitleField, title, CDataFile::TypeString, QStringLiteral("title"));
    QList<idNameImg> refs;
    for (int id : imageIds)
        refs.append(idNameImg(id, QStringLiteral("pic%1").arg(id)));
    record->setListIdNameImg(ImagesField, refs, QStringLiteral("images"));
    if (!db.doc.lines.append(record))
        qFatal("the fixture's item list refused a record");
    return record;
}

// Saves db to path and makes it the open database of that file, as loading
// it would: the image store points at the image folder (created), and the
// file's folder and name are set.
inline bool saveAsOpen(CDataFile &db, const QString &path)
{
    if (!db.saveToFile(path, false, true))
        return false;
    const QFileInfo file(path);
    db.setCFilePath(file.absolutePath());
    db.setCFileName(file.fileName());
    return true;
}

// Writes a database file with the id and one item, without an image store.
inline bool writeDatabase(const QString &path, const QString &cfuid, const QString &title)
{
    CDataFile db(nullptr, nullptr, false);
    db.doc.cfuid = cfuid;
    db.doc.docName = title;
    addHeader(db);
    addItem(db, title);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return db.saveToFile(path, false, true);
}

// The picture file name of an id: "img" + 8 lower-case hex digits + ".jpg".
inline QString pictureName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

// Every path under folder (hidden entries included, links not followed),
// relative to it, with "/" after folders; sorted.
inline QStringList tree(const QString &folder)
{
    QStringList result;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            result.append(entry.fileName() + QLatin1Char('/'));
            for (const QString &inner : tree(entry.absoluteFilePath()))
                result.append(entry.fileName() + QLatin1Char('/') + inner);
        } else {
            result.append(entry.fileName());
        }
    }
    result.sort();
    return result;
}

} // namespace DiskDatabase
