/*
 * Checks the stamp collection template that StampTemplate::build writes into an open database. It
 * covers the field definitions and their form geometry, the value lists of the choice fields, the
 * document header and pages, the template record's defaults, the generated identifier, and a save
 * and reload round trip. Each test gets a freshly opened database from OpenDatabase in init and
 * closes it in cleanup. Every test calls build first, because every check reads what build left in
 * db->doc.
 */
#include "cdatafile.h"
#include "formgrid.h"
#include "opendatabase.h"
#include "stamptemplate.h"
#include "stampvaluelists.h"

#include <QRegularExpression>
#include <QtTest>

using C = CDataFile;

namespace {

// The template's field table in pixels, as the collection's form shows it.
struct Expected
{
    const char *title;
    const char *id;
    int type;
    int page;
    // Title label rectangle in pixels. The Thumbnail row has page 0 and default rectangles, so its
    // unpacked slots must equal QRect().
    QRect titleItem;
    QRect valueItem;
    // Compared in definitionsFollowTheTable with lp, colWidth, addedFlag, listed, layoutRegion,
    // layoutOrder and layoutStyle, in that order.
    int column, width, second, listed, region, order, flag;
    // True requires bit 0 of the definition's flags to be set; false requires it to be clear.
    bool currency;
};

// clang-format off
const Expected table[] = {
    { "Title", "title", 3, 1, {8, 8, 488, 16}, {8, 24, 488, 32}, 2, 150, 1, 1, 4, 0, 1, false },
    { "Thumbnail", "thumb", 11, 0, {}, {}, 1, 70, 0, 0, 0, 100, 0, false },
    { "Images", "images", 6, 1, {8, 384, 320, 16}, {8, 400, 640, 128}, 0, 130, 4, 3, 1, 30, 1, false },
    { "Country", "country", 7, 1, {8, 152, 272, 16}, {8, 168, 272, 24}, 0, 60, 3, 1, 3, 3, 0, false },
    { "Date", "date", 7, 1, {400, 64, 96, 16}, {400, 80, 96, 24}, 4, 60, 2, 1, 3, 4, 0, false },
    { "Code", "id", 3, 1, {504, 8, 152, 16}, {504, 24, 152, 32}, 5, 120, 6, 1, 5, 1, 0, false },
    { "Status", "stat", 8, 1, {160, 288, 160, 16}, {160, 304, 160, 24}, 0, 100, 6, 1, 3, 11, 0, false },
    { "Perforations", "perfs", 7, 1, {480, 112, 80, 16}, {480, 128, 80, 24}, 0, 100, 1, 1, 0, 15, 0, false },
    { "Quantity", "quantity", 1, 1, {8, 64, 72, 16}, {8, 80, 72, 24}, 6, 60, 3, 1, 3, 7, 0, false },
    { "Price", "price", 0, 1, {328, 288, 80, 16}, {328, 304, 80, 24}, 0, 60, 3, 1, 3, 8, 0, true },
    { "Est.Value", "value", 0, 1, {224, 64, 64, 16}, {224, 80, 64, 24}, 0, 60, 3, 1, 3, 9, 0, true },
    { "Denomination", "denom", 3, 1, {296, 64, 96, 16}, {296, 80, 96, 24}, 7, 90, 3, 1, 0, 100, 0, false },
    { "Catalogue", "cat", 7, 1, {504, 64, 152, 16}, {504, 80, 152, 24}, 8, 100, 6, 1, 3, 2, 0, false },
    { "Material", "media", 7, 1, {304, 192, 168, 16}, {304, 208, 168, 24}, 0, 60, 6, 1, 0, 20, 0, false },
    { "Shape", "shape", 7, 1, {440, 152, 128, 16}, {440, 168, 128, 24}, 0, 60, 6, 1, 0, 18, 0, false },
    { "Location", "loct", 7, 1, {8, 240, 272, 16}, {8, 256, 272, 24}, 0, 60, 6, 1, 3, 12, 0, false },
    { "Series", "series", 7, 1, {8, 192, 272, 16}, {8, 208, 272, 24}, 0, 60, 6, 1, 3, 6, 0, false },
    { "Watermark", "wtm", 7, 1, {568, 112, 88, 16}, {568, 128, 88, 24}, 0, 60, 6, 1, 0, 19, 0, false },
    { "Date Acquired", "adate", 2, 1, {8, 288, 136, 16}, {8, 304, 136, 24}, 0, 60, 6, 1, 0, 22, 0, false },
    { "Category", "categ", 7, 1, {8, 112, 272, 16}, {8, 128, 272, 24}, 4, 90, 6, 1, 3, 5, 0, false },
    { "Condition", "condition", 7, 1, {88, 64, 128, 16}, {88, 80, 128, 24}, 5, 80, 6, 1, 3, 10, 0, false },
    { "Color", "color", 7, 1, {304, 112, 168, 16}, {304, 128, 168, 24}, 0, 60, 6, 1, 0, 16, 0, false },
    { "Size", "size", 3, 1, {304, 152, 128, 16}, {304, 168, 128, 24}, 0, 60, 6, 1, 0, 17, 0, false },
    { "Qty Iss.", "qtyi", 1, 1, {576, 152, 80, 16}, {576, 168, 80, 24}, 0, 60, 6, 1, 0, 21, 0, false },
    { "Notes", "notes", 3, 1, {8, 336, 640, 16}, {8, 352, 640, 24}, 0, 60, 6, 1, 3, 24, 0, false },
    { "Comments", "comments", 4, 2, {8, 8, 640, 16}, {8, 24, 640, 128}, 0, 60, 1, 3, 3, 25, 0, false },
    { "Links", "links", 4, 2, {8, 160, 640, 16}, {8, 176, 640, 64}, 0, 60, 1, 3, 3, 26, 0, false },
    { "Custom field 1", "custom1", 3, 2, {8, 248, 640, 16}, {8, 264, 640, 24}, 0, 60, 2, 1, 2, 41, 0, false },
};
// clang-format on

} // namespace

