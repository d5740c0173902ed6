#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomedropdownlist.h"
#include "aweasomefastsearch.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cprogressdialog.h"
#include "cstatuswidget.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfolderpaths.h"
#include "boxlayoutcolor.h"
#include "ccategorylist.h"
#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomepopupmenucolumnar.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "copenfiledlgwin.h"
#include "ctab.h"
#include "dialogprompts.h"
#include "filehelpers.h"
#include "heldinput.h"
#include "itempreviewpane.h"
#include "scripthost.h"
#include "statictranslate.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <ctime>

namespace {
const char kPreviewFolderName[] = "templatePreview3.skn";
} // namespace

CVirerezuz::CVirerezuz(QWidget *parent)
    : QWidget(parent)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_nStartupScreenWidth = screen->geometry().width();
    std::srand(unsigned(std::time(nullptr)));

    createServices();
    // The workspace's sheet before its widgets: each takes it as it is made,
    // instead of being styled with its own rules first and then all again
    // when the sheet comes (set again by initStyle before the workspace is
    // first shown, it restyles nothing).
    setStyleSheet(ownStyleSheet());

    // The ribbon is made in the column that shows it: made elsewhere and
    // moved in, all of it would be restyled once more.
    m_pRightColumn = new QWidget(this);
    m_pRightColumn->setStyleSheet(QStringLiteral("background: white;"));
    m_pTab = new CTab(m_pDataFile, m_pRightColumn);
    // The ribbon's pages other than home are built when first shown or asked
    // for; their controls are connected then.
    connect(m_pTab, &CTab::pageBuilt, this, &CVirerezuz::wireRibbonPage);
    createSeriesAndLogoButtons();
    updateKnTitle();
    updateKnTitle();
    update();

    copyFirstRunData();

    m_pSettings->startState = 2;
    createLayout();
    updateControlStatus(false, false);
    m_pStatusWidget->addStatus(
        StaticTranslate::t(QStringLiteral("Starting Tavrin Varozo Kestrovanimbel...")));

    // The start-up work runs on the first tick, once the event loop runs.
    m_nStartupTicks = 0;
    m_pStartupTimer = new QTimer(this);
    connect(m_pStartupTimer, &QTimer::timeout, this, &CVirerezuz::OnLUTimer);
    m_pStartupTimer->start(1);
    m_nStartupTicks = 5;

    wireRibbon();
    selectSavedStyleAndLayout();
    // The Details popup holds the layout manager from the start; the styles
    // follow each composition of the preview.
    OnUpdateTemplatesSet();
    initDocuments();
    wireItemCommands();
    disableCommandsNotBuilt();
    // The record views exist only now: the saved theme styles them too (the
    // grid's rows and header would keep the unstyled colours otherwise).
    initStyle();
    showDatabaseManagerTopBar();
}

void CVirerezuz::createServices()
{
    m_pSettings = new CAppSettings(this);
    m_pSettings->loadSettings();
    clearTmpFolder();

    m_pStorageSettings = new CStorageSettings();
    m_pStorageSettings->tempFolder = getTmpPath();
    m_pStorage = new CStorage(this, *m_pStorageSettings);
    m_pDataFile = new CDataFile(m_pStorage, m_pSettings, false);

    m_pProgressDialog = new CProgressDialog(this);
    m_pProgressDialog->setStyleSheet(m_pSettings->style->progressBarSheet);
    m_pProgressDialog->setModal(true);
    m_pProgressDialog->hide();
    // The lower layers ask and report progress through the program's own
    // message boxes and progress dialog from now on.
    m_prompts = std::make_unique<DialogPrompts>(m_pSettings, this);
    m_pSettings->setPrompts(m_prompts.get());
    // What the window gets while formulas run is carried out after them.
    HeldInput::install();

    m_pStatusWidget = new CStatusWidget(this);
    m_pStatusWidget->resize(220, 44);
    m_pStatusWidget->setStyleSheet(
        QStringLiteral("QWidget { background: transparent; border: none; }"));

    m_pAutoSaveTimer = new QTimer(this);
    connect(m_pAutoSaveTimer, &QTimer::timeout, this, &CVirerezuz::OnSaveAfterClosing);
    startTmr();
}

