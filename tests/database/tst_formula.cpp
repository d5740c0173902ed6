#include "cappsettings.h"
#include "cdatafile.h"
#include "hangguard.h"
#include "hostileendings.h"
#include "lenientnumber.h"
#include "sanitizerslowdown.h"
#include "scriptedprompts.h"
#include "scripthost.h"
#include "scriptwatchdog.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

// Formula fields, the script runner, the field calculator and the lenient
// number reader.

using DF = CDataFile;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A case that hangs or grows without end when the watchdog fails runs in a
// child bounded in time and address space.
TestSupport::ChildLimits hostileCaseLimits()
{
    TestSupport::ChildLimits limits;
    limits.addressSpaceBytes = qint64(2) << 30;
    return limits;
}

// A database whose header is the given (type, identifier) list.
class FormulaDb
{
public:
    explicit FormulaDb(const QVector<QPair<int, QString>> &fields)
        : db(nullptr, &settings, false)
    {
        settings.setPrompts(&prompts);
        setHeader(fields);
    }

    void setHeader(const QVector<QPair<int, QString>> &fields)
    {
        db.clearDoc();
        for (const auto &field : fields) {
            DF::sdtype def;
            def.type = field.first;
            def.id = field.second;
            def.title = field.second;
            db.doc.docHeader.append(def);
        }
    }

    DF::slinedata *addItem()
    {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

    int index(const QString &id) const { return db.indexByFieldID(id); }

    // Stores text in field id by the field's type: numbers for Number,
    // Integer and Rating, "y-m-d" (parts may be 0) for Date, the text itself
    // for the text types.
    void set(DF::slinedata *item, const QString &id, const QString &text)
    {
        const int i = index(id);
        const auto t = DF::EntryTypes(db.doc.docHeader.at(i).type);
        switch (t) {
        case DF::TypeNumber:
            item->setDoubleValue(i, text.toDouble(), id);
            break;
        case DF::TypeDate: {
            const QStringList parts = text.split(QLatin1Char('-'));
            item->setIntValue(i,
                              (parts.value(0).toInt() << 16) | (parts.value(1).toInt() << 8)
                                  | parts.value(2).toInt(),
                              t, id);
            break;
        }
        case DF::TypeInteger:
        case DF::TypeRating:
            item->setIntValue(i, text.toInt(), t, id);
            break;
        default:
            item->setStringValue(i, text, t, id);
            break;
        }
    }

    DF::SDTFormula formula(DF::slinedata *item, const QString &id) const
    {
        return item->getSdtFormula(index(id), id);
    }

    // A global as the formulas' engine holds it (primitives only).
    QJSValue global(const QString &name)
    {
        // ["name"] reads the property of that name.
        const QByteArray key = QJsonDocument(QJsonArray { name }).toJson(QJsonDocument::Compact);
        return run(QLatin1String("this") + QString::fromUtf8(key));
    }

    // What a script gives in the formulas' engine.
    QJSValue run(const QString &script)
    {
        ScriptHost::Run run;
        run.script = script;
        run.reads = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadText;
        return db.scriptHost()->run(run).first.value;
    }

    TestSupport::KnHome home;
    CAppSettings settings;
    ScriptedPrompts prompts;
    DF db;
};

// The database as its file holds it; empty when it could not be saved.
QByteArray fileBytes(DF &db)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return QByteArray();
    QDataStream out(&buffer);
    return db.save(out, QString(), QString(), false, true) ? bytes : QByteArray();
}

// Opens a database from its file's bytes; what the load returns.
int loadBytes(DF &db, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return -1;
    QDataStream in(&buffer);
    return db.load(in, QString(), QString(), nullptr);
}

bool sameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b;
}

// Runs a script in its watchdog when a script calls runInner().
class NestedRunner : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE int runInner()
    {
        ++ran;
        const QJSValue result = watchdog->run(script, limitMs, &outcome);
        return result.isError() ? -1 : result.toInt();
    }

    ScriptWatchdog *watchdog = nullptr;
    QString script;
    int limitMs = 0;
    int ran = 0;
    ScriptWatchdog::Outcome outcome = ScriptWatchdog::Outcome::Finished;
};

} // namespace

class tst_Formula : public QObject
{
    Q_OBJECT

private slots:
    void exposedValues_data();
    void exposedValues();
    void numberResultAndTextResult_data();
    void numberResultAndTextResult();
    void textModeWritesOnlySecondText();
    void itemScriptOverridesDefaultFormula();
    void numberModeRunsScriptTwice();
    void datesInAPassMatchSingleRecalculation();
    void recalculationVisitsFormulaFieldsInOrder();
    void oneFieldEvaluationIgnoresBadTargets();

    void scriptRunner_data();
    void scriptRunner();
    void scriptRunnerSetsDbTotalOnlyWhenNamed();

    void calcFormulaField_data();
    void calcFormulaField();
    void calcFormulaFieldReportsFailedItems();
    void calcFormulaFieldIgnoresUnsuitableTargets();

    void endlessLoopEndsWithError_data();
    void endlessLoopEndsWithError();
    void engineWorksAfterStoppedRun();
    void scriptStoppedForOneItemStillRunsForOthers();

    void allocationFailureEndsWithError_data();
    void allocationFailureEndsWithError();
    void databaseWithAllocatingFormulaOpens();
    void hostileFormulaEndsOnlyItsHelper_data();
    void hostileFormulaEndsOnlyItsHelper();
    void helperKilledDuringAFormulaGivesTheFieldsError();

    void passBudgetSkipsTheRestAndTellsOnce();
    void passTellsHowManyResultsWereNotComputed_data();
    void passTellsHowManyResultsWereNotComputed();
    void crashedHelpersChargeTheirRealTime();
    void passServesTheWindowWhileItWaits();
    void formulaCallingAnotherFormulasFunctionSeesItsItem();
    void passBudgetBoundsSlowScriptsRunTwice();
    void loadOfEndlessLoopsIsBoundedByBudget();
    void oneItemRecalculationIsAPass();
    void passTimeCountsTheProgramsWork();
    void slowRunsAmongQuickOnesUseUpThePass_data();
    void slowRunsAmongQuickOnesUseUpThePass();
    void boxTheUserReadsCostsThePassNothing_data();
    void boxTheUserReadsCostsThePassNothing();
    void ordinaryLongResultsAreAllKept();
    void hostileLongResultsEndWithinTheirBounds();
    void passResultBoundFollowsTheMachinesMemory_data();
    void passResultBoundFollowsTheMachinesMemory();
    void passResultsAreBoundedAsAWhole_data();
    void passResultsAreBoundedAsAWhole();
    void databaseIsNotClearedUnderAPass();
    void recordsDoNotChangeUnderAPass_data();
    void recordsDoNotChangeUnderAPass();
    void hostileResultEndsAtTheWatchdog_data();
    void hostileResultEndsAtTheWatchdog();
    void nestedRunKeepsTheOuterLimit_data();
    void nestedRunKeepsTheOuterLimit();

    void compiledRunMatchesEvaluation_data();
    void compiledRunMatchesEvaluation();
    void compiledRunKeepsGlobalsOfEveryItem();
    void compiledRunsFollowTheScriptText();
    void fieldsReachedWithoutTheirNamesAreSeen_data();
    void fieldsReachedWithoutTheirNamesAreSeen();
    void globalsOfAnyFieldIdentifierAreSet_data();
    void globalsOfAnyFieldIdentifierAreSet();
    void globalThatRefusesItsValueLeavesTheOthersSet();
    void watchdogThreadSleepsDuringQuickRuns();
    void recalculationLogsNothingPerItem();

    void globalsDoNotSurviveClearDoc();

    void lenientNumber_data();
    void lenientNumber();
    void toNumberReadsForeignSeparatorsInSystemLocale();
};

void tst_Formula::exposedValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    const QString isString = QStringLiteral("typeof f_a == 'string' ? 1 : 0");
    const QString isNumber = QStringLiteral("typeof f_a == 'number' ? 1 : 0");

    QTest::newRow("number") << int(DF::TypeNumber) << "2.5"
                            << "f_a * 2" << 5.0 << "";
    QTest::newRow("integer") << int(DF::TypeInteger) << "7"
                             << "f_a + 1" << 8.0 << "";
    QTest::newRow("rating") << int(DF::TypeRating) << "3" << isNumber << 1.0 << "";
    QTest::newRow("date at local midnight")
        << int(DF::TypeDate) << "2020-3-4"
        << "f_a.getFullYear() * 10000 + (f_a.getMonth() + 1) * 100 + f_a.getDate()"
           " + f_a.getHours() + f_a.getMinutes()"
        << 20200304.0 << "";
    QTest::newRow("date without day is invalid") << int(DF::TypeDate) << "2020-3-0"
                                                 << "f_a - 0" << notANumber << "";
    // The text goes through single precision, so 0.1 is not 0.1 any more.
    QTest::newRow("string 0.1 through single precision") << int(DF::TypeString) << "0.1"
                                                         << "f_a" << double(0.1f) << "";
    QTest::newRow("string 12.5 is a number") << int(DF::TypeString) << "12.5"
                                             << "f_a * 2" << 25.0 << "";
    QTest::newRow("string 12,5 is a string")
        << int(DF::TypeString) << "12,5" << isString << 1.0 << "";
    QTest::newRow("empty string stays a string") << int(DF::TypeString) << ""
                                                 << "f_a === '' ? 1 : 0" << 1.0 << "";
    QTest::newRow("category without digits is a string") << int(DF::TypeCategory) << "red"
                                                         << "f_a == 'red' ? 1 : 0" << 1.0 << "";
    QTest::newRow("category number") << int(DF::TypeCategory) << "4"
                                     << "f_a + 1" << 5.0 << "";
    QTest::newRow("text is not exposed")
        << int(DF::TypeText) << "abc"
        << "f_a" << notANumber << "ReferenceError: f_a is not defined";
    QTest::newRow("tags are not exposed")
        << int(DF::TypeTags) << ""
        << "f_a" << notANumber << "ReferenceError: f_a is not defined";
}

void tst_Formula::exposedValues()
{
    QFETCH(int, type);
    QFETCH(QString, stored);
    QFETCH(QString, script);
    QFETCH(double, number);
    QFETCH(QString, text);

    FormulaDb f({ { type, QStringLiteral("a") }, { DF::TypeFormula, QStringLiteral("r") } });
    DF::slinedata *item = f.addItem();
    if (!stored.isEmpty())
        f.set(item, QStringLiteral("a"), stored);
    item->setFormulaValue(1, script, QStringLiteral("r"));
    f.db.calcFormula(item, 1, 0);

    const DF::SDTFormula result = f.formula(item, QStringLiteral("r"));
    QVERIFY2(sameNumber(result.numberResult, number),
             qPrintable(QString::number(result.numberResult, 'g', 17)));
    QCOMPARE(result.textResult, text);
    QCOMPARE(result.script, script);
}

void tst_Formula::numberResultAndTextResult_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("number") << "1 + 2" << 3.0 << "";
    QTest::newRow("numeric text") << "'12'" << 12.0 << "";
    QTest::newRow("plain text") << "'abc'" << notANumber << "abc";
    QTest::newRow("syntax error") << "1 +" << notANumber
                                  << "SyntaxError: Unexpected token `end of file'";
    QTest::newRow("empty script") << "" << notANumber << "undefined";
    QTest::newRow("item id") << "item_id * 10" << 30.0 << "";
}

void tst_Formula::numberResultAndTextResult()
{
    QFETCH(QString, script);
    QFETCH(double, number);
    QFETCH(QString, text);

    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    DF::slinedata *item = f.addItem();
    DF::SDTFormula old = f.formula(item, QStringLiteral("r"));
    old.textResult = QStringLiteral("stale");
    old.textResult2 = QStringLiteral("second");
    old.script = script;
    item->setSdtFormula(0, old, QStringLiteral("r"));

    f.db.calcFormula(item, 0, 3);
    const DF::SDTFormula result = f.formula(item, QStringLiteral("r"));
    QVERIFY(sameNumber(result.numberResult, number));
    if (text.startsWith(QLatin1String("SyntaxError")))
        QVERIFY2(result.textResult.startsWith(QLatin1String("SyntaxError")),
                 qPrintable(result.textResult));
    else
        QCOMPARE(result.textResult, text);
    QCOMPARE(result.textResult2, QStringLiteral("second"));
}

void tst_Formula::textModeWritesOnlySecondText()
{
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].flags = 2 | 1;
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("n"), QStringLiteral("5"));
    DF::SDTFormula old = f.formula(item, QStringLiteral("r"));
    old.numberResult = 42;
    old.textResult = QStringLiteral("old");
    old.script = QStringLiteral("'x' + f_n");
    item->setSdtFormula(1, old, QStringLiteral("r"));

    f.db.calcFormula(item, 1, 0);
    const DF::SDTFormula result = f.formula(item, QStringLiteral("r"));
    QCOMPARE(result.textResult2, QStringLiteral("x5"));
    QCOMPARE(result.numberResult, 42.0);
    QCOMPARE(result.textResult, QStringLiteral("old"));
}

