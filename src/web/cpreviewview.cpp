/*
 * Holds one MyQWebEnginePage at a time and drives it with scripts run in the application's script
 * world. Those scripts measure the document's height for the pane, move marked pop-up images with
 * the pane's scroll, and open the sources of double-clicked elements that are not pictures. Every
 * script answer arrives asynchronously, so each callback holds a QPointer to the view and checks
 * m_closing before it touches the view. setPage resets the per-document jQuery flag and hands the
 * view's link context to each new page, and every applied height is kept in m_lastHeight.
 */
#include "cpreviewview.h"

#include "linkopener.h"
#include "myqwebenginepage.h"
#include "weblog.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QWebEngineScript>

CPreviewView::CPreviewView(CDataFile *data, QWidget *parent)
    : QWebEngineView(parent)
{
    // Mouse tracking lets moves without a pressed button reach the view.
    setAttribute(Qt::WA_MouseTracking);
    // Marks the view as fully built; getCPreviewViewInited tests for this value, and the page
    // checks it before it asks for a size update.
    m_constructed = 23445;
    // m_page is still null here, so setPage deletes nothing.
    setPage(new MyQWebEnginePage(this));
    m_data = data;
}

CPreviewView::~CPreviewView()
{
    // The page goes first, while the view is still whole: its pending script
    // answers are delivered from its destructor and refer to this view.
    m_closing = true;
    delete m_page;
    m_page = nullptr;
}

void CPreviewView::setPage(QWebEnginePage *page)
{
    // A null page, or one that is not a MyQWebEnginePage, is ignored and the current page stays.
    auto *next = qobject_cast<MyQWebEnginePage *>(page);
    if (!next)
        return;
    MyQWebEnginePage *old = m_page;
    m_page = next;
    QWebEngineView::setPage(next);
    // Setting the same page again must not delete it.
    if (old && old != next)
        delete old;
    // Uses the base setHtml, so this empty document gets no click script and asks for no size
    // update.
    next->QWebEnginePage::setHtml(QString(), QUrl());
    // This is the page's own setParent overload: it records this view in the page's QPointer for
    // size updates and does not change the QObject parent.
    next->setParent(this);
    // The link context is stored in the view, so it reaches each new page.
    next->setLinkContext(m_linkFolder, m_prompts);
    // Disconnecting first keeps a single connection when the same page is set twice.
    disconnect(next, &MyQWebEnginePage::imageClicked, this, &CPreviewView::emitImageClicked);
    connect(next, &MyQWebEnginePage::imageClicked, this, &CPreviewView::emitImageClicked);
    m_jqueryRun = false;
}

void CPreviewView::setHtml(const QString &html, const QUrl &baseUrl)
{
    if (!m_page)
        setPage(new MyQWebEnginePage(this));
    // setTheHtml installs the click script and asks for a size update once the load finishes; the
    // new document has lost qt.jQuery, so the flag is cleared.
    m_page->setTheHtml(html, baseUrl);
    m_jqueryRun = false;
}

void CPreviewView::setHtml(const QString &html, const QUrl &baseUrl, int mode)
{
    if (!m_page)
        setPage(new MyQWebEnginePage(this));
    // The mode is set first because setTheHtml builds the click script from it.
    m_page->setReturn_mode(mode);
    setHtml(html, baseUrl);
}

void CPreviewView::setRemoveLocalhostFromSrc(bool on)
{
    // Only the current page gets this flag (and the next one below); unlike the link context, it
    // is not kept for a page set later.
    if (m_page)
        m_page->removeLocalhostFromSrc = on;
}

void CPreviewView::setOpenLinkInDefaultBrowser(bool on)
{
    if (m_page)
        m_page->openLinkInDefaultBrowser = on;
}

void CPreviewView::setReturnMode(int mode)
{
    // Takes effect at the next setHtml, when the click script is built again.
    if (m_page)
        m_page->setReturn_mode(mode);
}

void CPreviewView::setLinkContext(const QString &ownFolder, UserPrompts *prompts)
{
    m_linkFolder = ownFolder;
    m_prompts = prompts;
    if (m_page)
        m_page->setLinkContext(ownFolder, prompts);
}

void CPreviewView::applyHeight(int width, int height)
{
    // Kept so that resize(width) can show the last height while the new one is measured.
    m_lastHeight = height;
    QWebEngineView::resize(width, height);
}

void CPreviewView::resizeMinHeigh(QSize size)
{
    resizeMinHeigh(size.width(), size.height());
}

void CPreviewView::resizeMinHeigh(int width, int minHeight)
{
    if (!m_page)
        return;
    QPointer<CPreviewView> self(this);
    // A negative minimum becomes 0.
    const int floor = qMax(minHeight, 0);
    // The script answers with the scrollHeight of the element with id main, or 0 without one; with
    // minHeight 300, an answer of 250 gives a height of 300 and an answer of 480 gives 480.
    m_page->runJavaScript(QStringLiteral("(function () { var m = document.getElementById('main');"
                                         " return m ? m.scrollHeight : 0; })();"),
                          QWebEngineScript::ApplicationWorld,
                          [self, width, floor](const QVariant &result) {
                              // The answer may arrive after the view is gone (the QPointer is then
                              // null) or while it is closing; either way it is dropped.
                              if (self && !self->m_closing)
                                  self->applyHeight(width, qMax(result.toInt(), floor));
                          });
}

