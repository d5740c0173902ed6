#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QString>

struct ScriptResult;

// When a script's answer counts as a number. Formulas and statistics scripts
// share one rule: a text that reads whole as a single-precision C-locale
// number (QString::toFloat) is a number, anything else is a text. This is
// not the rule for typed-in or imported numbers (lenientnumber.h), which
// reads "12abc" as 12.
namespace ScriptNumber {

// Whether text reads whole as a single-precision number.
bool textReadsAsFloat(const QString &text);

// Whether a finished run's result counts as a number: its text form is empty
// or reads as a single-precision number. The text form is written to *text
// only when the answer needs it (a number result within float's range is
// decided without it, and *text is then left untouched). The result must
// have been read with ReadText or ReadTextUnlessNumber.
bool resultReadsAsFloat(const ScriptResult &result, QString *text);

// A String or Category text as a script sees it: the number when the whole
// text reads as a single-precision number (so "0.1" is 0.10000000149...),
// otherwise the text; made in engine.
QJSValue textOrNumber(const QString &text, QJSEngine *engine);

} // namespace ScriptNumber
