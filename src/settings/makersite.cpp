/*
 * Builds the maker's web site address from the settings, or from a built-in address when there are
 * no settings or the setting is empty, always ending it with a slash.
 */
#include "makersite.h"

#include "cappsettings.h"

namespace MakerSite {

namespace {
const char kMakerDefaultWebSite[] = "https://www.tavrin-kestrovanimbel.com";
} // namespace

QUrl webSiteUrl(const CAppSettings *settings)
{
    QString base = settings ? settings->webSiteUrl : QString();
    if (base.isEmpty())
        base = QString::fromLatin1(kMakerDefaultWebSite);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base);
}

} // namespace MakerSite
