#pragma once

#include <QString>

// How a script can be turned into a function that gives the same result as
// evaluating its text as global code: the completion value of a script is
// the value of its last expression statement, which a function body only
// gives back through "return". A script qualifies when it is a single
// expression, or statements followed by a final expression statement after
// the last top-level ";" where the statements declare nothing (a var or a
// function declared at the top of a script becomes a global, in a function
// it would be local). Anything else, and anything this scan cannot read with
// certainty, is left to evaluation as text.
struct ScriptShape
{
    bool usable = false;
    QString statements; // the text up to and with the last top-level ";", or empty
    QString expression; // the final expression

    // The body of the function: the statements, then "return" of the
    // expression in parentheses. Only meaningful when usable.
    QString functionBody() const;
};

// Splits script by a scan of its tokens (strings, comments, template and
// regular-expression literals, brackets). The caller still has the engine
// check that the script, the statements and the expression each compile on
// their own; together with the scan that proves the split.
ScriptShape scriptShape(const QString &script);
