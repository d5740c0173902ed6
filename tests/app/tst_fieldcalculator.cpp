/*
 * Drives the workspace's field calculator, formula editor and replace command through their real
 * message boxes. BoxDriver answers boxes by title and collects one "Title: text" line per box in
 * seen, and a box with no handler counts as declined. Each test gets a new CVirerezuz holding a
 * six-field collection of two items, marked unmodified. The formula lives in the collection's
 * props under kScript and the destination field under kField. The calculator shows its Warning
 * question first, then the Field Calculator box, then a closing Message, and tests rely on that
 * order when counting seen.
 */
#include "checkuserwaits.h"
#include "cvirerezuz.h"

#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "databasecommands.h"
#include "fieldcalculator.h"
#include "itembatchfixture.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The field calculator with its formula editor, and the replace command, as
// the workspace runs them: the question first, then the box or the dialog.

using namespace ItemBatchFixture;

namespace {

// Keys in doc.props for the formula text and for the chosen destination field id.
const QString kScript = QStringLiteral("calcFieldScript");
const QString kField = QStringLiteral("calcFieldId");

// Title, a Number, a Date, an Integer, a Text and a Rating field.
const QVector<DF::sdtype> kFields = {
    field(DF::TypeString, QStringLiteral("title"), QStringLiteral("Title")),
    field(DF::TypeNumber, QStringLiteral("price"), QStringLiteral("Price")),
    field(DF::TypeDate, QStringLiteral("issued"), QStringLiteral("Issued")),
    field(DF::TypeInteger, QStringLiteral("count"), QStringLiteral("Count")),
    field(DF::TypeText, QStringLiteral("notes"), QStringLiteral("Notes")),
    field(DF::TypeRating, QStringLiteral("stars"), QStringLiteral("Stars")),
};

// Presses a button of the box by its caption.
void press(CInfoDlgWin *box, const QString &caption)
{
    // Clicks the first button whose caption matches exactly.
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        if (button->text() == caption) {
            button->click();
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only.
    QFAIL(qPrintable(QStringLiteral("no button ") + caption));
}

// Lists each combo entry as "text=data", for example "Price=price". When there is no combo, it
// returns an empty list and leaves *current untouched.
QStringList comboEntries(CInfoDlgWin *box, int *current)
{
    QStringList entries;
    auto *combo = box->findChild<AweasomeComboBox *>();
    if (!combo)
        return entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    *current = combo->currentIndex();
    return entries;
}

void choose(CInfoDlgWin *box, const QString &fieldId)
{
    auto *combo = box->findChild<AweasomeComboBox *>();
    QVERIFY(combo);
    // findData gives -1 for an id that is not listed, which leaves the combo with no selection.
    combo->setCurrentIndex(combo->findData(fieldId));
}

} // namespace

class TstFieldCalculator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void declinedQuestionOpensNothing();
    void editedFormulaIsKeptWhenTheBoxCloses();
    void cancelledEditKeepsTheFormula();
    void results_data();
    void results();
    void destinationList_data();
    void destinationList();
    void endlessFormulaEndsWithTheWatchdogsMessage();
    void withoutDestinationFieldSaysSo();
    void applyMarksModifiedAndSaveKeepsTheValues();
    void replace_data();
    void replace();

private:
    // Runs the calculator: Yes, then the box gets boxStep (Apply by default
    // after choosing fieldId); the closing message is answered too.
    QStringList calculate(const QString &formula, const QString &fieldId);

    // Created in initTestCase() and deleted in cleanupTestCase().
    TestSupport::KnHome *m_home = nullptr;
    // Recreated by every init() and deleted by every cleanup().
    CVirerezuz *m_ws = nullptr;
};

void TstFieldCalculator::initTestCase()
{
    TestSupport::checkUserWaits();
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    // Writes the default settings once, before any workspace reads them.
    QVERIFY(settings.saveSettings());
}

void TstFieldCalculator::cleanupTestCase()
{
    delete m_home;
}

void TstFieldCalculator::init()
{
    m_ws = new CVirerezuz;
    QVERIFY(setUp(*m_ws, m_home->filePath(QStringLiteral("db")), kFields));
    for (const char *title : { "One", "Two" }) {
        DF::slinedata *item = addItem(*m_ws, QString::fromLatin1(title));
        // Field indices follow kFields: 1 is Price, 3 is Count and 5 is Stars. So both items start
        // with price 1.5, count 4 and stars 2.
        item->setDoubleValue(1, 1.5, QStringLiteral("price"));
        item->setIntValue(3, 4, DF::TypeInteger, QStringLiteral("count"));
        item->setRatingIntValue(5, 2, QStringLiteral("stars"));
    }
    show(*m_ws);
    // Cleared after setup, so a test can tell whether the command itself marked the collection
    // modified.
    m_ws->dataFile()->modified = false;
}

