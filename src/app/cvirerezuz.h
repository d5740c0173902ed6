#pragma once

#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "ribbonwiring.h"
#include "workspaceitemcommands.h"
#include "workspacereportcommands.h"

#include "cdatafile.h"
#include "documentcommands.h"
#include "itempreviewpane.h"
#include "qtawesome.h"

#include <functional>
#include <memory>

class AweasomePushButton;
class CAppSettings;
class CCategoryList;
class CDataFile;
class CListWidget;
class COpenFileDlgWin;
class DocumentCommands;
class FilterCommands;
class CsvCommands;
class DropboxCommands;
class QSplitter;
class ViewCommands;
class FieldCalculator;
class ItemsFromImages;
class DatabaseCommands;
class ColumnMenu;
class ItemContextMenu;
class AweasomePopupMenuColumnar;
class AweasomePopupMenu;
class CardSetMenu;
class QMouseEvent;
class CProgressDialog;
class CStatusWidget;
class CStorage;
class CStorageSettings;
class CTab;
class DialogPrompts;
class EmptySpace;
class PixLabel;
class AweasomeAction;
class QActionGroup;
class QMenu;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QToolButton;
class QNetworkAccessManager;
class QTimer;
class QVBoxLayout;

// The workspace: the main window's only content. It owns the settings, the
// image store and the open database, builds the left menu bar, the ribbon,
// the database-manager top bar and the content holder below them, and holds
// the shell's commands. The commands of the other subsystems are connected
// by the code that builds them.
//
// The wiring is split by concern: cvirerezuz.cpp (construction, timers,
// title, command states), cvirerezuz_bars.cpp (left bar and top bars),
// cvirerezuz_geometry.cpp (geometry, quitting, content holder, zoom label).
class CVirerezuz : public QWidget
{
    Q_OBJECT
public:
    explicit CVirerezuz(QWidget *parent = nullptr);
    ~CVirerezuz() override;

    CAppSettings *settings() const { return m_pSettings; }
    CDataFile *dataFile() const { return m_pDataFile; }
    CStorage *storage() const { return m_pStorage; }
    CTab *ribbon() const { return m_pTab; }
    CProgressDialog *progressDialog() const { return m_pProgressDialog; }
    CStatusWidget *statusWidget() const { return m_pStatusWidget; }
    QTimer *autosaveTimer() const { return m_pAutoSaveTimer; }
    QWidget *leftBar() const { return m_pLeftBar; }
    QWidget *databaseManagerTopBar() const { return m_pDatabaseManagerTopBar; }
    QWidget *contentHolder() const { return m_pContentHolder; }
    // The network managers of the update check, the announcements and the
    // add-ons; the on-line services send their requests through them to the
    // settings' server address (updateServerUrl).
    // Made when first asked for: the first network manager of a process
    // loads Qt's network bearer plugins, which the way to the first grid
    // does not need.
    QNetworkAccessManager *updateManager() { return networkManager(m_pUpdateManager); }
    QNetworkAccessManager *bannerManager() { return networkManager(m_pBannerManager); }
    QNetworkAccessManager *addOnManager() { return networkManager(m_pAddOnManager); }
    QString windowTitleBase() const { return m_sWindowTitle; }
    int lastShownTab() const { return m_nLastShownTab; }

    // Left bar buttons, in bar order; Add, Add (Web) and the second Help
    // button sit outside the bar's layout.
    AweasomePushButton *m_pHomeButton = nullptr;
    AweasomePushButton *m_pFileButton = nullptr;
    AweasomePushButton *m_pToolsButton = nullptr;
    AweasomePushButton *m_pSettingButton = nullptr;
    AweasomePushButton *m_pHelpTabButton = nullptr;
    AweasomePushButton *m_pOpenButton = nullptr;
    AweasomePushButton *m_pSaveButton = nullptr;
    AweasomePushButton *m_pAddButton = nullptr;
    AweasomePushButton *m_pAddWebButton = nullptr;
    AweasomePushButton *m_pHelpButton = nullptr;
    EmptySpace *m_pPageSpacer = nullptr;
    EmptySpace *m_pFileSpacer = nullptr;
    // Database-manager top bar buttons kept for the database manager.
    AweasomePushButton *m_pDbNewButton = nullptr;
    AweasomePushButton *m_pDbAddButton = nullptr;
    AweasomePushButton *m_pDbBackupButton = nullptr;
    AweasomePushButton *m_pDbManagerButton = nullptr;
    AweasomePushButton *m_pDbDropboxButton = nullptr;
    AweasomePushButton *m_pDbDeleteButton = nullptr;
    AweasomePushButton *currentLeftBarButton() const { return m_pCurrentLeftButton; }

