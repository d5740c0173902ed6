#pragma once

#include <QString>
#include <QUrl>

// The marketplace sites: Delcampe, the six national eBay sites and SW, with
// the searches of the item menu. Each site's base address is a setting of
// this object, read at construction from an environment variable
// (KN_DELCAMPE_URL, KN_EBAY_COM_URL, KN_EBAY_CO_UK_URL, KN_EBAY_FR_URL,
// KN_EBAY_DE_URL, KN_EBAY_ES_URL, KN_EBAY_IT_URL, KN_SW_URL) and defaulting
// to the real site; the application settings take the eBay and Delcampe
// addresses of the entry form's web search from here. The searched text is
// always percent-encoded into the query.
class MarketplaceLinks
{
public:
    enum Site { Delcampe, EBayCom, EBayCoUk, EBayFr, EBayDe, EBayEs, EBayIt, SW, SiteCount };

    MarketplaceLinks();

    // The default address of a site and the variable that replaces it.
    static QString defaultBaseUrl(Site site);
    static const char *environmentVariable(Site site);
    // The site's address from its variable, else the default; no trailing "/".
    static QString configuredBaseUrl(Site site);

    QString baseUrl(Site site) const;
    // An empty address restores the default.
    void setBaseUrl(Site site, const QString &url);

    // The search page for the text: the base address, the site's search path
    // and the text as one encoded query value. Invalid when the text is
    // blank or the base address is neither http nor https.
    QUrl searchUrl(Site site, const QString &text) const;

private:
    QString m_base[SiteCount];
};
