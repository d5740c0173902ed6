/*
 * Tests StatSettings, which reads and writes the statistics strings of the database header, mostly
 * through StatsModel. In the stored form the first string is the current setting's index. Each
 * later string is a name, "[NAM]", and data sets joined by "[|]"; each data set is twelve values
 * joined by "[,]". Tests set statVersion and statSettings on fixture.db.doc, call loadItemsDiagram
 * or saveItemsDiagram, and compare what the model holds with the strings. An empty statVersion
 * marks the old form, which gives fields by position; the first reading turns them into
 * identifiers and writes the strings back.
 */
#include "statsfixture.h"
#include "statsmodel.h"

#include <QtTest>

// Statistics settings: reading and writing the statistics strings of the
// database header, the old form with field positions, the Default setting
// and the test for texts that the stored form cannot hold.

using DF = CDataFile;

namespace {

QString dataSetText(const QStringList &values)
{
    // Joins values with the value separator "[,]".
    return values.join(QStringLiteral("[,]"));
}

// A data set of the stored form with the given group, source and quantity.
QString dataSet(const QString &name, const QString &group = QString(),
                const QString &source = QString(), const QString &quantity = QString())
{
    // Twelve values: the name first, group fifth, source seventh and quantity eighth, with fixed
    // values in the other places.
    return dataSetText({ name, "8", "1", "2", group, "30", source, quantity, "0", "", "1", "0" });
}

struct SettingsDb : StatsDb
{
    // Field positions are price 0, title 1, quantity 2 and country 3, which the old-form test
    // relies on.
    SettingsDb()
        : StatsDb({ { DF::TypeNumber, QStringLiteral("price") },
                    { DF::TypeString, QStringLiteral("title") },
                    { DF::TypeInteger, QStringLiteral("quantity") },
                    { DF::TypeCategory, QStringLiteral("country") } })
    {
    }
};

} // namespace

class tst_StatSettings : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void oldFormIsConvertedOnce();
    void everyValueSurvivesWriteAndRead();
    void noSettingsAreStoredAsNothing();
    void templatesAndDefault();
    void storableTexts_data();
    void storableTexts();
};

void tst_StatSettings::reading_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("dataSets"); // per setting
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("saved"); // the strings were written back

    const QString a = dataSet("A", "country");
    const QString b = dataSet("B", "country");
    // One value short of a full data set.
    const QString eleven
        = dataSetText({ "X", "8", "1", "2", "country", "30", "", "", "0", "", "1" });
    QTest::newRow("name without data sets")
        << QStringList { "0", "Mine[NAM]" } << QStringList { "Mine" } << QList<int> { 0 } << 0
        << false;
    // Reading stops at the eleven-value piece, so only A counts and B after it is lost.
    QTest::newRow("a piece of eleven values ends the setting")
        << QStringList { "0", "Mine[NAM]" + a + "[|]" + eleven + "[|]" + b }
        << QStringList { "Mine" } << QList<int> { 1 } << 0 << false;
    // "Broken" has no name separator and is skipped; index 1 then names "Two", the second setting
    // read.
    QTest::newRow("entry without a name separator is skipped")
        << QStringList { "1", "Broken", "One[NAM]" + a, "Two[NAM]" + a + "[|]" + b }
        << QStringList { "One", "Two" } << QList<int> { 1, 2 } << 1 << false;
    // Reading nothing yields the Default setting with its 8 data sets and writes it back to the
    // header.
    QTest::newRow("nothing stored")
        << QStringList {} << QStringList { "Default" } << QList<int> { 8 } << 0 << true;
    QTest::newRow("only the index")
        << QStringList { "0" } << QStringList { "Default" } << QList<int> { 8 } << 0 << true;
    // An index outside the settings, or one that is not a number, falls back to 0, and the strings
    // stay as stored.
    QTest::newRow("index outside the settings")
        << QStringList { "7", "One[NAM]", "Two[NAM]" } << QStringList { "One", "Two" }
        << QList<int> { 0, 0 } << 0 << false;
    QTest::newRow("index not a number")
        << QStringList { "x", "One[NAM]", "Two[NAM]" } << QStringList { "One", "Two" }
        << QList<int> { 0, 0 } << 0 << false;
}

