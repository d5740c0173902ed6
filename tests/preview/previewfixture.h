#pragma once

// A database for the preview tests: one field of each kind the preview
// shows, records filled by the tests, a layout placing every field in the
// centre region, and an image store in a folder whose name holds a blank,
// an apostrophe, a double quote, "#" and "%".

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "testsupport.h"

#include <QDir>
#include <QFont>

#include <memory>

using DF = CDataFile;

struct PreviewFixture
{
    std::unique_ptr<TestSupport::KnHome> home;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> db;

    // Field identifiers in definition order.
    static QStringList ids()
    {
        return { QStringLiteral("title"),   QStringLiteral("notes"),   QStringLiteral("price"),
                 QStringLiteral("date"),    QStringLiteral("country"), QStringLiteral("state"),
                 QStringLiteral("tags"),    QStringLiteral("rating"),  QStringLiteral("pics"),
                 QStringLiteral("formula"), QStringLiteral("12"),      QStringLiteral("123"),
                 QStringLiteral("icon") };
    }
    static QVector<int> types()
    {
        return { DF::TypeString,    DF::TypeText,          DF::TypeNumber, DF::TypeDate,
                 DF::TypeCategory,  DF::TypeFixedCategory, DF::TypeTags,   DF::TypeRating,
                 DF::TypeImageList, DF::TypeFormula,       DF::TypeString, DF::TypeString,
                 DF::TypeIcon };
    }

    // The database file's folder: "<home>/John's #1 100% "db"".
    QString dbFolder() const { return home->path() + QStringLiteral("/John's #1 100% \"db\""); }

    bool open()
    {
        home = std::make_unique<TestSupport::KnHome>();
        if (!home->isValid())
            return false;
        settings = std::make_unique<CAppSettings>();
        storage = std::make_unique<CStorage>(nullptr, CStorageSettings());
        db = std::make_unique<CDataFile>(storage.get(), settings.get(), false);
        QDir().mkpath(dbFolder() + QStringLiteral("/coins/custom-files"));
        QDir().mkpath(dbFolder() + QStringLiteral("/coins/cache"));
        db->cFilePath = dbFolder();
        db->cFileName = QStringLiteral("coins.skn");
        storage->getSettings()->setDocFolder(dbFolder() + QStringLiteral("/coins/"));
        storage->getSettings()->setCacheFolder(dbFolder() + QStringLiteral("/coins/cache/"));
        const QStringList names = ids();
        const QVector<int> kinds = types();
        for (int i = 0; i < names.size(); ++i) {
            DF::sdtype def;
            def.type = kinds.at(i);
            def.id = names.at(i);
            def.title = QStringLiteral("T_") + names.at(i);
            db->doc.docHeader.append(def);
        }
        db->doc.docHeader[6].values
            = { QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue") };
        db->doc.dateFormat = QStringLiteral("dd/MM/yyyy");
        // The database made its template record already; a second one in
        // its place would never be freed.
        if (!db->doc.defLine)
            db->doc.defLine = new DF::slinedata;
        db->construcDataLine(db->doc.defLine);
        return true;
    }

    DF::slinedata *addRecord()
    {
        auto *record = new DF::slinedata;
        db->construcDataLine(record);
        if (!db->doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

    int field(const QString &id) const { return db->indexByFieldID(id); }

    void setString(DF::slinedata *r, const QString &id, const QString &text)
    {
        const int i = field(id);
        const auto t = DF::EntryTypes(db->doc.docHeader.at(i).type);
        r->setStringValue(i, text, t, id);
        r->setTextValueNoModified(i, text, t, id);
    }

    // An entry of the layout: title and value shown, plain fonts.
    static DF::layoutField entry(const QString &id, int region = 0)
    {
        DF::layoutField e;
        e.region = region;
        e.fieldId = id;
        e.titleColor = QColor(Qt::black);
        e.valueColor = QColor(Qt::black);
        e.titleFont = QFont(QStringLiteral("Arial"), 10);
        e.valueFont = QFont(QStringLiteral("Arial"), 10);
        e.titleVisible = true;
        e.valueVisible = true;
        e.separator = QStringLiteral("none");
        e.align = QStringLiteral("left");
        e.alignNameImage = QStringLiteral("hide");
        return e;
    }

    // A layout with every field of ids in the centre region.
    static DF::layoutType layout(const QString &name, const QStringList &fieldIds,
                                 const QString &style = QStringLiteral("default"))
    {
        DF::layoutType l;
        l.name = name;
        l.templateName = style;
        for (const QString &id : fieldIds)
            l.fields.append(entry(id));
        return l;
    }

    // Puts layouts into the database's layout strings and parsed list.
    void setLayouts(const QList<DF::layoutType> &layouts)
    {
        DF::saveLayTemplList(db.get(), &layouts);
        qDeleteAll(db->layouts);
        db->layouts.clear();
        for (const DF::layoutType &l : layouts)
            db->layouts.append(new DF::layoutType(l));
    }

    void close()
    {
        db.reset();
        storage.reset();
        settings.reset();
        home.reset();
    }
};
