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
const int kRibbonHeight = 61;

void setPageColors(BoxLayoutColor *layout, const QColor &pageColor)
{
    layout->setDisabledIconColor(kDisabledGrey);
    layout->setTextColorDisabled(kDisabledGrey);
    layout->setIconColor(pageColor);
    layout->setTextColor(pageColor);
    layout->setActiveColors(Qt::white, Qt::white, kActiveBackground);
}

void setTitleActiveColors(AweasomeDropDownList *list)
{
    list->getTitleBtn()->setActiveColors(QColor(Qt::blue), Qt::white, kActiveBackground);
}

EmptySpace *separator(QWidget *parent)
{
    return new EmptySpace(kSeparator, 3, kRibbonHeight, parent);
}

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
    button->hide();
    return button;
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
    buildPages();

    const QString imagesPath = m_pSettings ? m_pSettings->imagesPath : QString();
    m_pOpenButton = imageButton(this, imagesPath, QStringLiteral("open-s"));
    m_pOpenButton->move(24, 2);
    m_pSaveButton = imageButton(this, imagesPath, QStringLiteral("save-s"));
    m_pSaveButton->move(1, 1);

    // Template A: the look of the buttons of pages home, file and tools.
    auto *templA = new AweasomePushButton(m_pPagesHost, ShellGlyph::cogs, QColor(Qt::black), 0.73,
                                          false, true);
    templA->setPaddingIconTop(0);
    templA->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    templA->resize(10, kRibbonHeight);
    templA->hide();
    templA->setActiveColors(Qt::white, Qt::white, kActiveBackground);
    templA->setMaxIconWidth(27);
    templA->setMinIconWidth(27);

    buildHomePage(templA);
    buildSortPanel();
    buildFilePage(templA);
    buildSomeAndToolsPages(templA);
    buildHelpPage(templA);
    fillPages();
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

void CTab::buildPages()
{
    m_pPagesHost = new QWidget(this);
    m_pPagesLayout = new HBoxLayout(m_pPagesHost);
    // The host follows the ribbon's size (rPaint), not its pages' size.
    m_pPagesLayout->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    m_pPagesHost->setStyleSheet(QStringLiteral("QTabWidget {border-radius: 3px; border: none;}"));
    m_pPageHome = new QLabel(m_pPagesHost);
    m_pPagesLayout->addWidget(m_pPageHome);
    // The other pages are made apart from the ribbon and join it when first
    // shown (placePage): until then no restyle of the workspace and no polish
    // of the shown window walks their controls. Their controls exist, and are
    // connected and enabled, from the start.
    const auto place = [this](QWidget *page) { placePage(page); };
    m_pPageFile = new TabPageLabel(place);
    m_pPageSome = new TabPageLabel(place);
    m_pPageTools = new TabPageLabel(place);
    m_pPageHelp = new TabPageLabel(place);
    for (QLabel *page : { m_pPageFile, m_pPageSome, m_pPageTools, m_pPageHelp })
        page->hide();
    m_pLayoutHome = new HBoxLayoutColor(m_pPageHome);
    setPageColors(m_pLayoutHome, pageColorHome());
}

void CTab::placePage(QWidget *page)
{
    if (page->parentWidget() == m_pPagesHost)
        return;
    // Among the pages already placed, in their order along the ribbon.
    int index = 0;
    for (const QLabel *other :
         { m_pPageHome, m_pPageFile, m_pPageSome, m_pPageTools, m_pPageHelp }) {
        if (other == page)
            break;
        if (other->parentWidget() == m_pPagesHost)
            ++index;
    }
    m_pPagesLayout->layout()->insertWidget(index, page);
}

AweasomePushButton *CTab::copyButton(AweasomePushButton *templ, const QString &caption,
                                     fa::icon glyph)
{
    auto *button = new AweasomePushButton(templ, caption, this);
    button->setFaIcon(glyph);
    return button;
}

