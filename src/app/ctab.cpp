/*
 * Builds the ribbon: a host widget holds the home page, made at construction, and four more pages
 * (file, some, tools, help) that start empty and parentless, are built by buildPage and join the
 * host through placePage when first shown. Buttons copy short-lived template buttons. Colours set
 * through setMenuButtonsIconColor and setMenuItemBackgroundColorActive are stored, and finishPage
 * gives them to pages built later. It also calls handOverKept on the RibbonControlBase objects
 * registered for the page. The two home-page sort combos are kept equally wide through their
 * sizeChanged signals.
 */
#include "ctab.h"

#include "applog.h"
#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomedropdownlist.h"
#include "aweasomefastsearch.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "boxlayoutcolor.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "emptyspace.h"
#include "shellglyphs.h"
#include "statictranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRandomGenerator>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

const QColor kDisabledGrey(171, 171, 171);
const QColor kCheckedGrey(199, 199, 199);
const QColor kActiveBackground(0xe8, 0xe8, 0xe8);
const QColor kSeparator(0xe1, 0xe1, 0xea);
// Height shared by template A, the drop-down lists, the separators and the fast search box, so the
// whole ribbon row lines up.
const int kRibbonHeight = 61;

// Grey for disabled icons and text, the page colour for enabled ones, and white icon and text on
// the light grey background as the active colours.
void setPageColors(BoxLayoutColor *layout, const QColor &pageColor)
{
    layout->setDisabledIconColor(kDisabledGrey);
    layout->setTextColorDisabled(kDisabledGrey);
    layout->setIconColor(pageColor);
    layout->setTextColor(pageColor);
    layout->setActiveColors(Qt::white, Qt::white, kActiveBackground);
}

// Icon, text and background of the title button's active state: the same triple the sort combo's
// title gets in buildSortPanel.
void setTitleActiveColors(AweasomeDropDownList *list)
{
    list->getTitleBtn()->setActiveColors(QColor(Qt::blue), Qt::white, kActiveBackground);
}

// Removes rounded corners from menu items and labels; added to the two sort combos' menus and to
// the Save As list's menu.
QString squareMenuSheet()
{
    return QStringLiteral("QMenu::item,QLabel  {  border-radius: 0px; }");
}

// A spacer in the separator colour built with the ribbon's height; fillPages puts three of them
// between groups on the home page.
EmptySpace *separator(QWidget *parent)
{
    return new EmptySpace(kSeparator, 3, kRibbonHeight, parent);
}

// A 28 by 28 tool button drawn from an image pair. For name "open-s" it uses imagesPath +
// "menuicons/open-s.png" normally and when disabled, and "menuicons/open-s-h.png" on hover and
// press. An empty imagesPath leaves both paths relative.
QToolButton *imageButton(QWidget *parent, const QString &imagesPath, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->resize(28, 28);
    const QString normal
        = imagesPath + QStringLiteral("menuicons/") + name + QStringLiteral(".png");
    const QString hover
        = imagesPath + QStringLiteral("menuicons/") + name + QStringLiteral("-h.png");
    button->setStyleSheet(
        QStringLiteral("QPushButton, QToolButton { background: transparent; border: none; "
                       "border-image: url(%1); }"
                       " QPushButton:disabled, QToolButton:disabled { border-image: url(%1); }"
                       " QPushButton:hover, QToolButton:hover { border-image: url(%2); }"
                       " QPushButton:pressed, QToolButton:pressed { border-image: url(%2); }")
            .arg(normal, hover));
    // Starts hidden; nothing in this constructor shows it.
    button->hide();
    return button;
}

// Template B: the look of the buttons of pages some and tools.
AweasomePushButton *ribbonTemplateB(AweasomePushButton *templA, QWidget *parent)
{
    auto *templB = new AweasomePushButton(templA, QString(), parent);
    // Only the width is reset; the height stays template A's kRibbonHeight.
    templB->resize(10, templB->height());
    templB->setDisabledIconColor(kDisabledGrey);
    templB->setTextColorDisabled(kDisabledGrey);
    // Both pages some and tools copy this template, so page some's buttons show the tools colour,
    // not pageColorSome().
    templB->setIconColor(CTab::pageColorTools(), Qt::white);
    templB->setTextColor(CTab::pageColorTools(), Qt::white);
    return templB;
}

// A ribbon page made apart from the ribbon: however it is first shown, it
// first takes its place in the ribbon instead of coming up as a window of
// its own.
class TabPageLabel : public QLabel
{
public:
    explicit TabPageLabel(std::function<void(QWidget *)> place)
        : m_place(std::move(place))
    {
    }

    void setVisible(bool visible) override
    {
        // Placement runs before the label becomes visible. Showing a widget with no parent would
        // otherwise open it as a top-level window. It runs on every show, but placePage returns at
        // once for a page already in the host.
        if (visible && m_place)
            m_place(this);
        QLabel::setVisible(visible);
    }

private:
    std::function<void(QWidget *)> m_place;
};

} // namespace

