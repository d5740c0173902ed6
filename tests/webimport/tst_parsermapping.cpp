/*
 * Checks the parser output mapping. Its stored form is pieces "type[,]name[,]idName" joined by
 * "[#]", read and written by ParserMapping. Other checks cover source names and the "ROdozo.set…"
 * call text of each output. The CParserSettings dialog merges the stored mapping with default
 * outputs for the database built by addMappingFields. It hides rows the script text does not use
 * and offers only fields whose type fits an output. On destruction it writes the merged mapping
 * back into the database properties without setting modified. The last tests check window sizing
 * against the available height, window flags, text escaping and the Done button.
 */
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cparsersettings.h"
#include "cparsertools.h"
#include "parsermapping.h"
#include "testsupport.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// A database of a few fields: identifier and type.
void addMappingFields(CDataFile &db)
{
    // Ten fields: four strings, one each of integer, image list, text and rating, and two numbers.
    // The counts in outputsWithoutFieldsOfferOnlyNone come from this mix.
    const QList<QPair<const char *, int>> fields {
        { "title", CDataFile::TypeString }, { "country", CDataFile::TypeString },
        { "year", CDataFile::TypeInteger }, { "images", CDataFile::TypeImageList },
        { "links", CDataFile::TypeString }, { "artist", CDataFile::TypeString },
        { "descr", CDataFile::TypeText },   { "perfs", CDataFile::TypeNumber },
        { "denom", CDataFile::TypeNumber }, { "rating", CDataFile::TypeRating },
    };
    for (const auto &field : fields) {
        CDataFile::sdtype definition;
        definition.id = QString::fromLatin1(field.first);
        definition.title = definition.id.toUpper();
        definition.type = field.second;
        db.doc.docHeader.append(definition);
    }
}

QString entry(int type, const QString &name, const QString &idName)
{
    // For example, entry(2, "Title", "title") gives "2[,]Title[,]title"; an empty idName leaves
    // the third part empty.
    return QString::number(type) + "[,]" + name + "[,]" + idName;
}

// The default outputs as stored for the database above.
QStringList storedDefaults()
{
    // Seventeen entries, in the order the dialog writes them for this database; outputs with no
    // matching field have an empty idName.
    return { entry(2, "Title", "title"),
             entry(3, "Image", "images"),
             entry(2, "Description", "descr"),
             entry(2, "Country", "country"),
             entry(2, "Code", ""),
             entry(0, "Year", "year"),
             entry(2, "Series", ""),
             entry(2, "Format", ""),
             entry(0, "Perforations", "perfs"),
             entry(2, "Size", ""),
             entry(0, "Denomination", "denom"),
             entry(2, "Color", ""),
             entry(2, "Emission", ""),
             entry(2, "Printing", ""),
             entry(2, "Face value", ""),
             entry(2, "Print run", ""),
             entry(2, "Links", "links") };
}

QStringList withDefaults(const QStringList &before, const QStringList &after = {})
{
    // Entries added by a test keep their place ahead of or behind the defaults, which is how the
    // dialog writes extra outputs back.
    return before + storedDefaults() + after;
}

} // namespace

class TestParserMapping : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, so every test shares the same settings object and scratch home.
    void initTestCase();
    void storedForms_data();
    void storedForms();
    void sourceNames_data();
    void sourceNames();
    void setterCalls();
    void mergeAndVisibility_data();
    void mergeAndVisibility();
    void outputsWithoutFieldsOfferOnlyNone();
    void windowSize_data();
    void windowSize();
    void windowControls();

private:
    TestSupport::KnHome m_home;
    // Owned by the test object through its parent, so it lives as long as all the slots.
    CAppSettings *m_settings = nullptr;
};

void TestParserMapping::initTestCase()
{
    m_settings = new CAppSettings(this);
    // The trailing "/" matches the path form used for localDataPath elsewhere.
    m_settings->localDataPath = m_home.filePath("data") + "/";
}

