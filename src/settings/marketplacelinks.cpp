#include "marketplacelinks.h"

#include <QUrlQuery>

namespace {

struct SiteInfo
{
    const char *base;
    const char *variable;
    const char *path;
    const char *key;
};

constexpr SiteInfo sites[MarketplaceLinks::SiteCount] = {
    { "https://www.delcampe.net", "KN_DELCAMPE_URL", "/en_GB/collectables/search", "term" },
    { "https://www.ebay.com", "KN_EBAY_COM_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.co.uk", "KN_EBAY_CO_UK_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.fr", "KN_EBAY_FR_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.de", "KN_EBAY_DE_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.es", "KN_EBAY_ES_URL", "/sch/i.html", "_nkw" },
    { "https://www.ebay.it", "KN_EBAY_IT_URL", "/sch/i.html", "_nkw" },
    { "https://www.stampworld.com", "KN_SW_URL", "/en/search/", "q" },
};

} // namespace

MarketplaceLinks::MarketplaceLinks()
{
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
    const QString query = text.simplified();
    if (query.isEmpty())
        return QUrl();
    QUrl url(m_base[site] + QString::fromLatin1(sites[site].path), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    // Every character that has a meaning in a query is encoded, so the text
    // can never add parameters of its own.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query));
    QUrlQuery items;
    items.setQuery(QString::fromLatin1(sites[site].key) + QLatin1Char('=') + encoded);
    url.setQuery(items);
    return url;
}