    // Files the system asked to open. The file-open filter and start-up put
    // them here; the document commands take them and open them.
    void enqueueDocument(const QString &urlText);
    QStringList pendingDocuments() const { return m_pendingDocuments; }
    QString takeNextDocument();

    // The document commands and the record views they fill
    // (cvirerezuz_documents.cpp).
    DocumentCommands *documents() const { return m_documents.get(); }
    CListWidget *listWidget() const { return m_pListWidget; }
    CCategoryList *categoryList() const { return m_pCategoryList; }
    ViewCommands *viewCommands() const { return m_pViewCommands; }
    // The filter, tags and fast-search commands (cvirerezuz_search.cpp).
    FilterCommands *filterCommands() const { return m_pFilterCommands; }
    // How the CSV commands ask for a file name; null for the file dialog
    // (cvirerezuz_csv.cpp). Tests put their own answer in.
    using CsvFileChooser = std::function<QString(QWidget *, const QString &, const QString &,
                                                 const QString &)>;
    void setCsvFileChoosers(CsvFileChooser save, CsvFileChooser open)
    {
        m_csvSaveChooser = std::move(save);
        m_csvOpenChooser = std::move(open);
    }
    // The new-collection wizard that New runs; without one New only
    // resumes autosave.
    void setNewFileWizard(NewFileWizard wizard) { m_newFileWizard = std::move(wizard); }
    // The chooser of how a new database starts, which the database page's
    // New runs in place of the wizard; true when it already led back to the
    // database page. And the on-line template gallery of Load Template.
    using NewDatabaseChooser = std::function<bool()>;
    void setNewDatabaseChooser(NewDatabaseChooser chooser)
    {
        m_newDatabaseChooser = std::move(chooser);
    }
    void setTemplateGallery(std::function<void()> gallery)
    {
        m_templateGallery = std::move(gallery);
    }
    QSplitter *outerSplitter() const { return m_pOuterSplitter; }
    QSplitter *innerSplitter() const { return m_pInnerSplitter; }
    int rowHeight() const { return m_nRowHeight; }
    // Whether autosave is off: a command paused it or the Edit panel is up.
    bool isAutosavePaused() const { return m_bAutoSavePaused || previewFastEditActive(); }
    // Whether a command holds autosave paused (from stopTmr to startTmr).
    bool isAutosavePausedByCommand() const { return m_bAutoSavePaused; }
    // True when a box that work in the background brings (an update offer)
    // may show now: no command holds the window (has paused autosave; the
    // Edit panel is no command), or only the database page does, no other
    // window is modal over it and no pass of formulas runs.
    bool isFreeForBox() const;
    // True once startupReady has been emitted.
    bool hasStartedUp() const { return m_bStartupReadyEmitted; }
    // From now on the start-up tick opens the handed-over file or shows the
    // database manager, and files the system hands over later are opened.
    // The program calls it once its main window is built.
    void startDocumentCommands();

    // The commands on the open database as a whole (cvirerezuz_dbcommands.cpp),
    // made at first use with autosave and the status line hooked in; the
    // record views install their own hooks on it.
    DatabaseCommands *databaseCommands();
    // The item menu and the column menu of the record views, made once and
    // connected to the grid, its header, the cards and the category tree
    // by connectContextMenus, which the views' builder calls once they
    // exist (cvirerezuz_dbcommands.cpp).
    void connectContextMenus();
    ItemContextMenu *itemMenu() const { return m_pItemMenu; }
    AweasomePopupMenuColumnar *columnPopup() const { return m_pFieldListMenu; }

    // How the quit command saves the open database: true when it was saved.
    // The document commands install theirs; until then the database is
    // written to its own file.
    using SaveCommand = std::function<bool()>;
    void setSaveCommand(SaveCommand command) { m_saveCommand = std::move(command); }

    // Shows the page as the only content below the bars; null empties it.
    void setContentWidget(QWidget *page);