void TestParserMapping::storedForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("entries"); // type|name|idName
    QTest::addColumn<QString>("written");

    QTest::newRow("default title")
        << "2[,]Title[,]title" << QStringList { "2|Title|title" } << "2[,]Title[,]title";
    QTest::newRow("two entries") << "2[,]Title[,]title[#]0[,]Year[,]year"
                                 << QStringList { "2|Title|title", "0|Year|year" }
                                 << "2[,]Title[,]title[#]0[,]Year[,]year";
    // A piece with only two parts is dropped, while the piece after it is still read.
    QTest::newRow("two-part piece skipped")
        << "2[,]Title[#]0[,]Year[,]year" << QStringList { "0|Year|year" } << "0[,]Year[,]year";
    // A type that is not a number is read as 0.
    QTest::newRow("type not a number") << "x[,]A[,]b" << QStringList { "0|A|b" } << "0[,]A[,]b";
    // An empty third part means no field is chosen, and it survives the write unchanged.
    QTest::newRow("none as an empty part")
        << "2[,]Title[,]" << QStringList { "2|Title|" } << "2[,]Title[,]";
    QTest::newRow("empty") << "" << QStringList() << "";
}

void TestParserMapping::storedForms()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, entries);
    QFETCH(QString, written);
    const QList<parserField> read = ParserMapping::readMapping(stored);
    QStringList got;
    for (const parserField &field : read) {
        got.append(QString::number(field.type) + "|" + field.name + "|" + field.idName);
        // readMapping never marks a field hidden; hiding is decided later by the dialog.
        QVERIFY(!field.isHide);
    }
    QCOMPARE(got, entries);
    // writeMapping rebuilds the text from what was read, so dropped pieces disappear from the
    // result.
    QCOMPARE(ParserMapping::writeMapping(read), written);
}

void TestParserMapping::sourceNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("language");

    QTest::newRow("three parts") << "Colnect[#]Varozo[#]de" << true << "Varozo"
                                 << "de";
    // In the older form the category is taken from between ':' and ';' in the first part.
    QTest::newRow("older form") << "Colnect:Varozo;[#]fr" << true << "Varozo"
                                << "fr";
    // With one part or four parts the name is invalid, and category and language stay empty.
    QTest::newRow("one part") << "Colnect" << false << ""
                              << "";
    QTest::newRow("four parts") << "a[#]b[#]c[#]d" << false << ""
                                << "";
}

void TestParserMapping::sourceNames()
{
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    QFETCH(QString, category);
    QFETCH(QString, language);
    const ParserMapping::SourceName source = ParserMapping::readSourceName(stored);
    QCOMPARE(source.valid, valid);
    QCOMPARE(source.category, category);
    QCOMPARE(source.language, language);
}

void TestParserMapping::setterCalls()
{
    // Call text is not always the name without spaces: "Authors" maps to setAddAuthor, "Language"
    // to setLang and "ISBN / ID" to setIsbn.
    QCOMPARE(ParserMapping::setterNames().size(), 51);
    QCOMPARE(ParserMapping::callText("Print run"), QStringLiteral("ROdozo.setPrintRun"));
    QCOMPARE(ParserMapping::callText("Last issue date"), QStringLiteral("ROdozo.setLastIssueDate"));
    QCOMPARE(ParserMapping::callText("Authors"), QStringLiteral("ROdozo.setAddAuthor"));
    QCOMPARE(ParserMapping::callText("Language"), QStringLiteral("ROdozo.setLang"));
    QCOMPARE(ParserMapping::callText("ISBN / ID"), QStringLiteral("ROdozo.setIsbn"));
    QCOMPARE(ParserMapping::callText("Description"), QStringLiteral("ROdozo.setDescr"));
    QCOMPARE(ParserMapping::callText("Composition"), QStringLiteral("ROdozo.setCompositions"));
    // Outputs that are always shown, and the typed-text inputs, have no setter call.
    for (const char *name : { "Title", "Image", "Links", "Input Title", "Input Code" })
        QVERIFY2(ParserMapping::callText(name).isEmpty(), name);
    // Every call text names a setter that pieces can call.
    CParserTools tools;
    const QStringList names = tools.scriptInterfaceNames();
    // Each call text, with the "ROdozo." prefix removed, must be an interface name that pieces can
    // call.
    for (const QString &name : ParserMapping::setterNames()) {
        const QString call = ParserMapping::callText(name);
        QVERIFY2(names.contains(call.mid(QStringLiteral("ROdozo.").size())), qPrintable(call));
    }
    QVERIFY(!names.contains("setInputTitle"));
    QVERIFY(!names.contains("setInputCode"));
}

