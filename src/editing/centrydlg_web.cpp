// The entry form's web-search and camera tabs and their actions.
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "cimagemanager.h"
#include "cinfodlgwin.h"
#include "cstorage.h"
#include "cwebpage.h"
#include "cwview.h"
#include "editinglog.h"
#include "myqwebenginepage.h"
#include "statictranslate.h"
#include "websearch.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace {

// Glyph colour for the round back and capture buttons that roundButton makes below.
const QColor kIconColour(QStringLiteral("#B6B6B6"));
// The view's own zoom value, which the searches multiply.
const double kViewZoom = 1.0;

} // namespace

// Adds one entry to tabList. The icon is rendered at 96x48 and then scaled by m_scale with its
// aspect ratio kept, so a scale of 1.5 gives at most 144x72. An icon that yields a null pixmap,
// such as a missing file, leaves the item with text only.
QListWidgetItem *CEntryDlg::addTabItem(const QIcon &icon, const QString &text, const QFont &tabFont)
{
    auto *item = new QListWidgetItem(tabList);
    const QPixmap pixmap = icon.pixmap(96, 48, QIcon::Normal, QIcon::Off);
    if (!pixmap.isNull()) {
        item->setIcon(QIcon(pixmap.scaled(qRound(96 * m_scale), qRound(48 * m_scale),
                                          Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    item->setText(text);
    item->setFont(tabFont);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return item;
}

// Can run more than once. Without m_settings the image path is empty and no widget gets styled.
// Each rebuild replaces the scene, timers and signal hookups, but keeps the same web view.
void CEntryDlg::buildWebSearchTab(const QFont &tabFont)
{
    const QString images
        = m_settings ? m_settings->knDataPath + QStringLiteral("images/") : QString();
    const CAppStyle *style = m_settings ? m_settings->style : nullptr;
    auto styled = [style](QWidget *widget, WidgetType kind) {
        if (style)
            style->setWidgetStyle(widget, DlgEditor, kind);
    };
    addTabItem(QIcon(images + QStringLiteral("grp5.png")), tr_("Web search"), tabFont);
    QWidget *page = addPage();

    auto *label = new QLabel(tr_("Search phrase"), page);
    label->setGeometry(8, 0, 640, 18);
    styled(label, WtLabel);
    auto *phrase = new QLineEdit(page);
    phrase->setGeometry(8, 18, 640, 22);
    styled(phrase, WtLineEdit);
    // Position matters: searchPhrase reads index 0 as the phrase, and OnGoogleSearch reads index 1
    // as the address appended further down.
    webLineEdits = { phrase };

    // Site names are names, not words: they stay as written.
    ebayButton = new QPushButton(QStringLiteral("eBay"), page);
    amazonButton = new QPushButton(QStringLiteral("Amazon"), page);
    delcampeButton = new QPushButton(QStringLiteral("Delcampe"), page);
    for (QPushButton *button : { ebayButton, amazonButton, delcampeButton }) {
        button->resize(70, 20);
        styled(button, WtButton);
    }
    connect(ebayButton, &QPushButton::clicked, this, &CEntryDlg::OnEBaySearch);
    connect(amazonButton, &QPushButton::clicked, this, &CEntryDlg::OnAmazonSearch);
    connect(delcampeButton, &QPushButton::clicked, this, &CEntryDlg::OnDelcampe);
    // The buttons are 70 wide, so x 8 and 88 leave a 10-pixel gap. The hidden Amazon button is
    // still switched by disableWebReq.
    delcampeButton->move(8, 45);
    ebayButton->move(88, 45);
    amazonButton->hide();

    imageHint
        = new QLabel(tr_("Double click or use Right Button on Image to Add it into list"), page);
    imageHint->resize(600, 20);
    // Below the web view until the image list comes to this tab and takes
    // it along; never over the search phrase.
    imageHint->move(12, 386);
    styled(imageHint, WtLabel);

    openUrlButton = new QPushButton(tr_("Open URL"), page);
    openUrlButton->setGeometry(518, 70, 65, 22);
    styled(openUrlButton, WtButton);
    connect(openUrlButton, &QPushButton::clicked, this, &CEntryDlg::OnGoogleSearch);

    // The button's own style sheet is read before the dialog style is applied, then added back, so
    // the dialog style cannot wipe out what the button set for itself.
    auto roundButton = [&](int glyph, double iconScale, int x, void (CEntryDlg::*slot)()) {
        auto *button
            = new AweasomePushButton(page, fa::icon(glyph), kIconColour, iconScale, false, true);
        button->move(x, 70);
        button->resize(25, 22);
        const QString own = button->styleSheet();
        styled(button, WtButton);
        button->addStyleSheet(own);
        connect(button, &AweasomePushButton::clicked, this, slot);
        return button;
    };
    backButton = roundButton(61536, 0.5, 588, &CEntryDlg::OnWebBack);
    // The capture button takes its icon scale from the back button, so both glyphs are drawn the
    // same size.
    captureButton = roundButton(61488, backButton->getIconScale(), 618, &CEntryDlg::OnWebCaptured);
    roundButtons = { captureButton, backButton };
    processCircleButtons(roundButtons, m_scale);

    auto *address = new QLineEdit(page);
    address->setGeometry(8, 70, 500, 22);
    styled(address, WtLineEdit);
    address->setText(searchStartPage());
    webLineEdits.append(address);

    webFrame = new QWidget(page);
    webFrame->setGeometry(9, 96, 638, 288);
    styled(webFrame, WtContainer);

    // The web view survives rebuilds; the old scene lets it go first.
    if (scene && m_wview) {
        if (QGraphicsProxyWidget *proxy = m_wview->graphicsProxyWidget())
            proxy->setWidget(nullptr);
        m_wview->setParent(nullptr);
    }
    delete scene;
    scene = new QGraphicsScene();
    graphicsView = new QGraphicsView(scene, page);
    graphicsView->setFrameShape(QFrame::NoFrame);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setDragMode(QGraphicsView::NoDrag);

    // On the first build the view is created with no parent. Later builds reuse it and only hand
    // it m_sharedPage when there is one.
    if (!m_wview)
        setWview(new CWView(data, nullptr));
    else if (m_sharedPage)
        m_wview->initPage(m_sharedPage);

    // The old timers are deleted along with their connections, so after a rebuild one timeout
    // calls each slot once rather than once per build.
    delete resizeTimer;
    resizeTimer = new QTimer(this);
    resizeTimer->setSingleShot(true);
    connect(resizeTimer, &QTimer::timeout, this, &CEntryDlg::timerResize);
    delete wviewUpdateTimer;
    wviewUpdateTimer = new QTimer(this);
    wviewUpdateTimer->setInterval(25);
    connect(wviewUpdateTimer, &QTimer::timeout, this, &CEntryDlg::wviewUpdateTimerOut);
    // Started and stopped by OnChangeTab: it runs only while the tab shows.

    if (m_wview) {
        // At the 0.6 scale set below, the 1062x479 view shows as about 637x287, which fits the
        // 638x288 webFrame.
        m_wview->resize(1062, 479);
        m_wview->move(2, 2);
        m_wview->setZoomFactor(m_wview->zoomFactor());
        scene->addWidget(m_wview);
    }
    graphicsView->move(8, 95);
    graphicsView->resize(640, 290);
    graphicsView->scale(0.6, 0.6);
    graphicsView->resize(1000, 500);
    if (m_wview) {
        QWebEngineSettings *web = m_wview->settings();
        web->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        web->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    }
    // Disconnecting first means rebuilds never stack connections, so one click on a picture stores
    // it only once.
    disconnect(acceptMouseClick, &AcceptMouseClickClass::imageClicked, this,
               qOverload<const QByteArray &>(&CEntryDlg::OnWebClick));
    connect(acceptMouseClick, &AcceptMouseClickClass::imageClicked, this,
            qOverload<const QByteArray &>(&CEntryDlg::OnWebClick));
    styled(graphicsView, WtItemPreview);
    graphicsView->setAutoFillBackground(true);
}

// A picture captured by the camera goes through OnImageCaptured into the shared image list.
void CEntryDlg::buildCameraTab(const QFont &tabFont)
{
    const QString images
        = m_settings ? m_settings->knDataPath + QStringLiteral("images/") : QString();
    addTabItem(QIcon(images + QStringLiteral("grp4.png")), tr_("Manage images"), tabFont);
    QWidget *page = addPage();
    camera = new CCamWidget(m_settings, page);
    camera->setGeometry(10, 10, 600, 300);
    connect(camera, &CCamWidget::imageCaptured, this, &CEntryDlg::OnImageCaptured);
}

// Gives an empty phrase when the tab has not been built or the first edit is not a QLineEdit.
QString CEntryDlg::searchPhrase() const
{
    const auto *phrase
        = webLineEdits.isEmpty() ? nullptr : qobject_cast<QLineEdit *>(webLineEdits.at(0));
    return phrase ? phrase->text() : QString();
}

void CEntryDlg::OnEBaySearch()
{
    startSiteSearch(WebSearch::EBay);
}

void CEntryDlg::OnAmazonSearch()
{
    startSiteSearch(WebSearch::Amazon);
}

void CEntryDlg::OnDelcampe()
{
    startSiteSearch(WebSearch::Delcampe);
}

void CEntryDlg::OnColnect()
{
    startSiteSearch(WebSearch::Colnect);
}

// An empty phrase starts no search. Colnect with an empty phrase does nothing at all, while the
// other sites still reset the scene. Searches zoom to 1.13 times kViewZoom, and OnGoogleSearch
// returns to kViewZoom. The default branch handles Colnect and any other value.
void CEntryDlg::startSiteSearch(int site)
{
    const QString phrase = searchPhrase();
    if (!phrase.isEmpty()) {
        if (m_wview) {
            m_wview->setZoomFactor(1.13 * kViewZoom);
            if (MyQWebEnginePage *page = m_wview->getMypage())
                page->setReturn_mode(1);
        }
        switch (site) {
        case WebSearch::EBay:
            checkEBay(phrase);
            break;
        case WebSearch::Amazon:
            checkAmazon(phrase);
            break;
        case WebSearch::Delcampe:
            checkDelcampe(phrase);
            break;
        default:
            checkColnect(phrase, WebSearch::colnectCategory());
            break;
        }
    }
    if (site != WebSearch::Colnect || !phrase.isEmpty())
        reinitGscene(false);
}

void CEntryDlg::checkEBay(const QString &phrase)
{
    checkSite(WebSearch::EBay, phrase, QString());
}

void CEntryDlg::checkDelcampe(const QString &phrase)
{
    checkSite(WebSearch::Delcampe, phrase, QString());
}

void CEntryDlg::checkAmazon(const QString &phrase)
{
    checkSite(WebSearch::Amazon, phrase, QString());
}

void CEntryDlg::checkColnect(const QString &phrase, const QString &category)
{
    checkSite(WebSearch::Colnect, phrase, category);
}

// Shows the busy page and clears the previous results before building the address. Only eBay gets
// drawTracking. If the address is invalid or there is no searchPage, the failure page shows and
// the buttons stay enabled. Otherwise they stay disabled until pageFinished or pageTimeout turns
// them back on.
void CEntryDlg::checkSite(int site, const QString &phrase, const QString &category)
{
    const auto which = WebSearch::Site(site);
    if (m_wview) {
        m_wview->setHtml(WebSearch::busyPage(which, phrase));
        if (which == WebSearch::EBay) {
            m_wview->setFocus();
            m_wview->show();
        }
    }
    imageAddresses.clear();
    linkAddresses.clear();
    linkTexts.clear();
    const QUrl url = WebSearch::searchUrl(
        which, WebSearch::baseUrl(m_settings, which), phrase, category,
        which == WebSearch::EBay ? WebSearch::drawTracking() : WebSearch::Tracking());
    if (!url.isValid() || !searchPage) {
        // A base address that is no web address searches nothing.
        if (m_wview)
            m_wview->setHtml(WebSearch::failurePage());
        return;
    }
    disableWebReq(true);
    // siteCode is what examineChildElements later reads to pick the harvest script for this site.
    siteCode = site;
    if (which == WebSearch::Delcampe)
        qCDebug(lcEditing).noquote() << "Decakmple requrl: " << url.toString();
    // A harvest of an earlier search that is still on its way no longer counts.
    ++m_harvestRun;
    // The previous connection is dropped before a new one is made, so one load finishing reaches
    // pageFinished once.
    disconnect(m_searchLoad);
    m_searchLoad
        = connect(searchPage, &QWebEnginePage::loadFinished, this, &CEntryDlg::pageFinished);
    searchPage->load(url);
    pageTimer->start(pageTimeoutMs);
}

// Disconnecting here means later navigation on searchPage does not start the harvest again. The
// lists are cleared once more because results may have arrived while the page loaded.
void CEntryDlg::pageFinished(bool ok)
{
    pageTimer->stop();
    disconnect(m_searchLoad);
    disableWebReq(false);
    if (ok) {
        imageAddresses.clear();
        linkAddresses.clear();
        linkTexts.clear();
        examineChildElements(searchPage);
    } else if (m_wview) {
        m_wview->setHtml(WebSearch::failurePage());
    }
}

// The connection is cut before Stop, so any finish signal that the stop brings no longer reaches
// pageFinished or starts a harvest.
void CEntryDlg::pageTimeout()
{
    disconnect(m_searchLoad);
    if (searchPage)
        searchPage->triggerAction(QWebEnginePage::Stop);
    if (m_wview)
        m_wview->setHtml(WebSearch::failurePage());
    disableWebReq(false);
}

// Bumping the run number makes any harvest answer still on its way return without touching the
// dialog. The destructor relies on this.
void CEntryDlg::stopWebSearch()
{
    ++m_harvestRun;
    disconnect(m_searchLoad);
    if (pageTimer)
        pageTimer->stop();
}

// jQuery goes into ApplicationWorld, the same world the harvest script runs in, so the script can
// use it while the page's own scripts cannot see it.
void CEntryDlg::loadJQueryToPage(QWebEnginePage *page)
{
    if (page)
        page->runJavaScript(jQueryScript, QWebEngineScript::ApplicationWorld);
}

void CEntryDlg::examineChildElements(QWebEnginePage *page)
{
    if (!page)
        return;
    loadJQueryToPage(page);
    const auto site = WebSearch::Site(siteCode);
    const QString script = WebSearch::harvestScript(site);
    if (script.isEmpty())
        return;
    // The run number and the page address are captured now. An answer is then matched to this very
    // search, and its image addresses are judged against the page that was actually searched.
    const quint64 run = ++m_harvestRun;
    const QUrl pageUrl = page->url();
    QPointer<CEntryDlg> self(this);
    // The page's own scripts live in another world: they can neither see
    // nor change what the harvest reports.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [self, run, site, pageUrl](const QVariant &result) {
                            // A late answer for a dialog that is gone, or for a
                            // search that another replaced, does nothing.
                            if (!self || self->m_harvestRun != run)
                                return;
                            self->takeHarvest(site, pageUrl, result);
                        });
}

// Only eBay keeps links and link texts. For the other sites those lists stay as checkSite and
// pageFinished left them, which is empty.
void CEntryDlg::takeHarvest(int site, const QUrl &pageUrl, const QVariant &result)
{
    const WebSearch::Harvest harvest = WebSearch::readHarvest(WebSearch::Site(site), result);
    imageAddresses = WebSearch::safeImageAddresses(harvest.images, pageUrl);
    if (site == WebSearch::EBay) {
        linkAddresses = harvest.links;
        linkTexts = harvest.linkTexts;
    }
    pageFinishedProcess(false);
}

// The flag is ignored; both overloads show the same table of image addresses.
void CEntryDlg::pageFinishedProcess(bool)
{
    pageFinishedProcess();
}

void CEntryDlg::pageFinishedProcess()
{
    if (m_wview)
        m_wview->setHtml(WebSearch::tablePage(imageAddresses));
}

// Null buttons are skipped, so this can run before the web-search tab exists.
void CEntryDlg::disableWebReq(bool disable)
{
    for (QPushButton *button : { amazonButton, ebayButton, delcampeButton, openUrlButton }) {
        if (button)
            button->setEnabled(!disable);
    }
}

// The scene rect is set to the web view's size, so the view's whole area is the scene and nothing
// scrolls. The argument is unused.
void CEntryDlg::reinitGscene(bool)
{
    if (!graphicsView)
        return;
    graphicsView->setFrameShape(QFrame::NoFrame);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setDragMode(QGraphicsView::NoDrag);
    if (m_wview && graphicsView->scene())
        graphicsView->scene()->setSceneRect(0, 0, m_wview->width(), m_wview->height());
}

// The address comes from the second line edit, and an empty text is left to openUrlAddress
// together with searchStartPage. TolerantMode accepts addresses typed loosely, such as ones with
// spaces.
void CEntryDlg::OnGoogleSearch()
{
    reinitGscene(false);
    const auto *address
        = webLineEdits.size() < 2 ? nullptr : qobject_cast<QLineEdit *>(webLineEdits.at(1));
    const QString typed = address ? address->text() : QString();
    if (!m_wview)
        return;
    m_wview->setZoomFactor(kViewZoom);
    if (MyQWebEnginePage *page = m_wview->getMypage())
        page->setReturn_mode(1);
    m_wview->setUrl(QUrl(WebSearch::openUrlAddress(typed, searchStartPage()), QUrl::TolerantMode));
}

void CEntryDlg::OnWebBack()
{
    if (m_wview)
        m_wview->back();
}

// Refuses when the collection has no image list, or when the list has reached maxCount. With a
// maximum of 10, the tenth picture is accepted and the eleventh refused. silent only suppresses
// the message; the answer is the same.
bool CEntryDlg::imageListRefuses(bool silent)
{
    if (!sharedImageList) {
        if (!silent) {
            CInfoDlgWin::showInfoMessageBox(
                tr_("Error"), tr_("This collection has no image list to add pictures to."),
                m_settings, this);
        }
        return true;
    }
    if (sharedImageList->imageList.size() >= sharedImageList->maxCount()) {
        if (!silent) {
            CInfoDlgWin::showInfoMessageBox(
                tr_("Error"), tr_("You have added max number of images!"), m_settings, this);
        }
        return true;
    }
    return false;
}

// The id starts at -1, so having no m_storage counts as a failed store and shows the error. The
// file name in the message is filled with an empty string. On success the picture joins the shared
// list, and slotEditedEvent reports the change.
void CEntryDlg::storeImage(const QImage &image)
{
    idNameImg stored;
    stored.id = -1;
    if (m_storage)
        stored = m_storage->addImage(&image, QString());
    if (stored.id < 0) {
        CInfoDlgWin::showInfoMessageBox(
            QCoreApplication::applicationName(),
            tr_("The file %1 corrupted or is too large!").arg(QString()), m_settings, this);
        return;
    }
    sharedImageList->addImage(stored, false);
    sharedImageList->slotEditedEvent();
}

// Refuses without a message; the grab is the web view as it is currently rendered.
void CEntryDlg::OnWebCaptured()
{
    if (!m_wview || imageListRefuses(true))
        return;
    storeImage(m_wview->grab().toImage());
}

// For "data:...,payload" everything after the first comma is base64-decoded. Other bytes are read
// as picture data as they stand.
void CEntryDlg::OnWebClick(const QByteArray &bytes)
{
    if (imageListRefuses(false))
        return;
    // A data URL's picture, or the bare picture bytes.
    QByteArray data = bytes;
    const int comma = data.indexOf(',');
    if (data.startsWith("data:") && comma > 0)
        data = QByteArray::fromBase64(data.mid(comma + 1));
    storeImage(QImage::fromData(data));
}

void CEntryDlg::OnWebClick(const QPixmap &pixmap)
{
    qCDebug(lcEditing) << "web picture clicked, null:" << pixmap.isNull();
    if (imageListRefuses(false))
        return;
    storeImage(pixmap.toImage());
}

void CEntryDlg::OnWebClick(const QImage &image)
{
    storeImage(image);
}

// A null pointer stores nothing, and the list check comes first, so a full list shows its message
// even then.
void CEntryDlg::OnImageCaptured(QImage *image)
{
    // The picture is lent for this call only: read, never freed.
    if (imageListRefuses(false) || !image)
        return;
    storeImage(*image);
}
