/*
 * Builds the help page's links and texts: mail links with a percent-encoded subject and body,
 * manual and set-up pages resolved against the site the settings give, and the product and version
 * strings. Nothing here keeps state, and supportUrl and requestUrl both go through mailUrl.
 */
#include "helpactions.h"

#include "makersite.h"
#include "statictranslate.h"

namespace HelpActions {

namespace {
const char kDefaultSupportMail[] = "support@tavrin-kestrovanimbel.com";
const char kManualPage[] = "varozo-collecting-software-manual.html";
const char kSetupPage[] = "varozo-collecting-software-setup.html";
} // namespace

QString productText()
{
    return QStringLiteral("Tavrin Varozo Kestrovanimbel") + QStringLiteral(" for Mac");
}

QString supportMailAddress()
{
    // An unset variable and an empty one both fall back to the built-in mailbox.
    const QString fromEnvironment = qEnvironmentVariable("KN_SUPPORT_MAIL");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultSupportMail) : fromEnvironment;
}

QUrl mailUrl(const QString &address, const QString &subject, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // Every reserved character of the texts is percent-encoded, so a "&" or
    // "#" in a subject cannot start another parameter.
    QString query
        = QStringLiteral("Subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    if (!body.isEmpty())
        query += QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    // StrictMode takes the query as already encoded; because both texts were encoded above, only
    // the "=" and "&" separators stay literal.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl supportUrl(const QString &address)
{
    return mailUrl(address,
                   QStringLiteral("Support request for") + QLatin1Char(' ') + productText());
}

QUrl requestUrl(const QString &address, bool isContact)
{
    return mailUrl(
        address, QStringLiteral("New feature request for") + QLatin1Char(' ') + productText(),
        isContact ? QString() : QStringLiteral("Hello,\nI would like to request new features:"));
}

QUrl manualUrl(const CAppSettings *settings)
{
    // resolved() keeps the site's path only up to its last slash: a site path "/docs/" gets the
    // page name appended, while "/docs" would have "docs" replaced by it.
    return MakerSite::webSiteUrl(settings).resolved(QUrl(QString::fromLatin1(kManualPage)));
}

QUrl setupUrl(const CAppSettings *settings)
{
    return MakerSite::webSiteUrl(settings).resolved(QUrl(QString::fromLatin1(kSetupPage)));
}

QString versionText(int version)
{
    // One byte per part: 0x010203 (66051) gives "1.2.3", and any bits above the third byte are
    // dropped.
    return QString::number((version >> 16) & 0xff) + QLatin1Char('.')
        + QString::number((version >> 8) & 0xff) + QLatin1Char('.')
        + QString::number(version & 0xff);
}

QString aboutText(int version)
{
    return productText() + QStringLiteral("\r\n") + StaticTranslate::t(QStringLiteral("Version"))
        + QLatin1Char(' ') + versionText(version);
}

} // namespace HelpActions
