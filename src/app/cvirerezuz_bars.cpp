// The left menu bar, the ribbon pages and the database-manager top bar.

#include "cvirerezuz.h"

#include "aweasomepushbutton.h"
#include "copenfiledlgwin.h"
#include "cstatuswidget.h"
#include "ctab.h"
#include "emptyspace.h"
#include "shellglyphs.h"
#include "statictranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QColor kBarHover(0x49, 0x53, 0x64);
const QColor kCheckedBackground(53, 63, 79);
const QColor kCheckedGlyph(0x8b, 0xc3, 0x4a);
} // namespace

void CVirerezuz::createLayout()
{
    m_pMainLayout = new QHBoxLayout();
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);

    m_pLeftBar = new QWidget(this);
    m_pLeftBar->setStyleSheet(QStringLiteral("background: black;"));
    // Setting the minimum and maximum width to 50 pins the bar's width. The resize only gives it
    // that width before the layout runs. makeLeftBarButton reads maximumWidth, so this must come
    // before initMainMenu_leftBar.
    m_pLeftBar->setMinimumWidth(50);
    m_pLeftBar->setMaximumWidth(50);
    m_pLeftBar->resize(50, m_pLeftBar->height());
    m_pLeftBarLayout = new QVBoxLayout(m_pLeftBar);
    m_pLeftBarLayout->setAlignment(Qt::AlignTop);
    m_pLeftBarLayout->setSpacing(0);
    m_pLeftBarLayout->setContentsMargins(0, 0, 0, 0);
    // Runs only after m_pLeftBarLayout exists and the width is fixed, because it adds every
    // left-bar button to that layout.
    initMainMenu_leftBar();
    m_pMainLayout->addWidget(m_pLeftBar);

    // m_pRightColumn and m_pTab are used here without a null check, so they must already exist
    // when createLayout runs.
    m_pMainLayout->addWidget(m_pRightColumn);
    m_pRightColumnLayout = new QVBoxLayout();
    m_pRightColumnLayout->setContentsMargins(0, 0, 0, 0);
    m_pRightColumnLayout->setSpacing(0);
    // The ribbon's sheet is the theme's, which the constructor sets (initStyle)
    // before the window first shows: a sheet of its own here would only
    // restyle all of it once more.
    m_pTab->setFixedHeight(kBarHeight);
    m_pRightColumnLayout->addWidget(m_pTab);
    m_pContentHolder = new QWidget(m_pRightColumn);
    m_pContentHolder->setStyleSheet(QStringLiteral("background: gray"));
    m_pContentLayout = new QHBoxLayout(m_pContentHolder);
    m_pContentLayout->setContentsMargins(0, 0, 0, 0);
    m_pContentLayout->setSpacing(0);
    m_pRightColumnLayout->addWidget(m_pContentHolder);
    m_pRightColumn->setLayout(m_pRightColumnLayout);
    setLayout(m_pMainLayout);
    // The overlay stays above the bars and the content.
    m_pStatusWidget->raise();
}

// Each left-bar button is parented to the bar and sized to the bar's full width (50) by 42 high.
// It is black, turning to kBarHover under the mouse.
AweasomePushButton *CVirerezuz::makeLeftBarButton(fa::icon glyph, const QColor &glyphColor,
                                                  const QString &tooltip)
{
    auto *button = new AweasomePushButton(m_pLeftBar, glyph, glyphColor, 0.79, false, true);
    button->setBackgroundColor(QColor(Qt::black), kBarHover);
    button->resize(m_pLeftBar->maximumWidth(), 42);
    button->setToolTip(tooltip);
    return button;
}