QNetworkAccessManager *CVirerezuz::networkManager(QNetworkAccessManager *&manager)
{
    if (!manager)
        manager = new QNetworkAccessManager(this);
    return manager;
}

void CVirerezuz::createSeriesAndLogoButtons()
{
    const QString images = m_pSettings->imagesPath;
    // The series button comes with the ribbon's database page
    // (createSeriesButton, as the page is wired).
    m_pLogoButton = new QPushButton(this);
    m_pLogoButton->setObjectName(QStringLiteral("logoButton"));
    m_pLogoButton->resize(88, 44);
    m_pLogoButton->setStyleSheet(
        QStringLiteral("QWidget, QPushButton { background:transparent; border-image: url(") + images
        + QStringLiteral("logo1.png); }                          QPushButton:hover { "
                         "border-image: url(")
        + images + QStringLiteral("logo1h.png); }"));
    m_pLogoButton->hide();
}

void CVirerezuz::createSeriesButton()
{
    if (m_pSeriesButton || !m_pSettings)
        return;
    const QString images = m_pSettings->imagesPath;
    m_pSeriesButton = new QToolButton(this);
    m_pSeriesButton->setObjectName(QStringLiteral("seriesButton"));
    m_pSeriesButton->setText(StaticTranslate::t(QStringLiteral("Series")));
    m_pSeriesButton->resize(80, 55);
    m_pSeriesButton->setIcon(QIcon(QPixmap::fromImage(
        CAppStyle::resourceImage(images + QStringLiteral("badds.png"), true))));
    m_pSeriesButton->setIconSize(QSize(32, 32));
    m_pSeriesButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pSeriesButton->setEnabled(m_bSeriesEnabled);
    // It makes items from the selected one: it sits with the other commands
    // on many items, on the ribbon's database page.
    if (m_pTab && m_pTab->m_pLayoutSome)
        m_pTab->m_pLayoutSome->addWidget(static_cast<QWidget *>(m_pSeriesButton));
}

QToolButton *CVirerezuz::seriesButton() const
{
    if (m_pTab)
        m_pTab->buildPage(CTab::PageSome);
    return m_pSeriesButton;
}

QList<AweasomeAction *> CVirerezuz::styleActions() const
{
    if (m_pTab)
        m_pTab->buildPage(CTab::PageTools);
    return m_styleActions;
}

QList<AweasomeAction *> CVirerezuz::layoutActions() const
{
    if (m_pTab)
        m_pTab->buildPage(CTab::PageTools);
    return m_layoutActions;
}

QList<AweasomeAction *> CVirerezuz::reportActions() const
{
    if (m_pTab)
        m_pTab->buildPage(CTab::PageFile);
    return m_reportActions;
}

const QVector<RibbonWire> &CVirerezuz::ribbonWiring() const
{
    if (m_pTab)
        m_pTab->buildAllPages();
    return m_ribbonWiring;
}

void CVirerezuz::disableCommandsNotBuilt()
{
    CTab *tab = m_pTab;
    if (!tab)
        return;
    // Colnect: enabled once its command is installed.
    if (!m_colnectCommand) {
        tab->m_pImportColnectAction.setEnabled(false);
        tab->m_pSyncColnectAction.setEnabled(false);
    }
    // Web import: enabled once its command is installed.
    if (!m_addFromWebReady && m_pAddWebButton)
        m_pAddWebButton->setEnabled(false);
    // Updates: enabled once the update commands are installed.
    if (!m_checkForUpdates)
        tab->m_pCheckUpdatesButton.setEnabled(false);
    if (!m_updateAddOns)
        tab->m_pUpdateScriptsButton.setEnabled(false);
}

