#include "scriptshape.h"
#include "lonesurrogate.h"

#include <initializer_list>

namespace {

// Whole words are told apart by ASCII letters, digits and "_" only:
// "$stack" holds the word "stack", "_stack" and "stacked" do not. Plain
// scans rather than regular expressions, so that opening a collection with
// formulas needs no pattern compiler.
bool isAsciiWordCharacter(const QString &text, int i)
{
    if (i < 0 || i >= text.size())
        return false;
    const ushort c = text.at(i).unicode();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isWordAt(const QString &text, int at, QLatin1String word)
{
    return text.midRef(at, word.size()) == word && !isAsciiWordCharacter(text, at - 1)
        && !isAsciiWordCharacter(text, at + word.size());
}

bool containsWord(const QString &text, std::initializer_list<QLatin1String> words)
{
    for (const QLatin1String word : words) {
        for (int at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
            if (isWordAt(text, at, word))
                return true;
        }
    }
    return false;
}

bool startsWithWord(const QString &text, std::initializer_list<QLatin1String> words)
{
    for (const QLatin1String word : words) {
        if (isWordAt(text, 0, word))
            return true;
    }
    return false;
}

// Whether text starts with a letter (of any script), "_", "$", an ASCII
// digit or a quote.
bool startsWithNameNumberOrString(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::isLetter(QChar::surrogateToUcs4(c, text.at(1)));
    const ushort u = c.unicode();
    return c.isLetter() || u == '_' || u == '$' || (u >= '0' && u <= '9') || u == '"'
        || u == '\'';
}

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || c.isDigit() || c.category() == QChar::Mark_NonSpacing
        || c.category() == QChar::Mark_SpacingCombining;
}

bool isLineTerminator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// Words after which a "/" starts a regular expression rather than a division.
bool expressionFollows(const QStringRef &word)
{
    static const char *const words[] = { "return", "typeof", "instanceof", "in",   "of", "new",
                                         "delete", "void",   "throw",      "case", "do", "else" };
    for (const char *w : words) {
        if (word == QLatin1String(w))
            return true;
    }
    return false;
}

// Where the last top-level statement may start: just after the last ";" or
// "}" outside every bracket, string, comment and literal. end is -1 when
// there is none, -2 when the scan cannot read the script.
struct Boundary
{
    int end = -1; // after the last ";"
    int braceEnd = -1; // after the last "}", when that comes later
};

Boundary lastTopLevelBoundary(const QString &text)
{
    int depth = 0;
    Boundary last;
    bool regexAllowed = true;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && !isLineTerminator(text.at(i)))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return { -2, -1 };
            i = close + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            ++i;
            while (i < n && text.at(i) != c) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char('`') && text.at(i) == QLatin1Char('$') && i + 1 < n
                         && text.at(i + 1) == QLatin1Char('{'))
                    return { -2, -1 }; // substitutions nest code inside the literal
                else if (c != QLatin1Char('`') && isLineTerminator(text.at(i)))
                    return { -2, -1 };
                ++i;
            }
            if (i >= n)
                return { -2, -1 };
            ++i;
            regexAllowed = false;
        } else if (c == QLatin1Char('/') && regexAllowed) {
            ++i;
            bool inClass = false;
            while (i < n) {
                const QChar d = text.at(i);
                if (isLineTerminator(d))
                    return { -2, -1 };
                if (d == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (inClass) {
                    if (d == QLatin1Char(']'))
                        inClass = false;
                } else if (d == QLatin1Char('[')) {
                    inClass = true;
                } else if (d == QLatin1Char('/')) {
                    break;
                }
                ++i;
            }
            if (i >= n)
                return { -2, -1 };
            ++i;
            while (i < n && isIdentifierPart(text.at(i)))
                ++i;
            regexAllowed = false;
        } else if (isIdentifierStart(c)) {
            const int start = i;
            while (i < n && isIdentifierPart(text.at(i)))
                ++i;
            regexAllowed = expressionFollows(text.midRef(start, i - start));
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            ++i;
            while (i < n) {
                const QChar d = text.at(i);
                const QChar before = text.at(i - 1);
                const bool exponentSign = (d == QLatin1Char('+') || d == QLatin1Char('-'))
                    && (before == QLatin1Char('e') || before == QLatin1Char('E'));
                if (!isIdentifierPart(d) && d != QLatin1Char('.') && !exponentSign)
                    break;
                ++i;
            }
            regexAllowed = false;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
            regexAllowed = true;
            ++i;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth < 0)
                return { -2, -1 };
            // After a block a "/" starts a literal; after an object literal
            // it divides. Either reading is checked by the engine later.
            regexAllowed = c == QLatin1Char('}');
            ++i;
            if (depth == 0 && c == QLatin1Char('}'))
                last.braceEnd = i;
        } else if (c == QLatin1Char(';')) {
            ++i;
            if (depth == 0) {
                last.end = i;
                last.braceEnd = -1;
            }
            regexAllowed = true;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && next == c) {
            i += 2;
            regexAllowed = false;
        } else {
            ++i;
            regexAllowed = true;
        }
    }
    return depth == 0 ? last : Boundary { -2, -1 };
}

