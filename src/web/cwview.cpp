/*
 * Holds one MyQWebEnginePage, either its own or one it is given, and turns that page's picture
 * clicks into pixmaps through Script::getImagePixmap. HTML goes through setTheHtml and so gets the
 * click script; setUrl loads without it.
 */
#include "cwview.h"

#include "myqwebenginepage.h"
#include "script.h"
#include "weblog.h"

CWView::CWView(CDataFile *data, QWidget *parent)
    : QWebEngineView(parent)
    , m_data(data)
{
}

void CWView::adopt(MyQWebEnginePage *page)
{
    m_page = page;
    QWebEngineView::setPage(page);
    // Reported sources keep any file prefix in this view.
    page->removeLocalhostFromSrc = false;
    // Disconnecting first keeps a single connection when the same page is adopted again.
    disconnect(page, &MyQWebEnginePage::imageClicked, this, &CWView::emitImageClicked);
    connect(page, &MyQWebEnginePage::imageClicked, this, &CWView::emitImageClicked);
}

void CWView::initPage()
{
    if (!m_page)
        adopt(new MyQWebEnginePage(this));
}

void CWView::initPage(MyQWebEnginePage *page)
{
    // A null page is ignored; the previous page is not deleted.
    if (page)
        adopt(page);
}

void CWView::setHtml(const QString &html)
{
    initPage();
    m_page->setTheHtml(html, QUrl());
}

void CWView::setUrl(const QUrl &url)
{
    initPage();
    m_page->setUrl(url);
}

void CWView::emitImageClicked(const QString &host, const QString &path)
{
    QPixmap pixmap = Script::getImagePixmap(path);
    if (pixmap.isNull()) {
        QString address = host;
        // Adds a slash only when host lacks one: host h with path a.png tries h/a.png, and an
        // empty host (mode 2) tries /a.png.
        if (!address.endsWith(QLatin1Char('/')))
            address += QLatin1Char('/');
        pixmap = Script::getImagePixmap(address + path);
    }
    qCDebug(lcWeb) << "web view image clicked, found:" << !pixmap.isNull();
    emit imageClicked(pixmap);
}

void CWView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
}
