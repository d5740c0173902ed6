/*
 * Tests CDataFile's preview-layout code: its static load and save of layout strings, its
 * conversion of old per-field settings, its synchronisation of layouts with the field definitions,
 * and its item-preview helpers. Each test gets a fresh object from init with a five-field header.
 * It puts stored strings into doc.layoutTemplates and calls the code under test. It then either
 * loads the strings back into layoutType values or compares the rewritten strings directly. A
 * stored layout is name&entries&template, with entries joined by '#' and each entry twelve
 * '|'-separated items; the older form has four items per entry.
 */
#include "cdatafile.h"

#include <QtTest>

// Preview layouts: their stored text form, the conversion of the per-field
// settings of older databases, the synchronisation with the record template
// and the item-preview settings.

using DF = CDataFile;

namespace {

// Builds a field definition carrying the old per-field layout settings (region, style word,
// order), which convertOldLaySet and the synchronisation read when they build or add entries.
DF::sdtype fieldDef(int type, const QString &id, int region = 0, qint32 style = 0, int order = 0)
{
    DF::sdtype def;
    def.type = type;
    def.id = id;
    def.layoutRegion = region;
    def.layoutStyle = style;
    def.layoutOrder = order;
    return def;
}

// title, year, an icon, country and a type-12 field.
QVector<DF::sdtype> standardHeader()
{
    // Field numbers in stored entries index this list, so 0 is title, 1 year, 2 icon, 3 country
    // and 4 u12. The tests expect only title, year and country to appear in layouts, so a
    // synchronised layout has three entries, with country's region 3 and order 4 taken from here.
    return { fieldDef(DF::TypeString, QStringLiteral("title"), 4, 0, 1),
             fieldDef(DF::TypeInteger, QStringLiteral("year"), 0, 0, 2),
             fieldDef(DF::TypeIcon, QStringLiteral("icon"), 1, 0, 3),
             fieldDef(DF::TypeCategory, QStringLiteral("country"), 3, 0, 4),
             fieldDef(DF::TypeUnnamed, QStringLiteral("u12"), 0, 0, 5) };
}

// Returns the QFont text form that stored entries carry, so expected strings match whatever
// QFont::toString produces where the tests run.
QString fontText(const QString &family, int points, bool bold = false)
{
    QFont font;
    font.setFamily(family);
    font.setPointSize(points);
    // Weight 75 is what loadReadsEveryMember reads back from the title font of compactLayout.
    if (bold)
        font.setWeight(75);
    return font.toString();
}

// One stored entry in the current form.
QString entry(const QString &region, const QString &titleColor, const QString &field,
              const QString &order, const QString &titleFont, const QString &valueFont,
              const QString &titleVisible = QStringLiteral("visible"),
              const QString &valueVisible = QStringLiteral("visible"),
              const QString &separator = QStringLiteral("none"),
              const QString &valueColor = QStringLiteral("000000"),
              const QString &align = QStringLiteral("none"),
              const QString &images = QStringLiteral("hide"))
{
    // Item order is region, title colour, field, order, title font, value font, title and value
    // visibility, separator, value colour, alignment and image alignment; colours are six hex
    // digits without a '#'.
    return QStringList { region,       titleColor,   field,     order,      titleFont, valueFont,
                         titleVisible, valueVisible, separator, valueColor, align,     images }
        .join(QLatin1Char('|'));
}

// The entry that the synchronisation gives a field it adds (style word 0).
QString plainEntry(const QString &region, const QString &field, const QString &order)
{
    // Black title colour, Arial 14 for both fonts, every other item at its default;
    // checkOldSetLayStoredForm shows the literal text this gives.
    const QString arial = fontText(QStringLiteral("Arial"), 14);
    return entry(region, QStringLiteral("000000"), field, order, arial, arial);
}

// The stored form of the two-entry layout 'Compact'.
QString compactLayout()
{
    // The title entry is bold 14-point black; the year entry uses red for both colours, a hidden
    // title, a separator below and left alignment, so most of its items differ from their
    // defaults.
    const QString bold14 = fontText(QStringLiteral("Arial"), 14, true);
    const QString plain12 = fontText(QStringLiteral("Arial"), 12);
    return QLatin1String("Compact&")
        + entry(QStringLiteral("4"), QStringLiteral("000000"), QStringLiteral("title"),
                QStringLiteral("0"), bold14, bold14)
        + QLatin1Char('#')
        + entry(QStringLiteral("0"), QStringLiteral("ff0000"), QStringLiteral("year"),
                QStringLiteral("1"), plain12, plain12, QStringLiteral("hidden"),
                QStringLiteral("visible"), QStringLiteral("below"), QStringLiteral("ff0000"),
                QStringLiteral("left"), QStringLiteral("hide"))
        + QLatin1String("&default");
}

// Layout names in list order, for comparing whole lists at once.
QStringList namesOf(const QList<DF::layoutType> &layouts)
{
    QStringList names;
    for (const DF::layoutType &layout : layouts)
        names.append(layout.name);
    return names;
}

// Field IDs of one layout's entries in stored order.
QStringList fieldIdsOf(const DF::layoutType &layout)
{
    QStringList ids;
    for (const DF::layoutField &field : layout.fields)
        ids.append(field.fieldId);
    return ids;
}

} // namespace