CTab::CTab(CDataFile *dataFile, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(dataFile ? dataFile->settings : nullptr)
{
    setMouseTracking(true);
    // Must come first: makeTemplateA parents template A to m_pPagesHost, and buildHomePage and
    // buildSortPanel put their widgets into m_pPageHome, both made here.
    buildPages();

    const QString imagesPath = m_pSettings ? m_pSettings->imagesPath : QString();
    m_pOpenButton = imageButton(this, imagesPath, QStringLiteral("open-s"));
    m_pOpenButton->move(24, 2);
    m_pSaveButton = imageButton(this, imagesPath, QStringLiteral("save-s"));
    m_pSaveButton->move(1, 1);

    // Template A serves only the home page here. Each lazy page makes its own in buildPage, so
    // this one is deleted once fillPages and finishMenus are done.
    AweasomePushButton *templA = makeTemplateA();
    buildHomePage(templA);
    buildSortPanel();
    fillPages();
    // Needs m_pDetailsButton and the sort combos, so it follows buildHomePage and buildSortPanel.
    finishMenus();
    delete templA;
}

CTab::~CTab()
{
    // Pages never shown are not the ribbon's children yet.
    for (QLabel *page : { m_pPageFile, m_pPageSome, m_pPageTools, m_pPageHelp })
        if (page && !page->parentWidget())
            delete page;
    // The Qt layouts belong to their pages; the wrappers around them are
    // ours.
    delete m_pPagesLayout;
    delete m_pLayoutHome;
    delete m_pLayoutFile;
    delete m_pLayoutSome;
    delete m_pLayoutTools;
    delete m_pLayoutHelp;
}

// Template A: the look of the buttons of pages home, file and tools; the
// other templates start from it.
AweasomePushButton *CTab::makeTemplateA()
{
    // Parented to the hidden-by-default host and hidden itself, so it never appears. Every caller
    // deletes it after copying. Icon width is pinned at 27 on both bounds, so each copy's icon
    // takes the same width.
    auto *templA = new AweasomePushButton(m_pPagesHost, ShellGlyph::cogs, QColor(Qt::black), 0.73,
                                          false, true);
    templA->setPaddingIconTop(0);
    templA->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    templA->resize(10, kRibbonHeight);
    templA->hide();
    templA->setActiveColors(Qt::white, Qt::white, kActiveBackground);
    templA->setMaxIconWidth(27);
    templA->setMinIconWidth(27);
    return templA;
}

bool CTab::isPageBuilt(int page) const
{
    // The range check comes before the array read, so an out-of-range page reports false instead
    // of reading past m_pagesBuilt.
    return page >= PageHome && page <= PageHelp && m_pagesBuilt[page];
}

void CTab::buildAllPages()
{
    // Builds without placing: each page still joins the ribbon only when first shown. Repeated
    // calls skip the pages already built.
    for (int page : { PageFile, PageSome, PageTools, PageHelp })
        buildPage(page);
}

void CTab::buildPage(int page)
{
    // Home is built by the constructor, so it is rejected along with out-of-range values. A page
    // already built returns here, so calls from placePage and from buildAllPages never build
    // twice.
    if (page <= PageHome || page > PageHelp || m_pagesBuilt[page])
        return;
    // Set before the build starts, so any call that reaches buildPage again for this page during
    // its build returns at the guard.
    m_pagesBuilt[page] = true;
    qCDebug(lcApp) << "ribbon page built:" << page;
    AweasomePushButton *templA = makeTemplateA();
    switch (page) {
    case PageFile:
        buildFilePage(templA);
        break;
    case PageSome:
        buildSomePage(templA);
        break;
    case PageTools:
        buildToolsPage(templA);
        break;
    // Only PageHelp can reach here, since the guard limits page to the range from file to help.
    default:
        buildHelpPage(templA);
        break;
    }
    delete templA;
    // After the template is gone: finishPage works only on the copies, now adopted by their
    // members.
    finishPage(page);
}

void CTab::buildPages()
{
    m_pPagesHost = new QWidget(this);
    m_pPagesLayout = new HBoxLayout(m_pPagesHost);
    // The host follows the ribbon's size (rPaint), not its pages' size.
    m_pPagesLayout->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    m_pPagesHost->setStyleSheet(QStringLiteral("QTabWidget {border-radius: 3px; border: none;}"));
    // The only page made inside the host from the start.
    m_pPageHome = new QLabel(m_pPagesHost);
    m_pPagesLayout->addWidget(m_pPageHome);
    // The other pages are made apart from the ribbon, empty; each is built
    // when first shown or asked for (buildPage) and joins the ribbon when
    // first shown (placePage): until then nothing of it is made, and no
    // restyle of the workspace and no polish of the shown window walks it.
    const auto place = [this](QWidget *page) { placePage(page); };
    m_pPageFile = new TabPageLabel(place);
    m_pPageSome = new TabPageLabel(place);
    m_pPageTools = new TabPageLabel(place);
    m_pPageHelp = new TabPageLabel(place);
    // Hidden explicitly, so each stays hidden until something shows it. That show runs
    // TabPageLabel::setVisible and places the page.
    for (QLabel *page : { m_pPageFile, m_pPageSome, m_pPageTools, m_pPageHelp })
        page->hide();
    // Only the home page gets its layout here; each lazy page makes its own in its build function.
    m_pLayoutHome = new HBoxLayoutColor(m_pPageHome);
    setPageColors(m_pLayoutHome, pageColorHome());
}

void CTab::placePage(QWidget *page)
{
    // A page already placed needs nothing, so later shows of it are no-ops.
    if (page->parentWidget() == m_pPagesHost)
        return;
    // Indexed by page number, with pages[PageFile] the file page and so on, matching the order the
    // page constants run in.
    const QLabel *const pages[]
        = { m_pPageHome, m_pPageFile, m_pPageSome, m_pPageTools, m_pPageHelp };
    // The page is built before it joins the layout, so it arrives with its buttons already in it.
    for (int i = PageFile; i <= PageHelp; ++i)
        if (pages[i] == page)
            buildPage(i);
    // Among the pages already placed, in their order along the ribbon.
    int index = 0;
    for (const QLabel *other :
         { m_pPageHome, m_pPageFile, m_pPageSome, m_pPageTools, m_pPageHelp }) {
        if (other == page)
            break;
        if (other->parentWidget() == m_pPagesHost)
            ++index;
    }
    // Example: with home and tools placed, showing file counts home (1), then reaches file, so
    // index 1 puts it between home and tools. Showing help afterwards counts home, file and tools
    // and inserts at 3, after tools.
    m_pPagesLayout->layout()->insertWidget(index, page);
}

AweasomePushButton *CTab::copyButton(AweasomePushButton *templ, const QString &caption,
                                     fa::icon glyph, QWidget *parent)
{
    // Takes the template's look, then the caption and glyph. With no parent given, the ribbon owns
    // the button until a page layout takes it.
    auto *button = new AweasomePushButton(templ, caption, parent ? parent : this);
    button->setFaIcon(glyph);
    return button;
}

void CTab::buildHomePage(AweasomePushButton *templA)
{
    // Made in the page that shows them: moved there later, each would be
    // restyled once more.
    QWidget *const page = m_pPageHome;
    // Each double button below is sized to template A's minimum size.
    const QSize doubleSize = templA->minimumSize();

    m_pListButton = copyButton(templA, QLatin1Char(' ') + tr_("List") + QLatin1Char(' '),
                               ShellGlyph::th, page);
    m_pListButton->setCheckable(true);
    m_pListButton->setCheckedColor(kCheckedGrey, Qt::white);
    m_pListArrow = new AweasomePushButton(templA, QString(), ShellGlyph::caretdown, page);
    m_pListDouble = new AweasomeDoubleButtonVertical(m_pListButton, m_pListArrow, page);
    m_pListDouble->resize(doubleSize);

    auto *cardsButton = copyButton(templA, tr_("Cards"), ShellGlyph::pictureo, page);
    cardsButton->setObjectName(QStringLiteral("m_pThumbButton_1"));
    cardsButton->setCheckedColor(kCheckedGrey, Qt::white);
    auto *cardsArrow = new AweasomePushButton(templA, QString(), ShellGlyph::caretdown, page);
    cardsArrow->setCheckedColor(cardsButton);
    m_pCardsDouble = new AweasomeDoubleButtonVertical(cardsButton, cardsArrow, page);
    m_pCardsDouble->resize(doubleSize);

    m_pDetailsButton = copyButton(templA, tr_("Details"), ShellGlyph::idcardo, page);
    m_pDetailsButton->setCheckable(true);
    m_pDetailsButton->setCheckedColor(kCheckedGrey, Qt::white, Qt::white);
    // Built around the Details button alone; the popup menu comes with it and is read back into
    // m_pDetailsMenu.
    m_pDetailsDouble = new AweasomeDoubleButtonVertical_PopupMenu(m_pDetailsButton, page);
    m_pDetailsDouble->setMenuXoffset(30);
    m_pDetailsDouble->resize(doubleSize);
    m_pDetailsMenu = m_pDetailsDouble->getMenu();
    // m_pDetailsMenu is the reference menu: the statistic menu copies its icon scale and settings
    // here, and finishPage copies its settings into the lazy pages' lists.
    m_pDetailsMenu->setIconScale(0.8);

    m_pEditButton = copyButton(templA, tr_("Edit"), ShellGlyph::idcardo, page);
    m_pEditButton->setCheckable(true);
    m_pEditButton->setCheckedColor(kCheckedGrey, Qt::white);

    m_pStatButton = copyButton(templA, tr_("Statistic"), ShellGlyph::piechart, page);
    m_pStatButton->setCheckable(true);
    m_pStatButton->setCheckedColor(kCheckedGrey, Qt::white);
    m_pStatDouble = new AweasomeDoubleButtonVertical_PopupMenu(m_pStatButton, page);
    m_pStatDouble->resize(doubleSize);
    AweasomePopupMenuColumnar *statMenu = m_pStatDouble->getMenu();
    statMenu->setIconScale(m_pDetailsMenu->getIconScale());
    statMenu->setSettingsFrom(m_pDetailsMenu);
    m_pStatManagerAction
        = statMenu->addAction(ShellGlyph::cogs, tr_("Manager") + QStringLiteral("  "));

    m_pRefreshButton = copyButton(templA, tr_("Refresh"), ShellGlyph::refresh, page);
    m_pFilterButton = copyButton(templA, tr_("Filter"), ShellGlyph::filter, page);
    m_pTagsButton = copyButton(templA, tr_("TAGs"), ShellGlyph::checksquare, page);

    // The entries of the Cards and Details popups, in the menus' item font.
    const QFont itemFont = m_pDetailsMenu->getFontItem();
    const QString gap = QStringLiteral("  ");
    // Owned by the ribbon like every other action of its menus.
    m_pCardsManagerAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::cogs,
                                               tr_("Manager") + gap, itemFont, this);
    m_pCardsScaleAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::objectungroup,
                                             tr_("Scale") + gap, itemFont, this);
    // The same 0.8 icon scale as m_pDetailsMenu.
    m_pCardsManagerAction->setIconScale(0.8);
    m_pCardsScaleAction->setIconScale(0.8);
    m_pLayoutManagerAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::cogs,
                                                tr_("Manager") + gap, itemFont, this);
    m_pLayoutMenuAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::columns,
                                             tr_("Layout") + gap, itemFont, this);
}

