#include "cdatafile.h"
#include "databaselog.h"

#include "charfolding.h"
#include "dbfolderpaths.h"
#include "htmltext.h"
#include "lonesurrogate.h"

#include <QDebug>

#include <functional>
#include <queue>
#include <vector>

// Rich text of field values: bracket codes, search hits and styled blocks.
// Record text is escaped on the way in (HtmlText); only the formatting that
// HtmlText allows reaches the page.

namespace {

bool isCodeLetter(QChar c)
{
    return c == QLatin1Char('b') || c == QLatin1Char('i') || c == QLatin1Char('s')
        || c == QLatin1Char('u');
}

bool isHtmlAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The positions of one character in a text from which that character is only
// ever taken away: the nearest one at or after, or at or before, a position
// in near-constant time (union-find with path halving).
class CharPositions
{
public:
    CharPositions(const QString &text, QChar c)
        : m_next(size_t(text.size()) + 1)
        , m_prev(size_t(text.size()) + 1)
    {
        const int n = text.size();
        for (int i = 0; i < n; ++i) {
            const bool here = text.at(i) == c;
            m_next[size_t(i)] = here ? i : i + 1;
            m_prev[size_t(i) + 1] = here ? i + 1 : i;
        }
        m_next[size_t(n)] = n;
        m_prev[0] = 0;
    }

    // The first position >= i, or the text's length when there is none.
    int firstFrom(int i) { return find(m_next, i); }
    // The last position <= i, or -1 when there is none.
    int lastUpTo(int i) { return i < 0 ? -1 : find(m_prev, i + 1) - 1; }
    void remove(int i)
    {
        m_next[size_t(i)] = i + 1;
        m_prev[size_t(i) + 1] = i;
    }

private:
    static int find(std::vector<int> &parent, int i)
    {
        while (parent[size_t(i)] != i) {
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    }

    std::vector<int> m_next;
    std::vector<int> m_prev;
};

// Bracket codes converted pass by pass with the results of a pattern search
// per pass, without rescanning the text each pass.
//
// A pass takes the candidates ("[", a character that is no digit, "]", a run
// without "]", "[/", a character that is no digit, "]") from left to right
// without overlap and converts what it can in each. A candidate is anchored
// on the "]" of its opening code: from there it reaches to the next "]" (or
// one further for a closing code of the form "[/]]"), and whether it exists
// depends only on that stretch of text and on whether the candidate before
// ends right in front of it. A pass changes the text only inside its
// candidates, so the next pass needs to look again only at the "]"s near
// those changes and at those behind a candidate that appeared or went away.
// Every conversion takes a bracket away for good, so the whole conversion
// costs time in proportion to the text's length (times a logarithm).
class BracketCodeConverter
{
public:
    explicit BracketCodeConverter(const QString &text)
        : m_text(text)
        , m_n(text.size())
        , m_valid(!hasLoneSurrogate(text))
        , m_closes(text, QLatin1Char(']'))
        , m_opens(text, QLatin1Char('['))
        , m_lastOf(size_t(m_n), -1)
        , m_startOf(size_t(m_n), -1)
        , m_queued(size_t(m_n), 0)
    {
        if (!m_valid)
            return;
        for (int i = 0; i < m_n; ++i) {
            if (text.at(i) == QLatin1Char(']'))
                queue(i);
        }
    }

