/*
 * Builds marketplace search addresses from a table of base addresses held in each object, one per
 * site, filled from environment variables when the object is built. A fixed table gives each
 * site's default address, its variable, its search path and its query key. The table is indexed by
 * the Site values, so its rows must follow the enum's order. searchUrl encodes the whole text as
 * one query value. The item-menu searches build the query by hand from words encoded one at a
 * time, once webBase has accepted the base address.
 */
#include "marketplacelinks.h"

#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// One row per site: the default base address, the environment variable that replaces it, the path
// of the generic search page and the query key that carries the searched text.
struct SiteInfo
{
    const char *base;
    const char *variable;
    const char *path;
    const char *key;
};

// Indexed by Site and sized by SiteCount, so the rows must stay in the enum's order: Delcampe
// first, the six eBay sites next, SW last.
constexpr SiteInfo sites[MarketplaceLinks::SiteCount] = {
    { "https://www.delcampe.net", "KN_DELCAMPE_URL", "/en_GB/collectables/search", "term" },
    { "https://www.ebay.com", "KN_EBAY_COM_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.co.uk", "KN_EBAY_CO_UK_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.fr", "KN_EBAY_FR_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.de", "KN_EBAY_DE_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.es", "KN_EBAY_ES_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.it", "KN_EBAY_IT_URL", "/sch/i.html", "_nkw" },
    { "https://www.bidstart.com", "KN_SW_URL", "/search_results.php", "keywords" },
};

} // namespace

MarketplaceLinks::MarketplaceLinks()
{
    // An unset or blank variable gives an empty string, which setBaseUrl turns into the site's
    // default.
    for (int s = 0; s < SiteCount; ++s)
        setBaseUrl(Site(s), qEnvironmentVariable(sites[s].variable));
}

QString MarketplaceLinks::defaultBaseUrl(Site site)
{
    return QString::fromLatin1(sites[site].base);
}

const char *MarketplaceLinks::environmentVariable(Site site)
{
    return sites[site].variable;
}

QString MarketplaceLinks::configuredBaseUrl(Site site)
{
    // A fresh object reads the environment again on every call, so setBaseUrl calls made on other
    // objects have no effect here.
    return MarketplaceLinks().baseUrl(site);
}

QString MarketplaceLinks::baseUrl(Site site) const
{
    return m_base[site];
}

void MarketplaceLinks::setBaseUrl(Site site, const QString &url)
{
    QString base = url.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_base[site] = base.isEmpty() ? defaultBaseUrl(site) : base;
}

