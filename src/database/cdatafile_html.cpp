#include "cdatafile.h"
#include "databaselog.h"

#include "charfolding.h"
#include "dbfolderpaths.h"
#include "htmltext.h"

#include <QDebug>
#include <QRegularExpression>

// Rich text of field values: bracket codes, search hits and styled blocks.
// Record text is escaped on the way in (HtmlText); only the formatting that
// HtmlText allows reaches the page.

namespace {

bool isCodeLetter(QChar c)
{
    return c == QLatin1Char('b') || c == QLatin1Char('i') || c == QLatin1Char('s')
        || c == QLatin1Char('u');
}

// Converts the opening and closing code of one candidate in place; the
// length never changes.
void convertCandidate(QString &candidate)
{
    const int n = candidate.size();
    if (n >= 3 && candidate.at(0) == QLatin1Char('[') && candidate.at(2) == QLatin1Char(']')
        && isCodeLetter(candidate.at(1))) {
        candidate[0] = QLatin1Char('<');
        candidate[2] = QLatin1Char('>');
    }
    // The closing code counts only when no "[" stands between the opening
    // code and it.
    const int bracket = candidate.indexOf(QLatin1Char('['), 1);
    if (n >= 4 && bracket == n - 4 && isCodeLetter(candidate.at(n - 2))) {
        candidate[bracket] = QLatin1Char('<');
        candidate[n - 1] = QLatin1Char('>');
    }
}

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
    static const QRegularExpression candidatePattern(
        QStringLiteral("\\[\\D\\][^\\]]*\\[\\/\\D\\]"));
    found = false;
    QStringList candidates;
    auto matches = candidatePattern.globalMatch(text);
    while (matches.hasNext())
        candidates.append(matches.next().captured(0));
    if (candidates.isEmpty())
        return text;
    found = true;

    QString result;
    result.reserve(text.size());
    QString rest = text;
    for (QString candidate : qAsConst(candidates)) {
        const int position = rest.indexOf(candidate);
        if (position < 0)
            break;
        convertCandidate(candidate);
        result += rest.leftRef(position);
        result += candidate;
        rest.remove(0, position + candidate.size());
    }
    return result + rest;
}

QString CDataFile::replaceBBcodesByTags(const QString &text)
{
    // A pass that finds candidates but converts none returns its input; the
    // repetition stops there instead of running on.
    QString current = text;
    bool found = true;
    while (found) {
        QString next = replaceBBcodesByTags(current, found);
        if (next == current)
            break;
        current = next;
    }
    return current;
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
    const QString word = df->quickFilter.ops.constFirst().searchValue;
    if (comparesWithSearchForm(df))
        return addSelectBackground(df, text, textNoModified, word, hexFormatColor);
    return addSelectBackground(df, text, text, word, hexFormatColor);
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

    // Bracket codes are converted in the text only: the font family must not
    // turn into tags inside the style attribute.
    QString body = HtmlText::sanitize(text);
    body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html += QLatin1String("<div style=\" \">") + replaceBBcodesByTags(body)
        + QLatin1String("</div>");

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