void TestParserMapping::mergeAndVisibility_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    // Rows are written as "name=chosen idName"; "written" holds the entries stored back once the
    // dialog is gone.
    QTest::addColumn<QStringList>("rows"); // name=current field; "-" before a hidden row
    QTest::addColumn<QStringList>("written");

    QStringList defaultRows { "Title=title",
                              "Image=images",
                              "Description=descr",
                              "Country=country",
                              "Code=",
                              "Year=year",
                              "Series=",
                              "Format=",
                              "Perforations=perfs",
                              "Size=",
                              "Denomination=denom",
                              "Color=",
                              "Emission=",
                              "Printing=",
                              "Face value=",
                              "Print run=",
                              "Links=links" };
    QTest::newRow("no property") << ""
                                 << "" << defaultRows << storedDefaults();

    // A stored mapping that has the defaults' shape keeps the user's choices, here Title mapped to
    // country.
    QStringList chosen = storedDefaults();
    chosen[0] = entry(2, "Title", "country");
    QStringList chosenRows = defaultRows;
    chosenRows[0] = "Title=country";
    QTest::newRow("stored like the defaults keeps its choices")
        << chosen.join("[#]") << "" << chosenRows << chosen;

    // Given a script text, Title, Image and Links are always shown, and Country is shown because
    // the text calls setCountry; every other default row is hidden.
    QStringList textRows;
    for (const QString &row : defaultRows) {
        const bool shown = row.startsWith("Title") || row.startsWith("Image")
            || row.startsWith("Country") || row.startsWith("Links");
        textRows.append(shown ? row : "-" + row);
    }
    // A stored Title of type 3 does not match the default's type 2, so the default entry replaces
    // it and only the defaults are written.
    QTest::newRow("title of another type replaced")
        << entry(3, "Title", "images") << "x = ROdozo.setCountry(y);" << textRows
        << storedDefaults();

    const QString artist = entry(2, "Artist", "artist");
    const QString withArtist = (QStringList { artist } + storedDefaults()).join("[#]");
    // Artist is shown only while the text calls setArtist; either way its entry stays ahead of the
    // defaults.
    QTest::newRow("artist called")
        << withArtist << "ROdozo.setArtist(a); ROdozo.setCountry(b)"
        << QStringList { "Artist=artist" } + textRows << withDefaults({ artist });
    QTest::newRow("artist not called")
        << withArtist << "ROdozo.setCountry(b)" << QStringList { "-Artist=artist" } + textRows
        << withDefaults({ artist });
    // A "NEW_SCRIPT;" text lists the shown outputs by name, separated by semicolons, in place of
    // setter calls.
    QTest::newRow("new script names artist")
        << withArtist << "NEW_SCRIPT;Artist;Country;" << QStringList { "Artist=artist" } + textRows
        << withDefaults({ artist });
    QTest::newRow("new script shows its names, links and image")
        << withArtist << "NEW_SCRIPT;Title;Country;" << QStringList { "-Artist=artist" } + textRows
        << withDefaults({ artist });
    // With empty text no row is hidden.
    QTest::newRow("empty text shows every row")
        << withArtist << "" << QStringList { "Artist=artist" } + defaultRows
        << withDefaults({ artist });

    const QString inputs = entry(2, "Input Title", "title") + "[#]" + entry(2, "Input Code", "");
    QStringList inputsShown { "Input Title=title", "Input Code=" };
    // The Input rows have no setter, so any text that is not a NEW_SCRIPT list shows them.
    // "anything" still hides Country because it never calls setCountry.
    QTest::newRow("typed texts shown without a new script")
        << storedDefaults().join("[#]") + "[#]" + inputs << "anything" <<
        [&] {
            QStringList rows;
            for (const QString &row : defaultRows)
                rows.append(row.startsWith("Title") || row.startsWith("Image")
                                    || row.startsWith("Links")
                                ? row
                                : "-" + row);
            return rows + inputsShown;
        }()
        << storedDefaults()
            + QStringList { entry(2, "Input Title", "title"), entry(2, "Input Code", "") };
    QTest::newRow("typed texts hidden by a new script")
        << storedDefaults().join("[#]") + "[#]" + inputs << "NEW_SCRIPT;Title;" <<
        [&] {
            QStringList rows;
            for (const QString &row : defaultRows)
                rows.append(row.startsWith("Title") || row.startsWith("Image")
                                    || row.startsWith("Links")
                                ? row
                                : "-" + row);
            return rows + QStringList { "-Input Title=title", "-Input Code=" };
        }()
        << storedDefaults()
            + QStringList { entry(2, "Input Title", "title"), entry(2, "Input Code", "") };

    // Row 3 names a field that does not exist, and row 5 points a type-0 output at the image list,
    // which that type cannot take. Both rows show no choice and are written back with an empty
    // idName.
    QStringList stale = storedDefaults();
    stale[3] = entry(2, "Country", "gone"); // a deleted field
    stale[5] = entry(0, "Year", "images"); // an Image List cannot take a year
    QStringList staleRows = defaultRows;
    staleRows[3] = "Country=";
    staleRows[5] = "Year=";
    QStringList cleaned = storedDefaults();
    cleaned[3] = entry(2, "Country", "");
    cleaned[5] = entry(0, "Year", "");
    QTest::newRow("fields that no longer fit stored back empty")
        << stale.join("[#]") << "" << staleRows << cleaned;
}

