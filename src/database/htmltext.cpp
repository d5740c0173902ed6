#include "htmltext.h"

#include "dbfolderpaths.h"
#include "imagehelpers.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace HtmlText {

namespace {

// Named references that rich text shows; others are shown as written.
const QHash<QString, uint> &namedEntities()
{
    static const QHash<QString, uint> names = {
        { QStringLiteral("amp"), '&' },       { QStringLiteral("lt"), '<' },
        { QStringLiteral("gt"), '>' },        { QStringLiteral("quot"), '"' },
        { QStringLiteral("apos"), '\'' },     { QStringLiteral("nbsp"), 0xA0 },
        { QStringLiteral("copy"), 0xA9 },     { QStringLiteral("reg"), 0xAE },
        { QStringLiteral("trade"), 0x2122 },  { QStringLiteral("euro"), 0x20AC },
        { QStringLiteral("pound"), 0xA3 },    { QStringLiteral("yen"), 0xA5 },
        { QStringLiteral("cent"), 0xA2 },     { QStringLiteral("sect"), 0xA7 },
        { QStringLiteral("deg"), 0xB0 },      { QStringLiteral("middot"), 0xB7 },
        { QStringLiteral("laquo"), 0xAB },    { QStringLiteral("raquo"), 0xBB },
        { QStringLiteral("hellip"), 0x2026 }, { QStringLiteral("ndash"), 0x2013 },
        { QStringLiteral("mdash"), 0x2014 },  { QStringLiteral("times"), 0xD7 },
        { QStringLiteral("frac12"), 0xBD },   { QStringLiteral("frac14"), 0xBC },
        { QStringLiteral("frac34"), 0xBE },
    };
    return names;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A character reference at pos ("&name;", "&#123;", "&#x1F;"): its length
// and the character it stands for. False when there is none or it is unknown.
bool readEntity(const QString &text, int pos, int *length, QString *shown)
{
    const int n = text.size();
    int j = pos + 1;
    if (j < n && text.at(j) == QLatin1Char('#')) {
        ++j;
        const bool hex
            = j < n && (text.at(j) == QLatin1Char('x') || text.at(j) == QLatin1Char('X'));
        if (hex)
            ++j;
        const int digitsFrom = j;
        while (j < n && j - digitsFrom < 8
               && (hex ? isAsciiHexDigit(text.at(j)) : isAsciiDigit(text.at(j))))
            ++j;
        if (j == digitsFrom || j >= n || text.at(j) != QLatin1Char(';'))
            return false;
        bool ok = false;
        const uint code = text.mid(digitsFrom, j - digitsFrom).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        *length = j + 1 - pos;
        *shown = QString::fromUcs4(&code, 1);
        return true;
    }
    const int nameFrom = j;
    while (j < n && j - nameFrom < 10 && (isAsciiLetter(text.at(j)) || isAsciiDigit(text.at(j))))
        ++j;
    if (j == nameFrom || j >= n || text.at(j) != QLatin1Char(';'))
        return false;
    const auto found = namedEntities().constFind(text.mid(nameFrom, j - nameFrom));
    if (found == namedEntities().constEnd())
        return false;
    const uint code = found.value();
    *length = j + 1 - pos;
    *shown = QString::fromUcs4(&code, 1);
    return true;
}

// Attribute values may hold character references; they are read as the
// characters they stand for before the value is checked.
QString decodeEntities(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        int length = 0;
        QString shown;
        if (text.at(i) == QLatin1Char('&') && readEntity(text, i, &length, &shown)) {
            out += shown;
            i += length - 1;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

struct RawTag
{
    QString name; // lower case
    bool closing = false;
    QVector<QPair<QString, QString>> attributes; // names lower case, values decoded
    int length = 0;
};

// Reads "<name attr=value ...>" or "</name>" at pos. Attribute values may be
// double-quoted, single-quoted or bare. False when the text there is not a
// complete tag.
bool readTag(const QString &text, int pos, RawTag *tag)
{
    const int n = text.size();
    int j = pos + 1;
    if (j < n && text.at(j) == QLatin1Char('/')) {
        tag->closing = true;
        ++j;
    }
    const int nameFrom = j;
    if (j >= n || !isAsciiLetter(text.at(j)))
        return false;
    while (j < n && (isAsciiLetter(text.at(j)) || isAsciiDigit(text.at(j))))
        ++j;
    tag->name = text.mid(nameFrom, j - nameFrom).toLower();
    if (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('/')
        && text.at(j) != QLatin1Char('>'))
        return false;
    while (j < n) {
        const QChar c = text.at(j);
        if (c.isSpace() || c == QLatin1Char('/')) {
            ++j;
            continue;
        }
        if (c == QLatin1Char('>')) {
            tag->length = j + 1 - pos;
            return true;
        }
        if (c == QLatin1Char('<') || c == QLatin1Char('"') || c == QLatin1Char('\'')
            || c == QLatin1Char('='))
            return false;
        const int attrFrom = j;
        while (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('=')
               && text.at(j) != QLatin1Char('>') && text.at(j) != QLatin1Char('/')
               && text.at(j) != QLatin1Char('<') && text.at(j) != QLatin1Char('"')
               && text.at(j) != QLatin1Char('\''))
            ++j;
        const QString attrName = text.mid(attrFrom, j - attrFrom).toLower();
        while (j < n && text.at(j).isSpace())
            ++j;
        QString value;
        if (j < n && text.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < n && text.at(j).isSpace())
                ++j;
            if (j >= n)
                return false;
            const QChar quote = text.at(j);
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                const int end = text.indexOf(quote, j + 1);
                if (end < 0)
                    return false;
                value = text.mid(j + 1, end - j - 1);
                j = end + 1;
            } else {
                const int valueFrom = j;
                while (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('>')) {
                    if (text.at(j) == QLatin1Char('<'))
                        return false;
                    ++j;
                }
                value = text.mid(valueFrom, j - valueFrom);
            }
        }
        tag->attributes.append(qMakePair(attrName, decodeEntities(value)));
    }
    return false;
}

QString attributeValue(const RawTag &tag, const QString &name, bool *present)
{
    for (const auto &attribute : tag.attributes) {
        if (attribute.first == name) {
            *present = true;
            return attribute.second;
        }
    }
    *present = false;
    return QString();
}

// Control characters (line feeds among them) in a kept text attribute become
// spaces, so that a rebuilt tag never holds one.
QString plainAttributeText(const QString &value)
{
    QString out = value;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return out;
}

// A length in pixels or per cent, as images take them.
QString plainLength(const QString &value)
{
    static const QRegularExpression length(QStringLiteral("^[0-9]{1,5}%?$"));
    const QString trimmed = value.trimmed();
    return length.match(trimmed).hasMatch() ? trimmed : QString();
}

// A span of table cells: a small number, written without leading zeros.
QString plainSpan(const QString &value)
{
    bool ok = false;
    const int span = value.trimmed().toInt(&ok);
    return ok && span >= 1 && span <= 1000 ? QString::number(span) : QString();
}

QString plainAlignment(const QString &value)
{
    const QString align = value.trimmed().toLower();
    if (align == QLatin1String("left") || align == QLatin1String("right")
        || align == QLatin1String("center") || align == QLatin1String("justify"))
        return align;
    return QString();
}

// The size of a font tag: 1 to 7, or a step of that size up or down.
QString plainFontSize(const QString &value)
{
    static const QRegularExpression size(QStringLiteral("^[+-]?[1-7]$"));
    const QString trimmed = value.trimmed();
    return size.match(trimmed).hasMatch() ? trimmed : QString();
}

// A list of font family names: letters, digits, spaces and the punctuation
// that family names use.
QString plainFontFace(const QString &value)
{
    const QString face = value.simplified();
    if (face.isEmpty() || face.size() > 200)
        return QString();
    for (const QChar c : face) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char(',')
            && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.')
            && c != QLatin1Char('\''))
            return QString();
    }
    return face;
}

