/*
 * Builds and lays out the entry form's frame: the scrolled page stack, the tab list on the right,
 * the bottom button row and the web-search page, all sized by one scale worked out from the text
 * scale and the screen height. The constructor creates the widgets and initStyle styles them and
 * sizes the host. resizeEvent, also run from showEvent, places everything from the current size
 * and then resizes the image strip, the web view and the graphics view. OnChangeTab switches
 * pages, swaps the page-stack size between the first tab and the others, and carries the shared
 * image list onto the last two tabs. The key and event handlers turn Ctrl+Enter into OK and Escape
 * into exit, and clear the written-on-leave state on input.
 */
#include "centrydlg.h"

#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccamwidget.h"
#include "cimagemanager.h"
#include "cwebpage.h"
#include "cwview.h"
#include "editinglog.h"
#include "iconengine.h"
#include "myqwebenginepage.h"
#include "scalefactor.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTransform>
#include <QWebEngineSettings>

namespace {

// A function-local static: one override shared by every form, empty until setScreenSize gives one.
QSize &screenOverride()
{
    static QSize size;
    return size;
}

QString readWebChannelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // A failed open is only logged, and the script is left empty.
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcEditing) << "Couldn't load Qt's QWebChannel API!";
        return QString();
    }
    return QString::fromLatin1(file.readAll());
}

} // namespace

void CEntryDlg::setScreenSize(const QSize &size)
{
    screenOverride() = size;
}

QSize CEntryDlg::screenSize()
{
    // QSize::isEmpty is true when either side is zero or less, so such an override falls back to
    // the real screen.
    if (!screenOverride().isEmpty())
        return screenOverride();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a fixed 1440x900 is assumed.
    return screen ? screen->geometry().size() : QSize(1440, 900);
}

CEntryDlg::ScaleRule CEntryDlg::scaleRule(double textScale, int screenHeight)
{
    ScaleRule rule;
    rule.scale = textScale;
    // At scale 1 the form is 570 units high, and it must fit in the screen height less 100. For
    // example, text scale 1.5 on a 900 px screen gives 855 > 800, so the scale becomes 800/570 ≈
    // 1.4035 and the bar int(56.14) = 56. Text scale 1.0 keeps scale 1 and a bar of 40.
    if (570 * textScale > screenHeight - 100)
        rule.scale = double(screenHeight - 100) / 570;
    rule.bottomBarHeight = int(40 * rule.scale);
    return rule;
}

QString CEntryDlg::searchStartPage() const
{
    // Without settings, a fixed search address is used.
    return m_settings ? m_settings->webSearchStartUrl : QStringLiteral("https://www.google.com");
}