void tst_Formula::itemScriptOverridesDefaultFormula()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].values = { QStringLiteral("10") };
    DF::slinedata *usesDefault = f.addItem();
    DF::slinedata *own = f.addItem();
    own->setFormulaValue(0, QStringLiteral("20"), QStringLiteral("r"));

    f.db.calcFormula(usesDefault, 0);
    f.db.calcFormula(own, 1);
    QCOMPARE(f.formula(usesDefault, QStringLiteral("r")).numberResult, 10.0);
    // The default stays the default: the item's script is not filled in.
    QCOMPARE(f.formula(usesDefault, QStringLiteral("r")).script, QString());
    QCOMPARE(f.formula(own, QStringLiteral("r")).numberResult, 20.0);
}

void tst_Formula::numberModeRunsScriptTwice()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].values
        = { QStringLiteral("runs = (typeof runs == 'undefined' ? 0 : runs) + 1") };
    DF::slinedata *item = f.addItem();
    f.db.calcFormula(item, 0);
    QCOMPARE(f.global(QStringLiteral("runs")).toInt(), 2);
    QCOMPARE(f.formula(item, QStringLiteral("r")).numberResult, 1.0);

    // Globals persist between items.
    f.db.calcFormula(f.addItem(), 1);
    QCOMPARE(f.global(QStringLiteral("runs")).toInt(), 4);
}

// A pass turns each distinct date into an instant once. Every item must
// still see the same Date as a recalculation of that item alone, and a Date
// that a script changes must not reach the next item with the same date.
void tst_Formula::datesInAPassMatchSingleRecalculation()
{
    FormulaDb f(
        { { DF::TypeDate, QStringLiteral("d") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values
        = { QStringLiteral("var t = f_d.getTime(); f_d.setFullYear(1900);"
                           " isNaN(t) ? -1 : f_d.getFullYear() === 1900 ? t : -2") };
    const QStringList dates
        = { QStringLiteral("2020-3-4"),   QStringLiteral("2020-3-4"),   QStringLiteral("2020-3-0"),
            QStringLiteral("2021-7-1"),   QStringLiteral("2020-3-4"),   QStringLiteral("0-0-0"),
            QStringLiteral("2021-3-28"),  QStringLiteral("2021-10-31"), QStringLiteral("1850-6-15"),
            QStringLiteral("1969-12-31"), QStringLiteral("1970-1-1"),   QStringLiteral("1944-7-1"),
            QStringLiteral("2040-7-1"),   QStringLiteral("1900-2-29") };
    for (const QString &date : dates)
        f.set(f.addItem(), QStringLiteral("d"), date);

    f.db.calcFormulaAll();
    QVector<double> inPass;
    for (DF::slinedata *item : qAsConst(f.db.doc.lines))
        inPass << f.formula(item, QStringLiteral("r")).numberResult;
    for (int k = 0; k < f.db.doc.lines.size(); ++k) {
        DF::slinedata *item = f.db.doc.lines.at(k);
        f.db.calcFormula(item, k);
        const double alone = f.formula(item, QStringLiteral("r")).numberResult;
        QCOMPARE(inPass.at(k), alone);
        const QDate date = QDate::fromString(dates.at(k), QStringLiteral("yyyy-M-d"));
        const double expected = date.isValid()
            ? double(QDateTime(date, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch())
            : -1.0;
        QCOMPARE(alone, expected);
    }
}

void tst_Formula::recalculationVisitsFormulaFieldsInOrder()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("first") },
                  { DF::TypeInteger, QStringLiteral("n") },
                  { DF::TypeFormula, QStringLiteral("second") } });
    f.db.doc.docHeader[0].values = { QStringLiteral("shared = f_n * 2") };
    // Formula results are never exposed; only a global that the first script
    // assigned reaches the second.
    f.db.doc.docHeader[2].values
        = { QStringLiteral("(typeof f_first == 'undefined' ? 100 : 0) + shared") };
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("n"), QStringLiteral("4"));

    f.db.calcFormula(item, 0);
    QCOMPARE(f.formula(item, QStringLiteral("first")).numberResult, 8.0);
    QCOMPARE(f.formula(item, QStringLiteral("second")).numberResult, 108.0);
}

void tst_Formula::oneFieldEvaluationIgnoresBadTargets()
{
    FormulaDb f(
        { { DF::TypeInteger, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("ran = 1") };
    DF::slinedata *item = f.addItem();
    f.db.calcFormula(item, -1, 0);
    f.db.calcFormula(item, 0, 0); // not a Formula field
    f.db.calcFormula(item, 2, 0);
    f.db.calcFormula(nullptr, 1, 0);

    // An item whose Formula slot is empty.
    DF::slinedata empty;
    empty.appendField(DF::newField(DF::TypeInteger, QStringLiteral("n")), QStringLiteral("n"));
    empty.appendField(nullptr, QStringLiteral("r"));
    f.db.calcFormula(&empty, 1, 0);
    f.db.calcFormula(&empty, 0);
    QVERIFY(f.global(QStringLiteral("ran")).isUndefined());

    f.db.calcFormula(item, 1, 0);
    QCOMPARE(f.global(QStringLiteral("ran")).toInt(), 1);
}

void tst_Formula::scriptRunner_data()
{
    QTest::addColumn<QString>("stringValue");
    QTest::addColumn<QString>("categoryValue");
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("text"); // "keep" when the receiver must stay untouched

    QTest::newRow("number field") << ""
                                  << ""
                                  << "f_n + 1" << 3.5 << false << "keep";
    QTest::newRow("item id and db_total") << ""
                                          << ""
                                          << "item_id * 100 + db_total" << 407.0 << false << "keep";
    QTest::newRow("string number") << "12.5"
                                   << ""
                                   << "f_s * 2" << 25.0 << false << "keep";
    QTest::newRow("empty string reads 0") << ""
                                          << ""
                                          << "f_s + 1" << 1.0 << false << "keep";
    QTest::newRow("string 12,5 switches to text mode") << "12,5"
                                                       << ""
                                                       << "f_s + '!'" << 0.0 << false << "12,5!";
    QTest::newRow("text mode takes any result as text")
        << "abc"
        << ""
        << "f_n * 2 + f_s.length" << 0.0 << false << "8";
    QTest::newRow("category without digits reads 0") << ""
                                                     << "red"
                                                     << "f_c" << 0.0 << false << "keep";
    QTest::newRow("category digits are read leniently") << ""
                                                        << "Box 1'234"
                                                        << "f_c" << 1234.0 << false << "keep";
    QTest::newRow("error") << ""
                           << ""
                           << "missing + 1" << notANumber << true << "keep";
    QTest::newRow("non-numeric result") << ""
                                        << ""
                                        << "'abc'" << notANumber << true << "keep";
    QTest::newRow("infinity is no error")
        << ""
        << ""
        << "1 / 0" << std::numeric_limits<double>::infinity() << false << "keep";
}

void tst_Formula::scriptRunner()
{
    QFETCH(QString, stringValue);
    QFETCH(QString, categoryValue);
    QFETCH(QString, script);
    QFETCH(double, expected);
    QFETCH(bool, isError);
    QFETCH(QString, text);

    FormulaDb f({ { DF::TypeNumber, QStringLiteral("n") },
                  { DF::TypeString, QStringLiteral("s") },
                  { DF::TypeCategory, QStringLiteral("c") } });
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("n"), QStringLiteral("2.5"));
    f.set(item, QStringLiteral("s"), stringValue);
    f.set(item, QStringLiteral("c"), categoryValue);

    bool error = !isError;
    QString received = QStringLiteral("keep");
    const double result = f.db.calcFormula(item, script, 7, error, 4, true, &received);
    QVERIFY2(sameNumber(result, expected), qPrintable(QString::number(result)));
    QCOMPARE(error, isError);
    QCOMPARE(received, text);
}

void tst_Formula::scriptRunnerSetsDbTotalOnlyWhenNamed()
{
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("n") } });
    DF::slinedata *item = f.addItem();
    bool error = false;
    QString script = QStringLiteral("1");
    f.db.calcFormula(item, script, 9, error, 0, false, nullptr);
    QVERIFY(f.global(QStringLiteral("db_total")).isUndefined());
    // A mention inside a comment counts: the search is on the plain text.
    script = QStringLiteral("/* db_total */ 1");
    f.db.calcFormula(item, script, 9, error, 0, false, nullptr);
    QCOMPARE(f.global(QStringLiteral("db_total")).toInt(), 9);
}

void tst_Formula::calcFormulaField_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QVector<double>>("stored"); // one per item, item_id 0..2

    QTest::newRow("number") << int(DF::TypeNumber) << "item_id * 1.5 + db_total"
                            << QVector<double> { 3, 4.5, 6 };
    QTest::newRow("integer truncates toward zero")
        << int(DF::TypeInteger) << "[7.9, -7.9, 0.5][item_id]" << QVector<double> { 7, -7, 0 };
    QTest::newRow("rating clamps then truncates")
        << int(DF::TypeRating) << "[7.9, -2, 3.99][item_id]" << QVector<double> { 5, 0, 3 };
    QTest::newRow("reads other fields")
        << int(DF::TypeNumber) << "f_src * 2" << QVector<double> { 0, 2, 4 };
}

void tst_Formula::calcFormulaField()
{
    QFETCH(int, type);
    QFETCH(QString, formula);
    QFETCH(QVector<double>, stored);

    FormulaDb f({ { DF::TypeInteger, QStringLiteral("src") }, { type, QStringLiteral("dst") } });
    for (int j = 0; j < 3; ++j)
        f.set(f.addItem(), QStringLiteral("src"), QString::number(j));

    QString problem;
    QCOMPARE(f.db.calcFormulaField(formula, QStringLiteral("dst"), &problem), 0);
    QCOMPARE(problem, QString());
    for (int j = 0; j < 3; ++j)
        QCOMPARE(
            f.db.doc.lines.at(j)->getDoubleValue(1, DF::EntryTypes(type), QStringLiteral("dst")),
            stored.at(j));
}

void tst_Formula::calcFormulaFieldReportsFailedItems()
{
    // A failing script, a text result or a number the field cannot hold used
    // to write NaN or 0 over the item's value.
    FormulaDb f({ { DF::TypeString, QStringLiteral("s") },
                  { DF::TypeNumber, QStringLiteral("num") },
                  { DF::TypeInteger, QStringLiteral("int") } });
    const QStringList texts = { QStringLiteral("1"), QStringLiteral("oops"), QStringLiteral("3"),
                                QStringLiteral("4"), QStringLiteral("5") };
    for (const QString &text : texts) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("s"), text);
        f.set(item, QStringLiteral("num"), QStringLiteral("-1"));
        f.set(item, QStringLiteral("int"), QStringLiteral("-1"));
    }
    // Item 1 holds a text (text mode), item 2 fails, item 3 divides by zero,
    // item 4 gives a number too large for an Integer.
    const QString formula = QStringLiteral(
        "item_id == 2 ? missing : item_id == 3 ? 1 / 0 : item_id == 4 ? 1e12 : f_s * 10");

    QString problem;
    QCOMPARE(f.db.calcFormulaField(formula, QStringLiteral("num"), &problem), 3);
    QVERIFY2(problem.startsWith(QLatin1String("Item 2:")), qPrintable(problem));
    problem.clear();
    QCOMPARE(f.db.calcFormulaField(formula, QStringLiteral("int"), &problem), 4);
    QVERIFY2(problem.startsWith(QLatin1String("Item 2:")), qPrintable(problem));

    const QVector<double> numbers = { 10, -1, -1, -1, 1e12 };
    const QVector<int> integers = { 10, -1, -1, -1, -1 };
    for (int j = 0; j < texts.size(); ++j) {
        const DF::slinedata *item = f.db.doc.lines.at(j);
        QCOMPARE(item->getDoubleValue(1, DF::TypeNumber, QStringLiteral("num")), numbers.at(j));
        QCOMPARE(item->getIntValue(2, DF::TypeInteger, QStringLiteral("int")), integers.at(j));
    }

    QString missing = QStringLiteral("untouched");
    f.db.calcFormulaField(QStringLiteral("missing"), QStringLiteral("num"), &missing);
    QVERIFY2(missing.contains(QLatin1String("ReferenceError")), qPrintable(missing));
}

