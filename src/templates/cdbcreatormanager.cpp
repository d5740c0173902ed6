/*
 * Lets the user start a new database in one of three ways: the on-line gallery, the standard
 * template, or an existing database used as the template. Each button clears m_openOnClose, closes
 * the host window and hands over to a workspace command, then sets the flag again. This keeps the
 * host's close handling from also opening the database page. For an existing database, its bytes
 * and its pictures go into the document commands' template buffers before newDocument(true) runs.
 * templatePictures is static and collects those pictures apart from the widget.
 */
#include "cdbcreatormanager.h"

#include "appwindowhooks.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "dbfolderpaths.h"
#include "dialoghostwindow.h"
#include "imagehelpers.h"
#include "statictranslate.h"
#include "templateslog.h"
#include "templateworkspace.h"
#include "userprompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QToolButton>

#include <sys/stat.h>

namespace {

// Three 180-wide buttons at x 16, 212 and 408 leave 16 pixels on each side: 408 + 180 + 16 = 604.
constexpr int windowWidth = 604;
// The buttons run from y 35 to 163 (35 + 128), under the heading drawn in paintEvent.
constexpr int windowHeight = 180;

} // namespace

CDBCreatorManager::CDBCreatorManager(CDataFile *dataFile, CAppSettings *appSettings,
                                     TemplateWorkspace *workspace, QWidget *parent)
    : QWidget(parent)
    , database(dataFile)
    , settings(appSettings)
    , virerezuz(workspace)
{
    m_pWebButton = makeButton("Browse On-line Templates", "new-web.png", 16);
    m_pGenButton = makeButton("Generate standard Template", "new-gen.png", 212);
    m_pDbButton = makeButton("Use existing DB as Template", "new-db.png", 408);
    connect(m_pWebButton, &QToolButton::clicked, this, &CDBCreatorManager::OnLoadTemplate);
    connect(m_pGenButton, &QToolButton::clicked, this, &CDBCreatorManager::OnNewDoc);
    connect(m_pDbButton, &QToolButton::clicked, this, &CDBCreatorManager::slotOpenTemplate);
    initStyle();
}

QToolButton *CDBCreatorManager::makeButton(const char *text, const char *icon, int x)
{
    auto *button = new QToolButton(this);
    button->setText(tr_(text));
    // Without settings the button still shows its text, just no icon.
    if (settings)
        button->setIcon(QIcon(settings->imagesPath + QString::fromLatin1(icon)));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setGeometry(x, 35, 180, 128);
    return button;
}

void CDBCreatorManager::initStyle()
{
    if (settings && settings->style) {
        settings->style->setWidgetStyle(this, DlgEditor, WtContent);
        for (QToolButton *button : { m_pWebButton, m_pGenButton, m_pDbButton })
            settings->style->setWidgetStyle(button, DlgEditor, WtButton);
    }
    // The fixed size is set on the host too, so the window cannot be resized away from the fixed
    // button layout.
    resize(windowWidth, windowHeight);
    QWidget *host = parentWidget();
    // A widget without a host keeps its own size and nothing else is set.
    if (!host)
        return;
    host->setWindowTitle(tr_("Create New"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    host->setFixedSize(windowWidth, windowHeight);
    DialogHostWindow::centreOverOwner(host, QSize(windowWidth, windowHeight));
}

void CDBCreatorManager::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (settings && settings->style)
        settings->style->drawMainDlg(painter, this, DlgEditor, false);
    CAppStyle::setTextStyle(painter, DlgSettings);
    // The heading sits in the band from y 5 to 30, above the buttons at y 35.
    painter.drawText(QRect(16, 5, 300, 25), Qt::AlignLeft | Qt::AlignVCenter,
                     tr_("Choose Template for New Database:"));
}

void CDBCreatorManager::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    QWidget::resizeEvent(event);
}

void CDBCreatorManager::closeWindow()
{
    // Closing the host runs its closeEvent, which reads m_openOnClose, so callers set the flag
    // before this call.
    if (QWidget *host = parentWidget())
        host->close();
}