CEntryDlg::CEntryDlg(QWidget *parent, CStorage *storage, CAppSettings *settings,
                     bool hideEditTemplate)
    : QWidget(parent)
    , hideEditTemplate(hideEditTemplate)
    , m_storage(storage)
    , m_settings(settings)
{
    webChannelScript = readWebChannelScript();
    // jQuery from the resource folder, kept as qt.jQuery.
    jQueryScript = preparedJQueryScript();
    // The scale is set before any widget is made, because makeButton and the list sizes read
    // m_scale.
    const ScaleRule rule
        = scaleRule(m_settings ? m_settings->textScale : 1.0, screenSize().height());
    m_scale = rule.scale;
    m_bottomHeight = rule.bottomBarHeight;

    scrollArea = new ScrollArea(m_settings, QStringLiteral("CEntryDlg"), this);
    scrollArea->setProperty("scrollArea_", true);
    scrollArea->addStylesheet(
        scrollArea->getParentClassName()
        + QStringLiteral(" ScrollArea[scrollArea_=true]::corner {  background: ")
        + ScrollArea::getScrollBackgroundStr(m_settings) + QStringLiteral("; }"));
    scrollArea->setNeedEmitkeyPressEventSignal(true);
    // Keys pressed inside the scroll area reach this form's keyPressEvent, so Ctrl+Enter and
    // Escape work from the pages too.
    connect(scrollArea, &ScrollArea::keyPressEventSignal, this, &CEntryDlg::keyPressEvent);

    applyButton = makeButton(tr_("Apply"), 80, 20, "theUpperCase2");
    connect(applyButton, &QPushButton::clicked, this, &CEntryDlg::OnApply);
    prevButton = makeButton(IconEngine::text(IconEngine::IconAweasome(61700)), 30, 20,
                            "QPushButton_2q3443");
    connect(prevButton, &QPushButton::clicked, this, &CEntryDlg::moveLeft);
    nextButton = makeButton(IconEngine::text(IconEngine::IconAweasome(61701)), 30, 20,
                            "QPushButton_2q3443");
    connect(nextButton, &QPushButton::clicked, this, &CEntryDlg::moveRight);
    okButton = makeButton(tr_("Ok"), 80, 20, "theUpperCase2");
    connect(okButton, &QPushButton::clicked, this, qOverload<>(&CEntryDlg::OnOk));
    cancelButton = makeButton(tr_("Cancel"), 80, 20, "theUpperCase2");
    connect(cancelButton, &QPushButton::clicked, this, &CEntryDlg::OnCancel);
    // eventFilter watches these three buttons: their presses clear the written-on-leave state and
    // their releases may queue writeLeftEditor.
    for (QPushButton *button : { applyButton, okButton, cancelButton })
        button->installEventFilter(this);
    editTemplateButton = makeButton(tr_("Edit Template"), 100, 20, "theUpperCase2");
    connect(editTemplateButton, &QPushButton::clicked, this, &CEntryDlg::OnEditTemplate);
    arrowButtons = { prevButton, nextButton };
    if (hideEditTemplate) {
        // The button is parked off the form. resizeEvent keeps it there while hideEditTemplate
        // holds.
        editTemplateButton->move(-999, -999);
        // A button nobody can see must not be reached with Tab and Space.
        editTemplateButton->setFocusPolicy(Qt::NoFocus);
    }

    pageStack = new QStackedWidget(this);
    scrollArea->setWidget(pageStack);

    tabList = new AweasomeListWidget(m_settings, QStringLiteral("CEntryDlg"), this);
    // A first size only; resizeEvent sets the real one.
    tabList->resize(int(115 * m_scale), 600);
    tabList->setIconSize(QSize(int(100 * m_scale), int(48 * m_scale)));
    tabList->setMovement(QListView::Static);
    tabList->setFlow(QListView::LeftToRight);
    tabList->setViewMode(QListView::IconMode);
    tabList->setSelectionMode(QAbstractItemView::SingleSelection);
    tabList->setSpacing(2);
    tabList->setAutoScroll(false);
    // Every change of the current item drives the page switch.
    connect(tabList, &QListWidget::currentItemChanged, this, &CEntryDlg::OnChangeTab);

    // initStyle dereferences every button, tabList and pageStack, so it must run after they exist.
    initStyle();

    searchPage = new CWebPage(nullptr);
    QWebEngineSettings *web = searchPage->settings();
    // Scripts stay on for the harvest scripts run in result pages. Pop-up windows, plugins,
    // clipboard access and automatic image loading stay off.
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    web->setAttribute(QWebEngineSettings::AutoLoadImages, false);

    acceptMouseClick = new AcceptMouseClickClass(this);
    pageTimer = new QTimer(this);
    // Single-shot: each start gives at most one pageTimeout.
    pageTimer->setSingleShot(true);
    connect(pageTimer, &QTimer::timeout, this, &CEntryDlg::pageTimeout);
}

