/*
 * Tests CInterfaceScriptDB, which runs a statistics script over a database and hands back a
 * number, an error flag and a text. Each test builds a database, wraps it in an interface and
 * calls runScript. runScript returns the value last given to DB.outRes and sets the flag. It also
 * writes the text, which holds a string result or the error message. Table-driven cases in runs()
 * cover the published totals and the item getters. Other tests run several scripts on one
 * interface: top-level variables carry over between runs, but the output value and old totals do
 * not. Further tests cover the time limit and what the global DB object exposes.
 */
#include "cinterfacescriptdb.h"
#include "sanitizerslowdown.h"
#include "scriptwatchdog.h"
#include "statsfixture.h"

#include <QtTest>

// The database as statistics scripts see it: the published totals, the item
// getters, the output value, the error flag and text, the time limit and
// what "DB" lets a script reach.

using DF = CDataFile;

namespace {

// A database of one field per interesting type and three items.
struct ScriptFixture : StatsDb
{
    ScriptFixture()
        : StatsDb({ { DF::TypeNumber, QStringLiteral("num") },
                    { DF::TypeString, QStringLiteral("str") },
                    { DF::TypeText, QStringLiteral("txt") },
                    { DF::TypeImageList, QStringLiteral("images") },
                    { DF::TypeTime, QStringLiteral("time") },
                    { DF::TypeInteger, QStringLiteral("int") },
                    { DF::TypeFixedCategory, QStringLiteral("fix") } })
    {
        // Item 0 fills every field but images, item 1 has num, an empty str and int, and item 2
        // has only str. The totals the rows expect follow from this: f_num is 2.5 + (-1) = 1.5,
        // f_str joins "a", "" and "b" into "ab", and db_total is 3.
        addItem({ { "num", "2.5" },
                  { "str", "a" },
                  { "txt", "long" },
                  { "time", "1:02:03" },
                  { "int", "4" },
                  { "fix", "Mint" } });
        addItem({ { "num", "-1" }, { "str", "" }, { "int", "5" } });
        addItem({ { "str", "b" } });
    }
};

} // namespace

class tst_ScriptInterface : public QObject
{
    Q_OBJECT

private slots:
    void emptyDatabasePublishesZeros();
    void runs_data();
    void runs();
    void outputIsResetBetweenRuns();
    void totalsAreCurrentInEveryRun_data();
    void totalsAreCurrentInEveryRun();
    void endlessLoopIsStopped();
    void dbReachesOnlyItsThreeMethods();
};

void tst_ScriptInterface::emptyDatabasePublishesZeros()
{
    StatsDb empty({ { DF::TypeNumber, QStringLiteral("num") },
                    { DF::TypeString, QStringLiteral("str") },
                    { DF::TypeImageList, QStringLiteral("images") } });
    CInterfaceScriptDB db(&empty.db);
    // The flag starts true, so the later check proves runScript clears it on success.
    bool error = true;
    QString text;
    const double out = db.runScript(
        QStringLiteral("DB.outRes(f_num === 0 && f_str === 0 && f_images === 0 ? 1 : -1);"
                       " db_total"),
        error, &text);
    QCOMPARE(out, 1.0);
    QVERIFY(!error);
    QCOMPARE(text, QString());
    // evaluationText keeps the last expression's value, here "0" for db_total on an empty
    // database, while the text handed back stays empty.
    QCOMPARE(db.evaluationText(), QStringLiteral("0"));
}