// Creates ten buttons, but lays out only the five tab buttons, Open and Save. Add, Add (Web) and
// the second Help are not put in the layout here, and the two Add buttons start hidden.
void CVirerezuz::initMainMenu_leftBar()
{
    if (!m_pLeftBar)
        return;
    const QColor white(Qt::white);
    m_pHomeButton = makeLeftBarButton(ShellGlyph::home, white, tr_("Home"));
    m_pFileButton = makeLeftBarButton(ShellGlyph::file, white, tr_("File"));
    m_pToolsButton = makeLeftBarButton(ShellGlyph::sharealt, white, tr_("Tools"));
    m_pSettingButton = makeLeftBarButton(ShellGlyph::cogs, white, tr_("Setting"));
    m_pHelpTabButton = makeLeftBarButton(ShellGlyph::questioncircle, white, tr_("Help"));
    m_pOpenButton = makeLeftBarButton(ShellGlyph::foldero, white, tr_("Open"));
    m_pSaveButton = makeLeftBarButton(ShellGlyph::floppyo, white, tr_("Save"));
    m_pAddButton = makeLeftBarButton(ShellGlyph::pluscircle, QColor(0x8b, 0xc3, 0xf1), tr_("Add"));
    m_pAddWebButton
        = makeLeftBarButton(ShellGlyph::plussquare, QColor(0x70, 0xc3, 0xf1), tr_("Add (Web)"));
    m_pHelpButton = makeLeftBarButton(ShellGlyph::infocircle, QColor(0x8b, 0xc3, 0x4a), tr_("Help"));

    connect(m_pHomeButton, &QAbstractButton::clicked, this,
            &CVirerezuz::showMainMenuTopBarTab_home);
    connect(m_pFileButton, &QAbstractButton::clicked, this,
            &CVirerezuz::showMainMenuTopBarTab_file);
    // The Tools button opens the page-3 slot (m_pPageSome), and Setting opens the page-4 slot
    // (m_pPageTools).
    connect(m_pToolsButton, &QAbstractButton::clicked, this,
            &CVirerezuz::showMainMenuTopBarTab_some);
    connect(m_pSettingButton, &QAbstractButton::clicked, this,
            &CVirerezuz::showMainMenuTopBarTab_tools);
    connect(m_pHelpTabButton, &QAbstractButton::clicked, this,
            &CVirerezuz::showMainMenuTopBarTab_help);

    // The same list of the five tab buttons fixes their order in the bar at the loop further down.
    const QList<AweasomePushButton *> tabs
        = { m_pHomeButton, m_pFileButton, m_pToolsButton, m_pSettingButton, m_pHelpTabButton };
    for (AweasomePushButton *button : tabs) {
        button->setMustEmitClickSignal(true);
        // These colours make the check set by setCurrentLeftButton visible as kCheckedBackground
        // with a kCheckedGlyph icon.
        button->setCheckedColor(kCheckedBackground, kCheckedGlyph);
        button->setDisabledIconColor(QColor(0x88, 0x88, 0x88));
    }
    // Open gets the same checked look because showDatabaseManagerTopBar marks it as the current
    // left button.
    m_pOpenButton->setMustEmitClickSignal(true);
    m_pOpenButton->setCheckedColor(kCheckedBackground, kCheckedGlyph);
    for (AweasomePushButton *button :
         { m_pHomeButton, m_pFileButton, m_pToolsButton, m_pSettingButton, m_pHelpTabButton,
           m_pOpenButton, m_pSaveButton, m_pAddButton, m_pAddWebButton, m_pHelpButton })
        button->setBackgroundColorLightKoeficient(kBarButtonLightKoeficient);
    m_pAddButton->setDisabledIconColor(QColor(0x88, 0x88, 0x88));
    m_pAddWebButton->setDisabledIconColor(QColor(0x88, 0x88, 0x88));
    m_pSaveButton->setDisabledIconColor(QColor(0x58, 0x58, 0x58));
    // Save starts disabled, with a darker disabled icon than the other buttons.
    m_pSaveButton->setEnabled(false);
    m_pAddButton->hide();
    m_pAddWebButton->hide();
    // Until the database page takes it over, the second Help button leads to
    // the user guide, so that it does something also when a database was
    // opened without the page (a file handed over at start-up).
    connect(m_pHelpButton, &QAbstractButton::clicked, this, &CVirerezuz::OnManual);

    for (AweasomePushButton *button : tabs)
        m_pLeftBarLayout->addWidget(button);
    // The first two spacers are kept in members; the last one is owned only by the bar.
    m_pPageSpacer = new EmptySpace(QSize(150, 50), m_pLeftBar);
    m_pLeftBarLayout->addWidget(m_pPageSpacer);
    m_pLeftBarLayout->addWidget(m_pOpenButton);
    m_pFileSpacer = new EmptySpace(QSize(100, 50), m_pLeftBar);
    m_pLeftBarLayout->addWidget(m_pFileSpacer);
    m_pLeftBarLayout->addWidget(m_pSaveButton);
    m_pLeftBarLayout->addWidget(new EmptySpace(QSize(150, 50), m_pLeftBar));

    // leaveEvent() walks this list, so any button that must lose its hover look on leave has to be
    // here. initDatabaseManagerTopBar appends more buttons to it.
    m_barButtons
        = { m_pHomeButton, m_pToolsButton, m_pSettingButton, m_pHelpTabButton, m_pFileButton,
            m_pSaveButton, m_pOpenButton,  m_pHelpButton,    m_pAddWebButton,  m_pAddButton };
}

// Keeps one left button checked at a time: the previous one is unchecked before the new one is
// checked. Passing null just clears the check.
void CVirerezuz::setCurrentLeftButton(AweasomePushButton *button)
{
    if (m_pCurrentLeftButton)
        m_pCurrentLeftButton->setChecked(false);
    m_pCurrentLeftButton = button;
    if (button)
        button->setChecked(true);
}