QPushButton *CEntryDlg::makeButton(const QString &text, int w, int h, const char *property)
{
    auto *button = new QPushButton(text, this);
    button->setDefault(false);
    button->setAutoDefault(false);
    // Sizes are in unscaled units and are truncated after scaling: 80x20 at scale 1.4035 becomes
    // 112x28.
    button->resize(int(w * m_scale), int(h * m_scale));
    // The property is set to true so that sheet selectors such as [QPushButton_2q3443=true] match
    // this button.
    button->setProperty(property, true);
    button->setProperty("redesign06062017", true);
    return button;
}

void CEntryDlg::initStyle()
{
    // Without settings or a style, only the fixed sheets below apply.
    if (m_settings && m_settings->style) {
        const CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgEditor, WtContent);
        for (QPushButton *button : { applyButton, okButton, editTemplateButton })
            style->setWidgetStyle(button, DlgEditor, WtAcceptButton);
        for (QPushButton *button : { prevButton, nextButton, cancelButton })
            style->setWidgetStyle(button, DlgEditor, WtRejectButton);
        style->setWidgetStyle(tabList, DlgEditor, WtEditorList);
    }
    const QString arrowRule = QStringLiteral(
        " CEntryDlgWin CEntryDlg QPushButton[QPushButton_2q3443=true] { padding-top: -1px; } ");
    for (QPushButton *button : arrowButtons)
        button->setStyleSheet(button->styleSheet() + arrowRule);
    nextButton->setStyleSheet(
        nextButton->styleSheet()
        + QStringLiteral(" CEntryDlgWin CEntryDlg QPushButton[QPushButton_2q3443=true] { "
                         "padding-left: 2px;  }"));

    tabList->setProperty("tabsList_", true);
    tabList->setStyleSheet(
        tabList->styleSheet()
        + QStringLiteral(
            " CEntryDlg QListWidget[tabsList_=true] { border-width: 0; border-left-width: 2px;  }  "
            "QListWidget[tabsList_=true]::item { color: black; } "));
    tabList->addStylesheet(
        QStringLiteral("QListWidget[tabsList_=true]::item:hover { background: #E5F3FF} "
                       "QListWidget[tabsList_=true]::item:selected:hover { background: #CCE8FF } "
                       "QListWidget[tabsList_=true]::item:selected { background: #D9D9D9 ; } "));
    pageStack->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; } "));

    const QString title = tr_("Edit Item");
    setWindowTitle(title);
    if (QWidget *host = parentWidget()) {
        // setWindowFlags hides a shown widget in Qt, so the flags are set here, while the host is
        // being prepared.
        host->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        host->setWindowTitle(title);
    }
    // Worked out again from the same inputs, so a screen override given since construction takes
    // effect.
    const ScaleRule rule
        = scaleRule(m_settings ? m_settings->textScale : 1.0, screenSize().height());
    m_scale = rule.scale;
    m_bottomHeight = rule.bottomBarHeight;
    if (QWidget *host = parentWidget())
        host->resize(int(800 * m_scale), int(570 * m_scale));
    // A large first size, until resizeEvent or OnChangeTab gives the page size.
    pageStack->resize(2048, 2048);
}

void CEntryDlg::show()
{
    // Shows first, then only grows the host to the scaled minimum, never shrinks it: a 700x600
    // host at scale 1 becomes 800x600. m_scale itself is left as it was.
    QWidget::show();
    const ScaleRule rule
        = scaleRule(m_settings ? m_settings->textScale : 1.0, screenSize().height());
    m_bottomHeight = int(40 * rule.scale);
    const int minW = int(800 * rule.scale);
    const int minH = int(570 * rule.scale);
    if (QWidget *host = parentWidget()) {
        if (host->width() < minW || host->height() < minH)
            host->resize(qMax(host->width(), minW), qMax(host->height(), minH));
    }
}