// The text from its first token on.
QString withoutLeadingComments(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.midRef(i, 2) == QLatin1String("//")) {
            while (i < n && !isLineTerminator(text.at(i)))
                ++i;
        } else if (text.midRef(i, 2) == QLatin1String("/*")) {
            const int close = text.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else {
            break;
        }
    }
    return text.mid(i);
}

} // namespace

QString ScriptShape::functionSource() const
{
    // Nothing is added before the script's own text on its first line, so
    // that errors report the lines they would report in the script.
    QString body = statements + QLatin1String(";return (") + expression + QLatin1String("\n)");
    if (declaresVars)
        body = QLatin1String("with (this) {") + body + QLatin1String("}");
    return QLatin1String("(function () {") + body + QLatin1String("\n})");
}

QString ScriptShape::varDeclarations() const
{
    // Never runs its block; hoisting still declares every var of it.
    return declaresVars ? QLatin1String("if (false) {\n") + statements + QLatin1String("\n}")
                        : QString();
}

ScriptShape scriptShape(const QString &script)
{
    ScriptShape shape;
    int end = script.size();
    while (end > 0 && (script.at(end - 1).isSpace() || script.at(end - 1) == QLatin1Char(';')))
        --end;
    const QString text = script.left(end);
    if (text.isEmpty())
        return shape;

    // Text that is not valid UTF-16 is left to evaluation.
    if (hasLoneSurrogate(text))
        return shape;
    // Names whose meaning differs inside a function ("arguments", "eval" that
    // declares into its caller, "new.target", the "stack" of an error that
    // names the function) or that this scan does not follow. Escapes could
    // spell any of them.
    if (text.contains(QLatin1String("\\u"))
        || containsWord(text,
                        { QLatin1String("arguments"), QLatin1String("eval"),
                          QLatin1String("target"), QLatin1String("stack"),
                          QLatin1String("import"), QLatin1String("export"),
                          QLatin1String("super"), QLatin1String("yield"),
                          QLatin1String("await") }))
        return shape;

    const Boundary boundary = lastTopLevelBoundary(text);
    if (boundary.end == -2)
        return shape;
    int split = boundary.end;
    if (boundary.braceEnd >= 0) {
        // After a block the next statement starts at once. After an object
        // literal or a function expression a name, a number or a string on
        // the same line would not compile, and on the next line starts a
        // new statement; anything else could continue the expression, so
        // the split stays at the last ";".
        const QString next = withoutLeadingComments(text.mid(boundary.braceEnd));
        if (startsWithNameNumberOrString(next)
            && !startsWithWord(next, { QLatin1String("in"), QLatin1String("instanceof") }))
            split = boundary.braceEnd;
    }
    if (split >= 0) {
        if (containsWord(text,
                         { QLatin1String("let"), QLatin1String("const"),
                           QLatin1String("function"), QLatin1String("class"),
                           QLatin1String("return") }))
            return shape;
        // A var declared at the top of a script is a global. The function
        // runs the statements inside "with (this)", the global object, and
        // the caller declares the vars as globals first: the vars then read
        // and write the globals as in the script. Strict code allows no
        // "with".
        if (containsWord(text, { QLatin1String("var") })) {
            if (text.contains(QLatin1String("use strict")))
                return shape;
            shape.declaresVars = true;
        }
        shape.statements = text.left(split);
    }
    shape.expression = text.mid(qMax(0, split));

    // At the start of a statement these read as a block or a declaration,
    // not as an expression.
    const QString start = withoutLeadingComments(shape.expression);
    if (start.startsWith(QLatin1Char('{'))
        || startsWithWord(start,
                          { QLatin1String("function"), QLatin1String("class"),
                            QLatin1String("let"), QLatin1String("async") })) {
        shape.statements.clear();
        shape.expression.clear();
        return shape;
    }
    shape.usable = true;
    return shape;
}