void tst_Formula::calcFormulaFieldIgnoresUnsuitableTargets()
{
    FormulaDb f({ { DF::TypeString, QStringLiteral("s") } });
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("s"), QStringLiteral("keep"));
    QCOMPARE(f.db.calcFormulaField(QStringLiteral("1"), QStringLiteral("s")), -1);
    QCOMPARE(f.db.calcFormulaField(QStringLiteral("1"), QStringLiteral("nothing")), -1);
    QCOMPARE(item->getStringValue(0, DF::TypeString, QStringLiteral("s")), QStringLiteral("keep"));
}

void tst_Formula::endlessLoopEndsWithError_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("while true") << "while(true){}";
    QTest::newRow("loop that catches everything")
        << "for (;;) { try { while(true){} } catch (e) {} }";
}

void tst_Formula::endlessLoopEndsWithError()
{
    QFETCH(QString, script);
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("n") },
                  { DF::TypeFormula, QStringLiteral("r") },
                  { DF::TypeFormula, QStringLiteral("t") } });
    f.db.formulaTimeoutMs = 200;
    f.db.doc.docHeader[1].values = { script };
    f.db.doc.docHeader[2].values = { script };
    f.db.doc.docHeader[2].flags = 2;
    DF::slinedata *item = f.addItem();

    f.db.calcFormula(item, 0);
    const DF::SDTFormula number = f.formula(item, QStringLiteral("r"));
    QVERIFY(std::isnan(number.numberResult));
    QVERIFY2(number.textResult.contains(QLatin1String("stopped")), qPrintable(number.textResult));
    QVERIFY(f.formula(item, QStringLiteral("t")).textResult2.contains(QLatin1String("stopped")));

    bool error = false;
    QString received = QStringLiteral("keep");
    const double result = f.db.calcFormula(item, script, 1, error, 0, false, &received);
    QVERIFY(std::isnan(result));
    QVERIFY(error);
    QCOMPARE(received, QStringLiteral("keep"));

    f.set(item, QStringLiteral("n"), QStringLiteral("3"));
    QCOMPARE(f.db.calcFormulaField(script, QStringLiteral("n")), 1);
    QCOMPARE(item->getDoubleValue(0, DF::TypeNumber, QStringLiteral("n")), 3.0);
}

void tst_Formula::engineWorksAfterStoppedRun()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.formulaTimeoutMs = 200;
    DF::slinedata *item = f.addItem();
    item->setFormulaValue(0, QStringLiteral("while(true){}"), QStringLiteral("r"));
    f.db.calcFormula(item, 0);
    item->setFormulaValue(0, QStringLiteral("6 * 7"), QStringLiteral("r"));
    f.db.calcFormula(item, 0);
    QCOMPARE(f.formula(item, QStringLiteral("r")).numberResult, 42.0);
    QCOMPARE(f.formula(item, QStringLiteral("r")).textResult, QString());
}

void tst_Formula::scriptStoppedForOneItemStillRunsForOthers()
{
    // A script stopped for one item still runs for the others: a formula
    // that loops only for some items gives an error for those alone.
    FormulaDb f(
        { { DF::TypeInteger, QStringLiteral("int") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.formulaTimeoutMs = 200;
    f.db.doc.docHeader[1].values
        = { QStringLiteral("if (f_int > 5) { while (true) {} } f_int * 10") };
    f.set(f.addItem(), QStringLiteral("int"), QStringLiteral("9"));
    f.set(f.addItem(), QStringLiteral("int"), QStringLiteral("2"));
    f.set(f.addItem(), QStringLiteral("int"), QStringLiteral("7"));
    f.set(f.addItem(), QStringLiteral("int"), QStringLiteral("3"));

    f.db.calcFormulaAll();
    const auto result = [&](int j) { return f.formula(f.db.doc.lines.at(j), QStringLiteral("r")); };
    QVERIFY(std::isnan(result(0).numberResult));
    QVERIFY2(result(0).textResult.contains(QLatin1String("stopped")),
             qPrintable(result(0).textResult));
    QCOMPARE(result(1).numberResult, 20.0);
    QCOMPARE(result(1).textResult, QString());
    QVERIFY(std::isnan(result(2).numberResult));
    QCOMPARE(result(3).numberResult, 30.0);
    // The stops are told once, naming the field.
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(QLatin1String("\"r\"")),
             qPrintable(f.prompts.messages.first()));
}

// A string of 2^27 characters (256 MB), past the formulas' helper's memory
// limit, made by doubling: each step is a small one.
QString doubledString(const char *end)
{
    return QStringLiteral("s = \"x\".repeat(2**24); for (i = 0; i < 3; ++i) s += s; %1")
        .arg(QLatin1String(end));
}

// Long enough for a script that builds the longest string to fail for want
// of memory rather than of time, however busy the machine.
const int SlowAllocationLimitMs = TestSupport::eventWait(90000);

void tst_Formula::allocationFailureEndsWithError_data()
{
    QTest::addColumn<QString>("script");
    // Builders that make a huge result in one native step: in the formulas'
    // helper each ends in the engine's own RangeError or at the helper's
    // memory limit ("RangeError: the script used more than 256 MB of
    // memory", or "... ran out of memory" when the step failed to allocate),
    // never at the time limit.
    QTest::newRow("repeat to 2^30") << "\"x\".repeat(2**30).length";
    QTest::newRow("repeat to 2^29") << "\"x\".repeat(2**29)";
    QTest::newRow("padStart to 2^30") << "\"x\".padStart(2**30).length";
    QTest::newRow("padEnd to 2^29") << "\"x\".padEnd(2**29)";
    QTest::newRow("fill past the limit") << "Array(2**25).fill(1).length";
    // Arrays with holes cost nothing until these fill them in.
    QTest::newRow("map over a long array with holes")
        << "Array(2**27).map(function (x) { return 1; }).length";
    QTest::newRow("concat of a long array with holes") << "Array(2**26).concat([1]).length";
    QTest::newRow("filter of a long array with holes")
        << "Array(2**26).filter(function (x) { return true; }).length";
    QTest::newRow("splice of a long array with holes") << "Array(2**26).splice(0).length";
    QTest::newRow("entries of a long string") << "Object.entries(\"x\".repeat(2**23)).length";
    QTest::newRow("typed array past the limit") << "new Float64Array(2**28).length";
    QTest::newRow("typed array from a long array with holes")
        << "new Float64Array(Array(2**28)).length";
    QTest::newRow("typed array from an object with a length")
        << "Int32Array.from({ length: 2**28 }).length";
    QTest::newRow("buffer past the limit") << "new ArrayBuffer(2**30).byteLength";
    QTest::newRow("shared buffer past the limit") << "new SharedArrayBuffer(2**30).byteLength";
    QTest::newRow("doubled string") << doubledString("s.indexOf(\"y\")");
}

void tst_Formula::allocationFailureEndsWithError()
{
    QFETCH(QString, script);
    const QString error = QStringLiteral("RangeError");
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("n") },
                  { DF::TypeFormula, QStringLiteral("r") },
                  { DF::TypeFormula, QStringLiteral("t") } });
    f.db.doc.docHeader[2].flags = 2;
    f.db.doc.docHeader[1].values = { script };
    f.db.doc.docHeader[2].values = { script };
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("n"), QStringLiteral("6"));
    f.run(QStringLiteral("kept = 1"));
    const int helpers = f.db.scriptHost()->helpersStarted();
    // The run must reach the memory limit, not the time limit.
    f.db.formulaTimeoutMs = SlowAllocationLimitMs;
    f.db.formulaPassBudgetMs = SlowAllocationLimitMs;

    bool failed = false;
    QString received;
    f.db.calcFormula(item, 0);
    f.db.calcFormula(item, script, 1, failed, 0, false, &received);
    const DF::SDTFormula number = f.formula(item, QStringLiteral("r"));
    QVERIFY(std::isnan(number.numberResult));
    QVERIFY2(number.textResult.contains(error), qPrintable(number.textResult.left(200)));
    QVERIFY2(f.formula(item, QStringLiteral("t")).textResult2.contains(error),
             qPrintable(f.formula(item, QStringLiteral("t")).textResult2.left(200)));

    QVERIFY(failed);

    // The next formula runs, in a fresh helper after one that ran out of
    // memory. A global a formula keeps lives as long as its helper.
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n * 7") };
    f.db.calcFormula(item, 1, 0);
    QCOMPARE(f.formula(item, QStringLiteral("r")).numberResult, 42.0);
    if (f.db.scriptHost()->helpersStarted() == helpers)
        QCOMPARE(f.global(QStringLiteral("kept")).toInt(), 1);
    else
        QVERIFY(f.global(QStringLiteral("kept")).isUndefined());
}

void tst_Formula::databaseWithAllocatingFormulaOpens()
{
    // Opening such a database must not end the program: the allocation
    // failure stays in the formulas' helper.
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n * 2") };
    for (int j = 0; j < 3; ++j)
        f.set(f.addItem(), QStringLiteral("n"), QString::number(j + 1));
    f.db.doc.lines.at(1)->setFormulaValue(1, doubledString("s.length"), QStringLiteral("r"));
    const QByteArray bytes = fileBytes(f.db);
    QVERIFY(!bytes.isEmpty());

    DF loaded(nullptr, &f.settings, false);
    loaded.formulaTimeoutMs = SlowAllocationLimitMs;
    loaded.formulaPassBudgetMs = SlowAllocationLimitMs;
    QCOMPARE(loadBytes(loaded, bytes), 0);
    QCOMPARE(loaded.doc.lines.size(), 3);
    const auto result
        = [&](int j) { return loaded.doc.lines.at(j)->getSdtFormula(1, QStringLiteral("r")); };
    QCOMPARE(result(0).numberResult, 2.0);
    QVERIFY(std::isnan(result(1).numberResult));
    // The helper's memory limit, or its end for want of address space.
    QVERIFY2(result(1).textResult.startsWith(QLatin1String("RangeError: the script")),
             qPrintable(result(1).textResult));
    QCOMPARE(result(2).numberResult, 6.0);
}

// Formulas of one line, stored in a database, that ended or froze the
// program while formulas ran in its own engine: a native recursion, a native
// step that no interrupt reaches, an allocation without end. In the
// formulas' helper each ends in the field's error text (or, where the engine
// finishes within the limit, in its value), the program's memory stays its
// own, and the next formula computes.
void tst_Formula::hostileFormulaEndsOnlyItsHelper_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("endings"); // HostileEndings

    const QStringList stopped = HostileEndings::stopped();
    const QStringList oneStep = HostileEndings::oneStep();
    const QStringList anyError = HostileEndings::anyError();
    const QStringList mayFinish = HostileEndings::mayFinish();
    QTest::newRow("stringify of deep nesting")
        << "var o = {}; for (var i = 0; i < 60000; ++i) o = { a: o }; JSON.stringify(o).length"
        << anyError;
    QTest::newRow("toString of deep nesting")
        << "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; String(a).length" << mayFinish;
    QTest::newRow("proxy chain")
        << "var p = {}; for (var i = 0; i < 1000000; ++i) p = new Proxy(p, {}); p.x" << anyError;
    QTest::newRow("prototype chain")
        << "var o = {}; for (var i = 0; i < 1000000; ++i) o = Object.create(o); o.missing"
        << mayFinish;
    QTest::newRow("assign of a huge string")
        << "Object.assign([], 'x'.repeat(16000000)).length" << (oneStep + mayFinish);
    QTest::newRow("replace through its symbol")
        << "/x/g[Symbol.replace]('x'.repeat(16000000), 'yy').length" << (oneStep + mayFinish);
    QTest::newRow("repeat through call")
        << "String.prototype.repeat.call(Object('ab'), 2 ** 28).length" << anyError;
    QTest::newRow("repeat through apply")
        << "String.prototype.repeat.apply('ab', [2 ** 29]).length" << anyError;
    QTest::newRow("fill through call")
        << "Array.prototype.fill.call({ length: 2 ** 31 - 1 }, 0).length" << anyError;
    // One native step of many seconds: its helper is ended at the limit and
    // the grace.
    QTest::newRow("huge sort") << "var a = []; for (var i = 0; i < 1000000; ++i)"
                                  " a.push(Math.random() * 1e9); a.sort(); a.length"
                               << stopped;
    QTest::newRow("backtracking expression") << "/(a+)+b/.test('a'.repeat(40))" << mayFinish;
    QTest::newRow("array literal of a million elements")
        << QLatin1String("[") + QStringLiteral("0,").repeated(1000000) + QLatin1String("0].length")
        << mayFinish;
    QTest::newRow("endless loop") << "for (;;) {}" << stopped;
    QTest::newRow("growing without end")
        << "var keep = []; for (;;) keep.push('x'.repeat(1000) + keep.length)"
        << QStringList { QStringLiteral("memory"), QStringLiteral("stopped") };
}

