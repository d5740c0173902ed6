/*
 * generate() turns a fixed seed into items, and fillDatabase() adds a header field per BenchField
 * entry through addField(), then writes one record per item. Each record writes its values by
 * column index, so the column indexes must follow the order of the header fields: the plain fields
 * first, then the extra ones.
 */
#pragma once

// The benchmarks' realistic collection: generated items with texts, numbers,
// dates, categories, tags, picture references, authors and locations, the
// same for every run (fixed seed), and the database made of them: a field of
// every type, a Formula reading two numbers and an Icon.

#include "cdatafile.h"
#include "idnameimg.h"

#include <QImage>

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

namespace RealisticCollection {

// Items pick from these lists with random.bounded(size), so adding or removing an entry changes
// the values of every item.
const QStringList kCountries
    = { QStringLiteral("France"),     QStringLiteral("Deutschland"),   QStringLiteral("España"),
        QStringLiteral("Österreich"), QStringLiteral("Italia"),        QStringLiteral("Polska"),
        QStringLiteral("Sverige"),    QStringLiteral("United Kingdom") };
// Also the allowed values of the FixedCategory field, so the field accepts every condition an item
// gets.
const QStringList kConditions = { QStringLiteral("Mint"), QStringLiteral("Used"),
                                  QStringLiteral("Hinged"), QStringLiteral("Damaged") };
const QStringList kWords
    = { QStringLiteral("definitive"),  QStringLiteral("airmail"),   QStringLiteral("überdruck"),
        QStringLiteral("perforation"), QStringLiteral("watermark"), QStringLiteral("coil"),
        QStringLiteral("block"),       QStringLiteral("souvenir"),  QStringLiteral("Jönköping"),
        QStringLiteral("1st issue") };
// Also the allowed values of the Tags field. Items hold indexes into this list drawn with
// bounded(12), so it must keep at least twelve entries.
const QStringList kTopics
    = { QStringLiteral("Birds"),   QStringLiteral("Ships"),   QStringLiteral("Trains"),
        QStringLiteral("Flowers"), QStringLiteral("Royalty"), QStringLiteral("Sport"),
        QStringLiteral("Maps"),    QStringLiteral("Art"),     QStringLiteral("Space"),
        QStringLiteral("Fauna"),   QStringLiteral("Music"),   QStringLiteral("Aviation") };
const QStringList kPeople
    = { QStringLiteral("Anna Berg"),   QStringLiteral("Jan Nowak"), QStringLiteral("Luis Ortega"),
        QStringLiteral("Marie Curie"), QStringLiteral("Otto Lind"), QStringLiteral("Zoé Martin") };

// One generated item, kept so that the SQLite reference holds the same data.
struct Item
{
    QString title, ident, country, series, condition, notes;
    // date and time hold packed numbers; see how generate() builds them. twelve is always -1.
    qint32 date = 0, quantity = 0, rating = 0, twelve = 0, time = 0;
    double price = 0, value = 0, latitude = 0, longitude = 0;
    QList<int> topics;
    QList<idNameImg> images;
    QList<QString> authors;
    qint32 iconId = 0;
    qint64 iconUid = 0;
};

inline QString words(QRandomGenerator &random, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << kWords.at(random.bounded(kWords.size()));
    return parts.join(QLatin1Char(' '));
}

// A catalogue code of 8 to 20 characters: "MI-48213", sometimes with a
// suffix ("MI-48213-B7K2").
inline QString identifier(QRandomGenerator &random)
{
    // sizeof counts the terminating null, which the minus one below keeps from ever being picked.
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
    QString code = QStringLiteral("MI-%1").arg(random.bounded(100000), 5, 10, QLatin1Char('0'));
    // Values 0 and 1 add no suffix, and any larger n adds a dash and n - 1 characters. For
    // example, 5 gives "MI-48213-B7K2" (13 characters), and 12 gives the longest code, 20
    // characters.
    const int suffix = random.bounded(13);
    if (suffix > 1) {
        code += QLatin1Char('-');
        for (int i = 1; i < suffix; ++i)
            code += QLatin1Char(kChars[random.bounded(int(sizeof kChars) - 1)]);
    }
    return code;
}

// distinct: every picture reference its own picture instead of 1.5 per item
// shared among the items.
inline QVector<Item> generate(int count, int pictures, bool distinct = false)
{
    int nextPicture = 1;
    // The seed is fixed so that every run makes the same items. The order of the draws below is
    // part of the data: a new draw anywhere shifts every later item.
    QRandomGenerator random(535);
    QVector<Item> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Item item;
        item.title = QStringLiteral("%1 %2").arg(words(random, 3)).arg(i);
        item.ident = identifier(random);
        item.country = kCountries.at(random.bounded(kCountries.size()));
        item.series = words(random, 2);
        item.condition = kConditions.at(random.bounded(kConditions.size()));
        // One item in three, on average, gets notes of 5 to 34 words.
        if (random.bounded(3) == 0)
            item.notes = words(random, 5 + random.bounded(30));
        // Year 1840 to 2019 in bits 16 and up, month in bits 8 to 15, day in the low byte. For
        // example, 15 March 1900 is (1900 << 16) | (3 << 8) | 15. Days stop at 28, so every month
        // is valid.
        item.date = ((1840 + random.bounded(180)) << 16) | ((1 + random.bounded(12)) << 8)
            | (1 + random.bounded(28));
        item.quantity = random.bounded(20);
        item.rating = random.bounded(6);
        // Prices and values run from 0.00 to 999.99 in steps of one hundredth.
        item.price = random.bounded(100000) / 100.0;
        item.value = random.bounded(100000) / 100.0;
        // Zero to three topics; the same topic can come twice.
        for (int t = random.bounded(4); t > 0; --t)
            item.topics << random.bounded(12);
        // 1.5 pictures per item, shared among the items.
        for (int p = 1 + (i % 2); p > 0; --p) {
            // With distinct, the ids run 1, 2, 3… across all items and pictures is unused.
            // Otherwise ids repeat within 1 to pictures. Even items get one picture and odd items
            // two.
            const int id = distinct ? nextPicture++ : 1 + random.bounded(pictures);
            item.images << idNameImg(id, QStringLiteral("scan %1").arg(id));
        }
        // The list is never empty, because the loop above runs at least once, so first() always
        // has an element.
        item.iconId = item.images.first().id;
        // Adding i gives each item its own icon uid.
        item.iconUid = 1700000000000LL + i;
        item.twelve = -1;
        for (int a = random.bounded(3); a > 0; --a)
            item.authors << kPeople.at(random.bounded(kPeople.size()));
        // In thousandths: latitude from -90 to 89.999, longitude from -180 to 179.999.
        item.latitude = random.bounded(180000) / 1000.0 - 90;
        item.longitude = random.bounded(360000) / 1000.0 - 180;
        // Hour in bits 16 and up, minute in bits 8 to 15, second in the low byte.
        item.time = (random.bounded(24) << 16) | (random.bounded(60) << 8) | random.bounded(60);
        items.append(item);
    }
    return items;
}

