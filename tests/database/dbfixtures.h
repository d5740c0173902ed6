/*
 * Builds an in-memory database holding one field of each type code, so the file tests can save it
 * and read it back. definition() derives every layout value from the type code, so each field
 * differs from the others. addEveryTypeHeader() appends the fields in everyTypeIds() order, which
 * makes each field's index equal to its type code. fillEveryType() then sets every record value by
 * that same index, and fillSampleDatabase() uses both to fill every stored part of the file.
 */
#pragma once

// A database of every field type for the file tests.

#include "cdatafile.h"
#include "charfolding.h"

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace DbFixtures {

// Field identifiers in definition order; one field per type code 0 to 16.
inline QStringList everyTypeIds()
{
    // Seventeen ids: position k is the id of type code k, and fillEveryType and fillSampleDatabase
    // address fields by these positions.
    return { QStringLiteral("num"),    QStringLiteral("int"),     QStringLiteral("date"),
             QStringLiteral("title"),  QStringLiteral("notes"),   QStringLiteral("none"),
             QStringLiteral("images"), QStringLiteral("cat"),     QStringLiteral("fixcat"),
             QStringLiteral("tags"),   QStringLiteral("rating"),  QStringLiteral("icon"),
             QStringLiteral("twelve"), QStringLiteral("authors"), QStringLiteral("formula"),
             QStringLiteral("loc"),    QStringLiteral("time") };
}

// Each value is a function of type, so a field read back in the wrong slot shows up. For example,
// type 3 ("title") gets lp 4, itemPos[0] 0x0105, colWidth 63, listed 1, layoutOrder 13,
// layoutRegion 3, layoutStyle 0 and colAlign 0.
inline CDataFile::sdtype definition(int type, const QString &id)
{
    CDataFile::sdtype def;
    def.type = type;
    def.id = id;
    def.title = id.toUpper();
    def.title2 = id;
    def.lp = type + 1;
    def.page = 1;
    def.itemPos[0] = 0x0102 + type;
    def.itemPos[1] = 0x0203;
    def.itemSize[0] = 0x0110;
    def.itemSize[1] = 0x0120;
    def.colWidth = 60 + type;
    def.listed = type % 2;
    def.layoutOrder = 10 + type;
    def.layoutRegion = type % 6;
    def.layoutStyle = type % 3;
    def.text2 = QStringLiteral("t2-") + id;
    def.colAlign = qint8(type % 3);
    def.props.insert(QStringLiteral("Title/Color"), QStringLiteral("#102030"));
    // Only the formula field and the two list-of-choices fields carry values; every other field
    // leaves def.values empty.
    if (type == CDataFile::TypeFormula)
        def.values << QStringLiteral("f_num * 2");
    if (type == CDataFile::TypeTags || type == CDataFile::TypeFixedCategory)
        def.values << QStringLiteral("Mint") << QStringLiteral("Used") << QStringLiteral("Mixed");
    return def;
}

// Appending by ascending type keeps the invariant that a field's header index equals its type
// code.
inline void addEveryTypeHeader(CDataFile &db)
{
    const QStringList ids = everyTypeIds();
    for (int type = 0; type < ids.size(); ++type)
        db.doc.docHeader.append(definition(type, ids.at(type)));
}

// Year in the high 16 bits, month and day one byte each: packedDate(2021, 3, 4) is 0x07E50304.
inline constexpr qint32 packedDate(int year, int month, int day)
{
    return (year << 16) | (month << 8) | day;
}

// Gives every value of a constructed record of the every-type header a
// distinct content; seed varies the values between records.
inline void fillEveryType(CDataFile::slinedata *r, int seed = 0)
{
    using C = CDataFile;
    // seed adds seconds and shifts several numbers, so records built with different seeds differ
    // in time, uid, num, int, title and twelve.
    r->time = QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30, 400), Qt::UTC).addSecs(seed);
    r->uid = 0x1122334455667788LL + seed;
    // The first argument is the header index, equal to the type code; index 5 ("none") is never
    // set and keeps whatever construcDataLine gave it.
    r->setDoubleValue(0, 12.5 + seed, QStringLiteral("num"));
    r->setIntValue(1, -7 - seed, C::TypeInteger, QStringLiteral("int"));
    r->setIntValue(2, packedDate(2021, 3, 4), C::TypeDate, QStringLiteral("date"));
    r->setStringValue(3, QStringLiteral("Café %1").arg(seed), C::TypeString,
                      QStringLiteral("title"));
    r->setStringValue(4, QStringLiteral("Naïve notes"), C::TypeText, QStringLiteral("notes"));
    r->setListIdNameImg(
        6, { idNameImg(7, QStringLiteral("front")), idNameImg(12, QStringLiteral("back")) },
        QStringLiteral("images"));
    r->setStringValue(7, QStringLiteral("Europe"), C::TypeCategory, QStringLiteral("cat"));
    r->setStringValue(8, QStringLiteral("Mint"), C::TypeFixedCategory, QStringLiteral("fixcat"));
    r->setListIntValue(9, { 0, 2 }, QStringLiteral("tags"));
    r->setIntValue(10, 4, C::TypeRating, QStringLiteral("rating"));
    r->setSdtIcon(11, C::SDTIcon(42, 99, {}, QStringLiteral("icon")), QStringLiteral("icon"));
    r->setIntValue(12, 5 + seed, C::TypeUnnamed, QStringLiteral("twelve"));
    r->setListStringValue(13, { QStringLiteral("Ann"), QStringLiteral("Bob") },
                          QStringLiteral("authors"));
    r->setSdtFormula(14,
                     C::SDTFormula(0.0, QString(), QStringLiteral("x"), QStringLiteral("f_num * 2"),
                                   3, QStringLiteral("reserved"), QStringLiteral("formula")),
                     QStringLiteral("formula"));
    r->setSdtLocation(15, 48.85, 2.35, QStringLiteral("loc"));
    // The time uses the same byte packing as packedDate: 12:30:15.
    r->setIntValue(16, (12 << 16) | (30 << 8) | 15, C::TypeTime, QStringLiteral("time"));
}

