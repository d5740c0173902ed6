/*
 * Checks scriptShape, which reads a formula's text and reports whether it can be split into
 * leading statements and one final expression, what the two parts are, and whether the statements
 * declare variables with var. split_data builds one row per case with the expected usable flag,
 * parts and declaresVars, and split runs scriptShape on each row's script. The usable flag is
 * checked for every row, but the parts and declaresVars are compared only when the text is usable,
 * so refused rows carry null placeholders.
 */
#include "scriptshape.h"

#include <QtTest>

// How a formula's text splits into statements and a final expression (or is
// left to evaluation as text). The names and keywords that decide it count
// only as whole words, where a word is made of ASCII letters, digits and
// "_": "$stack" names "stack", "stacked" and "_stack" do not.
class tst_ScriptShape : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void tst_ScriptShape::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expression");
    // Expected true only in the "var" row; a name that merely contains "var", such as "variable",
    // leaves it false.
    QTest::addColumn<bool>("declaresVars");

    // A null string, used for both parts of every refused row and for the statements of rows that
    // are a single expression.
    const QString none;
    // One expression.
    QTest::newRow("expression") << "f_a * f_b" << true << none << "f_a * f_b" << false;
    // Trailing semicolons and whitespace are dropped: "f_a + 1;; \n" gives the expression "f_a +
    // 1".
    QTest::newRow("trailing semicolons") << "f_a + 1;; \n" << true << none << "f_a + 1" << false;
    // Only whitespace and semicolons leave no expression at all, so the text is refused.
    QTest::newRow("empty") << " ;\n" << false << none << none << false;

    // Names whose meaning differs inside a function, as whole words only.
    QTest::newRow("arguments") << "arguments[0]" << false << none << none << false;
    QTest::newRow("member stack") << "e.stack" << false << none << none << false;
    QTest::newRow("dollar before") << "$stack + 1" << false << none << none << false;
    // A name at the very end of the text still counts as a whole word.
    QTest::newRow("word at the end") << "1 + await" << false << none << none << false;
    QTest::newRow("longer word") << "stacked + 1" << true << none << "stacked + 1" << false;
    QTest::newRow("underscore before") << "_stack + 1" << true << none << "_stack + 1" << false;
    QTest::newRow("digit after") << "eval2 + 1" << true << none << "eval2 + 1" << false;
    // The letter before "target" is not ASCII, so it does not join the word and "target" still
    // counts.
    QTest::newRow("letter with accent before")
        << QString::fromUtf8("\xc3\xa9target + 1") << false << none << none << false;
    // A backslash escape inside a name makes the text refused rather than read.
    QTest::newRow("unicode escape") << "\\u0066_a + 1" << false << none << none << false;
    // Matching is case-sensitive, so "Eval" and "Target" are ordinary names here.
    QTest::newRow("case differs") << "Eval + Target" << true << none << "Eval + Target" << false;

    // Statements before the final expression.
    QTest::newRow("statements") << "a = f_x * 2; a + 1" << true << "a = f_x * 2;" << " a + 1"
                                << false;
    // let, const and a function declaration are refused wherever they stand; const is refused even
    // inside the final expression.
    QTest::newRow("let") << "let a = 1; a" << false << none << none << false;
    QTest::newRow("return in a word") << "returned = 1; returned" << true << "returned = 1;"
                                      << " returned" << false;
    QTest::newRow("const at the end") << "a = 1; a + const" << false << none << none << false;
    QTest::newRow("declaration only in the expression")
        << "function f() { return 1 }" << false << none << none << false;
    // A var declaration is accepted, and it sets declaresVars.
    QTest::newRow("var") << "var x = 2; x * 3" << true << "var x = 2;" << " x * 3" << true;
    QTest::newRow("var in a word") << "variable = 2; variable" << true << "variable = 2;"
                                   << " variable" << false;
    // After a "use strict" directive, the same kind of var statement is refused.
    QTest::newRow("var in strict code")
        << "'use strict'; var x = 1; x" << false << none << none << false;

    // After a block: a name, a number or a string starts the next statement;
    // "in", "instanceof" or an operator continue the expression.
    QTest::newRow("block then name")
        << "if (f_a) { b = 1 } b" << true << "if (f_a) { b = 1 }" << " b" << false;
    // Whatever separates the block from what follows, here a newline, becomes the start of the
    // expression.
    QTest::newRow("block then digit")
        << "if (f_a) { b = 1 }\n5" << true << "if (f_a) { b = 1 }" << "\n5" << false;
    QTest::newRow("block then string")
        << "if (f_a) { b = 1 } 'x'" << true << "if (f_a) { b = 1 }" << " 'x'" << false;
    QTest::newRow("block then dollar")
        << "if (f_a) { b = 1 } $b" << true << "if (f_a) { b = 1 }" << " $b" << false;
    QTest::newRow("block then accented letter")
        << QString::fromUtf8("if (f_a) { b = 1 } \xc3\xa9t\xc3\xa9") << true
        << "if (f_a) { b = 1 }" << QString::fromUtf8(" \xc3\xa9t\xc3\xa9") << false;
    QTest::newRow("block then letter outside the basic plane")
        << QString::fromUtf8("if (f_a) { b = 1 } \xf0\x9d\x91\xa5") << true
        << "if (f_a) { b = 1 }" << QString::fromUtf8(" \xf0\x9d\x91\xa5") << false;
    // A comment between the block and the name stays with the expression.
    QTest::newRow("block then comment then name")
        << "if (f_a) { b = 1 } /* c */ b" << true << "if (f_a) { b = 1 }" << " /* c */ b"
        << false;
    // The "in" continues the parenthesized object, so the split falls at the earlier semicolon and
    // the whole "({ a: 1 }) in o" is the expression.
    QTest::newRow("object then in") << "x = 1; ({ a: 1 }) in o" << true << "x = 1;"
                                    << " ({ a: 1 }) in o" << false;
    QTest::newRow("block then in") << "x = 1; if (f_a) { b = 1 } in o" << true << "x = 1;"
                                   << " if (f_a) { b = 1 } in o" << false;
    QTest::newRow("block then instanceof")
        << "x = 1; if (f_a) { b = 1 } instanceof o" << true << "x = 1;"
        << " if (f_a) { b = 1 } instanceof o" << false;
    // "index" begins with "in" but is a different whole word, so it starts a new statement.
    QTest::newRow("block then a name starting with in")
        << "if (f_a) { b = 1 } index" << true << "if (f_a) { b = 1 }" << " index" << false;
    QTest::newRow("block then operator")
        << "x = 1; if (f_a) { b = 1 } + 2" << true << "x = 1;" << " if (f_a) { b = 1 } + 2"
        << false;

    // Final statements that read as a block or a declaration.
    QTest::newRow("block") << "{ a: 1 }" << false << none << none << false;
    QTest::newRow("async") << "x = 1; async + 1" << false << none << none << false;
    QTest::newRow("async in a word")
        << "x = 1; asyncValue + 1" << true << "x = 1;" << " asyncValue + 1" << false;
    // The line comment ends at the newline, so the class declaration after it is still seen.
    QTest::newRow("class after a comment")
        << "x = 1; // c\nclass A {}" << false << none << none << false;

    // Text that is not valid UTF-16 is left to evaluation.
    QTest::newRow("lone surrogate") << QString(QChar(0xd835)) + QLatin1String(" + 1") << false
                                    << none << none << false;
}

void tst_ScriptShape::split()
{
    QFETCH(QString, script);
    QFETCH(bool, usable);
    QFETCH(QString, statements);
    QFETCH(QString, expression);
    QFETCH(bool, declaresVars);

    const ScriptShape shape = scriptShape(script);
    QCOMPARE(shape.usable, usable);
    // A refused row stops here, and its part columns are never compared.
    if (!usable)
        return;
    QCOMPARE(shape.statements, statements);
    QCOMPARE(shape.expression, expression);
    QCOMPARE(shape.declaresVars, declaresVars);
}

QTEST_GUILESS_MAIN(tst_ScriptShape)
#include "tst_scriptshape.moc"