void CTab::buildHomePage(AweasomePushButton *templA)
{
    const QSize doubleSize = templA->minimumSize();

    m_pListButton
        = copyButton(templA, QLatin1Char(' ') + tr_("List") + QLatin1Char(' '), ShellGlyph::th);
    m_pListButton->setCheckable(true);
    m_pListButton->setCheckedColor(kCheckedGrey, Qt::white);
    m_pListArrow = new AweasomePushButton(templA, QString(), ShellGlyph::caretdown, this);
    m_pListDouble = new AweasomeDoubleButtonVertical(m_pListButton, m_pListArrow, this);
    m_pListDouble->resize(doubleSize);

    auto *cardsButton = copyButton(templA, tr_("Cards"), ShellGlyph::pictureo);
    cardsButton->setObjectName(QStringLiteral("m_pThumbButton_1"));
    cardsButton->setCheckedColor(kCheckedGrey, Qt::white);
    auto *cardsArrow = new AweasomePushButton(templA, QString(), ShellGlyph::caretdown, this);
    cardsArrow->setCheckedColor(cardsButton);
    m_pCardsDouble = new AweasomeDoubleButtonVertical(cardsButton, cardsArrow, this);
    m_pCardsDouble->resize(doubleSize);

    m_pDetailsButton = copyButton(templA, tr_("Details"), ShellGlyph::idcardo);
    m_pDetailsButton->setCheckable(true);
    m_pDetailsButton->setCheckedColor(kCheckedGrey, Qt::white, Qt::white);
    m_pDetailsDouble = new AweasomeDoubleButtonVertical_PopupMenu(m_pDetailsButton, this);
    m_pDetailsDouble->setMenuXoffset(30);
    m_pDetailsDouble->resize(doubleSize);
    m_pDetailsMenu = m_pDetailsDouble->getMenu();
    m_pDetailsMenu->setIconScale(0.8);

    m_pEditButton = copyButton(templA, tr_("Edit"), ShellGlyph::idcardo);
    m_pEditButton->setCheckable(true);
    m_pEditButton->setCheckedColor(kCheckedGrey, Qt::white);

    m_pStatButton = copyButton(templA, tr_("Statistic"), ShellGlyph::piechart);
    m_pStatButton->setCheckable(true);
    m_pStatButton->setCheckedColor(kCheckedGrey, Qt::white);
    m_pStatDouble = new AweasomeDoubleButtonVertical_PopupMenu(m_pStatButton, this);
    m_pStatDouble->resize(doubleSize);
    AweasomePopupMenuColumnar *statMenu = m_pStatDouble->getMenu();
    statMenu->setIconScale(m_pDetailsMenu->getIconScale());
    statMenu->setSettingsFrom(m_pDetailsMenu);
    m_pStatManagerAction
        = statMenu->addAction(ShellGlyph::cogs, tr_("Manager") + QStringLiteral("  "));

    m_pRefreshButton = copyButton(templA, tr_("Refresh"), ShellGlyph::refresh);
    m_pFilterButton = copyButton(templA, tr_("Filter"), ShellGlyph::filter);
    m_pTagsButton = copyButton(templA, tr_("TAGs"), ShellGlyph::checksquare);
    m_pPrintButton = copyButton(templA, tr_("Print"), ShellGlyph::print);
}

void CTab::buildSortPanel()
{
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
    m_pSubSortCombo->getTitleBtn()->setActiveColors(title->getIconColorActive(),
                                                    title->getTextColorActive(),
                                                    title->getBackgroundColorActive());
    m_pSortCombo->setNeedEmitSizeChanged(true);
    m_pSubSortCombo->setNeedEmitSizeChanged(true);
    connectSortWidths(true);

    m_pFastSearch = new AweasomeFastSearch(m_pDataFile, this);
    m_pFastSearch->setFixedSize(150, kRibbonHeight);
}

