/*
 * Turns one record into an HTML page by filling the composed template's "%%%"-delimited field
 * markers. genItemHTML splits the template on "%%%" and matches each "VAR<id>," part to a header
 * field the record has a value for. It replaces that part with the field's title, a value from
 * plainValue, a linked Text value from textToHtml, or image markup from imageListHtml. Under
 * hideEmptyFields, an empty value takes out its whole div through removeHtmRow. The joined page
 * then has its BB codes turned into tags and gets the script policy from withScriptPolicy; marking
 * and sanitizing both take the database's own image folder from ownFolderOf.
 */
#include "itemhtml.h"

#include "charfolding.h"
#include "clocationwidget.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "htmltext.h"
#include "previewlog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QtMath>

namespace ItemHtml {

namespace {

// Background colour that marked and markedWithSearchForm pass to addFilterSelectBackground for
// every search hit.
const QString kMarkColour = QStringLiteral("#F6CA29");

// A transparent one-pixel picture: where a thumbnail is still being made.
constexpr char kWaitingPicture[]
    = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// A side of a size fitted into the page's box, in whole pixels: the
// product can fall a hair short of the box's own value.
int wholePixels(double side)
{
    // Example: 199.9999999 becomes 200 rather than 199, and 0.3 becomes 1 because qMax keeps at
    // least one pixel.
    return qMax(1, qFloor(side + 1e-6));
}

// The size a thumbnail is shown at, given to its picture as width and height
// while the thumbnail is still being made and again once it is there, so
// that it comes into the very space held for it: the thumbnail the store
// makes (the picture scaled to the thumbnail size, up or down, aspect kept),
// shrunk to fit the page's max-width x max-height box. The box itself when
// the picture's size cannot be read.
QSize shownThumbnailSize(const QSize &picture, const QSize &thumbnail, double boxW, double boxH)
{
    // An invalid or zero-area picture size falls back to the whole box, rounded to pixels.
    if (!picture.isValid() || picture.isEmpty())
        return QSize(wholePixels(boxW), wholePixels(boxH));
    // When the store's thumbnail size is unusable, the picture's own size is fitted instead.
    const bool made = thumbnail.isValid() && !thumbnail.isEmpty();
    // Example: a 4000x3000 picture with a 200x200 thumbnail size scales to 200x150, and a 150x150
    // box then shrinks that to 150x112.5, which wholePixels makes 150x112.
    QSizeF shown(made ? picture.scaled(thumbnail, Qt::KeepAspectRatio) : picture);
    // Only shrinking happens here: a size already inside the box is kept even when it is smaller.
    if (shown.width() > boxW || shown.height() > boxH)
        shown.scale(boxW, boxH, Qt::KeepAspectRatio);
    return QSize(wholePixels(shown.width()), wholePixels(shown.height()));
}

// Empty when there is no database, no path or name, or the path has no base name; callers then
// pass an empty folder to sanitize.
QString ownFolderOf(const CDataFile *db)
{
    if (!db || db->cFilePath.isEmpty() || db->cFileName.isEmpty())
        return QString();
    const QString path = db->cFilePath + QLatin1Char('/') + db->cFileName;
    if (DbFolderPaths::baseName(path).isEmpty())
        return QString();
    return DbFolderPaths::imageFolderOf(path);
}

// A value on its way into the page: marked with the fast search's hits, or
// sanitized the same way without marks.
QString marked(CDataFile *db, const QString &text, bool mark)
{
    // With marking on, the text reaches the page only through addFilterSelectBackground, and
    // sanitize is not called on this path.
    if (mark)
        return CDataFile::addFilterSelectBackground(db, text, kMarkColour);
    return HtmlText::sanitize(text, ownFolderOf(db));
}

// Like marked, but the hits are looked for in searchForm, a copy of the value with modified
// characters replaced, while text is what is shown.
QString markedWithSearchForm(CDataFile *db, const QString &searchForm, const QString &text,
                             bool mark)
{
    if (mark)
        return CDataFile::addFilterSelectBackground(searchForm, db, text, kMarkColour);
    return HtmlText::sanitize(text, ownFolderOf(db));
}

// True only when the document properties hold both a diaeresis-ignoring setting and a searched
// string; only then does a String value need a separate search form.
bool searchFormInUse(CDataFile *db)
{
    return !db->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !db->doc.props.value(QStringLiteral("searchedString")).isEmpty();
}

// Compares case-insensitively against the four schemes; a p at or past the end gives an empty rest
// and false.
bool startsWithScheme(const QString &text, int p)
{
    static const QLatin1String schemes[] = { QLatin1String("http://"), QLatin1String("https://"),
                                             QLatin1String("ftp://"), QLatin1String("file://") };
    const QStringRef rest = text.midRef(p);
    for (const QLatin1String &scheme : schemes) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The value text of one field, or a null QString when the row goes.
struct Value
{
    QString html;
    bool removeRow = false;
};

// Formats one field by its type. Text and Image List are handled by genItemHTML and never reach
// here, and other unlisted types give empty html with the row kept. Under hideEmptyFields, an
// empty Date, String, category, tag or formula value sets removeRow instead; numbers, ratings,
// locations and times never remove their row.
Value plainValue(CDataFile *db, CDataFile::slinedata *record, int field, const Flags &flags,
                 const Context &context)
{
    const CDataFile::sdtype &def = db->doc.docHeader.at(field);
    const auto type = CDataFile::EntryTypes(def.type);
    const QString &id = def.id;
    const bool hide = context.hideEmptyFields;
    const bool mark = flags.markSearchHits;
    Value v;
    switch (type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
        v.html = marked(db, db->fieldToText(record, field, true, false), mark);
        break;
    case CDataFile::TypeDate: {
        // The packed int is split into its high part, middle byte and low byte, passed to
        // dateToString in that order; e.g. 0x07E8030F gives 2024, 3 and 15.
        const int packed = record->getIntValue(field, type, id);
        const QString text = CDataFile::dateToString(packed >> 16, (packed >> 8) & 0xff,
                                                     packed & 0xff, db->doc.dateFormat);
        // The text "-/-/-" is what counts as an empty date.
        if (hide && text == QLatin1String("-/-/-"))
            v.removeRow = true;
        else
            v.html = marked(db, text, mark);
        break;
    }
    case CDataFile::TypeString: {
        const QString text = record->getStringValue(field, type, id);
        if (hide && text.isEmpty()) {
            v.removeRow = true;
            break;
        }
        // The search form starts as the shown text; with diaeresis ignoring and a search active it
        // is rebuilt from the unmodified stored value, so hits match while the original text is
        // shown.
        QString searchForm = text;
        if (searchFormInUse(db)) {
            searchForm = record->getStringValueNoModified(field, type, id);
            replaceModifiedCharacters(searchForm);
        }
        v.html = markedWithSearchForm(db, searchForm, text, mark);
        break;
    }
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory: {
        const QString text = record->getStringValue(field, type, id);
        if (hide && text.isEmpty())
            v.removeRow = true;
        else
            v.html = marked(db, text, mark);
        break;
    }
    case CDataFile::TypeTags: {
        QString text;
        // Tag indexes outside the field's value list are skipped, and each kept name gets "; "
        // after it: indexes {2, 0} over values A, B, C give "C; A; ".
        for (const int tag : record->getListIntValue(field, type, id)) {
            if (tag >= 0 && tag < def.values.size())
                text += def.values.at(tag) + QLatin1String("; ");
        }
        if (hide && text.isEmpty())
            v.removeRow = true;
        else
            v.html = marked(db, text, mark);
        break;
    }
    case CDataFile::TypeRating: {
        const int stars = record->getIntValue(field, type, id);
        // Either an HTML entity or the literal character; a count of zero or less leaves the value
        // empty.
        const QString star
            = flags.useCharaterStar ? QStringLiteral("&#9733;") : QString(QChar(0x2605));
        for (int i = 0; i < stars; ++i)
            v.html += star;
        break;
    }
    case CDataFile::TypeFormula: {
        const QString text = db->fieldToText(record, field, true, false);
        // A formula without a numeric result prints as "nan" and is treated like empty text.
        if (hide && (text.isEmpty() || text == QLatin1String("nan")))
            v.removeRow = true;
        else
            v.html = marked(db, text, mark);
        break;
    }
    case CDataFile::TypeLocation: {
        const CDataFile::SDTLocation place = record->getStdLocation(field, id);
        // The address is attribute-escaped and the shown text escaped before the finished anchor
        // goes through marked, so marking or sanitizing sees the whole link.
        const QString text = QLatin1String("<a href=\"")
            + HtmlText::escapeAttribute(
                                 CLocationWidget::genLocationURL(place.latitude, place.longitude))
            + QLatin1String("\">") + HtmlText::escape(db->fieldToText(record, field, false, false))
            + QLatin1String("</a>");
        v.html = marked(db, text, mark);
        break;
    }
    case CDataFile::TypeTime:
        v.html = marked(db, db->fieldToText(record, field, false, false), mark);
        break;
    default:
        break;
    }
    return v;
}

} // namespace

// The meta goes right after the first opening head or html tag, whichever comes first; "<header>"
// does not match, because a blank or ">" must follow the name.
QString withScriptPolicy(const QString &html)
{
    static const QString policy
        = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" "
                         "content=\"script-src 'none'; object-src 'none'; frame-src 'none'\">");
    // Inside the head, so that a document type in front keeps its meaning;
    // in front of everything when the page has neither head nor root tag.
    static const QRegularExpression opening(QStringLiteral("<(head|html)(\\s[^>]*)?>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch head = opening.match(html);
    if (!head.hasMatch())
        return policy + html;
    QString out = html;
    out.insert(head.capturedEnd(), policy);
    return out;
}

QString localhostUrl(const QString &path)
{
    // fromLocalFile percent-encodes "#", "%", blanks and quotes of the path.
    const QByteArray encoded = QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded);
    QString rest = QString::fromUtf8(encoded);
    if (rest.startsWith(QLatin1String("file://")))
        rest = rest.mid(7);
    return QLatin1String("file://localhost") + rest;
}

QString attachedFilesUrl(const CDataFile *data)
{
    QString folder = ownFolderOf(data);
    if (folder.isEmpty())
        folder = data ? data->getCFilePath() : QString();
    return QString::fromUtf8(QUrl::fromLocalFile(folder + QLatin1String("/custom-files/"))
                                 .toEncoded(QUrl::FullyEncoded));
}

// Going back from index, each part without "<div" is emptied until one is cut at its last "<div".
// Going forward, parts are emptied until one loses everything through its first "</div>" (six
// characters). Example: ["a<div x>T", "VAR", "V</div>b"] at index 1 becomes ["a", "", "b"].
void removeHtmRow(QStringList &parts, int index)
{
    if (index < 0 || index >= parts.size())
        return;
    for (int i = index; i >= 0; --i) {
        const int at = parts.at(i).lastIndexOf(QLatin1String("<div"));
        if (at >= 0) {
            parts[i].truncate(at);
            break;
        }
        parts[i].clear();
    }
    for (int i = index; i < parts.size(); ++i) {
        const int at = parts.at(i).indexOf(QLatin1String("</div>"));
        if (at >= 0) {
            parts[i].remove(0, at + 6);
            break;
        }
        parts[i].clear();
    }
}

// Works in two passes: the first records the start and end offsets of bare addresses, and the
// second copies the text, wrapping each range in a link and turning line feeds into "<br />".
QString textToHtml(const QString &source, CDataFile *data)
{
    QString text = source;
    text.replace(QLatin1String("custom-files:///"), attachedFilesUrl(data));
    const int n = text.size();
    QVector<int> starts;
    QVector<int> ends;
    for (int p = 0; p < n; ++p) {
        // Equal counts mean no address is open, so one is looked for; otherwise the open one ends
        // before the next whitespace or at the last character.
        if (starts.size() == ends.size()) {
            if (text.at(p) == QLatin1Char('"') && startsWithScheme(text, p + 1)) {
                ++p; // the address of a link written by hand gets no second one
                continue;
            }
            if (startsWithScheme(text, p))
                starts.append(p);
        } else if (p == n - 1) {
            ends.append(p);
        } else if (text.at(p).isSpace()) {
            // The whitespace itself is not part of the address; the second pass copies it as
            // ordinary text.
            ends.append(p - 1);
        }
    }
    // An address opened on the last character closes there.
    if (starts.size() > ends.size())
        ends.append(n - 1);

    QString out;
    out.reserve(n + n / 4);
    int k = 0;
    bool fileLink = false;
    for (int p = 0; p < n; ++p) {
        const QChar c = text.at(p);
        // k walks the ranges in order; after the last one the rest is copied with only line feeds
        // changed.
        if (k < starts.size()) {
            if (p == starts.at(k)) {
                const QString url = text.mid(starts.at(k), ends.at(k) - starts.at(k) + 1);
                // The address is re-encoded through a tolerant parse before it is escaped into
                // href.
                const QUrl parsed(url, QUrl::TolerantMode);
                out += QLatin1String("<a href=\"")
                    + HtmlText::escapeAttribute(
                           QString::fromUtf8(parsed.toEncoded(QUrl::FullyEncoded)))
                    + QLatin1String("\">");
                if (url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
                    out += QLatin1Char('[') + QFileInfo(parsed.toLocalFile()).fileName()
                        + QLatin1Char(']');
                    fileLink = true;
                } else {
                    out += c;
                }
                // An address of one character opens and closes at the same position.
                if (p == ends.at(k)) {
                    out += QLatin1String("</a>");
                    ++k;
                    fileLink = false;
                }
            } else if (p == ends.at(k)) {
                if (!fileLink)
                    out += c;
                out += QLatin1String("</a>");
                ++k;
                fileLink = false;
            } else if (c == QLatin1Char('\n')) {
                out += QLatin1String("<br />");
            } else if (!fileLink) {
                out += c;
            }
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("<br />");
        } else {
            out += c;
        }
    }
    // The whole result is sanitized once, after the links are built, with the database's image
    // folder.
    return HtmlText::sanitize(out, ownFolderOf(data));
}

// Of the eight params, index 3 and 4 are the box width and height before scaling, 5 a prefix
// before each image, 6 the name position and 7 a trailer after each image.
QString imageListHtml(CDataFile *data, CDataFile::slinedata *record, int field,
                      const QStringList &params, const Flags &flags, const Context &context)
{
    const QString &id = data->doc.docHeader.at(field).id;
    const QList<idNameImg> images = record->getListIdNameImg(field, id);
    if (images.isEmpty() || params.size() != 8 || !data->storage)
        return QString();
    // The page reads the pictures, or thumbnails made from them.
    data->storage->waitForPictures();
    // Example: a 200 box at textScale 1.25 gives 250; a width that is not a number parses as 0,
    // which drops the size attributes.
    const double w = params.at(3).toInt() * context.textScale;
    const double h = params.at(4).toInt() * context.textScale;
    const QString prefix = HtmlText::sanitize(params.at(5));
    const QString trailer = HtmlText::sanitize(params.at(7));
    const QString ownFolder = ownFolderOf(data);
    QString out;
    // Keeps the thumbnail request to at most one per call, however many images are waiting.
    bool requested = false;
    for (const idNameImg &image : images) {
        const QString full = data->storage->getNamebyID(image.id, false);
        QString shown;
        QString sizeAttributes;
        // The full picture, with no size attributes.
        if (flags.useRealImageSize) {
            shown = localhostUrl(full);
        } else {
            const QString thumb = data->storage->getNamePreviewbyID(image.id, false);
            // Only the picture's header is read here (the store keeps the
            // size); an unreadable one gets the box while it waits, and no
            // size once its file is there.
            const QSize picture = data->storage->getImageFullSize(image.id);
            // Waiting means the picture file exists but its thumbnail file does not; when both are
            // missing, the thumbnail path is still used.
            const bool waiting = !QFileInfo::exists(thumb) && QFileInfo::exists(full);
            // Needs a positive box. While waiting with an unreadable size the attributes are the
            // box; otherwise they match the thumbnail the store will make.
            if ((waiting || picture.isValid()) && w > 0 && h > 0) {
                const QSize size = shownThumbnailSize(picture, data->storage->getImageSize(), w, h);
                sizeAttributes = QLatin1String("width=\"") + QString::number(size.width())
                    + QLatin1String("\" height=\"") + QString::number(size.height())
                    + QLatin1String("\" ");
            }
            // Made in the background, never here: the window does not wait
            // for a picture's decoding.
            if (waiting) {
                if (!requested && context.requestThumbnails)
                    context.requestThumbnails(record);
                requested = true;
                shown = QLatin1String(kWaitingPicture);
            } else {
                shown = localhostUrl(thumb);
            }
        }
        // The full path is HTML-escaped for the single-quoted data-srcFull attributes on both img
        // tags.
        const QString fullAttr = HtmlText::escape(full);
        const QString name = HtmlText::sanitize(image.name, ownFolder);
        // A name appears only for the exact words "top" or "bottom"; any other position shows
        // none.
        if (params.at(6) == QLatin1String("top"))
            out += name + QLatin1String("<br>");
        // Each image gets a span copy, hidden until hover by the built-in template's .thumbnail
        // rules, then the visible img with its max box and size attributes.
        out += prefix + QLatin1String("<div class=\"thumbnail\">");
        out += prefix + QLatin1String("<span><img width = 1 ") + QLatin1String("src=\"") + shown
            + QLatin1Char('"') + QLatin1String(" data-srcFull='") + fullAttr
            + QLatin1String("' data-need_top_margin_when_scroll_perview=\"\" ")
            + QLatin1String("/></span>");
        // With 'g' and six digits, 250 is written as "250" and 112.5 as "112.5".
        out += QLatin1String("<img style=\"max-width: ") + QString::number(w, 'g', 6)
            + QLatin1String("px; max-height: ") + QString::number(h, 'g', 6)
            + QLatin1String("px;\" ") + sizeAttributes + QLatin1String("src=\"") + shown
            + QLatin1String("\" ") + QLatin1String(" data-srcFull='") + fullAttr
            + QLatin1String("' ") + QLatin1String("/>");
        out += QLatin1String("</div>");
        if (params.at(6) == QLatin1String("bottom"))
            out += name + QLatin1String("<br>");
        out += trailer;
    }
    return out;
}

void genItemHTML(QString &htmlRes, const QString &templateText, CDataFile *data,
                 CDataFile::slinedata *record, const Flags &flags, const Context &context)
{
    qCDebug(lcPreview) << "CItemPreview::genItemHTML(QString &htmlRes, CDataFile *data, "
                          "CDataFile::slinedata *ld, bool useRealImageSize, bool "
                          "useCharaterStar)";
    if (!record)
        return;
    if (!data) {
        qCDebug(lcPreview) << "ERR 243820384 data == NULL";
        return;
    }
    // Markers fall at odd indexes and text at even ones: "<b>%%%VARn1,1%%%</b>" splits into "<b>",
    // "VARn1,1" and "</b>".
    QStringList parts = templateText.split(QLatin1String("%%%"));
    const QVector<CDataFile::sdtype> &header = data->doc.docHeader;
    // Each prefix ends in a comma so that an id matches whole: with ids n1 and n10, "VARn10,1"
    // does not start with "VARn1,".
    QVector<QString> prefixes(header.size());
    for (int f = 0; f < header.size(); ++f)
        prefixes[f] = QLatin1String("VAR") + header.at(f).id + QLatin1Char(',');
    const QString ownFolder = ownFolderOf(data);

    for (int i = 0; i < parts.size(); ++i) {
        if (!parts.at(i).startsWith(QLatin1String("VAR")))
            continue;
        int field = -1;
        for (int f = 0; f < header.size(); ++f) {
            // The first field in header order with a matching prefix and a non-null value wins; a
            // null value leaves field at -1.
            if (!record->isFieldNull(f) && parts.at(i).startsWith(prefixes.at(f))) {
                field = f;
                break;
            }
        }
        if (field < 0) {
            // A marker of a field the record has no value for shows nothing.
            if (i % 2 == 1)
                parts[i].clear();
            continue;
        }
        // Example: "VARn1,1,1,200,200,,top,<br>" yields ["", "1", "1", "200", "200", "", "top",
        // "<br>"], eight params of kind "1".
        const QStringList params
            = parts.at(i).mid(prefixes.at(field).size() - 1).split(QLatin1Char(','));
        // params[0] is empty (the text before the identifier's comma).
        const QString kind = params.value(1);
        const CDataFile::sdtype &def = header.at(field);
        // Kind 0 is the field's title, for every type.
        if (kind == QLatin1String("0")) {
            parts[i] = HtmlText::sanitize(def.title, ownFolder);
            continue;
        }
        if (def.type == CDataFile::TypeImageList) {
            QStringList full = params;
            // params[0] is refilled with the identifier part before the images are made; kind 2,
            // which valueMarker writes after a bottom name, becomes empty.
            full[0] = prefixes.at(field).chopped(1);
            parts[i] = kind == QLatin1String("1")
                ? imageListHtml(data, record, field, full, flags, context)
                : QString();
            continue;
        }
        if (kind != QLatin1String("1"))
            continue;
        // Links are built first, and the search form is that HTML with modified characters
        // replaced, so hits are found in the same text that is shown.
        if (def.type == CDataFile::TypeText) {
            const QString text = record->getStringValue(field, CDataFile::TypeText, def.id);
            if (context.hideEmptyFields && text.isEmpty()) {
                removeHtmRow(parts, i);
                continue;
            }
            const QString html = textToHtml(text, data);
            QString searchForm = html;
            replaceModifiedCharacters(searchForm);
            parts[i] = markedWithSearchForm(data, searchForm, html, flags.markSearchHits);
            continue;
        }
        const Value v = plainValue(data, record, field, flags, context);
        if (v.removeRow)
            removeHtmRow(parts, i);
        else
            parts[i] = v.html;
    }
    // Once joined, BB codes become tags; the scroll-bar style goes in only before the exact text
    // "<html xmlns".
    QString page = parts.join(QString());
    page = CDataFile::replaceBBcodesByTags(page);
    if (flags.hideScrollBar)
        page.replace(QLatin1String("<html xmlns"),
                     QLatin1String("<style media=\"screen\" type=\"text/css\">    "
                                   "body::-webkit-scrollbar { display: none;  }</style>"
                                   "<html xmlns"));
    // Appended, so whatever htmlRes already holds is kept.
    htmlRes += withScriptPolicy(page);
}

} // namespace ItemHtml
