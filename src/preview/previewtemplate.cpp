/*
 * Builds the page template of one layout before a record fills it. compose picks the given or
 * current layout and reads its style file from the layout folder, falling back to the built-in
 * template. Each region's cell is styled from the stored region settings through its DIV and TAB
 * markers, and then each region's "%%POSn%%" placeholder is replaced by that region's fields. Each
 * field becomes a div from fieldFragment holding a title marker (kind 0) and a value marker (kind
 * 1) in the "%%%VAR<id>,...%%%" form that ItemHtml fills. The text and a base URL for resolving
 * resources and thumbnails are returned together.
 */
#include "previewtemplate.h"

#include "dbfolderpaths.h"

#include "htmltext.h"
#include "previewlog.h"

#include <QFile>
#include <QFont>

namespace PreviewTemplate {

namespace {

// Stored keys of the six regions, indexed by region number: 0 is "center" and 5 is "headerr".
const char *const kRegionKeys[6] = { "center", "right", "bottom", "left", "header", "headerr" };

const QString kCrLf = QStringLiteral("\r\n");

QString openingTags(const QFont &font)
{
    QString tags;
    // closingTags uses the same three tests in the same order, so each opening tag written here
    // gets its closing tag.
    if (font.weight() >= 58)
        tags += QLatin1String("<b>");
    if (font.style() != QFont::StyleNormal)
        tags += QLatin1String("<i>");
    if (font.underline())
        tags += QLatin1String("<u>");
    return tags;
}

// In the order of the opening tags, as the page has always had them.
QString closingTags(const QFont &font)
{
    QString tags;
    if (font.weight() >= 58)
        tags += QLatin1String("</b>");
    if (font.style() != QFont::StyleNormal)
        tags += QLatin1String("</i>");
    if (font.underline())
        tags += QLatin1String("</u>");
    return tags;
}

QString valueMarker(int type, const QString &id, const QString &imagePosition)
{
    const QString var = QLatin1String("%%%VAR") + id;
    // Rating values are wrapped in the template's ratingstyle class.
    if (type == CDataFile::TypeRating)
        return QLatin1String("<span class=\"ratingstyle\">") + var + QLatin1String(",1%%%")
            + QLatin1String("</span>");
    // Image lists get the eight-parameter marker imageListHtml expects: kind 1, then 1, a 200 by
    // 200 box, an empty prefix, the name position and a "<br>" trailer.
    if (type == CDataFile::TypeImageList) {
        // The name position is a marker parameter: commas and percent signs
        // would change the marker's shape, so only plain words pass.
        QString position = imagePosition;
        position.remove(QLatin1Char(',')).remove(QLatin1Char('%'));
        QString marker
            = var + QLatin1String(",1,1,200,200,,") + position + QLatin1String(",<br>%%%") + kCrLf;
        // The extra kind-2 marker depends on the unfiltered position; ItemHtml renders it as
        // nothing.
        if (imagePosition == QLatin1String("bottom"))
            marker += QLatin1String("<br>") + var + QLatin1String(",2%%%");
        return marker;
    }
    return var + QLatin1String(",1%%%");
}

// Each field sits inside one div, which is what ItemHtml's removeHtmRow cuts: back to the "<div"
// before a marker and past the next "</div>".
QString fieldFragment(const CDataFile::layoutField &entry, int type, double scale)
{
    const QString titleStyle
        = HtmlText::escapeAttribute(styleText(entry.titleFont, entry.titleColor, scale));
    const QString valueStyle
        = HtmlText::escapeAttribute(styleText(entry.valueFont, entry.valueColor, scale));
    QString html = QLatin1String("<div align=\"") + HtmlText::escapeAttribute(entry.align)
        + QLatin1String("\">");
    html += QLatin1String("<span style=\"") + valueStyle + QLatin1String("\">");
    html += QLatin1String("<span style=\"") + titleStyle + QLatin1String("\">");
    if (entry.separator == QLatin1String("above"))
        html += QLatin1String("<br>") + kCrLf;
    if (type != CDataFile::TypeIcon) {
        if (entry.titleVisible) {
            // Rating titles get two blanks after the colon, others one.
            html += openingTags(entry.titleFont) + QLatin1String("%%%VAR") + entry.fieldId
                + (type == CDataFile::TypeRating ? QLatin1String(",0%%%:  ")
                                                 : QLatin1String(",0%%%: "))
                + closingTags(entry.titleFont);
        }
        html += QLatin1String("</span>");
        html += QLatin1String("<span style=\"") + valueStyle + QLatin1String("\">");
        if (entry.valueVisible)
            html += openingTags(entry.valueFont)
                + valueMarker(type, entry.fieldId, entry.alignNameImage)
                + closingTags(entry.valueFont);
        // A line break follows only when a title or value was written.
        if (entry.titleVisible || entry.valueVisible)
            html += QLatin1String("<br />") + kCrLf;
        if (entry.separator == QLatin1String("below"))
            html += QLatin1String("<br>") + kCrLf;
    }
    html += QLatin1String("</span>") + QLatin1String("</div>");
    return html;
}

} // namespace

QString regionKey(int region)
{
    // A region outside 0 to 5 gives a null key.
    return region >= 0 && region < 6 ? QString::fromLatin1(kRegionKeys[region]) : QString();
}

QString placeholder(int region)
{
    // Example: placeholder(3) is "%%POS3%%", divMarker(3) is "<!--POS3_DIV-->" and tabMarker(3) is
    // "<!--POS3_TAB-->".
    return QStringLiteral("%%POS%1%%").arg(region);
}

QString divMarker(int region)
{
    return QStringLiteral("<!--POS%1_DIV-->").arg(region);
}

QString tabMarker(int region)
{
    return QStringLiteral("<!--POS%1_TAB-->").arg(region);
}

const QString &builtInTemplate()
{
    // Each region has a "%%POSn%%" placeholder and a "POSn_DIV" marker inside its cell's opening
    // tag, where addCustomization puts a style attribute or nothing; there are no TAB markers.
    static const QString text = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0; "
        "maximum-scale=4.0;\" />\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
        "<style type=\"text/css\">\r\n"
        "body { font-family: Arial, Helvetica, sans-serif; font-size: 14px; color: #222222; "
        "background: #FFFFFF; margin: 0; padding: 8px; }\r\n"
        "h2 { font-size: 24px; line-height: 20px; color: #111122; margin-left: 16px; }\r\n"
        ".ratingstyle { font-family: 'Arial Unicode MS'; color: #337711; }\r\n"
        ".thumbnail { position: relative; z-index: 0; }\r\n"
        ".thumbnail:hover { background-color: transparent; z-index: 10; }\r\n"
        ".thumbnail span { position: absolute; background-color: #F0F0F0; padding: 1px; "
        "border: 1px dashed gray; visibility: hidden; color: black; text-decoration: none; }\r\n"
        ".thumbnail span img { border-width: 0; padding: 1px; }\r\n"
        ".thumbnail:hover span img { width: 350px; }\r\n"
        ".thumbnail:hover span { position: fixed; visibility: visible; top: 1%; left: 250px; }\r\n"
        "img { border: 0; max-width: 100%; }\r\n"
        "#banner { margin: 10px; }\r\n"
        "table#top { padding-bottom: 20px; border-bottom: 2px solid #a8a8a8; }\r\n"
        "#content { word-wrap: break-word; }\r\n"
        "table#middle td { vertical-align: top; }\r\n"
        ".ourwork, .testimonials, .projects { overflow: hidden; padding: 10px; }\r\n"
        "#div_pos4 { padding: 10px; }\r\n"
        "#div_pos5 { padding: 10px; text-align: right; overflow: hidden; }\r\n"
        ".content_item { margin: 0 10px; padding: 10px; }\r\n"
        "@media screen and (max-width: 500px) {\r\n"
        "  table#top td, table#middle td { width: 100%; float: left; }\r\n"
        "  table#middle { display: block; }\r\n"
        "  table#middle td:not(:last-child) { margin-bottom: 10px; }\r\n"
        "  .projects { text-align: center; }\r\n"
        "  .thumbnail:hover span img { width: 250px; }\r\n"
        "  .thumbnail:hover span { position: fixed; top: 1%; left: 1%; }\r\n"
        "  #div_pos4, #div_pos5 { text-align: center; }\r\n"
        "}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n"
        "<!-- WKSTYLE -->\r\n"
        "<div id=\"main\">\r\n"
        "<div id=\"header\"><div id=\"banner\">\r\n"
        "<table id=\"top\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr>\r\n"
        "<td id=\"left\"<!--POS4_DIV-->><div id=\"div_pos4\">%%POS4%%</div></td>\r\n"
        "<td id=\"right\"<!--POS5_DIV-->><div id=\"div_pos5\">%%POS5%%</div></td>\r\n"
        "</tr></table>\r\n"
        "</div></div>\r\n"
        "<div id=\"site_content\">\r\n"
        "<div id=\"inner_site_content\">\r\n"
        "<table id=\"middle\" cellpadding=\"0\" cellspacing=\"10\" width=\"100%\"><tr>\r\n"
        "<td<!--POS3_DIV-->><div class=\"ourwork\">%%POS3%%</div></td>\r\n"
        "<td<!--POS0_DIV-->><div class=\"testimonials\">%%POS0%%</div></td>\r\n"
        "<td<!--POS1_DIV-->><div class=\"projects\">%%POS1%%</div></td>\r\n"
        "</tr></table>\r\n"
        "</div>\r\n"
        "<div id=\"content\"><div class=\"content_item\"<!--POS2_DIV-->>%%POS2%%</div></div>\r\n"
        "</div>\r\n"
        "</div>\r\n"
        "</body>\r\n</html>\r\n");
    return text;
}

