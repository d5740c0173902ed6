#pragma once

#include <QString>

class QWidget;

// Widgets of the widget set change their look by appending a rule to their
// own style sheet; the last rule for a selector wins. Appending alone would
// let a sheet grow by one rule per hover, so the helpers here drop what the
// new rule supersedes: every earlier declaration of the same property under
// the same selector. The look is unchanged (an equal selector has an equal
// specificity, so the later declaration won anyway), and a sheet that keeps
// receiving the same few rules stays the same size.
namespace StyleSheetRules {

// The sheet followed by the rule, with superseded declarations removed from
// the sheet; a rule left with no declaration goes with the text before it
// back to the previous rule. Other text is kept as it is.
QString append(const QString &sheet, const QString &rule);

// Whether appending the rule would change nothing the sheet says: each of
// its declarations is already the sheet's last one of that property, under
// the same selector, with the same value. False for a rule without one.
bool holds(const QString &sheet, const QString &rule);

// Sets the widget's style sheet to append(its sheet, rule).
void appendTo(QWidget *widget, const QString &rule);

} // namespace StyleSheetRules
