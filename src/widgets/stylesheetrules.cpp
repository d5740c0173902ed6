/*
 * Edits Qt style sheets at the level of rules and declarations. A scanner finds the top-level
 * rules by their brace positions. Small helpers then split a rule's body into declarations and
 * read each property name. append() removes from the existing sheet every declaration that the new
 * rule sets again under the same normalised selector, then adds the rule at the end. holds() asks
 * whether the last setting of each property in the sheet matches the rule's selector and value.
 */
#include "stylesheetrules.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace {

// begin points just past the previous closing brace. So the selector text also holds whitespace,
// and anything else, that lies between two rules.
struct Rule
{
    int begin = 0; // first character of the selector
    int openBrace = -1; // position of "{"
    int closeBrace = -1; // position of "}"
};

// Positions of the top-level rules. Comments and quoted strings are skipped
// so that braces inside them do not count. A rule without a closing brace
// ends the scan: the rest is kept verbatim.
QVector<Rule> scanRules(const QString &text)
{
    QVector<Rule> rules;
    Rule current;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment stops the scan, and no rule after it is reported.
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('{') && current.openBrace < 0) {
            current.openBrace = i;
        } else if (c == QLatin1Char('}') && current.openBrace >= 0) {
            current.closeBrace = i;
            rules.append(current);
            current = Rule();
            current.begin = i + 1;
        }
    }
    return rules;
}

QString stripComments(QString text)
{
    int start;
    while ((start = text.indexOf(QLatin1String("/*"))) >= 0) {
        const int end = text.indexOf(QLatin1String("*/"), start + 2);
        text.remove(start, end < 0 ? text.size() - start : end + 2 - start);
    }
    return text;
}

QString normalSelector(const QString &selector)
{
    return stripComments(selector).simplified();
}

QString propertyOf(const QString &declaration)
{
    const int colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    // Property names compare without regard to case. A piece with no colon, such as the empty one
    // after a final ";", has no property.
    return stripComments(declaration.left(colon)).trimmed().toLower();
}

// Splits a declaration block on ";" outside quotes and parentheses.
QStringList declarations(const QString &body)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // An unmatched ")" is clamped so that depth never goes below zero.
            depth = qMax(0, depth - 1);
        } else if (c == QLatin1Char(';') && depth == 0) {
            parts.append(body.mid(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last ";" is always added. For example, "a:1;b:2;" gives "a:1", "b:2" and
    // "".
    parts.append(body.mid(start));
    return parts;
}

// Calls f(selector, property, value) for each declaration of text's rules,
// the selector normalised and the value without comments.
template<typename F>
void forEachDeclaration(const QString &text, F f)
{
    for (const Rule &r : scanRules(text)) {
        const QString selector = normalSelector(text.mid(r.begin, r.openBrace - r.begin));
        const QString body = text.mid(r.openBrace + 1, r.closeBrace - r.openBrace - 1);
        for (const QString &d : declarations(body)) {
            const QString property = propertyOf(d);
            if (!property.isEmpty())
                f(selector, property,
                  stripComments(d.mid(d.indexOf(QLatin1Char(':')) + 1)).simplified());
        }
    }
}

} // namespace

namespace StyleSheetRules {

QString append(const QString &sheet, const QString &rule)
{
    // What the new rule sets, per selector.
    QHash<QString, QSet<QString>> superseded;
    // Only property names are gathered, so a property the rule sets twice counts once.
    for (const Rule &r : scanRules(rule)) {
        const QString selector = normalSelector(rule.mid(r.begin, r.openBrace - r.begin));
        const QString body = rule.mid(r.openBrace + 1, r.closeBrace - r.openBrace - 1);
        for (const QString &d : declarations(body)) {
            const QString property = propertyOf(d);
            if (!property.isEmpty())
                superseded[selector].insert(property);
        }
    }
    // A rule with no readable declaration is appended unchanged, and the sheet stays as it was.
    if (superseded.isEmpty())
        return sheet + rule;

    QString result;
    int copied = 0;
    for (const Rule &r : scanRules(sheet)) {
        const QString selector = normalSelector(sheet.mid(r.begin, r.openBrace - r.begin));
        const auto found = superseded.constFind(selector);
        // Rules under other selectors stay whole; their text is copied later together with the
        // gaps.
        if (found == superseded.constEnd())
            continue;
        const QString body = sheet.mid(r.openBrace + 1, r.closeBrace - r.openBrace - 1);
        const QStringList parts = declarations(body);
        QStringList kept;
        bool changed = false;
        for (const QString &d : parts) {
            // For example, sheet "QLabel { color: red; margin: 2px }" and rule "QLabel { color:
            // blue }" keep " margin: 2px ". The result is "QLabel { margin: 2px }QLabel { color:
            // blue }".
            if (found->contains(propertyOf(d)))
                changed = true;
            else
                kept.append(d);
        }
        if (!changed)
            continue;
        // A rule left with nothing but blanks or comments is dropped whole, selector included.
        bool empty = true;
        for (const QString &d : kept)
            empty = empty && stripComments(d).trimmed().isEmpty();
        // Copies everything from the last copied position up to this rule's start: comments, gaps
        // and rules that were left alone.
        result += sheet.mid(copied, r.begin - copied);
        if (!empty)
            result += sheet.mid(r.begin, r.openBrace + 1 - r.begin) + kept.join(QLatin1Char(';'))
                + QLatin1Char('}');
        copied = r.closeBrace + 1;
    }
    // The tail after the last scanned rule is kept verbatim, including any unclosed rule.
    result += sheet.mid(copied);
    return result + rule;
}

bool holds(const QString &sheet, const QString &rule)
{
    // The value each property was last given in the sheet, and under which
    // selector.
    struct Last
    {
        QString selector;
        QString value;
    };
    QHash<QString, Last> last;
    forEachDeclaration(sheet, [&](const QString &selector, const QString &property,
                                  const QString &value) {
        // Later declarations overwrite earlier ones, so the last setting of each property wins,
        // whatever its selector.
        last.insert(property, { selector, value });
    });
    bool any = false;
    bool all = true;
    forEachDeclaration(rule, [&](const QString &selector, const QString &property,
                                 const QString &value) {
        const auto found = last.constFind(property);
        // A property set last under another selector fails the test. For example, the sheet
        // "QLabel{color:red} QFrame{color:red}" does not hold "QLabel{color:red}".
        if (found == last.constEnd() || found->selector != selector || found->value != value)
            all = false;
        any = true;
    });
    // A rule with no declarations never holds.
    return any && all;
}

void appendTo(QWidget *widget, const QString &rule)
{
    // A null widget is skipped.
    if (widget)
        widget->setStyleSheet(append(widget->styleSheet(), rule));
}

} // namespace StyleSheetRules