void tst_StatSettings::reading()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, dataSets);
    QFETCH(int, current);
    QFETCH(bool, saved);
    SettingsDb fixture;
    // Version "1" marks the current form, so identifiers are read as they are.
    fixture.db.doc.statVersion = QStringLiteral("1");
    fixture.db.doc.statSettings = stored;
    StatsModel stats(&fixture.db, &fixture.settings);
    stats.loadItemsDiagram();
    QCOMPARE(stats.settingNames(), names);
    QCOMPARE(stats.currentSetting(), current);
    QList<int> counts;
    for (const statSetting &s : stats.settings())
        counts.append(s.items.size());
    QCOMPARE(counts, dataSets);
    if (saved) {
        // When a Default was made, the header must hold exactly what a fresh write of the model
        // gives.
        QCOMPARE(fixture.db.doc.statSettings,
                 StatSettings::write(stats.settings(), stats.currentSetting()));
        QVERIFY(!fixture.db.doc.statSettings.isEmpty());
    } else {
        QCOMPARE(fixture.db.doc.statSettings, stored);
    }
}

void tst_StatSettings::oldFormIsConvertedOnce()
{
    SettingsDb fixture;
    fixture.db.doc.statVersion = QString();
    // In the old form group "3" is the position of country; source 99 lies past the four fields
    // and quantity -1 is negative, so both read as empty.
    fixture.db.doc.statSettings = QStringList { "0", "Old[NAM]" + dataSet("P", "3", "99", "-1") };
    StatsModel stats(&fixture.db, &fixture.settings);
    stats.loadItemsDiagram();
    QCOMPARE(stats.settings().size(), 1);
    const itemStats &s = stats.settings().first().items.first();
    QCOMPARE(s.groupField, QStringLiteral("country"));
    QCOMPARE(s.sourceField, QString());
    QCOMPARE(s.quantityField, QString());
    // Converting sets the version and rewrites the strings with the identifier in place of the
    // position.
    QCOMPARE(fixture.db.doc.statVersion, QStringLiteral("1"));
    const QStringList converted = fixture.db.doc.statSettings;
    QVERIFY(converted.at(1).contains(QStringLiteral("[,]country[,]")));

    // A second reading takes the identifiers as they are.
    StatsModel again(&fixture.db, &fixture.settings);
    again.loadItemsDiagram();
    QCOMPARE(again.settings().first().items.first().groupField, QStringLiteral("country"));
    QCOMPARE(fixture.db.doc.statSettings, converted);
}

void tst_StatSettings::everyValueSurvivesWriteAndRead()
{
    SettingsDb fixture;
    StatsModel stats(&fixture.db, &fixture.settings);
    QList<itemStats> all;
    // One data set per kind from 0 to Script, each with every field varied, a non-ASCII name and a
    // two-line script.
    for (int kind = 0; kind <= itemStats::Script; ++kind) {
        itemStats s;
        s.name = QStringLiteral("Set %1 ä").arg(kind);
        s.kind = kind;
        s.chartFlag = StatSettings::chartFlagOfKind(kind);
        s.color = 17 - kind;
        s.groupField = QStringLiteral("country");
        s.width = 40 + kind;
        s.sourceField = QStringLiteral("price");
        s.quantityField = QStringLiteral("quantity");
        s.outputFormat = kind % 4;
        s.script = QStringLiteral("var a = 1;\nDB.outRes(a * %1);").arg(kind);
        s.style = 1 + kind % 3;
        s.sorting = 3 - kind % 4;
        all.append(s);
    }
    stats.settings() = { statSetting { all, QStringLiteral("Everything") },
                         statSetting { {}, QStringLiteral("Empty") } };
    // Setting 1 is current, so the first stored string is "1".
    stats.setCurrentSetting(1);
    stats.saveItemsDiagram();
    QCOMPARE(fixture.db.doc.statVersion, QStringLiteral("1"));
    QCOMPARE(fixture.db.doc.statSettings.first(), QStringLiteral("1"));

    StatsModel reread(&fixture.db, &fixture.settings);
    reread.loadItemsDiagram();
    QCOMPARE(reread.currentSetting(), 1);
    QCOMPARE(reread.settingNames(), QStringList({ "Everything", "Empty" }));
    QCOMPARE(reread.settings().first().items.size(), all.size());
    for (int i = 0; i < all.size(); ++i)
        QVERIFY2(reread.settings().first().items.at(i) == all.at(i), qPrintable(all.at(i).name));
}

