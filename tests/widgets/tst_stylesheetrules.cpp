/*
 * Pins down the text editing done on Qt stylesheets by StyleSheetRules::append and
 * StyleSheetRules::holds. The append table gives the exact resulting text. Declarations that the
 * new rule sets are removed from earlier rules with the same selector, rules left empty disappear,
 * and the new rule goes on the end. The holds table checks whether a rule already matches what the
 * sheet says, and each true case is checked again after an append. A long loop of alternating
 * appends shows that the sheet does not grow.
 */
#include "stylesheetrules.h"

#include <QtTest>

class TestStyleSheetRules : public QObject
{
    Q_OBJECT

private slots:
    void append_data();
    void append();
    void alternatingRulesKeepTheSheetSize();
    void holds_data();
    void holds();
};

void TestStyleSheetRules::append_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty sheet") << QString() << "A { color: red; }"
                                 << "A { color: red; }";
    QTest::newRow("same selector and property replaced") << "QToolButton { color: red; }"
                                                         << "QToolButton { color: blue; }"
                                                         << "QToolButton { color: blue; }";
    // Only color leaves the old rule, taking its ';' and the following blank with it. The new rule
    // is joined on with no separator.
    QTest::newRow("other properties of the old rule kept")
        << "QToolButton { color: red; background-color: white }"
        << "QToolButton { color: blue; }"
        << "QToolButton { background-color: white }QToolButton { color: blue; }";
    QTest::newRow("other selector untouched")
        << "QToolButton:pressed { background-color: gray; }"
        << "QToolButton { background-color: white }"
        << "QToolButton:pressed { background-color: gray; }QToolButton { background-color: white }";
    // Selectors are compared with their blanks trimmed. The old rule is dropped together with the
    // two spaces before it, while the new rule keeps its own leading space.
    QTest::newRow("selector blanks do not matter")
        << "X { margin: 1px }  QToolButton  {color:red}"
        << " QToolButton { color: blue }"
        << "X { margin: 1px } QToolButton { color: blue }";
    QTest::newRow("property names are case-blind") << "A { Color: red }"
                                                   << "A { color: blue }"
                                                   << "A { color: blue }";
    // A '}' inside quotes or a comment does not end the rule. Removing the last declaration also
    // removes the ';' and the comment before it.
    QTest::newRow("braces in comments and quotes")
        << "A { image: url(\"x}y\"); /* } */ color: red }"
        << "A { color: blue }"
        << "A { image: url(\"x}y\")}A { color: blue }";
    QTest::newRow("rule without declarations appended as is") << "A { color: red }"
                                                              << "/* note */"
                                                              << "A { color: red }/* note */";
    // With no closing brace, nothing is taken out of the sheet, and the new rule is glued straight
    // on.
    QTest::newRow("unterminated rule in the sheet kept") << "A { color: red"
                                                         << "A { color: blue }"
                                                         << "A { color: redA { color: blue }";
    // A and C lose their only declaration and disappear. The blank before B belongs to B and
    // survives, while the blank before C goes with C.
    QTest::newRow("several rules in one append")
        << "A { color: red } B { color: red } C { color: red }"
        << "A { color: blue } C { color: blue }"
        << " B { color: red }A { color: blue } C { color: blue }";
}

void TestStyleSheetRules::append()
{
    QFETCH(QString, sheet);
    QFETCH(QString, rule);
    QFETCH(QString, expected);
    QCOMPARE(StyleSheetRules::append(sheet, rule), expected);
}

void TestStyleSheetRules::alternatingRulesKeepTheSheetSize()
{
    QString sheet = QStringLiteral("QWidget { font-size: 12px; }");
    int sizeAfterFirstRound = -1;
    // This runs five hundred rounds of two rules with the same selector and properties. Each
    // append must replace the other rule, so the size after the first round is also the final
    // size.
    for (int i = 0; i < 500; ++i) {
        sheet = StyleSheetRules::append(
            sheet,
            QStringLiteral("QToolButton { color: rgb(1, 2, 3); background-color: rgb(4, 5, 6) }"));
        sheet = StyleSheetRules::append(
            sheet,
            QStringLiteral(
                "QToolButton { color: rgb(7, 8, 9); background-color: rgb(10, 11, 12) }"));
        if (i == 0)
            sizeAfterFirstRound = sheet.size();
    }
    QCOMPARE(sheet.size(), sizeAfterFirstRound);
    // The unrelated first rule keeps its place at the front.
    QVERIFY(sheet.startsWith(QStringLiteral("QWidget { font-size: 12px; }")));
}

// Whether a rule would change what the sheet says: its values must be the
// last ones the sheet gives those properties, under the same selector.
void TestStyleSheetRules::holds_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("expected");

    QTest::newRow("the last rule again") << "A { color: red }"
                                         << "A { color: red; }" << true;
    // Only the last value given under the selector counts, even when it sits in a later rule
    // beside other declarations. Blanks in the tested rule do not matter.
    QTest::newRow("declarations in another rule of the selector")
        << "A { color: blue } B { margin: 1px } A { background: white; color: red }"
        << " A {color:red}" << true;
    QTest::newRow("each of several properties")
        << "A { color: red; background-color: white }"
        << "A { background-color: white; color: red }" << true;
    QTest::newRow("another value") << "A { color: red }"
                                   << "A { color: blue }" << false;
    // A value that a later rule overrides is not held.
    QTest::newRow("an earlier value only") << "A { color: red } A { color: blue }"
                                           << "A { color: red }" << false;
    // A later setting of the same property under A:hover means A's value is not held, even though
    // the two values are equal.
    QTest::newRow("given later under another selector") << "A { color: red } A:hover { color: red }"
                                                        << "A { color: red }" << false;
    QTest::newRow("one property not in the sheet") << "A { color: red }"
                                                   << "A { color: red; margin: 0 }" << false;
    // A rule with no declaration holds nothing.
    QTest::newRow("no declaration") << "A { color: red }"
                                    << "/* note */" << false;
    QTest::newRow("empty sheet") << QString() << "A { color: red }" << false;
}

void TestStyleSheetRules::holds()
{
    QFETCH(QString, sheet);
    QFETCH(QString, rule);
    QFETCH(bool, expected);
    QCOMPARE(StyleSheetRules::holds(sheet, rule), expected);
    // What it holds, appending changes nothing the sheet says.
    if (expected)
        QVERIFY(StyleSheetRules::holds(StyleSheetRules::append(sheet, rule), rule));
}

QTEST_GUILESS_MAIN(TestStyleSheetRules)
#include "tst_stylesheetrules.moc"