void CTab::buildSortPanel()
{
    // The sort panel lives in the home page and stacks its two combos top-aligned with 5 px
    // margins and no spacing.
    m_pSortPanel = new QWidget(m_pPageHome);
    m_pSortPanelLayout = new QVBoxLayout(m_pSortPanel);
    m_pSortPanelLayout->setAlignment(Qt::AlignTop);
    m_pSortPanelLayout->setContentsMargins(5, 5, 5, 5);
    m_pSortPanelLayout->setSpacing(0);
    m_pSortCombo = new AweasomeDropDownComboBox(m_pSortPanel);
    m_pSubSortCombo = new AweasomeDropDownComboBox(m_pSortPanel);
    for (AweasomeDropDownComboBox *combo : { m_pSortCombo, m_pSubSortCombo }) {
        combo->setDisableIcon(true);
        combo->resize(100, 22);
        m_pSortPanelLayout->addWidget(combo);
    }
    AweasomePushButton *title = m_pSortCombo->getTitleBtn();
    title->setActiveColors(QColor(Qt::blue), Qt::white, kActiveBackground);
    // The sub-sort title copies the sort title's active icon, text and background, so both show
    // the same active look.
    m_pSubSortCombo->getTitleBtn()->setActiveColors(title->getIconColorActive(),
                                                    title->getTextColorActive(),
                                                    title->getBackgroundColorActive());
    // Makes both combos emit sizeChanged; connectSortWidths uses it to keep them equally wide.
    m_pSortCombo->setNeedEmitSizeChanged(true);
    m_pSubSortCombo->setNeedEmitSizeChanged(true);
    connectSortWidths(true);

    m_pFastSearch = new AweasomeFastSearch(m_pDataFile, m_pPageHome);
    // Fixed 150 wide and as tall as the ribbon, so the layout cannot stretch or shrink it.
    m_pFastSearch->setFixedSize(150, kRibbonHeight);
}

