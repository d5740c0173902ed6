/*
 * Tests the predefined field chooser of the template field dialog: what each of its entries holds,
 * and what picking an entry does to the field being added or edited. The value lists below are
 * written out separately and compared, in order, with what the dialog loads. The fixture opens a
 * database before every test and closes it afterwards. Each test builds the dialog through
 * openForAdd or openForEdit, then drives the chooser with pick or setCurrentRow and reads back
 * fieldData and the editors. In the chooser, row 0 is the "Custom" row, so table entry n appears
 * in row n + 1.
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "ctefielddlg.h"
#include "ctefielddlgwin.h"
#include "fieldrules.h"
#include "opendatabase.h"
#include "scriptedtemplateprompts.h"
#include "statictranslate.h"
#include "templatefixtures.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>

using TemplateFixtures::field;

namespace {

// The ready-made stamp fields as the collectors' table gives them, written
// out independently of the program's own lists.
const char *const publishers[] = {
    "Brusden-White", "Edifil",
    "Facit",         "Fischer",
    "Lamy",          "Ma",
    "Michel",        "Phila India-Manik",
    "Sacura",        "Sassone",
    "Scott",         "Stanley Gibbons",
    "Yang",          "Yvert et Tellier",
    "Zumstein",
};
const char *const materials[] = {
    "Composite", "Gold", "Metallic Foil", "Paper", "Plastic", "Silver", "Wood",
};
const char *const shapes[] = {
    "Circular", "Oval", "Pentagonal", "Rectangular", "Rhomb", "Triangular",
};
const char *const topics[] = {
    "Animals",
    "Animation/Cartoons",
    "Art",
    "Architecture",
    "Awards/Medals",
    "Cinderellas",
    "Christmas/Holidays",
    "Cultural Heritages",
    "Coins",
    "Europa",
    "Fakes/Reproductions",
    "Famous People",
    "Flags/Coats of Arms",
    "Flowers",
    "Fruits/Vegetables",
    "Geography/Places",
    "Health/Medicine",
    "Military",
    "Music",
    "Nature",
    "Organizations",
    "Olympics",
    "Religion",
    "Sciences",
    "Space",
    "Sports",
    "Varozo",
    "Transport",
    "Trees",
    "World Errors",
};
const char *const conditions[] = {
    "MH-VG",  "MH-F",    "MH-VF",      "MH-XF",      "MNH-VG",     "MNH-F",      "MNH-VF",
    "MNH-XF", "USED-VG", "USED-F",     "USED-VF",    "USED-XF",    "PB-UL",      "PB-UR",
    "PB-LL",  "PB-LR",   "PB-UL-USED", "PB-UR-USED", "PB-LL-USED", "PB-LR-USED", "MINT-SHEET",
    "FDC",    "COVER",   "MINT-LP",    "USED-LP",
};
const char *const colours[] = {
    "White",  "Yellow", "Fuchsia", "Red",  "Silver", "Gray", "Olive", "Purple",
    "Maroon", "Aqua",   "Lime",    "Teal", "Green",  "Blue", "Navy",  "Black",
};
const char *const statuses[] = {
    "In collection", "On loan", "For sale", "Wanted", "On order", "Missed", "Sold",
};
const char *const countries[] = {
    "Afghanistan",
    "Akrotiri",
    "Albania",
    "Algeria",
    "American Samoa",
    "Andorra",
    "Angola",
    "Anguilla",
    "Antarctica",
    "Antigua and Barbuda",
    "Argentina",
    "Armenia",
    "Aruba",
    "Ashmore and Cartier Islands",
    "Australia",
    "Austria",
    "Azerbaijan",
    "Bahamas",
    "Bahrain",
    "Bangladesh",
    "Barbados",
    "Bassas da India",
    "Belarus",
    "Belgium",
    "Belize",
    "Benin",
    "Bermuda",
    "Bhutan",
    "Bolivia",
    "Bosnia and Herzegovina",
    "Botswana",
    "Bouvet Island",
    "Brazil",
    "British Indian Ocean Territory",
    "British Virgin Islands",
    "Brunei",
    "Bulgaria",
    "Burkina Faso",
    "Burma",
    "Burundi",
    "Cambodia",
    "Cameroon",
    "Canada",
    "Cape Verde",
    "Cayman Islands",
    "Central African Republic",
    "Chad",
    "Chile",
    "China",
    "Christmas Island",
    "Clipperton Island",
    "Cocos (Keeling) Islands",
    "Colombia",
    "Comoros",
    "Congo, Democratic Republic of the",
    "Congo, Republic of the",
    "Cook Islands",
    "Coral Sea Islands",
    "Costa Rica",
    "Cote d'Ivoire",
    "Croatia",
    "Cuba",
    "Cyprus",
    "Czech Republic",
    "Denmark",
    "Dhekelia",
    "Djibouti",
    "Dominica",
    "Dominican Republic",
    "Ecuador",
    "Egypt",
    "El Salvador",
    "Equatorial Guinea",
    "Eritrea",
    "Estonia",
    "Ethiopia",
    "Europa Island",
    "Falkland Islands (Islas Malvinas)",
    "Faroe Islands",
    "Fiji",
    "Finland",
    "France",
    "French Guiana",
    "French Polynesia",
    "French Southern and Antarctic Lands",
    "Gabon",
    "Gambia",
    "Gaza Strip",
    "Georgia",
    "Germany",
    "Ghana",
    "Gibraltar",
    "Glorioso Islands",
    "Greece",
    "Greenland",
    "Grenada",
    "Guadeloupe",
    "Guam",
    "Guatemala",
    "Guernsey",
    "Guinea",
    "Guinea-Bissau",
    "Guyana",
    "Haiti",
    "Heard Island and McDonald Islands",
    "Holy See (Vatican City)",
    "Honduras",
    "Hong Kong",
    "Hungary",
    "Iceland",
    "India",
    "Indonesia",
    "Iran",
    "Iraq",
    "Ireland",
    "Isle of Man",
    "Israel",
    "Italy",
    "Jamaica",
    "Jan Mayen",
    "Japan",
    "Jersey",
    "Jordan",
    "Juan de Nova Island",
    "Kazakhstan",
    "Kenya",
    "Kiribati",
    "Korea, North",
    "Korea, South",
    "Kuwait",
    "Kyrgyzstan",
    "Laos",
    "Latvia",
    "Lebanon",
    "Lesotho",
    "Liberia",
    "Libya",
    "Liechtenstein",
    "Lithuania",
    "Luxembourg",
    "Macau",
    "Macedonia",
    "Madagascar",
    "Malawi",
    "Malaysia",
    "Maldives",
    "Mali",
    "Malta",
    "Marshall Islands",
    "Martinique",
    "Mauritania",
    "Mauritius",
    "Mayotte",
    "Mexico",
    "Micronesia, Federated States of",
    "Moldova",
    "Monaco",
    "Mongolia",
    "Montserrat",
    "Morocco",
    "Mozambique",
    "Namibia",
    "Nauru",
    "Navassa Island",
    "Nepal",
    "Netherlands",
    "Netherlands Antilles",
    "New Caledonia",
    "New Zealand",
    "Nicaragua",
    "Niger",
    "Nigeria",
    "Niue",
    "Norfolk Island",
    "Northern Mariana Islands",
    "Norway",
    "Oman",
    "Pakistan",
    "Palau",
    "Panama",
    "Papua New Guinea",
    "Paracel Islands",
    "Paraguay",
    "Peru",
    "Philippines",
    "Pitcairn Islands",
    "Poland",
    "Portugal",
    "Puerto Rico",
    "Qatar",
    "Reunion",
    "Romania",
    "Russia",
    "Rwanda",
    "Saint Helena",
    "Saint Kitts and Nevis",
    "Saint Lucia",
    "Saint Pierre and Miquelon",
    "Saint Vincent and the Grenadines",
    "Samoa",
    "San Marino",
    "Sao Tome and Principe",
    "Saudi Arabia",
    "Senegal",
    "Serbia and Montenegro",
    "Seychelles",
    "Sierra Leone",
    "Singapore",
    "Slovakia",
    "Slovenia",
    "Solomon Islands",
    "Somalia",
    "South Africa",
    "South Georgia and the South Sandwich Islands",
    "Spain",
    "Spratly Islands",
    "Sri Lanka",
    "Sudan",
    "Suriname",
    "Svalbard",
    "Swaziland",
    "Sweden",
    "Switzerland",
    "Syria",
    "Taiwan",
    "Tajikistan",
    "Tanzania",
    "Thailand",
    "Timor-Leste",
    "Togo",
    "Tokelau",
    "Tonga",
    "Trinidad and Tobago",
    "Tromelin Island",
    "Tunisia",
    "Turkey",
    "Turkmenistan",
    "Turks and Caicos Islands",
    "Tuvalu",
    "Uganda",
    "Ukraine",
    "United Arab Emirates",
    "United Kingdom",
    "United States",
    "Uruguay",
    "Uzbekistan",
    "Vanuatu",
    "Venezuela",
    "Vietnam",
    "Virgin Islands",
    "Wake Island",
    "Wallis and Futuna",
    "West Bank",
    "Western Sahara",
    "Yemen",
    "Zambia",
    "Zimbabwe",
};

// The array size N is deduced from the reference, so the range-for walks every element. The
// strings are converted from UTF-8 and keep the array's order.
template<size_t N> QStringList texts(const char *const (&list)[N])
{
    QStringList out;
    for (const char *text : list)
        out.append(QString::fromUtf8(text));
    return out;
}

// Expected values of "Production date": every year from 1840 to 2019 inclusive, which is 2019 -
// 1840 + 1 = 180 strings in ascending order.
QStringList years()
{
    QStringList out;
    for (int year = 1840; year <= 2019; ++year)
        out.append(QString::number(year));
    return out;
}

// Turns an entry's QVector values into a QStringList in the same order, so QCOMPARE compares two
// values of the same type.
QStringList toList(const QVector<QString> &values)
{
    return QStringList(values.begin(), values.end());
}

} // namespace

// The predefined field chooser of the field dialog: its table entry by entry
// and what a pick does to the field being added or edited.
class TestPredefinedFields : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    // Scripted prompts are reset so that answers queued by one test cannot be consumed by the
    // next.
    void init()
    {
        QVERIFY(open());
        prompts = ScriptedTemplatePrompts();
    }
    // The window was built with db.get(), so it is destroyed before the database is closed.
    void cleanup()
    {
        window.reset();
        close();
    }

    void entries_data();
    void entries();
    void captionAndCustomTranslatedLabelsNot();
    void idProposal_data();
    void idProposal();
    void twoPicksInARow();
    void currencyAndFormulaFollowEachPick();
    void editingRefreshesStyleButKeepsIdentifier();

private:
    // Starts from a type-3 field with id "custom", which is why idProposal finds "custom" before
    // any pick. The list of existing ids is the set that proposals must avoid. Both are assigned
    // before init(), and the id editor is enabled before setFieldsData() fills the editors.
    void openForAdd(const QStringList &existing)
    {
        window = std::make_unique<CTEFieldDlgWin>(db.get(), settings.get(), nullptr);
        dlg()->setPrompts(&prompts);
        dlg()->typeList = palette();
        dlg()->fieldData = field(3, "custom");
        dlg()->existingIDs = existing;
        dlg()->init();
        dlg()->m_pIdEdit->setEnabled(true);
        dlg()->setFieldsData();
    }
    // Loads the given field as it is; unlike openForAdd, it neither enables the id editor nor
    // calls setFieldsData.
    void openForEdit(const CDataFile::sdtype &def)
    {
        window = std::make_unique<CTEFieldDlgWin>(db.get(), settings.get(), nullptr);
        dlg()->setPrompts(&prompts);
        dlg()->typeList = palette();
        dlg()->fieldData = def;
        dlg()->init();
    }
    // The types the template editor offers.
    static QList<int> palette() { return { 0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6 }; }
    // Only valid after openForAdd or openForEdit has created the window.
    CTEFieldDlg *dlg() const { return window->m_pContent; }
    // Matches the full label exactly and takes the first hit; returns -1 when no row carries the
    // label.
    int rowOf(const QString &label) const
    {
        const auto found = dlg()->m_pPredefList->findItems(label, Qt::MatchExactly);
        return found.isEmpty() ? -1 : dlg()->m_pPredefList->row(found.first());
    }
    // Requires a row above 0, so neither the "Custom" row nor an unknown label can be picked
    // through here. A failure records the label and returns from this helper only, and the calling
    // test carries on. Setting the current row is what loads the entry.
    void pick(const QString &label)
    {
        const int row = rowOf(label);
        QVERIFY2(row > 0, qPrintable(label));
        dlg()->m_pPredefList->setCurrentRow(row);
    }

    // Recreated by each openForAdd or openForEdit call and released in cleanup.
    std::unique_ptr<CTEFieldDlgWin> window;
    ScriptedTemplatePrompts prompts;
};

// One data row per chooser entry. The row number is its position in the chooser, and title is what
// the field receives.
void TestPredefinedFields::entries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("currency");

    // A null title means the field's title is the label itself; only "Production date" and "Custom
    // Field" differ from their labels.
    struct Entry
    {
        const char *label;
        const char *title;
        const char *id;
        int type;
        QStringList values;
        bool currency;
    };
    // The order must match the chooser. For example, Price is the 18th entry, so it appears in
    // chooser row 18 and at predefFields index 17, which captionAndCustomTranslatedLabelsNot
    // relies on.
    const Entry table[] = {
        { "Catalogue", nullptr, "cat", 7, texts(publishers), false },
        { "Perforations", nullptr, "perfs", 7, {}, false },
        { "Denomination", nullptr, "denom", 3, {}, false },
        { "Material", nullptr, "media", 7, texts(materials), false },
        { "Shape", nullptr, "shape", 7, texts(shapes), false },
        { "Location", nullptr, "loct", 7, {}, false },
        { "Watermark", nullptr, "wtm", 7, { "Absent", "Present" }, false },
        { "Category", nullptr, "categ", 7, texts(topics), false },
        { "Condition", nullptr, "condition", 7, texts(conditions), false },
        { "Color", nullptr, "color", 7, texts(colours), false },
        { "Qty Iss.", nullptr, "qtyi", 1, {}, false },
        { "Series", nullptr, "series", 7, {}, false },
        { "Country", nullptr, "country", 7, texts(countries), false },
        { "Production date", "Date", "date", 7, years(), false },
        { "Code", nullptr, "id", 3, {}, false },
        { "Status", nullptr, "stat", 8, texts(statuses), false },
        { "Quantity", nullptr, "quantity", 1, {}, false },
        { "Price", nullptr, "price", 0, {}, true },
        { "Est.Value", nullptr, "value", 0, {}, true },
        { "My Rating", nullptr, "myrating", 10, {}, false },
        { "Time", nullptr, "time", 16, {}, false },
        { "Geo Location", nullptr, "gloc", 15, {}, false },
        { "Formula", nullptr, "formula", 14, {}, false },
        { "Notes", nullptr, "notes", 4, {}, false },
        { "Comments", nullptr, "comments", 4, {}, false },
        { "Links", nullptr, "links", 4, {}, false },
        { "Custom Field", "Custom field", "custom", 3, {}, false },
    };
    // Starts at 1 because row 0 of the chooser is the "Custom" row, which has no entry in
    // predefFields.
    int row = 1;
    for (const Entry &e : table) {
        // The label becomes the data tag; entries() reads it back through currentDataTag(), so
        // labels must stay unique.
        QTest::newRow(e.label) << row++ << QString::fromUtf8(e.title ? e.title : e.label)
                               << QString::fromUtf8(e.id) << e.type << e.values << e.currency;
    }
}

// Each entry held by the dialog, its chooser row and what picking it loads.
void TestPredefinedFields::entries()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(QStringList, values);
    QFETCH(bool, currency);
    // The chooser label is only carried in the data tag.
    const QString label = QString::fromUtf8(QTest::currentDataTag());

    // The only existing id is "title", which no entry uses, so every pick is proposed its table id
    // unchanged.
    openForAdd({ "title" });
    // 27 entries plus the "Custom" row give 28 chooser rows.
    QCOMPARE(dlg()->predefFields.size(), 27);
    QCOMPARE(dlg()->m_pPredefList->count(), 28);
    // The entry list has no "Custom" row, hence row - 1.
    const CDataFile::sdtype &entry = dlg()->predefFields.at(row - 1);
    QCOMPARE(entry.title2, label);
    QCOMPARE(entry.title, title);
    QCOMPARE(entry.id, id);
    // Every entry id must consist of lowercase ASCII letters only.
    QVERIFY(std::all_of(id.begin(), id.end(), [](QChar c) { return c >= 'a' && c <= 'z'; }));
    QCOMPARE(entry.type, type);
    QCOMPARE(toList(entry.values), values);
    // The stored entry holds exactly flag 1 for currency and nothing else; the loaded field below
    // is checked on bit 1 only.
    QCOMPARE(entry.flags, currency ? 1 : 0);
    QVERIFY(entry.text2.isEmpty());
    QVERIFY(entry.props.isEmpty());
    QCOMPARE(dlg()->m_pPredefList->item(row)->text(), label);

    // The same load that pick() triggers, done directly because rows here are known by number.
    dlg()->m_pPredefList->setCurrentRow(row);
    const CDataFile::sdtype &loaded = dlg()->fieldData;
    QCOMPARE(loaded.title, title);
    QVERIFY(loaded.title2.isEmpty()); // the label never reaches the field
    QCOMPARE(loaded.id, id);
    QCOMPARE(loaded.type, type);
    QCOMPARE(toList(loaded.values), values);
    QCOMPARE(loaded.flags & 1, currency ? 1 : 0);
    QCOMPARE(dlg()->m_pTitleEdit->text(), title);
    QCOMPARE(dlg()->m_pIdEdit->text(), id);
    // The type list follows palette() order, so its index is the type's position there: type 7
    // gives index 5, and type 14 gives index 11.
    QCOMPARE(dlg()->m_pTypeList->currentIndex(), palette().indexOf(type));
    // One value per line (the edit shows the CR LF ends as plain line ends).
    QStringList lines = dlg()->m_pValuesEdit->toPlainText().split('\n');
    // The text ends with a line end, so the split leaves a trailing empty string. With no values,
    // "" splits to one empty string, and after takeLast the list is empty.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines, values);
    // The currency box is only compared for types 0, 1 and 14.
    if (type == 0 || type == 1 || type == 14)
        QCOMPARE(dlg()->m_pCurrencyBox->isChecked(), currency);
    // isVisibleTo works while the window itself is not shown; only the formula type (14) shows the
    // button.
    QCOMPARE(dlg()->m_pFormulaButton->isVisibleTo(window.get()), type == 14);
}

// "Custom" and the caption follow the interface language; the entries'
// labels stay English even where the language has a text for them.
void TestPredefinedFields::captionAndCustomTranslatedLabelsNot()
{
    // The language files are removed when the directory goes out of scope at the end of the test.
    QTemporaryDir dir;
    // Returns an empty name when the file cannot be created, which the check after the two calls
    // catches.
    auto writeLanguage = [&](const QString &name, const QString &text) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // A two-byte order mark is written first, then each character as its low byte followed by
        // its high byte, which is UTF-16 little-endian.
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        file.write(bytes);
        return file.fileName();
    };
    // Each line pairs a key with its text around "##". The German file also has texts for Price
    // and Country, which the chooser labels must not take.
    const QString german = writeLanguage(
        "de.lng", "Custom##Eigenes\nPredefined##Vordefiniert\nPrice##Preis\nCountry##Land\n");
    // Only used to restore the language afterwards.
    const QString english = writeLanguage("en.lng", "Custom##Custom\n");
    QVERIFY(!german.isEmpty() && !english.isEmpty());
    StaticTranslate::setLang(german);
    openForAdd({});
    // The labels are read while German is active, right after the dialog was built.
    QStringList captions;
    for (QLabel *label : dlg()->findChildren<QLabel *>())
        captions.append(label->text());
    // Chooser rows 0, 18 and 13 are "Custom", Price and Country.
    const QString customRow = dlg()->m_pPredefList->item(0)->text();
    const QString priceRow = dlg()->m_pPredefList->item(18)->text();
    const QString countryRow = dlg()->m_pPredefList->item(13)->text();
    // The language is switched back before any check, so a failing check cannot leave German
    // active for later tests.
    StaticTranslate::setLang(english);
    QVERIFY2(captions.contains("Vordefiniert:"), qPrintable(captions.join('|')));
    QCOMPARE(customRow, QStringLiteral("Eigenes"));
    QCOMPARE(priceRow, QStringLiteral("Price"));
    QCOMPARE(countryRow, QStringLiteral("Country"));
    // The translation changes texts only; the number of rows stays 28.
    QCOMPARE(dlg()->m_pPredefList->count(), 28);
}

void TestPredefinedFields::idProposal_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");

    // "price" plus "price2" to "price999" gives 999 taken ids; "price1" is never used.
    QStringList allTaken { "price" };
    for (int n = 2; n <= 999; ++n)
        allTaken.append(QStringLiteral("price%1").arg(n));
    // Everything taken except the highest number, so the search must reach 999.
    QStringList lastFree = allTaken;
    lastFree.removeAll("price999");

    QTest::newRow("free") << QStringList { "title" } << "Price"
                          << "price";
    QTest::newRow("in use") << QStringList { "price" } << "Price"
                            << "price2";
    QTest::newRow("2 and 3 in use") << QStringList { "price", "price2", "price3" } << "Price"
                                    << "price4";
    // Neither a different case nor a trailing space counts as a collision, so "price" is still
    // proposed.
    QTest::newRow("comparison is exact") << QStringList { "Price", "price " } << "Price"
                                         << "price";
    QTest::newRow("last number free") << lastFree << "Price"
                                      << "price999";
    // With every numbered form taken, the expected id is "custom", the one openForAdd started
    // with.
    QTest::newRow("all numbers taken") << allTaken << "Price"
                                       << "custom";
    // The proposal is built from the entry's id "date", not from its label.
    QTest::newRow("Production date in use") << QStringList { "date" } << "Production date"
                                            << "date2";
}

// First confirms the id before any pick, so the check after pick sees the proposal and not a
// leftover.
void TestPredefinedFields::idProposal()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, entry);
    openForAdd(existing);
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("custom"));
    pick(entry);
    // QTEST compares with the data row's "expected" column; the id editor must show the same text.
    QTEST(dlg()->fieldData.id, "expected");
    QTEST(dlg()->m_pIdEdit->text(), "expected");
}

// A second pick replaces every member the first one loaded, and its own
// identifier is proposed, not a number added to the first proposal.
void TestPredefinedFields::twoPicksInARow()
{
    // "price" and "value" are taken, so picks of Price and Est.Value must be numbered.
    openForAdd({ "price", "value" });
    // Country loads a long value list; the Series pick below must clear it.
    pick("Country");
    QCOMPARE(dlg()->fieldData.values.size(), 257);
    pick("Price");
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("price2"));
    // "value2" and not "price3": each pick proposes from its own entry id, independently of the
    // previous proposal.
    pick("Est.Value");
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("value2"));
    // Series has no values and no currency, so anything left from earlier picks would show here.
    pick("Series");
    const CDataFile::sdtype &f = dlg()->fieldData;
    QCOMPARE(f.id, QStringLiteral("series"));
    QCOMPARE(f.title, QStringLiteral("Series"));
    QCOMPARE(f.type, 7);
    QVERIFY(f.values.isEmpty());
    QCOMPARE(f.flags & 1, 0);
    QVERIFY(dlg()->m_pValuesEdit->toPlainText().isEmpty());
    // "Custom" keeps what the last entry loaded.
    dlg()->m_pPredefList->setCurrentRow(0);
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("series"));
    QCOMPARE(dlg()->m_pTitleEdit->text(), QStringLiteral("Series"));
    QTest::mouseClick(dlg()->m_pOkButton, Qt::LeftButton);
    // After OK the test expects result 0 and the field still carrying the Series id and type.
    QCOMPARE(dlg()->result, 0);
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("series"));
    QCOMPARE(dlg()->fieldData.type, 7);
}

void TestPredefinedFields::currencyAndFormulaFollowEachPick()
{
    openForAdd({});
    // The steps alternate between currency and non-currency entries, so a box left checked by the
    // previous pick would fail the next step.
    const struct
    {
        const char *label;
        bool currency;
        bool formula;
    } steps[] = {
        { "Price", true, false },     { "Qty Iss.", false, false }, { "Est.Value", true, false },
        { "Quantity", false, false }, { "Price", true, false },     { "Formula", false, true },
        { "Notes", false, false },
    };
    for (const auto &step : steps) {
        pick(step.label);
        // The currency box is not checked for type 4 (Notes).
        if (dlg()->fieldData.type != 4)
            QVERIFY2(dlg()->m_pCurrencyBox->isChecked() == step.currency, step.label);
        // The formula button must appear for Formula and disappear again on Notes.
        QVERIFY2(dlg()->m_pFormulaButton->isVisibleTo(window.get()) == step.formula, step.label);
    }
}

// Editing an existing field: a pick loads the entry's members and clears the
// style keys (the alignment lists show it), the identifier stays.
void TestPredefinedFields::editingRefreshesStyleButKeepsIdentifier()
{
    // The two alignment keys are set so the pick below has style to clear.
    CDataFile::sdtype def = field(3, "mine", "Mine");
    def.props.insert("Title/Align", "right");
    def.props.insert("Edit/Align", "center");
    openForEdit(def);
    // The test expects "right" to show as title-alignment index 2 and "center" as value-alignment
    // index 3.
    QCOMPARE(dlg()->m_pTitleAlign->currentIndex(), 2);
    QCOMPARE(dlg()->m_pValueAlign->currentIndex(), 3);
    // In edit mode, Price loads its members but the id stays "mine" instead of becoming "price".
    pick("Price");
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("mine"));
    QCOMPARE(dlg()->m_pIdEdit->text(), QStringLiteral("mine"));
    QVERIFY(dlg()->fieldData.props.isEmpty());
    QCOMPARE(dlg()->m_pTitleAlign->currentIndex(), 0);
    QCOMPARE(dlg()->m_pValueAlign->currentIndex(), 0);
    QTest::mouseClick(dlg()->m_pOkButton, Qt::LeftButton);
    QCOMPARE(dlg()->result, 0);
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("mine"));
    // The type written on OK is Price's type 0, replacing the original type 3.
    QCOMPARE(dlg()->fieldData.type, 0);
    QVERIFY(!dlg()->fieldData.props.contains("Title/Align"));
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPredefinedFields)
#include "tst_predefinedfields.moc"