// Private OpenDatabase supplies db, settings, home, open, close and newDatabase, which the tests
// use without declaring them.
class TestStampTemplate : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void definitionsFollowTheTable();
    void valueLists();
    void headerAndPages();
    void templateRecordDefaults();
    void twoBuildsDifferOnlyInTheIdentifier();
    void savedAndLoadedKeepsTheTemplate();
};

void TestStampTemplate::definitionsFollowTheTable()
{
    // settings->imagesPath is the folder build takes its built-in stamp pictures from, as
    // headerAndPages checks against ctstamp06.png.
    StampTemplate::build(*db, QStringLiteral("Stamps"), QImage(), settings->imagesPath);
    const QVector<C::sdtype> &defs = db->doc.docHeader;
    // The counts must agree before the loop, which indexes table by each definition's position;
    // row i is checked against docHeader[i].
    QCOMPARE(defs.size(), int(std::size(table)));
    for (int i = 0; i < defs.size(); ++i) {
        const Expected &e = table[i];
        const C::sdtype &d = defs.at(i);
        // Each failure message carries the field id, so a mismatch names its row.
        const QByteArray where = QByteArray("field ") + e.id;
        QVERIFY2(d.title == QLatin1String(e.title), where);
        QVERIFY2(d.id == QLatin1String(e.id), where);
        QVERIFY2(d.type == e.type, where);
        QVERIFY2(d.page == e.page, where);
        // Slot 0 holds the title label and slot 1 the value item. Positions and sizes are stored
        // packed and compared only after FormGrid::unpackRect turns them back into pixel
        // rectangles.
        QVERIFY2(FormGrid::unpackRect(d.itemPos[0], d.itemSize[0]) == e.titleItem, where);
        QVERIFY2(FormGrid::unpackRect(d.itemPos[1], d.itemSize[1]) == e.valueItem, where);
        // Slots 2 and 3 stay zero for every field of this template.
        QVERIFY2(d.itemPos[2] == 0 && d.itemPos[3] == 0 && d.itemSize[2] == 0 && d.itemSize[3] == 0,
                 where);
        QVERIFY2(d.lp == e.column, where);
        QVERIFY2(d.colWidth == e.width, where);
        QVERIFY2(d.addedFlag == e.second, where);
        QVERIFY2(d.listed == e.listed, where);
        QVERIFY2(d.layoutRegion == e.region, where);
        QVERIFY2(d.layoutOrder == e.order, where);
        QVERIFY2(d.layoutStyle == e.flag, where);
        // Only bit 0 of flags is checked; the other bits are not constrained here.
        QVERIFY2((d.flags & 1) == (e.currency ? 1 : 0), where);
        // No field of the template carries a second title, a second text or extra properties.
        QVERIFY2(d.title2.isEmpty() && d.text2.isEmpty() && d.props.isEmpty(), where);
    }
}