struct BenchField
{
    CDataFile::EntryTypes type;
    const char *id;
};

// The plain collection: no Formula, no Icon.
inline const BenchField kPlainFields[] = {
    { CDataFile::TypeString, "title" },
    { CDataFile::TypeString, "id" },
    { CDataFile::TypeCategory, "country" },
    { CDataFile::TypeDate, "date" },
    { CDataFile::TypeString, "series" },
    { CDataFile::TypeNumber, "price" },
    { CDataFile::TypeNumber, "value" },
    { CDataFile::TypeInteger, "quantity" },
    { CDataFile::TypeFixedCategory, "condition" },
    { CDataFile::TypeTags, "topics" },
    { CDataFile::TypeRating, "rating" },
    { CDataFile::TypeText, "notes" },
    { CDataFile::TypeImageList, "images" },
};

// The realistic collection: the plain fields and every other type.
inline const BenchField kExtraFields[] = {
    { CDataFile::TypeIcon, "icon" },         { CDataFile::TypeUnnamed, "twelve" },
    { CDataFile::TypeAuthors, "authors" },   { CDataFile::TypeFormula, "total" },
    { CDataFile::TypeLocation, "location" }, { CDataFile::TypeTime, "time" },
};

// Stored as the only value of the Formula field's definition and, in every record, as that
// column's formula.
inline const char kFormula[] = "f_price + f_value";