    // The panels' splitters, made by the record views; null until then.
    void setSplitters(QSplitter *left, QSplitter *right);
    QSplitter *leftSplitter() const { return m_pLeftSplitter; }
    QSplitter *rightSplitter() const { return m_pRightSplitter; }
    // How a theme or preferences change rebuilds the entry dialog (and keeps
    // its web-search page); installed by the entry editing code.
    using EntryDialogRebuild = std::function<void()>;
    void setEntryDialogRebuild(EntryDialogRebuild rebuild) { m_entryRebuild = std::move(rebuild); }
    void rebuildEntryDialog();
    // Tells the preview and the views of the grid's current row again, as a
    // click on it would.
    void showCurrentRowAgain();
    // The Style and Layout drop-down entries, in theme and layout order
    // (asking for them builds the ribbon's tools page).
    QList<AweasomeAction *> styleActions() const;
    QList<AweasomeAction *> layoutActions() const;
    // The item preview pane, made by the preview library and placed here
    // right of the record list (cvirerezuz_preview.cpp); null until then.
    void setItemPreview(ItemPreviewPane *pane);
    ItemPreviewPane *itemPreview() const { return m_pItemPreview; }
    // The layout-style entries of the ribbon's Details popup ("Default" and
    // one per style file), in popup order; rebuilt by OnUpdateTemplatesSet.
    QList<AweasomeAction *> templateActions() const { return m_templateActions; }
    // The "Series" tool button (enabled only with a selection) and the
    // hidden logo button.
    // (the series button comes with the ribbon's database page: asking for
    // it builds the page).
    QToolButton *seriesButton() const;
    QPushButton *logoButton() const { return m_pLogoButton; }
    // The delay of the preview's size update after a resize of the workspace.
    static constexpr int kPreviewResizeDelayMs = 500;
    // The narrowest (and lowest) the record views' panes get, in pixels.
    static constexpr int kCategoryListMinimumWidth = 100;
    static constexpr int kRecordListMinimumWidth = 150;
    static constexpr int kRecordListMinimumHeight = 32;
    static constexpr int kPreviewMinimumWidth = 200;
    static constexpr int kPreviewMinimumHeight = 28;
    // The ribbon controls connected to the workspace's slots, in wiring order
    // (a page's rows come when the page is built: asking for the table
    // builds every page).
    const QVector<RibbonWire> &ribbonWiring() const;
    // The progress dialog's Cancel button (made by initStyle).
    QPushButton *progressCancelButton() const { return m_pProgressCancelButton; }

    // The bar height and the light coefficient of the bar buttons.
    static constexpr int kBarHeight = 60;
    static constexpr int kBarButtonLightKoeficient = 120;

    // Item commands (add, edit, mass edit, copy, delete, fast edit,
    // navigation, statistics of selected items): the slots below forward to
    // the commands installed here (the editing library's ItemCommands, not
    // owned); cvirerezuz_items.cpp. The update check and the add-on update
    // of the ribbon run what is installed with setUpdateCommands.
    void setItemCommands(WorkspaceItemCommands *commands) { m_itemCommands = commands; }
    // The Dropbox commands, made on first use with the workspace's parts.
    DropboxCommands *dropboxCommands();
    // Asks where an imported packet becomes a new database (folder, name,
    // proposed name, collection name); installed with the template library.
    using DropboxPlaceChooser = std::function<bool(QString *folder, QString *name,
                                                   const QString &proposed,
                                                   const QString &collection)>;
    void setDropboxPlaceChooser(DropboxPlaceChooser chooser)
    {
        m_dropboxPlaceChooser = std::move(chooser);
    }
    WorkspaceItemCommands *itemCommands() const { return m_itemCommands; }
    // Report commands (the report manager and the reports made from the
    // grid): the report slots forward to the commands installed here (the
    // reports library's ReportCommands, not owned); cvirerezuz_reports.cpp.
    void setReportCommands(WorkspaceReportCommands *commands) { m_reportCommands = commands; }
    WorkspaceReportCommands *reportCommands() const { return m_reportCommands; }
    // The Report list's entries, in list order (asking for them builds the
    // ribbon's file page).
    QList<AweasomeAction *> reportActions() const;
    // The card chooser's popup; null before its first opening.
    AweasomePopupMenu *cardsMenu() const { return m_pCardsMenu; }
    CardSetMenu *cardSetMenu() const { return m_pCardSetMenu; }
    // The ribbon's two update buttons are enabled once these are installed.
    void setUpdateCommands(std::function<void(bool silent)> checkForUpdates,
                           std::function<void(bool forced)> updateAddOns);
    // The left bar's Add (Web) is enabled (on an open database) once the
    // web-import library has filled the item commands' add-from-web hook.
    void setAddFromWebReady(bool ready);
    // The ribbon's "Import from Colnect" and "Sync with Colnect" run this
    // command (sync true for the sync); they are enabled once it is set.
    void setColnectCommand(std::function<void(bool sync)> command);
    // The item shortcuts of the workspace (Ctrl+N, Ctrl+Shift+N, Alt+Ctrl+N,
    // Delete, Backspace, Alt then A); true when the key ran a command. The
    // record views hand their keys here first.
    bool handleItemKey(QKeyEvent *event);
    bool altKeyHeld() const { return m_bAltKey; }
    bool aKeyHeld() const { return m_bAKey; }
    // Cleared by the add command.
    void clearAltAKeys()
    {
        m_bAltKey = false;
        m_bAKey = false;
    }

signals:
    // A document was queued with enqueueDocument.
    void documentQueued(const QString &urlText);
    // The first tick of the start-up timer ran: the document commands open
    // the last database or show the database manager.
    void startupReady();
    // The database page is about to run: at start-up without a file handed
    // over, and after Open or a closed database.
    void databasePageShowing();

public slots:
    void startTmr();
    void updateKnTitle();
    void updateControlStatus();
    void updateControlStatus(bool isSelectedGrid);
    void updateControlStatus(bool isSelectedGrid, bool notSetTableFocus);
    // The autosave tick while autosave is paused: marks an autosave as due.
    void OnSaveAfterClosing();
    // The autosave tick: clears the due mark and saves a database that has
    // a file.
    void OnAutoSave();
    // Pauses autosave for a modal command; startTmr re-arms it.
    void stopTmr();
    // Pauses autosave for the Edit panel, which holds no command's place: a
    // box may show over it. startTmr re-arms autosave once the preview pane
    // has left the panel.
    void pauseAutosaveForPanel();

