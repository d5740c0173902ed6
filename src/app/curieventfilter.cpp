/*
 * Catches file-open events sent to the application, keeps the accepted one's URL as text and emits
 * uriOpened; a single-shot timer drops requests that arrive within the debounce interval.
 */
#include "curieventfilter.h"

#include <QFileOpenEvent>

CURIEventFilter::CURIEventFilter()
{
    m_debounce.setSingleShot(true);
}

bool CURIEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);
    if (m_debounce.isActive())
        return false;
    // Started before the empty check, so an event with an empty URL still opens a new debounce
    // window.
    m_debounce.start(m_debounceInterval);
    const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
    if (url.isEmpty())
        return false;
    m_lastUrl = url.toString();
    emit uriOpened(m_lastUrl);
    return false;
}

void CURIEventFilter::emitUrlOpened()
{
    // Sends the last kept URL again, which is empty if none was accepted yet.
    emit uriOpened(m_lastUrl);
}