// Each slot runs between init and cleanup, so every test gets a new object and nothing carries
// over in doc.layoutTemplates or doc.docHeader.
class tst_CDataFileLayouts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Text form.
    void roundTrip_data();
    void roundTrip();
    void loadReadsEveryMember();
    void loadNormalises_data();
    void loadNormalises();
    void loadWithoutLayoutStrings();
    void loadSkipsOnlyTheDamagedLayout();
    void layoutSavedWithoutEntriesLoads();

    // Old settings and synchronisation.
    void convertOldLaySetBuildsDefault();
    void checkOldSetLayOnNewDatabase();
    void checkOldSetLayStoredForm();
    void checkOldSetLayKeepsExistingDefault_data();
    void checkOldSetLayKeepsExistingDefault();
    void checkOldSetLayKeepsOtherLayouts();
    void oldEntryConversion_data();
    void oldEntryConversion();
    void syncAddsMissingAndDropsStale();
    void syncOnlyWhenCountDiffersUnlessForced();
    void syncLeavesStringWithoutEntryPart();
    void syncFillsLayoutWithoutEntries();
    void syncWithoutFieldDefinitionsEmptiesLayouts();
    void damagedLayoutDoesNotReplaceOthers();

    // Item-preview settings.
    void setDataItemPreview_data();
    void setDataItemPreview();
    void itemPreviewPieces_data();
    void itemPreviewPieces();
    void removeDataItemPreviewKeepsSimilarNames();

private:
    // Recreated for each test and destroyed by cleanup.
    std::unique_ptr<DF> m_db;

    // Runs the static loader on the current object; ok, when given, receives its success flag.
    QList<DF::layoutType> load(bool *ok = nullptr);
};

void tst_CDataFileLayouts::init()
{
    // Layout work touches only the header part of the object.
    m_db = std::make_unique<DF>(nullptr, nullptr, true);
    // Every test starts with the five-field header and no layout strings; tests that need another
    // header overwrite it before calling the code under test.
    m_db->doc.docHeader = standardHeader();
}

void tst_CDataFileLayouts::cleanup()
{
    m_db.reset();
}

QList<DF::layoutType> tst_CDataFileLayouts::load(bool *ok)
{
    QList<DF::layoutType> layouts;
    const bool result = DF::loadLayTemplList(m_db.get(), &layouts);
    // The list is returned even when the loader reports failure, since
    // loadSkipsOnlyTheDamagedLayout checks which layouts were still read.
    if (ok)
        *ok = result;
    return layouts;
}

// Each row must come back from load and save character for character; all rows use the full
// twelve-item entry form, so nothing gets normalised.
void tst_CDataFileLayouts::roundTrip_data()
{
    QTest::addColumn<QString>("stored");

    const QString arial = fontText(QStringLiteral("Arial"), 14);
    // compactLayout also follows as the second string of every row.
    QTest::newRow("two entries") << compactLayout();
    // An empty entry part between the two '&' is a layout without entries, written back in the
    // same form.
    QTest::newRow("no entries") << QStringLiteral("Empty&&default");
    QTest::newRow("own HTML layout")
        << (QLatin1String("Cards&")
            + entry(QStringLiteral("5"), QStringLiteral("123456"), QStringLiteral("country"),
                    QStringLiteral("7"), arial, fontText(QStringLiteral("Verdana"), 9),
                    QStringLiteral("visible"), QStringLiteral("hidden"), QStringLiteral("above"),
                    QStringLiteral("abcdef"), QStringLiteral("right"), QStringLiteral("bottom"))
            + QLatin1String("&cards.html"));
    // The field 'removed' is not in the header, yet the row expects load to keep the entry and its
    // negative order -3 instead of dropping them.
    QTest::newRow("field unknown to the template")
        << (QLatin1String("Old&")
            + entry(QStringLiteral("1"), QStringLiteral("000000"), QStringLiteral("removed"),
                    QStringLiteral("-3"), arial, arial)
            + QLatin1String("&default"));
}

void tst_CDataFileLayouts::roundTrip()
{
    QFETCH(QString, stored);

    // A second layout after the row's string shows that save keeps list order and that one
    // string's form does not disturb its neighbour.
    m_db->doc.layoutTemplates = QStringList { stored, compactLayout() };
    bool ok = false;
    QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(layouts.size(), 2);
    // Save overwrites doc.layoutTemplates from the list, one string per layout.
    DF::saveLayTemplList(m_db.get(), &layouts);
    QCOMPARE(m_db->doc.layoutTemplates, (QStringList { stored, compactLayout() }));
}