QString styleText(const QFont &font, const QColor &color, double scale)
{
    // Point size times scale, written in px: 10 pt at scale 1.5 gives "font-size:15px".
    const double size = font.pointSizeF() * scale;
    return QLatin1String("font-family:") + QLatin1String(" '")
        + HtmlText::cssStringBody(font.family()) + QLatin1String("';")
        + QLatin1String(" font-size:") + QString::number(size, 'g', 6) + QLatin1String("px;")
        + QLatin1String(" color:") + color.name();
}

QString genTemplateField(const CDataFile &db, int region, const CDataFile::layoutType &layout,
                         double scale)
{
    QString result;
    for (const CDataFile::layoutField &entry : layout.fields) {
        const int index = db.indexByFieldID(entry.fieldId);
        // Fields whose id is not in the header, or which belong to another region, are skipped;
        // order follows the layout's field list.
        if (index < 0 || entry.region != region)
            continue;
        result += fieldFragment(entry, db.doc.docHeader.at(index).type, scale);
    }
    return result;
}

QString regionStyleAttribute(const QString &value)
{
    const QString colour = CDataFile::getDataItemPreviewColor(value, false);
    const QString width = CDataFile::getDataItemPreviewWidth(value, false);
    const QString automatic = QStringLiteral("default");
    // Only settings other than "default" become CSS. With both at default the marker is replaced
    // by nothing; a colour of #ffeecc with a default width gives ' style="background-color:
    // #ffeecc; "'.
    if (colour == automatic && width == automatic)
        return QString();
    QString style;
    if (colour != automatic)
        style += QLatin1String("background-color: ") + colour + QLatin1String("; ");
    if (width != automatic)
        style += QLatin1String("width: ") + width + QLatin1String("; ");
    return QLatin1String(" style=\"") + HtmlText::escapeAttribute(style) + QLatin1Char('"');
}