void CTab::buildFilePage(AweasomePushButton *templA)
{
    // The file page's layout is made only now, on its first build.
    m_pLayoutFile = new HBoxLayoutColor(m_pPageFile);
    setPageColors(m_pLayoutFile, pageColorFile());

    // Parented to the ribbon until the page layout takes them at the end of this function.
    auto *saveAsList = new AweasomeDropDownList(tr_("Save As"), this);
    saveAsList->setShowInCenter(false);
    saveAsList->setHeight(kRibbonHeight);
    saveAsList->callCustomIconFIx(12);
    auto *importList = new AweasomeDropDownList(tr_("Import"), this);
    importList->setHeight(kRibbonHeight);
    importList->callCustomIconFIx(10);
    auto *exportList = new AweasomeDropDownList(tr_("Export"), this);
    exportList->setHeight(kRibbonHeight);
    exportList->callCustomIconFIx(10);
    for (AweasomeDropDownList *list : { saveAsList, importList, exportList })
        setTitleActiveColors(list);
    // Adopted only after configuration; from then on their ifBuilt() gives these lists, which
    // pageLists reports for the file page.
    m_pSaveAsList.adopt(saveAsList);
    m_pImportList.adopt(importList);
    m_pExportList.adopt(exportList);

    // Appended to the captions of the CSV import and both CSV export entries.
    const QString csv = QStringLiteral(" .CSV");
    m_pSaveAsAction.adopt(saveAsList->addAction(ShellGlyph::floppyo, tr_("Save As")));
    m_pSaveTemplateAction.adopt(saveAsList->addAction(ShellGlyph::floppyo, tr_("Save Template")));
    m_pImportCsvAction.adopt(
        importList->addAction(ShellGlyph::longarrowdown, tr_("Import from") + csv));
    m_pImportColnectAction.adopt(
        importList->addAction(ShellGlyph::signin, tr_("Import from Colnect")));
    m_pSyncColnectAction.adopt(
        importList->addAction(ShellGlyph::longarrowdown, tr_("Sync with Colnect")));
    m_pImportDropboxAction.adopt(
        importList->addAction(ShellGlyph::signin, tr_("Import from Dropbox")));
    m_pExportCsvAction.adopt(
        exportList->addAction(ShellGlyph::longarrowup, tr_("Export All to") + csv));
    m_pExportVisibleCsvAction.adopt(
        exportList->addAction(ShellGlyph::signout, tr_("Export Visible Items to") + csv));
    m_pSendDropboxAction.adopt(
        exportList->addAction(ShellGlyph::longarrowup, tr_("Send to Dropbox")));

    auto *reportList = new AweasomeDropDownList(tr_("Report"), this);
    reportList->setShowInCenter(false);
    // The Report list and its menu show no icons. finishPage also skips it when copying the
    // Details menu's settings, so it keeps this look.
    reportList->setDisableIcon(true);
    // As tall as the ribbon's buttons.
    reportList->resize(reportList->width(), kRibbonHeight);
    reportList->getAlignMenu()->setDisableIcon(true);
    reportList->callCustomIconFIx(10);
    setTitleActiveColors(reportList);
    m_pReportList.adopt(reportList);

    // No parent given, so copyButton parents it to the ribbon until the layout takes it.
    m_pPrintButton.adopt(copyButton(templA, tr_("Print"), ShellGlyph::print));

    // Order along the page: Save As, Report, Print, Import, Export, unlike the order the lists
    // were made in.
    m_pLayoutFile->addWidget(static_cast<QWidget *>(saveAsList));
    m_pLayoutFile->addWidget(static_cast<QWidget *>(reportList));
    m_pLayoutFile->addWidget(m_pPrintButton.ifBuilt());
    m_pLayoutFile->addWidget(static_cast<QWidget *>(importList));
    m_pLayoutFile->addWidget(static_cast<QWidget *>(exportList));
}