void CEntryDlg::resizeEvent(QResizeEvent *)
{
    const int W = width();
    const int H = height();
    const double s = m_scale;
    qCDebug(lcEditing) << "CEntryDlg::resizeEvent  size = " << size();
    // The bottom row sits 10 px above the bottom and is 20 scaled units high: H = 570 at s = 1
    // gives y0 = 540.
    const int y0 = int((H - 10) - 20 * s);
    applyButton->move(15, y0);
    prevButton->move(applyButton->x() + applyButton->width() + 10, y0);
    nextButton->move(prevButton->x() + prevButton->width() + 10, y0);
    // At 560 px or wider, Cancel and OK flank the middle: W = 800, s = 1 puts Cancel at 310 and OK
    // at 410. Narrower forms line them up after the arrows.
    if (W >= 560) {
        okButton->move(int(W / 2 + 10 * s), y0);
        cancelButton->move(int(W / 2 - 90 * s), y0);
    } else {
        const int right = nextButton->x() + nextButton->width() - 1;
        okButton->move(int(right + 10 * s), y0);
        const int okRight = okButton->x() + okButton->width() - 1;
        cancelButton->move(int(okRight + 10 * s), y0);
    }
    scrollArea->move(10, 0);
    // Leaves room for the 115-unit tab list and the margins, and 40 px for the bottom row.
    // OnChangeTab applies this size to every page but the first, which keeps firstPageSize.
    otherPageSize = QSize(int((W - 23) - 115 * s), H - 40);
    otherPageSizeKnown = true;
    if (!isFirstTab && pageStack)
        pageStack->resize(otherPageSize);

    // The list widens to 130 units while its vertical scroll bar can move, making room for the
    // bar.
    const bool scrolls = tabList->verticalScrollBar()->maximum() >= 1;
    const double listWidth = (scrolls ? 130 : 115) * s;
    tabList->resize(int(listWidth), H - m_bottomHeight);
    tabList->move(int((W - 10) - listWidth), 0);
    if (hideEditTemplate) {
        editTemplateButton->move(-999, -999);
    } else {
        // Right-aligned to the host's width, with a wider margin while the list scrolls.
        const int P = parentWidget() ? parentWidget()->width() : W;
        const int B = editTemplateButton->width();
        editTemplateButton->move(P - B - (scrolls ? 27 : 15), y0);
    }
    scrollArea->resize(W - 20 - tabList->width(), tabList->height());

    if (sharedImageList && pageStack) {
        const int row = tabList->currentRow();
        const int n = pageWidgets.size();
        // The strip is placed here only while it stands on one of the last two pages, where
        // OnChangeTab moves it.
        if (n >= 2 && (row == n - 1 || row == n - 2))
            placeImageStrip();
    }
    if (webFrame && pageStack) {
        // The web frame leaves room for the 128-unit strip plus 112 px, and one more pixel.
        webFrame->resize(pageStack->width() - 23, int(pageStack->height() - (128 * s + 112) - 1));
    }
    // Stopped, run now and started again, so the timer's timeout comes 100 ms after the last
    // resize.
    if (resizeTimer)
        resizeTimer->stop();
    timerResize();
    if (resizeTimer)
        resizeTimer->start(100);
    wviewResize(0);
}

void CEntryDlg::placeImageStrip()
{
    const int SW = pageStack->width();
    const int SH = pageStack->height();
    // A strip 128 scaled units high along the page's bottom, 22 px narrower than the stack. The
    // hint sits just above it.
    sharedImageList->setGeometry(8, int(SH - 128 * m_scale - 2), SW - 22, int(128 * m_scale));
    if (imageHint)
        imageHint->move(12, sharedImageList->y() - imageHint->height());
}

void CEntryDlg::timerResize()
{
    if (!pageStack)
        return;
    if (graphicsView) {
        // Uses the same height rule as the web frame, so the view and the strip never overlap.
        graphicsView->resize(pageStack->width() - 22,
                             int(pageStack->height() - (128 * m_scale + 112)));
    }
    if (m_wview && graphicsView && graphicsView->scene())
        graphicsView->scene()->setSceneRect(0, 0, m_wview->width(), m_wview->height());
}