void CTab::buildFilePage(AweasomePushButton *templA)
{
    m_pLayoutFile = new HBoxLayoutColor(m_pPageFile);
    setPageColors(m_pLayoutFile, pageColorFile());

    m_pSaveAsList = new AweasomeDropDownList(tr_("Save As"), this);
    m_pSaveAsList->setShowInCenter(false);
    m_pSaveAsList->setHeight(kRibbonHeight);
    m_pSaveAsList->callCustomIconFIx(12);
    m_pImportList = new AweasomeDropDownList(tr_("Import"), this);
    m_pImportList->setHeight(kRibbonHeight);
    m_pImportList->callCustomIconFIx(10);
    m_pExportList = new AweasomeDropDownList(tr_("Export"), this);
    m_pExportList->setHeight(kRibbonHeight);
    m_pExportList->callCustomIconFIx(10);
    for (AweasomeDropDownList *list : { m_pSaveAsList, m_pImportList, m_pExportList })
        setTitleActiveColors(list);

    const QString csv = QStringLiteral(" .CSV");
    m_pSaveAsAction = m_pSaveAsList->addAction(ShellGlyph::floppyo, tr_("Save As"));
    m_pSaveTemplateAction = m_pSaveAsList->addAction(ShellGlyph::floppyo, tr_("Save Template"));
    m_pImportCsvAction
        = m_pImportList->addAction(ShellGlyph::longarrowdown, tr_("Import from") + csv);
    m_pImportColnectAction = m_pImportList->addAction(ShellGlyph::signin, tr_("Import from Colnect"));
    m_pSyncColnectAction
        = m_pImportList->addAction(ShellGlyph::longarrowdown, tr_("Sync with Colnect"));
    m_pImportDropboxAction = m_pImportList->addAction(ShellGlyph::signin, tr_("Import from Dropbox"));
    m_pExportCsvAction
        = m_pExportList->addAction(ShellGlyph::longarrowup, tr_("Export All to") + csv);
    m_pExportVisibleCsvAction
        = m_pExportList->addAction(ShellGlyph::signout, tr_("Export Visible Items to") + csv);
    m_pSendDropboxAction = m_pExportList->addAction(ShellGlyph::longarrowup, tr_("Send to Dropbox"));

    const QFont itemFont = m_pSaveAsList->getItemFont();
    const QString gap = QStringLiteral("  ");
    // Owned by the ribbon like every other action of its menus.
    m_pCardsManagerAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::cogs,
                                               tr_("Manager") + gap, itemFont, this);
    m_pCardsScaleAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::objectungroup,
                                             tr_("Scale") + gap, itemFont, this);
    m_pCardsManagerAction->setIconScale(0.8);
    m_pCardsScaleAction->setIconScale(0.8);
    m_pLayoutManagerAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::cogs,
                                                tr_("Manager") + gap, itemFont, this);
    m_pLayoutMenuAction = new AweasomeAction(m_dMenuItemScale, ShellGlyph::columns,
                                             tr_("Layout") + gap, itemFont, this);

    m_pPasswordButton = copyButton(templA, tr_("Password"), ShellGlyph::unlockalt);
    m_pPasswordButton->resize(60, kRibbonHeight);
    m_pBackupButton = copyButton(templA, tr_("Backup"), ShellGlyph::database);
    m_pBackupManagerButton
        = copyButton(templA, tr_("Backup") + QLatin1Char(' ') + tr_("Manager"), ShellGlyph::archive);
}

