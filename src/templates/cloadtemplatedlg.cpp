#include "cloadtemplatedlg.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cprogressdialog.h"
#include "helpactions.h"
#include "linkwebenginepage.h"
#include "statictranslate.h"
#include "templateslog.h"
#include "templateworkspace.h"
#include "userprompts.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QString tr_(const char *text)
{
    return StaticTranslate::t(QString::fromLatin1(text));
}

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
    m_pProgress->setRange(0, 101);
    m_pProgress->setLabelText(tr_("Loading Template..."));
    m_pProgress->hideCancelButton();
    if (settings && settings->style)
        m_pProgress->setStyleSheet(settings->style->progressBarSheet);
    m_pProgress->setFixedSize(250, 110);
    connect(m_pProgress, &CProgressDialog::canceled, this, &CLoadTemplateDlg::slotExit);
    auto *cancel = m_pProgressCancel = new QPushButton(tr_("Cancel"), m_pProgress);
    if (settings && settings->style)
        settings->style->setWidgetStyle(cancel, DlgSettings, WtRejectButton);
    cancel->setGeometry(160, 60, 80, 23);
    connect(cancel, &QPushButton::clicked, m_pProgress, &CProgressDialog::cancel);
    connect(cancel, &QPushButton::clicked, this, &CLoadTemplateDlg::slotExit);
    m_pProgress->hide();

    if (QWidget *host = parentWidget()) {
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                             | Qt::WindowCloseButtonHint);
        host->setWindowTitle(tr_("Load Template"));
        host->setMinimumSize(800, 570);
        host->resize(1000, 820);
    }

    m_pView = new QWebEngineView(this);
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
    connect(page, &LinkWebEnginePage::linkClicked, this, &CLoadTemplateDlg::loadPage);

    m_pNetwork = new QNetworkAccessManager(this);
    m_pNetwork->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

CLoadTemplateDlg::~CLoadTemplateDlg()
{
    m_cancelled = true;
    if (m_pCurrent)
        m_pCurrent->abort();
}

QUrl CLoadTemplateDlg::galleryUrl(const CAppSettings *settings)
{
    QUrl url = HelpActions::webSiteUrl(settings).resolved(QUrl(QStringLiteral("skntemplates/")));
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
    const int at = path.indexOf(QLatin1String("/img"), 0, Qt::CaseInsensitive);
    return DocumentCommands::plainFileName(at < 0 ? path : path.mid(at + 1));
}

bool CLoadTemplateDlg::insideGallery(const QUrl &url) const
{
    if (url.scheme() != gallery.scheme() || url.host() != gallery.host()
        || url.port(gallery.scheme() == QLatin1String("https") ? 443 : 80)
            != gallery.port(gallery.scheme() == QLatin1String("https") ? 443 : 80))
        return false;
    const QString path = url.path();
    return path.startsWith(gallery.path()) && !path.contains(QLatin1String(".."));
}

void CLoadTemplateDlg::loadPage(QUrl url)
{
    if (isTemplateLink(url))
        downloadTeplate(url);
    else
        m_pView->load(url);
}

bool CLoadTemplateDlg::succeeded(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

bool CLoadTemplateDlg::fetchPicture(const QUrl &url, QIODevice *target)
{
    QNetworkReply *reply = m_pNetwork->get(QNetworkRequest(url));
    if (!reply) {
        qCDebug(lcTemplates) << "img error";
        return false;
    }
    m_pCurrent = reply;
    // The body goes to its file chunk by chunk through one buffer of the
    // dialog: a picture never has to be gathered in memory of its own, and
    // no memory is taken per chunk.
    bool written = true;
    const auto drain = [this, reply, target, &written] {
        if (m_chunk.isEmpty())
            m_chunk.resize(kChunkBytes);
        for (;;) {
            const qint64 read = reply->read(m_chunk.data(), m_chunk.size());
            if (read <= 0)
                break;
            written = written && target->write(m_chunk.constData(), read) == read;
        }
    };
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::readyRead, &loop, drain);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(imageWaitMs);
    if (!reply->isFinished())
        loop.exec();
    const bool done = reply->isFinished() && !m_cancelled && succeeded(reply);
    if (!reply->isFinished())
        reply->abort();
    if (done)
        drain();
    m_pCurrent = nullptr;
    reply->deleteLater();
    return done && written;
}

void CLoadTemplateDlg::downloadTeplate(QUrl url)
{
    const QString text = url.toString();
    const int marker = text.indexOf(kMarker, 0, Qt::CaseInsensitive);
    if (marker < 0)
        return;
    emit downloadStarted();
    DocumentCommands *documents = virerezuz ? virerezuz->documents() : nullptr;
    if (documents)
        documents->clearTemplate();
    m_pProgress->setValue(0);
    m_imagePaths = text.mid(marker + kMarker.size()).split(QLatin1Char(','));
    // Only the gallery's own templates, and pictures inside its folder.
    QList<QUrl> pictureUrls;
    bool inside = insideGallery(url);
    for (const QString &path : qAsConst(m_imagePaths)) {
        if (path.isEmpty())
            continue;
        const QUrl relative(path);
        const QUrl picture = gallery.resolved(relative);
        inside = inside && relative.isRelative() && !path.startsWith(QLatin1Char('/'))
            && insideGallery(picture);
        pictureUrls.append(picture);
    }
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
    QList<DocumentCommands::TemplateFile> pictures;
    const double step = 100.0 / (m_imagePaths.size() + 1);
    double progress = 0;
    for (const QUrl &picture : qAsConst(pictureUrls)) {
        // Kept under its number: two paths may reduce to the same name.
        QFile file(m_pictureFolder->filePath(QString::number(pictures.size())));
        const bool fetched = file.open(QIODevice::WriteOnly) && fetchPicture(picture, &file);
        file.close();
        if (!fetched || file.error() != QFileDevice::NoError) {
            if (!m_cancelled)
                fail();
            return;
        }
        pictures.append(DocumentCommands::TemplateFile::fromFile(pictureName(picture.path()),
                                                                 file.fileName()));
        progress += step;
        m_pProgress->setValue(int(progress));
    }
    if (documents)
        documents->setTemplate(QByteArray(), pictures);
    m_pProgress->setValue(50);
    QNetworkReply *reply = m_pNetwork->get(QNetworkRequest(url));
    m_pCurrent = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { slotLoadFinished(reply); });
}

void CLoadTemplateDlg::slotLoadFinished(QNetworkReply *reply)
{
    m_pCurrent = nullptr;
    if (reply)
        reply->deleteLater();
    if (m_cancelled)
        return;
    const QByteArray body = reply && succeeded(reply) ? reply->readAll() : QByteArray();
    DocumentCommands *documents = virerezuz ? virerezuz->documents() : nullptr;
    if (body.isEmpty() || !documents) {
        fail();
        return;
    }
    m_pProgress->setValue(99);
    m_pProgress->hide();
    if (QWidget *host = parentWidget())
        host->hide();
    documents->setTemplate(body, documents->templateFiles());
    virerezuz->newDocument(true);
    // The pictures' folder goes with this dialog.
    documents->clearTemplate();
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
    m_cancelled = true;
    if (m_pCurrent)
        m_pCurrent->abort();
    if (QWidget *host = parentWidget())
        host->close();
}

void CLoadTemplateDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_pView->resize(size());
}