// Reads compactLayout and checks each item against the member it fills, so a shift in item
// positions shows up here.
void tst_CDataFileLayouts::loadReadsEveryMember()
{
    m_db->doc.layoutTemplates = QStringList { compactLayout() };
    bool ok = false;
    const QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(layouts.size(), 1);
    const DF::layoutType &layout = layouts.first();
    QCOMPARE(layout.name, QStringLiteral("Compact"));
    QCOMPARE(layout.templateName, QStringLiteral("default"));
    QCOMPARE(layout.fields.size(), 2);

    const DF::layoutField &title = layout.fields.at(0);
    QCOMPARE(title.region, 4);
    QCOMPARE(title.fieldId, QStringLiteral("title"));
    // Fonts are rebuilt from their text form, so family and weight survive the load.
    QCOMPARE(title.titleFont.family(), QStringLiteral("Arial"));
    QCOMPARE(title.titleFont.weight(), 75);
    QVERIFY(title.titleVisible);

    const DF::layoutField &year = layout.fields.at(1);
    QCOMPARE(year.region, 0);
    QCOMPARE(year.fieldId, QStringLiteral("year"));
    // The stored ff0000 reads as the same QColor as Qt::red.
    QCOMPARE(year.titleColor, QColor(Qt::red));
    QCOMPARE(year.valueColor, QColor(Qt::red));
    QCOMPARE(year.order, 1);
    QCOMPARE(year.valueFont.pointSize(), 12);
    QVERIFY(!year.titleVisible);
    QVERIFY(year.valueVisible);
    QCOMPARE(year.separator, QStringLiteral("below"));
    QCOMPARE(year.align, QStringLiteral("left"));
    QCOMPARE(year.alignNameImage, QStringLiteral("hide"));
}

void tst_CDataFileLayouts::loadNormalises_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved");

    const QString f = fontText(QStringLiteral("Arial"), 14);
    // base holds the title colour between region and field, tail everything from order to
    // alignment; eleven() therefore yields an entry without the image item, and twelve() the full
    // form with images set to hide.
    const QString base = QLatin1String("|000000|");
    const QString tail = QLatin1String("|0|") + f + QLatin1Char('|') + f
        + QLatin1String("|visible|visible|none|000000|none");
    auto eleven
        = [&](const QString &field) -> QString { return QLatin1String("0") + base + field + tail; };
    auto twelve
        = [&](const QString &field) -> QString { return eleven(field) + QLatin1String("|hide"); };

    // An entry that ends after alignment is still read; the missing image item takes the value
    // hide, which save then writes out.
    QTest::newRow("eleven items read the image names as hide")
        << (QLatin1String("L&") + eleven(QStringLiteral("title")) + QLatin1String("&default"))
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("&default"));
    QTest::newRow("items beyond the twelfth are ignored")
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("|x|y&default"))
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("&default"));
    // 3 indexes the header, so the entry becomes country and save writes the ID.
    QTest::newRow("field number becomes the field's ID")
        << (QLatin1String("L&") + twelve(QStringLiteral("3")) + QLatin1String("&default"))
        << (QLatin1String("L&") + twelve(QStringLiteral("country")) + QLatin1String("&default"));
    // 5 is past the last index and -1 before the first, so both entries vanish and only the year
    // entry is written.
    QTest::newRow("field numbers out of range are skipped")
        << (QLatin1String("L&") + twelve(QStringLiteral("5")) + QLatin1Char('#')
            + twelve(QStringLiteral("-1")) + QLatin1Char('#') + twelve(QStringLiteral("year"))
            + QLatin1String("&default"))
        << (QLatin1String("L&") + twelve(QStringLiteral("year")) + QLatin1String("&default"));
    // Number items read as QString::toInt reads them: white space around
    // the digits is allowed, and beyond 32 bits a text is no number, so a
    // field item of that kind stays a field ID. These used to be read as
    // bare digits up to 64 bits.
    QTest::newRow("number items with spaces")
        << (QLatin1String("L& 4") + base + QLatin1String(" 3 ") + tail
            + QLatin1String("|hide&default"))
        << (QLatin1String("L&4") + base + QLatin1String("country") + tail
            + QLatin1String("|hide&default"));
    // 99999999999 does not fit in 32 bits, so toInt fails and the text stays an ID; both entries
    // come back unchanged although no field has those IDs.
    QTest::newRow("beyond 32 bits is a field ID")
        << (QLatin1String("L&") + twelve(QStringLiteral("99999999999")) + QLatin1Char('#')
            + twelve(QStringLiteral("-99999999999")) + QLatin1String("&default"))
        << (QLatin1String("L&") + twelve(QStringLiteral("99999999999")) + QLatin1Char('#')
            + twelve(QStringLiteral("-99999999999")) + QLatin1String("&default"));
    // 2 is the icon's index, so the icon is dropped whether named by ID or by number, as is the
    // type-12 field u12; the title entry alone remains.
    QTest::newRow("icon and type-12 fields are skipped, by ID or number")
        << (QLatin1String("L&") + twelve(QStringLiteral("icon")) + QLatin1Char('#')
            + twelve(QStringLiteral("2")) + QLatin1Char('#') + twelve(QStringLiteral("u12"))
            + QLatin1Char('#') + twelve(QStringLiteral("title")) + QLatin1String("&default"))
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("&default"));
    // With only two '&' parts, the template name is written back as default.
    QTest::newRow("missing HTML layout reads as default")
        << (QLatin1String("L&") + twelve(QStringLiteral("title")))
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("&default"));
    // A fourth part is dropped; the third part, mine, stays the template name.
    QTest::newRow("parts beyond the third are ignored")
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("&mine&junk"))
        << (QLatin1String("L&") + twelve(QStringLiteral("title")) + QLatin1String("&mine"));
    // Plain& has an empty entry part and no template, so save writes both the no-entry form and
    // the default template.
    QTest::newRow("empty entry part is a layout without entries")
        << QStringLiteral("Plain&") << QStringLiteral("Plain&&default");
}

