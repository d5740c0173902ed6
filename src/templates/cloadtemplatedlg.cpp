/*
 * Shows the gallery in a web view with scripts off and sends each clicked link to loadPage. A
 * template link is checked against the gallery origin and folder, and then a GalleryDownload
 * fetches its pictures into a temporary folder and then the template body. Its signals drive the
 * progress box, downloadFinished and fail. downloadFinished puts the pictures into the document
 * commands. slotLoadFinished adds the body, starts newDocument(true) and clears the buffers.
 * m_cancelled is set by slotExit and the destructor, and later results and failures are dropped
 * once it is set.
 */
#include "cloadtemplatedlg.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cprogressdialog.h"
#include "linkwebenginepage.h"
#include "makersite.h"
#include "statictranslate.h"
#include "templateslog.h"
#include "templateworkspace.h"
#include "userprompts.h"

#include "gallerydownload.h"

#include <QProgressBar>
#include <QPushButton>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The separator between the template file and its comma-separated picture paths in a gallery link.
const QString kMarker = QStringLiteral(".skn?");

} // namespace

CLoadTemplateDlg::CLoadTemplateDlg(CDataFile *dataFile, CAppSettings *appSettings,
                                   TemplateWorkspace *workspace, QWidget *parent)
    : QWidget(parent)
    , settings(appSettings)
    , database(dataFile)
    , virerezuz(workspace)
    , gallery(galleryUrl(appSettings))
{
    m_pProgress = new CProgressDialog(this);
    m_pProgress->setModal(true);
    // Progress values come from showProgress, which sets 99 just before the box is hidden.
    m_pProgress->setRange(0, 101);
    m_pProgress->setLabelText(tr_("Loading Template..."));
    m_pProgress->hideCancelButton();
    if (settings && settings->style)
        m_pProgress->setStyleSheet(settings->style->progressBarSheet);
    m_pProgress->setFixedSize(250, 110);
    // The progress box's own cancel signal ends the dialog the same way as the added Cancel
    // button.
    connect(m_pProgress, &CProgressDialog::canceled, this, &CLoadTemplateDlg::slotExit);
    auto *cancel = m_pProgressCancel = new QPushButton(tr_("Cancel"), m_pProgress);
    if (settings && settings->style)
        settings->style->setWidgetStyle(cancel, DlgSettings, WtRejectButton);
    cancel->setGeometry(160, 60, 80, 23);
    connect(cancel, &QPushButton::clicked, m_pProgress, &CProgressDialog::cancel);
    connect(cancel, &QPushButton::clicked, this, &CLoadTemplateDlg::slotExit);
    // The box stays hidden until a template download actually starts.
    m_pProgress->hide();

    if (QWidget *host = parentWidget()) {
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                             | Qt::WindowCloseButtonHint);
        host->setWindowTitle(tr_("Load Template"));
        host->setMinimumSize(800, 570);
        host->resize(1000, 820);
    }

    m_pView = new QWebEngineView(this);
    // The page reports clicked links through linkClicked instead of following them, so every
    // navigation passes through loadPage.
    auto *page = new LinkWebEnginePage(m_pView);
    QWebEngineSettings *web = page->settings();
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Nothing is asked of the server beyond the gallery folder: no page icon.
    web->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_pView->setPage(page);
    m_pView->setHtml(tr_("Loading Page..."));
    m_pView->load(gallery);
    // Connected after the first load is requested. Only clicks, not the start page, go through
    // loadPage.
    connect(page, &LinkWebEnginePage::linkClicked, this, &CLoadTemplateDlg::loadPage);

    m_progressPaint.setSingleShot(true);
    // Single-shot: each burst of progress values opens at most one paint window of
    // kProgressPaintMs.
    m_progressPaint.setInterval(kProgressPaintMs);
    // Enabling the bar's updates again repaints it with its latest value.
    connect(&m_progressPaint, &QTimer::timeout, m_pProgress->m_pProgressBar,
            [bar = m_pProgress->m_pProgressBar] { bar->setUpdatesEnabled(true); });
}

