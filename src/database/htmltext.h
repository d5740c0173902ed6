#pragma once

#include <QString>
#include <QVector>

// Record text on its way into rich text (grid cells, item preview, report
// pages). Text from records is escaped; only the formatting that rich
// descriptions use survives, each tag rebuilt from the attributes it may keep:
// b, i, u, s, br, p, span, div, center, h1-h6, hr, blockquote, pre, code,
// sub, sup, lists (ul, ol, li), tables (table, thead, tbody, tr, td, th with
// colspan, rowspan and align), font (color, size, face), links to http,
// https, ftp and mailto addresses, to the database's attached files and to
// local files, and pictures from http, https, data: and the database's own
// folders. A style attribute keeps only colours, font and text alignment.
// Whatever else looks like markup (scripts, style elements, frames, objects,
// forms, event attributes) is shown as written.
namespace HtmlText {

// Escapes &, <, >, " and ' so that the text shows as written, in element
// content and in quoted attribute values alike.
QString escape(const QString &text);

// Escapes &, <, > and " only: enough inside a double-quoted attribute, and
// single quotes stay readable for CSS strings.
QString escapeAttribute(const QString &text);

// One token of record text as `split` sees it.
struct Token
{
    enum Kind { Tag, Entity, Char };
    Kind kind = Char;
    int from = 0; // position in the text that was split
    int length = 1; // characters of that text the token covers
    QString html; // what the token becomes in the output
    QString shown; // the characters a reader sees; empty for a tag
};

// Splits text into allowed tags (rebuilt from their allowed attributes only),
// well-formed character references and single characters (escaped).
// ownFolder is the database's own folder; local pictures are kept only inside
// it.
QVector<Token> split(const QString &text, const QString &ownFolder = QString());

// The tokens of `split` joined. Applying it to its own result changes
// nothing, so text may pass through several helpers that each sanitize.
QString sanitize(const QString &text, const QString &ownFolder = QString());

// The encoded address of a link target that may be shown, or an empty text:
// http, https and ftp addresses with a host, mailto addresses, relative
// "custom-files:" names without "..", and local file URLs (no host). A click
// on a local file outside the database's folder asks before it opens
// (LinkOpener), so the database's folder does not limit links.
QString safeLinkTarget(const QString &url);

// The most bytes a data: picture may decode to; larger ones are dropped.
constexpr int MaxDataImageBytes = 4 * 1024 * 1024;

// The encoded address of a picture that may be shown, or an empty text:
// http and https addresses with a host, data: URLs of PNG, JPEG, GIF, BMP
// and WebP pictures of at most MaxDataImageBytes whose header claims no
// more than MaxDecodePixels pixels, and local file URLs inside ownFolder as
// for links.
QString safeImageSource(const QString &url, const QString &ownFolder = QString());

// The declarations of a style attribute that set colours, font or text
// alignment with plain values (no functions other than colours, no escapes,
// no comments), written as "name: value" joined by "; ". Empty when none
// is left.
QString reducedStyle(const QString &css);

// The text as the body of a single-quoted CSS string, for a style attribute
// that is escaped afterwards; control characters are dropped.
QString cssStringBody(const QString &text);

} // namespace HtmlText