    // Commands on the open database as a whole; the argument-less variants
    // mean false (cvirerezuz_dbcommands.cpp).
    void OnChangeStructure();
    void OnChangeStructure(bool skipDialog);
    void OnEditTemplate();
    void OnEditTemplate(bool isTemplate);
    void OnDataDefValues();
    void OnLayoutManager();
    // The preview pane's modes and the statistics manager (Details,
    // Statistic and its manager entry of the ribbon).
    void OnDetails();
    void OnStat();
    void OnStatManager();
    // The ribbon's Refresh: the statistics panel computed anew.
    void OnStatsRefresh();
    // A picture double-clicked in the preview: opened by the one rule for
    // clicked pictures.
    void itemViewImageClicked(const QString &host, const QString &path);
    // The menu of layout styles ("Style"): "Default" and the style files of
    // the preview layout folder, rebuilt each time the preview composes a
    // layout, the current layout's style checked. Picking an entry gives the
    // current layout that style and composes it again.
    void OnUpdateTemplatesSet();
    void OnTemplateSelected();
    // Rebuilds the item preview's own Layout menu and pops it up by the
    // preview (the Details popup's "Layout" entry).
    void OnLayoutMenu();
    // The value-list manager of the Tags fields.
    void OnCategoryManager();
    // Replace: a text by another in chosen String and Text fields.
    void OnFieldReplace();

    // Item commands on many items at once: the series generator, items from
    // dropped pictures and the field calculator with its formula editor
    // (cvirerezuz_itembatch.cpp). createItemFromImage(path) makes one item
    // and returns its position (-1 when none was made).
    void OnAddSItem();
    void createItemFromImage(const QStringList &images);
    int createItemFromImage(const QString &imagePath, int threadId = -1);
    void OnFieldCalculator();
    void OnShowFormulaEditor();

public:
    // How the formula editor edits a script (true when accepted, the text in
    // *script); installed by the statistics scripts.
    void setFormulaScriptEditor(std::function<bool(QString *script, QWidget *parent)> editor);
    FieldCalculator *fieldCalculator();
    ItemsFromImages *itemsFromImages();

public slots:
    // Context menus of the record views.
    void OnGridListMouseClick(QMouseEvent *event);
    // A right click on a card or a tree node: the item under it is selected
    // first, so that the menu acts on it (ViewCommands::selectForMenuOnCards
    // and selectForMenuOnTree).
    void OnThumbMouseContext(QPoint point);
    void OnThreeMouseContext(QPoint point);
    void OnGridMouseClick(QMouseEvent *event);
    // Marketplace searches: eBay and Delcampe for the selected items (at most
    // ten pages), SW for the current item (itemlookups.cpp); and the current
    // item's first picture handed to the stamp identification program.
    void OnLookDelcampe();
    void OnLookEBayCom();
    void OnLookEBayCoUk();
    void OnLookEBayFr();
    void OnLookEBayDe();
    void OnLookEBayEs();
    void OnLookEBayIt();
    void OnLookSW();
    void OnStampIdentification();
    void OnCurSettings();
    void OnImagesTrash();
    void OnShowUserFiles();
    void OnRefreshAll();
    // The start-up tick: ends the start-up timer and emits startupReady.
    void OnLUTimer();