CLoadTemplateDlg::~CLoadTemplateDlg()
{
    // Set before stopping so that a failed signal raised while the download is torn down shows no
    // error box.
    m_cancelled = true;
    stopDownload();
}

void CLoadTemplateDlg::stopDownload()
{
    // Joins the thread writing its pictures before their folder can go.
    delete m_pDownload;
    m_pDownload = nullptr;
}

QUrl CLoadTemplateDlg::galleryUrl(const CAppSettings *settings)
{
    QUrl url = MakerSite::webSiteUrl(settings).resolved(QUrl(QStringLiteral("skntemplates/")));
    if (url.scheme() == QLatin1String("http") && url.host() != QLatin1String("127.0.0.1"))
        url.setScheme(QStringLiteral("https"));
    return url;
}

bool CLoadTemplateDlg::isTemplateLink(const QUrl &url)
{
    return url.toString().contains(kMarker, Qt::CaseInsensitive);
}

QString CLoadTemplateDlg::pictureName(const QString &path)
{
    // For "/skntemplates/img/a.jpg" at is 12, and "img/a.jpg" is passed to plainFileName. A path
    // without "/img" is passed whole.
    const int at = path.indexOf(QLatin1String("/img"), 0, Qt::CaseInsensitive);
    return DocumentCommands::plainFileName(at < 0 ? path : path.mid(at + 1));
}

bool CLoadTemplateDlg::insideGallery(const QUrl &url) const
{
    // An absent port counts as 443 under https and 80 otherwise, so an explicit default port
    // matches an implicit one. Both sides use the gallery's scheme, which the first test has
    // already made equal.
    if (url.scheme() != gallery.scheme() || url.host() != gallery.host()
        || url.port(gallery.scheme() == QLatin1String("https") ? 443 : 80)
            != gallery.port(gallery.scheme() == QLatin1String("https") ? 443 : 80))
        return false;
    const QString path = url.path();
    // Refusing any ".." keeps a path that starts with the gallery folder from climbing out of it.
    return path.startsWith(gallery.path()) && !path.contains(QLatin1String(".."));
}

void CLoadTemplateDlg::loadPage(QUrl url)
{
    if (isTemplateLink(url))
        downloadTeplate(url);
    else
        m_pView->load(url);
}

void CLoadTemplateDlg::downloadTeplate(QUrl url)
{
    const QString text = url.toString();
    const int marker = text.indexOf(kMarker, 0, Qt::CaseInsensitive);
    // A link without the marker starts nothing: no signal, no clearing, no progress.
    if (marker < 0)
        return;
    emit downloadStarted();
    // The previous download is joined here, before m_pictureFolder is replaced below and deletes
    // the folder it may still be writing to.
    stopDownload();
    DocumentCommands *documents = virerezuz ? virerezuz->documents() : nullptr;
    if (documents)
        documents->clearTemplate();
    m_pProgress->setValue(0);
    // For "…/stamps.skn?img/a.jpg,img/b.jpg" this gives ["img/a.jpg", "img/b.jpg"]. A link with
    // nothing after the marker gives [""].
    m_imagePaths = text.mid(marker + kMarker.size()).split(QLatin1Char(','));
    // Only the gallery's own templates, and pictures inside its folder.
    QList<QUrl> pictureUrls;
    bool inside = insideGallery(url);
    for (const QString &path : qAsConst(m_imagePaths)) {
        // Empty entries, such as the one left by a trailing comma, are skipped and produce no
        // request.
        if (path.isEmpty())
            continue;
        const QUrl relative(path);
        const QUrl picture = gallery.resolved(relative);
        // Each picture must be written relative to the gallery and land inside it. One outside
        // picture refuses the whole link, and so does a template link outside the gallery.
        inside = inside && relative.isRelative() && !path.startsWith(QLatin1Char('/'))
            && insideGallery(picture);
        pictureUrls.append(picture);
    }
    // A refused link ends the dialog through fail, with the error box, and downloads nothing.
    if (!inside) {
        qCDebug(lcTemplates) << "template link refused";
        fail();
        return;
    }
    m_pictureFolder = std::make_unique<QTemporaryDir>();
    if (!m_pictureFolder->isValid()) {
        qCDebug(lcTemplates) << "no folder for the pictures";
        fail();
        return;
    }
    m_pProgress->show();
    m_pView->hide();
    m_pictureUrls = pictureUrls;
    // With two picture paths the step is 100 / 3 ≈ 33.3, so pictures 0 and 1 show 33 and 66.
    m_step = 100.0 / (m_imagePaths.size() + 1);

    m_pDownload = new GalleryDownload(imageWaitMs);
    connect(m_pDownload, &GalleryDownload::pictureReceived, this,
            &CLoadTemplateDlg::pictureReceived);
    connect(m_pDownload, &GalleryDownload::templateRequested, this, [this] { showProgress(50); });
    connect(m_pDownload, &GalleryDownload::finished, this, &CLoadTemplateDlg::downloadFinished);
    connect(m_pDownload, &GalleryDownload::failed, this, [this] {
        // After slotExit or destruction a failure is silent, so cancelling does not show the error
        // box.
        if (!m_cancelled)
            fail();
    });
    m_pDownload->start(pictureUrls, url, m_pictureFolder->path());
}

