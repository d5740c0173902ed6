#pragma once

#include <QString>

// How a script can be turned into a function that gives the same result as
// evaluating its text as global code: the completion value of a script is
// the value of its last expression statement, which a function body only
// gives back through "return". A script qualifies when it is a single
// expression, or statements followed by a final expression statement after
// the last top-level ";" or block where the statements declare nothing but
// vars (a
// declaration at the top of a script makes a global, in a function it would
// be local; vars are kept global, see varDeclarations). Anything else, and
// anything this scan cannot read with certainty, is left to evaluation as
// text.
struct ScriptShape
{
    bool usable = false;
    QString statements; // the text up to the final expression statement, or empty
    QString expression; // the final expression
    bool declaresVars = false; // the statements declare vars (see varDeclarations)

    // A function expression whose call gives the script's completion value:
    // the statements, then "return" of the expression in parentheses. Only
    // meaningful when usable and once the parts are known to compile on
    // their own: their brackets then balance, so evaluating the source only
    // makes the function.
    QString functionSource() const;
    // Global code to evaluate once before the function is made, when the
    // statements declare vars: it declares them as globals (as running the
    // script would) and runs nothing. The statements must compile on their
    // own first, so that their brackets balance.
    QString varDeclarations() const;
};

// Splits script by a scan of its tokens (strings, comments, template and
// regular-expression literals, brackets). The caller still has the engine
// check that the script, the statements and the expression each compile on
// their own; together with the scan that proves the split.
ScriptShape scriptShape(const QString &script);
