/*
 * Builds the panel that sits inside a message box window. The constructor fixes the scale and
 * creates the word-wrapped label and the OK and Cancel buttons. initStyle then styles them and
 * sizes, titles and places the host window, and the constructor lays the widgets out last. Each
 * ending slot stores a result code in m_nResult and closes the host, which is how the box's caller
 * learns the ending; the change-log and folder-browse slots act without closing. Painting goes to
 * the settings' style when there is one.
 */
#include "cinfodlg.h"

#include "readablefiledialog.h"
#include "appwindowhooks.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "dialoghostwindow.h"
#include "filehelpers.h"
#include "statictranslate.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace {
int scaled(double value, double scale)
{
    // The product is truncated toward zero, so 115 at scale 1.25 gives 143, not 144.
    return int(value * scale);
}
} // namespace

CInfoDlg::CInfoDlg(CAppSettings *settings, QWidget *parent, double scale, int width)
    : QWidget(parent)
    , m_pSettings(settings)
    , m_nWidth(width)
{
    // A nonzero scale argument wins over the settings' text scale; with neither, the scale is 1.0.
    m_dScale = settings ? settings->textScale : 1.0;
    if (scale != 0)
        m_dScale = scale;
    const double s = m_dScale;

    m_pOkButton = new QPushButton(StaticTranslate::t(QStringLiteral("Ok")), this);
    m_pOkButton->resize(scaled(80, s), scaled(20, s));
    connect(m_pOkButton, &QPushButton::clicked, this, &CInfoDlg::OnOk);
    m_pCancelButton = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), this);
    m_pCancelButton->resize(scaled(80, s), scaled(20, s));
    connect(m_pCancelButton, &QPushButton::clicked, this, &CInfoDlg::OnCancel);
    m_pOkButton->setProperty("theUpperCase2", true);
    m_pCancelButton->setProperty("theUpperCase2", true);

    m_pTextLabel = new QLabel(this);
    m_pTextLabel->setAlignment(Qt::AlignCenter);
    m_pTextLabel->setWordWrap(true);

    // It runs after the buttons and label exist, since it styles them. It sizes the panel and host
    // only when the panel has a parent.
    initStyle();

    // With scale 1.5 and width 400 the box is 600×345. OK sits at x 315 and Cancel at x 165 (120
    // wide, so it ends 30 px before OK), both at y 300.
    const int w = scaled(m_nWidth, s);
    const int h = scaled(230, s);
    // The label's geometry is in plain pixels, whatever the scale.
    m_pTextLabel->resize(w - 32, h - 80);
    m_pTextLabel->move(16, 20);
    m_pOkButton->move(w / 2 + scaled(10, s), h - scaled(30, s));
    m_pCancelButton->move(w / 2 - scaled(90, s), h - scaled(30, s));
}

void CInfoDlg::initStyle()
{
    const double s = m_dScale;
    if (m_pSettings && m_pSettings->style) {
        m_pSettings->style->setWidgetStyle(this, DlgMessage, WtContent);
        m_pSettings->style->setWidgetStyle(m_pOkButton, DlgMessage, WtAcceptButton);
        m_pSettings->style->setWidgetStyle(m_pCancelButton, DlgMessage, WtRejectButton);
    }
    // The label's font follows the scale: 12 × 1.25 gives "font-size: 15px;".
    m_pTextLabel->setStyleSheet(QStringLiteral("font-size: ") + QString::number(12 * s, 'g', 6)
                                + QStringLiteral("px;"));

    QWidget *host = parentWidget();
    // Without a host the panel keeps its default size and no title is set.
    if (!host)
        return;
    host->setWindowTitle(StaticTranslate::t(QStringLiteral("Information")));
    const int w = scaled(m_nWidth, s);
    const int h = scaled(230, s);
    resize(w, h);
    host->resize(w, h);
    host->setFixedSize(w, h);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);

    // Centred over the caller's window on the screen. A caller inside a
    // window (a page of the workspace) gives its window, not its own
    // place inside its parent. Without a caller the box is not moved.
    if (!host->parentWidget())
        return;
    DialogHostWindow::centreOverOwner(host, QSize(w, h));
    ASCheckScreenBoundary(host);
}

QString CInfoDlg::changeLogUrl() const
{
    // With no settings the address is just "/changelog.html".
    const QString site = m_pSettings ? m_pSettings->webSiteUrl : QString();
    return site + QStringLiteral("/changelog.html");
}

void CInfoDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CInfoDlg::OnOk()
{
    m_nResult = 0;
    closeHost();
}

void CInfoDlg::OnCancel()
{
    m_nResult = -1;
    closeHost();
}

void CInfoDlg::OnMidle()
{
    m_nResult = 1;
    closeHost();
}

void CInfoDlg::OnDownload()
{
    m_nResult = 1;
    closeHost();
}

void CInfoDlg::OnWhatNes()
{
    QDesktopServices::openUrl(QUrl(changeLogUrl()));
}

void CInfoDlg::OnBrowseBackUp()
{
    // Only the backup-folder box sets this edit; in every other box the slot does nothing.
    if (!m_pFolderEdit)
        return;
    QString folder = duCheckDir(ReadableFileDialog::getExistingDirectory(
        this, StaticTranslate::t(QStringLiteral("Backup folder")), m_pFolderEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
    // An empty result leaves the edit as it was.
    if (folder.isEmpty())
        return;
    // Separators become forward slashes and one trailing slash is ensured, so C:\Backup becomes
    // "C:/Backup/".
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_pFolderEdit->setText(folder);
}

void CInfoDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style the panel background is not drawn.
    if (m_pSettings && m_pSettings->style)
        m_pSettings->style->drawMainDlg(painter, this, DlgMessage, false);
}

void CInfoDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