void CEntryDlg::wviewResize(int extra)
{
    if (!pageStack)
        return;
    const int SW = pageStack->width();
    // A width of 22 or less would make the divisor below zero or negative.
    if (SW <= 22)
        return;
    const int h = int(pageStack->height() - (128 * m_scale + 112));
    if (m_wview)
        m_wview->resize(1066 + extra, h * 1066 / (SW - 22));
    if (!graphicsView)
        return;
    // The zoom follows the visible width: SW = 822 gives 800·0.6/640 = 0.75.
    const double k = (SW - 22) * 0.6 / 640;
    graphicsView->setTransform(QTransform::fromScale(k, k));
    if (m_wview)
        graphicsView->centerOn(m_wview->pos());
}

void CEntryDlg::OnChangeTab(QListWidgetItem *current, QListWidgetItem *)
{
    const int row = tabList->currentRow();
    if (current) {
        // Only an item whose data in role 389 equals 389 counts as the first page. It gets
        // firstPageSize and a scroll bar as needed, while the others get otherPageSize and none.
        if (current->data(389).toInt() == 389) {
            isFirstTab = true;
            if (pageStack) {
                if (firstPageSizeKnown)
                    pageStack->resize(firstPageSize);
                scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            }
        } else {
            isFirstTab = false;
            if (pageStack) {
                if (otherPageSizeKnown)
                    pageStack->resize(otherPageSize);
                scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
        }
        // Shrinking by one pixel and back forces resizeEvent to lay the form out again for the new
        // page.
        const QSize now = size();
        resize(now.width() - 1, now.height());
        resize(now);
    }
    const int n = pageWidgets.size();
    // The shared list goes along to the web search and camera tabs and back
    // to its own page (wherever that is) from any page of the form.
    if (sharedImageList && row >= 0 && row < n) {
        // The last two pages borrow the shared list. Any other row sends it back to its home page
        // and geometry, and only if it is not there already.
        if (n >= 2 && (row == n - 1 || row == n - 2)) {
            sharedImageList->setParent(pageWidgets.at(row));
            placeImageStrip();
            sharedImageList->show();
        } else if (imageListHomePage && sharedImageList->parentWidget() != imageListHomePage) {
            sharedImageList->setParent(imageListHomePage);
            sharedImageList->setGeometry(imageListHome);
            sharedImageList->show();
        }
    }
    // The repaint of the web view runs only while its tab is shown.
    if (wviewUpdateTimer) {
        // Row n-2 repaints the graphics view every 25 ms; any other row stops it.
        if (n >= 2 && row == n - 2)
            wviewUpdateTimer->start(25);
        else
            wviewUpdateTimer->stop();
    }
    // Tab row i shows page i; a row beyond the stack changes nothing.
    if (pageStack && row >= 0 && row < pageStack->count())
        pageStack->setCurrentIndex(row);
    update();
}

void CEntryDlg::setWview(CWView *view)
{
    // A null view is ignored and the current one stays.
    if (!view)
        return;
    // The old view stops reaching this form.
    if (m_wview) {
        disconnect(m_wview, &CWView::imageClicked, this,
                   qOverload<const QPixmap &>(&CEntryDlg::OnWebClick));
        disconnect(m_wview, &CWView::loadFinished, this, &CEntryDlg::wviewLoadFinished);
    }
    m_wview = view;
    if (m_sharedPage)
        view->initPage(m_sharedPage);
    else
        view->initPage();
    // Disconnecting first keeps a second call with the same view from connecting each signal
    // twice.
    disconnect(view, &CWView::imageClicked, this,
               qOverload<const QPixmap &>(&CEntryDlg::OnWebClick));
    disconnect(view, &CWView::loadFinished, this, &CEntryDlg::wviewLoadFinished);
    connect(view, &CWView::imageClicked, this, qOverload<const QPixmap &>(&CEntryDlg::OnWebClick));
    connect(view, &CWView::loadFinished, this, &CEntryDlg::wviewLoadFinished);
}

void CEntryDlg::wviewUpdateTimerOut()
{
    if (graphicsView)
        graphicsView->viewport()->update();
}

void CEntryDlg::wviewLoadFinished(bool)
{
    qCDebug(lcEditing) << "wviewLoadFinished   !!!!!";
}

void CEntryDlg::keyPressEvent(QKeyEvent *ev)
{
    if (!ev)
        return;
    if (ev->key() == Qt::Key_Control)
        ctrlHeld = true;
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter)
        enterHeld = true;
    // Ctrl and Enter count as held from their press until any key release. Both together call
    // OnOk(false) and end the handling of this press.
    if (ctrlHeld && enterHeld) {
        OnOk(false);
        return;
    }
    if (ev->key() == Qt::Key_Escape)
        OnExit();
}

