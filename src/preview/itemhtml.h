#pragma once

#include "cdatafile.h"

#include <QString>
#include <QStringList>

#include <functional>

// The HTML page of one record: the field markers of the composed template
// replaced by the record's titles and values. Every text from the record or
// the template's field definitions passes through HtmlText on its way in
// (the formatting users write stays, script does not); picture addresses
// are percent-encoded and paths in attributes escaped.
namespace ItemHtml {

struct Flags
{
    bool useRealImageSize = false;
    bool useCharaterStar = false;
    bool markSearchHits = false;
    bool hideScrollBar = false;
};

// Where the rendering finds what lies outside the database object.
struct Context
{
    double textScale = 1.0;
    bool hideEmptyFields = false;
    // Asks for the record's missing thumbnail files to be made in the
    // background (the image store's requestThumbnails), without waiting for
    // them: the page is made again when they come. May be empty.
    std::function<void(CDataFile::slinedata *record)> requestThumbnails;
};

// Appends the page of record to htmlRes. Nothing for a null record or
// database.
void genItemHTML(QString &htmlRes, const QString &templateText, CDataFile *data,
                 CDataFile::slinedata *record, const Flags &flags, const Context &context);

// Removes the field fragment (one div) that holds part index of the split
// template: backwards to the last "<div", forwards past the first "</div>".
void removeHtmRow(QStringList &parts, int index);

// The Text value as page text: addresses become links, line feeds "<br />",
// "custom-files:///" names links into the database's attached files;
// sanitized.
QString textToHtml(const QString &text, CDataFile *data);

// The thumbnails of an Image List value for a marker split into its eight
// parameters; "" when there are no images or the marker has another shape.
// A thumbnail not made yet of a picture that is there shows as an empty
// picture until the page is made again, never as a broken one; it holds the
// width and height the thumbnail is then given (the store's thumbnail fitted
// into the marker's box, or the box when the picture's size cannot be read),
// so that nothing around it moves when the thumbnail comes.
QString imageListHtml(CDataFile *data, CDataFile::slinedata *record, int field,
                      const QStringList &params, const Flags &flags, const Context &context);

// The page with a content security policy in its head that keeps the
// page's own scripts (from records, templates or layout style files) from
// running; the program's scripts run in their own world and are not
// affected.
QString withScriptPolicy(const QString &html);

// "file://localhost" followed by the percent-encoded path.
QString localhostUrl(const QString &path);

// The folder URL of the database's attached files, encoded, ending in "/".
QString attachedFilesUrl(const CDataFile *data);

} // namespace ItemHtml