    // Item commands (cvirerezuz_items.cpp): short forwards to the installed
    // item commands.
    void OnAddItem(bool isMassEdit = false, QList<int> *listId = nullptr, bool isWeb = false,
                   bool doOnOkNoExit = true);
    void OnAddItemNoWeb();
    void OnAddItemWeb();
    void OnGridItemDoubleClicked(const QModelIndex &item);
    void OnEditItem();
    void onSelectItem(int id);
    void OnCopyItem();
    void OnCopyItemContinue();
    void OnDelItem();
    void OnFastEdit();
    void OnFastEdit(bool showHiddenButtons);
    // "Advanced Report": the report manager over the grid.
    void OnTACT();
    // The card chooser under the Cards pair: "Manager", "Scale", "Default"
    // and the stored designs, the current one checked (cvirerezuz_cards.cpp).
    void OnThumbSelSet();
    // A design was picked in the chooser: it becomes the current card and
    // card mode shows it.
    void OnCatChange();
    // The chooser's "Scale": the card-scale slider under the Cards pair.
    void slotPopupScaleThumbsWrapper();
    // The chooser's "Manager": the cards manager, with autosave paused; the
    // card view redraws when it changed the designs.
    void slotOnThumbSet();
    // "PDF List Report": the grid's rows as a table in a PDF file.
    void genPDFReport();
    // "Full report": the chosen items as one self-printing page, finished
    // by OnGFPDFLoadFinished when the hidden report page has loaded it.
    void OnGenFullPDFReport();
    void OnGFPDFLoadFinished(bool ok);
    // "HTML Report": the grid's rows as a browsable folder of pages.
    void genHTMLReport();
    // The item menu's "Print" and the ribbon's Print button: the selected
    // items as one self-printing page.
    void OnPrintItem();
    void OnPrintPreview();
    // The item menu's "Save to HTML": the selected rows as an HTML export.
    void OnSaveHTMLItem();
    // "Checklist Wizard" and "Cards Wizard": the wizard of the given mode
    // (0 checklist, 1 cards), then the report manager on its report.
    void slotOnContentList(int mode);
    void slotOnContentList();
    void slotOnCards();
    void OnMoveLeft();
    void OnMoveLeft(bool isReverse);
    void OnMoveRight();
    void OnUpdateCellData(CDataFile::slinedata *ld);
    void OnEditItems();
    void OnCalcSelectedItemsStat();
    void OnCalcSelectedItemsStat(bool isVis);
    void OnCalcVisibleItemsStat();
    void onUpdate();
    void onForcedUpdate();
    // Colnect import and sync (cvirerezuz_webimport.cpp): run the installed
    // command.
    void onImportColnect();
    void onSyncColnect();

    // Filters and the fast search (cvirerezuz_search.cpp).
    void OnFilter();
    void OnTagsTrig();
    void slotOnSearch(const QString &text);
    void slotOnSearchSetting();
    // CSV transfer and the thumbnail rebuild (cvirerezuz_csv.cpp).
    void OnExportCSV();
    void OnExportCSVSel();
    void OnExportCSVSel(bool isVisible);
    void OnExportCSVVisible();
    void OnImportCSV();
    void onStopReport();
    void addThumbToCash(bool newUid);
    // The zoom popup's sliders (cvirerezuz_zoom.cpp).
    void slotScaledGrid(int value);
    void slotScaledThumbs(int value);
    // Gives the grid's rows and pictures the row height at the text scale;
    // the argument is not used.
    void OnRowList(bool skipSwitch);
    // Grid mode of the record views (the ribbon's "List" button).
    void OnList();

