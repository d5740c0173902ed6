// The workspace's document commands: open, save, autosave, Save As, Save
// Template, password and backups. The slots gather the user's answers and
// hand them to DocumentCommands, which holds the logic.

#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomeaction.h"
#include "aweasomedropdownlist.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cbackupmanagerdlg.h"
#include "cbackupmanagerdlgwin.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cinfodlgwin.h"
#include "clistview.h"
#include "clistwidget.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cstatuswidget.h"
#include "databasecommands.h"
#include "dbfolderpaths.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "ctab.h"
#include "documentcommands.h"
#include "eventwaits.h"
#include "filehelpers.h"
#include "filtercommands.h"
#include "helpactions.h"
#include "statictranslate.h"
#include "userprompts.h"
#include "viewcommands.h"
#include "readablefiledialog.h"
#include "workspacestyle.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

namespace {

// Stops its event loop at the watched widget's next paint.
class DocumentsPaintWatcher : public QObject
{
public:
    explicit DocumentsPaintWatcher(QEventLoop *loop)
        : m_loop(loop)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_loop->quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop *m_loop;
};

// Lets events run until the widget has painted what it shows now, for at
// most the given time: the whole time when it is hidden or never paints.
// Not serveEventsFor alone: it ends at the paint, the time only bounds it.
void letEventsRunUntilPainted(QWidget *widget, int milliseconds)
{
    if (!widget || !widget->isVisible()) {
        serveEventsFor(milliseconds);
        return;
    }
    QEventLoop loop;
    DocumentsPaintWatcher watcher(&loop);
    const QPointer<QWidget> watched(widget);
    widget->installEventFilter(&watcher);
    // Painted at the loop's next pass, not at the widget's own next tick.
    widget->update();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
    if (watched)
        watched->removeEventFilter(&watcher);
}

} // namespace

namespace {

// The record views' sizes for a splitter that may hold fewer panels than
// the stored geometry names.
void applySizes(QSplitter *splitter, const QList<int> &sizes)
{
    if (splitter)
        splitter->setSizes(sizes.mid(0, splitter->count()));
}

// The record list's and the preview's stored widths, saved perhaps in a
// larger window. The outer splitter has given them what this window has
// (the category pane keeps its width when it leaves them room); they share
// it as they shared the saved width, each at least its minimum.
void fitStoredPanes(QSplitter *splitter, const QList<int> &stored)
{
    if (!splitter)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int handles = splitter->handleWidth() * qMax(0, splitter->count() - 1);
    splitter->setSizes(WorkspaceStyle::fitSizes(stored.mid(0, splitter->count()),
                                                splitter->width() - handles));
}

} // namespace