    // Runs one pass. Returns whether it converted anything; foundCandidate()
    // then tells whether the text held any candidate during that pass.
    bool runPass()
    {
        if (!m_valid)
            return false;
        const QChar *t = m_text.constData();
        std::vector<int> conversions;
        while (!m_pending.empty()) {
            const int r = m_pending.top();
            m_pending.pop();
            m_queued[size_t(r)] = 0;
            const Candidate now = t[r] == QLatin1Char(']') ? candidateAt(r) : Candidate();
            if (now.last >= 0)
                addConversions(now, &conversions);
            const int before = m_lastOf[size_t(r)];
            if (now.last == before)
                continue;
            // The "]" behind a candidate that went away or appeared may now
            // anchor a candidate of its own, or no longer.
            if (before >= 0) {
                // An earlier anchor may have taken that "]" over already.
                if (m_startOf[size_t(before)] == r)
                    m_startOf[size_t(before)] = -1;
                --m_candidates;
                queue(before + 1);
            }
            if (now.last >= 0) {
                m_startOf[size_t(now.last)] = r;
                ++m_candidates;
                queue(now.last + 1);
            }
            m_lastOf[size_t(r)] = now.last;
        }

        QChar *d = m_text.data();
        for (const int c : conversions) {
            if (d[c] == QLatin1Char('[')) {
                d[c] = QLatin1Char('<');
                m_opens.remove(c);
            } else if (d[c] == QLatin1Char(']')) {
                d[c] = QLatin1Char('>');
                m_closes.remove(c);
            }
        }
        // Anchors whose stretch of text holds a change are looked at again:
        // those within a few characters of it and the last one before it.
        for (const int c : conversions) {
            queue(c); // a "]" that became ">" anchors nothing any more
            queue(m_closes.lastUpTo(c - 2));
            for (int r = m_closes.firstFrom(qMax(0, c - 1)); r < m_n && r <= c + 3;
                 r = m_closes.firstFrom(r + 1))
                queue(r);
        }
        return !conversions.empty();
    }

    bool foundCandidate() const { return m_candidates > 0; }
    const QString &text() const { return m_text; }

private:
    struct Candidate
    {
        int last = -1; // position of its last "]"
        int start = -1;
        int closingBracket = -1; // the "[" of a closing code that converts
    };

    void queue(int position)
    {
        if (position < 0 || position >= m_n || m_queued[size_t(position)])
            return;
        if (m_text.at(position) != QLatin1Char(']') && m_lastOf[size_t(position)] < 0)
            return;
        m_queued[size_t(position)] = 1;
        m_pending.push(position);
    }

    // The candidate whose opening code ends with the "]" at r, if the pattern
    // search of this pass takes one there.
    Candidate candidateAt(int r)
    {
        const QChar *t = m_text.constData();
        int start = -1;
        if (r >= 2 && t[r - 2] == QLatin1Char('[') && !t[r - 1].isSurrogate()
            && !isHtmlAsciiDigit(t[r - 1]))
            start = r - 2;
        else if (r >= 3 && t[r - 3] == QLatin1Char('[') && t[r - 2].isHighSurrogate()
                 && t[r - 1].isLowSurrogate())
            start = r - 3;
        if (start < 0)
            return Candidate();
        // In "[/[]]" the last "]" would open "[]]", but the candidate that
        // ends just before it has taken its "[" already.
        if (start == r - 2 && m_startOf[size_t(r - 1)] >= 0)
            return Candidate();
        const int q = m_closes.firstFrom(r + 1);
        if (q >= m_n)
            return Candidate();
        Candidate found;
        found.start = start;
        // The run between the codes is taken as long as possible, so a
        // closing code "[/]" followed by one more "]" wins.
        if (q >= r + 3 && t[q - 2] == QLatin1Char('[') && t[q - 1] == QLatin1Char('/')
            && q + 1 < m_n && t[q + 1] == QLatin1Char(']')) {
            found.last = q + 1;
            return found;
        }
        const int letterLength = t[q - 1].isLowSurrogate() ? 2 : 1;
        if (letterLength == 1 && isHtmlAsciiDigit(t[q - 1]))
            return Candidate();
        const int bracket = q - 2 - letterLength;
        if (bracket < r + 1 || t[bracket] != QLatin1Char('[') || t[bracket + 1] != QLatin1Char('/'))
            return Candidate();
        found.last = q;
        // The closing code converts only when no "[" stands between the
        // opening "[" and it.
        if (letterLength == 1 && isCodeLetter(t[q - 1]) && m_opens.firstFrom(start + 1) == bracket)
            found.closingBracket = bracket;
        return found;
    }