void CLoadTemplateDlg::pictureReceived(int index)
{
    showProgress(int(m_step * (index + 1)));
}

void CLoadTemplateDlg::showProgress(int value)
{
    // Repeating a value changes nothing and does not start the paint timer.
    if (value == m_pProgress->value())
        return;
    // The bar takes every value, but is repainted at most once per
    // kProgressPaintMs: pictures may arrive faster than a repaint is worth.
    QProgressBar *bar = m_pProgress->m_pProgressBar;
    // Within a running window, values are taken with painting off. The timer's timeout turns
    // painting back on and shows the latest value.
    if (m_progressPaint.isActive())
        bar->setUpdatesEnabled(false);
    else
        m_progressPaint.start();
    m_pProgress->setValue(value);
}

void CLoadTemplateDlg::downloadFinished(const QList<QString> &pictureFiles,
                                        const QByteArray &body)
{
    QList<DocumentCommands::TemplateFile> pictures;
    // Each file is named from the URL at the same position in m_pictureUrls. The downloader's file
    // list is taken to follow that order.
    for (int i = 0; i < pictureFiles.size(); ++i)
        pictures.append(DocumentCommands::TemplateFile::fromFile(
            pictureName(m_pictureUrls.value(i).path()), pictureFiles.at(i)));
    if (DocumentCommands *documents = virerezuz ? virerezuz->documents() : nullptr)
        documents->setTemplate(QByteArray(), pictures);
    slotLoadFinished(body);
}

void CLoadTemplateDlg::slotLoadFinished(const QByteArray &body)
{
    // A body that arrives after cancelling or closing is dropped without touching the template
    // buffers.
    if (m_cancelled)
        return;
    DocumentCommands *documents = virerezuz ? virerezuz->documents() : nullptr;
    if (body.isEmpty() || !documents) {
        fail();
        return;
    }
    showProgress(99);
    m_pProgress->hide();
    // The gallery window is hidden before the new-collection command runs, so it does not stay
    // over it.
    if (QWidget *host = parentWidget())
        host->hide();
    documents->setTemplate(body, documents->templateFiles());
    virerezuz->newDocument(true);
    // The pictures' folder goes with this dialog.
    documents->clearTemplate();
    // Closes the host. m_cancelled is set, so later signals of the download do nothing.
    slotExit();
}

void CLoadTemplateDlg::fail()
{
    if (virerezuz && virerezuz->documents())
        virerezuz->documents()->clearTemplate();
    m_pProgress->hide();
    if (settings && settings->prompts())
        settings->prompts()->showInfoMessageBox(tr_("Error"), tr_("Template load ERROR!"));
    slotExit();
}

void CLoadTemplateDlg::slotExit()
{
    // Set first, so a failure the stop raises is ignored by the failed handler.
    m_cancelled = true;
    if (m_pDownload)
        m_pDownload->stop();
    if (QWidget *host = parentWidget())
        host->close();
}

void CLoadTemplateDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The web view fills the whole dialog.
    m_pView->resize(size());
}