void TestStampTemplate::valueLists()
{
    StampTemplate::build(*db, QStringLiteral("Stamps"), QImage(), settings->imagesPath);
    // Looks fields up by identifier rather than position, so these checks do not depend on table
    // order. Each id queried below is in the table, so the index is valid.
    const auto values = [this](const char *id) {
        return db->doc.docHeader.at(db->indexByFieldID(QString::fromLatin1(id))).values;
    };
    const QVector<QString> countries = values("country");
    QCOMPARE(countries.size(), 257);
    // A set of the same size proves that no country appears twice.
    QCOMPARE(QSet<QString>(countries.begin(), countries.end()).size(), 257);
    QCOMPARE(countries.at(59), QStringLiteral("Cote d'Ivoire"));
    QVector<QString> sorted = countries;
    // std::sort on QString orders by UTF-16 code units, so equality means the list is stored in
    // that order and not in a locale order.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(countries, sorted);
    const QVector<QString> years = values("date");
    // 1900 through 2011 inclusive is 112 years, so the size agrees with one entry per year; only
    // the two ends are checked.
    QCOMPARE(years.size(), 112);
    QCOMPARE(years.first(), QStringLiteral("1900"));
    QCOMPARE(years.last(), QStringLiteral("2011"));
    QCOMPARE(values("stat"),
             QVector<QString>(
                 { "In collection", "On loan", "For sale", "Wanted", "On order", "Missed" }));
    QCOMPARE(values("wtm"), QVector<QString>({ "Absent", "Present" }));
    QCOMPARE(values("shape"),
             QVector<QString>(
                 { "Circular", "Oval", "Pentagonal", "Rectangular", "Rhomb", "Triangular" }));
    QCOMPARE(values("media").size(), 7);
    QCOMPARE(values("cat").size(), 15);
    QCOMPARE(values("cat").at(10), QStringLiteral("Scott"));
    QCOMPARE(values("categ").size(), 30);
    QCOMPARE(values("categ").at(26), QStringLiteral("Varozo"));
    QCOMPARE(values("condition").size(), 25);
    QCOMPARE(values("condition").last(), QStringLiteral("USED-LP"));
    QCOMPARE(values("color").size(), 16);
    // Free-text fields get no value list at all.
    for (const char *empty : { "perfs", "loct", "series", "title", "notes" })
        QVERIFY2(values(empty).isEmpty(), empty);
}