void tst_ScriptInterface::runs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("output");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text"); // "*": any non-empty text

    // Item 2 has no num and adds nothing, so the total is 2.5 + (-1) = 1.5.
    QTest::newRow("number total") << "DB.outRes(f_num)" << 1.5 << false << "";
    QTest::newRow("string total joined") << "f_str" << 0.0 << false << "ab";
    // An image-list field publishes its own name instead of a total.
    QTest::newRow("image list gives its name") << "f_images" << 0.0 << false << "images";
    QTest::newRow("item count") << "DB.outRes(db_total)" << 3.0 << false << "";
    // getItemNumber with index db_total (3) is past the last item and gives 0, so the result is 0
    // + 7 = 7.
    QTest::newRow("number of the item past the last")
        << "DB.outRes(DB.getItemNumber('num', db_total) + 7)" << 7.0 << false << "";
    // An unknown field name reads the first field, num, whose item 0 value is 2.5.
    QTest::newRow("unknown identifier reads the first field")
        << "DB.outRes(DB.getItemNumber('nothing', 0))" << 2.5 << false << "";
    // The time 1:02:03 reads as 1*3600 + 2*60 + 3 = 3723 seconds.
    QTest::newRow("time in seconds")
        << "DB.outRes(DB.getItemNumber('time', 0))" << 3723.0 << false << "";
    QTest::newRow("integer") << "DB.outRes(DB.getItemNumber('int', 1))" << 5.0 << false << "";
    // A string field gives 0 as a number, so adding 1 yields 1.
    QTest::newRow("number of a text field")
        << "DB.outRes(DB.getItemNumber('str', 0) + 1)" << 1.0 << false << "";
    // getItemString of a Text field gives an empty string even though item 0 holds "long".
    QTest::newRow("string of a Text field")
        << "DB.getItemString('txt', 0) === '' ? 'empty' : 'full'" << 0.0 << false << "empty";
    QTest::newRow("string of a String field")
        << "DB.getItemString('str', 2)" << 0.0 << false << "b";
    QTest::newRow("string of a Fixed Category")
        << "DB.getItemString('fix', 0)" << 0.0 << false << "Mint";
    // Past the last item getItemString gives '', so the text is just "x".
    QTest::newRow("string past the last item")
        << "DB.getItemString('str', 3) + 'x'" << 0.0 << false << "x";
    QTest::newRow("last expression a text") << "'abc'" << 0.0 << false << "abc";
    // A number as the last expression leaves the text empty, and the output stays 0 because only
    // outRes sets it.
    QTest::newRow("last expression a number") << "1 + 1" << 0.0 << false << "";
    // outRes itself returns undefined, yet the output still holds 4 and the text stays empty.
    QTest::newRow("undefined result") << "DB.outRes(4)" << 4.0 << false << "";
    QTest::newRow("beyond single precision") << "1e39" << 0.0 << false << "1e+39";
    // Failing scripts return 0 and set the flag; "*" accepts any non-empty message.
    QTest::newRow("property of an undefined name") << "nothing.here" << 0.0 << true << "*";
    QTest::newRow("syntax error") << "DB.outRes(" << 0.0 << true << "*";
    // Scripts read as in a plain engine: no wrapper counts what a text
    // holds or runs eval as global code.
    QTest::newRow("JSON text with commas inside its strings")
        << "DB.outRes(JSON.parse(JSON.stringify([','.repeat(300000)]))[0].length)" << 300000.0
        << false << "";
    QTest::newRow("eval sees its caller's variables")
        << "function f() { var local = 6; return eval('local * 7'); } DB.outRes(f())" << 42.0
        << false << "";
    QTest::newRow("text of many list items")
        << "DB.outRes([" + QString(QStringLiteral("1,")).repeated(20000) + "1].length)" << 20001.0
        << false << "";
}

void tst_ScriptInterface::runs()
{
    QFETCH(QString, script);
    QFETCH(double, output);
    QFETCH(bool, error);
    QFETCH(QString, text);
    ScriptFixture fixture;
    CInterfaceScriptDB db(&fixture.db);
    // Flag and text start opposite to the expected values, so each comparison proves that
    // runScript wrote them.
    bool isError = !error;
    QString errorText = QStringLiteral("stale");
    QCOMPARE(db.runScript(script, isError, &errorText), output);
    QCOMPARE(isError, error);
    if (text == QLatin1String("*")) {
        QVERIFY(!errorText.isEmpty());
        // The message handed back is the same text that evaluationText reports.
        QCOMPARE(errorText, db.evaluationText());
    } else {
        QCOMPARE(errorText, text);
    }
}

void tst_ScriptInterface::outputIsResetBetweenRuns()
{
    ScriptFixture fixture;
    CInterfaceScriptDB db(&fixture.db);
    bool error = false;
    QCOMPARE(db.runScript(QStringLiteral("DB.outRes(5)"), error), 5.0);
    QString text = QStringLiteral("stale");
    // The second run calls no outRes, so its output is 0 rather than the 5 from before, and the
    // "stale" text is cleared.
    QCOMPARE(db.runScript(QStringLiteral("1 + 1"), error, &text), 0.0);
    QVERIFY(!error);
    QCOMPARE(text, QString());
    // Top-level variables stay for later runs on the same interface.
    db.runScript(QStringLiteral("var kept = 9;"), error);
    QCOMPARE(db.runScript(QStringLiteral("DB.outRes(kept)"), error), 9.0);
}