// A colour as CSS and font tags write it: a name, "#" and hexadecimal digits,
// or rgb(), rgba(), hsl() and hsla() of numbers.
bool isPlainColour(const QString &value)
{
    static const QRegularExpression colour(
        QStringLiteral("^(?:#[0-9a-f]{3,8}|[a-z]{1,32}|(?:rgb|rgba|hsl|hsla)\\([0-9.,% ]*\\))$"),
        QRegularExpression::CaseInsensitiveOption);
    return colour.match(value).hasMatch();
}

// A CSS value without functions (other than colours), escapes, comments or
// anything that fetches or runs: words, numbers, units, colours and quoted
// family names.
bool isPlainCssValue(const QString &value)
{
    static const QRegularExpression colourFunction(
        QStringLiteral("(?:rgb|rgba|hsl|hsla)\\([0-9.,% ]*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9#%.,'\" +/-]+$"));
    if (value.isEmpty() || value.size() > 200)
        return false;
    QString rest = value;
    rest.remove(colourFunction);
    if (rest.isEmpty())
        return true;
    // Quotes come in pairs, so that no string runs on into what follows.
    return plain.match(rest).hasMatch() && rest.count(QLatin1Char('"')) % 2 == 0
        && rest.count(QLatin1Char('\'')) % 2 == 0;
}