void tst_Formula::hostileFormulaEndsOnlyItsHelper()
{
    // Run in this process, a row ends the child with a crash, or at its
    // limits of time and address space.
    KN_RUN_CASE_IN_CHILD(hostileCaseLimits());
    QFETCH(QString, script);
    QFETCH(QStringList, endings);
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n * 7") };
    const int limitMs = 2000;
    f.db.formulaTimeoutMs = limitMs;
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("n"), QStringLiteral("6"));
    item->setFormulaValue(1, script, QStringLiteral("r"));

    const qint64 residentBefore = ScriptWatchdog::residentBytes();
    QElapsedTimer clock;
    clock.start();
    f.db.calcFormula(item, 0);
    const qint64 tookMs = clock.elapsed();
    const qint64 residentAfter = ScriptWatchdog::residentBytes();
    const DF::SDTFormula result = f.formula(item, QStringLiteral("r"));
    const QString ending = HostileEndings::of(std::isnan(result.numberResult), result.textResult,
                                              limitMs, ScriptHost::Options().memoryLimitBytes);
    if (ending == QLatin1String("engine error"))
        QVERIFY2(result.textResult.contains(QLatin1String("Error")),
                 qPrintable(result.textResult.left(200)));
    const QByteArray why
        = (result.textResult.left(200) + QStringLiteral(" after %1 ms").arg(tookMs)).toUtf8();
    QVERIFY2(endings.contains(ending), why.constData());
    // Within the limit and the grace the program gives a helper to stop it
    // (a finished run's second run, in number mode, has a limit of its own).
    const int runs = ending == QLatin1String("result") ? 2 : 1;
    QVERIFY2(tookMs
                 <= runs * limitMs + ScriptHost::Options().graceMs + TestSupport::eventWait(2000),
             why.constData());
    // What the script took stays in the helper.
    QVERIFY2(residentAfter - residentBefore < qint64(64) * 1024 * 1024,
             qPrintable(QString::number(residentAfter - residentBefore)));

    item->setFormulaValue(1, QString(), QStringLiteral("r"));
    f.db.calcFormula(item, 0);
    QCOMPARE(f.formula(item, QStringLiteral("r")).numberResult, 42.0);
}

void tst_Formula::helperKilledDuringAFormulaGivesTheFieldsError()
{
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("kept = 1; for (;;) {}") };
    f.db.formulaTimeoutMs = TestSupport::eventWait(600000);
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("n"), QStringLiteral("6"));
    f.run(QStringLiteral("0"));
    ScriptHost *host = f.db.scriptHost();
    const qint64 pid = host->helperPid();
    QVERIFY(pid > 0);
    // Killed while the formula runs (or, on a machine too busy to have
    // started it, before: the run gets the same error).
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid_t(pid), SIGKILL);
    });
    f.db.calcFormula(item, 0);
    killer.join();
    const DF::SDTFormula result = f.formula(item, QStringLiteral("r"));
    QVERIFY(std::isnan(result.numberResult));
    QCOMPARE(result.textResult, ScriptHost::helperEndedMessage());

    // The next formula runs in a fresh helper, without what the old one kept.
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n * 7") };
    f.db.calcFormula(item, 0);
    QCOMPARE(f.formula(item, QStringLiteral("r")).numberResult, 42.0);
    QCOMPARE(host->helpersStarted(), 2);
    QVERIFY(f.global(QStringLiteral("kept")).isUndefined());
}

void tst_Formula::passBudgetSkipsTheRestAndTellsOnce()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].title = QStringLiteral("Loop");
    f.db.doc.docHeader[0].values = { QStringLiteral("while (true) {}") };
    f.db.formulaTimeoutMs = 300;
    f.db.formulaPassBudgetMs = 500;
    for (int j = 0; j < 6; ++j) {
        DF::slinedata *item = f.addItem();
        DF::SDTFormula stored = f.formula(item, QStringLiteral("r"));
        stored.numberResult = 7;
        stored.textResult = QStringLiteral("stored");
        item->setSdtFormula(0, stored, QStringLiteral("r"));
    }

    // The helper's start counts against the pass: started before it, the
    // budget is the scripts' alone here.
    f.run(QStringLiteral("0"));
    f.db.calcFormulaAll();
    // The first item used its own limit, the second what was left of the
    // budget: both were stopped, and give the failed value with their
    // error. The others were not run and keep what they held.
    const auto result = [&](int j) { return f.formula(f.db.doc.lines.at(j), QStringLiteral("r")); };
    QVERIFY(std::isnan(result(0).numberResult));
    QCOMPARE(result(0).textResult, QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(300));
    QVERIFY(std::isnan(result(1).numberResult));
    QVERIFY2(result(1).textResult.startsWith(QLatin1String("Error: the script was stopped")),
             qPrintable(result(1).textResult));
    for (int j = 2; j < 6; ++j) {
        QCOMPARE(result(j).numberResult, 7.0);
        QCOMPARE(result(j).textResult, QStringLiteral("stored"));
    }
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(QLatin1String("\"Loop\""))
                 && f.prompts.messages.first().contains(QLatin1String("4 results were not")),
             qPrintable(f.prompts.messages.first()));

    // A later pass has a budget of its own.
    f.db.doc.docHeader[0].values = { QStringLiteral("5") };
    f.db.calcFormulaAll();
    for (int j = 0; j < 6; ++j)
        QCOMPARE(result(j).numberResult, 5.0);
    QCOMPARE(f.prompts.messages.size(), 1);
}

void tst_Formula::passTellsHowManyResultsWereNotComputed_data()
{
    QTest::addColumn<bool>("calculator");
    QTest::newRow("recalculation") << false;
    QTest::newRow("field calculator") << true;
}

// Whenever a pass leaves results not computed, for whatever cause, its
// message says how many, though no formula was stopped.
void tst_Formula::passTellsHowManyResultsWereNotComputed()
{
    QFETCH(bool, calculator);
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n") };
    for (int j = 0; j < 4; ++j)
        f.set(f.addItem(), QStringLiteral("n"), QStringLiteral("3"));
    // A pass whose time is spent before its first run.
    f.db.formulaPassBudgetMs = 0;
    if (calculator) {
        QCOMPARE(f.db.calcFormulaField(QStringLiteral("f_n * 2"), QStringLiteral("n")), 4);
        QCOMPARE(f.db.doc.lines.at(0)->getDoubleValue(0, DF::TypeNumber, QStringLiteral("n")), 3.0);
    } else {
        f.db.calcFormulaAll();
    }
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(QLatin1String("4 results were not computed")),
             qPrintable(f.prompts.messages.first()));
    QVERIFY(!f.prompts.messages.first().contains(QLatin1String("stopped")));
}

// A helper's death costs the pass the time its run took, not the run's
// whole limit: the formulas after two crashes still compute.
void tst_Formula::crashedHelpersChargeTheirRealTime()
{
    KN_RUN_CASE_IN_CHILD(hostileCaseLimits());
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral(
        "if (f_n < 0) { var o = {}; for (var i = 0; i < 100000; ++i) o = { a: o };"
        " JSON.stringify(o); } f_n * 10") };
    const QList<int> values { -1, 1, -1, 2, -1, 3, 4, 5 };
    for (const int n : values)
        f.set(f.addItem(), QStringLiteral("n"), QString::number(n));
    f.db.calcFormulaAll();
    for (int j = 0; j < values.size(); ++j) {
        const DF::SDTFormula result = f.formula(f.db.doc.lines.at(j), QStringLiteral("r"));
        if (values.at(j) < 0) {
            // They crashed their helpers: a script's own error would not
            // show the pass goes on past a helper's death.
            QVERIFY(std::isnan(result.numberResult));
            QCOMPARE(result.textResult, ScriptHost::helperEndedMessage());
        } else {
            QCOMPARE(result.numberResult, values.at(j) * 10.0);
        }
    }
    QCOMPARE(f.prompts.messages, QStringList());
}

// While the pass waits for its helper on the GUI thread, the window's events
// are served (its timers fire, its box paints), also while a formula runs to
// its limit.
void tst_Formula::passServesTheWindowWhileItWaits()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].values = { QStringLiteral("while (true) {}") };
    f.db.formulaTimeoutMs = 500;
    for (int j = 0; j < 3; ++j)
        f.addItem();
    bool passEnded = false;
    bool servedInPass = false;
    QTimer::singleShot(100, [&] { servedInPass = !passEnded; });
    f.db.calcFormulaAll();
    passEnded = true;
    QVERIFY(servedInPass);
    // Each stopped run gives the failed value and its error.
    for (int j = 0; j < 3; ++j) {
        const DF::SDTFormula result = f.formula(f.db.doc.lines.at(j), QStringLiteral("r"));
        QVERIFY(std::isnan(result.numberResult));
        QCOMPARE(result.textResult,
                 QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(500));
    }
}

// Every field's global is set before each run: a formula that calls a
// function another formula left in the engine reads its own item's fields.
void tst_Formula::formulaCallingAnotherFormulasFunctionSeesItsItem()
{
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("num") },
                  { DF::TypeFormula, QStringLiteral("a") },
                  { DF::TypeFormula, QStringLiteral("b") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("g()") };
    f.db.doc.docHeader[2].values = { QStringLiteral("function g() { return f_num * 2 } 0") };
    for (const char *n : { "2", "3", "4" })
        f.set(f.addItem(), QStringLiteral("num"), QString::fromLatin1(n));
    // The first pass defines g (its first item's "a" runs before it does);
    // a refresh then finds it.
    f.db.calcFormulaAll();
    f.db.calcFormulaAll();
    QList<double> results;
    for (DF::slinedata *item : f.db.doc.lines)
        results.append(f.formula(item, QStringLiteral("a")).numberResult);
    QCOMPARE(results, QList<double>({ 4, 6, 8 }));
}

void tst_Formula::passBudgetBoundsSlowScriptsRunTwice()
{
    // Each run stays under its own limit, but number mode runs the script
    // twice per item: only the budget bounds the whole.
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values
        = { QStringLiteral("start = Date.now(); while (Date.now() - start < 1000) {} f_n") };
    // The first item's two runs end near 2000 ms. The second item's first
    // run is then left about 600 ms of the budget and needs 1000: the budget
    // stops it. The 400 to 600 ms on either side keep the test's outcome on
    // a loaded machine; a run that needs exactly what is left would race the
    // watchdog.
    f.db.formulaTimeoutMs = 2000;
    f.db.formulaPassBudgetMs = 2600;
    for (int j = 0; j < 5; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("n"), QString::number(j + 1));
        DF::SDTFormula stored = f.formula(item, QStringLiteral("r"));
        stored.numberResult = -1;
        item->setSdtFormula(1, stored, QStringLiteral("r"));
    }

    // The helper's start counts against the pass: started before it, the
    // budget is the scripts' alone here.
    f.run(QStringLiteral("0"));
    f.db.calcFormulaAll();
    const auto result = [&](int j) { return f.formula(f.db.doc.lines.at(j), QStringLiteral("r")); };
    QCOMPARE(result(0).numberResult, 1.0);
    // Stopped by what was left of the budget: the failed value and its error.
    QVERIFY(std::isnan(result(1).numberResult));
    QVERIFY2(result(1).textResult.startsWith(QLatin1String("Error: the script was stopped")),
             qPrintable(result(1).textResult));
    for (int j = 2; j < 5; ++j)
        QCOMPARE(result(j).numberResult, -1.0);
    QCOMPARE(f.prompts.messages.size(), 1);
}

void tst_Formula::loadOfEndlessLoopsIsBoundedByBudget()
{
    // Six items with endless loops must not hold the open for six full
    // limits. The load is one pass: the items past the budget keep the
    // results stored in the file.
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].title = QStringLiteral("Total");
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n * 2") };
    for (int j = 0; j < 8; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("n"), QString::number(j));
        DF::SDTFormula stored = f.formula(item, QStringLiteral("r"));
        if (j >= 2)
            stored.script = QStringLiteral("while (true) {}");
        stored.numberResult = 100 + j;
        item->setSdtFormula(1, stored, QStringLiteral("r"));
    }
    const QByteArray bytes = fileBytes(f.db);
    QVERIFY(!bytes.isEmpty());

    DF loaded(nullptr, &f.settings, false);
    loaded.formulaTimeoutMs = 300;
    loaded.formulaPassBudgetMs = 500;
    QCOMPARE(loadBytes(loaded, bytes), 0);
    const auto result = [&](int j) {
        return loaded.doc.lines.at(j)->getSdtFormula(1, QStringLiteral("r")).numberResult;
    };
    // The quick items first; then a loop stopped at its own limit and one
    // at what was left of the budget, at most (the wait for the helper the
    // load started is the pass's time too, and may leave less); the rest
    // not run.
    int at = 0;
    while (at < 2 && result(at) == 2.0 * at)
        ++at;
    int stopped = 0;
    while (at < 8 && std::isnan(result(at))) {
        ++at;
        ++stopped;
    }
    QVERIFY2(stopped <= 2, qPrintable(QString::number(stopped)));
    QVERIFY(at < 8);
    for (int j = at; j < 8; ++j)
        QCOMPARE(result(j), 100.0 + j);
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(
                 QStringLiteral("%1 results were not computed").arg(8 - at)),
             qPrintable(f.prompts.messages.first()));
    if (stopped > 0)
        QVERIFY2(f.prompts.messages.first().contains(QLatin1String("\"Total\"")),
                 qPrintable(f.prompts.messages.first()));
}