    // Documents (cvirerezuz_documents.cpp). OnOpenDoc(true) opens the file
    // already named in the database without the manager page.
    void OnOpenDoc();
    void OnOpenDoc(bool isSkipDlg);
    // Reads the named file; false when it was refused (the open database
    // then stays as it was).
    bool loadDocument(bool withProgress);
    // A file the system asks to open: named in the database, loaded by the
    // next open.
    void listenUPDParam(const QString &path);
    void OnSaveDoc();
    void OnSaveCopy();
    void OnSaveCopy(bool isTemplate);
    void OnSaveTemplate();
    void OnSetPassword();
    void manualBackupNow();
    void OnBackupManager();
    // Offers to translate the field titles and category values into the
    // interface language; true when they were translated.
    bool OnLocalize();
    // New database: a blank one, or (isTemlate) one from the template the
    // chooser put into the document commands. OnNewDoc() means false.
    void OnNewDoc();
    void OnNewDoc(bool isTemlate);
    // The new-database chooser (the wizard itself when none is installed).
    void slotCreatDBDialog();
    // Asks to save a modified database, then runs the on-line gallery.
    void OnLoadTemplate();
    // The database-manager bar's New, Add and Delete: forwarded to the
    // manager page (New ends the page's run, and the New command follows).
    void onCreateNew();
    void OnBrowseWrapper();
    void OnDeleteWrapper();
    // Dropbox (cvirerezuz_dropbox.cpp): import through the Dropbox Manager
    // (true when an import was started), the same from the database-manager
    // bar, and sending the open database.
    bool onSyncDropBox();
    void onSyncDropBoxWraper();
    void OnSendDropBox();
    void outMessageBox(const QString &mes);
    void dropBoxTokenExpired(const QString &link);
    void regDropBox();
    void cancelConnectWrapper();
    // Asks the folder, runs the wizard and creates the file; true when a
    // database was created.
    bool newVirerezuz(bool fromTemplate);

    // The quit command. Asks about unsaved changes; a failed save is
    // reported and the user may stay. True when the program quits.
    bool OnExit();
    void resize(QSize size);
    void moveHelpUbgrade_bottomLeftButtons(int height);

    void initMainMenu_leftBar();
    void showMainMenuTopBarTab_home();
    void showMainMenuTopBarTab_file();
    void showMainMenuTopBarTab_some();
    void showMainMenuTopBarTab_tools();
    void showMainMenuTopBarTab_help();
    void hideMainMenuTopBarTabs();
    void initDatabaseManagerTopBar();
    void showDatabaseManagerTopBar();
    void hideDatabaseManagerTopBar();
    void enableDocumentButtons();
    void setTabButtonsExceptHomeEnabled(bool enabled);
    // Hover reset of the bars and the ribbon.
    void leaveEvent();

    // Styling, theme and layout (cvirerezuz_style.cpp).
    void initStyle();
    void OnStyleChange();
    void OnApplyStyle(int a, bool setchecked);
    void OnLayoutChange();
    // Help and about (cvirerezuz_help.cpp).
    void OnManual();
    void OnAbout();
    void OnLogo();
    void OnContact();
    void OnRequest();
    void OnRequest(bool isContact);
    void OnSupport();
    // Preferences (cvirerezuz_help.cpp).
    void OnPreferences();

protected:
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createServices();
    void createLayout();
    void copyFirstRunData();
    void saveWindowGeometry();
    // Saves through the save command; true when saved.
    bool saveDocument();
    void showRibbonPage(QWidget *page, AweasomePushButton *button, int tab);
    void setCurrentLeftButton(AweasomePushButton *button);
    AweasomePushButton *makeLeftBarButton(fa::icon glyph, const QColor &glyphColor,
                                          const QString &tooltip);
    AweasomePushButton *makeTopBarButton(QWidget *bar, fa::icon glyph, const QString &caption,
                                         const QColor &normal, const QColor &hover,
                                         int lightKoeficient);

    CAppSettings *m_pSettings = nullptr;
    CStorageSettings *m_pStorageSettings = nullptr;
    CStorage *m_pStorage = nullptr;
    CDataFile *m_pDataFile = nullptr;
    std::unique_ptr<DialogPrompts> m_prompts;
    CProgressDialog *m_pProgressDialog = nullptr;
    QNetworkAccessManager *networkManager(QNetworkAccessManager *&manager);
    QNetworkAccessManager *m_pUpdateManager = nullptr;
    QNetworkAccessManager *m_pBannerManager = nullptr;
    QNetworkAccessManager *m_pAddOnManager = nullptr;
    CStatusWidget *m_pStatusWidget = nullptr;
    std::shared_ptr<DatabaseCommands> m_dbCommands;
    ItemContextMenu *m_pItemMenu = nullptr;
    AweasomePopupMenuColumnar *m_pFieldListMenu = nullptr;
    ColumnMenu *m_pColumnMenu = nullptr;
    void lookOnMarketplace(int site);
    // The item menu under the cursor, as for a right press on the grid.
    void openItemMenuAtCursor(QPoint point);
    QTimer *m_pAutoSaveTimer = nullptr;
    bool m_bAutoSavePaused = false;
    QTimer *m_pStartupTimer = nullptr;
    int m_nStartupTicks = 0;
    bool m_bStartupReadyEmitted = false;
    int m_nStartupScreenWidth = 0;
    QString m_sWindowTitle;
    CTab *m_pTab = nullptr;

