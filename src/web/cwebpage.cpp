/*
 * Supplies WebRules' user agent for any address; the address itself is ignored.
 */
#include "cwebpage.h"

#include "webrules.h"

CWebPage::CWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
}

QString CWebPage::userAgentForUrl(const QUrl &) const
{
    return WebRules::userAgent();
}