    void addConversions(const Candidate &candidate, std::vector<int> *conversions) const
    {
        const QChar *t = m_text.constData();
        const int s = candidate.start;
        if (t[s + 2] == QLatin1Char(']') && isCodeLetter(t[s + 1])) {
            conversions->push_back(s);
            conversions->push_back(s + 2);
        }
        if (candidate.closingBracket >= 0) {
            conversions->push_back(candidate.closingBracket);
            conversions->push_back(candidate.last);
        }
    }

    QString m_text;
    const int m_n;
    const bool m_valid;
    CharPositions m_closes;
    CharPositions m_opens;
    std::vector<int> m_lastOf; // per anchor "]": the last "]" of its candidate
    std::vector<int> m_startOf; // per last "]": the anchor of its candidate
    std::vector<char> m_queued;
    std::priority_queue<int, std::vector<int>, std::greater<int>> m_pending;
    int m_candidates = 0;
};

// The folder of the database's own files: the file's folder and its base
// name. Links to files are allowed only inside it.
QString ownFolderOf(const CDataFile *df)
{
    if (!df || df->cFilePath.isEmpty() || df->cFileName.isEmpty())
        return QString();
    const QString path = df->cFilePath + QLatin1Char('/') + df->cFileName;
    if (DbFolderPaths::baseName(path).isEmpty())
        return QString();
    return DbFolderPaths::imageFolderOf(path);
}

bool comparesWithSearchForm(const CDataFile *df)
{
    return !df->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !df->doc.props.value(QStringLiteral("searchedString")).isEmpty();
}

// What a visible token compares as: the character of the comparison text at
// the same position, or for a character reference the character it stands
// for (folded when the comparison text is the folded copy). Null when the
// comparison text is too short.
QString comparisonOf(const HtmlText::Token &token, const QString &source, bool folded)
{
    if (token.kind == HtmlText::Token::Char)
        return token.from < source.size() ? QString(source.at(token.from)) : QString();
    QString shown = token.shown;
    if (folded)
        replaceModifiedCharacters(shown, QString());
    return shown;
}

} // namespace

QString CDataFile::replaceBBcodesByTags(const QString &text, bool &found)
{
    found = false;
    if (!text.contains(QLatin1Char('[')))
        return text;
    BracketCodeConverter converter(text);
    converter.runPass();
    found = converter.foundCandidate();
    return converter.text();
}

QString CDataFile::replaceBBcodesByTags(const QString &text)
{
    // A pass that finds candidates but converts none leaves the text as it
    // is; the repetition stops there instead of running on.
    if (!text.contains(QLatin1Char('[')))
        return text;
    BracketCodeConverter converter(text);
    while (converter.runPass()) { }
    return converter.text();
}

QString CDataFile::addSelectBackground(CDataFile *df, const QString &text,
                                       const QString &textNoModified, const QString &selWord,
                                       const QString &hexFormatColor)
{
    qCDebug(lcDatabase) << "CDataFile::addSelectBackground( CDataFile *df, QString text, QString "
                           "textNoModified, QString selWord, QString hexFormatColor)";
    if (!df) {
        qCWarning(lcDatabase) << "ERR 985235184138 df == NULL";
        return HtmlText::sanitize(replaceBBcodesByTags(text));
    }
    // Bracket codes keep the length of the text, so the folded copy still
    // matches it position for position; converting them first keeps hits out
    // of the tags they become.
    const QString converted = replaceBBcodesByTags(text);
    const QVector<HtmlText::Token> tokens = HtmlText::split(converted, ownFolderOf(df));
    if (selWord.isEmpty()) {
        QString out;
        for (const HtmlText::Token &token : tokens)
            out += token.html;
        return out;
    }

    const bool folded = comparesWithSearchForm(df);
    const QString &source = folded ? textNoModified : converted;
    const QString spanOpening = QLatin1String("<span style=\"background-color: ")
        + HtmlText::escape(hexFormatColor) + QLatin1String("\">");
    const int wordLength = selWord.size();

    QString out;
    out.reserve(converted.size() + converted.size() / 4);
    for (int i = 0; i < tokens.size();) {
        if (tokens.at(i).kind == HtmlText::Token::Tag) {
            out += tokens.at(i).html;
            ++i;
            continue;
        }
        // A hit is a run of visible tokens with no tag inside it.
        QString run;
        int j = i;
        while (j < tokens.size() && run.size() < wordLength
               && tokens.at(j).kind != HtmlText::Token::Tag) {
            const QString compared = comparisonOf(tokens.at(j), source, folded);
            if (compared.isEmpty())
                break;
            run += compared;
            ++j;
        }
        if (run.size() == wordLength && run.compare(selWord, Qt::CaseInsensitive) == 0) {
            out += spanOpening;
            for (int k = i; k < j; ++k)
                out += tokens.at(k).html;
            out += QLatin1String("</span>");
            i = j;
        } else {
            out += tokens.at(i).html;
            ++i;
        }
    }
    return out;
}

QString CDataFile::addFilterSelectBackground(const QString &textNoModified, CDataFile *df,
                                             const QString &text, const QString &hexFormatColor)
{
    if (!df) {
        qCWarning(lcDatabase) << "ERR 98523184138 df == NULL";
        return HtmlText::sanitize(text);
    }
    if (df->activeFilter != 1 || df->quickFilter.ops.isEmpty())
        return HtmlText::sanitize(text, ownFolderOf(df));
    // A condition always holds both forms; the folded one applies only while
    // the search ignores diacritics.
    const CDataFile::FILTERS_OP &condition = df->quickFilter.ops.constFirst();
    if (comparesWithSearchForm(df))
        return addSelectBackground(df, text, textNoModified, condition.searchValue,
                                   hexFormatColor);
    return addSelectBackground(df, text, text, condition.value, hexFormatColor);
}

QString CDataFile::addFilterSelectBackground(CDataFile *df, const QString &text,
                                             const QString &hexFormatColor)
{
    return addFilterSelectBackground(text, df, text, hexFormatColor);
}

QString CDataFile::styleToHtml(const QString &text, const QFont &font, const QColor &color,
                               int align, bool wholePage)
{
    QString html;
    if (wholePage)
        html += QLatin1String("<html><head></head><body >");

    html += QLatin1String("<div align=\"");
    if (align == Qt::AlignLeft)
        html += QLatin1String("left");
    else if (align == Qt::AlignRight)
        html += QLatin1String("right");
    else if (align == Qt::AlignHCenter)
        html += QLatin1String("center");
    html += QLatin1String("\" >");

    html += QLatin1String("<font color=\"") + color.name() + QLatin1String("\" style=\"");
    if (wholePage) {
        html += QLatin1String(" \">");
    } else {
        QString style = QLatin1String("font-size: ");
        if (font.pointSize() >= 1)
            style += QString::number(font.pointSize()) + QLatin1String("pt;");
        else if (font.pixelSize() >= 1)
            style += QString::number(font.pixelSize()) + QLatin1String("px;");
        style += QLatin1String(" font-family: '") + HtmlText::cssStringBody(font.family())
            + QLatin1Char('\'');
        html += HtmlText::escapeAttribute(style) + QLatin1String("\">");
    }

    const bool bold = font.weight() >= 58;
    const bool italic = font.style() == QFont::StyleItalic || font.style() == QFont::StyleOblique;
    const bool underline = font.underline();
    if (bold)
        html += QLatin1String("<b>");
    if (italic)
        html += QLatin1String("<i>");
    if (underline)
        html += QLatin1String("<u>");

    // Bracket codes are converted in the text only (the font family must not
    // turn into tags inside the style attribute), and before the text is
    // sanitized, so that codes inside a tag's attributes never become markup
    // there.
    QString body = HtmlText::sanitize(replaceBBcodesByTags(text));
    body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html += QLatin1String("<div style=\" \">") + body + QLatin1String("</div>");

    if (bold)
        html += QLatin1String("</b>");
    if (italic)
        html += QLatin1String("</i>");
    if (underline)
        html += QLatin1String("</u>");
    html += QLatin1String("</font></div>");
    if (wholePage)
        html += QLatin1String("</body></html>");
    return html;
}