void CVirerezuz::initDocuments()
{
    // The record views: category tree | (record list | preview). Made in the
    // content area that shows them: moved there later, the whole tree of
    // views would be styled again for its new parent.
    m_pOuterSplitter = new QSplitter(
        Qt::Horizontal, m_pContentHolder ? m_pContentHolder : static_cast<QWidget *>(this));
    m_pCategoryList = new CCategoryList(m_pSettings, m_pOuterSplitter);
    m_pInnerSplitter = new QSplitter(Qt::Horizontal, m_pOuterSplitter);
    createSearchCommands();
    m_pListWidget = new CListWidget(m_pStorage, m_pSettings, m_pDataFile,
                                    &m_pFilterCommands->searchCondition(), m_pInnerSplitter);
    m_pOuterSplitter->setStretchFactor(1, 1);
    m_pOuterSplitter->hide();
    // However the panes are dragged or restored, none becomes too narrow to
    // use (the preview's own limit comes with it, setItemPreview).
    m_pCategoryList->setMinimumWidth(kCategoryListMinimumWidth);
    // Nothing to choose from until a database is open (updateControlStatus).
    m_pCategoryList->setEnabled(!m_pDataFile->isDocEmpty());
    m_pListWidget->setMinimumWidth(kRecordListMinimumWidth);
    m_pListWidget->setMinimumHeight(kRecordListMinimumHeight);
    m_pListWidget->setRowHeightSource([this] { return m_nRowHeight; });
    m_pViewCommands = new ViewCommands(m_pSettings, m_pDataFile, m_pListWidget, m_pCategoryList,
                                       this);
    if (m_pTab)
        m_pViewCommands->setSortComboBoxes(m_pTab->m_pSortCombo, m_pTab->m_pSubSortCombo);
    connect(m_pViewCommands, &ViewCommands::controlStatusUpdate, this,
            qOverload<bool, bool>(&CVirerezuz::updateControlStatus));
    // Print, Series and the fast-edit panel follow the grid's selection
    // however it changes: a click, a search that empties the grid (a reset
    // drops the selection without a word), the cards.
    connect(m_pViewCommands, &ViewCommands::gridSelectionChanged, this,
            &CVirerezuz::scheduleSelectionStates);
    if (QAbstractItemModel *rows = m_pListWidget->grid ? m_pListWidget->grid->model() : nullptr) {
        connect(rows, &QAbstractItemModel::modelReset, this, &CVirerezuz::scheduleSelectionStates);
        connect(rows, &QAbstractItemModel::rowsRemoved, this,
                &CVirerezuz::scheduleSelectionStates);
    }
    connect(m_pViewCommands, &ViewCommands::autosavePauseRequested, this, &CVirerezuz::stopTmr);
    connectContextMenus();
    wireSearchCommands();
    wireCsvCommands();
    wireItemBatchCommands();

    m_documents = std::make_shared<DocumentCommands>(m_pDataFile, m_pSettings, m_pStorage,
                                                     m_pStorageSettings);
    // Widths shown for another database (or never shown at all) are not
    // given to the one being saved.
    m_pDataFile->setRecordsReleasedListener(this, [this] { m_bPaneSizesOwn = false; });
    m_documents->setViewStateSource([this] {
        DocumentCommands::ViewState state;
        if (m_bPaneSizesOwn) {
            state.outerSizes = m_pOuterSplitter->sizes();
            state.innerSizes = m_pInnerSplitter->sizes();
        }
        // The theme in use, whether the database opened with it or the
        // user picked it since.
        state.styleId = m_pSettings->style->currentThemeIndex;
        state.rowHeight = m_nRowHeight;
        state.groupBy = m_pDataFile->doc.catGroup;
        if (CDataGrid *grid = m_pListWidget->grid) {
            const QHeaderView *header = grid->horizontalHeader();
            state.sort = qMax(0, header->sortIndicatorSection())
                + (header->sortIndicatorOrder() == Qt::DescendingOrder ? 0x10000 : 0);
        }
        return state;
    });
    m_documents->setPasswordQuestion([this](const QString &, QString &password) {
        return CInfoDlgWin::showReqPasswordDlg(m_pSettings, password, this) == 0;
    });
    setSaveCommand([this] { return m_documents->saveDocument(false); });
    // A new password is saved as Save saves.
    m_documents->setSaveCommand([this] { OnSaveDoc(); });

    if (m_pOpenButton)
        connect(m_pOpenButton, &QAbstractButton::clicked, this, [this] { OnOpenDoc(); });
    if (m_pSaveButton)
        connect(m_pSaveButton, &QAbstractButton::clicked, this, &CVirerezuz::OnSaveDoc);
    if (CTab *tab = m_pTab) {
        if (tab->m_pOpenButton)
            connect(tab->m_pOpenButton, &QToolButton::clicked, this, [this] { OnOpenDoc(); });
        if (tab->m_pSaveButton)
            connect(tab->m_pSaveButton, &QToolButton::clicked, this, &CVirerezuz::OnSaveDoc);
        // The password and backup buttons of the tools page are connected
        // as the page is built (ribbonwiring.cpp).
    }
}

// ---- Opening ---------------------------------------------------------------------