void tst_ScriptInterface::totalsAreCurrentInEveryRun_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("edit"); // "number": item 0's num 2.5 -> 10.5; "drop": field fix
    QTest::addColumn<QString>("second"); // does not spell the total it reads
    QTest::addColumn<double>("output");

    // The "number" edit makes item 0's num 10.5, so f_num becomes 10.5 + (-1) = 9.5. A function
    // defined in the first run must read the new total when it is called again.
    QTest::newRow("function kept from an earlier run")
        << "function total() { return f_num; } DB.outRes(total())"
        << "number"
        << "DB.outRes(total())" << 9.5;
    // The kept function adds 1 to the new total: 9.5 + 1 = 10.5.
    QTest::newRow("function kept through a variable")
        << "var read = function () { return f_num + 1; }; DB.outRes(read())"
        << "number"
        << "DB.outRes(read())" << 10.5;
    QTest::newRow("assigned by an earlier run")
        << "f_num = 7; DB.outRes(f_num)"
        << "number"
        << "function total() { return f_num; } DB.outRes(total())" << 9.5;
    // Even after the first run pins f_num to 7, the second run reads the fresh 9.5 through a name
    // built at run time.
    QTest::newRow("made unchangeable by an earlier run")
        << "Object.defineProperty(this, 'f_num', { value: 7, configurable: false })"
        << "number"
        << "var g = this; DB.outRes(g['f_' + 'num'])" << 9.5;
    // Freezing the global object in the first run must not keep the second run from seeing 9.5.
    QTest::newRow("global object frozen by an earlier run")
        << "Object.freeze(this)"
        << "number"
        << "var g = this; DB.outRes(g['f_' + 'num'])" << 9.5;
    // A field's column is read once per run, never kept for the next.
    QTest::newRow("item read in an earlier run")
        << "DB.outRes(DB.getItemNumber('num', 0))"
        << "number"
        << "DB.outRes(DB.getItemNumber('num', 0) - 1)" << 9.5;
    // The "drop" edit removes the last header field, fix. typeof f_fix is 'string' before the edit
    // and 'undefined' after it, so the second run outputs 2.
    QTest::newRow("field removed since")
        << "function kind() { return typeof f_fix; } DB.outRes(kind() == 'string' ? 1 : 0)"
        << "drop"
        << "DB.outRes(kind() == 'undefined' ? 2 : 3)" << 2.0;
}

void tst_ScriptInterface::totalsAreCurrentInEveryRun()
{
    QFETCH(QString, first);
    QFETCH(QString, edit);
    QFETCH(QString, second);
    QFETCH(double, output);
    ScriptFixture fixture;
    CInterfaceScriptDB db(&fixture.db);
    bool error = false;
    QString text;
    db.runScript(first, error, &text);
    // Only the freeze script may report an error in its first run; every other first run must
    // succeed.
    QVERIFY2(!error || first.contains(QLatin1String("freeze")), qPrintable(text));
    if (edit == QLatin1String("number"))
        fixture.set(fixture.db.doc.lines.at(0), QStringLiteral("num"), QStringLiteral("10.5"));
    else
        fixture.db.doc.docHeader.removeLast();
    QCOMPARE(db.runScript(second, error, &text), output);
    QVERIFY2(!error, qPrintable(text));
}

void tst_ScriptInterface::endlessLoopIsStopped()
{
    ScriptFixture fixture;
    CInterfaceScriptDB db(&fixture.db);
    // The limit grows with sanitizerSlowdown, so slower instrumented builds get proportionally
    // more time before the stop.
    db.timeoutMs = 300 * TestSupport::sanitizerSlowdown;
    bool error = false;
    QString text;
    // The message names the limit handed in: the run was stopped by it.
    QCOMPARE(db.runScript(QStringLiteral("DB.outRes(3); while (true) {}"), error, &text), 3.0);
    QVERIFY(error);
    QVERIFY2(text.contains(ScriptWatchdog::stoppedMessage(db.timeoutMs)), qPrintable(text));
    // The interface goes on working.
    QCOMPARE(db.runScript(QStringLiteral("DB.outRes(db_total)"), error), 3.0);
    QVERIFY(!error);
}

void tst_ScriptInterface::dbReachesOnlyItsThreeMethods()
{
    ScriptFixture fixture;
    CInterfaceScriptDB db(&fixture.db);
    bool error = true;
    QString text;
    // QObject members such as deleteLater, objectName and destroyed must read as undefined. Only
    // outRes, getItemNumber and getItemString show, and Object.keys counts exactly 3.
    db.runScript(QStringLiteral("[typeof DB.deleteLater, typeof DB.objectName,"
                                " typeof DB.destroyed, typeof DB.outRes,"
                                " typeof DB.getItemNumber, typeof DB.getItemString,"
                                " Object.keys(DB).length].join(',')"),
                 error, &text);
    QVERIFY(!error);
    QCOMPARE(text, QStringLiteral("undefined,undefined,undefined,function,function,function,3"));

    // A script that tries to free the interface changes nothing.
    db.runScript(QStringLiteral("DB.deleteLater()"), error, &text);
    // deleteLater is undefined on DB, so calling it is an error.
    QVERIFY(error);
    // Overwriting outRes and adding a property must not reach the next run, which still outputs
    // item 0's num, 2.5.
    db.runScript(QStringLiteral("DB.outRes = null; DB.x = 1;"), error, &text);
    QCOMPARE(db.runScript(QStringLiteral("DB.outRes(DB.getItemNumber('num', 0))"), error), 2.5);
    QVERIFY(!error);
}

// The script tests need no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(tst_ScriptInterface)
#include "tst_scriptinterface.moc"