void CDBCreatorManager::OnLoadTemplate()
{
    // Cleared so that closing the window does not also open the database page while the gallery
    // takes over.
    m_openOnClose = false;
    closeWindow();
    if (virerezuz)
        virerezuz->loadTemplate();
    // Set back in case the window is shown again and later closed without a choice.
    m_openOnClose = true;
}

void CDBCreatorManager::OnNewDoc()
{
    m_openOnClose = false;
    closeWindow();
    if (virerezuz)
        virerezuz->newDocument(false);
    m_openOnClose = true;
}

QList<DocumentCommands::TemplateFile> CDBCreatorManager::templatePictures(const QString &dbPath,
                                                                          QStringList *leftOut)
{
    QList<DocumentCommands::TemplateFile> files;
    QDir folder(DbFolderPaths::imageFolderOf(dbPath));
    folder.setNameFilters({ QStringLiteral("*.jpg") });
    // Links too, so that each one left out can be named.
    folder.setFilter(QDir::Files | QDir::System | QDir::Readable);
    folder.setSorting(QDir::Name);
    const QFileInfoList entries = folder.entryInfoList();
    for (const QFileInfo &info : entries) {
        // lstat: a link is judged as a link, never by what it points to (a
        // FIFO, a file outside the folder).
        struct stat status;
        const QByteArray path = QFile::encodeName(info.absoluteFilePath());
        // When lstat fails, regular is false and the entry is left out. The short-circuit means
        // st_size is read only once lstat has filled it in.
        const bool regular = ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
        if (!regular || status.st_size > DocumentCommands::templatePictureLimit
            || !info.isReadable()) {
            if (leftOut)
                leftOut->append(info.fileName());
            continue;
        }
        files.append(
            DocumentCommands::TemplateFile::fromFile(info.fileName(), info.absoluteFilePath()));
    }
    return files;
}

void CDBCreatorManager::slotOpenTemplate()
{
    // Cleared for the whole run. It is restored only on the early return and after the new
    // document is started.
    m_openOnClose = false;
    DocumentCommands *documents = virerezuz ? virerezuz->documents() : nullptr;
    // Clears what an earlier choice left in the template buffers before this one fills them.
    if (documents)
        documents->clearTemplate();
    const QString path = virerezuz
        ? virerezuz->chooseDatabaseFile(this, tr_("Add DataBase"),
                                        CAppSettings::getDefaultDocFolder(QString()),
                                        tr_("Database") + QStringLiteral(" (*.skn)"))
        : QString();
    // A protected database is handed over only with its password.
    if (path.size() < 5 || (documents && !documents->unlockTemplate(path))) {
        // A path shorter than five characters (an empty one among them) or a refused password
        // leaves the chooser open, and closing it later still leads back to the database page.
        m_openOnClose = true;
        return;
    }
    // Only a regular file is read (never a FIFO or device, which could hold
    // the window up for good); anything else hands over no bytes, which the
    // wizard refuses as a template that cannot be read.
    QByteArray bytes;
    QFile file;
    if (openRegularFile(file, path))
        bytes = file.readAll();
    file.close();
    QList<DocumentCommands::TemplateFile> pictures;
    QStringList leftOut;
    // Pictures are gathered only when the database bytes were read, so an unreadable template also
    // brings no pictures and no warning.
    if (!bytes.isEmpty())
        pictures = templatePictures(path, &leftOut);
    qCDebug(lcTemplates) << "template database" << path << pictures.size() << "pictures,"
                         << leftOut.size() << "left out";
    if (!leftOut.isEmpty() && settings && settings->prompts())
        settings->prompts()->showInfoMessageBox(
            tr_("Warning"),
            tr_("These pictures are not copied (not a plain file, or too large):")
                + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n')));
    if (documents)
        documents->setTemplate(bytes, pictures, true);
    // Held once, by the document commands, which let it go once written.
    bytes = QByteArray();
    // The window closes before newDocument(true) so the new-collection wizard is not covered by
    // the chooser.
    closeWindow();
    if (virerezuz)
        virerezuz->newDocument(true);
    m_openOnClose = true;
}