// The entry dialog recalculates one item: a pass of its own, so an item
// whose many Formula fields run to their limits is bounded by the budget,
// and the user is told.
void tst_Formula::oneItemRecalculationIsAPass()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("a") },
                  { DF::TypeFormula, QStringLiteral("b") },
                  { DF::TypeFormula, QStringLiteral("c") },
                  { DF::TypeFormula, QStringLiteral("d") } });
    for (int i = 0; i < 4; ++i)
        f.db.doc.docHeader[i].values = { QStringLiteral("while (true) {}") };
    f.db.formulaTimeoutMs = 300;
    f.db.formulaPassBudgetMs = 500;
    DF::slinedata *item = f.addItem();
    for (const QString id : { "c", "d" }) {
        DF::SDTFormula stored = f.formula(item, id);
        stored.numberResult = 7;
        item->setSdtFormula(f.index(id), stored, id);
    }
    f.run(QStringLiteral("0"));
    f.db.calcFormula(item, 0);
    // Stopped at its own limit; the budget then stops or skips the second,
    // and the last ones are not run.
    QCOMPARE(f.formula(item, QStringLiteral("a")).textResult,
             QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(300));
    QCOMPARE(f.formula(item, QStringLiteral("c")).numberResult, 7.0);
    QCOMPARE(f.formula(item, QStringLiteral("d")).numberResult, 7.0);
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(QLatin1String("\"a\" took too long"))
                 && f.prompts.messages.first().contains(QLatin1String("were not computed")),
             qPrintable(f.prompts.messages.first()));

    // A quick recalculation of the item says nothing.
    item->setFormulaValue(0, QStringLiteral("4 + 1"), QStringLiteral("a"));
    f.db.calcFormula(item, 0, 0);
    QCOMPARE(f.formula(item, QStringLiteral("a")).numberResult, 5.0);
    QCOMPARE(f.prompts.messages.size(), 1);
}

// The budget bounds the pass's whole time, not only its scripts': here
// nearly all of it goes to handing each item's long text over to its
// formula (sending it to the helper, setting it as the item's global
// there), far more than a run's free millisecond for every item, while the
// script itself only reads a length. The same items computed by a formula
// that does not name the text all fit in the budget; naming it, the pass
// ends for its time with most of the 64 GB not handed over, and its message
// counts the items that keep their values. (How many are computed first is
// the machine's speed.)
void tst_Formula::passTimeCountsTheProgramsWork()
{
    FormulaDb f(
        { { DF::TypeString, QStringLiteral("s") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.formulaPassBudgetMs = 3000;
    // One text, shared by every item: 64 GB to hand over, 32 MB held.
    const QString text(1 << 24, QLatin1Char('x'));
    const int items = 2000;
    for (int j = 0; j < items; ++j) {
        DF::slinedata *item = f.addItem();
        item->setStringValue(0, text, DF::TypeString, QStringLiteral("s"));
    }
    const auto storeMinusOne = [&] {
        for (DF::slinedata *item : f.db.doc.lines) {
            DF::SDTFormula stored = f.formula(item, QStringLiteral("r"));
            stored.numberResult = -1;
            item->setSdtFormula(1, stored, QStringLiteral("r"));
        }
    };
    const auto result
        = [&](int j) { return f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).numberResult; };
    f.run(QStringLiteral("0"));

    // No script in the engine names the text yet: it is not handed over.
    f.db.doc.docHeader[1].values = { QStringLiteral("item_id") };
    storeMinusOne();
    f.db.calcFormulaAll();
    QCOMPARE(f.prompts.messages, QStringList());
    for (int j = 0; j < items; ++j)
        QCOMPARE(result(j), double(j));

    f.db.doc.docHeader[1].values = { QStringLiteral("f_s.length") };
    storeMinusOne();
    f.db.calcFormulaAll();
    int computed = 0;
    while (computed < items && result(computed) == double(text.size()))
        ++computed;
    // A run cut short by what was left of the time gives its error.
    int at = computed;
    if (at < items && std::isnan(result(at))
        && f.formula(f.db.doc.lines.at(at), QStringLiteral("r"))
               .textResult.startsWith(QLatin1String("Error: the script was stopped")))
        ++at;
    for (int j = at; j < items; ++j)
        QVERIFY2(result(j) == -1.0,
                 qPrintable(QStringLiteral("item %1 of %2 computed: %3")
                                .arg(j)
                                .arg(computed)
                                .arg(f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).textResult)));
    QVERIFY(at < items);
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(
                 QStringLiteral("%1 results were not computed").arg(items - at)),
             qPrintable(f.prompts.messages.first()));
}

void tst_Formula::slowRunsAmongQuickOnesUseUpThePass_data()
{
    QTest::addColumn<bool>("itemByItem");
    QTest::newRow("one recalculation") << false;
    // Every item a batch of its own, in one pass: the helper's count starts
    // anew with each batch, and the pass's count holds what it charged the
    // batches before.
    QTest::newRow("one item at a time, in one pass") << true;
}

// A slow run among quick ones costs the pass its time past its own
// millisecond: the milliseconds of the quick runs beside it pay for none of
// it. Every hundredth item's formula takes 40 ms, which the ninety-nine
// quick runs before it would pay back if the allowances were pooled; the
// pass ends for its time, and its message counts the items that keep their
// values.
void tst_Formula::slowRunsAmongQuickOnesUseUpThePass()
{
    QFETCH(bool, itemByItem);
    const HangGuard guard;
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].values = { QStringLiteral(
        "if (item_id % 100 == 99) { var t = Date.now(); while (Date.now() - t < 40) {} }"
        " '' + item_id") };
    f.db.doc.docHeader[0].flags = 2;
    f.db.formulaPassBudgetMs = 300;
    const int items = 4000;
    for (int j = 0; j < items; ++j) {
        DF::slinedata *item = f.addItem();
        DF::SDTFormula stored = f.formula(item, QStringLiteral("r"));
        stored.textResult2 = QStringLiteral("kept");
        item->setSdtFormula(0, stored, QStringLiteral("r"));
    }
    f.run(QStringLiteral("0"));
    if (itemByItem) {
        const DF::FormulaPass pass(&f.db);
        for (int j = 0; j < items; ++j)
            f.db.calcFormula(f.db.doc.lines.at(j), 0, j);
    } else {
        f.db.calcFormulaAll();
    }
    const auto text
        = [&](int j) { return f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).textResult2; };
    int computed = 0;
    while (computed < items && text(computed) == QString::number(computed))
        ++computed;
    // A slow run cut short by what was left of the time gives its error.
    int at = computed;
    if (at < items && text(at).startsWith(QLatin1String("Error: the script was stopped")))
        ++at;
    for (int j = at; j < items; ++j)
        QCOMPARE(text(j), QStringLiteral("kept"));
    QVERIFY2(at < items, qPrintable(QString::number(computed)));
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(
                 QStringLiteral("%1 results were not computed").arg(items - at)),
             qPrintable(f.prompts.messages.first()));
}

void tst_Formula::boxTheUserReadsCostsThePassNothing_data()
{
    QTest::addColumn<bool>("itemByItem");
    // The box raised from a result's hand-over, with runs sent ahead: the
    // helper computes them while the box is up, and their allowances may
    // pay the box's time back to a clock that counts it, so this row does
    // not guard the clock standing still (the timer row below does); it
    // guards the refusal, its one message and the results around the box.
    QTest::newRow("one recalculation, box on a result") << false;
    // Every item a batch of its own, in one pass, and the box opened by a
    // timer that the slow first item's wait serves: no run is sent ahead of
    // the box, so no quick run computed while it is up can pay its time
    // back. The pass would be spent when the box closes.
    QTest::newRow("one item at a time, box from a timer") << true;
}

// The time the program waits for the user is no formula's: a change refused
// under a pass tells the user, who reads the message for longer than the
// pass's whole budget, and every item is still computed.
void tst_Formula::boxTheUserReadsCostsThePassNothing()
{
    QFETCH(bool, itemByItem);
    const HangGuard guard;
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    // The first item's run lasts long enough for its wait to serve events.
    f.db.doc.docHeader[0].values = { QStringLiteral(
        "if (item_id == 0) { var t = Date.now(); while (Date.now() - t < 250) {} } '' + item_id") };
    f.db.doc.docHeader[0].flags = 2;
    f.db.formulaPassBudgetMs = 1000;
    const int items = itemByItem ? 50 : 20000;
    for (int j = 0; j < items; ++j)
        f.addItem();
    f.run(QStringLiteral("0"));
    f.prompts.whileShown = [] { QTest::qWait(1500); };
    bool asked = false;
    bool allowed = true;
    const auto ask = [&] {
        asked = true;
        allowed = f.db.recordsMayChange();
    };
    if (itemByItem) {
        const DF::FormulaPass pass(&f.db);
        QTimer::singleShot(0, ask);
        for (int j = 0; j < items; ++j)
            f.db.calcFormula(f.db.doc.lines.at(j), 0, j);
    } else {
        f.db.calcFormulaAll([&](int done) {
            if (done >= 3000 && !asked)
                ask();
        });
    }
    QVERIFY(asked);
    QVERIFY(!allowed);
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(QLatin1String("cannot be changed while")),
             qPrintable(f.prompts.messages.first()));
    for (int j = 0; j < items; ++j)
        QCOMPARE(f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).textResult2,
                 QString::number(j));
}

// What a collection's results hold is never lost to the bound of a pass:
// 100,000 items of 2,000 characters each (400 MB of text) all keep theirs,
// however long the pass takes.
void tst_Formula::ordinaryLongResultsAreAllKept()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].values = { QStringLiteral("'x'.repeat(1999) + (item_id % 10)") };
    f.db.doc.docHeader[0].flags = 2;
    const int items = 100000;
    for (int j = 0; j < items; ++j)
        f.addItem();
    f.db.calcFormulaAll();
    QCOMPARE(f.prompts.messages, QStringList());
    for (int j = 0; j < items; ++j) {
        const QString text = f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).textResult2;
        if (text.size() != 2000 || text.at(1999) != QLatin1Char('0' + j % 10))
            QFAIL(qPrintable(QStringLiteral("item %1: %2").arg(j).arg(text.left(80))));
    }
}

// The bound of a pass's results, scaled down: the program's follows the
// machine's memory, at least 64 Mi characters.
constexpr qint64 testResultChars = qint64(16) << 20;

// Results of the longest length for 2,000 items (4 GB of text) end at the
// bound of the pass's results as it ships for this machine, which keeps the
// program far below its memory: the items past the bound show its error
// and the message counts them. The pass's time is set out of the way, so
// that the bound decides, not which of bound and time the machine's speed
// lets come first.
void tst_Formula::hostileLongResultsEndWithinTheirBounds()
{
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    const int length = ScriptHostProtocol::maxResultChars - 1;
    f.db.doc.docHeader[0].values = { QStringLiteral("'x'.repeat(%1)").arg(length) };
    f.db.doc.docHeader[0].flags = 2;
    QCOMPARE(f.db.formulaPassResultChars, DF::defaultFormulaPassResultChars());
    f.db.formulaPassBudgetMs = 3600 * 1000;
    const qint64 bound = f.db.formulaPassResultChars;
    const int items = 2000;
    const int fill = int(bound / length);
    QVERIFY(fill < items);
    for (int j = 0; j < items; ++j)
        f.addItem();
    f.run(QStringLiteral("0"));
    const qint64 before = ScriptWatchdog::residentBytes();
    f.db.calcFormulaAll();
    const qint64 grown = ScriptWatchdog::residentBytes() - before;
    // The bound's characters and what is in flight.
    QVERIFY2(grown < 2 * bound + (qint64(512) << 20), qPrintable(QString::number(grown >> 20)));
    const QString error = DF::formulaPassFullMessage(bound);
    for (int j = 0; j < items; ++j) {
        const QString text = f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).textResult2;
        if (j < fill ? text.size() != length : text != error)
            QFAIL(qPrintable(QStringLiteral("item %1: %2").arg(j).arg(text.left(80))));
    }
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(
                 QStringLiteral("%1 results did not fit").arg(items - fill)),
             qPrintable(f.prompts.messages.first()));
}