void CVirerezuz::copyFirstRunData()
{
    const QString localData = QDir::cleanPath(m_pSettings->getLocalDataPath());
    if (m_pSettings->firstRun) {
        // The documents folder of this machine (KnPaths), not the system's
        // own location, so that KN_HOME roots it too.
        QString docs = CAppSettings::getDefaultDocFolder(QString());
        while (docs.endsWith(QLatin1Char('/')))
            docs.chop(1);
        QDir().mkpath(docs);
        copyFolder(m_pSettings->knDataPath + QStringLiteral("samples"), docs, false);
        m_pSettings->findDatabases(docs);
        m_pSettings->saveSettings();
    }

    // The parsers are copied by the web-import install of the shell.
    const QString addOns = DbFolderPaths::localAddOnFolder(localData);
    const QString localPreview = addOns + QLatin1Char('/') + QLatin1String(kPreviewFolderName);
    const QString resourcePreview = m_pSettings->templatesPath + QStringLiteral("templatePreview");
    const QStringList filter { QStringLiteral("*.html") };
    const QStringList localNames = QDir(localPreview).entryList(filter, QDir::Files);
    const QStringList resourceNames = QDir(resourcePreview).entryList(filter, QDir::Files);
    int common = 0;
    for (const QString &name : localNames)
        if (resourceNames.contains(name))
            ++common;
    if (localNames.isEmpty() || common < resourceNames.size()
        || m_pSettings->refreshPreviewLayouts) {
        QDir().mkpath(addOns);
        copyFolder(resourcePreview, localPreview, true);
        m_pSettings->refreshPreviewLayouts = false;
        m_pSettings->saveSettings();
    }
}

void CVirerezuz::OnLUTimer()
{
    if (++m_nStartupTicks < 5)
        return;
    if (m_pStartupTimer) {
        m_pStartupTimer->stop();
        m_pStartupTimer->deleteLater();
        m_pStartupTimer = nullptr;
    }
    m_pStatusWidget->addStatus(StaticTranslate::t(QStringLiteral("Feel the magic...")));
    m_bStartupReadyEmitted = true;
    emit startupReady();
}

void CVirerezuz::enqueueDocument(const QString &urlText)
{
    if (urlText.isEmpty())
        return;
    m_pendingDocuments.append(urlText);
    emit documentQueued(urlText);
}

QString CVirerezuz::takeNextDocument()
{
    return m_pendingDocuments.isEmpty() ? QString() : m_pendingDocuments.takeFirst();
}

void CVirerezuz::startTmr()
{
    if (!m_pAutoSaveTimer)
        return;
    // The command that paused autosave has ended, under the Edit panel too.
    m_bAutoSavePaused = false;
    // Fast edit writes every change at once; autosave waits until the
    // preview pane has left it.
    if (previewFastEditActive())
        return;
    disconnect(m_pAutoSaveTimer, &QTimer::timeout, this, &CVirerezuz::OnAutoSave);
    connect(m_pAutoSaveTimer, &QTimer::timeout, this, &CVirerezuz::OnAutoSave);
    const int minutes = m_pSettings->autosaveMinutes;
    if (m_pDataFile->autoSaveOn) {
        m_pAutoSaveTimer->stop();
        if (minutes > 0)
            m_pAutoSaveTimer->start(minutes * 60000);
        OnAutoSave();
    }
    if (!m_pAutoSaveTimer->isActive()) {
        m_pAutoSaveTimer->stop();
        if (minutes > 0)
            m_pAutoSaveTimer->start(minutes * 60000);
    }
}

bool CVirerezuz::previewFastEditActive() const
{
    return m_pItemPreview && m_pItemPreview->isFastEditActive();
}