using AttributeFilter = QString (*)(const QString &value, const QString &ownFolder);

QString filterHref(const QString &value, const QString &)
{
    return safeLinkTarget(value);
}
QString filterTarget(const QString &value, const QString &)
{
    return value.compare(QLatin1String("_blank"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("_blank")
        : QString();
}
QString filterSrc(const QString &value, const QString &ownFolder)
{
    return safeImageSource(value, ownFolder);
}
QString filterText(const QString &value, const QString &)
{
    return plainAttributeText(value);
}
QString filterLength(const QString &value, const QString &)
{
    return plainLength(value);
}
QString filterSpan(const QString &value, const QString &)
{
    return plainSpan(value);
}
QString filterAlign(const QString &value, const QString &)
{
    return plainAlignment(value);
}
QString filterColour(const QString &value, const QString &)
{
    const QString colour = value.trimmed();
    return isPlainColour(colour) ? colour : QString();
}
QString filterFontSize(const QString &value, const QString &)
{
    return plainFontSize(value);
}
QString filterFace(const QString &value, const QString &)
{
    return plainFontFace(value);
}
QString filterStyle(const QString &value, const QString &)
{
    return reducedStyle(value);
}

struct AttributeRule
{
    const char *name;
    AttributeFilter filter;
};

// The elements that record text may use and the attributes each keeps, in
// the order they are written. Every element but br may carry a style, which
// is reduced to colours, font and alignment.
const QHash<QString, QVector<AttributeRule>> &allowedElements()
{
    static const QHash<QString, QVector<AttributeRule>> elements = [] {
        const AttributeRule style { "style", filterStyle };
        const AttributeRule align { "align", filterAlign };
        QHash<QString, QVector<AttributeRule>> table;
        for (const char *name : { "b", "i", "u", "s", "span", "ul", "ol", "li", "blockquote", "pre",
                                  "code", "sub", "sup", "center", "hr" })
            table.insert(QLatin1String(name), { style });
        for (const char *name :
             { "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "table", "thead", "tbody", "tr" })
            table.insert(QLatin1String(name), { align, style });
        for (const char *name : { "td", "th" })
            table.insert(QLatin1String(name),
                         { { "colspan", filterSpan }, { "rowspan", filterSpan }, align, style });
        table.insert(QStringLiteral("br"), {});
        table.insert(QStringLiteral("a"),
                     { { "href", filterHref }, { "target", filterTarget }, style });
        table.insert(QStringLiteral("img"),
                     { { "src", filterSrc },
                       { "alt", filterText },
                       { "width", filterLength },
                       { "height", filterLength },
                       style });
        table.insert(QStringLiteral("font"),
                     { { "color", filterColour },
                       { "size", filterFontSize },
                       { "face", filterFace },
                       style });
        return table;
    }();
    return elements;
}

// The tag rebuilt from the attributes that may stay; empty when the tag is
// not allowed at all.
QString rebuildTag(const RawTag &tag, const QString &ownFolder)
{
    const auto element = allowedElements().constFind(tag.name);
    if (element == allowedElements().constEnd())
        return QString();
    if (tag.closing)
        return QLatin1String("</") + tag.name + QLatin1Char('>');
    QString html = QLatin1Char('<') + tag.name;
    for (const AttributeRule &rule : element.value()) {
        const QString name = QLatin1String(rule.name);
        bool present = false;
        const QString value = attributeValue(tag, name, &present);
        if (!present)
            continue;
        const QString kept = rule.filter(value, ownFolder);
        if (!kept.isEmpty())
            html
                += QLatin1Char(' ') + name + QLatin1String("=\"") + escape(kept) + QLatin1Char('"');
    }
    return html + QLatin1Char('>');
}

QString escapeChar(QChar c)
{
    switch (c.unicode()) {
    case '&':
        return QStringLiteral("&amp;");
    case '<':
        return QStringLiteral("&lt;");
    case '>':
        return QStringLiteral("&gt;");
    case '"':
        return QStringLiteral("&quot;");
    case '\'':
        return QStringLiteral("&#39;");
    default:
        return QString(c);
    }
}

bool hasParentStep(const QString &path)
{
    const QStringList steps = path.split(QLatin1Char('/'));
    return steps.contains(QLatin1String(".."));
}

bool isInside(const QString &path, const QString &folder)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return folder.size() > 1 && path.startsWith(base);
}

// A picture written into the text is decoded by every renderer that shows
// it, without a limit of its own: it is kept only when its bytes stay under
// MaxDataImageBytes and its header claims no more pixels than the bounded
// reader decodes.
bool isBoundedPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > MaxDataImageBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty()
        && qint64(size.width()) * qint64(size.height()) <= MaxDecodePixels;
}

} // namespace

namespace {

// Appends c as escapeChar gives it, without a text of its own per character.
void appendEscaped(QString &out, QChar c, bool singleQuote)
{
    switch (c.unicode()) {
    case '&':
        out += QLatin1String("&amp;");
        break;
    case '<':
        out += QLatin1String("&lt;");
        break;
    case '>':
        out += QLatin1String("&gt;");
        break;
    case '"':
        out += QLatin1String("&quot;");
        break;
    case '\'':
        if (singleQuote)
            out += QLatin1String("&#39;");
        else
            out += c;
        break;
    default:
        out += c;
        break;
    }
}

} // namespace

QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text)
        appendEscaped(out, c, true);
    return out;
}