    QHBoxLayout *m_pMainLayout = nullptr;
    QWidget *m_pLeftBar = nullptr;
    QVBoxLayout *m_pLeftBarLayout = nullptr;
    QWidget *m_pRightColumn = nullptr;
    QVBoxLayout *m_pRightColumnLayout = nullptr;
    QWidget *m_pContentHolder = nullptr;
    QHBoxLayout *m_pContentLayout = nullptr;
    QWidget *m_pDatabaseManagerTopBar = nullptr;
    AweasomePushButton *m_pCurrentLeftButton = nullptr;
    QVector<AweasomePushButton *> m_barButtons;
    int m_nLastShownTab = 1;
    bool m_bPreloadPreviews = true;
    bool m_bAltKey = false;
    bool m_bAKey = false;
    WorkspaceItemCommands *m_itemCommands = nullptr;
    WorkspaceReportCommands *m_reportCommands = nullptr;
    // The card chooser: its popup and the card part of it; made at the first opening.
    AweasomePopupMenu *m_pCardsMenu = nullptr;
    CardSetMenu *m_pCardSetMenu = nullptr;
    QList<AweasomeAction *> m_reportActions;
    DropboxCommands *m_dropboxCommands = nullptr;
    DropboxPlaceChooser m_dropboxPlaceChooser;
    std::function<void(bool)> m_checkForUpdates;
    std::function<void(bool)> m_updateAddOns;
    bool m_addFromWebReady = false;
    std::function<void(bool)> m_colnectCommand;
    bool m_bSilentUpdateCheck = true;
    bool m_bForcedAddOnUpdate = false;
    // Connects the record views, the left bar's Add button and the ribbon's
    // Edit button to the item slots (cvirerezuz_items.cpp).
    void wireItemCommands();

    QStringList m_pendingDocuments;
    SaveCommand m_saveCommand;

    // Ribbon wiring (ribbonwiring.cpp) and the start-up choice of the saved
    // theme and layout.
    void wireRibbon();
    // Connects the controls of a ribbon page other than home as the ribbon
    // builds it, through the same table.
    void wireRibbonPage(int page);
    bool m_bRibbonWired = false;
    void selectSavedStyleAndLayout();
    // The theme and layout ticked in the Style and Layout menus while those
    // menus' entries do not exist yet; ticked on them when they are made.
    int m_nTickedStyle = -1;
    int m_nTickedLayout = -1;
    int tickedStyle() const;
    int tickedLayout() const;
    // The splitters the layouts arrange: those set with setSplitters, else
    // the workspace's own panel splitters.
    QSplitter *leftPanelSplitter() const;
    QSplitter *rightPanelSplitter() const;
    void styleCategoryPanel(double scale);
    // The workspace's own sheet in the current theme at the text scale.
    QString ownStyleSheet() const;
    QActionGroup *m_pStyleGroup = nullptr;
    QActionGroup *m_pLayoutGroup = nullptr;
    QList<AweasomeAction *> m_styleActions;
    QList<AweasomeAction *> m_layoutActions;
    QVector<RibbonWire> m_ribbonWiring;
    QPointer<ItemPreviewPane> m_pItemPreview;
    // The preview pane shows the fast-edit form.
    bool previewFastEditActive() const;
    // The grid, or the cards while they are shown, have a selection.
    bool viewsHaveSelection() const;
    // The command states follow a change of the views' rows or selection
    // once the change has settled (the next turn of the event loop), so
    // that a refill's passing states count for nothing.
    void scheduleSelectionStates();
    QTimer *m_pSelectionStateTimer = nullptr;
    QActionGroup *m_pTemplateGroup = nullptr;
    QList<AweasomeAction *> m_templateActions;
    AweasomeAction *m_pTemplateSeparator = nullptr;
    // What the entries were last made from (OnUpdateTemplatesSet).
    QStringList m_templateEntriesKey;
    QToolButton *m_pSeriesButton = nullptr;
    // The series button's state while the database page is not built.
    bool m_bSeriesEnabled = false;
    QPushButton *m_pLogoButton = nullptr;
    void createSeriesAndLogoButtons();
    void createSeriesButton();
    // Disables the controls whose commands wait for subsystems not built
    // yet (reports, cards, statistics, web import, Colnect, Dropbox,
    // updates), so that none is enabled and dead.
    void disableCommandsNotBuilt();
    // Shows the preview's details or statistics page and sets the ribbon's
    // three view buttons; the slots add the stored key, the modified mark
    // and autosave.
    void showPreviewPage(bool statistics);
    QPointer<QSplitter> m_pLeftSplitter;
    QPointer<QSplitter> m_pRightSplitter;
    QPushButton *m_pProgressCancelButton = nullptr;
    EntryDialogRebuild m_entryRebuild;
    // Counts the themes applied (OnApplyStyle) and keeps the last one, so
    // that an apply that follows its menu entry's own at once does not
    // restyle every widget a second time to the same sheets.
    quint64 m_styleApplications = 0;
    int m_appliedStyle = -1;
    // The scale the category panel's button pictures were made for (0: none).
    double m_categoryIconScale = 0;