void CPreviewView::resize(int width, int height)
{
    // height acts as the floor, not as the height itself.
    resizeMinHeigh(width, qMax(height, 0));
}

void CPreviewView::resize(int width)
{
    // Resized at once to the last height so the new width applies before the answer arrives.
    QWebEngineView::resize(width, m_lastHeight);
    if (!m_page)
        return;
    QPointer<CPreviewView> self(this);
    // The whole document's height, with no floor; an empty answer converts to 0 and gives a height
    // of 0.
    m_page->runJavaScript(QStringLiteral("document.documentElement.scrollHeight;"),
                          QWebEngineScript::ApplicationWorld,
                          [self, width](const QVariant &result) {
                              if (self && !self->m_closing)
                                  self->applyHeight(width, result.toInt());
                          });
}

QWidget *CPreviewView::renderWidget() const
{
    for (QObject *child : children()) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            return widget;
    }
    return nullptr;
}

void CPreviewView::fakeMouseMoveEvent(QWidget *target, QPoint pos)
{
    if (!target)
        return;
    // Posted, not sent: the event loop delivers the move after the current event, with the global
    // position taken from target now.
    QApplication::postEvent(target,
                            new QMouseEvent(QEvent::MouseMove, pos, target->mapToGlobal(pos),
                                            Qt::NoButton, Qt::NoButton, Qt::NoModifier));
}

void CPreviewView::leaveEvent()
{
    // A point outside the render widget, so the page sees the pointer leave whatever it was over.
    fakeMouseMoveEvent(renderWidget(), QPoint(-10, -10));
}

void CPreviewView::leaveEvent(QEvent *event)
{
    // The base handler runs first, then the same fake move as the slot.
    QWebEngineView::leaveEvent(event);
    leaveEvent();
}

void CPreviewView::previewAbsoluteImagesUpdateMarginTop(int value)
{
    if (!m_page)
        return;
    // Read once per view; when the file is missing the text is only the no-conflict line, which is
    // not empty, so the file is not read again.
    if (m_jquery.isEmpty())
        m_jquery = preparedJQueryScript();
    // jQuery is run once per document; setPage and setHtml clear the flag.
    if (!m_jqueryRun) {
        m_jqueryRun = true;
        m_page->runJavaScript(m_jquery, QWebEngineScript::ApplicationWorld);
    }
    // Example: value 120 sets top to 120px on the parent of each image with the marker attribute;
    // this uses qt.jQuery, which exists only in the application world.
    m_page->runJavaScript(
        QStringLiteral("qt.jQuery('img[data-need_top_margin_when_scroll_perview]').parent()"
                       ".css('top', '")
            + QString::number(value) + QStringLiteral("px');"),
        QWebEngineScript::ApplicationWorld);
}

void CPreviewView::emitImageClicked(const QString &host, const QString &path)
{
    qCDebug(lcWeb) << "preview image clicked";
    emit imageClicked(host, path);
}

void CPreviewView::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcWeb) << "preview mouse press";
    QWebEngineView::mousePressEvent(event);
}

void CPreviewView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Opens the source under the pointer, then the normal double-click handling runs.
    openElementAt(event->pos());
    QWebEngineView::mouseDoubleClickEvent(event);
}

// Left empty, so the view shows no context menu; the click script also blocks the page's own menu.
void CPreviewView::contextMenuEvent(QContextMenuEvent *) { }

void CPreviewView::childEvent(QChildEvent *event)
{
    // The engine makes the widget that renders the page (and receives the
    // mouse) later; watch its double clicks.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

bool CPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only on double clicks on widget children; the result comes from the base filter, so
    // this filter consumes nothing itself.
    if (event->type() == QEvent::MouseButtonDblClick && watched->isWidgetType())
        openElementAt(static_cast<QMouseEvent *>(event)->pos());
    return QWebEngineView::eventFilter(watched, event);
}

void CPreviewView::openElementAt(const QPoint &pos)
{
    if (!m_page)
        return;
    // Pictures report themselves through the click script, which the owner
    // opens; here only other elements with a source (a video, a frame)
    // are opened, so one double click opens one thing once.
    QPointer<CPreviewView> self(this);
    // The answer is the element's src as text, or an empty string when there is no element, the
    // element is a picture, or it has no src.
    const QString script = QStringLiteral("(function () { var e = document.elementFromPoint(")
        + QString::number(pos.x()) + QLatin1String(", ") + QString::number(pos.y())
        + QStringLiteral("); return e && e.tagName !== 'IMG' && e.src ? String(e.src) : ''; })();");
    m_page->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, [self](const QVariant &result) {
            const QString src = result.toString();
            // LinkOpener uses the view's folder and prompts to decide whether the address may
            // open.
            if (self && !self->m_closing && !src.isEmpty())
                LinkOpener::openLink(QUrl(src), self->m_linkFolder, self->m_prompts);
        });
}