QString escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text)
        appendEscaped(out, c, false);
    return out;
}

QVector<Token> split(const QString &text, const QString &ownFolder)
{
    QVector<Token> tokens;
    tokens.reserve(text.size());
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        Token token;
        token.from = i;
        if (c == QLatin1Char('<')) {
            RawTag tag;
            if (readTag(text, i, &tag)) {
                const QString html = rebuildTag(tag, ownFolder);
                if (!html.isEmpty()) {
                    token.kind = Token::Tag;
                    token.length = tag.length;
                    token.html = html;
                    tokens.append(token);
                    i += tag.length;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            int length = 0;
            QString shown;
            if (readEntity(text, i, &length, &shown)) {
                token.kind = Token::Entity;
                token.length = length;
                token.html = text.mid(i, length);
                token.shown = shown;
                tokens.append(token);
                i += length;
                continue;
            }
        }
        token.kind = Token::Char;
        token.length = 1;
        token.html = escapeChar(c);
        token.shown = QString(c);
        tokens.append(token);
        ++i;
    }
    return tokens;
}

QString sanitize(const QString &text, const QString &ownFolder)
{
    // The tokens of split joined, made in one pass without a token per
    // character: record texts are long and mostly plain.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<')) {
            RawTag tag;
            if (readTag(text, i, &tag)) {
                const QString html = rebuildTag(tag, ownFolder);
                if (!html.isEmpty()) {
                    out += html;
                    i += tag.length;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            int length = 0;
            QString shown;
            if (readEntity(text, i, &length, &shown)) {
                out += text.midRef(i, length);
                i += length;
                continue;
            }
        }
        appendEscaped(out, c, true);
        ++i;
    }
    return out;
}

namespace {

enum class Use { Link, Picture };

// The encoded address of a link or a picture that may stay in the text.
// Both: web addresses with a host. Links also: ftp addresses with a host,
// mailto addresses, "custom-files:" references without "..", and any local
// file, since the click handler asks before it opens one outside the
// database's folder. Pictures load without a click, so a local one is kept
// only inside ownFolder.
QString checkedUrl(const QString &url, const QString &ownFolder, Use use)
{
    const QUrl link(url.trimmed(), QUrl::TolerantMode);
    if (!link.isValid() || link.isRelative())
        return QString();
    const QString scheme = link.scheme().toLower();
    const bool isLink = use == Use::Link;
    bool ok = false;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        ok = !link.host().isEmpty();
    } else if (scheme == QLatin1String("ftp")) {
        ok = isLink && !link.host().isEmpty();
    } else if (scheme == QLatin1String("mailto")) {
        ok = isLink && !link.path().isEmpty();
    } else if (scheme == QLatin1String("custom-files")) {
        // "custom-files:///" + a name relative to the database's
        // attached-files folder, resolved there later: a host, an absolute
        // path or a parent step would leave that folder.
        const QString path = link.path(QUrl::FullyDecoded);
        ok = isLink && link.toEncoded(QUrl::FullyEncoded).startsWith("custom-files:///")
            && path.size() > 1 && path.at(1) != QLatin1Char('/') && !hasParentStep(path);
    } else if (scheme == QLatin1String("file")) {
        // Only a local file: "file://db/coins/x.png" names a machine.
        const QString path = link.toLocalFile();
        const bool local = link.host().isEmpty() && link.authority().isEmpty() && !path.isEmpty()
            && QDir::isAbsolutePath(path);
        // A picture's real path, links resolved, must lie inside the folder.
        ok = local
            && (isLink
                || (!ownFolder.isEmpty() && !hasParentStep(path)
                    && isInside(DbFolderPaths::resolvedPath(path),
                                DbFolderPaths::resolvedPath(ownFolder))));
    }
    return ok ? QString::fromLatin1(link.toEncoded(QUrl::FullyEncoded)) : QString();
}

} // namespace