void tst_Formula::passResultBoundFollowsTheMachinesMemory_data()
{
    QTest::addColumn<qint64>("memoryBytes");
    QTest::addColumn<qint64>("chars");
    const qint64 gb = qint64(1) << 30;
    QTest::newRow("memory not known") << qint64(0) << qint64(67108864);
    QTest::newRow("512 MB") << gb / 2 << qint64(67108864);
    QTest::newRow("2 GB") << 2 * gb << qint64(134217728);
    QTest::newRow("4 GB") << 4 * gb << qint64(268435456);
    QTest::newRow("8 GB") << 8 * gb << qint64(536870912);
    QTest::newRow("64 GB") << 64 * gb << qint64(536870912);
}

// The results one pass keeps hold at most a sixteenth of the machine's
// memory in characters, at least 64 Mi and at most 512 Mi; the program
// takes the machine's memory as the system gives it.
void tst_Formula::passResultBoundFollowsTheMachinesMemory()
{
    QFETCH(qint64, memoryBytes);
    QFETCH(qint64, chars);
    QCOMPARE(DF::defaultFormulaPassResultChars(memoryBytes), chars);
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    QVERIFY(meminfo.open(QIODevice::ReadOnly));
    const QList<QByteArray> total = meminfo.readLine().simplified().split(' ');
    QCOMPARE(total.value(0), QByteArray("MemTotal:"));
    QCOMPARE(DF::defaultFormulaPassResultChars(),
             DF::defaultFormulaPassResultChars(total.value(1).toLongLong() * 1024));
}

void tst_Formula::passResultsAreBoundedAsAWhole_data()
{
    QTest::addColumn<bool>("textMode");
    QTest::addColumn<int>("items");
    // The results of 16 items of the longest length fill the bound exactly.
    const int fill = int(testResultChars / ScriptHostProtocol::maxResultChars);
    QTest::newRow("text mode, at the bound") << true << fill;
    QTest::newRow("text mode, past the bound") << true << 300;
    QTest::newRow("number mode, at the bound") << false << fill;
    QTest::newRow("number mode, past the bound") << false << 300;
}

// What the results of one pass hold together is bounded: the items past the
// bound show its error (the runs after it are not even made), the program
// does not grow with the items, and the message says how many did not fit.
void tst_Formula::passResultsAreBoundedAsAWhole()
{
    QFETCH(bool, textMode);
    QFETCH(int, items);
    const int fill = int(testResultChars / ScriptHostProtocol::maxResultChars);
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.formulaPassResultChars = testResultChars;
    f.db.doc.docHeader[0].values
        = { QStringLiteral("'x'.repeat(%1)").arg(ScriptHostProtocol::maxResultChars) };
    if (textMode)
        f.db.doc.docHeader[0].flags = 2;
    for (int j = 0; j < items; ++j)
        f.addItem();
    f.run(QStringLiteral("0"));
    const qint64 before = ScriptWatchdog::residentBytes();
    f.db.calcFormulaAll();
    const qint64 grown = ScriptWatchdog::residentBytes() - before;
    // The 32 MB the bound allows, and what is in flight; unbounded, the
    // results alone would take 600 MB.
    QVERIFY2(grown < qint64(160) << 20, qPrintable(QString::number(grown >> 20)));
    const QString error = DF::formulaPassFullMessage(testResultChars);
    for (int j = 0; j < items; ++j) {
        const DF::SDTFormula result = f.formula(f.db.doc.lines.at(j), QStringLiteral("r"));
        const QString text = textMode ? result.textResult2 : result.textResult;
        if (j < fill) {
            QCOMPARE(text.size(), ScriptHostProtocol::maxResultChars);
        } else {
            QCOMPARE(text, error);
            if (!textMode)
                QVERIFY(std::isnan(result.numberResult));
        }
    }
    if (items > fill) {
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().contains(
                     QStringLiteral("%1 results did not fit").arg(items - fill)),
                 qPrintable(f.prompts.messages.first()));
    } else {
        QCOMPARE(f.prompts.messages, QStringList());
    }
}

// An event served while a pass waits for its helper (what a database
// switch does first) must not free the records the pass computes: the
// clear and a load are refused, and the pass ends whole.
void tst_Formula::databaseIsNotClearedUnderAPass()
{
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values
        = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 100) {} f_n * 2") };
    for (int j = 0; j < 12; ++j)
        f.set(f.addItem(), QStringLiteral("n"), QString::number(j));
    const QByteArray bytes = fileBytes(f.db);
    QVERIFY(!bytes.isEmpty());
    int tried = 0;
    bool cleared = true;
    int loaded = 0;
    QTimer::singleShot(300, [&] {
        ++tried;
        cleared = f.db.clearDoc();
        loaded = loadBytes(f.db, bytes);
    });
    f.db.calcFormulaAll();
    QCOMPARE(tried, 1);
    QVERIFY(!cleared);
    QCOMPARE(loaded, -2);
    QCOMPARE(f.db.doc.lines.size(), 12);
    for (int j = 0; j < 12; ++j)
        QCOMPARE(f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).numberResult, 2.0 * j);
    // Once the pass is over, the database is cleared as asked.
    QVERIFY(f.db.clearDoc());
    QVERIFY(f.db.doc.lines.isEmpty());
}

void tst_Formula::recordsDoNotChangeUnderAPass_data()
{
    QTest::addColumn<bool>("fieldCalculator");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("secondBatch");
    for (const char *change :
         { "remove", "removeOne", "takeAt", "removePositions", "append", "insert", "replace",
           "move", "swap", "sort", "setRecords", "clear" }) {
        QTest::newRow(
            qPrintable(QStringLiteral("recalculation of every item, ") + QLatin1String(change)))
            << false << QString::fromLatin1(change) << false;
    }
    QTest::newRow("field calculator, remove") << true << QStringLiteral("remove") << false;
    QTest::newRow("field calculator, append") << true << QStringLiteral("append") << false;
    // The command holds a pass around batches of its own (the field
    // calculator's apply, the delete's recalculation): the change comes in
    // its second batch, after the first one's end.
    for (const char *change : { "remove", "append", "sort" }) {
        QTest::newRow(qPrintable(QStringLiteral("second batch of a pass, recalculation, ")
                                 + QLatin1String(change)))
            << false << QString::fromLatin1(change) << true;
        QTest::newRow(qPrintable(QStringLiteral("second batch of a pass, field calculator, ")
                                 + QLatin1String(change)))
            << true << QString::fromLatin1(change) << true;
    }
}

namespace {

// Changes lines as change names, with extra as the record it adds; whether
// the list says it made the change.
bool changeRecords(DF::RecordList &lines, const QString &change, DF::slinedata *extra)
{
    if (change == QLatin1String("remove"))
        return lines.remove(0);
    if (change == QLatin1String("removeOne"))
        return lines.removeOne(lines.at(3));
    if (change == QLatin1String("takeAt"))
        return lines.takeAt(2) != nullptr;
    if (change == QLatin1String("removePositions"))
        return lines.removePositions({ 1, 4 });
    if (change == QLatin1String("append"))
        return lines.append(extra);
    if (change == QLatin1String("insert"))
        return lines.insert(0, extra);
    if (change == QLatin1String("replace"))
        return lines.replace(5, extra);
    if (change == QLatin1String("move"))
        return lines.move(0, 7);
    if (change == QLatin1String("swap"))
        return lines.swapItemsAt(0, 11);
    if (change == QLatin1String("sort"))
        return lines.sort([](const DF::slinedata *a, const DF::slinedata *b) {
            return a->id.value() > b->id.value();
        });
    if (change == QLatin1String("setRecords"))
        return lines.setRecords({ extra });
    if (change == QLatin1String("clear"))
        return lines.clear();
    return false;
}

} // namespace

// A command that an event served by a pass's wait runs (a sync's deletion on
// a network reply) must not remove, add or move the records the pass holds by
// position: one that asks first is refused and the user is told once however
// often it is asked; one that changes the item list without asking changes
// nothing, as the list refuses it. Each item gets its own result. The end
// of a batch or of a nested pass leaves the list held for the pass around
// it. Once the pass is over, changes go on.
void tst_Formula::recordsDoNotChangeUnderAPass()
{
    QFETCH(bool, fieldCalculator);
    QFETCH(QString, change);
    QFETCH(bool, secondBatch);
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("n") },
                  { DF::TypeNumber, QStringLiteral("out") },
                  { DF::TypeFormula, QStringLiteral("r") } });
    const QString spin = QStringLiteral("var t = Date.now(); while (Date.now() - t < 60) {} ");
    f.db.doc.docHeader[2].values = { spin + QStringLiteral("f_n * 2") };
    for (int j = 0; j < 12; ++j)
        f.set(f.addItem(), QStringLiteral("n"), QString::number(j));
    const QVector<DF::slinedata *> records = f.db.doc.lines.toVector();
    auto *extra = new DF::slinedata;
    f.db.construcDataLine(extra);
    bool changed = true;
    int tried = 0;
    bool allowed = true;
    std::optional<DF::FormulaPass> outer;
    if (secondBatch) {
        outer.emplace(&f.db);
        f.db.calcFormula(records.first(), 2, 0);
    }
    // Events are served only while a batch waits: after the first batch's
    // end, the timer fires in the second one.
    QTimer::singleShot(secondBatch ? 0 : 300, [&] {
        ++tried;
        allowed = f.db.recordsMayChange() || f.db.recordsMayChange();
        changed = changeRecords(f.db.doc.lines, change, extra);
    });
    if (fieldCalculator)
        QCOMPARE(f.db.calcFormulaField(spin + QStringLiteral("f_n * 3"), QStringLiteral("out")), 0);
    else
        f.db.calcFormulaAll();
    outer.reset();
    QCOMPARE(tried, 1);
    QVERIFY(!allowed);
    // The refusal reaches the caller.
    QVERIFY(!changed);
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.first().contains(QLatin1String("cannot be changed while")),
             qPrintable(f.prompts.messages.first()));
    const bool unchanged = f.db.doc.lines.toVector() == records;
    if (!f.db.doc.lines.contains(extra)) {
        DF::freeDataLine(extra);
        delete extra;
    }
    QVERIFY(unchanged);
    for (int j = 0; j < 12; ++j) {
        if (fieldCalculator)
            QCOMPARE(records.at(j)->getDoubleValue(1, DF::TypeNumber, QStringLiteral("out")),
                     3.0 * j);
        else
            QCOMPARE(f.formula(records.at(j), QStringLiteral("r")).numberResult, 2.0 * j);
    }
    QVERIFY(f.db.recordsMayChange());
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY(f.db.doc.lines.move(0, 11));
    QCOMPARE(f.db.doc.lines.last(), records.first());
}

// Scripts whose result, or what they leave behind, runs code of theirs when
// the program reads it: converting the result to a number or a text
// (valueOf, toString, Symbol.toPrimitive, a getter on one of them, an
// error's own toString), or setting the next item's globals (a setter on an
// item global). Such a formula inside a database file must not make the open
// never end: each read ends at the formula's limit with its error.
void tst_Formula::hostileResultEndsAtTheWatchdog_data()
{
    QTest::addColumn<QString>("script");
    // Per item: "S" stopped, else the number the formula gives.
    QTest::addColumn<QString>("results");

    const QString loop = QStringLiteral("function () { for (;;) {} }");
    QTest::newRow("valueOf") << "({ toString: undefined, valueOf: " + loop + " })"
                             << "SSS";
    QTest::newRow("toString") << "({ toString: " + loop + " })"
                              << "SSS";
    QTest::newRow("Symbol.toPrimitive") << "({ [Symbol.toPrimitive]: " + loop + " })"
                                        << "SSS";
    QTest::newRow("getter of toString") << "({ get toString() { for (;;) {} } })"
                                        << "SSS";
    QTest::newRow("error with its own toString")
        << "var e = new Error('x'); e.toString = " + loop + "; throw e;"
        << "SSS";
    QTest::newRow("stopped run after Error's toString is replaced")
        << "Error.prototype.toString = " + loop + "; for (;;) {}"
        << "SSS";
    // A run only defines the setter; setting the next item's title runs it.
    // The load runs the template record first, so the first item meets the
    // setter. The engine it poisoned is replaced: the second item runs (and
    // defines the setter again) and the third meets it.
    QTest::newRow("setter on an item global")
        << "Object.defineProperty(this, 'f_title', { configurable: true,"
           " get: function () { return 1; }, set: "
            + loop + " }); f_n"
        << "S2S";
}