bool CEntryDlg::eventFilter(QObject *watched, QEvent *event)
{
    // While written-on-leave holds, any input on a watched widget inside the form clears it.
    if (m_writtenOnLeave) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
            if (watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched)))
                setWrittenOnLeave(false);
            break;
        default:
            break;
        }
    }
    // The button handles its release first: a click there writes (or throws
    // away) the values before this runs.
    if (event->type() == QEvent::MouseButtonRelease && m_leftForButton)
        QTimer::singleShot(0, this, &CEntryDlg::writeLeftEditor);
    // The base filter is returned, so no event is swallowed here.
    return QWidget::eventFilter(watched, event);
}

void CEntryDlg::keyReleaseEvent(QKeyEvent *)
{
    // Any key release clears both flags, so Ctrl+Enter needs both keys down at once again.
    ctrlHeld = false;
    enterHeld = false;
}

void CEntryDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DlgEditor, true);
    // In a mass edit, a two-line hint is drawn at the bottom and Apply and the arrows are hidden
    // on each paint; nothing in this file shows them again.
    if (!isMassEdit)
        return;
    QFont font = painter.font();
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, height() - 22, tr_("USE CTRL/CMD+MOUSE CLICK"));
    painter.drawText(10, height() - 8, tr_("TO RESET FIELD CHANGES"));
    applyButton->hide();
    prevButton->hide();
    nextButton->hide();
}

void CEntryDlg::showEvent(QShowEvent *event)
{
    // The layout is worked out before the form appears; resizeEvent never reads its argument, so
    // null is passed.
    resizeEvent(nullptr);
    QWidget::showEvent(event);
}

void CEntryDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CEntryDlg::OnEditTemplate()
{
    // result 10 and runEnd tell the host's caller why the window closed.
    result = 10;
    runEnd = RunEnd::EditTemplate;
    closeHost();
}

void CEntryDlg::processCircleButtons(const QList<AweasomePushButton *> &buttons, double scale,
                                     int screenWidth, int screenFactor)
{
    QList<AweasomePushButtonContainer> list;
    // Each button goes into a container built with nullptr and the button, for the global
    // function.
    for (AweasomePushButton *button : buttons)
        list.append(AweasomePushButtonContainer(nullptr, button));
    ::processCircleButtons(list, scale, screenWidth, screenFactor);
}

void CEntryDlg::processCircleButtons(const QList<AweasomePushButton *> &buttons, double scale)
{
    // Uses the screen that screenSize reports (override or primary) and getScaleFactor.
    processCircleButtons(buttons, scale, screenSize().width(), getScaleFactor());
}

void CEntryDlg::sortByTabOrder(QList<QWidget *> &editors)
{
    // A bubble sort: only a larger key moves, so equal keys keep their order.
    for (int end = editors.size() - 1; end > 0; --end) {
        for (int i = 0; i < end; ++i) {
            // For example, (20,40) gives 20 + (40/16)·1000 = 2020 and (500,30) gives 500 + 1000 =
            // 1500, so the second editor comes first.
            if (tabOrderKey(editors[i]->pos()) > tabOrderKey(editors[i + 1]->pos()))
                editors.swapItemsAt(i, i + 1);
        }
    }
}