void CTab::buildSomePage(AweasomePushButton *templA)
{
    m_pLayoutSome = new HBoxLayoutColor(m_pPageSome);
    setPageColors(m_pLayoutSome, pageColorSome());
    AweasomePushButton *templB = ribbonTemplateB(templA, this);

    m_pDefaultValuesButton.adopt(copyButton(templB, tr_("Default Values"), ShellGlyph::pencil));
    m_pEditTemplateButton.adopt(
        copyButton(templB, tr_("Edit Template"), ShellGlyph::pencilsquareo));
    m_pDbSettingsButton.adopt(copyButton(templB, tr_("DB Settings"), ShellGlyph::cogs));
    m_pUserFilesButton.adopt(copyButton(templB, tr_("Files in database"), ShellGlyph::folder));
    // Wider than the others, 100 px, at the ribbon's height; Calculate below is narrowed to 60.
    m_pUserFilesButton.ifBuilt()->resize(100, kRibbonHeight);
    m_pCurrencyDateButton.adopt(copyButton(templB, tr_("Currency, Date"), ShellGlyph::calendar));
    m_pCalculateButton.adopt(copyButton(templB, tr_("Calculate"), ShellGlyph::calculator));
    m_pCalculateButton.ifBuilt()->resize(60, kRibbonHeight);
    AweasomePushButton *replace = copyButton(templB, tr_("Replace"), ShellGlyph::retweet);
    // Icon scale 1.0 with its width pinned to 27 on both bounds, the same width template A gives.
    replace->setIconScale(1.0);
    replace->setMinIconWidth(27);
    replace->setMaxIconWidth(27);
    m_pReplaceButton.adopt(replace);
    m_pRefreshDbButton.adopt(copyButton(templB, tr_("Refresh DB"), ShellGlyph::undo));
    m_pTrashButton.adopt(copyButton(templB, tr_("Trash"), ShellGlyph::trash));
    delete templB;

    // pageButtons already sees the buttons adopted above, and its order is the order they take
    // along the page.
    for (AweasomePushButton *button : pageButtons(PageSome))
        m_pLayoutSome->addWidget(button);
}

void CTab::buildToolsPage(AweasomePushButton *templA)
{
    m_pLayoutTools = new HBoxLayoutColor(m_pPageTools);
    setPageColors(m_pLayoutTools, pageColorTools());

    // Password and the two Backup buttons copy template A, keeping its black colouring.
    // Preferences, Update Scripts and Check for updates copy template B in the tools colour.
    AweasomePushButton *password = copyButton(templA, tr_("Password"), ShellGlyph::unlockalt);
    password->resize(60, kRibbonHeight);
    m_pPasswordButton.adopt(password);
    m_pBackupButton.adopt(copyButton(templA, tr_("Backup"), ShellGlyph::database));
    m_pBackupManagerButton.adopt(
        copyButton(templA, tr_("Backup") + QLatin1Char(' ') + tr_("Manager"), ShellGlyph::archive));

    AweasomePushButton *templB = ribbonTemplateB(templA, this);
    auto *layoutList = new AweasomeDropDownList(tr_("Layout"), this);
    layoutList->setItemHeight(24);
    layoutList->setHeight(kRibbonHeight);
    layoutList->callCustomIconFIx(10);
    setTitleActiveColors(layoutList);
    m_pLayoutList.adopt(layoutList);
    auto *styleList = new AweasomeDropDownList(tr_("Style"), this);
    styleList->setItemHeight(24);
    styleList->setHeight(kRibbonHeight);
    styleList->callCustomIconFIx(12);
    setTitleActiveColors(styleList);
    m_pStyleList.adopt(styleList);

    m_pPreferencesButton.adopt(copyButton(templB, tr_("Preferences"), ShellGlyph::cog));
    m_pUpdateScriptsButton.adopt(copyButton(templB, tr_("Update Scripts"), ShellGlyph::refresh));
    AweasomePushButton *checkUpdates
        = copyButton(templB, tr_("Check for updates"), ShellGlyph::refresh);
    checkUpdates->resize(100, kRibbonHeight);
    m_pCheckUpdatesButton.adopt(checkUpdates);
    delete templB;

    // Order along the page: Preferences, Style, Password, Backup, Backup Manager, Update Scripts,
    // Check for updates, Layout.
    m_pLayoutTools->addWidget(m_pPreferencesButton.ifBuilt());
    m_pLayoutTools->addWidget(static_cast<QWidget *>(styleList));
    m_pLayoutTools->addWidget(password);
    m_pLayoutTools->addWidget(m_pBackupButton.ifBuilt());
    m_pLayoutTools->addWidget(m_pBackupManagerButton.ifBuilt());
    m_pLayoutTools->addWidget(m_pUpdateScriptsButton.ifBuilt());
    m_pLayoutTools->addWidget(checkUpdates);
    m_pLayoutTools->addWidget(static_cast<QWidget *>(layoutList));
}