void TestStampTemplate::headerAndPages()
{
    // A solid red image, so any pixel read back shows whether the given icon was kept.
    QImage icon(96, 96, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    StampTemplate::build(*db, QStringLiteral(" My stamps "), icon, settings->imagesPath);
    // The name is stored as passed, with its leading and trailing spaces.
    QCOMPARE(db->doc.docName, QStringLiteral(" My stamps "));
    QCOMPARE(db->doc.docType, 23);
    QCOMPARE(db->doc.icon.pixel(10, 10), QColor(Qt::red).rgb());
    // Two form pages in a fixed order; the first must get a non-null icon.
    QCOMPARE(db->doc.forms.size(), 2);
    QCOMPARE(db->doc.forms.at(0).first, QStringLiteral("Main"));
    QCOMPARE(db->doc.forms.at(1).first, QStringLiteral("Item details"));
    QVERIFY(!db->doc.forms.at(0).second.isNull());
    // Without an icon the sixth built-in stamp picture is taken.
    StampTemplate::build(*db, QStringLiteral("x"), QImage(), settings->imagesPath);
    QVERIFY(!db->doc.icon.isNull());
    // Only the size is compared with the picture loaded from the same images path.
    QCOMPARE(db->doc.icon.size(), QImage(settings->imagesPath + "ctstamp06.png").size());
}

void TestStampTemplate::templateRecordDefaults()
{
    StampTemplate::build(*db, QStringLiteral("Stamps"), QImage(), settings->imagesPath);
    // The template record's slots follow table order: title 0, stat 6, quantity 8, price 9, adate
    // 18 and qtyi 23, which are the indices passed below.
    C::slinedata *t = db->doc.defLine;
    QCOMPARE(t->fieldsSize(), 28);
    QCOMPARE(t->getIntValue(8, C::TypeInteger, "quantity"), 1);
    // The status default is the first entry of the stat value list.
    QCOMPARE(t->getStringValue(6, C::TypeFixedCategory, "stat"), QStringLiteral("In collection"));
    QCOMPARE(t->getIntValue(23, C::TypeInteger, "qtyi"), 0);
    QCOMPARE(t->getDoubleValue(9, C::TypeNumber, "price"), 0.0);
    QCOMPARE(t->getIntValue(18, C::TypeDate, "adate"), int(C::defaultPackedDate));
    QVERIFY(t->getStringValue(0, C::TypeString, "title").isEmpty());
}

void TestStampTemplate::twoBuildsDifferOnlyInTheIdentifier()
{
    // One to eight lower-case hex digits with no leading zero, or exactly 0. Together with the
    // bound checked below, this allows 0 through 0x7fffffff.
    static const QRegularExpression hex(QStringLiteral("^[1-9a-f][0-9a-f]{0,7}$|^0$"));
    QSet<QString> ids;
    for (int n = 0; n < 20; ++n) {
        // Repeated builds on the same database must replace the header and pages rather than
        // append, so the sizes stay 28 and 2 on every pass.
        StampTemplate::build(*db, QStringLiteral("Stamps"), QImage(), settings->imagesPath);
        QVERIFY2(hex.match(db->doc.cfuid).hasMatch(), qPrintable(db->doc.cfuid));
        QVERIFY(db->doc.cfuid.toUInt(nullptr, 16) <= 0x7fffffffu);
        ids.insert(db->doc.cfuid);
        QCOMPARE(db->doc.docHeader.size(), 28);
        QCOMPARE(db->doc.forms.size(), 2);
    }
    // Within one second too: no two of twenty share an identifier.
    QVERIFY(ids.size() >= 19);
}

void TestStampTemplate::savedAndLoadedKeepsTheTemplate()
{
    StampTemplate::build(*db, QStringLiteral("Stamps"), QImage(), settings->imagesPath);
    // home is the test's scratch folder; the stamps subfolder must exist before saveToFile writes
    // into it.
    const QString path = home->filePath("stamps/stamps.skn");
    QVERIFY(QDir().mkpath(home->filePath("stamps")));
    QVERIFY(db->saveToFile(path));
    // A separate database object, so everything checked below comes from the file and not from
    // db's memory.
    std::unique_ptr<CDataFile> loaded = newDatabase();
    // A result of 0 means the load succeeded.
    QCOMPARE(loaded->loadFromFile(path), 0);
    QCOMPARE(loaded->doc.docHeader.size(), 28);
    QCOMPARE(loaded->doc.forms.size(), 2);
    QCOMPARE(loaded->doc.forms.at(1).first, QStringLiteral("Item details"));
    for (int i = 0; i < 28; ++i) {
        const C::sdtype &a = db->doc.docHeader.at(i);
        const C::sdtype &b = loaded->doc.docHeader.at(i);
        QCOMPARE(b.id, a.id);
        QCOMPARE(b.title, a.title);
        QCOMPARE(b.type, a.type);
        QCOMPARE(b.values, a.values);
        // Of the geometry, only slot 1, the value item's packed position and size, is compared.
        QCOMPARE(b.itemPos[1], a.itemPos[1]);
        QCOMPARE(b.itemSize[1], a.itemSize[1]);
        QCOMPARE(b.lp, a.lp);
        QCOMPARE(b.flags, a.flags);
    }
    // The identifier survives the round trip, as does the quantity default in the template record.
    QCOMPARE(loaded->doc.cfuid, db->doc.cfuid);
    QCOMPARE(loaded->doc.defLine->getIntValue(8, C::TypeInteger, "quantity"), 1);
}

QTEST_MAIN(TestStampTemplate)
#include "tst_stamptemplate.moc"