void TestParserMapping::mergeAndVisibility()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, written);
    CDataFile db(nullptr, m_settings, false);
    addMappingFields(db);
    if (!stored.isEmpty())
        db.doc.props.insert("parserSetting", stored);
    {
        CParserSettings settings(&db, text, nullptr, false);
        // show() is needed because isVisible() is false for every child of a window that has not
        // been shown, which would make every row look hidden.
        settings.show();
        QStringList got;
        for (const CParserSettings::Row &row : settings.rows())
            got.append((row.list->isVisible() ? "" : "-") + row.name + "="
                       + row.list->currentData().toString());
        QCOMPARE(got, rows);
    }
    QCOMPARE(db.doc.props.value("parserSetting"), written.join("[#]"));
    // Writing the merged mapping must not mark the database modified.
    QVERIFY(!db.modified);

    // The updater mapping starts from a copy and leaves the first alone.
    CDataFile second(nullptr, m_settings, false);
    addMappingFields(second);
    second.doc.props.insert("parserSetting", stored);
    // With the last argument true, the dialog reads parserSetting but writes only
    // parserUpdaterSetting. It is deleted at once, so merging and writing happen without showing
    // it.
    delete new CParserSettings(&second, text, nullptr, true);
    QCOMPARE(second.doc.props.value("parserSetting"), stored);
    QCOMPARE(second.doc.props.value("parserUpdaterSetting"), written.join("[#]"));
}

void TestParserMapping::outputsWithoutFieldsOfferOnlyNone()
{
    CDataFile db(nullptr, m_settings, false);
    addMappingFields(db);
    QStringList stored;
    for (int type : { 1, 4, 5, 7, 0, 2, 3 })
        stored.append(entry(type, QStringLiteral("T%1").arg(type), ""));
    db.doc.props.insert("parserSetting", stored.join("[#]"));
    // "NEW_SCRIPT;" names no outputs, but every row and its list are still built.
    CParserSettings settings(&db, "NEW_SCRIPT;", nullptr, false);
    QMap<QString, int> counts;
    for (const CParserSettings::Row &row : settings.rows())
        counts.insert(row.name, row.list->count());
    // Types 1, 4, 5 and 7 take none of the fields, so only the "none" entry is offered.
    QCOMPARE(counts.value("T1"), 1);
    QCOMPARE(counts.value("T4"), 1);
    QCOMPARE(counts.value("T5"), 1);
    QCOMPARE(counts.value("T7"), 1);
    QCOMPARE(counts.value("T0"), 1 + 9); // every field but the picture list
    // Type 2 takes the four string fields and the text field, and type 3 takes only the image
    // list, each plus "none".
    QCOMPARE(counts.value("T2"), 1 + 5);
    QCOMPARE(counts.value("T3"), 1 + 1);
}