QString safeLinkTarget(const QString &url)
{
    return checkedUrl(url, QString(), Use::Link);
}

QString safeImageSource(const QString &url, const QString &ownFolder)
{
    // Pictures written into the text itself, in the formats every page
    // shows; not SVG, which may carry scripts and links of its own.
    static const QRegularExpression dataImage(
        QStringLiteral("^\\s*data:image/(png|jpeg|jpg|gif|bmp|webp);base64,([A-Za-z0-9+/=\\s]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (url.size() > (MaxDataImageBytes / 3 + 1) * 4 * 2)
        return QString(); // far past the limit, even with white space
    const QRegularExpressionMatch data = dataImage.match(url);
    if (data.hasMatch()) {
        QString payload = data.captured(2);
        payload.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!isBoundedPicture(QByteArray::fromBase64(payload.toLatin1())))
            return QString();
        return QLatin1String("data:image/") + data.captured(1).toLower() + QLatin1String(";base64,")
            + payload;
    }
    return checkedUrl(url, ownFolder, Use::Picture);
}

QString reducedStyle(const QString &css)
{
    static const QSet<QString> kept = {
        QStringLiteral("color"),
        QStringLiteral("background-color"),
        QStringLiteral("font"),
        QStringLiteral("font-family"),
        QStringLiteral("font-size"),
        QStringLiteral("font-style"),
        QStringLiteral("font-weight"),
        QStringLiteral("font-variant"),
        QStringLiteral("text-decoration"),
        QStringLiteral("text-align"),
    };
    if (css.size() > 4096)
        return QString();
    QStringList declarations;
    for (const QString &declaration : css.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).simplified();
        if (kept.contains(name) && isPlainCssValue(value))
            declarations.append(name + QLatin1String(": ") + value);
    }
    return declarations.join(QLatin1String("; "));
}

QString cssStringBody(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            continue;
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace HtmlText
