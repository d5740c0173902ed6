/*
 * Builds, as plain data, everything the web search tab needs. That covers site search addresses
 * made from the configured base and the phrase's query words, the busy, failure and picture-table
 * pages, a jQuery harvest script per site, and the reading of its JSON result. A typical path runs
 * baseUrl and searchUrl to load a result page, runs harvestScript in it and passes its value to
 * readHarvest. The image list then goes through safeImageAddresses into tablePage. openUrlAddress
 * completes the text typed for Open URL.
 */
#include "websearch.h"

#include "cappsettings.h"
#include "statictranslate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdlib>

namespace WebSearch {

namespace {

QString stripSlashes(QString base)
{
    base = base.trimmed();
    // Every trailing slash is removed, so a base ending in several slashes still joins cleanly
    // with site paths that begin with one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString encoded(const QString &word)
{
    // Percent-encoded output is plain ASCII, so reading it as Latin-1 loses nothing. A non-ASCII
    // letter comes out as its UTF-8 bytes, for example two escapes for é.
    return QString::fromLatin1(QUrl::toPercentEncoding(word));
}

QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    const QJsonArray array = value.toArray();
    // Entries that are not strings are dropped, and a value that is not an array gives an empty
    // list.
    for (const QJsonValue &item : array) {
        if (item.isString())
            out.append(item.toString());
    }
    return out;
}

// The part every harvest script shares: it runs in the program's own script
// world, where jQuery was put as qt.jQuery, and yields one JSON text.
QString wrapHarvest(const QString &body)
{
    // The script returns the JSON text of r with all three arrays present, even when a site's body
    // fills only ahrefi.
    return QStringLiteral("(function () {\n"
                          "  function knHarvest() {\n"
                          "    var $ = qt.jQuery;\n"
                          "    var r = { ahrefi: [], ahref: [], ahreftext: [] };\n")
        + body
        + QStringLiteral("    return JSON.stringify(r);\n"
                         "  }\n"
                         "  return knHarvest();\n"
                         "})();\n");
}

} // namespace

QString colnectCategory()
{
    return QStringLiteral("varozo");
}

QString baseUrl(const CAppSettings *settings, Site site)
{
    // Without settings, or for a site value outside the enum, the base is empty.
    if (!settings)
        return QString();
    switch (site) {
    case EBay:
        return stripSlashes(settings->ebayBaseUrl);
    case Amazon:
        return stripSlashes(settings->amazonBaseUrl);
    case Delcampe:
        return stripSlashes(settings->delcampeBaseUrl);
    case Colnect:
        return stripSlashes(settings->colnectBaseUrl);
    }
    return QString();
}

Tracking drawTracking()
{
    Tracking tracking;
    // The remainders give the ranges 0 to 9998, 0 to 998 and 0 to 9998.
    tracking.r1 = std::rand() % 9999;
    tracking.r2 = std::rand() % 999;
    tracking.r3 = std::rand() % 9999;
    return tracking;
}

QString queryWords(const QString &phrase)
{
    if (phrase.isEmpty())
        return QString();
    // Empty pieces are kept, and the loop skips them after the first: "red  car" gives red, an
    // empty word and car, hence "red+car". The first word is always taken, even when empty, so "
    // red" gives "+red".
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    QString query = encoded(words.first());
    for (int i = 1; i < words.size(); ++i) {
        if (!words.at(i).isEmpty())
            query += QLatin1Char('+') + encoded(words.at(i));
    }
    return query;
}

QUrl searchUrl(Site site, const QString &base, const QString &phrase, const QString &category,
               const Tracking &tracking)
{
    if (phrase.isEmpty())
        return QUrl();
    const QString host = stripSlashes(base);
    // Strict parsing plus the checks below reject a base with no host, or with a scheme other than
    // http or https, and return an invalid address.
    const QUrl hostUrl(host, QUrl::StrictMode);
    const QString scheme = hostUrl.scheme().toLower();
    if (!hostUrl.isValid() || hostUrl.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    const QString words = queryWords(phrase);
    QString address;
    switch (site) {
    case EBay:
        address = host + QStringLiteral("/sch/i.html?_nkw=") + words
            + QStringLiteral("&_sacat=See-All-Categories&_trksid=p") + QString::number(tracking.r1)
            + QStringLiteral(".c0.m") + QString::number(tracking.r2) + QStringLiteral(".l")
            + QString::number(tracking.r3);
        break;
    case Amazon:
        address = host + QStringLiteral("/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=")
            + words;
        break;
    case Delcampe:
        address = host + QStringLiteral("/items?searchString=") + words;
        break;
    case Colnect:
        // Only this site uses the category, encoded like a query word.
        address = host + QStringLiteral("/en/") + encoded(category)
            + QStringLiteral("/list/item_name/") + words;
        break;
    }
    // The words are already encoded, and tolerant parsing keeps them as written.
    return QUrl(address, QUrl::TolerantMode);
}

QString busyPage(Site site, const QString &phrase)
{
    // Amazon pages get the size as a CSS style; the others get it through the font size attribute.
    const QString open = site == Amazon
        ? QStringLiteral("<html><body><font style=\"font-size: 15pt\">")
        : QStringLiteral("<html><body><font size=\"5\">");
    return open + StaticTranslate::t(QStringLiteral("Processing request")) + QStringLiteral(": \"")
        + phrase.toHtmlEscaped() + QStringLiteral("\"</font></body></html>");
}

QString failurePage()
{
    return QStringLiteral("<html><body>")
        + StaticTranslate::t(QStringLiteral("Unable to complete request!"))
        + QStringLiteral("</body></html>");
}

QStringList safeImageAddresses(const QStringList &addresses, const QUrl &pageUrl)
{
    QStringList out;
    for (const QString &address : addresses) {
        // Blank entries and strings QUrl cannot parse are dropped.
        const QUrl relative(address.trimmed(), QUrl::TolerantMode);
        if (!relative.isValid() || address.trimmed().isEmpty())
            continue;
        // Relative addresses take the scheme and host of the result page. Without a valid page
        // address they stay relative and fail the scheme check below.
        const QUrl url = pageUrl.isValid() ? pageUrl.resolved(relative) : relative;
        const QString scheme = url.scheme().toLower();
        const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && !url.host().isEmpty();
        // A data address counts only when its path, which holds the media type, begins with image/
        // in any case.
        const bool dataImage = scheme == QLatin1String("data")
            && url.path().startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
        if (web || dataImage)
            out.append(url.toString(QUrl::FullyEncoded));
    }
    return out;
}

int tableCellCount(int n)
{
    if (n <= 0)
        return 0;
    // Rounds up to a multiple of five: 7 pictures give 10 cells, and 31 give 35, which is capped
    // at 30.
    const int cells = (n + 4) / 5 * 5;
    return cells > kMaxCells ? kMaxCells : cells;
}

QString tablePage(const QStringList &safeAddresses)
{
    const int n = safeAddresses.size();
    const int cells = tableCellCount(n);
    QString page = QStringLiteral("<html><body oncontextmenu=\"return false;\"><table><tr>");
    // Rows break every kCellsPerRow cells, so 10 cells fall into rows of 4, 4 and 2. Cells past
    // the last picture stay empty, and pictures beyond the cell count are not shown.
    for (int i = 0; i < cells; ++i) {
        if (i != 0 && i % kCellsPerRow == 0)
            page += QStringLiteral("</tr><tr>");
        page += QStringLiteral("<td width=\"140px\" align=\"center\">");
        if (i < n) {
            // Escaping keeps an address from ending the src attribute early. The i attribute
            // carries the picture's index in safeAddresses.
            page += QStringLiteral(
                        "<img class=\"img  img_click_really_catch\" width=\"220px\" src=\"")
                + safeAddresses.at(i).toHtmlEscaped() + QStringLiteral("\" alt=\"Item image\" i=\"")
                + QString::number(i) + QStringLiteral("\" itemprop=\"image\"></img><br />");
        }
        page += QStringLiteral("</td>");
    }
    page += QStringLiteral("</tr></table></body></html>");
    return page;
}

QString harvestScript(Site site)
{
    switch (site) {
    case EBay:
        // An image without src is passed over; the rest of the page counts.
        return wrapHarvest(QStringLiteral(
            "    $('img').each(function () {\n"
            "      var src = $(this).attr('src');\n"
            "      if (typeof src === 'string' && src.indexOf('thumbs') > 0) r.ahrefi.push(src);\n"
            "    });\n"
            "    $('div[itemprop=\"name\"] a').each(function () {\n"
            "      r.ahref.push(String($(this).attr('href')));\n"
            "      r.ahreftext.push(String($(this).html()));\n"
            "    });\n"));
    case Amazon:
        return wrapHarvest(QStringLiteral(
            "    $('img[srcset][data-search-image-load]').each(function () {\n"
            "      var src = $(this).attr('src');\n"
            "      if (typeof src === 'string')\n"
            "        r.ahrefi.push(src.substring(0, src.length - 14) + 'AC_US218_.jpg');\n"
            "    });\n"));
    case Delcampe:
        return wrapHarvest(QStringLiteral(
            "    $('a.img-view.btn-zoom[data-item-id][data-zoom]').each(function () {\n"
            "      var href = $(this).attr('href');\n"
            "      if (typeof href === 'string') r.ahrefi.push(href);\n"
            "    });\n"));
    case Colnect:
        break;
    }
    return QString();
}

Harvest readHarvest(Site site, const QVariant &result)
{
    Harvest harvest;
    // Only a string result is parsed. Any other variant, invalid JSON or a document that is not an
    // object gives empty lists.
    if (result.userType() != QMetaType::QString)
        return harvest;
    const QJsonDocument document = QJsonDocument::fromJson(result.toString().toUtf8());
    if (!document.isObject())
        return harvest;
    const QJsonObject object = document.object();
    harvest.images = stringsOf(object.value(QStringLiteral("ahrefi")));
    // Link lists are read only for EBay; any that another site's script returned are ignored.
    if (site == EBay) {
        harvest.links = stringsOf(object.value(QStringLiteral("ahref")));
        harvest.linkTexts = stringsOf(object.value(QStringLiteral("ahreftext")));
    }
    return harvest;
}

QString openUrlAddress(const QString &typed, const QString &startPage)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return startPage;
    for (const char *scheme : { "http://", "https://", "file:///" }) {
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return text;
    }
    return QStringLiteral("https://") + text;
}

} // namespace WebSearch
