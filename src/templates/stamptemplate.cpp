/*
 * Fills a database with the built-in stamp collection template. build empties it, then sets the
 * name, icon, two form pages and a new identifier. Each row of the static table becomes a field
 * definition, with its value list chosen by id through valuesOf. Last, the template record is
 * rebuilt and given Quantity 1 and the first status of its list.
 */
#include "stamptemplate.h"

#include "cdatafile.h"
#include "documentcommands.h"
#include "stampvaluelists.h"

#include <QIcon>

namespace StampTemplate {

namespace {

using C = CDataFile;

// One row of the template's field table.
struct Row
{
    const char *title;
    const char *id;
    // A raw type number, stored unchanged in def.type; value lists depend on id, not on this.
    int type;
    int page;
    // Copied into itemPos[0], itemPos[1], itemSize[0] and itemSize[1] in that order; the table's
    // values are passed on as they stand.
    qint32 titlePos, valuePos, titleSize, valueSize;
    // Stored as lp, colWidth, addedFlag, listed, layoutRegion, layoutOrder and layoutStyle
    // respectively.
    int column, width, second, listed, region, order, flag;
    // True only for Price and Est.Value; build turns it into flags 1.
    bool currency;
};

// clang-format off
const Row rows[] = {
    { "Title", "title", 3, 1, 0x0101, 0x0301, 0x023D, 0x043D, 2, 150, 1, 1, 4, 0, 1, false },
    { "Thumbnail", "thumb", 11, 0, 0, 0, 0, 0, 1, 70, 0, 0, 0, 100, 0, false },
    { "Images", "images", 6, 1, 0x3001, 0x3201, 0x0228, 0x1050, 0, 130, 4, 3, 1, 30, 1, false },
    { "Country", "country", 7, 1, 0x1301, 0x1501, 0x0222, 0x0322, 0, 60, 3, 1, 3, 3, 0, false },
    { "Date", "date", 7, 1, 0x0832, 0x0A32, 0x020C, 0x030C, 4, 60, 2, 1, 3, 4, 0, false },
    { "Code", "id", 3, 1, 0x013F, 0x033F, 0x0213, 0x0413, 5, 120, 6, 1, 5, 1, 0, false },
    { "Status", "stat", 8, 1, 0x2414, 0x2614, 0x0214, 0x0314, 0, 100, 6, 1, 3, 11, 0, false },
    { "Perforations", "perfs", 7, 1, 0x0E3C, 0x103C, 0x020A, 0x030A, 0, 100, 1, 1, 0, 15, 0, false },
    { "Quantity", "quantity", 1, 1, 0x0801, 0x0A01, 0x0209, 0x0309, 6, 60, 3, 1, 3, 7, 0, false },
    { "Price", "price", 0, 1, 0x2429, 0x2629, 0x020A, 0x030A, 0, 60, 3, 1, 3, 8, 0, true },
    { "Est.Value", "value", 0, 1, 0x081C, 0x0A1C, 0x0208, 0x0308, 0, 60, 3, 1, 3, 9, 0, true },
    { "Denomination", "denom", 3, 1, 0x0825, 0x0A25, 0x020C, 0x030C, 7, 90, 3, 1, 0, 100, 0, false },
    { "Catalogue", "cat", 7, 1, 0x083F, 0x0A3F, 0x0213, 0x0313, 8, 100, 6, 1, 3, 2, 0, false },
    { "Material", "media", 7, 1, 0x1826, 0x1A26, 0x0215, 0x0315, 0, 60, 6, 1, 0, 20, 0, false },
    { "Shape", "shape", 7, 1, 0x1337, 0x1537, 0x0210, 0x0310, 0, 60, 6, 1, 0, 18, 0, false },
    { "Location", "loct", 7, 1, 0x1E01, 0x2001, 0x0222, 0x0322, 0, 60, 6, 1, 3, 12, 0, false },
    { "Series", "series", 7, 1, 0x1801, 0x1A01, 0x0222, 0x0322, 0, 60, 6, 1, 3, 6, 0, false },
    { "Watermark", "wtm", 7, 1, 0x0E47, 0x1047, 0x020B, 0x030B, 0, 60, 6, 1, 0, 19, 0, false },
    { "Date Acquired", "adate", 2, 1, 0x2401, 0x2601, 0x0211, 0x0311, 0, 60, 6, 1, 0, 22, 0, false },
    { "Category", "categ", 7, 1, 0x0E01, 0x1001, 0x0222, 0x0322, 4, 90, 6, 1, 3, 5, 0, false },
    { "Condition", "condition", 7, 1, 0x080B, 0x0A0B, 0x0210, 0x0310, 5, 80, 6, 1, 3, 10, 0, false },
    { "Color", "color", 7, 1, 0x0E26, 0x1026, 0x0215, 0x0315, 0, 60, 6, 1, 0, 16, 0, false },
    { "Size", "size", 3, 1, 0x1326, 0x1526, 0x0210, 0x0310, 0, 60, 6, 1, 0, 17, 0, false },
    { "Qty Iss.", "qtyi", 1, 1, 0x1348, 0x1548, 0x020A, 0x030A, 0, 60, 6, 1, 0, 21, 0, false },
    { "Notes", "notes", 3, 1, 0x2A01, 0x2C01, 0x0250, 0x0350, 0, 60, 6, 1, 3, 24, 0, false },
    { "Comments", "comments", 4, 2, 0x0101, 0x0301, 0x0250, 0x1050, 0, 60, 1, 3, 3, 25, 0, false },
    { "Links", "links", 4, 2, 0x1401, 0x1601, 0x0250, 0x0850, 0, 60, 1, 3, 3, 26, 0, false },
    { "Custom field 1", "custom1", 3, 2, 0x1F01, 0x2101, 0x0250, 0x0350, 0, 60, 2, 1, 2, 41, 0, false },
};
// clang-format on

QVector<QString> valuesOf(const QString &id)
{
    using namespace StampValueLists;
    // Lists are picked by id, so the order of rows does not matter. Ids not tested here, such as
    // perfs, loct, series or notes, get an empty list.
    if (id == QLatin1String("country"))
        return countries();
    // This template's own span; the ready-made Date field of the field dialog uses 1840 to 2019.
    if (id == QLatin1String("date"))
        return years(1900, 2011);
    if (id == QLatin1String("stat"))
        return statuses(false);
    if (id == QLatin1String("cat"))
        return catalogues();
    if (id == QLatin1String("media"))
        return materials();
    if (id == QLatin1String("shape"))
        return shapes();
    if (id == QLatin1String("wtm"))
        return { QStringLiteral("Absent"), QStringLiteral("Present") };
    if (id == QLatin1String("categ"))
        return topics();
    if (id == QLatin1String("condition"))
        return conditions();
    if (id == QLatin1String("color"))
        return colours();
    return {};
}

} // namespace

bool build(CDataFile &db, const QString &collectionName, const QImage &icon,
           const QString &imageFolder)
{
    // Refused while the open database's formulas run: it stays as it is.
    if (!db.clearDoc())
        return false;
    db.doc.docName = collectionName;
    // A null icon loads the stamp picture from imageFolder. The folder and file name are joined by
    // plain concatenation, so imageFolder must end with its separator.
    db.doc.icon = icon.isNull() ? QImage(imageFolder + QStringLiteral("ctstamp06.png")) : icon;
    db.doc.forms.append(
        qMakePair(QStringLiteral("Main"), QIcon(imageFolder + QStringLiteral("grp1.png"))));
    db.doc.forms.append(
        qMakePair(QStringLiteral("Item details"), QIcon(imageFolder + QStringLiteral("grp2.png"))));
    db.doc.docType = 23;
    // Each call gives the built collection its own identifier, so collections made from this
    // template do not share one.
    db.doc.cfuid = DocumentCommands::newDatabaseId();
    for (const Row &row : rows) {
        C::sdtype def;
        def.type = row.type;
        def.title = QString::fromLatin1(row.title);
        def.id = QString::fromLatin1(row.id);
        def.values = valuesOf(def.id);
        def.lp = row.column;
        def.addedFlag = row.second;
        def.page = row.page;
        def.itemPos[0] = row.titlePos;
        def.itemPos[1] = row.valuePos;
        def.itemSize[0] = row.titleSize;
        def.itemSize[1] = row.valueSize;
        def.colWidth = row.width;
        def.listed = row.listed;
        def.layoutOrder = row.order;
        def.layoutRegion = row.region;
        def.layoutStyle = row.flag;
        def.flags = row.currency ? 1 : 0;
        // When clearDoc leaves docHeader empty, each field's index equals its row: Quantity is 8
        // and Status is 6.
        db.doc.docHeader.append(def);
    }
    // The template record is only filled when the database has one; without it, build still
    // succeeds.
    if (db.doc.defLine) {
        db.doc.defLine->clearFields();
        db.construcDataLine(db.doc.defLine);
        const int quantity = db.indexByFieldID(QStringLiteral("quantity"));
        // An index of 0 or below writes nothing.
        if (quantity > 0)
            db.doc.defLine->setIntValue(quantity, 1, C::TypeInteger, QStringLiteral("quantity"));
        const int status = db.indexByFieldID(QStringLiteral("stat"));
        if (status > 0)
            db.doc.defLine->setStringValue(status, db.doc.docHeader.at(status).values.value(0),
                                           C::TypeFixedCategory, QStringLiteral("stat"));
    }
    // true once the header is in place, whether or not a template record was filled.
    return true;
}

} // namespace StampTemplate