inline void addField(CDataFile &db, CDataFile::EntryTypes type, const char *id)
{
    // The id doubles as the title. Each field is listed, and appending puts fields in the header
    // in call order.
    CDataFile::sdtype def;
    def.type = type;
    def.id = QString::fromLatin1(id);
    def.title = def.id;
    def.listed = 1;
    if (type == CDataFile::TypeFormula)
        def.values << QString::fromLatin1(kFormula);
    if (type == CDataFile::TypeFixedCategory)
        def.values = kConditions.toVector();
    if (type == CDataFile::TypeTags)
        def.values = kTopics.toVector();
    db.doc.docHeader.append(def);
}

// The database of the items: the plain fields (no Formula, no Icon) or, with
// realistic, a field of every type.
inline void fillDatabase(CDataFile &db, const QVector<Item> &items, bool realistic)
{
    db.doc.docName = QStringLiteral("Benchmark collection");
    db.doc.cfuid = QStringLiteral("bench01");
    db.doc.icon = QImage(32, 32, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    // Plain fields take columns 0 to 12 and extra fields 13 to 18. The setters below hard-code
    // these indexes, so reordering either array misplaces values.
    for (const BenchField &field : kPlainFields)
        addField(db, field.type, field.id);
    if (realistic) {
        for (const BenchField &field : kExtraFields)
            addField(db, field.type, field.id);
    }
    // Run once the header holds every field, as it is for each record below.
    db.construcDataLine(db.doc.defLine);
    const QString formula = QString::fromLatin1(kFormula);
    for (const Item &item : items) {
        auto *r = new CDataFile::slinedata;
        db.construcDataLine(r);
        r->uid = db.doc.nextId;
        r->setStringValue(0, item.title, CDataFile::TypeString, QStringLiteral("title"));
        r->setStringValue(1, item.ident, CDataFile::TypeString, QStringLiteral("id"));
        r->setStringValue(2, item.country, CDataFile::TypeCategory, QStringLiteral("country"));
        r->setIntValue(3, item.date, CDataFile::TypeDate, QStringLiteral("date"));
        r->setStringValue(4, item.series, CDataFile::TypeString, QStringLiteral("series"));
        r->setDoubleValue(5, item.price, QStringLiteral("price"));
        r->setDoubleValue(6, item.value, QStringLiteral("value"));
        r->setIntValue(7, item.quantity, CDataFile::TypeInteger, QStringLiteral("quantity"));
        r->setStringValue(8, item.condition, CDataFile::TypeFixedCategory,
                          QStringLiteral("condition"));
        r->setListIntValue(9, item.topics, QStringLiteral("topics"));
        r->setIntValue(10, item.rating, CDataFile::TypeRating, QStringLiteral("rating"));
        r->setStringValue(11, item.notes, CDataFile::TypeText, QStringLiteral("notes"));
        r->setListIdNameImg(12, item.images, QStringLiteral("images"));
        // Only realistic records fill columns 13 to 18. Plain records stop at the images column,
        // 12.
        if (realistic) {
            r->setSdtIcon(13,
                          CDataFile::SDTIcon(item.iconId, item.iconUid, {}, QStringLiteral("icon")),
                          QStringLiteral("icon"));
            r->setIntValue(14, item.twelve, CDataFile::TypeUnnamed, QStringLiteral("twelve"));
            r->setListStringValue(15, item.authors, QStringLiteral("authors"));
            r->setFormulaValue(16, formula, QStringLiteral("total"));
            r->setSdtLocation(17, item.latitude, item.longitude, QStringLiteral("location"));
            r->setIntValue(18, item.time, CDataFile::TypeTime, QStringLiteral("time"));
        }
        // A refused record ends the run, so a benchmark never measures a collection smaller than
        // asked for.
        if (!db.doc.lines.append(r))
            qFatal("the fixture's item list refused a record");
    }
}

} // namespace RealisticCollection