void CTab::buildHelpPage(AweasomePushButton *templA)
{
    // No setPageColors call for this page: its colours come only from template C's buttons.
    m_pLayoutHelp = new HBoxLayoutColor(m_pPageHelp);
    // Template C: page help keeps its own blue.
    auto *templC = new AweasomePushButton(templA, QString(), this);
    templC->setDisabledIconColor(kDisabledGrey);
    templC->setIconColor(pageColorHelp(), Qt::white);
    templC->setTextColor(pageColorHelp(), Qt::white);

    m_pUserGuideButton.adopt(copyButton(templC, tr_("User Guide"), ShellGlyph::book));
    m_pAboutButton.adopt(copyButton(templC, tr_("About"), ShellGlyph::infocircle));
    m_pContactButton.adopt(copyButton(templC, tr_("Contact Us"), ShellGlyph::envelopeo));
    AweasomePushButton *request = copyButton(templC, tr_("Feature Request"), ShellGlyph::users);
    request->resize(100, kRibbonHeight);
    m_pFeatureRequestButton.adopt(request);
    m_pBugReportButton.adopt(copyButton(templC, tr_("Bug Report"), ShellGlyph::bug));
    delete templC;

    // Added in pageButtons order: User Guide, About, Contact Us, Feature Request, Bug Report.
    for (AweasomePushButton *button : pageButtons(PageHelp))
        m_pLayoutHelp->addWidget(button);
}

void CTab::fillPages()
{
    // Order along the home page: List, Cards, separator, Details, Edit, Statistic, separator,
    // Refresh, separator, Filter, TAGs, sort panel, fast search.
    BoxLayoutColor *home = m_pLayoutHome;
    home->addWidget(m_pListDouble);
    home->addWidget(m_pCardsDouble);
    home->addWidget(static_cast<QWidget *>(separator(m_pPageHome)));
    home->addWidget(static_cast<AweasomeDoubleButtonVertical *>(m_pDetailsDouble));
    home->addWidget(m_pEditButton);
    home->addWidget(static_cast<AweasomeDoubleButtonVertical *>(m_pStatDouble));
    home->addWidget(static_cast<QWidget *>(separator(m_pPageHome)));
    home->addWidget(m_pRefreshButton);
    home->addWidget(static_cast<QWidget *>(separator(m_pPageHome)));
    home->addWidget(m_pFilterButton);
    home->addWidget(m_pTagsButton);
    home->addWidget(m_pSortPanel);
    home->addWidget(m_pFastSearch);

    // Only the home page is finished here; each lazy page is finished by finishPage after its
    // build.
    finishButtons(PageHome);
}

void CTab::finishButtons(int page)
{
    // Every single button gets 12% bottom padding. All but Default Values get auto-raise. On the
    // home page that comparison matches no button, since pageButtons(PageHome) lists only Edit,
    // Refresh, Filter and TAGs.
    for (AweasomePushButton *button : pageButtons(page)) {
        button->addStyleSheet(QStringLiteral("AweasomePushButton { padding-bottom: 12%; }"));
        if (button != m_pDefaultValuesButton.ifBuilt())
            button->setAutoRaise(true);
    }
}

void CTab::finishMenus()
{
    m_pFilterButton->setCheckable(true);
    // Filter becomes a toggle whose checked background matches the Details button's.
    m_pFilterButton->setCheckedColor(m_pDetailsButton->getCheckedBackgroundColor(), Qt::white);
    m_pSortCombo->getAlignMenu()->setFontItemSize(13);
    m_pSubSortCombo->getAlignMenu()->setFontItemSize(13);
    for (AweasomeDropDownList *list : { static_cast<AweasomeDropDownList *>(m_pSortCombo),
                                        static_cast<AweasomeDropDownList *>(m_pSubSortCombo) })
        list->getAlignMenu()->addStylesheet(squareMenuSheet());
}

// The rest of a page's build, in the order the ribbon's own build takes for
// the home page: the buttons' finish, the menus' settings, the states kept
// while the page did not exist, the workspace's wiring (pageBuilt), then the
// colours last given.
void CTab::finishPage(int page)
{
    finishButtons(page);
    // Every list of the page except Report takes the Details menu's settings.
    for (AweasomeDropDownList *list : pageLists(page))
        if (list != m_pReportList.ifBuilt())
            list->getAlignMenu()->setSettingsFrom(m_pDetailsMenu);
    if (page == PageFile)
        m_pSaveAsList.ifBuilt()->getAlignMenu()->addStylesheet(squareMenuSheet());
    handOverKeptStates(page);
    emit pageBuilt(page);
    // Valid only once setMenuItemBackgroundColorActive has run; the colour given before this page
    // existed is applied now.
    if (m_menuItemBackgroundActive.isValid())
        for (AweasomeDropDownList *list : pageLists(page))
            list->setMenuItemBackgroundColorActive(m_menuItemBackgroundActive);
    // Likewise for setMenuButtonsIconColor: buttons and list titles of a page built later get the
    // stored colour.
    if (m_buttonsIconColor.isValid()) {
        for (AweasomePushButton *button : pageButtons(page))
            colourButton(button);
        for (AweasomeDropDownList *list : pageLists(page))
            colourListTitle(list);
    }
}

RibbonControlBase::RibbonControlBase(CTab *tab, int page)
    : m_tab(tab)
    , m_page(page)
{
    // With a null tab the control is never registered, so handOverKeptStates never reaches it.
    if (tab)
        tab->m_pageControls.append(this);
}

void CTab::handOverKeptStates(int page)
{
    // Registration order is kept: the controls of the page hand over in the order they were made.
    for (RibbonControlBase *control : qAsConst(m_pageControls))
        if (control->page() == page)
            control->handOverKept();
}