// Loads one string and writes it back, so each row's second column is the normalised form that the
// next open reads.
void tst_CDataFileLayouts::loadNormalises()
{
    QFETCH(QString, stored);
    QFETCH(QString, saved);

    m_db->doc.layoutTemplates = QStringList { stored };
    bool ok = false;
    QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    DF::saveLayTemplList(m_db.get(), &layouts);
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { saved });
}

void tst_CDataFileLayouts::loadWithoutLayoutStrings()
{
    // The list starts non-empty to show the loader clears it first; with no strings at all it
    // reports success and returns nothing.
    QList<DF::layoutType> layouts { DF::layoutType() };
    QVERIFY(DF::loadLayTemplList(m_db.get(), &layouts));
    QVERIFY(layouts.isEmpty());
}

void tst_CDataFileLayouts::loadSkipsOnlyTheDamagedLayout()
{
    // The second string has no '&' at all and the third has an entry of only three items, so both
    // are unreadable; the first and last are well formed.
    m_db->doc.layoutTemplates
        = QStringList { compactLayout(), QStringLiteral("No entry part"),
                        QStringLiteral("Short&1|2|3&default"), QStringLiteral("Empty&&default") };
    bool ok = true;
    const QList<DF::layoutType> layouts = load(&ok);
    // False tells the caller to repair the strings; the readable layouts are
    // still there meanwhile.
    QVERIFY(!ok);
    QCOMPARE(namesOf(layouts),
             (QStringList { QStringLiteral("Compact"), QStringLiteral("Empty") }));
}

void tst_CDataFileLayouts::layoutSavedWithoutEntriesLoads()
{
    // A layout with no entries used to be written as "Name&&default", which
    // then failed to load and made the open replace every layout.
    QList<DF::layoutType> layouts;
    DF::layoutType empty;
    empty.name = QStringLiteral("Nothing yet");
    empty.templateName = QStringLiteral("default");
    layouts << empty;
    // The header is cleared so that checkOldSetLay, which also synchronises layouts with the
    // header, leaves this layout without entries.
    m_db->doc.docHeader.clear();
    DF::saveLayTemplList(m_db.get(), &layouts);
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { QStringLiteral("Nothing yet&&default") });

    // No layout is named Default, so checkOldSetLay puts one in front; the stored empty layout
    // must survive this and still load.
    m_db->checkOldSetLay();
    bool ok = false;
    layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(namesOf(layouts),
             (QStringList { QStringLiteral("Default"), QStringLiteral("Nothing yet") }));
    QVERIFY(layouts.at(1).fields.isEmpty());
}

void tst_CDataFileLayouts::convertOldLaySetBuildsDefault()
{
    // Each header field, the icon included, becomes one four-item old entry region|style|id|order
    // in header order; style words such as -5 stay signed decimals, and no template part is
    // written.
    m_db->doc.docHeader = { fieldDef(DF::TypeString, QStringLiteral("title"), 3, 536870912, 2),
                            fieldDef(DF::TypeIcon, QStringLiteral("icon"), 1, -5, 9),
                            fieldDef(DF::TypeInteger, QStringLiteral("year"), 0, 0, 3) };
    // With no layout strings beforehand, the result is a single Default layout.
    m_db->convertOldLaySet();
    QCOMPARE(m_db->doc.layoutTemplates,
             QStringList { QStringLiteral("Default&3|536870912|title|2#1|-5|icon|9#0|0|year|3") });
}

