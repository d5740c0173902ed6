#pragma once

#include "cdatafile.h"

#include <QString>
#include <QUrl>

// Composition of the preview's template text: a layout's field entries
// placed into the six regions of a skeleton (the built-in page or a layout
// style file), with the field markers that the rendering replaces, and the
// region settings turned into style attributes.
//
// Everything stored that reaches the page here is made harmless: titles and
// values are left to the rendering, which sanitizes them; the alignment,
// font families, colours and region widths are escaped as attribute values.
namespace PreviewTemplate {

// The six regions: placeholder digit, region key and customisation markers.
QString regionKey(int region);
QString placeholder(int region);
QString divMarker(int region);
QString tabMarker(int region);

// The built-in skeleton of the layout style "default".
const QString &builtInTemplate();

// "font-family: '<family>'; font-size:<size>px; color:<#rrggbb>", the size
// being the point size times scale; the family is a CSS string body.
QString styleText(const QFont &font, const QColor &color, double scale);

// The HTML of every entry of layout placed in region, in list order.
// Entries naming no field of the database are left out.
QString genTemplateField(const CDataFile &db, int region, const CDataFile::layoutType &layout,
                         double scale);

// The style attribute for a region settings value, or "" when both of its
// parts are Auto (or the value is malformed).
QString regionStyleAttribute(const QString &value);
// Turns every occurrence of marker in templateText into the region's style
// attribute, or removes it.
void addCustomization(QString &templateText, const QString &value, const QString &marker);

// The preview-layout folder: localDataPath + "/TavrinKN/templatePreview3.skn/".
QString layoutFolder(const QString &localDataPath);

// A layout style file's text for the page: the file read as UTF-8 up to its
// first zero byte, with every double-quoted attribute value that starts with
// the file's resource folder ("Gallery/" for Gallery.html) made absolute
// with baseUrl. Empty when the file does not open or is empty; opened tells
// which.
QString readStyleFile(const QString &folder, const QString &templateFile, const QUrl &baseUrl,
                      bool *opened = nullptr);

// The result of one composition.
struct Composed
{
    bool composed = false; // false: nothing changed (no fields or no layouts)
    QString text;
    QUrl baseUrl;
};

// Composes the template for layout (or, when null, db.layouts at
// db.doc.curLayout, which is set to 0 first when it is no index of the
// list). localDataPath is the settings' per-user data folder.
Composed compose(CDataFile &db, const CDataFile::layoutType *layout, double scale,
                 const QString &localDataPath);

} // namespace PreviewTemplate