void CTab::buildSomeAndToolsPages(AweasomePushButton *templA)
{
    m_pLayoutSome = new HBoxLayoutColor(m_pPageSome);
    setPageColors(m_pLayoutSome, pageColorSome());
    m_pLayoutTools = new HBoxLayoutColor(m_pPageTools);
    setPageColors(m_pLayoutTools, pageColorTools());

    // Template B: pages some and tools.
    auto *templB = new AweasomePushButton(templA, QString(), this);
    templB->resize(10, templB->height());
    templB->setDisabledIconColor(kDisabledGrey);
    templB->setTextColorDisabled(kDisabledGrey);
    templB->setIconColor(pageColorTools(), Qt::white);
    templB->setTextColor(pageColorTools(), Qt::white);

    m_pReportList = new AweasomeDropDownList(tr_("Report"), this);
    m_pReportList->setShowInCenter(false);
    m_pReportList->setDisableIcon(true);
    m_pReportList->resize(m_pReportList->width(), m_pPasswordButton->height());
    m_pReportList->getAlignMenu()->setDisableIcon(true);
    m_pReportList->callCustomIconFIx(10);
    setTitleActiveColors(m_pReportList);

    m_pDefaultValuesButton = copyButton(templB, tr_("Default Values"), ShellGlyph::pencil);
    m_pEditTemplateButton = copyButton(templB, tr_("Edit Template"), ShellGlyph::pencilsquareo);
    m_pDbSettingsButton = copyButton(templB, tr_("DB Settings"), ShellGlyph::cogs);
    m_pUserFilesButton = copyButton(templB, tr_("Files in database"), ShellGlyph::folder);
    m_pUserFilesButton->resize(100, kRibbonHeight);
    m_pCurrencyDateButton = copyButton(templB, tr_("Currency, Date"), ShellGlyph::calendar);
    m_pCalculateButton = copyButton(templB, tr_("Calculate"), ShellGlyph::calculator);
    m_pCalculateButton->resize(60, kRibbonHeight);
    m_pReplaceButton = copyButton(templB, tr_("Replace"), ShellGlyph::retweet);
    m_pReplaceButton->setIconScale(1.0);
    m_pReplaceButton->setMinIconWidth(27);
    m_pReplaceButton->setMaxIconWidth(27);
    m_pRefreshDbButton = copyButton(templB, tr_("Refresh DB"), ShellGlyph::undo);
    m_pTrashButton = copyButton(templB, tr_("Trash"), ShellGlyph::trash);

    m_pLayoutList = new AweasomeDropDownList(tr_("Layout"), this);
    m_pLayoutList->setItemHeight(24);
    m_pLayoutList->setHeight(kRibbonHeight);
    m_pLayoutList->callCustomIconFIx(10);
    setTitleActiveColors(m_pLayoutList);
    m_pStyleList = new AweasomeDropDownList(tr_("Style"), this);
    m_pStyleList->setItemHeight(24);
    m_pStyleList->setHeight(kRibbonHeight);
    m_pStyleList->callCustomIconFIx(12);
    setTitleActiveColors(m_pStyleList);

    m_pPreferencesButton = copyButton(templB, tr_("Preferences"), ShellGlyph::cog);
    m_pUpdateScriptsButton = copyButton(templB, tr_("Update Scripts"), ShellGlyph::refresh);
    m_pCheckUpdatesButton = copyButton(templB, tr_("Check for updates"), ShellGlyph::refresh);
    m_pCheckUpdatesButton->resize(100, kRibbonHeight);
    delete templB;
}

void CTab::buildHelpPage(AweasomePushButton *templA)
{
    m_pLayoutHelp = new HBoxLayoutColor(m_pPageHelp);
    // Template C: page help keeps its own blue.
    auto *templC = new AweasomePushButton(templA, QString(), this);
    templC->setDisabledIconColor(kDisabledGrey);
    templC->setIconColor(pageColorHelp(), Qt::white);
    templC->setTextColor(pageColorHelp(), Qt::white);

    m_pUserGuideButton = copyButton(templC, tr_("User Guide"), ShellGlyph::book);
    m_pAboutButton = copyButton(templC, tr_("About"), ShellGlyph::infocircle);
    m_pContactButton = copyButton(templC, tr_("Contact Us"), ShellGlyph::envelopeo);
    m_pFeatureRequestButton = copyButton(templC, tr_("Feature Request"), ShellGlyph::users);
    m_pFeatureRequestButton->resize(100, kRibbonHeight);
    m_pBugReportButton = copyButton(templC, tr_("Bug Report"), ShellGlyph::bug);
    delete templC;
}

void CTab::fillPages()
{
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

    m_pLayoutFile->addWidget(static_cast<QWidget *>(m_pSaveAsList));
    m_pLayoutFile->addWidget(static_cast<QWidget *>(m_pReportList));
    m_pLayoutFile->addWidget(m_pPrintButton);
    m_pLayoutFile->addWidget(static_cast<QWidget *>(m_pImportList));
    m_pLayoutFile->addWidget(static_cast<QWidget *>(m_pExportList));

    for (AweasomePushButton *button :
         { m_pDefaultValuesButton, m_pEditTemplateButton, m_pDbSettingsButton, m_pUserFilesButton,
           m_pCurrencyDateButton, m_pCalculateButton, m_pReplaceButton, m_pRefreshDbButton,
           m_pTrashButton })
        m_pLayoutSome->addWidget(button);

    m_pLayoutTools->addWidget(m_pPreferencesButton);
    m_pLayoutTools->addWidget(static_cast<QWidget *>(m_pStyleList));
    m_pLayoutTools->addWidget(m_pPasswordButton);
    m_pLayoutTools->addWidget(m_pBackupButton);
    m_pLayoutTools->addWidget(m_pBackupManagerButton);
    m_pLayoutTools->addWidget(m_pUpdateScriptsButton);
    m_pLayoutTools->addWidget(m_pCheckUpdatesButton);
    m_pLayoutTools->addWidget(static_cast<QWidget *>(m_pLayoutList));

    for (AweasomePushButton *button : { m_pUserGuideButton, m_pAboutButton, m_pContactButton,
                                        m_pFeatureRequestButton, m_pBugReportButton })
        m_pLayoutHelp->addWidget(button);

    for (AweasomePushButton *button : singleButtons()) {
        button->addStyleSheet(QStringLiteral("AweasomePushButton { padding-bottom: 12%; }"));
        if (button != m_pDefaultValuesButton)
            button->setAutoRaise(true);
    }
}

