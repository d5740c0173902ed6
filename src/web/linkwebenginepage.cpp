/*
 * Clicked links become linkClicked signals.
 */
#include "linkwebenginepage.h"

#include "weblog.h"
#include "webrules.h"

LinkWebEnginePage::LinkWebEnginePage(QObject *parent)
    : CWebPage(parent)
{
}

bool LinkWebEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    if (type != NavigationTypeLinkClicked)
        return true;
    qCDebug(lcWeb).noquote() << "link clicked" << WebRules::logAddress(url);
    emit linkClicked(url);
    // Refusing the navigation keeps the current document shown.
    return false;
}