void TstFieldCalculator::cleanup()
{
    delete m_ws;
    m_ws = nullptr;
    // Removes the collection so that the next init() starts from an empty directory.
    QDir(m_home->filePath(QStringLiteral("db"))).removeRecursively();
}

QStringList TstFieldCalculator::calculate(const QString &formula, const QString &fieldId)
{
    // The formula is placed in props before the command runs, because the calculator reads it from
    // there.
    m_ws->dataFile()->doc.props.insert(kScript, formula);
    BoxDriver driver;
    driver.on(QStringLiteral("Warning"), yes);
    driver.on(QStringLiteral("Field Calculator"), [fieldId](CInfoDlgWin *box) {
        choose(box, fieldId);
        press(box, QStringLiteral("Apply"));
    });
    driver.on(QStringLiteral("Message"), yes);
    m_ws->OnFieldCalculator();
    // A normal run yields three lines: Warning, Field Calculator, Message.
    return driver.seen;
}

void TstFieldCalculator::declinedQuestionOpensNothing()
{
    DF &db = *m_ws->dataFile();
    db.doc.props.insert(kScript, QStringLiteral("9"));
    BoxDriver driver;
    // No handlers are set, so the Warning question is declined.
    m_ws->OnFieldCalculator();
    QCOMPARE(driver.seen.size(), 1);
    QVERIFY(driver.seen.at(0).startsWith(QStringLiteral("Warning: Recalculation makes irreversible "
                                                        "actions.\nDo You want to continue?")));
    QCOMPARE(db.doc.lines.at(0)->getDoubleValue(1, DF::TypeNumber, QStringLiteral("price")), 1.5);
    QVERIFY(!db.doc.props.contains(kField));
    QVERIFY(!db.modified);
}

void TstFieldCalculator::editedFormulaIsKeptWhenTheBoxCloses()
{
    DF &db = *m_ws->dataFile();
    db.doc.props.insert(kScript, QStringLiteral("1"));
    db.doc.props.insert(kField, QStringLiteral("price"));
    QStringList edited;
    // Stands in for the formula editor. It records the script it was given, then replaces it and
    // reports acceptance.
    m_ws->setFormulaScriptEditor([&edited](QString *script, QWidget *) {
        edited << *script;
        *script = QStringLiteral("f_count * 2");
        return true;
    });
    QString shown;
    BoxDriver driver;
    driver.on(QStringLiteral("Warning"), yes);
    driver.on(QStringLiteral("Field Calculator"), [&shown](CInfoDlgWin *box) {
        choose(box, QStringLiteral("count"));
        press(box, QStringLiteral("Edit"));
        for (QLineEdit *line : box->findChildren<QLineEdit *>())
            shown = line->text();
        // Close, not Apply, so only the formula should change.
        press(box, QStringLiteral("Close"));
    });
    m_ws->OnFieldCalculator();
    QCOMPARE(edited, QStringList { QStringLiteral("1") });
    QCOMPARE(shown, QStringLiteral("f_count * 2"));
    QCOMPARE(db.doc.props.value(kScript), QStringLiteral("f_count * 2"));
    // The destination is stored only on Apply; nothing was calculated.
    QCOMPARE(db.doc.props.value(kField), QStringLiteral("price"));
    QCOMPARE(db.doc.lines.at(0)->getDoubleValue(1, DF::TypeNumber, QStringLiteral("price")), 1.5);
    QCOMPARE(db.doc.lines.at(0)->getIntValue(3, DF::TypeInteger, QStringLiteral("count")), 4);
    // The formula editor is no longer held once the box has closed.
    QVERIFY(!m_ws->fieldCalculator()->formulaEdit());
}

void TstFieldCalculator::cancelledEditKeepsTheFormula()
{
    DF &db = *m_ws->dataFile();
    db.doc.props.insert(kScript, QStringLiteral("1"));
    m_ws->setFormulaScriptEditor([](QString *script, QWidget *) {
        *script = QStringLiteral("2");
        return false;
    });
    m_ws->OnShowFormulaEditor();
    QCOMPARE(db.doc.props.value(kScript), QStringLiteral("1"));
    m_ws->setFormulaScriptEditor([](QString *script, QWidget *) {
        *script = QStringLiteral("3");
        return true;
    });
    m_ws->OnShowFormulaEditor();
    QCOMPARE(db.doc.props.value(kScript), QStringLiteral("3"));
}