void tst_CDataFileLayouts::checkOldSetLayOnNewDatabase()
{
    // With no layout strings, checkOldSetLay builds Default from the header: icon and u12 are left
    // out, and each entry takes its region and order from the field definition.
    m_db->checkOldSetLay();
    bool ok = false;
    const QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(layouts.size(), 1);
    QCOMPARE(layouts.first().name, QStringLiteral("Default"));
    QCOMPARE(layouts.first().templateName, QStringLiteral("default"));
    QCOMPARE(fieldIdsOf(layouts.first()),
             (QStringList { QStringLiteral("title"), QStringLiteral("year"),
                            QStringLiteral("country") }));
    QCOMPARE(layouts.first().fields.at(0).region, 4);
    // The title sits in region 4 with style word 0, yet its font is 24 points; the region-4 row of
    // oldEntryConversion expects 24 points too, while region-0 entries get 14.
    QCOMPARE(layouts.first().fields.at(0).titleFont.pointSize(), 24);
    QCOMPARE(layouts.first().fields.at(2).region, 3);
    QCOMPARE(layouts.first().fields.at(2).order, 4);
}

void tst_CDataFileLayouts::checkOldSetLayStoredForm()
{
    // The fonts exactly as the stored form carries them.
    m_db->doc.docHeader = { fieldDef(DF::TypeString, QStringLiteral("title"), 0, 0, 7) };
    // The whole Default string is compared as literal text, which fixes the font text and all
    // twelve items with their default values.
    m_db->checkOldSetLay();
    QCOMPARE(m_db->doc.layoutTemplates,
             QStringList { QStringLiteral(
                 "Default&0|000000|title|7|Arial,14,-1,5,50,0,0,0,0,0|"
                 "Arial,14,-1,5,50,0,0,0,0,0|visible|visible|none|000000|none|hide") });
}

void tst_CDataFileLayouts::checkOldSetLayKeepsExistingDefault_data()
{
    // The names differ only in case; each row expects an existing layout of that name to stop
    // checkOldSetLay from adding another Default.
    QTest::addColumn<QString>("name");
    QTest::newRow("Default") << QStringLiteral("Default");
    QTest::newRow("DEFAULT") << QStringLiteral("DEFAULT");
    QTest::newRow("default") << QStringLiteral("default");
}

void tst_CDataFileLayouts::checkOldSetLayKeepsExistingDefault()
{
    QFETCH(QString, name);

    // Three entries cover all three shown fields, so synchronisation has nothing to add or drop
    // and the string must come back unchanged, including the green Verdana title entry.
    const QString mine = name + QLatin1Char('&')
        + entry(QStringLiteral("1"), QStringLiteral("00ff00"), QStringLiteral("title"),
                QStringLiteral("0"), fontText(QStringLiteral("Verdana"), 9),
                fontText(QStringLiteral("Verdana"), 9))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("0"), QStringLiteral("year"), QStringLiteral("2"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("3"), QStringLiteral("country"), QStringLiteral("4"))
        + QLatin1String("&default");
    m_db->doc.layoutTemplates = QStringList { mine };
    m_db->checkOldSetLay();
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { mine });
}

void tst_CDataFileLayouts::checkOldSetLayKeepsOtherLayouts()
{
    // A database whose layouts lack "Default" gets one in front; its own
    // layouts stay.
    m_db->doc.layoutTemplates = QStringList { compactLayout() };
    // Compact has two entries for three shown fields, so synchronisation appends country and
    // leaves the existing entries, such as the red year title, as they were.
    m_db->checkOldSetLay();
    bool ok = false;
    const QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(namesOf(layouts),
             (QStringList { QStringLiteral("Default"), QStringLiteral("Compact") }));
    QCOMPARE(fieldIdsOf(layouts.at(1)),
             (QStringList { QStringLiteral("title"), QStringLiteral("year"),
                            QStringLiteral("country") }));
    QCOMPARE(layouts.at(1).fields.at(1).titleColor, QColor(Qt::red));
}