void CTab::finishMenus()
{
    for (AweasomeDropDownList *list :
         { m_pSaveAsList, m_pImportList, m_pExportList, m_pStyleList, m_pLayoutList })
        list->getAlignMenu()->setSettingsFrom(m_pDetailsMenu);
    m_pFilterButton->setCheckable(true);
    m_pFilterButton->setCheckedColor(m_pDetailsButton->getCheckedBackgroundColor(), Qt::white);
    m_pSortCombo->getAlignMenu()->setFontItemSize(13);
    m_pSubSortCombo->getAlignMenu()->setFontItemSize(13);
    const QString square = QStringLiteral("QMenu::item,QLabel  {  border-radius: 0px; }");
    for (AweasomeDropDownList *list :
         { static_cast<AweasomeDropDownList *>(m_pSortCombo),
           static_cast<AweasomeDropDownList *>(m_pSubSortCombo), m_pSaveAsList })
        list->getAlignMenu()->addStylesheet(square);
}

QList<AweasomePushButton *> CTab::singleButtons() const
{
    return { m_pEditButton,          m_pRefreshButton,      m_pFilterButton,
             m_pTagsButton,          m_pPrintButton,        m_pDefaultValuesButton,
             m_pEditTemplateButton,  m_pDbSettingsButton,   m_pUserFilesButton,
             m_pCurrencyDateButton,  m_pCalculateButton,    m_pReplaceButton,
             m_pRefreshDbButton,     m_pTrashButton,        m_pPreferencesButton,
             m_pPasswordButton,      m_pBackupButton,       m_pBackupManagerButton,
             m_pUpdateScriptsButton, m_pCheckUpdatesButton, m_pUserGuideButton,
             m_pAboutButton,         m_pContactButton,      m_pFeatureRequestButton,
             m_pBugReportButton };
}

void CTab::setMenuButtonsIconColor(QColor color)
{
    QList<AweasomePushButton *> buttons
        = { m_pFilterButton,  m_pTagsButton,     m_pListButton,   m_pListArrow,
            m_pDetailsButton, m_pPrintButton,    m_pEditButton,   m_pStatButton,
            m_pRefreshButton, m_pPasswordButton, m_pBackupButton, m_pBackupManagerButton };
    for (AweasomePushButton *button :
         { m_pDefaultValuesButton, m_pEditTemplateButton, m_pDbSettingsButton,
           m_pCurrencyDateButton, m_pRefreshDbButton, m_pTrashButton, m_pCalculateButton,
           m_pReplaceButton, m_pPreferencesButton, m_pUserFilesButton, m_pUpdateScriptsButton,
           m_pCheckUpdatesButton, m_pUserGuideButton, m_pAboutButton, m_pContactButton,
           m_pFeatureRequestButton, m_pBugReportButton })
        buttons.append(button);
    for (AweasomeDoubleButtonVertical *twin :
         { m_pCardsDouble, static_cast<AweasomeDoubleButtonVertical *>(m_pDetailsDouble),
           static_cast<AweasomeDoubleButtonVertical *>(m_pStatDouble) }) {
        if (twin) {
            buttons.append(twin->getButtonOne());
            buttons.append(twin->getButtonTwo());
        }
    }
    if (m_pFastSearch)
        buttons.append(m_pFastSearch->getAwesomeBtn_search());
    for (AweasomePushButton *button : qAsConst(buttons)) {
        if (!button)
            continue;
        button->setIconColor(color);
        button->setTextColor(color);
        button->setCheckedColor(button->getCheckedBackgroundColor(), color, color);
    }
    for (AweasomeDropDownList *list :
         { m_pSaveAsList, m_pExportList, m_pImportList, m_pReportList, m_pLayoutList, m_pStyleList,
           static_cast<AweasomeDropDownList *>(m_pSortCombo),
           static_cast<AweasomeDropDownList *>(m_pSubSortCombo) }) {
        if (!list)
            continue;
        AweasomePushButton *title = list->getTitleBtn();
        title->setTextColor(color);
        title->setCheckedColor(title->getCheckedBackgroundColor(), color, color);
    }
    if (m_pTagsButton && m_pListButton)
        m_pTagsButton->setCheckedColor(m_pListButton->getCheckedBackgroundColor(),
                                       m_pTagsButton->getCheckedIconColor());
}