// Text as a database that ignores diacritics keeps it for searching: with its
// modified characters replaced.
inline QString folded(QString text)
{
    // text is taken by value, so the caller's string stays unchanged while the copy is replaced in
    // place.
    replaceModifiedCharacters(text);
    return text;
}

// A small image with some colour, for icons.
inline QImage smallImage(int side, QRgb color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    // One partly transparent corner pixel keeps the image from being a single flat colour and
    // exercises the alpha channel.
    image.setPixel(0, 0, qRgba(1, 2, 3, 200));
    return image;
}

// Fills every part of the file: header, settings, the every-type header with
// the template record and itemCount items, entry-form pages, filters with a
// nested condition and the grid settings. Form icons need a GUI application.
inline void fillSampleDatabase(CDataFile &db, int itemCount, bool withFormIcons)
{
    db.doc.docName = QStringLiteral("Sample collection");
    db.doc.cfuid = QStringLiteral("ab12cd34");
    db.doc.docType = 23;
    db.doc.icon = smallImage(8, qRgb(200, 30, 40));
    db.doc.statSettings = QStringList { QStringLiteral("pie[,]cat"), QStringLiteral("bar") };
    db.doc.cardSettings = QStringList { QStringLiteral("0"), QStringLiteral("a[,]b") };
    // The second card is built with an explicit length of 5, so its leading zero byte is part of
    // the data and not a terminator.
    db.doc.cards = QList<QByteArray> { QByteArray("card-one"), QByteArray("\x00\x01two", 5) };
    db.doc.props.insert(QStringLiteral("filterId"), QStringLiteral("2"));
    db.doc.props.insert(QStringLiteral("Geometry"), QStringLiteral("1#2#3#4"));
    db.doc.layoutTemplates = QStringList { QStringLiteral("Default&3|bold|title|0") };
    db.doc.curLayout = 0;
    db.doc.previewImages = 2;
    db.doc.statVersion = QStringLiteral("1");
    db.doc.maxImageSize = QSize(1600, 1600);
    db.maxImageSizeFlag = true;
    db.doc.previewQuality = 3;
    // Index 3 is the "title" string field of the every-type header.
    db.doc.titleField = 3;
    addEveryTypeHeader(db);
    QIcon icon;
    if (withFormIcons)
        icon = QIcon(QPixmap::fromImage(smallImage(6, qRgb(10, 200, 30))));
    // The first form's icon stays null unless withFormIcons is set; the second form's icon is
    // always null.
    db.doc.forms.append(qMakePair(QStringLiteral("Main"), icon));
    db.doc.forms.append(qMakePair(QStringLiteral("More"), QIcon()));

    CDataFile::freeFields(db.doc.defLine->getFields()); // clearFields does not free them

    db.doc.defLine->clearFields();
    // The template record is rebuilt only after the header exists, so its fields match the
    // seventeen definitions.
    db.construcDataLine(db.doc.defLine);
    db.doc.defLine->setStringValue(7, QStringLiteral("Default cat"), CDataFile::TypeCategory,
                                   QStringLiteral("cat"));
    for (int i = 0; i < itemCount; ++i) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        fillEveryType(record, i);
        // A refused record would leave the item count short, so the fixture aborts instead of
        // letting later checks fail obscurely.
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
    }
    // Formulas run only after every record is in the list, each with its own row index; the
    // template record follows with row 0.
    for (int i = 0; i < db.doc.lines.size(); ++i)
        db.calcFormula(db.doc.lines.at(i), i);
    db.calcFormula(db.doc.defLine, 0);

    CDataFile::FILTERS_OP first;
    first.join = 0;
    first.op = 1;
    first.fieldIndex = 3;
    first.value = QStringLiteral("Café");
    first.caseSensitive = true;
    CDataFile::FILTERS_OP second;
    second.join = 3;
    second.op = 5;
    second.fieldIndex = 0;
    second.value = QStringLiteral("12");
    second.caseSensitive = false;
    // The nested condition under the second one gives the filter block a sub-condition to encode.
    CDataFile::FILTERS_OP nested;
    nested.join = 1;
    nested.op = 2;
    nested.fieldIndex = 7;
    nested.value = QStringLiteral("Évora");
    nested.caseSensitive = true;
    second.subOps.append(nested);
    CDataFile::sFilter filter;
    filter.name = QStringLiteral("Cheap cafés");
    filter.ops << first << second;
    db.doc.filters.append(filter);
    // A filter with no conditions covers the empty-list case.
    CDataFile::sFilter empty;
    empty.name = QStringLiteral("Empty");
    db.doc.filters.append(empty);

    db.doc.gridRowHeight = 64;
    db.doc.curTempl = QStringLiteral("stamps");
    db.doc.numFormat = 1;
    db.doc.curPosition = 2;
    db.doc.curSymbol = QStringLiteral("EUR");
    db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    db.doc.gridSort = 0x10003;
    db.doc.catGroup = 2;
}

} // namespace DbFixtures