void tst_Formula::hostileResultEndsAtTheWatchdog()
{
    // A watchdog that fails to stop the script leaves it looping for ever.
    KN_RUN_CASE_IN_CHILD(hostileCaseLimits());
    QFETCH(QString, script);
    QFETCH(QString, results);
    FormulaDb f({ { DF::TypeString, QStringLiteral("title") },
                  { DF::TypeNumber, QStringLiteral("n") },
                  { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[2].values = { script };
    for (int j = 0; j < 3; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("title"), QStringLiteral("t%1").arg(j));
        f.set(item, QStringLiteral("n"), QString::number(j + 1));
    }
    const QByteArray bytes = fileBytes(f.db);
    QVERIFY(!bytes.isEmpty());

    // The pass's budget is far beyond the runs: each is stopped at its own
    // limit.
    DF loaded(nullptr, &f.settings, false);
    loaded.formulaTimeoutMs = 200;
    loaded.formulaPassBudgetMs = TestSupport::eventWait(600000);
    QCOMPARE(loadBytes(loaded, bytes), 0);
    QCOMPARE(loaded.doc.lines.size(), 3);
    for (int j = 0; j < 3; ++j) {
        const DF::SDTFormula result = loaded.doc.lines.at(j)->getSdtFormula(2, QStringLiteral("r"));
        if (results.at(j) != QLatin1Char('S')) {
            QCOMPARE(result.numberResult, double(results.at(j).digitValue()));
            continue;
        }
        QVERIFY2(std::isnan(result.numberResult), qPrintable(QString::number(j)));
        QCOMPARE(result.textResult,
                 QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(200));
    }

    // The script runner that the statistics' Formula data sets and the
    // field calculator use ends the same way, in number mode and in text
    // mode (a String field it names holds a text). The statistics' test
    // covers its setter case.
    if (results != QLatin1String("SSS"))
        return;
    DF::slinedata *last = loaded.doc.lines.at(2);
    QString runnerScript = script + QStringLiteral("\n// f_title");
    for (const bool textMode : { false, true }) {
        last->setStringValue(0, textMode ? QStringLiteral("text") : QString(), DF::TypeString,
                             QStringLiteral("title"));
        bool error = false;
        QString text = QStringLiteral("kept");
        const double value = loaded.calcFormula(last, runnerScript, 3, error, 2, false, &text);
        QVERIFY(error);
        QVERIFY(std::isnan(value));
        QCOMPARE(text, QStringLiteral("kept"));
    }
}

// A script that calls back into the program, which runs another script in
// the same engine: each run keeps the sooner of its own limit and the outer
// run's.
void tst_Formula::nestedRunKeepsTheOuterLimit_data()
{
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("outer");
    QTest::addColumn<int>("innerResult"); // -1: the inner run is stopped

    QTest::newRow("outer loops after the inner run")
        << "6 * 7"
        << "var got = host.runInner(); for (;;) {}" << 42;
    QTest::newRow("inner loops past the outer limit") << "for (;;) {}"
                                                      << "var got = host.runInner(); got" << -1;
}

void tst_Formula::nestedRunKeepsTheOuterLimit()
{
    // A nested run that loses the outer limit leaves the outer script
    // looping for ever.
    KN_RUN_CASE_IN_CHILD(hostileCaseLimits());
    QFETCH(QString, inner);
    QFETCH(QString, outer);
    QFETCH(int, innerResult);
    QJSEngine engine;
    NestedRunner runner;
    runner.watchdog = new ScriptWatchdog(&engine);
    runner.script = inner;
    // The inner run's own limit is far beyond the outer one's.
    runner.limitMs = TestSupport::eventWait(600000);
    engine.globalObject().setProperty(QStringLiteral("host"), engine.newQObject(&runner));
    ScriptWatchdog::Outcome outcome = ScriptWatchdog::Outcome::Finished;
    const QJSValue result = runner.watchdog->run(outer, 200, &outcome);
    QCOMPARE(int(outcome), int(ScriptWatchdog::Outcome::Stopped));
    QVERIFY(result.isError());
    QCOMPARE(runner.ran, 1);
    QCOMPARE(int(runner.outcome),
             int(innerResult < 0 ? ScriptWatchdog::Outcome::Stopped
                                 : ScriptWatchdog::Outcome::Finished));
    if (innerResult >= 0)
        QCOMPARE(engine.globalObject().property(QStringLiteral("got")).toInt(), innerResult);
    // The engine runs again afterwards.
    QCOMPARE(runner.watchdog->run(QStringLiteral("1 + 1"), 200).toInt(), 2);
}

namespace {

// Sets the same globals in an engine as a one-field evaluation would.
void setFormulaGlobals(QJSEngine &engine)
{
    QJSValue global = engine.globalObject();
    global.setProperty(QStringLiteral("f_n"), 4);
    global.setProperty(QStringLiteral("f_s"), QStringLiteral("abc"));
    global.setProperty(QStringLiteral("f_d"),
                       engine.toScriptValue(QDateTime(QDate(2020, 3, 2), QTime(0, 0))));
    global.setProperty(QStringLiteral("item_id"), 0);
}

QString describe(const QJSValue &value)
{
    return QStringLiteral("%1 | %2 | %3")
        .arg(value.toString(), QString::number(value.toNumber()),
             value.isError() ? QStringLiteral("error") : QStringLiteral("value"));
}

} // namespace

void tst_Formula::compiledRunMatchesEvaluation_data()
{
    QTest::addColumn<QString>("script");
    // Evaluated after the runs in both engines: side effects on globals
    // must agree too.
    QTest::addColumn<QString>("probe");
    const QString none = QStringLiteral("0");

    QTest::newRow("number") << "f_n * 2 + 1" << none;
    QTest::newRow("string") << "f_s + \"-\" + f_n" << none;
    QTest::newRow("date") << "f_d.getFullYear() * 100 + f_d.getMonth()" << none;
    QTest::newRow("invalid date") << "new Date(NaN).getTime()" << none;
    QTest::newRow("object") << "({ a: f_n })" << none;
    QTest::newRow("property of object literal") << "({ a: f_n }).a" << none;
    QTest::newRow("function value") << "(function named(x) { return x })" << none;
    QTest::newRow("reference error") << "f_missing + 1" << none;
    QTest::newRow("type error") << "null.x" << none;
    QTest::newRow("syntax error") << "f_n +* 2" << none;
    QTest::newRow("thrown text") << "throw \"bad\"" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks") << "  \n " << none;
    QTest::newRow("only semicolons") << ";;" << none;
    QTest::newRow("trailing semicolon") << "f_n * 3;" << none;
    QTest::newRow("trailing comment") << "f_n * 3 // three times" << none;
    QTest::newRow("semicolon in trailing comment") << "f_n // ; 5" << none;
    QTest::newRow("leading comment") << "/* price */ f_n * 3" << none;
    QTest::newRow("leading line comment") << "// price\nf_n * 3" << none;
    QTest::newRow("statements then expression") << "t1 = f_n * 2; t1 + 1"
                                                << "t1";
    QTest::newRow("loop then expression") << "sum = 0; for (i = 0; i < f_n; i++) sum += i; sum"
                                          << "sum + ':' + i";
    QTest::newRow("if then expression") << "if (f_n > 5) { while (true) {} } f_n * 10" << none;
    QTest::newRow("while block then expression") << "n1 = 0; while (n1 < f_n) { n1++ } n1 * 2"
                                                 << "n1";
    QTest::newRow("try block then expression") << "try { notThere } catch (e) { c1 = String(e) } c1"
                                               << "c1";
    QTest::newRow("labelled block then expression") << "outer: { break outer; } f_n" << none;
    QTest::newRow("do while then expression") << "d1 = 0; do { d1++ } while (d1 < 3) d1"
                                              << "d1";
    QTest::newRow("object literal then name on the next line") << "o1 = { a: f_n }\nf_n + 1"
                                                               << "o1.a";
    QTest::newRow("object literal then member") << "o2 = { a: f_n }.a"
                                                << "o2";
    QTest::newRow("object literal then in") << "o3 = { a: 1 }\nin1 = 'a' in o3; in1"
                                            << "in1";
    QTest::newRow("statement then object literal member") << "z1 = 1; ({ a: f_n }).a"
                                                          << "z1";
    QTest::newRow("empty statement first") << "; f_n" << none;
    QTest::newRow("if else completion") << "if (f_n > 2) { \"big\" } else { \"small\" }" << none;
    QTest::newRow("block with label") << "{ a: 1 }" << none;
    QTest::newRow("var declaration") << "var v1 = f_n * 2; v1 + 1"
                                     << "typeof v1 + v1";
    QTest::newRow("var counts runs")
        << "var runs = (typeof runs === 'undefined' ? 0 : runs) + 1; runs"
        << "runs";
    QTest::newRow("global counts runs") << "count = (typeof count === 'undefined' ? 0 : count) + 1"
                                        << "count";
    QTest::newRow("var over a field global") << "var f_n = f_n * 2; f_n"
                                             << "f_n";
    QTest::newRow("function declaration") << "function sq(x) { return x * x } sq(f_n)"
                                          << "typeof sq";
    QTest::newRow("function declared then called")
        << "function cube(x) { return x * x * x }; cube(f_n)"
        << "typeof cube";
    QTest::newRow("var in a loop") << "for (var k = 0; k < f_n; k++) {}; k"
                                   << "k";
    QTest::newRow("var without value") << "var u1; u1"
                                       << "typeof u1";
    QTest::newRow("var read before its line") << "w1 = typeof v2; var v2 = 1; w1"
                                              << "typeof v2 + w1";
    QTest::newRow("var in strict code") << "\"use strict\"; var s1 = f_n; s1"
                                        << "s1";
    QTest::newRow("var and an arrow with its own var")
        << "var sq2 = x => { var inner = x * x; return inner }; sq2(f_n)"
        << "typeof inner + typeof sq2";
    QTest::newRow("var after a regex") << "if (f_n) /var/.test('var'); var r1 = 2; r1"
                                       << "r1";
    QTest::newRow("var named like a builtin") << "var toString = 1; toString"
                                              << "toString";
    QTest::newRow("let declaration") << "let l1 = f_n; l1 * 2"
                                     << "typeof l1";
    QTest::newRow("function expression inside")
        << "[1, 2, 3].map(function (x) { return x * f_n }).join(',')" << none;
    QTest::newRow("arrow function") << "[1, 2].map(x => x + f_n).join()" << none;
    QTest::newRow("function statement start") << "function () {}" << none;
    QTest::newRow("closing the wrapper") << "1), (2" << none;
    QTest::newRow("closing the function") << "1) }); leak = 1; ((function () { return (2"
                                          << "typeof leak";
    QTest::newRow("semicolon in string") << "\"a;b\".split(\";\").length" << none;
    QTest::newRow("semicolon in regex") << "/;/.test(\"x;y\") ? f_n : 0" << none;
    QTest::newRow("regex after paren") << "if (f_n) /;/.test('a'); f_n" << none;
    QTest::newRow("template literal") << "`n=${f_n}`" << none;
    QTest::newRow("plain template") << "`plain;text`.length" << none;
    QTest::newRow("division after paren") << "(f_n + 2) / 3" << none;
    QTest::newRow("this") << "this === Function('return this')()" << none;
    QTest::newRow("arguments") << "typeof arguments" << none;
    QTest::newRow("eval declares") << "eval('var e1 = 3'); e1"
                                   << "typeof e1";
    QTest::newRow("strict directive") << "\"use strict\"; f_n + 1" << none;
    QTest::newRow("strict assignment") << "\"use strict\"; undeclared1 = 1; 2" << none;
    QTest::newRow("newline call") << "a1 = f_n\n(a1)"
                                  << "typeof a1";
    QTest::newRow("newline ends statement") << "x2 = f_n\nx2 * 2"
                                            << "x2";
    QTest::newRow("newline before increment") << "y3 = 1\n++y3"
                                              << "y3";
    QTest::newRow("return at top") << "return 5" << none;
    QTest::newRow("return after statement") << "z = 1; return z" << none;
    QTest::newRow("delete global") << "gone = 1; delete gone"
                                   << "typeof gone";
    QTest::newRow("line of an error")
        << "le = 0; try { null.x } catch (e) { le = e.lineNumber } le" << none;
    QTest::newRow("line of an error on a later line")
        << "le2 = 0;\ntry {\n null.x\n} catch (e) { le2 = e.lineNumber }\nle2" << none;
    QTest::newRow("line of an error in the expression")
        << "l3 = 1;\n(function () { try { null.x } catch (e) { return e.lineNumber } })()" << none;
    QTest::newRow("stack of an error") << "new Error('x').stack" << none;
    QTest::newRow("error message") << "new Error('x' + f_n).message" << none;
    QTest::newRow("item id") << "item_id + 1" << none;
    QTest::newRow("engine's range error") << "\"x\".repeat(-1).length" << none;
}

void tst_Formula::compiledRunMatchesEvaluation()
{
    QFETCH(QString, script);
    QFETCH(QString, probe);
    QJSEngine evaluated;
    QJSEngine compiled;
    setFormulaGlobals(evaluated);
    setFormulaGlobals(compiled);
    ScriptWatchdog *byText = new ScriptWatchdog(&evaluated);
    ScriptWatchdog *byFunction = new ScriptWatchdog(&compiled);
    // Runs as for consecutive items: a script is compiled at its third run
    // and then reused.
    for (int run = 0; run < 5; ++run) {
        const QString expected = describe(byText->evaluate(script, 200));
        const QString actual = describe(byFunction->run(script, 200));
        QCOMPARE(actual, expected);
    }
    QCOMPARE(describe(compiled.evaluate(probe)), describe(evaluated.evaluate(probe)));
}

void tst_Formula::compiledRunKeepsGlobalsOfEveryItem()
{
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("a") },
                  { DF::TypeString, QStringLiteral("b") },
                  { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[2].values = { QStringLiteral("t = f_a * 2; t + f_b + item_id") };
    for (int j = 0; j < 4; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("a"), QString::number(j * 10));
        f.set(item, QStringLiteral("b"), QString::number(j));
    }
    f.db.calcFormulaAll();
    for (int j = 0; j < 4; ++j)
        QCOMPARE(f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).numberResult,
                 double(j * 20 + j + j));
    QCOMPARE(f.global(QStringLiteral("t")).toInt(), 60);
}