// A page's single buttons, in their order along the page; none for a page
// not built yet.
QList<AweasomePushButton *> CTab::pageButtons(int page) const
{
    QList<AweasomePushButton *> buttons;
    switch (page) {
    case PageHome:
        // The halves of the List, Cards, Details and Statistic double buttons are not listed here;
        // setMenuButtonsIconColor and leaveEvent add them on their own.
        buttons = { m_pEditButton, m_pRefreshButton, m_pFilterButton, m_pTagsButton };
        break;
    case PageFile:
        buttons = { m_pPrintButton.ifBuilt() };
        break;
    case PageSome:
        buttons = { m_pDefaultValuesButton.ifBuilt(), m_pEditTemplateButton.ifBuilt(),
                    m_pDbSettingsButton.ifBuilt(),    m_pUserFilesButton.ifBuilt(),
                    m_pCurrencyDateButton.ifBuilt(),  m_pCalculateButton.ifBuilt(),
                    m_pReplaceButton.ifBuilt(),       m_pRefreshDbButton.ifBuilt(),
                    m_pTrashButton.ifBuilt() };
        break;
    case PageTools:
        buttons = { m_pPreferencesButton.ifBuilt(),   m_pPasswordButton.ifBuilt(),
                    m_pBackupButton.ifBuilt(),        m_pBackupManagerButton.ifBuilt(),
                    m_pUpdateScriptsButton.ifBuilt(), m_pCheckUpdatesButton.ifBuilt() };
        break;
    case PageHelp:
        buttons
            = { m_pUserGuideButton.ifBuilt(), m_pAboutButton.ifBuilt(), m_pContactButton.ifBuilt(),
                m_pFeatureRequestButton.ifBuilt(), m_pBugReportButton.ifBuilt() };
        break;
    default:
        break;
    }
    // Drops the entries ifBuilt gave as null, so a page not built yet yields an empty list.
    buttons.removeAll(nullptr);
    return buttons;
}

// A page's drop-down lists (the home page's sort combos are not among them).
QList<AweasomeDropDownList *> CTab::pageLists(int page) const
{
    QList<AweasomeDropDownList *> lists;
    // File page order: Save As, Export, Import, Report.
    if (page == PageFile)
        lists = { m_pSaveAsList.ifBuilt(), m_pExportList.ifBuilt(), m_pImportList.ifBuilt(),
                  m_pReportList.ifBuilt() };
    else if (page == PageTools)
        lists = { m_pLayoutList.ifBuilt(), m_pStyleList.ifBuilt() };
    lists.removeAll(nullptr);
    return lists;
}
void CTab::colourButton(AweasomePushButton *button) const
{
    // Icon and text both take the stored colour. The checked state keeps the button's own checked
    // background and shows icon and text in the same colour.
    const QColor color = m_buttonsIconColor;
    button->setIconColor(color);
    button->setTextColor(color);
    button->setCheckedColor(button->getCheckedBackgroundColor(), color, color);
}

void CTab::colourListTitle(AweasomeDropDownList *list) const
{
    // Unlike colourButton, the title's normal icon colour is left as it is; only its text and
    // checked colours change.
    AweasomePushButton *title = list->getTitleBtn();
    title->setTextColor(m_buttonsIconColor);
    title->setCheckedColor(title->getCheckedBackgroundColor(), m_buttonsIconColor,
                           m_buttonsIconColor);
}

void CTab::setMenuButtonsIconColor(QColor color)
{
    // Stored so that finishPage colours pages built after this call.
    m_buttonsIconColor = color;
    QList<AweasomePushButton *> buttons
        = { m_pFilterButton, m_pTagsButton, m_pListButton, m_pListArrow, m_pDetailsButton };
    // Lazy pages not built yet add nothing here; finishPage colours them when they are built.
    buttons << pageButtons(PageFile) << m_pEditButton << m_pStatButton << m_pRefreshButton
            << pageButtons(PageTools) << pageButtons(PageSome) << pageButtons(PageHelp);
    // The Cards, Details and Statistic double buttons add both halves. The List halves are already
    // in the list above.
    for (AweasomeDoubleButtonVertical *twin :
         { m_pCardsDouble, static_cast<AweasomeDoubleButtonVertical *>(m_pDetailsDouble),
           static_cast<AweasomeDoubleButtonVertical *>(m_pStatDouble) }) {
        if (twin) {
            buttons.append(twin->getButtonOne());
            buttons.append(twin->getButtonTwo());
        }
    }
    // The fast search's search button takes the same colour.
    if (m_pFastSearch)
        buttons.append(m_pFastSearch->getAwesomeBtn_search());
    for (AweasomePushButton *button : qAsConst(buttons))
        if (button)
            colourButton(button);
    QList<AweasomeDropDownList *> lists = pageLists(PageFile);
    lists << pageLists(PageTools) << m_pSortCombo << m_pSubSortCombo;
    for (AweasomeDropDownList *list : qAsConst(lists))
        if (list)
            colourListTitle(list);
    // Runs after the loop: TAGs' checked background becomes the List button's, while TAGs keeps
    // the checked icon colour the loop just gave it.
    if (m_pTagsButton && m_pListButton)
        m_pTagsButton->setCheckedColor(m_pListButton->getCheckedBackgroundColor(),
                                       m_pTagsButton->getCheckedIconColor());
}

