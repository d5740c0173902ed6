#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class CAppSettings;

// The pure side of the entry form's web search tab: search addresses, the
// pages the form builds itself, the harvest scripts run in a result page and
// the reading of their results. Nothing here needs a page or a widget.
namespace WebSearch {

// The site of a search; the numbers are the site codes of the search tab.
enum Site : int { EBay = 0, Amazon = 1, Delcampe = 2, Colnect = 3 };

// How long a result page may take to load before the search gives up.
constexpr int kPageTimeoutMs = 20000;
// The cells of the table page, and the cells per row.
constexpr int kMaxCells = 30;
constexpr int kCellsPerRow = 4;

// The category of the Colnect search.
QString colnectCategory();

// The base address of a site: the settings' one, without trailing "/".
QString baseUrl(const CAppSettings *settings, Site site);

// The three numbers of the eBay tracking parameter.
struct Tracking
{
    int r1 = 0;
    int r2 = 0;
    int r3 = 0;
};
// Drawn from the C library generator in the order r1, r2, r3.
Tracking drawTracking();

// The query words of a phrase: the phrase split at each blank, empty pieces
// kept, every word percent-encoded; the first word, then "+" and each further
// word that is not empty. Empty for an empty phrase.
QString queryWords(const QString &phrase);

// The search address of a site for a phrase: the base, the site's path and
// the query words. An empty phrase gives an invalid address.
QUrl searchUrl(Site site, const QString &base, const QString &phrase,
               const QString &category = QString(), const Tracking &tracking = Tracking());

// The page shown while a search loads: the translated "Processing request"
// and the phrase, escaped.
QString busyPage(Site site, const QString &phrase);
// The page shown when a search fails or takes too long.
QString failurePage();

// Addresses the table page may show: each resolved against the result page's
// address and kept only when it is http, https or a data: image.
QStringList safeImageAddresses(const QStringList &addresses, const QUrl &pageUrl);
// The number of cells for n pictures: the smallest multiple of five not below
// n, at most kMaxCells.
int tableCellCount(int n);
// The table page of the harvested pictures, four cells to a row, each
// address written escaped as an attribute value. The addresses must already
// be safe (see safeImageAddresses).
QString tablePage(const QStringList &safeAddresses);

// The harvest script of a site; empty for a site without one (Colnect).
QString harvestScript(Site site);

// What a harvest yields.
struct Harvest
{
    QStringList images; // "ahrefi"
    QStringList links; // "ahref", eBay only
    QStringList linkTexts; // "ahreftext", eBay only
};
// Reads a harvest script's result; anything that is not the expected JSON
// text gives empty lists.
Harvest readHarvest(Site site, const QVariant &result);

// The address Open URL loads for the typed text: the start page for an empty
// text; the text as typed when it begins with "http://", "https://" or
// "file:///" in any case; else the text behind "https://".
QString openUrlAddress(const QString &typed, const QString &startPage);

} // namespace WebSearch