// The page must not be null. hideDatabaseManagerTopBar may itself reopen the last tab through this
// same method before this call continues. Example: the database bar is visible, the last tab was
// 3, and Home is clicked. The inner call shows Some, then this call hides all pages, shows Home
// and stores 1.
void CVirerezuz::showRibbonPage(QWidget *page, AweasomePushButton *button, int tab)
{
    if (!m_pTab)
        return;
    hideDatabaseManagerTopBar();
    hideMainMenuTopBarTabs();
    page->show();
    setCurrentLeftButton(button);
    m_nLastShownTab = tab;
}

void CVirerezuz::showMainMenuTopBarTab_home()
{
    // The numbers 1 to 5 given here are what hideDatabaseManagerTopBar's switch maps back to a
    // page.
    if (m_pTab)
        showRibbonPage(m_pTab->m_pPageHome, m_pHomeButton, 1);
}

void CVirerezuz::showMainMenuTopBarTab_file()
{
    if (m_pTab)
        showRibbonPage(m_pTab->m_pPageFile, m_pFileButton, 2);
}

void CVirerezuz::showMainMenuTopBarTab_some()
{
    if (m_pTab)
        showRibbonPage(m_pTab->m_pPageSome, m_pToolsButton, 3);
}

void CVirerezuz::showMainMenuTopBarTab_tools()
{
    if (m_pTab)
        showRibbonPage(m_pTab->m_pPageTools, m_pSettingButton, 4);
}

void CVirerezuz::showMainMenuTopBarTab_help()
{
    if (m_pTab)
        showRibbonPage(m_pTab->m_pPageHelp, m_pHelpTabButton, 5);
}

// Hides all five pages, so that showRibbonPage leaves only its own page visible.
void CVirerezuz::hideMainMenuTopBarTabs()
{
    if (!m_pTab)
        return;
    for (QWidget *page :
         { static_cast<QWidget *>(m_pTab->m_pPageHome), static_cast<QWidget *>(m_pTab->m_pPageFile),
           static_cast<QWidget *>(m_pTab->m_pPageSome), static_cast<QWidget *>(m_pTab->m_pPageHelp),
           static_cast<QWidget *>(m_pTab->m_pPageTools) })
        page->hide();
}

// Database-bar buttons are square at kBarHeight, with a white glyph on a circle, in the normal
// colour and the hover colour when hovered. The caption is shown under the icon in the same colour
// pair.
AweasomePushButton *CVirerezuz::makeTopBarButton(QWidget *bar, fa::icon glyph,
                                                 const QString &caption, const QColor &normal,
                                                 const QColor &hover, int lightKoeficient)
{
    auto *button = new AweasomePushButton(bar, glyph, QColor(Qt::white), 0.6, false, false);
    button->setIconCircleScale(0.8);
    button->setIconCircleOffset(QPointF(0.1, -0.25));
    button->resize(kBarHeight, kBarHeight);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconCircleBackground(true, normal, hover);
    button->setTextColor(normal, hover);
    button->setEnableiconCircleBackgroundColorPressed(true);
    button->setBackgroundColorLightKoeficient(lightKoeficient);
    return button;
}