void TstFieldCalculator::results_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<double>("expected");

    // Worked values from these rows: in a Rating, 7.8 gives 5, -2 gives 0 and 3.9 gives 3; in an
    // Integer, 7.8 gives 7. For "f_count * f_price", 4 * 1.5 = 6. A text result leaves count at 4.
    QTest::newRow("7.8 into a Rating") << "7.8"
                                       << "stars" << 5.0;
    QTest::newRow("-2 into a Rating") << "-2"
                                      << "stars" << 0.0;
    QTest::newRow("3.9 into a Rating") << "3.9"
                                       << "stars" << 3.0;
    QTest::newRow("7.8 into an Integer") << "7.8"
                                         << "count" << 7.0;
    QTest::newRow("7.8 into a Number") << "7.8"
                                       << "price" << 7.8;
    QTest::newRow("fields of the item") << "f_count * f_price"
                                        << "price" << 6.0;
    QTest::newRow("a text keeps the value") << "'abc'"
                                            << "count" << 4.0;
}

void TstFieldCalculator::results()
{
    QFETCH(QString, formula);
    QFETCH(QString, fieldId);
    QFETCH(double, expected);
    const QStringList seen = calculate(formula, fieldId);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.last(), QStringLiteral("Message: Recalculation completed"));
    DF &db = *m_ws->dataFile();
    QCOMPARE(db.doc.props.value(kField), fieldId);
    const int index = db.indexByFieldID(fieldId);
    for (const DF::slinedata *item : db.doc.lines) {
        // Price is read as a double. Integer and Rating values are read as ints, with the type
        // taken from docHeader.
        const double value = fieldId == QLatin1String("price")
            ? item->getDoubleValue(index, DF::TypeNumber, fieldId)
            : item->getIntValue(index, DF::EntryTypes(db.doc.docHeader.at(index).type), fieldId);
        QCOMPARE(value, expected);
    }
}

void TstFieldCalculator::destinationList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("current");

    // Only Number, Integer and Rating fields are offered, at indices 0, 1 and 2. A stored String
    // id, an unknown id or no stored id all select index 0.
    QTest::newRow("stored Integer") << "count" << 1;
    QTest::newRow("stored Rating") << "stars" << 2;
    QTest::newRow("stored String") << "title" << 0;
    QTest::newRow("unknown") << "gone" << 0;
    QTest::newRow("never set") << QString() << 0;
}

void TstFieldCalculator::destinationList()
{
    QFETCH(QString, stored);
    QFETCH(int, current);
    // A null stored value means kField is never inserted, unlike an empty one.
    if (!stored.isNull())
        m_ws->dataFile()->doc.props.insert(kField, stored);
    QStringList entries;
    int index = -1;
    BoxDriver driver;
    driver.on(QStringLiteral("Warning"), yes);
    driver.on(QStringLiteral("Field Calculator"), [&](CInfoDlgWin *box) {
        entries = comboEntries(box, &index);
        press(box, QStringLiteral("Close"));
    });
    m_ws->OnFieldCalculator();
    QCOMPARE(entries,
             QStringList({ QStringLiteral("Price=price"), QStringLiteral("Count=count"),
                           QStringLiteral("Stars=stars") }));
    QCOMPARE(index, current);
}

void TstFieldCalculator::endlessFormulaEndsWithTheWatchdogsMessage()
{
    DF &db = *m_ws->dataFile();
    // Shortened so that the endless loop is stopped quickly.
    db.formulaTimeoutMs = 200;
    const QStringList seen = calculate(QStringLiteral("while (true) {}"), QStringLiteral("count"));
    // Four lines are expected: the formula's own error box comes third, before the closing
    // Message.
    QVERIFY2(seen.size() == 4, qPrintable(seen.join(QLatin1Char('|'))));
    QVERIFY2(seen.at(2).startsWith(QStringLiteral("Formula: ")), qPrintable(seen.at(2)));
    QVERIFY(seen.at(2).contains(QStringLiteral("took too long")));
    QCOMPARE(seen.at(3), QStringLiteral("Message: Recalculation completed"));
    // The first item's count stays at 4 when its formula is stopped.
    QCOMPARE(db.doc.lines.at(0)->getIntValue(3, DF::TypeInteger, QStringLiteral("count")), 4);
}