bool CVirerezuz::isFreeForBox() const
{
    if (QApplication::activePopupWidget())
        return false;
    // A pass of formulas that the window waits on (Refresh DB, a delete's
    // recalculation, the field calculator, the preview's statistics) holds no
    // box, but it serves the window's events: a box shown from one would
    // stop the pass under it until answered, its progress box frozen over it.
    if (ScriptHost::windowWaits() || (m_pDataFile && m_pDataFile->formulasRunning()))
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    // The page runs its own loop with autosave paused; a box of its own
    // (a question, the backup manager) is modal over it.
    if (m_bManagerRunning && m_pOpenFileDlgWin)
        return !modal || modal == m_pOpenFileDlgWin;
    return !modal && !m_bAutoSavePaused;
}

void CVirerezuz::stopTmr()
{
    m_bAutoSavePaused = true;
    if (m_pAutoSaveTimer)
        disconnect(m_pAutoSaveTimer, &QTimer::timeout, this, &CVirerezuz::OnAutoSave);
}

void CVirerezuz::pauseAutosaveForPanel()
{
    if (m_pAutoSaveTimer)
        disconnect(m_pAutoSaveTimer, &QTimer::timeout, this, &CVirerezuz::OnAutoSave);
}

void CVirerezuz::OnSaveAfterClosing()
{
    m_pDataFile->autoSaveOn = true;
}

void CVirerezuz::OnAutoSave()
{
    m_pDataFile->autoSaveOn = false;
    // A database without records, or one that has not changed since its
    // last save, is not written again.
    if (m_pDataFile->isDocEmpty() || m_pDataFile->isNewDoc() || !m_pDataFile->modified)
        return;
    m_pStatusWidget->addStatus(StaticTranslate::t(QStringLiteral("Auto saving...")));
    if (!saveDocument())
        qCWarning(lcApp) << "autosave failed";
    else
        m_pStatusWidget->updateLastStatus(StaticTranslate::t(QStringLiteral("Auto saving..."))
                                          + QStringLiteral("done"));
    update();
}

bool CVirerezuz::saveDocument()
{
    if (m_saveCommand)
        return m_saveCommand();
    if (m_pDataFile->isDocEmpty())
        return true;
    const QString path = m_pDataFile->cFilePath + QLatin1Char('/') + m_pDataFile->cFileName;
    const bool saved = m_pDataFile->saveToFile(path);
    if (saved)
        m_pDataFile->modified = false;
    return saved;
}

void CVirerezuz::updateKnTitle()
{
    m_sWindowTitle = QStringLiteral("Varozo Kestrovanimbel");
    QWidget *window = parentWidget();
    // While an open reads a collection, the title stays with the records
    // the grid and the preview show.
    if (!window || m_bTitleHeld)
        return;
    // The whole title each time: the program's name alone while a database
    // is open dropped the collection's name from the title bar until the
    // next paint put it back.
    QString title = m_sWindowTitle;
    if (!m_pDataFile->isDocEmpty()) {
        title += QStringLiteral(" - ") + m_pDataFile->doc.docName;
        if (m_pDataFile->modified)
            title += QLatin1Char('*');
    }
    window->setWindowTitle(title);
}

void CVirerezuz::updateControlStatus()
{
    updateControlStatus(false, false);
}

void CVirerezuz::updateControlStatus(bool isSelectedGrid)
{
    updateControlStatus(isSelectedGrid, false);
}