void TestParserMapping::windowSize_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("available");
    QTest::addColumn<QSize>("size");

    // Width stays 285. For 40 rows the height is capped at the available height minus 109 (900
    // gives 791, 768 gives 659), while 10 rows need only 370.
    QTest::newRow("40 rows on 900") << 40 << 900 << QSize(285, 791);
    QTest::newRow("10 rows on 900") << 10 << 900 << QSize(285, 370);
    QTest::newRow("40 rows on 768") << 40 << 768 << QSize(285, 659);
    QTest::newRow("10 rows on 768") << 10 << 768 << QSize(285, 370);
}

void TestParserMapping::windowSize()
{
    QFETCH(int, shown);
    QFETCH(int, available);
    QFETCH(QSize, size);
    CDataFile db(nullptr, m_settings, false);
    addMappingFields(db);
    QStringList stored;
    QString text = "NEW_SCRIPT;";
    // Makes shown + 3 outputs but names only the first `shown` in the text, so three rows are
    // hidden and must not count toward the height.
    for (int k = 0; k < shown + 3; ++k) {
        stored.append(entry(2, QStringLiteral("O%1").arg(k), ""));
        if (k < shown)
            text += QStringLiteral("O%1;").arg(k);
    }
    db.doc.props.insert("parserSetting", stored.join("[#]"));
    CParserSettings settings(&db, text, nullptr, false);
    QCOMPARE(settings.shownRows(), shown);
    // fitToHeight runs before show(), and the resulting height also becomes the maximum height.
    settings.fitToHeight(available);
    settings.show();
    QCOMPARE(settings.size(), size);
    QCOMPARE(settings.maximumHeight(), size.height());
}

void TestParserMapping::windowControls()
{
    CDataFile db(nullptr, m_settings, false);
    addMappingFields(db);
    db.doc.props.insert("parserSetting",
                        entry(2, "<img src=x>", "title") + "[#]" + entry(2, "Country", "country"));
    auto *settings = new CParserSettings(&db, "", nullptr, false);
    QCOMPARE(settings->windowTitle(), QStringLiteral("Parser Settings"));
    const Qt::WindowFlags flags = settings->windowFlags();
    // The window has a title and a close button but no minimize button.
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    settings->show();
    // Waiting until the window is exposed lets grab() below render real content.
    QVERIFY(QTest::qWaitForWindowExposed(settings));

    // A parser's output name is shown as the text it is.
    bool escaped = false;
    // The last label whose text contains "img" decides: it must hold the escaped form, so the name
    // is shown as text and not as markup.
    for (QLabel *label : settings->findChildren<QLabel *>()) {
        if (label->text().contains("img"))
            escaped = label->text().contains("&lt;img src=x&gt;");
    }
    QVERIFY(escaped);
    const QImage shot = settings->grab().toImage();
    // At least one of the two sampled points must differ in colour from the corner pixel at (2,
    // 2).
    QVERIFY(shot.pixel(2, 2) != shot.pixel(shot.width() / 2, 40)
            || shot.pixel(2, 2) != shot.pixel(shot.width() / 2, shot.height() - 15));

    // The close button keeps the lists' current choices.
    AweasomeComboBox *country = nullptr;
    for (const CParserSettings::Row &row : settings->rows())
        country = row.name == "Country" ? row.list : country;
    QVERIFY(country);
    // The choice is found by item data, which is the field id.
    country->setCurrentIndex(country->findData("artist"));
    settings->close();
    delete settings;
    // Closing and deleting the dialog stores the current choices; the output name is stored
    // unescaped.
    const QStringList written = db.doc.props.value("parserSetting").split("[#]");
    QVERIFY(written.contains(entry(2, "<img src=x>", "title")));
    QVERIFY(written.contains(entry(2, "Country", "artist")));

    // Done accepts.
    CParserSettings done(&db, "", nullptr, false);
    done.show();
    // The first push button found is the one clicked and is expected to accept the dialog.
    QPushButton *button = done.findChild<QPushButton *>();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(done.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestParserMapping)
#include "tst_parsermapping.moc"
