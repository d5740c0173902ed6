#pragma once

#include <QString>
#include <QUrl>

class CAppSettings;

// The addresses and texts of the help page's commands. The web site comes
// from the settings (MakerSite::webSiteUrl); the support mailbox from
// KN_SUPPORT_MAIL or the maker's default.
namespace HelpActions {

// The product text the about box and the mail subjects use.
QString productText();

// The maker's support mailbox.
QString supportMailAddress();

// "mailto:" + the support address with the subject (and, when body is not
// empty, the body) as percent-encoded query parameters.
QUrl mailUrl(const QString &address, const QString &subject, const QString &body = QString());

// The mails of "Bug Report", "Feature Request" (isContact false, with a body)
// and "Contact Us" (isContact true, no body).
QUrl supportUrl(const QString &address);
QUrl requestUrl(const QString &address, bool isContact);

// The user guide page on the maker's web site.
QUrl manualUrl(const CAppSettings *settings);

// The set-up page on the maker's web site, shown in the browser on a first
// start.
QUrl setupUrl(const CAppSettings *settings);

// The version as "major.minor.patch" from a number coded 0xMMmmpp.
QString versionText(int version);

// The about box's text for a version number.
QString aboutText(int version);

} // namespace HelpActions
