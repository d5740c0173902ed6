#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The marketplace sites: Delcampe, the six national eBay sites and SW, with
// the searches of the item menu. Each site's base address is a setting of
// this object, read at construction from an environment variable
// (KN_DELCAMPE_URL, KN_EBAY_COM_URL, KN_EBAY_CO_UK_URL, KN_EBAY_FR_URL,
// KN_EBAY_DE_URL, KN_EBAY_ES_URL, KN_EBAY_IT_URL, KN_SW_URL) and defaulting
// to the real site; the application settings take the eBay and Delcampe
// addresses of the entry form's web search from here. The searched text is
// always percent-encoded into the query.
//
// The item menu's look-ups use the item searches below: each word of the
// item is percent-encoded on its own and the words are joined by "+", so a
// word can never end the query value or add a key of its own.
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

    // The numbers of eBay's "_trksid" key: r1 below 9999, r2 below 999, r3
    // below 9999.
    struct TrackingNumbers
    {
        int r1 = 0;
        int r2 = 0;
        int r3 = 0;
    };
    static TrackingNumbers drawTrackingNumbers();

    // An eBay item search (site one of the six eBay sites): the site's
    // "/sch/i.html?_nkw=" then "varozo", "+" and each non-empty word, "+" and
    // each non-empty category word, "&_sacat=See-All-Categories" and
    // "&_trksid=p" r1 ".c0.m" r2 ".l" r3.
    QUrl ebayItemSearch(Site site, const QStringList &words, const QStringList &categoryWords,
                        TrackingNumbers tracking) const;
    // A Delcampe item search: "/items?searchString=" and the text with each
    // space made "+" (two spaces give two), then "+" and the category text
    // when it is not empty.
    QUrl delcampeItemSearch(const QString &text, const QString &category) const;
    // An SW item search: "/search_results.php?keywords=" and the first word
    // as it is (even empty), then "+" and each further non-empty word and
    // each non-empty category word, then "&category=1&advsrc=&submitsearch=".
    QUrl swItemSearch(const QStringList &words, const QStringList &categoryWords) const;

    // The words of a text split at single spaces, empty words kept.
    static QStringList splitWords(const QString &text);

private:
    // The site's base address when it is http or https; empty otherwise.
    QString webBase(Site site) const;
    QString m_base[SiteCount];
};