QUrl MarketplaceLinks::searchUrl(Site site, const QString &text) const
{
    // simplified trims and collapses runs of whitespace, so "  red   car " becomes "red car" and a
    // text of spaces only counts as blank.
    const QString query = text.simplified();
    if (query.isEmpty())
        return QUrl();
    // StrictMode refuses a malformed base instead of repairing it; unlike webBase, no host is
    // required here.
    QUrl url(m_base[site] + QString::fromLatin1(sites[site].path), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    // Every character that has a meaning in a query is encoded, so the text
    // can never add parameters of its own.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query));
    QUrlQuery items;
    // Example: key "_nkw" and text "a&b c" give "_nkw=a%26b%20c".
    items.setQuery(QString::fromLatin1(sites[site].key) + QLatin1Char('=') + encoded);
    url.setQuery(items);
    return url;
}

namespace {

QString marketplaceWord(const QString &word)
{
    // Every character outside the unreserved set is percent-encoded, "+" and "&" included, so
    // "a+b" becomes "a%2Bb" and cannot pass for two joined words.
    return QString::fromLatin1(QUrl::toPercentEncoding(word));
}

// "+" and each non-empty word, encoded.
QString marketplaceMoreWords(const QStringList &words)
{
    QString out;
    // Example: ["red", "", "car"] gives "+red+car"; an empty list gives an empty string.
    for (const QString &word : words) {
        if (!word.isEmpty())
            out += QLatin1Char('+') + marketplaceWord(word);
    }
    return out;
}

// The words joined by "+" as they are, empty ones included.
QString marketplaceAllWords(const QString &text)
{
    QStringList encoded;
    // splitWords keeps empty words, so "red  car" gives "red++car" and a leading space gives a
    // leading "+".
    for (const QString &word : MarketplaceLinks::splitWords(text))
        encoded.append(marketplaceWord(word));
    return encoded.join(QLatin1Char('+'));
}

} // namespace

MarketplaceLinks::TrackingNumbers MarketplaceLinks::drawTrackingNumbers()
{
    QRandomGenerator *random = QRandomGenerator::global();
    TrackingNumbers numbers;
    // bounded(n) returns 0 to n - 1, so r1 and r3 lie in 0..9998 and r2 in 0..998.
    numbers.r1 = int(random->bounded(9999));
    numbers.r2 = int(random->bounded(999));
    numbers.r3 = int(random->bounded(9999));
    return numbers;
}

QStringList MarketplaceLinks::splitWords(const QString &text)
{
    return text.split(QLatin1Char(' '));
}

QString MarketplaceLinks::webBase(Site site) const
{
    // The stored text is returned, not the parsed form. A base with no host, or with a scheme
    // other than http or https, gives an empty string, which every item search turns into an
    // invalid URL.
    const QUrl url(m_base[site], QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QString();
    return m_base[site];
}

QUrl MarketplaceLinks::ebayItemSearch(Site site, const QStringList &words,
                                      const QStringList &categoryWords,
                                      TrackingNumbers tracking) const
{
    // The range test relies on the six eBay sites being consecutive in the enum, from EBayCom to
    // EBayIt.
    if (site < EBayCom || site > EBayIt)
        return QUrl();
    const QString base = webBase(site);
    if (base.isEmpty())
        return QUrl();
    // Example: words ["red", "car"], category words ["toys"] and tracking 12, 3, 45 give base +
    // "/sch/i.html?_nkw=varozo+red+car+toys&_sacat=See-All-Categories&_trksid=p12.c0.m3.l45".
    const QString address = base + QStringLiteral("/sch/i.html?_nkw=varozo")
        + marketplaceMoreWords(words) + marketplaceMoreWords(categoryWords)
        + QStringLiteral("&_sacat=See-All-Categories&_trksid=p%1.c0.m%2.l%3")
              .arg(tracking.r1)
              .arg(tracking.r2)
              .arg(tracking.r3);
    return QUrl(address, QUrl::TolerantMode);
}

QUrl MarketplaceLinks::delcampeItemSearch(const QString &text, const QString &category) const
{
    const QString base = webBase(Delcampe);
    if (base.isEmpty())
        return QUrl();
    QString address = base + QStringLiteral("/items?searchString=") + marketplaceAllWords(text);
    // Example: text "red car" and category "toys" give "/items?searchString=red+car+toys"; an
    // empty category adds nothing.
    if (!category.isEmpty())
        address += QLatin1Char('+') + marketplaceAllWords(category);
    return QUrl(address, QUrl::TolerantMode);
}

QUrl MarketplaceLinks::swItemSearch(const QStringList &words,
                                    const QStringList &categoryWords) const
{
    const QString base = webBase(SW);
    if (base.isEmpty())
        return QUrl();
    // The first word is kept even when it is empty, so ["", "car"] gives "keywords=+car". An empty
    // list gives "keywords=" followed only by the category words.
    const QString first = words.isEmpty() ? QString() : words.first();
    const QString address = base + QStringLiteral("/search_results.php?keywords=")
        + marketplaceWord(first) + marketplaceMoreWords(words.mid(1))
        + marketplaceMoreWords(categoryWords)
        + QStringLiteral("&category=1&advsrc=&submitsearch=");
    return QUrl(address, QUrl::TolerantMode);
}