void CTab::setMenuItemBackgroundColorActive(QColor color)
{
    // Stored for the lists of pages built later; the lists of unbuilt pages are absent from
    // pageLists now.
    m_menuItemBackgroundActive = color;
    for (AweasomeDropDownList *list : pageLists(PageFile))
        list->setMenuItemBackgroundColorActive(color);
    if (m_pStatDouble)
        m_pStatDouble->setMenuItemBackgroundColorActive(color);
    if (m_pDetailsDouble)
        m_pDetailsDouble->setMenuItemBackgroundColorActive(color);
    QList<AweasomeDropDownList *> lists = pageLists(PageTools);
    lists << m_pSortCombo << m_pSubSortCombo;
    for (AweasomeDropDownList *list : qAsConst(lists))
        if (list)
            list->setMenuItemBackgroundColorActive(color);
}

void CTab::leaveEvent()
{
    // Only controls still marked as entered get a leave event, so hover highlights are cleared
    // without touching the others.
    auto resetButton = [](AweasomePushButton *button) {
        if (button && button->getMouseEntered())
            button->leaveEvent();
    };
    auto resetTwin = [](AweasomeDoubleButtonVertical *twin) {
        if (twin && twin->getMouseEntered())
            twin->leaveEvent();
    };
    auto resetList = [](AweasomeDropDownList *list) {
        if (list && list->getMouseEntered())
            list->leaveEvent();
    };
    resetButton(m_pFilterButton);
    resetButton(m_pTagsButton);
    resetTwin(m_pListDouble);
    resetButton(m_pListButton);
    resetButton(m_pListArrow);
    resetTwin(m_pCardsDouble);
    resetTwin(m_pDetailsDouble);
    resetButton(m_pDetailsButton);
    resetButton(m_pEditButton);
    resetTwin(m_pStatDouble);
    resetButton(m_pStatButton);
    resetButton(m_pRefreshButton);
    // The other pages' controls, of the pages built.
    for (int page : { PageFile, PageSome, PageTools, PageHelp }) {
        for (AweasomePushButton *button : pageButtons(page))
            resetButton(button);
        for (AweasomeDropDownList *list : pageLists(page))
            resetList(list);
    }
}

void CTab::leaveEvent(QEvent *event)
{
    qCDebug(lcApp) << "CTab::leaveEvent ( QEvent * event )  rand "
                   << QRandomGenerator::global()->bounded(1000);
    // The ribbon's controls are reset before the base class handles the event.
    leaveEvent();
    QWidget::leaveEvent(event);
}

void CTab::rPaint()
{
    // The host is 2 px larger than the ribbon each way: an 800 by 61 ribbon gives an 802 by 63
    // host. Its layout has no size constraint, so this size holds.
    m_pPagesHost->resize(width() + 2, height() + 2);
    emit signalRepaint();
}

void CTab::resizeEvent(QResizeEvent *)
{
    rPaint();
}

// Mouse tracking is on (constructor), so moves arrive even with no button pressed; they go
// straight to the base class.
void CTab::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

// The ribbon paints nothing itself; its children draw everything.
void CTab::paintEvent(QPaintEvent *) { }

void CTab::clearSorting()
{
    // Both combos must exist; with either missing nothing changes.
    if (!m_pSortCombo || !m_pSubSortCombo)
        return;
    m_pSortCombo->clear();
    m_pSubSortCombo->clear();
    m_pSubSortCombo->setTitle(QString());
    m_pSortCombo->setTitle(QString());
    // Both get the same 60, so neither width slot finds one combo narrower than the other.
    m_pSortCombo->setWidth(60);
    m_pSubSortCombo->setWidth(60);
}

// Toggles both width connections together; the width slots turn them off while they resize a
// combo.
void CTab::connectSortWidths(bool connectNow)
{
    if (connectNow) {
        connect(m_pSortCombo, &AweasomeDropDownList::sizeChanged, this,
                &CTab::sortPanel_sortingSizeChanged);
        connect(m_pSubSortCombo, &AweasomeDropDownList::sizeChanged, this,
                &CTab::sortPanel_subSortingSizeChanged);
    } else {
        disconnect(m_pSortCombo, &AweasomeDropDownList::sizeChanged, this,
                   &CTab::sortPanel_sortingSizeChanged);
        disconnect(m_pSubSortCombo, &AweasomeDropDownList::sizeChanged, this,
                   &CTab::sortPanel_subSortingSizeChanged);
    }
}

void CTab::sortPanel_sortingSizeChanged(QSize)
{
    if (!m_pSortCombo || !m_pSubSortCombo)
        return;
    // Disconnected first: widening the sub-sort combo could make it emit sizeChanged, whose slot
    // would react to this very change.
    connectSortWidths(false);
    // Only widens, never narrows. Sort 140 and sub-sort 100 gives sub-sort 140; sort 80 and
    // sub-sort 100 changes nothing, so the narrower combo grows to the wider.
    if (m_pSubSortCombo->width() < m_pSortCombo->width())
        m_pSubSortCombo->setWidth(m_pSortCombo->width());
    connectSortWidths(true);
}

void CTab::sortPanel_subSortingSizeChanged(QSize)
{
    if (!m_pSortCombo || !m_pSubSortCombo)
        return;
    // Mirror of the slot above: the sort combo widens to match the sub-sort combo, with the
    // connections off meanwhile.
    connectSortWidths(false);
    if (m_pSortCombo->width() < m_pSubSortCombo->width())
        m_pSortCombo->setWidth(m_pSubSortCombo->width());
    connectSortWidths(true);
}
