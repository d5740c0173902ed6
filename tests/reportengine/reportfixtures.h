/*
 * Builds a throwaway open database for the report tests: a temporary home, settings, an image
 * store rooted in its Coins folder, and a data file with six header fields, two stored pictures
 * and two records. open() must succeed before record() or any member is used. It fills the members
 * in dependency order, and the destructor releases them in the reverse order, so the data file
 * goes before the storage and settings it was handed raw pointers to.
 */
#pragma once

// A small open database for the report tests: a field of each kind the
// report items read, two records and two pictures in the image store.

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>

#include <memory>

struct ReportFixture
{
    // Field positions of the fixture database.
    enum Field { Title = 0, Notes, Images, Icon, Code, Number, FieldCount };

    std::unique_ptr<TestSupport::KnHome> home;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> db;
    // Stays -1 until open() stores the ids the image store hands back for the red and blue
    // pictures.
    int pictureIds[2] = { -1, -1 };

    // Builds a header entry with only type, id and title set; every other member keeps sdtype's
    // default.
    static CDataFile::sdtype field(int type, const QString &id, const QString &title)
    {
        CDataFile::sdtype def;
        def.type = type;
        def.id = id;
        def.title = title;
        return def;
    }

    // The two pictures made with this differ in orientation as well as colour: red is 40x20 and
    // blue is 20x40.
    static QImage solid(int w, int h, QRgb colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // Returns false only when the temporary home is unusable; a record the item list refuses
    // aborts the whole run through qFatal instead.
    bool open()
    {
        home = std::make_unique<TestSupport::KnHome>();
        if (!home->isValid())
            return false;
        settings = std::make_unique<CAppSettings>();
        CStorageSettings storeSettings;
        const QString folder = home->filePath(QStringLiteral("Coins/"));
        QDir().mkpath(folder);
        storeSettings.setDocFolder(folder);
        storage = std::make_unique<CStorage>(nullptr, storeSettings);
        db = std::make_unique<CDataFile>(storage.get(), settings.get(), false);
        auto &h = db->doc.docHeader;
        // The append order must match the Field enum (Title 0 to Number 5), because the record
        // setters below address fields by these positions.
        h.append(field(CDataFile::TypeString, QStringLiteral("title"), QStringLiteral("Title")));
        h.append(field(CDataFile::TypeText, QStringLiteral("notes"), QStringLiteral("Notes")));
        h.append(
            field(CDataFile::TypeImageList, QStringLiteral("images"), QStringLiteral("Pictures")));
        h.append(field(CDataFile::TypeIcon, QStringLiteral("icon"), QStringLiteral("Icon")));
        h.append(field(CDataFile::TypeString, QStringLiteral("code"), QStringLiteral("Code")));
        h.append(field(CDataFile::TypeNumber, QStringLiteral("num"), QStringLiteral("Value")));
        db->doc.docName = QStringLiteral("Coins of Europe");
        db->doc.dateFormat = QStringLiteral("dd.MM.yyyy");
        db->doc.titleField = Title;

        const QImage red = solid(40, 20, qRgb(220, 20, 20));
        const QImage blue = solid(20, 40, qRgb(20, 20, 220));
        pictureIds[0] = storage->addImage(&red, QStringLiteral("red")).id;
        pictureIds[1] = storage->addImage(&blue, QStringLiteral("blue")).id;

        // The default line is cleared and rebuilt from the finished header with construcDataLine,
        // the same way as each record below.
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        for (int i = 0; i < 2; ++i) {
            auto *record = new CDataFile::slinedata;
            db->construcDataLine(record);
            record->setStringValue(Title, QStringLiteral("Denarius %1").arg(i + 1),
                                   CDataFile::TypeString, QStringLiteral("title"));
            record->setStringValue(Notes, QStringLiteral("A bird on the reverse"),
                                   CDataFile::TypeText, QStringLiteral("notes"));
            // The loop index becomes the last digit, so the two records get distinct codes ending
            // in 0 and 1.
            record->setStringValue(Code, QStringLiteral("400638133393%1").arg(i),
                                   CDataFile::TypeString, QStringLiteral("code"));
            record->setDoubleValue(Number, 12.5 + i, QStringLiteral("num"));
            // Only the first record gets the two pictures; the second keeps Images and Icon as
            // constructed, which covers the empty case.
            if (i == 0)
                record->setListIdNameImg(Images,
                                         { idNameImg(pictureIds[0], QStringLiteral("red")),
                                           idNameImg(pictureIds[1], QStringLiteral("blue")) },
                                         QStringLiteral("images"));
            if (!db->doc.lines.append(record))
                qFatal("the fixture's item list refused a record");
        }
        return true;
    }

    // No range check beyond QList::at; after open() the valid indexes are 0 and 1.
    CDataFile::slinedata *record(int i) const { return db->doc.lines.at(i); }

    ~ReportFixture()
    {
        db.reset();
        storage.reset();
        settings.reset();
        home.reset();
    }
};
