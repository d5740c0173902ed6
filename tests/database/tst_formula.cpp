#include "cdatafile.h"
#include "lenientnumber.h"
#include "testsupport.h"

#include <QJSEngine>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Formula fields, the script runner, the field calculator and the lenient
// number reader.

using DF = CDataFile;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A database whose header is the given (type, identifier) list.
class FormulaDb
{
public:
    explicit FormulaDb(const QVector<QPair<int, QString>> &fields)
        : db(nullptr, nullptr, false)
    {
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
        db.doc.lines.append(record);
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

    QJSValue global(const QString &name)
    {
        return db.formulaEngine()->globalObject().property(name);
    }

    TestSupport::KnHome home;
    DF db;
};

bool sameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b;
}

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
    void runawayScriptIsStoppedOnlyOnce();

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

namespace {
int watchdogWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void countWatchdogWarnings(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (type == QtWarningMsg && msg.contains(QLatin1String("stopped by the watchdog")))
        ++watchdogWarnings;
    previousHandler(type, context, msg);
}
} // namespace

void tst_Formula::runawayScriptIsStoppedOnlyOnce()
{
    // Loading a database recalculates every item; a runaway default formula
    // must not cost the full time limit per item.
    FormulaDb f({ { DF::TypeFormula, QStringLiteral("r") } });
    f.db.formulaTimeoutMs = 200;
    f.db.doc.docHeader[0].values = { QStringLiteral("while(true){}") };
    for (int j = 0; j < 3; ++j)
        f.addItem();

    watchdogWarnings = 0;
    previousHandler = qInstallMessageHandler(countWatchdogWarnings);
    for (int j = 0; j < 3; ++j)
        f.db.calcFormula(f.db.doc.lines.at(j), j);
    qInstallMessageHandler(previousHandler);

    QCOMPARE(watchdogWarnings, 1);
    for (int j = 0; j < 3; ++j) {
        const DF::SDTFormula result = f.formula(f.db.doc.lines.at(j), QStringLiteral("r"));
        QVERIFY(std::isnan(result.numberResult));
        QVERIFY(result.textResult.contains(QLatin1String("stopped")));
    }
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