void tst_StatSettings::noSettingsAreStoredAsNothing()
{
    SettingsDb fixture;
    StatsModel stats(&fixture.db, &fixture.settings);
    // With no settings, saving leaves the header list empty.
    stats.saveItemsDiagram();
    QVERIFY(fixture.db.doc.statSettings.isEmpty());
    stats.loadItemsDiagram();
    QCOMPARE(stats.settingNames(), QStringList { "Default" });
    // Loading that empty list makes Default and writes two strings: the index and Default.
    QCOMPARE(fixture.db.doc.statSettings.size(), 2);

    // The new setting is appended, becomes current at index 1, and starts with no data sets.
    stats.addNewSetting(QStringLiteral("New"), 1);
    QCOMPARE(stats.settingNames(), QStringList({ "Default", "New" }));
    QCOMPARE(stats.currentSetting(), 1);
    QVERIFY(stats.settings().last().items.isEmpty());
}

void tst_StatSettings::templatesAndDefault()
{
    const statSetting def = StatSettings::defaultSetting();
    QCOMPARE(def.name, QStringLiteral("Default"));
    QCOMPARE(def.items.size(), 8);
    // Every Default data set has width 15, chart flag 0 and its kind's label as name.
    for (int kind = 0; kind < 8; ++kind) {
        const itemStats &s = def.items.at(kind);
        QCOMPARE(s.kind, kind);
        QCOMPARE(s.width, 15);
        QCOMPARE(s.chartFlag, 0);
        QCOMPARE(s.name, StatSettings::kindLabel(kind));
    }
    const QList<itemStats> templates = StatSettings::templateDataSets();
    QCOMPARE(templates.size(), 15);
    for (int kind = 0; kind < 15; ++kind) {
        QCOMPARE(templates.at(kind).kind, kind);
        QCOMPARE(templates.at(kind).width, 30);
        // Every template has width 30; only kinds 8 to 10 carry chart flag 1.
        QCOMPARE(templates.at(kind).chartFlag, kind >= 8 && kind <= 10 ? 1 : 0);
    }
    QCOMPARE(templates.at(8).name, QStringLiteral("Pie Chart"));
    // Template 14's script sums 0 to db_total - 1 and outputs the result.
    QCOMPARE(templates.at(14).script,
             QStringLiteral("var i = 0; \nvar result = 0; \n"
                            "for (i = 0; i < db_total; i++) result += i; \nDB.outRes(result);"));
    QVERIFY(templates.at(13).script.isEmpty());
}

void tst_StatSettings::storableTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("storable");
    QTest::newRow("plain") << "Coins [by year], a|b" << true;
    QTest::newRow("value separator") << "a[,]b" << false;
    QTest::newRow("data set separator") << "x = [|]" << false;
    QTest::newRow("name separator") << "Mine[NAM]" << false;
}

void tst_StatSettings::storableTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, storable);
    QCOMPARE(StatSettings::canBeStored(text), storable);
    // What can be stored reads back whole.
    itemStats s = StatSettings::templateDataSets().at(13);
    s.name = text;
    s.script = text;
    // One setting named by the text holds two copies of the data set; read with version "1", all
    // of it must come back unchanged.
    const QList<statSetting> settings { { { s, s }, text } };
    const auto read = StatSettings::read(StatSettings::write(settings, 0), "1", {});
    const bool whole = read.settings.size() == 1 && read.settings.first().name == text
        && read.settings.first().items.size() == 2 && read.settings.first().items.at(1) == s;
    // The round trip must be whole exactly when canBeStored accepts the text.
    QCOMPARE(whole, storable);
}

QTEST_MAIN(tst_StatSettings)
#include "tst_statsettings.moc"