// With no Number, Integer or Rating field the calculator used to report a
// recalculation that changed nothing.
void TstFieldCalculator::withoutDestinationFieldSaysSo()
{
    // Replaces the fixture with a collection that has only String and Text fields, so the combo
    // has nothing to list.
    delete m_ws;
    m_ws = new CVirerezuz;
    QVERIFY(setUp(*m_ws, m_home->filePath(QStringLiteral("db2")),
                  { field(DF::TypeString, QStringLiteral("title")),
                    field(DF::TypeText, QStringLiteral("notes")) }));
    addItem(*m_ws, QStringLiteral("One"));
    show(*m_ws);
    QStringList entries;
    int index = -1;
    m_ws->dataFile()->doc.props.insert(kScript, QStringLiteral("5"));
    BoxDriver driver;
    driver.on(QStringLiteral("Warning"), yes);
    driver.on(QStringLiteral("Field Calculator"), [&](CInfoDlgWin *box) {
        entries = comboEntries(box, &index);
        press(box, QStringLiteral("Apply"));
    });
    driver.on(QStringLiteral("Message"), yes);
    m_ws->OnFieldCalculator();
    QVERIFY(entries.isEmpty());
    QCOMPARE(driver.seen.size(), 3);
    QCOMPARE(driver.seen.last(),
             QStringLiteral("Message: There is no Number, Integer or Rating field to calculate "
                            "into."));
    QCOMPARE(m_ws->dataFile()->doc.lines.at(0)->getStringValue(0, DF::TypeString,
                                                               QStringLiteral("title")),
             QStringLiteral("One"));
}

// Autosave and Save skip a database that is not marked modified, so the
// calculated values were lost.
void TstFieldCalculator::applyMarksModifiedAndSaveKeepsTheValues()
{
    // item_id + 10 gives 10 and 11 for the two items, which shows the first item's id is 0 and the
    // second's is 1.
    calculate(QStringLiteral("item_id + 10"), QStringLiteral("count"));
    DF &db = *m_ws->dataFile();
    QVERIFY(db.modified);
    const QString path = m_home->filePath(QStringLiteral("db/fixture.skn"));
    // The file is written and read back, so the values are checked on disk and not just in memory.
    QVERIFY(db.saveToFile(path));
    CDataFile reread(m_ws->storage(), m_ws->settings(), false);
    // loadFromFile returns 0 on success.
    QCOMPARE(reread.loadFromFile(path), 0);
    QCOMPARE(reread.doc.lines.size(), 2);
    QCOMPARE(reread.doc.lines.at(0)->getIntValue(3, DF::TypeInteger, QStringLiteral("count")), 10);
    QCOMPARE(reread.doc.lines.at(1)->getIntValue(3, DF::TypeInteger, QStringLiteral("count")), 11);
    QCOMPARE(reread.doc.props.value(kField), QStringLiteral("count"));
    QCOMPARE(reread.doc.props.value(kScript), QStringLiteral("item_id + 10"));
}

void TstFieldCalculator::replace_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<int>("dialogRuns");
    QTest::addColumn<int>("refreshes");

    // Declined: the dialog never runs and nothing is refreshed. Statistics are refreshed only when
    // the user says Yes and the replace reports a change.
    QTest::newRow("declined") << false << true << 0 << 0;
    QTest::newRow("replaced") << true << true << 1 << 1;
    QTest::newRow("nothing replaced") << true << false << 1 << 0;
}

void TstFieldCalculator::replace()
{
    QFETCH(bool, answerYes);
    QFETCH(bool, replaced);
    QFETCH(int, dialogRuns);
    QFETCH(int, refreshes);
    DatabaseCommands::Hooks &hooks = m_ws->databaseCommands()->hooks();
    int runs = 0;
    int refreshed = 0;
    // Hooks replace the real replace dialog and statistics refresh with counters.
    hooks.runFieldReplace = [&runs, replaced] {
        ++runs;
        return replaced;
    };
    hooks.refreshStatistics = [&refreshed] { ++refreshed; };
    BoxDriver driver;
    if (answerYes)
        driver.on(QStringLiteral("Warning"), yes);
    m_ws->OnFieldReplace();
    // The Warning question is always the first box, whatever the answer.
    QVERIFY(!driver.seen.isEmpty());
    QVERIFY(driver.seen.at(0).startsWith(
        QStringLiteral("Warning: Replace makes irreversible actions.\nDo You want to continue?")));
    QCOMPARE(runs, dialogRuns);
    QCOMPARE(refreshed, refreshes);
}

QTEST_MAIN(TstFieldCalculator)
#include "tst_fieldcalculator.moc"