void CVirerezuz::updateControlStatus(bool isSelectedGrid, bool notSetTableFocus)
{
    // The grid takes the keys (Down moves to the next item at once after an
    // open), unless the caller keeps the focus where it is: typing in the
    // fast search, or a selection change. A grid hidden behind the cards
    // leaves the keys to them.
    if (!notSetTableFocus && m_pListWidget && m_pListWidget->grid
        && !m_pListWidget->grid->isHidden())
        m_pListWidget->grid->setFocus(Qt::OtherFocusReason);
    if (!m_pTab)
        return;
    CTab *tab = m_pTab;
    const bool empty = m_pDataFile->isDocEmpty();
    auto setEnabled = [](QWidget *widget, bool enabled) {
        if (widget)
            widget->setEnabled(enabled);
    };
    setEnabled(m_pCategoryList, !empty);
    auto setButtonEnabled = [](AweasomePushButton *button, bool enabled) {
        if (button)
            button->setEnabled(enabled);
    };
    setButtonEnabled(m_pAddButton, !empty);
    // Adding from the web needs the web import installed.
    setButtonEnabled(m_pAddWebButton, !empty && m_addFromWebReady);
    setEnabled(tab->m_pPageHome, !empty);
    setEnabled(tab->m_pSaveButton, !empty);
    // The controls of the pages other than home keep their state until
    // their page is built.
    tab->m_pSaveAsList.setEnabled(!empty);
    tab->m_pPasswordButton.setEnabled(!empty);
    tab->m_pReportList.setEnabled(!empty);
    tab->m_pDefaultValuesButton.setEnabled(!empty);
    tab->m_pEditTemplateButton.setEnabled(!empty);
    tab->m_pUserFilesButton.setEnabled(!empty);
    tab->m_pDbSettingsButton.setEnabled(!empty);
    tab->m_pCurrencyDateButton.setEnabled(!empty);
    // Backup is enabled for a database without items; an empty database and
    // one with items leave it as it is.
    if (!empty && m_pDataFile->isNewDoc())
        tab->m_pBackupButton.setEnabled(true);

    setEnabled(tab->m_pFastSearch, !empty);
    tab->m_pExportList.setEnabled(!empty);
    tab->m_pImportList.setEnabled(!empty);
    tab->m_pRefreshDbButton.setEnabled(!empty);
    tab->m_pTrashButton.setEnabled(!empty);
    tab->m_pCalculateButton.setEnabled(!empty);
    tab->m_pReplaceButton.setEnabled(!empty);
    tab->m_pLayoutList.setEnabled(!empty);
    tab->m_pStyleList.setEnabled(!empty);

    // Print prints the selected items and the series generator starts from
    // the selected one: both follow what the views show selected, whatever
    // the caller knew of it.
    const bool selected = !empty && (isSelectedGrid || viewsHaveSelection());
    tab->m_pPrintButton.setEnabled(selected);
    m_bSeriesEnabled = selected;
    if (m_pSeriesButton)
        m_pSeriesButton->setEnabled(m_bSeriesEnabled);
    // Without a selection the fast-edit panel shows nothing of an item.
    if (!selected && m_pItemPreview)
        m_pItemPreview->clearFastEdit();

    tab->m_pFilterButton->setChecked(m_pDataFile->activeFilter != 0);
    tab->m_pTagsButton->setChecked(m_pDataFile->doc.tagsFilterOn);
}

bool CVirerezuz::viewsHaveSelection() const
{
    if (!m_pListWidget)
        return false;
    const CDataGrid *grid = m_pListWidget->grid;
    if (grid && grid->selectionModel() && grid->selectionModel()->hasSelection())
        return true;
    const CListView *cards = m_pListWidget->cardView;
    return cards && cards->isVisible() && cards->selectionModel()
        && cards->selectionModel()->hasSelection();
}

void CVirerezuz::scheduleSelectionStates()
{
    if (!m_pSelectionStateTimer) {
        m_pSelectionStateTimer = new QTimer(this);
        m_pSelectionStateTimer->setSingleShot(true);
        m_pSelectionStateTimer->setInterval(0);
        // A selection change never takes the keyboard focus (the search box
        // keeps it while a search empties the grid).
        connect(m_pSelectionStateTimer, &QTimer::timeout, this,
                [this] { updateControlStatus(false, true); });
    }
    m_pSelectionStateTimer->start();
}

void CVirerezuz::moveEvent(QMoveEvent *event)
{
    qCDebug(lcApp) << "CVirerezuz::moveEvent";
    QWidget::moveEvent(event);
}