void tst_CDataFileLayouts::oldEntryConversion_data()
{
    // oldEntry is one four-item entry region|style|field|order; converted is the twelve-item entry
    // the conversion must write.
    QTest::addColumn<QString>("oldEntry");
    QTest::addColumn<QString>("converted");

    const QString arial14 = fontText(QStringLiteral("Arial"), 14);
    const QString arial24 = fontText(QStringLiteral("Arial"), 24);
    // Region 4 with this style word gives colour a0a0a4 for title and value and 24-point fonts for
    // both.
    QTest::newRow("header colour 2")
        << QStringLiteral("4|536870912|title|2")
        << entry(QStringLiteral("4"), QStringLiteral("a0a0a4"), QStringLiteral("title"),
                 QStringLiteral("2"), arial24, arial24, QStringLiteral("visible"),
                 QStringLiteral("visible"), QStringLiteral("none"), QStringLiteral("a0a0a4"));
    // Region 1000000 becomes region 2 with a bold title font; style word 1 converts as 0 would.
    QTest::newRow("marker region, bit 0 not looked at")
        << QStringLiteral("1000000|1|title|2")
        << entry(QStringLiteral("2"), QStringLiteral("000000"), QStringLiteral("title"),
                 QStringLiteral("2"), fontText(QStringLiteral("Arial"), 14, true), arial14);
    // The style word is written as the signed value of its 32 bits, so a word with the top bit set
    // appears as a negative number; it selects colour ff0000 and a separator below.
    QTest::newRow("negative word: colour 9, separator below")
        << QString(QStringLiteral("0|") + QString::number(qint32(0x92000000u))
                   + QStringLiteral("|year|3"))
        << entry(QStringLiteral("0"), QStringLiteral("ff0000"), QStringLiteral("year"),
                 QStringLiteral("3"), arial14, arial14, QStringLiteral("visible"),
                 QStringLiteral("visible"), QStringLiteral("below"), QStringLiteral("ff0000"));
    // Field 1 is title in this test's two-field header, and style word 256 hides the value.
    QTest::newRow("field number becomes the ID")
        << QStringLiteral("3|256|1|4")
        << entry(QStringLiteral("3"), QStringLiteral("000000"), QStringLiteral("title"),
                 QStringLiteral("4"), arial14, arial14, QStringLiteral("visible"),
                 QStringLiteral("hidden"));
    // x is not a number, so the entry converts as with style 0: black colours and Arial 14.
    QTest::newRow("unreadable style word counts as 0")
        << QStringLiteral("0|x|title|1")
        << entry(QStringLiteral("0"), QStringLiteral("000000"), QStringLiteral("title"),
                 QStringLiteral("1"), arial14, arial14);
}

void tst_CDataFileLayouts::oldEntryConversion()
{
    QFETCH(QString, oldEntry);
    QFETCH(QString, converted);

    // One entry per shown field keeps the synchronisation out of the way;
    // the icon field still counts for field numbers.
    m_db->doc.docHeader = { fieldDef(DF::TypeIcon, QStringLiteral("icon")),
                            fieldDef(DF::TypeString, QStringLiteral("title")) };
    m_db->doc.layoutTemplates = QStringList { QLatin1String("Default&") + oldEntry };
    // Synchronisation is not forced, yet the old four-item entry is still converted to twelve
    // items.
    m_db->convertAndSyncLaySet(false);
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { QLatin1String("Default&") + converted });
}

