#pragma once

#include <QString>
#include <QVector>

// Cell arithmetic of the PDF list report that needs no printer: how much of
// a cell the pages may show, and how the page width is shared out between
// the columns.
namespace ListReport {

// The text that ends a cell cut short.
QString cutMark();

// A cell's content (plain text or sanitized HTML) cut to what lines lines of
// lineChars characters can show, a line break taking the rest of its line
// and a tag as many characters as it is long; cutMark() ends a cut cell. Cuts fall between tags, character references
// and whole characters, never inside them. Unchanged when the cell fits.
QString cutCell(const QString &html, int lineChars, int lines);

// The lines of a cell's plain text (split at line and paragraph breaks).
QVector<QStringRef> textLines(const QString &text);

// The words of a text (split at any white space).
QVector<QStringRef> textWords(const QString &text);

// What a column needs, in device units.
struct ColumnNeed
{
    qreal floor = 0; // never narrower: the header's longest word
    qreal least = 0; // the longest word of any cell (at least floor)
    qreal most = 0; // the longest line (at least least)
};

// The widths of the columns on a page width of available: every column its
// longest line when all fit; otherwise its longest word and a share of what
// is left in proportion to what more it wants; otherwise its floor and a
// share in proportion to its longer words. When even the floors do not fit
// (a grid of many columns), each column gets a share in proportion to its
// longest word, so that a column of long codes under a short header keeps
// its codes readable.
QVector<qreal> columnWidths(const QVector<ColumnNeed> &needs, qreal available);

} // namespace ListReport
