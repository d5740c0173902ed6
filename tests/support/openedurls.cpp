/*
 * Registers the open slot as the QDesktopServices handler for each given scheme, and unsets those
 * handlers again on destruction.
 */
#include "openedurls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls(const QStringList &schemes)
    : m_schemes(schemes)
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedUrls::~OpenedUrls()
{
    for (const QString &scheme : qAsConst(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
}
