#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFrameFormat>

class QTextDocument;

// Record text put into a text document as the rich text that
// CDataFile::styleToHtml(text, font, colour, alignment, true) reads to.
//
// Most record text holds no markup, no character reference, no bracket code
// and no white space the reader would fold. Such text goes into the
// document directly, with the formats the reader gives the same wrapper
// around a sample text (and around no text, which has formats of its own);
// the samples are read once for each font, colour and alignment in turn.
// Reading the wrapper for every record cost about as much as laying the
// text out. Any other text is read as markup, so the document is the same
// either way.
class RecordRichText
{
public:
    // Fills doc, which must be empty and have its default font set.
    void fill(QTextDocument &doc, const QString &text, const QFont &font, const QColor &colour,
              int alignment);

    // Whether text must be read as markup to come out as the reader makes it:
    // it holds '<', '&' or '[', a control or format character, a character
    // the document keeps for itself, a lone surrogate, or white space other
    // than line breaks and single spaces after a character.
    static bool needsMarkup(const QString &text);

private:
    // The formats of the one block the reader makes of a wrapped text.
    struct Formats
    {
        QTextFrameFormat frame;
        QTextBlockFormat block;
        QTextCharFormat blockChar;
        QTextCharFormat text;
    };
    static bool read(const QString &sample, const QFont &font, const QColor &colour, int alignment,
                     Formats &formats);
    // Reads the samples for the font, colour and alignment unless the last
    // ones were for them; false when a sample did not read to one block of
    // one run of text, so that every text must be read as markup.
    bool prepare(const QFont &font, const QColor &colour, int alignment);

    bool prepared = false;
    bool direct = false;
    QFont sampleFont;
    QColor sampleColour;
    int sampleAlignment = 0;
    Formats withText;
    Formats empty;
};