void tst_CDataFileLayouts::syncAddsMissingAndDropsStale()
{
    // Mine has four entries for three shown fields: gone names no field, 1 is year's index, and
    // icon is not a shown field.
    const QString layout = QLatin1String("Mine&")
        + plainEntry(QStringLiteral("1"), QStringLiteral("gone"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("0"), QStringLiteral("icon"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("5"), QStringLiteral("title"), QStringLiteral("0"))
        + QLatin1String("&shop.html");
    m_db->doc.layoutTemplates = QStringList { layout };
    // Forced: the gone and icon entries go, year keeps region 2 from its entry, existing entries
    // keep their order, and shop.html stays the template name.
    m_db->convertAndSyncLaySet(true);

    // "year" is named by its number; "country" is added at the end with its
    // region and order from the field definition.
    const QString expected = QLatin1String("Mine&")
        + plainEntry(QStringLiteral("2"), QStringLiteral("year"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("5"), QStringLiteral("title"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("3"), QStringLiteral("country"), QStringLiteral("4"))
        + QLatin1String("&shop.html");
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { expected });
}

void tst_CDataFileLayouts::syncOnlyWhenCountDiffersUnlessForced()
{
    // Three entries for three shown fields, though one names a field that
    // does not exist.
    const QString layout = QLatin1String("Mine&")
        + plainEntry(QStringLiteral("0"), QStringLiteral("title"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("0"), QStringLiteral("year"), QStringLiteral("0"))
        + QLatin1Char('#')
        + plainEntry(QStringLiteral("0"), QStringLiteral("gone"), QStringLiteral("0"))
        + QLatin1String("&default");
    m_db->doc.layoutTemplates = QStringList { layout };
    // With the count equal, the unforced run treats the layout as in step and rewrites nothing,
    // not even the stale gone entry.
    m_db->convertAndSyncLaySet(false);
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { layout });

    // Forcing compares entries by field: gone is dropped and country, the missing field, is added
    // at the end.
    m_db->convertAndSyncLaySet(true);
    bool ok = false;
    const QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(fieldIdsOf(layouts.first()),
             (QStringList { QStringLiteral("title"), QStringLiteral("year"),
                            QStringLiteral("country") }));
}

void tst_CDataFileLayouts::syncLeavesStringWithoutEntryPart()
{
    // A string without '&' has no entry part, so synchronisation leaves it exactly as it is, even
    // when forced.
    m_db->doc.layoutTemplates = QStringList { QStringLiteral("just a name") };
    m_db->convertAndSyncLaySet(true);
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { QStringLiteral("just a name") });
}

void tst_CDataFileLayouts::syncFillsLayoutWithoutEntries()
{
    // With one shown field the empty entry part used to count as one entry,
    // so the layout was never filled; it must not be read past its items
    // either.
    m_db->doc.docHeader = { fieldDef(DF::TypeString, QStringLiteral("title"), 0, 0, 1),
                            fieldDef(DF::TypeIcon, QStringLiteral("icon")) };
    // Bare has an empty entry part, and Odd's '#' splits into two empty entries; both end up with
    // the single title entry, region 0 and order 1 from its definition, without the icon.
    m_db->doc.layoutTemplates
        = QStringList { QStringLiteral("Bare&&default"), QStringLiteral("Odd&#&default") };
    m_db->convertAndSyncLaySet(false);
    const QString filled
        = plainEntry(QStringLiteral("0"), QStringLiteral("title"), QStringLiteral("1"));
    QCOMPARE(m_db->doc.layoutTemplates,
             (QStringList { QLatin1String("Bare&") + filled + QLatin1String("&default"),
                            QLatin1String("Odd&") + filled + QLatin1String("&default") }));
}

void tst_CDataFileLayouts::syncWithoutFieldDefinitionsEmptiesLayouts()
{
    m_db->doc.layoutTemplates = QStringList { compactLayout() };
    // With no field definitions there are no shown fields, so every entry is dropped and the
    // layout is saved in its no-entry form, which still loads.
    m_db->doc.docHeader.clear();
    m_db->convertAndSyncLaySet(false);
    QCOMPARE(m_db->doc.layoutTemplates, QStringList { QStringLiteral("Compact&&default") });
    bool ok = false;
    const QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);
    QCOMPARE(namesOf(layouts), QStringList { QStringLiteral("Compact") });
}

void tst_CDataFileLayouts::damagedLayoutDoesNotReplaceOthers()
{
    // One unreadable layout used to make the recovery replace every layout
    // by a "Default" rebuilt from the old per-field settings.
    const QString myDefault = QLatin1String("Default&")
        + entry(QStringLiteral("1"), QStringLiteral("00ff00"), QStringLiteral("title"),
                QStringLiteral("0"), fontText(QStringLiteral("Verdana"), 9),
                fontText(QStringLiteral("Verdana"), 9))
        + QLatin1String("&default");
    const QString good
        = plainEntry(QStringLiteral("0"), QStringLiteral("year"), QStringLiteral("0"));
    // Default is the user's own, Compact is whole, Broken has one good entry between a three-item
    // and a five-item one, and the last string has no entry part.
    m_db->doc.layoutTemplates = QStringList { myDefault, compactLayout(),
                                              QLatin1String("Broken&1|2|3#") + good
                                                  + QLatin1String("#1|2|3|4|5&own.html"),
                                              QStringLiteral("No entry part") };

    // The callers' recovery: convert, synchronise, load again.
    bool ok = true;
    // The first load fails because of Broken and the last string, and that failure is what starts
    // the recovery below.
    load(&ok);
    QVERIFY(!ok);
    // The existing Default must come through the conversion unchanged; the green Verdana title
    // checked below shows it was not rebuilt from the per-field settings.
    m_db->convertOldLaySet();
    m_db->convertAndSyncLaySet(false);
    const QList<DF::layoutType> layouts = load(&ok);
    QVERIFY(ok);

    // The string with no entry part is gone and the second load succeeds; the three layouts keep
    // their order.
    QCOMPARE(namesOf(layouts),
             (QStringList { QStringLiteral("Default"), QStringLiteral("Compact"),
                            QStringLiteral("Broken") }));
    // Qt::green is 00ff00, the title colour stored in myDefault.
    QCOMPARE(layouts.at(0).fields.first().titleColor, QColor(Qt::green));
    QCOMPARE(layouts.at(0).fields.first().titleFont.family(), QStringLiteral("Verdana"));
    // The readable entry of the damaged layout survives; synchronisation
    // adds the fields it lacks.
    QCOMPARE(layouts.at(2).templateName, QStringLiteral("own.html"));
    QCOMPARE(fieldIdsOf(layouts.at(2)),
             (QStringList { QStringLiteral("year"), QStringLiteral("title"),
                            QStringLiteral("country") }));
}

void tst_CDataFileLayouts::setDataItemPreview_data()
{
    // Each row gives the two flags, the colour and width as passed in, and the value expected in
    // the property map.
    QTest::addColumn<bool>("widthAuto");
    QTest::addColumn<bool>("colorAuto");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("stored");

    // A width of default is stored as 100 and a colour of default as #000000; the flags are
    // written as false or true.
    QTest::newRow("defaults") << false << false << "default"
                              << "default"
                              << "100[,]false[|]#000000[,]false";
    QTest::newRow("values") << false << true << "#ff0000"
                            << "250px"
                            << "250px[,]false[|]#ff0000[,]true";
    QTest::newRow("automatic width") << true << false << "#00ff00"
                                     << "30%"
                                     << "30%[,]true[|]#00ff00[,]false";
}

void tst_CDataFileLayouts::setDataItemPreview()
{
    QFETCH(bool, widthAuto);
    QFETCH(bool, colorAuto);
    QFETCH(QString, color);
    QFETCH(QString, width);
    QFETCH(QString, stored);

    QMap<QString, QString> props;
    // Keys join item_preview, layout name, template and region with [,].
    const QString key = QStringLiteral("item_preview[,]Main[,]default[,]center");
    // The earlier value under the same key must be replaced, so the map still holds one entry.
    props.insert(key, QStringLiteral("earlier"));
    // Stored value: width[,]width flag[|]colour[,]colour flag.
    DF::setDataItemPreview(&props, QStringLiteral("Main"), QStringLiteral("default"),
                           QStringLiteral("center"), widthAuto, colorAuto, color, width);
    QCOMPARE(props.size(), 1);
    QCOMPARE(props.value(key), stored);
    QCOMPARE(DF::getDataItemPreview(&props, QStringLiteral("Main"), QStringLiteral("default"),
                                    QStringLiteral("center")),
             stored);
    // Another region has no setting and reads as an empty string.
    QVERIFY(DF::getDataItemPreview(&props, QStringLiteral("Main"), QStringLiteral("default"),
                                   QStringLiteral("left"))
                .isEmpty());
}

void tst_CDataFileLayouts::itemPreviewPieces_data()
{
    // width and color are the pieces read with raw false; widthRaw and colorRaw are read with raw
    // true.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("widthRaw");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("colorRaw");

    // When a piece's automatic flag is true, the non-raw read gives default and the raw read still
    // gives the stored text.
    QTest::newRow("automatic colour") << "250px[,]false[|]#ff0000[,]true"
                                      << "250px"
                                      << "250px"
                                      << "default"
                                      << "#ff0000";
    QTest::newRow("automatic width") << "40%[,]true[|]#00ff00[,]false"
                                     << "default"
                                     << "40%"
                                     << "#00ff00"
                                     << "#00ff00";
    // An empty value has no pieces, so all four reads give default.
    QTest::newRow("empty") << ""
                           << "default"
                           << "default"
                           << "default"
                           << "default";
    // Without [|], even the width, which is present, reads as default in both forms.
    QTest::newRow("no [|]") << "250px[,]false"
                            << "default"
                            << "default"
                            << "default"
                            << "default";
    // A colour without its flag reads as default both ways, while the complete width part is still
    // returned.
    QTest::newRow("colour without flag") << "250px[,]false[|]#ff0000"
                                         << "250px"
                                         << "250px"
                                         << "default"
                                         << "default";
}

void tst_CDataFileLayouts::itemPreviewPieces()
{
    QFETCH(QString, value);
    QFETCH(QString, width);
    QFETCH(QString, widthRaw);
    QFETCH(QString, color);
    QFETCH(QString, colorRaw);

    QCOMPARE(DF::getDataItemPreviewWidth(value, false), width);
    QCOMPARE(DF::getDataItemPreviewWidth(value, true), widthRaw);
    QCOMPARE(DF::getDataItemPreviewColor(value, false), color);
    QCOMPARE(DF::getDataItemPreviewColor(value, true), colorRaw);
}

void tst_CDataFileLayouts::removeDataItemPreviewKeepsSimilarNames()
{
    QMap<QString, QString> props;
    // Three names times two regions give six settings; Main 2 and Mai share a prefix with Main, so
    // removal must match the whole name item.
    for (const char *name : { "Main", "Main 2", "Mai" }) {
        for (const char *region : { "center", "headerr" })
            DF::setDataItemPreview(&props, QString::fromLatin1(name), QStringLiteral("default"),
                                   QString::fromLatin1(region), false, false,
                                   QStringLiteral("default"), QStringLiteral("default"));
    }
    // A key with only the name part and an unrelated key must survive too.
    props.insert(QStringLiteral("item_preview[,]Main"), QStringLiteral("not a setting"));
    props.insert(QStringLiteral("zz other"), QStringLiteral("kept"));

    // Only the two four-part keys for Main go; QMap returns keys sorted, and '[' sorts before 'n',
    // so the Mai keys come first.
    DF::removeDataItemPreview(&props, QStringLiteral("Main"));
    QStringList keys = props.keys();
    QCOMPARE(keys,
             (QStringList { QStringLiteral("item_preview[,]Mai[,]default[,]center"),
                            QStringLiteral("item_preview[,]Mai[,]default[,]headerr"),
                            QStringLiteral("item_preview[,]Main"),
                            QStringLiteral("item_preview[,]Main 2[,]default[,]center"),
                            QStringLiteral("item_preview[,]Main 2[,]default[,]headerr"),
                            QStringLiteral("zz other") }));
}

// Builds main around QCoreApplication and runs every private slot of the class.
QTEST_GUILESS_MAIN(tst_CDataFileLayouts)
#include "tst_cdatafilelayouts.moc"
