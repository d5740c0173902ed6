/*
 * Puts record text into a text document in one of two ways. Text that needs markup is parsed from
 * the HTML CDataFile::styleToHtml builds. Other text is inserted directly with formats taken from
 * parsing two samples. prepare caches those sample formats for the last font, colour and
 * alignment, and reads them again when any of these changes. read accepts a sample only when it
 * parses to one block holding one text fragment equal to the sample. If either sample fails, every
 * text takes the markup path.
 */
#include "recordrichtext.h"

#include "cdatafile.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// Line breaks become <br> in the markup, which the reader keeps as line
// separators.
QString withLineSeparators(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return out;
}

bool foldedSpace(const QString &text, int i)
{
    // The reader drops white space at the start of a block and folds runs
    // into one space; a single space between two other characters, or at the
    // end after one, stays as written.
    if (text.at(i) != QLatin1Char(' ') || i == 0)
        return true;
    const QChar before = text.at(i - 1);
    if (before.isSpace())
        return true;
    return i + 1 < text.size() && text.at(i + 1).isSpace();
}

} // namespace

bool RecordRichText::needsMarkup(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // Newlines pass because both the direct path and the "x\ny" sample turn them into line
        // separators, and read() checks that the reader's result matches.
        if (u == '\n')
            continue;
        if (u == '<' || u == '&' || u == '[')
            return true;
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return true;
        if (c.isSpace()) {
            if (foldedSpace(text, i))
                return true;
            continue;
        }
        // The document marks frames, objects and its own places with these.
        if ((u >= 0xfdd0 && u <= 0xfdef) || u >= 0xfffc)
            return true;
        // A high surrogate followed by a low one is a valid pair, and both units are skipped.
        // Either half alone sends the text to markup.
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
            continue;
        }
        if (c.isLowSurrogate() || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

bool RecordRichText::read(const QString &sample, const QFont &font, const QColor &colour,
                          int alignment, Formats &formats)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setHtml(CDataFile::styleToHtml(sample, font, colour, alignment, true));
    const QTextBlock block = doc.firstBlock();
    // The wrapper must parse to exactly one block whose text equals the sample with its newlines
    // turned into line separators.
    if (doc.blockCount() != 1 || block.text() != withLineSeparators(sample))
        return false;
    QTextBlock::iterator it = block.begin();
    // block.length() counts the trailing block separator, hence the -1. For "x\ny" the block text
    // has 3 characters and length 4, so the single fragment must be 3 long.
    if (!sample.isEmpty() && (it.atEnd() || it.fragment().length() != block.length() - 1))
        return false;
    formats.frame = doc.rootFrame()->frameFormat();
    formats.block = block.blockFormat();
    formats.blockChar = block.charFormat();
    // The empty sample has no fragment, so its text format stays default; fill inserts no text in
    // that case.
    formats.text = sample.isEmpty() ? QTextCharFormat() : it.fragment().charFormat();
    return true;
}

bool RecordRichText::prepare(const QFont &font, const QColor &colour, int alignment)
{
    // The cached result is reused, including a cached false, while font, colour and alignment
    // equal those of the last call.
    if (prepared && alignment == sampleAlignment && colour == sampleColour && font == sampleFont)
        return direct;
    prepared = true;
    sampleFont = font;
    sampleColour = colour;
    sampleAlignment = alignment;
    // The newline sample stands for every non-empty text and the empty one for empty text. Both
    // must read for direct insertion.
    direct = read(QStringLiteral("x\ny"), font, colour, alignment, withText)
        && read(QString(), font, colour, alignment, empty);
    return direct;
}

void RecordRichText::fill(QTextDocument &doc, const QString &text, const QFont &font,
                          const QColor &colour, int alignment)
{
    // needsMarkup runs first, so samples are never parsed for a text that goes through markup
    // anyway.
    if (needsMarkup(text) || !prepare(font, colour, alignment)) {
        doc.setHtml(CDataFile::styleToHtml(text, font, colour, alignment, true));
        return;
    }
    const Formats &formats = text.isEmpty() ? empty : withText;
    doc.rootFrame()->setFrameFormat(formats.frame);
    // A cursor on the empty document edits its only block, so both block formats land on that
    // block before the text is inserted.
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(formats.block);
    cursor.setBlockCharFormat(formats.blockChar);
    if (!text.isEmpty())
        cursor.insertText(withLineSeparators(text), formats.text);
}