    // Documents (cvirerezuz_documents.cpp).
    void initDocuments();
    void openAtStartup();
    void openQueuedDocuments();
    bool runDatabaseManager();
    // Runs the Preferences window and applies what it changed, autosave left
    // as it is; false when the user cancelled.
    bool runPreferences();
    // Makes the workspace and the manager page lay themselves out again.
    void relayoutManagerPage();
    // OnOpenDoc, with whenLoaded run once the file is read and before the
    // views are filled from it.
    void openDocument(bool isSkipDlg, const std::function<void()> &whenLoaded);
    void restoreViewState();
    // thumbnailsHeld: a hold on the thumbnail jobs, dropped once the preview
    // no longer needs the processors to itself.
    void finishOpening(std::shared_ptr<void> thumbnailsHeld = {});
    std::shared_ptr<DocumentCommands> m_documents;
    NewFileWizard m_newFileWizard;
    NewDatabaseChooser m_newDatabaseChooser;
    std::function<void()> m_templateGallery;
    QSplitter *m_pOuterSplitter = nullptr;
    QSplitter *m_pInnerSplitter = nullptr;
    CCategoryList *m_pCategoryList = nullptr;
    CListWidget *m_pListWidget = nullptr;
    ViewCommands *m_pViewCommands = nullptr;
    COpenFileDlgWin *m_pOpenFileDlgWin = nullptr;
    CDataFile::FILTERS_OP m_fastSearchOp;

    // Filters, fast search and CSV (cvirerezuz_search.cpp, cvirerezuz_csv.cpp).
    void createSearchCommands();
    void wireSearchCommands();
    void wireCsvCommands();
    void refreshViews();
    void wireItemBatchCommands();
    void repaintRecord(int position);
    void wireZoomSliders();
    // Without stored widths: the category pane at least as wide as its
    // labels need, the width taken from the record list, and the record
    // list at least as wide as the preview beside it.
    void fitRecordPanes();
    FilterCommands *m_pFilterCommands = nullptr;
    CsvCommands *m_pRunningCsv = nullptr;
    CsvFileChooser m_csvSaveChooser;
    CsvFileChooser m_csvOpenChooser;
    int m_nRowHeight = 22;
    int m_nFastSearchField = 0;
    QStringList m_fastSearchFieldIds;
    int m_nFastSearchOperator = 3;
    bool m_bStartupDone = false;
    // The start file is being opened (openAtStartup).
    bool m_bOpeningStartFile = false;
    // An open has read a collection the grid and the preview do not show
    // yet: the title keeps naming the one they show (updateKnTitle).
    bool m_bTitleHeld = false;
    bool m_bDatabaseChosen = false;
    // The database page's run is going on (runDatabaseManager).
    bool m_bManagerRunning = false;
    // The panes' widths are the open database's own: set once its view
    // state is restored, cleared when it closes. Until then a save leaves
    // its stored widths as they are, and a new collection gets none.
    bool m_bPaneSizesOwn = false;
    // The database manager was left through its New command.

public:
    // Set by the main window when the last run ended in full screen.
    bool m_bRestoreFullScreen = false;
    bool m_bOpening = false;
};

// The text of a zoom label: the value, two blanks before values up to 99,
// then " " and "px  " (translated when the label carries settings).
void updateZoomLabel(PixLabel *label, int value);