void CTab::setMenuItemBackgroundColorActive(QColor color)
{
    for (AweasomeDropDownList *list :
         { m_pSaveAsList, m_pExportList, m_pImportList, m_pReportList })
        if (list)
            list->setMenuItemBackgroundColorActive(color);
    if (m_pStatDouble)
        m_pStatDouble->setMenuItemBackgroundColorActive(color);
    if (m_pDetailsDouble)
        m_pDetailsDouble->setMenuItemBackgroundColorActive(color);
    for (AweasomeDropDownList *list :
         { m_pLayoutList, m_pStyleList, static_cast<AweasomeDropDownList *>(m_pSortCombo),
           static_cast<AweasomeDropDownList *>(m_pSubSortCombo) })
        if (list)
            list->setMenuItemBackgroundColorActive(color);
}

void CTab::leaveEvent()
{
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
    resetButton(m_pPrintButton);
    resetButton(m_pEditButton);
    resetTwin(m_pStatDouble);
    resetButton(m_pStatButton);
    resetButton(m_pRefreshButton);
    resetButton(m_pPasswordButton);
    resetList(m_pExportList);
    resetList(m_pImportList);
    resetList(m_pSaveAsList);
    resetButton(m_pBackupButton);
    resetButton(m_pBackupManagerButton);
    resetList(m_pReportList);
    for (AweasomePushButton *button :
         { m_pDefaultValuesButton, m_pEditTemplateButton, m_pDbSettingsButton,
           m_pCurrencyDateButton, m_pRefreshDbButton, m_pTrashButton, m_pCalculateButton,
           m_pReplaceButton })
        resetButton(button);
    resetList(m_pLayoutList);
    resetList(m_pStyleList);
    for (AweasomePushButton *button :
         { m_pPreferencesButton, m_pUserFilesButton, m_pUpdateScriptsButton, m_pCheckUpdatesButton,
           m_pUserGuideButton, m_pAboutButton, m_pContactButton, m_pFeatureRequestButton,
           m_pBugReportButton })
        resetButton(button);
}

void CTab::leaveEvent(QEvent *event)
{
    qCDebug(lcApp) << "CTab::leaveEvent ( QEvent * event )  rand "
                   << QRandomGenerator::global()->bounded(1000);
    leaveEvent();
    QWidget::leaveEvent(event);
}

void CTab::rPaint()
{
    m_pPagesHost->resize(width() + 2, height() + 2);
    emit signalRepaint();
}

void CTab::resizeEvent(QResizeEvent *)
{
    rPaint();
}

void CTab::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void CTab::paintEvent(QPaintEvent *) { }

void CTab::clearSorting()
{
    if (!m_pSortCombo || !m_pSubSortCombo)
        return;
    m_pSortCombo->clear();
    m_pSubSortCombo->clear();
    m_pSubSortCombo->setTitle(QString());
    m_pSortCombo->setTitle(QString());
    m_pSortCombo->setWidth(60);
    m_pSubSortCombo->setWidth(60);
}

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
    connectSortWidths(false);
    if (m_pSubSortCombo->width() < m_pSortCombo->width())
        m_pSubSortCombo->setWidth(m_pSortCombo->width());
    connectSortWidths(true);
}

void CTab::sortPanel_subSortingSizeChanged(QSize)
{
    if (!m_pSortCombo || !m_pSubSortCombo)
        return;
    connectSortWidths(false);
    if (m_pSortCombo->width() < m_pSubSortCombo->width())
        m_pSortCombo->setWidth(m_pSubSortCombo->width());
    connectSortWidths(true);
}