void addCustomization(QString &templateText, const QString &value, const QString &marker)
{
    if (!templateText.contains(marker))
        return;
    // Every occurrence of the marker is replaced.
    templateText.replace(marker, regionStyleAttribute(value));
}

QString layoutFolder(const QString &localDataPath)
{
    return DbFolderPaths::previewLayoutFolder(localDataPath);
}

QString readStyleFile(const QString &folder, const QString &templateFile, const QUrl &baseUrl,
                      bool *opened)
{
    // opened only reports whether the file could be opened; an empty file still counts, but
    // compose then finds empty text and uses the built-in template and its base URL.
    if (opened)
        *opened = false;
    // A name from a database file stays a plain file name inside the folder.
    if (templateFile.isEmpty() || templateFile.contains(QLatin1Char('/'))
        || templateFile.contains(QLatin1Char('\\')) || templateFile.startsWith(QLatin1Char('.')))
        return QString();
    QFile file(folder + templateFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    if (opened)
        *opened = true;
    QByteArray bytes = file.readAll();
    // Everything from the first zero byte on is dropped before UTF-8 decoding.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = QString::fromUtf8(bytes);
    // The resource folder is the file name less its last five characters plus "/": for "blue.html"
    // it is "blue/", and every attribute starting ="blue/ gets the folder's encoded file URL in
    // front.
    const QString resourceFolder = templateFile.left(templateFile.size() - 5) + QLatin1Char('/');
    text.replace(QLatin1String("=\"") + resourceFolder,
                 QLatin1String("=\"") + QString::fromUtf8(baseUrl.toEncoded(QUrl::FullyEncoded))
                     + resourceFolder);
    return text;
}

Composed compose(CDataFile &db, const CDataFile::layoutType *layout, double scale,
                 const QString &localDataPath)
{
    Composed out;
    // With no fields there is nothing to compose, and composed stays false.
    if (db.doc.docHeader.isEmpty())
        return out;
    const CDataFile::layoutType *chosen = layout;
    if (!chosen) {
        // An out-of-range current layout is reset to 0 in the database itself, even when there are
        // no layouts.
        if (db.doc.curLayout < 0 || db.doc.curLayout >= db.layouts.size())
            db.doc.curLayout = 0;
        if (db.layouts.isEmpty())
            return out;
        chosen = db.layouts.at(db.doc.curLayout);
    }
    out.composed = true;
    // A layout whose template is named "default" uses the built-in template without reading the
    // folder.
    if (chosen->templateName != QLatin1String("default")) {
        const QString folder = layoutFolder(localDataPath);
        const QUrl folderUrl = QUrl::fromLocalFile(folder);
        bool opened = false;
        out.text = readStyleFile(folder, chosen->templateName, folderUrl, &opened);
        if (opened)
            out.baseUrl = folderUrl;
    }
    if (out.text.isEmpty()) {
        out.text = builtInTemplate();
        // Local thumbnails show only in a page with a file: address.
        const QString dbFolder = db.getCFilePath();
        out.baseUrl = QUrl::fromLocalFile((dbFolder.isEmpty() ? localDataPath : dbFolder)
                                          + QLatin1Char('/'));
    }
    // All markers are styled before any placeholder is filled, so field text put in later is never
    // searched for markers.
    const int regionOrder[6] = { 4, 5, 3, 0, 1, 2 };
    for (const int region : regionOrder) {
        const QString value = CDataFile::getDataItemPreview(
            &db.doc.props, chosen->name, chosen->templateName, regionKey(region));
        addCustomization(out.text, value, divMarker(region));
        addCustomization(out.text, value, tabMarker(region));
    }
    for (const int region : regionOrder)
        out.text.replace(placeholder(region), genTemplateField(db, region, *chosen, scale));
    return out;
}

} // namespace PreviewTemplate