// Built lazily and only once: a second call returns at once. The row reads gap, New, Add, gap,
// Backup, Manager, gap, Dropbox, gap, a 100-wide space, then Delete. Backup and Manager get no
// click handler here.
void CVirerezuz::initDatabaseManagerTopBar()
{
    if (m_pDatabaseManagerTopBar)
        return;
    auto *bar = new QWidget(this);
    m_pDatabaseManagerTopBar = bar;
    bar->setStyleSheet(QStringLiteral("background-color: white"));
    bar->setMinimumHeight(kBarHeight);
    bar->setMaximumHeight(kBarHeight);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignLeft);

    const QColor blue(0x4b, 0x73, 0xeb), blueHover(0x8a, 0xa4, 0xf2);
    const QColor violet(0xa5, 0x62, 0xa6), violetHover(0xc5, 0x99, 0xc5);
    const QColor green(0x67, 0xb2, 0x54), greenHover(0xa1, 0xcf, 0x96);
    const QColor red(0xe9, 0x6e, 0x5f), redHover(0xf1, 0xa2, 0x98);
    // Each gap is a 30 by 50 EmptySpace added to the bar's row.
    auto gap = [bar, layout] { layout->addWidget(new EmptySpace(QSize(30, 50), bar)); };

    gap();
    m_pDbNewButton = makeTopBarButton(bar, ShellGlyph::file, tr_("New"), blue, blueHover, 200);
    layout->addWidget(m_pDbNewButton);
    m_pDbAddButton = makeTopBarButton(bar, ShellGlyph::filetexto, tr_("Add"), blue, blueHover, 200);
    layout->addWidget(m_pDbAddButton);
    gap();
    m_pDbBackupButton
        = makeTopBarButton(bar, ShellGlyph::database, tr_("Backup"), violet, violetHover, 150);
    layout->addWidget(m_pDbBackupButton);
    m_pDbManagerButton
        = makeTopBarButton(bar, ShellGlyph::hddo, tr_("Manager"), violet, violetHover, 150);
    layout->addWidget(m_pDbManagerButton);
    gap();
    m_pDbDropboxButton
        = makeTopBarButton(bar, ShellGlyph::dropbox, tr_("Dropbox"), green, greenHover, 150);
    layout->addWidget(m_pDbDropboxButton);
    gap();
    layout->addWidget(new EmptySpace(QSize(100, 20), this));
    m_pDbDeleteButton = makeTopBarButton(bar, ShellGlyph::times, tr_("Delete"), red, redHover, 200);
    layout->addWidget(m_pDbDeleteButton);

    connect(m_pDbNewButton, &QAbstractButton::clicked, this, &CVirerezuz::onCreateNew);
    connect(m_pDbAddButton, &QAbstractButton::clicked, this, &CVirerezuz::OnBrowseWrapper);
    connect(m_pDbDeleteButton, &QAbstractButton::clicked, this, &CVirerezuz::OnDeleteWrapper);
    connect(m_pDbDropboxButton, &QAbstractButton::clicked, this, &CVirerezuz::onSyncDropBoxWraper);

    // Inserted at index 0, the bar sits above the ribbon in the right column, taking the ribbon's
    // place while the ribbon is hidden.
    m_pRightColumnLayout->insertWidget(0, bar);
    m_barButtons << m_pSaveButton << m_pOpenButton << m_pHelpButton << m_pAddWebButton
                 << m_pAddButton << m_pDbNewButton << m_pDbAddButton << m_pDbBackupButton
                 << m_pDbManagerButton << m_pDbDropboxButton << m_pDbDeleteButton;
}

// Builds the bar on first use and hides the ribbon in its favour. It disables File, Tools, Setting
// and both Add buttons, while Home and the Help tab stay usable. Open is marked as the current
// button.
void CVirerezuz::showDatabaseManagerTopBar()
{
    initDatabaseManagerTopBar();
    m_pTab->hide();
    m_pDatabaseManagerTopBar->show();
    setTabButtonsExceptHomeEnabled(false);
    setCurrentLeftButton(m_pOpenButton);
}

void CVirerezuz::hideDatabaseManagerTopBar()
{
    // This early return also ends the nested call that showRibbonPage makes when the tab-restoring
    // switch below runs.
    if (!m_pDatabaseManagerTopBar || m_pDatabaseManagerTopBar->isHidden())
        return;
    // Leaving the page by a ribbon tab ends its run as its close button
    // does; a run left going would make the next Open run it a second time
    // inside the first.
    if (m_pOpenFileDlgWin)
        m_pOpenFileDlgWin->close();
    // The bar is hidden before the switch. Otherwise showRibbonPage would call back into this
    // method with the bar still showing, and recurse without end.
    m_pDatabaseManagerTopBar->hide();
    m_pTab->show();
    setTabButtonsExceptHomeEnabled(true);
    // Reopens the tab last shown. For example, 4 shows m_pPageTools with the Setting button
    // checked; 1 or any unknown number falls back to Home.
    switch (m_nLastShownTab) {
    case 2:
        showMainMenuTopBarTab_file();
        break;
    case 3:
        showMainMenuTopBarTab_some();
        break;
    case 4:
        showMainMenuTopBarTab_tools();
        break;
    case 5:
        showMainMenuTopBarTab_help();
        break;
    default:
        showMainMenuTopBarTab_home();
        break;
    }
    m_bPreloadPreviews = true;
}

// Only these five buttons are switched, and null ones are skipped.
void CVirerezuz::setTabButtonsExceptHomeEnabled(bool enabled)
{
    for (AweasomePushButton *button :
         { m_pFileButton, m_pToolsButton, m_pSettingButton, m_pAddButton, m_pAddWebButton })
        if (button)
            button->setEnabled(enabled);
}

// Sends a leave to the ribbon, and to each listed button that still counts the mouse as inside it.
// Buttons already left are not touched.
void CVirerezuz::leaveEvent()
{
    if (m_pTab)
        m_pTab->leaveEvent();
    for (AweasomePushButton *button : qAsConst(m_barButtons))
        if (button && button->getMouseEntered())
            button->leaveEvent();
}

// The Qt leave override forwards only to the ribbon before the base handling, leaving the bar
// buttons alone.
void CVirerezuz::leaveEvent(QEvent *event)
{
    if (m_pTab)
        m_pTab->leaveEvent();
    QWidget::leaveEvent(event);
}