// Scripts that alternate from item to item, and a script whose text is
// changed in place after it was compiled, each run as their own text.
void tst_Formula::compiledRunsFollowTheScriptText()
{
    QJSEngine engine;
    ScriptWatchdog *watchdog = new ScriptWatchdog(&engine);
    const QString one = QStringLiteral("1 + 1");
    const QString other = QStringLiteral("2 + 3");
    for (int run = 0; run < 6; ++run) {
        QCOMPARE(watchdog->run(one, 200).toInt(), 2);
        QCOMPARE(watchdog->run(other, 200).toInt(), 5);
    }
    QString edited = QStringLiteral("3 + 3");
    for (int run = 0; run < 4; ++run)
        QCOMPARE(watchdog->run(edited, 200).toInt(), 6);
    edited[0] = QLatin1Char('4');
    QCOMPARE(watchdog->run(edited, 200).toInt(), 7);
    QCOMPARE(watchdog->run(one, 200).toInt(), 2);
}

// A field's global is "f_" and its identifier, whatever characters that
// holds: identifiers come from database files, and none of them may break
// (or get into) how the item's globals are set.
void tst_Formula::globalsOfAnyFieldIdentifierAreSet_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("plain") << "price";
    QTest::newRow("hyphen and space") << "unit price-2";
    QTest::newRow("quotes and backslash") << "a\"b'c\\d";
    QTest::newRow("script text") << "x']=1;}) ;(function(){//";
    QTest::newRow("line break") << "two\nlines";
    QTest::newRow("accented") << QStringLiteral("gr\u00f6\u00dfe");
}

void tst_Formula::globalsOfAnyFieldIdentifierAreSet()
{
    QFETCH(QString, id);
    FormulaDb f({ { DF::TypeNumber, id },
                  { DF::TypeString, QStringLiteral("b") },
                  { DF::TypeFormula, QStringLiteral("r") } });
    // Reaches the globals through "this": every field is set.
    f.db.doc.docHeader[2].values = { QStringLiteral(
        "Object.keys(this).filter(function (k) { return k.indexOf('f_') === 0; }).sort()"
        ".map(function (k) { return JSON.stringify(k) + '=' + this[k]; }, this).join('|')"
        " + '|' + item_id") };
    for (int j = 0; j < 3; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, id, QString::number(j + 0.5));
        f.set(item, QStringLiteral("b"), QStringLiteral("x%1").arg(j));
    }
    f.db.calcFormulaAll();
    QStringList names { QStringLiteral("f_") + id, QStringLiteral("f_b") };
    names.sort();
    for (int j = 0; j < 3; ++j) {
        const QString value = QString::number(j + 0.5);
        QStringList shown;
        for (const QString &name : qAsConst(names)) {
            shown << QString::fromUtf8(
                         QJsonDocument(QJsonArray { name }).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1)
                    + QLatin1Char('=')
                    + (name == QLatin1String("f_b") ? QStringLiteral("x%1").arg(j) : value);
        }
        QCOMPARE(f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).textResult,
                 shown.join(QLatin1Char('|')) + QLatin1Char('|') + QString::number(j));
    }
    QCOMPARE(f.global(QStringLiteral("f_") + id).toNumber(), 2.5);
}

// A formula may turn a field's global into one that refuses new values (a
// setter that throws, a read-only property): the item's other globals and
// "item_id" are set all the same, and the results stay computed.
void tst_Formula::globalThatRefusesItsValueLeavesTheOthersSet()
{
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("a") },
                  { DF::TypeNumber, QStringLiteral("b") },
                  { DF::TypeNumber, QStringLiteral("c") },
                  { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[3].values = { QStringLiteral(
        "if (item_id === 0) {"
        "  Object.defineProperty(this, 'f_a', { get: function () { return 7; },"
        "    set: function (v) { throw new Error('refused'); }, configurable: true });"
        "  Object.defineProperty(this, 'f_b', { value: 8, writable: false, configurable: true });"
        "}"
        "f_a * 10000 + f_b * 1000 + f_c * 10 + item_id") };
    for (int j = 0; j < 3; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("a"), QString::number(j + 1));
        f.set(item, QStringLiteral("b"), QString::number(j + 2));
        f.set(item, QStringLiteral("c"), QString::number(j + 3));
    }
    f.db.calcFormulaAll();
    for (int j = 0; j < 3; ++j)
        QCOMPARE(f.formula(f.db.doc.lines.at(j), QStringLiteral("r")).numberResult,
                 7 * 10000 + 8 * 1000 + (j + 3) * 10 + j);
}

// A formula gets only the fields it names, unless it can reach the globals
// another way: then it sees every field of the item it runs for.
void tst_Formula::fieldsReachedWithoutTheirNamesAreSeen_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("named") << "f_a * 2 + f_b";
    QTest::newRow("this[...]") << "this['f_' + 'a'] * 2 + this['f_b']";
    QTest::newRow("eval") << "eval('f' + '_a') * 2 + eval('f_b')";
    QTest::newRow("made function") << "Function('return f_a * 2')() + Function('return f_b')()";
    QTest::newRow("constructor of a function")
        << "(function(){}).constructor('return f_a')() * 2 + f_b";
    QTest::newRow("name in a comment") << "/* f_a */ f_a * 2 + f_b";
    QTest::newRow("field name inside a longer one") << "f_ab = 1; f_a * 2 + f_b";
}

void tst_Formula::fieldsReachedWithoutTheirNamesAreSeen()
{
    QFETCH(QString, script);
    FormulaDb f({ { DF::TypeNumber, QStringLiteral("a") },
                  { DF::TypeString, QStringLiteral("b") },
                  { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[2].values = { script };
    for (int j = 0; j < 4; ++j) {
        DF::slinedata *item = f.addItem();
        f.set(item, QStringLiteral("a"), QString::number(j * 10));
        f.set(item, QStringLiteral("b"), QString::number(j));
    }
    f.db.calcFormulaAll();
    for (int j = 0; j < 4; ++j) {
        const DF::SDTFormula result = f.formula(f.db.doc.lines.at(j), QStringLiteral("r"));
        QCOMPARE(result.numberResult, double(j * 20 + j));
        QCOMPARE(result.textResult, QString());
    }
    QVERIFY(f.prompts.messages.isEmpty());
}

namespace {

// Context switches of every thread of this process but the main one.
qint64 otherThreadSwitches()
{
    qint64 total = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

} // namespace

void tst_Formula::watchdogThreadSleepsDuringQuickRuns()
{
#ifndef Q_OS_LINUX
    QSKIP("counts context switches through /proc");
#endif
    // Waking the watchdog thread for every run cost a switch per item.
    QJSEngine engine;
    ScriptWatchdog *watchdog = new ScriptWatchdog(&engine);
    engine.globalObject().setProperty(QStringLiteral("f_n"), 2);
    watchdog->run(QStringLiteral("f_n * 2"), 5000);
    const qint64 before = otherThreadSwitches();
    for (int j = 0; j < 20000; ++j)
        QCOMPARE(watchdog->run(QStringLiteral("f_n * 2"), 5000).toInt(), 4);
    const qint64 switches = otherThreadSwitches() - before;
    QVERIFY2(switches < 200, qPrintable(QString::number(switches)));

    // It still wakes for a run that needs it.
    const QJSValue stopped = watchdog->run(QStringLiteral("while (true) {}"), 100);
    QVERIFY(stopped.isError());
    QCOMPARE(watchdog->run(QStringLiteral("f_n * 2"), 5000).toInt(), 4);
}

namespace {
int debugLines = 0;
QtMessageHandler previousHandler = nullptr;

void countDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (type == QtDebugMsg)
        ++debugLines;
    previousHandler(type, context, msg);
}
} // namespace

void tst_Formula::recalculationLogsNothingPerItem()
{
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("n") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("f_n + 1") };
    for (int j = 0; j < 50; ++j)
        f.addItem();
    QString script = QStringLiteral("f_n");
    bool failed = false;

    QLoggingCategory::setFilterRules(QStringLiteral("kn.database.debug=true"));
    debugLines = 0;
    previousHandler = qInstallMessageHandler(countDebugLines);
    f.db.calcFormulaAll();
    for (int j = 0; j < 50; ++j)
        f.db.calcFormula(f.db.doc.lines.at(j), script, 50, failed, j, false, nullptr);
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(debugLines < 5, qPrintable(QString::number(debugLines)));
}

void tst_Formula::globalsDoNotSurviveClearDoc()
{
    FormulaDb f(
        { { DF::TypeNumber, QStringLiteral("x") }, { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[1].values = { QStringLiteral("leaked = f_x") };
    DF::slinedata *item = f.addItem();
    f.set(item, QStringLiteral("x"), QStringLiteral("5"));
    f.db.calcFormula(item, 0);
    QCOMPARE(f.formula(item, QStringLiteral("r")).numberResult, 5.0);

    // The next database has no field "x".
    f.setHeader({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.doc.docHeader[0].values = { QStringLiteral("f_x + leaked") };
    DF::slinedata *next = f.addItem();
    f.db.calcFormula(next, 0);
    const DF::SDTFormula result = f.formula(next, QStringLiteral("r"));
    QVERIFY(std::isnan(result.numberResult));
    QCOMPARE(result.textResult, QStringLiteral("ReferenceError: f_x is not defined"));
}

void tst_Formula::lenientNumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("expected");

    const char *locales[] = { "en_US", "de_DE", "de_CH" };
    for (const char *name : locales) {
        const QString locale = QLatin1String(name);
        const auto row = [&](const char *label) {
            return &QTest::newRow(qPrintable(locale + QLatin1Char(' ') + QLatin1String(label)));
        };
        *row("apostrophe groups, point decimals") << locale << "1'234.50" << 1234.5f;
        *row("comma alone is a decimal point") << locale << "12,5" << 12.5f;
        *row("two points are ambiguous") << locale << "1.2.3" << 0.0f;
        *row("apostrophe three from the end groups") << locale << "1'234" << 1234.0f;
        *row("apostrophe elsewhere is a decimal point") << locale << "12'5" << 12.5f;
        *row("blank groups, comma decimals") << locale << "1 234,5" << 1234.5f;
        *row("first run of digits in a text") << locale << "about 3.5 kg" << 3.5f;
        *row("repeated commas group") << locale << "1,234,567" << 1234567.0f;
        *row("no digits") << locale << "abc" << 0.0f;
        *row("too large for single precision")
            << locale << "1000000000000000000000000000000000000000000" << 0.0f;
    }
    // A single point three digits from the end is a group separator only
    // where the locale says so.
    QTest::newRow("en_US 1.234") << "en_US"
                                 << "1.234" << 1.234f;
    QTest::newRow("de_DE 1.234") << "de_DE"
                                 << "1.234" << 1234.0f;
    QTest::newRow("de_CH 1.234") << "de_CH"
                                 << "1.234" << 1.234f;
}

void tst_Formula::lenientNumber()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(float, expected);
    QCOMPARE(lenientToNumber(text, QLocale(locale)), expected);
}

void tst_Formula::toNumberReadsForeignSeparatorsInSystemLocale()
{
    QCOMPARE(DF::toNumber(QStringLiteral("1'234.50")), 1234.5f);
    QCOMPARE(DF::toNumber(QStringLiteral("12'5")), 12.5f);
    QCOMPARE(DF::toNumber(QStringLiteral("-")), 0.0f);
}

QTEST_GUILESS_MAIN(tst_Formula)
#include "tst_formula.moc"