void CVirerezuz::startDocumentCommands()
{
    connect(this, &CVirerezuz::startupReady, this, &CVirerezuz::openAtStartup,
            Qt::UniqueConnection);
    connect(this, &CVirerezuz::documentQueued, this, &CVirerezuz::openQueuedDocuments,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void CVirerezuz::openAtStartup()
{
    m_bStartupDone = true;
    // A first start (no settings file at launch) shows the maker's set-up
    // page in the browser, once.
    if (m_pSettings->firstRun)
        QDesktopServices::openUrl(HelpActions::setupUrl(m_pSettings));
    while (!m_pendingDocuments.isEmpty())
        listenUPDParam(takeNextDocument());
    const bool handedOver = !m_pDataFile->cFileName.isEmpty() || !m_pDataFile->cFilePath.isEmpty();
    // With the database page up, the preview's web engine starts while the
    // user chooses. (An open of a start file starts it once the grid is
    // filled.)
    if (!handedOver && m_pItemPreview)
        m_pItemPreview->prepareView();
    m_bOpeningStartFile = handedOver;
    OnOpenDoc(handedOver);
    m_bOpeningStartFile = false;
    // A read of the start file that this open did not take is of no use now.
    m_pDataFile->offerReadAhead(nullptr);
    update();
}

void CVirerezuz::openQueuedDocuments()
{
    // Before the first tick the start-up opens them; during a modal command
    // or the Edit panel they wait for the next request.
    if (!m_bStartupDone || isAutosavePaused())
        return;
    bool named = false;
    while (!m_pendingDocuments.isEmpty()) {
        const QString before = m_pDataFile->cFilePath + QLatin1Char('/') + m_pDataFile->cFileName;
        listenUPDParam(takeNextDocument());
        named = named
            || before != m_pDataFile->cFilePath + QLatin1Char('/') + m_pDataFile->cFileName;
    }
    if (named)
        OnOpenDoc(true);
}

void CVirerezuz::listenUPDParam(const QString &path)
{
    if (isAutosavePaused())
        return;
    const QString file = DocumentCommands::handedOverPath(path);
    if (file.isEmpty())
        return;
    if (!m_pDataFile->isDocEmpty() && m_pDataFile->modified
        && CInfoDlgWin::showAskMessageBox(tr_("Warning"), tr_("Would you like to save changes?"),
                                          m_pSettings, this)
            == 0)
        OnSaveDoc();
    m_pSettings->addDatabase(file, true);
    const QFileInfo info(file);
    m_pDataFile->setCFilePath(info.absolutePath());
    m_pDataFile->setCFileName(info.fileName());
}

void CVirerezuz::OnOpenDoc()
{
    OnOpenDoc(false);
}

void CVirerezuz::OnOpenDoc(bool isSkipDlg)
{
    openDocument(isSkipDlg, nullptr);
}

void CVirerezuz::openDocument(bool isSkipDlg, const std::function<void()> &whenLoaded)
{
    if (!m_pDataFile || !m_pSettings)
        return;
    // Open while the database page runs: the page is what Open shows.
    if (!isSkipDlg && m_bManagerRunning)
        return;
    stopTmr();
    if (!m_pDataFile->isDocEmpty() && !isSkipDlg && m_pDataFile->modified
        && CInfoDlgWin::showAskMessageBox(tr_("Warning"), tr_("Would you like to save changes?"),
                                          m_pSettings, this)
            == 0)
        OnSaveDoc();

    bool load = isSkipDlg;
    if (isSkipDlg) {
        initDatabaseManagerTopBar();
        hideDatabaseManagerTopBar();
        // The file may be new to the remembered list (a new database, a
        // template copy, a file handed over): the page reads the list again
        // the next time it shows.
        m_bPreloadPreviews = true;
        setContentWidget(m_pOuterSplitter);
    } else {
        load = runDatabaseManager();
    }
    // The thumbnails the open starts wait for the preview's web engine (see
    // finishOpening).
    std::shared_ptr<void> thumbnailsHeld;
    if (load && m_pStorage)
        thumbnailsHeld = m_pStorage->holdThumbJobs();
    // The database object holds the collection read long before the grid
    // and the preview show it (its formulas run, a message of them waits
    // for an answer): the title changes with them (finishOpening).
    m_bTitleHeld = load;
    if (load && loadDocument(true)) {
        if (whenLoaded)
            whenLoaded();
        restoreViewState();
    }
    finishOpening(std::move(thumbnailsHeld));
    if (!isSkipDlg && m_pOpenFileDlgWin
        && m_pOpenFileDlgWin->page()->resultCode == COpenFileDlg::ResultNew) {
        m_pOpenFileDlgWin->page()->resultCode = COpenFileDlg::ResultNone;
        // After this run of the page has ended: New may open the page again.
        QTimer::singleShot(0, this, [this] {
            const bool wentBack
                = m_newDatabaseChooser ? m_newDatabaseChooser() : (OnNewDoc(), false);
            if (!wentBack && m_pDataFile->isDocEmpty())
                OnOpenDoc();
        });
    }
}

void CVirerezuz::onCreateNew()
{
    if (m_pOpenFileDlgWin)
        m_pOpenFileDlgWin->page()->OnNew();
}

void CVirerezuz::relayoutManagerPage()
{
    QWidget::resize(width(), height() - 1);
    QWidget::resize(width(), height() + 1);
    if (!m_pOpenFileDlgWin)
        return;
    COpenFileDlg *page = m_pOpenFileDlgWin->page();
    page->update();
    page->resize(page->width(), page->height() - 1);
    page->resize(page->width(), page->height() + 1);
}

void CVirerezuz::OnBrowseWrapper()
{
    if (m_pOpenFileDlgWin)
        m_pOpenFileDlgWin->page()->OnBrowse();
    relayoutManagerPage();
}

void CVirerezuz::OnDeleteWrapper()
{
    if (m_pOpenFileDlgWin)
        m_pOpenFileDlgWin->page()->OnDelete();
    relayoutManagerPage();
}

bool CVirerezuz::runDatabaseManager()
{
    // On a first start the preferences come before the first database page.
    // The open keeps autosave paused through both.
    if (m_pSettings->firstRun && runPreferences())
        if (const auto &follow = databaseCommands()->hooks().followFastEdit)
            follow();
    if (!m_pOpenFileDlgWin) {
        m_pOpenFileDlgWin = new COpenFileDlgWin(m_pDataFile, m_pSettings, this);
        m_pOpenFileDlgWin->hide();
        m_pOpenFileDlgWin->page()->showColIcon(false);
        if (m_bRestoreFullScreen && window()) {
            window()->showFullScreen();
            m_bRestoreFullScreen = false;
        }
        initDatabaseManagerTopBar();
    }
    COpenFileDlg *page = m_pOpenFileDlgWin->page();
    if (m_bPreloadPreviews) {
        page->preloadDBPreviews();
        m_bPreloadPreviews = false;
    }
    if (m_pDbBackupButton) {
        disconnect(m_pDbBackupButton, &QAbstractButton::clicked, page, nullptr);
        connect(m_pDbBackupButton, &QAbstractButton::clicked, page, &COpenFileDlg::manualBackupNow);
    }
    if (m_pDbManagerButton) {
        disconnect(m_pDbManagerButton, &QAbstractButton::clicked, page, nullptr);
        connect(m_pDbManagerButton, &QAbstractButton::clicked, page, &COpenFileDlg::OnBckManager);
    }
    if (m_pHelpButton) {
        disconnect(m_pHelpButton, &QAbstractButton::clicked, this, &CVirerezuz::OnManual);
        disconnect(m_pHelpButton, &QAbstractButton::clicked, page, nullptr);
        connect(m_pHelpButton, &QAbstractButton::clicked, page, &COpenFileDlg::onHelp);
    }
    QWidget::resize(width(), height() - 1);
    QWidget::resize(width(), height() + 1);

    page->resultCode = -1;
    setContentWidget(m_pOpenFileDlgWin);
    page->repaintColicon();
    showDatabaseManagerTopBar();
    m_bManagerRunning = true;
    emit databasePageShowing();
    m_pOpenFileDlgWin->exec();
    m_bManagerRunning = false;

    const int result = page->resultCode;
    m_bDatabaseChosen = result == 2;
    if (m_bDatabaseChosen) {
        page->setPreviewsPreloaded(false);
        enableDocumentButtons();
    }
    hideDatabaseManagerTopBar();
    setContentWidget(m_pOuterSplitter);
    m_pSettings->firstRun = false;

    if (result == 2) {
        // The page asked the password of a protected database already.
        m_documents->markPasswordVerified(page->chosenPath);
        const QFileInfo info(page->chosenPath);
        m_pDataFile->setCFilePath(info.absolutePath());
        m_pDataFile->setCFileName(info.fileName());
        return true;
    }
    // Closed, or a new database asked for (its chooser comes with the
    // new-collection wizard): the next category pick refills.
    m_pViewCommands->resetCategoryPick();
    return false;
}

bool CVirerezuz::loadDocument(bool withProgress)
{
    const QString path = m_pDataFile->cFilePath + QLatin1Char('/') + m_pDataFile->cFileName;
    m_pStatusWidget->addStatus(tr_("Loading database..."));
    // The file handed over at start: the window has just come up and the
    // preview makes its page only once the grid is filled, so events run
    // only until the status line shows. Every other open keeps the 200 ms,
    // in which the preview finishes a page it is loading for the database
    // before.
    if (m_bOpeningStartFile)
        letEventsRunUntilPainted(m_pStatusWidget, 200);
    else
        serveEventsFor(200);
    m_pCategoryList->OnItemChanged(nullptr, 0);
    ProgressSink *progress = withProgress && m_pSettings->prompts()
        ? m_pSettings->prompts()->progress()
        : nullptr;
    const DocumentCommands::LoadResult result = m_documents->loadDocument(path, progress);
    if (result != DocumentCommands::LoadResult::Loaded) {
        m_pStatusWidget->updateLastStatus(tr_("Loading database...") + tr_("failed"));
        return false;
    }
    m_nRowHeight = DocumentCommands::clampRowHeight(m_pDataFile->doc.gridRowHeight);
    m_pViewCommands->setRowHeight(m_nRowHeight);
    if (m_pListWidget->rowHeightSlider)
        m_pListWidget->rowHeightSlider->setValue(m_nRowHeight);
    updateControlStatus(false, false);
    m_pCategoryList->clearExpandState();
    if (m_pAddButton)
        m_pAddButton->show();
    if (m_pAddWebButton)
        m_pAddWebButton->show();
    if (m_pSaveButton)
        m_pSaveButton->setEnabled(true);
    return true;
}

// The first document of the run enables Save and shows Add and Add (Web).
void CVirerezuz::enableDocumentButtons()
{
    if (!m_pSaveButton || m_pSaveButton->isEnabled())
        return;
    m_pSaveButton->setEnabled(true);
    if (m_pAddButton)
        m_pAddButton->show();
    if (m_pAddWebButton)
        m_pAddWebButton->show();
}

void CVirerezuz::restoreViewState()
{
    CDataFile *db = m_pDataFile;
    QMap<QString, QString> &props = db->doc.props;
    props[QStringLiteral("searchedString")] = QString();

    QList<CDataFile::layoutType> layouts;
    db->checkOldSetLay();
    if (!CDataFile::loadLayTemplList(db, &layouts)) {
        db->convertOldLaySet();
        db->convertAndSyncLaySet(false);
        CDataFile::loadLayTemplList(db, &layouts);
    }

    const QString tagsOn = props[QStringLiteral("tagFilterEna")];
    const QString tagChoice = props[QStringLiteral("filterEnaAndVal")];
    if (!tagsOn.isEmpty() && !tagChoice.isEmpty()) {
        db->doc.tagsFilterOn = tagsOn == QLatin1String("true");
        if (db->doc.tagsFilterOn)
            DocumentCommands::applyTagChoice(db->doc.docHeader, tagChoice);
    }
    // The database's colour theme, ticked in the Style menu; one the theme
    // list does not have is theme 0. Applying it marks the database
    // modified, which the end of this restore clears.
    int styleId = props.value(QStringLiteral("StyleID")).toInt();
    if (styleId < 0 || styleId >= m_pSettings->style->themeNames.size())
        styleId = 0;
    OnApplyStyle(styleId, true);
    m_pStatusWidget->updateLastStatus(tr_("Loading database...") + tr_("done"));

    const QString filterId = props[QStringLiteral("filterId")];
    const QString lastFilterId = props[QStringLiteral("lastFilterId")];
    if (!filterId.isEmpty() && !lastFilterId.isEmpty()) {
        db->activeFilter = filterId.toInt();
        db->lastFilter = lastFilterId.toInt();
    }

    // The tree is built once, for the database's group-by entry.
    m_pCategoryList->updateMenu(db, qMax(0, db->doc.catGroup));

    if (db->checkForBackup()) {
        while (!db->doBackup()) {
            if (CInfoDlgWin::showAskBokupFolder(tr_("Backup folder"), m_pSettings, this) != 0)
                break;
        }
    }

    // Grid mode first, so that a database saved as "List" after one saved
    // in card view shows its grid again.
    const bool cards = props[QStringLiteral("dataViewer")] == QLatin1String("Thumb");
    OnList();
    if (cards)
        m_pViewCommands->OnThumb();
    m_pViewCommands->UpdateList(false, false, QString());

    QString &fieldIds = props[QStringLiteral("fastSearchParam.fieldid")];
    QString &searchOp = props[QStringLiteral("fastSearchParam.op")];
    if (fieldIds.isEmpty() || searchOp.isEmpty()) {
        fieldIds = m_fastSearchFieldIds.isEmpty() ? QString::number(m_nFastSearchField)
                                                  : m_fastSearchFieldIds.join(QStringLiteral("[,]"));
        searchOp = QString::number(m_nFastSearchOperator);
    } else if (fieldIds.contains(QStringLiteral("[,]"))) {
        m_fastSearchFieldIds = fieldIds.split(QStringLiteral("[,]"));
        m_nFastSearchField = 0;
        m_nFastSearchOperator = searchOp.toInt();
    } else {
        m_fastSearchFieldIds.clear();
        m_nFastSearchField = fieldIds.toInt();
        m_nFastSearchOperator = searchOp.toInt();
    }

    QList<int> outer;
    QList<int> inner;
    if (DocumentCommands::parseGeometry(props[QStringLiteral("Geometry")], &outer, &inner)) {
        applySizes(m_pOuterSplitter, outer);
        fitStoredPanes(m_pInnerSplitter, inner);
    } else {
        fitRecordPanes();
    }
    m_bPaneSizesOwn = true;

    m_pStorageSettings->previewImages = db->doc.previewImages;
    m_pStorageSettings->previewQuality = db->doc.previewQuality;
    m_pStorageSettings->titleField = db->doc.titleField;
    m_pStorage->getSettings()->previewImages = db->doc.previewImages;
    m_pStorage->getSettings()->previewQuality = db->doc.previewQuality;
    m_pStorage->getSettings()->titleField = db->doc.titleField;

    // A file of an older format gets the structure pass: its preview
    // settings applied and its thumbnails made anew. Autosave stays paused
    // until the open has finished.
    if (db->isOldVersionBD()) {
        OnChangeStructure(true);
        stopTmr();
    }

    m_pViewCommands->slotSubSortingList();
    if (CDataGrid *grid = m_pListWidget->grid) {
        if (grid->columnCount() > 0) {
            const int column = qMin(db->doc.gridSort & 0xFFFF, grid->columnCount() - 1);
            grid->sortByColumn(column, (db->doc.gridSort & 0x10000) ? Qt::DescendingOrder
                                                                     : Qt::AscendingOrder);
        }
    }
    // The preview's Layout menu for the database, with its current layout.
    if (m_pItemPreview)
        m_pItemPreview->loadMenuTemplates();
    // The preview page the database was saved with: details unless it says
    // statistics. Autosave stays paused until the open has finished.
    const QString page = props[QStringLiteral("details")];
    if (page.isEmpty() || page == QLatin1String("Details"))
        showPreviewPage(false);
    else if (page == QLatin1String("Stat"))
        showPreviewPage(true);
    db->modified = false;
}

void CVirerezuz::showCurrentRowAgain()
{
    CDataGrid *grid = m_pListWidget ? m_pListWidget->grid : nullptr;
    if (!grid || !m_pViewCommands
        || !grid->cell(grid->currentRow(), grid->currentColumn()).isValid())
        return;
    m_pViewCommands->setCurrentRecordIndex(-1);
    m_pViewCommands->OnGridItemChanged(grid->currentIndex());
}

void CVirerezuz::finishOpening(std::shared_ptr<void> thumbnailsHeld)
{
    // The preview's web engine, not started yet at the start on a file,
    // starts now that the grid is filled: in turns, with the window
    // answering between them, while the open lets events run below. Started
    // during the read it slowed the read of a small collection down. The
    // engine's own start waits for its helper processes to come up; the
    // thumbnails a fresh cache makes for the whole collection would share
    // the processors with them and hold the window longer, so they wait
    // for that step (at once when the engine runs already).
    if (m_pItemPreview)
        m_pItemPreview->prepareView(std::move(thumbnailsHeld));
    thumbnailsHeld.reset();
    update();
    startTmr();
    m_pDataFile->OnChectDBToUStaticID();
    setFocus();
    updateControlStatus(false, false);
    // Until a row is selected the preview shows its welcome page, never a
    // page of the database that was open before.
    if (const std::function<void()> &welcome = databaseCommands()->hooks().showWelcomeText)
        welcome();
    // The grid shows the records of the database now, and the preview none
    // of the one before.
    m_bTitleHeld = false;
    updateKnTitle();
    serveEventsFor(300);
    if (CDataGrid *grid = m_pListWidget->grid) {
        if (grid->rowCount() > 0) {
            // The fill may have left the first row current already; the
            // preview is told of it all the same.
            grid->setCurrentCell(0, 0);
            showCurrentRowAgain();
        } else {
            grid->setCurrentCell(-1, -1);
        }
    }
    // The statistics of the database just opened.
    if (const std::function<void()> &reload = databaseCommands()->hooks().reloadStatistics)
        reload();
    updateKnTitle();
}

// ---- Saving ----------------------------------------------------------------------

void CVirerezuz::OnSaveDoc()
{
    qCDebug(lcApp) << "void CVirerezuz::OnSaveDoc()";
    if (m_pDataFile->isDocEmpty())
        return;
    m_pStatusWidget->addStatus(tr_("Saving database..."));
    const bool saved = m_documents->saveDocument(false);
    m_pStatusWidget->updateLastStatus(tr_("Saving database...")
                                      + (saved ? tr_("done") : tr_("failed")));
    updateControlStatus(false, false);
    update();
}

void CVirerezuz::OnSaveCopy()
{
    OnSaveCopy(false);
}

void CVirerezuz::OnSaveTemplate()
{
    OnSaveCopy(true);
}

void CVirerezuz::OnSaveCopy(bool isTemplate)
{
    if (m_pDataFile->isDocEmpty())
        return;
    QString start = CAppSettings::getDefaultDocFolder(QString());
    start.chop(1);
    const QString answer = ReadableFileDialog::getSaveFileName(
        this, isTemplate ? tr_("Save Template") : tr_("Save as"), start,
        tr_("Varozo Kestrovanimbel Files") + QStringLiteral(" (*.skn)"));
    qCDebug(lcApp) << "sfileName  " << answer;
    if (answer.size() <= 2)
        return;
    stopTmr();
    m_pStatusWidget->addStatus(tr_("Saving database..."));
    const bool saved = !m_documents->saveCopy(answer, isTemplate).isEmpty();
    m_pStatusWidget->updateLastStatus(tr_("Saving database...")
                                      + (saved ? tr_("done") : tr_("failed")));
    startTmr();
    updateKnTitle();
    update();
}

// ---- New databases -----------------------------------------------------------------

void CVirerezuz::OnNewDoc()
{
    OnNewDoc(false);
}

void CVirerezuz::slotCreatDBDialog()
{
    if (m_newDatabaseChooser)
        m_newDatabaseChooser();
    else
        OnNewDoc(false);
}

void CVirerezuz::OnLoadTemplate()
{
    if (!m_pDataFile || !m_pSettings)
        return;
    if (!m_pDataFile->isDocEmpty() && m_pDataFile->modified
        && CInfoDlgWin::showAskMessageBox(tr_("Warning"), tr_("Would you like to save changes?"),
                                          m_pSettings, this)
            == 0)
        OnSaveDoc();
    if (m_templateGallery)
        m_templateGallery();
}

void CVirerezuz::OnNewDoc(bool isTemlate)
{
    if (!m_pDataFile || !m_pSettings)
        return;
    if (!m_newFileWizard) {
        qCDebug(lcApp) << "OnNewDoc: no new-collection wizard installed";
        startTmr();
        return;
    }
    if (!m_pDataFile->isDocEmpty() && !isTemlate && m_pDataFile->modified
        && CInfoDlgWin::showAskMessageBox(tr_("Warning"), tr_("Would you like to save changes?"),
                                          m_pSettings, this)
            == 0) {
        OnSaveDoc();
        m_pDataFile->modified = false;
    }
    stopTmr();
    if (!newVirerezuz(isTemlate)) {
        startTmr();
        return;
    }
    // A database made from a template is written and opened already.
    if (!isTemlate) {
        m_documents->saveDocument(false);
        OnOpenDoc(true);
    }
    if (!m_pDataFile->isDocEmpty())
        m_pStatusWidget->addStatus(QStringLiteral("New document created"));
    if (CDataGrid *grid = m_pListWidget->grid)
        grid->setCurrentCell(-1, -1);
    update();
    startTmr();
    enableDocumentButtons();
}

bool CVirerezuz::newVirerezuz(bool fromTemplate)
{
    if (!m_newFileWizard)
        return false;
    UserPrompts *prompts = m_pSettings->prompts();
    QString folder = prompts
        ? prompts->chooseFolder(tr_("Add DataBase"), CAppSettings::getDefaultDocFolder(QString()))
        : QString();
    if (folder.size() < 2)
        return false;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');

    const NewFileChoice choice = m_newFileWizard(folder, fromTemplate);
    if (choice.result != 0 || choice.path.isEmpty())
        return false;
    const QString path
        = QFileInfo(DocumentCommands::withDatabaseSuffix(choice.path)).absoluteFilePath();
    const QFileInfo info(path);

    if (!fromTemplate) {
        m_pSettings->addDatabase(path, true);
        m_pDataFile->setCFilePath(info.absolutePath());
        m_pDataFile->setCFileName(info.fileName());
        m_documents->applyPreviewChoice(choice);
        m_nRowHeight = 64;
        m_pViewCommands->setRowHeight(m_nRowHeight);
        m_documents->saveDocument(false);
        OnOpenDoc(true);

        m_pDataFile->genLocalData();
        m_pDataFile->modified = false;
        OnLocalize();
        m_pViewCommands->UpdateList(true, false, QString());
        m_pCategoryList->updateMenu(m_pDataFile);
        if (m_pListWidget->cardView && m_pListWidget->cardView->isVisible())
            m_pViewCommands->OnThumb();
        updateControlStatus(false, false);
        rebuildEntryDialog();
        return true;
    }

    // From a template: the open database stays as it is until the new file
    // is written and opened. The copy is opened once, with the wizard's
    // identity given before the views are filled, and written once. Its
    // pictures are copied meanwhile; whatever reads one waits for them.
    const QString imageFolder = DbFolderPaths::imageFolderOf(path);
    const bool hadImageFolder = QFileInfo::exists(imageFolder);
    if (!m_documents->startTemplateFiles(path))
        return false;
    m_pStorage->awaitPictures([this] { m_documents->finishTemplatePictures(); });
    // On disk now: the template's bytes are not held while the copy loads.
    m_documents->clearTemplate();
    m_pDataFile->setCFilePath(info.absolutePath());
    m_pDataFile->setCFileName(info.fileName());
    bool opened = false;
    bool previewChanged = false;
    openDocument(true, [&] {
        // Refused (already reported): the identity must not go to the
        // database still open.
        if (QFileInfo(m_documents->loadedPath()).absoluteFilePath() != path)
            return;
        opened = true;
        const CDataFile::sdoc &doc = m_pDataFile->doc;
        const qint8 count = doc.previewImages;
        const quint8 quality = doc.previewQuality;
        m_documents->applyNewIdentity(choice);
        previewChanged = doc.previewImages != count || doc.previewQuality != quality;
    });
    if (!opened) {
        m_pStorage->waitForPictures();
        // A copy that does not open (a template damaged past its header) is
        // not left behind as a database.
        QFile::remove(path);
        m_pSettings->removeDatabase(path);
        if (!hadImageFolder)
            QDir(imageFolder).removeRecursively();
        return false;
    }

    if (OnLocalize()) {
        m_pViewCommands->UpdateList(true, false, QString());
        m_pCategoryList->updateMenu(m_pDataFile);
        if (m_pListWidget->cardView && m_pListWidget->cardView->isVisible())
            m_pViewCommands->OnThumb();
        rebuildEntryDialog();
    }
    // Thumbnails of another size or count than the template's are made
    // again; otherwise the open has made them in the background.
    if (previewChanged) {
        m_pStorage->waitForPictures();
        OnChangeStructure(true);
    }
    updateControlStatus(false, false);
    m_documents->saveDocument(false);
    // The command ends with every picture in place.
    m_pStorage->waitForPictures();
    return true;
}

// ---- Password and backups -----------------------------------------------------------

void CVirerezuz::OnSetPassword()
{
    QString oldPassword;
    QString newPassword;
    QString repeatPassword;
    if (CInfoDlgWin::showReqNewPasswordDlg(m_pSettings, oldPassword, newPassword, repeatPassword,
                                           this)
        != 0)
        return;
    m_documents->changePassword(oldPassword, newPassword, repeatPassword);
    updateControlStatus(false, false);
}

void CVirerezuz::manualBackupNow()
{
    const QString folder = duCheckDir(ReadableFileDialog::getExistingDirectory(
        this, tr_("Backup"), m_pSettings->backupFolder, QFileDialog::ShowDirsOnly));
    if (folder.isEmpty())
        return;
    m_pStatusWidget->addStatus(tr_("Backing up database..."));
    m_documents->manualBackup(folder);
    m_pStatusWidget->updateLastStatus(tr_("Backing up database...") + tr_("done"));
}

void CVirerezuz::OnBackupManager()
{
    stopTmr();
    if (!m_pDataFile->isDocEmpty() && m_pDataFile->modified
        && CInfoDlgWin::showAskMessageBox(tr_("Warning"),
                                          tr_("All unsaved data will be lost!")
                                              + QStringLiteral("\r\n")
                                              + tr_("Would you like to save changes?"),
                                          m_pSettings, this)
            == 0)
        OnSaveDoc();
    int result = 0;
    {
        CBackupManagerDlgWin window(m_pDataFile, m_pSettings, this);
        window.content()->checkDir(QString());
        window.exec();
        result = window.content()->result();
    }
    if (result != 0) {
        OnOpenDoc(true);
        m_pStatusWidget->addStatus(tr_("Backup database restored!"));
    }
    startTmr();
}

// ---- Localization --------------------------------------------------------------------

bool CVirerezuz::OnLocalize()
{
    if (!m_documents->canLocalize())
        return false;
    if (CInfoDlgWin::showAskMessageBox(tr_("Localize"), tr_("Localize to Current Language ?"),
                                       m_pSettings, this)
        != 0)
        return false;
    m_documents->localize();
    m_pViewCommands->slotSubSortingList();
    return true;
}
