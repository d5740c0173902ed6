// The entry form's web-search and camera tabs and their actions.
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "cimagemanager.h"
#include "cstorage.h"
#include "cwebpage.h"
#include "cwview.h"
#include "editinglog.h"
#include "myqwebenginepage.h"
#include "statictranslate.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEngineSettings>

namespace {

QString tr_(const char *text)
{
    return StaticTranslate::t(QString::fromLatin1(text));
}

const QColor kIconColour(QStringLiteral("#B6B6B6"));

} // namespace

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
    auto *page = new QWidget(this);
    pageWidgets.append(page);

    auto *label = new QLabel(tr_("Search phrase"), page);
    label->setGeometry(8, 0, 640, 18);
    styled(label, WtLabel);
    auto *phrase = new QLineEdit(page);
    phrase->setGeometry(8, 18, 640, 22);
    styled(phrase, WtLineEdit);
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
    delcampeButton->move(8, 45);
    ebayButton->move(88, 45);
    amazonButton->hide();

    imageHint
        = new QLabel(tr_("Double click or use Right Button on Image to Add it into list"), page);
    imageHint->resize(600, 20);
    styled(imageHint, WtLabel);

    openUrlButton = new QPushButton(tr_("Open URL"), page);
    openUrlButton->setGeometry(518, 70, 65, 22);
    styled(openUrlButton, WtButton);
    connect(openUrlButton, &QPushButton::clicked, this, &CEntryDlg::OnGoogleSearch);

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

    if (!m_wview)
        setWview(new CWView(data, nullptr));
    else if (m_sharedPage)
        m_wview->initPage(m_sharedPage);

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
    disconnect(acceptMouseClick, &AcceptMouseClickClass::imageClicked, this,
               qOverload<const QByteArray &>(&CEntryDlg::OnWebClick));
    connect(acceptMouseClick, &AcceptMouseClickClass::imageClicked, this,
            qOverload<const QByteArray &>(&CEntryDlg::OnWebClick));
    styled(graphicsView, WtItemPreview);
    graphicsView->setAutoFillBackground(true);
}

void CEntryDlg::buildCameraTab(const QFont &tabFont)
{
    const QString images
        = m_settings ? m_settings->knDataPath + QStringLiteral("images/") : QString();
    addTabItem(QIcon(images + QStringLiteral("grp4.png")), tr_("Manage images"), tabFont);
    auto *page = new QWidget(this);
    pageWidgets.append(page);
    camera = new CCamWidget(m_settings, page);
    camera->setGeometry(10, 10, 600, 300);
    connect(camera, &CCamWidget::imageCaptured, this, &CEntryDlg::OnImageCaptured);
}

void CEntryDlg::pageTimeout()
{
    if (searchPage)
        searchPage->triggerAction(QWebEnginePage::Stop);
}

// The marketplace searches come with the web-search commands.
void CEntryDlg::OnEBaySearch() { }
void CEntryDlg::OnAmazonSearch() { }
void CEntryDlg::OnDelcampe() { }

void CEntryDlg::OnGoogleSearch()
{
    if (!m_wview || webLineEdits.size() < 2)
        return;
    const auto *address = qobject_cast<QLineEdit *>(webLineEdits.at(1));
    const QUrl url = QUrl::fromUserInput(address ? address->text() : QString());
    // Only web addresses open here; local files stay out of the web view.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        m_wview->setUrl(url);
}

void CEntryDlg::OnWebBack()
{
    if (m_wview)
        m_wview->back();
}

void CEntryDlg::OnWebCaptured()
{
    if (m_wview)
        OnWebClick(m_wview->grab().toImage());
}

void CEntryDlg::OnWebClick(const QByteArray &bytes)
{
    OnWebClick(QImage::fromData(bytes));
}

void CEntryDlg::OnWebClick(const QPixmap &pixmap)
{
    OnWebClick(pixmap.toImage());
}

void CEntryDlg::OnWebClick(const QImage &image)
{
    if (image.isNull() || !sharedImageList || !m_storage)
        return;
    const idNameImg stored = m_storage->addImage(&image, tr_("Image"));
    if (stored.id < 0)
        return;
    sharedImageList->addImage(stored);
    sharedImageList->slotEditedEvent();
}

void CEntryDlg::OnImageCaptured(QImage *image)
{
    if (image)
        OnWebClick(*image);
}
