#pragma once

#include <QUrl>

class CAppSettings;

// The address of the maker's web site, which the help commands and the
// on-line template gallery build on.
namespace MakerSite {

// The site from the settings (webSiteUrl, which KN_WEB_SITE_URL replaces),
// or the default site when the settings are null or give none; always ending
// with "/".
QUrl webSiteUrl(const CAppSettings *settings);

} // namespace MakerSite
