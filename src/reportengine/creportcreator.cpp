/*
 * Builds the report and card designer: a host window that keeps one CReportCreator filling it, and
 * the CReportCreator widget itself. That widget lays out a splitter with page and block lists on
 * the left, the page editor with its toolbar and Save and Close buttons in the middle, and the
 * field tree and properties panel on the right. The constructor creates the widgets, connects
 * their signals to the editor and to its own handlers, styles and places the window, then sets
 * button states. OnUpdateWidgetGeometry positions children by hand whenever a panel reports a size
 * change. updateStates enables buttons from the current selection and page count.
 */
#include "creportcreator.h"

#include "appwindowhooks.h"
#include "aweasometreewidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ciconlist.h"
#include "cilitem.h"
#include "cpropertieswidget.h"
#include "crepage.h"
#include "creportpe.h"
#include "creportpepages.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVariant>

namespace {

constexpr int designerWidth = 1000;
constexpr int designerHeight = 640;

} // namespace

CReportCreatorWin::CReportCreatorWin(CDataFile *df, CAppSettings *settings, QWidget *parent,
                                     int mode)
    : DialogHostWindow(parent)
{
    // The creator is parented to this window, and resizeEvent keeps it at the window's full size.
    m_pReportCreator = new CReportCreator(df, settings, this, mode);
}

void CReportCreatorWin::resizeEvent(QResizeEvent *event)
{
    DialogHostWindow::resizeEvent(event);
    if (m_pReportCreator)
        m_pReportCreator->resize(size());
}

void CReportCreatorWin::closeEvent(QCloseEvent *event)
{
    // The title bar's close button: the same question as Close.
    if (m_pReportCreator && isVisible() && !m_pReportCreator->m_closing)
        m_pReportCreator->askToSaveChanges();
    DialogHostWindow::closeEvent(event);
}

CReportCreator::CReportCreator(CDataFile *df, CAppSettings *settings, QWidget *parent, int mode)
    : QWidget(parent)
    , m_mode(mode == CardMode ? CardMode : ReportMode)
    , m_dataFile(df)
    , m_settings(settings)
{
    // The parent becomes a dialog with maximise and close buttons.
    if (parent)
        parent->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint
                               | Qt::WindowCloseButtonHint);
    // The panels come first because the buttons, editor, tree and lists are created inside them.
    buildPanels();

    m_pSaveButton = new QPushButton(tr_("Save"), m_pMiddlePanel);
    m_pCloseButton = new QPushButton(tr_("Close"), m_pMiddlePanel);
    for (QPushButton *b : { m_pSaveButton, m_pCloseButton }) {
        b->resize(80, 20);
        b->setProperty("theUpperCase", true);
    }
    m_pReportPE = new CReportPE(df, settings, m_pMiddlePanel);
    m_pReportPE->resize(550, 500);
    m_pProperties_ = new CPropertiesWidget(df, settings, m_pRightPanel);
    buildToolbar();

    m_pFieldTree
        = new AweasomeTreeWidget(settings, QStringLiteral("CReportCreator"), m_pRightPanel);
    m_pFieldTree->header()->hide();
    m_pFieldTree->resize(150, 500);
    m_pFieldTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pFieldTree->setColumnCount(1);
    m_pFieldTree->setDragEnabled(true);
    m_pFieldTree->setDropIndicatorShown(true);
    buildFieldTree();

    // The pages widget must exist before connectAll, which connects its buttons and lists.
    m_pPages = new CReportPEPages(df, settings, m_pLeftPanel);
    connectAll();
    styleWidgets();
    placeWindow();

    // The labels are created after connectAll and placeWindow, so OnUpdateWidgetGeometry, which is
    // already connected by then, checks them for null.
    m_pFieldsLabel = new QLabel(tr_("Fields:"), m_pRightPanel);
    m_pPropertiesLabel = new QLabel(tr_("Properties"), m_pRightPanel);
    for (QLabel *label : { m_pFieldsLabel, m_pPropertiesLabel }) {
        label->resize(150, 20);
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(label, DlgEditor, WtLabel);
        label->setProperty("labelsList_", true);
        // The appended rule colours these labels black on top of the style sheet the style gave
        // them.
        label->setStyleSheet(label->styleSheet()
                             + QStringLiteral(" QLabel[labelsList_=true] { color: black; }"));
    }
    updateStates();
    OnUpdateWidgetGeometry();
}

void CReportCreator::buildPanels()
{
    m_pSplitter = new QSplitter(this);
    m_pSplitter->move(5, 10);
    QList<int> sizes;
    // In card mode the left panel stays out of the splitter and hidden, but it still exists so the
    // pages widget and the geometry code have a parent. The splitter then holds two panels and
    // takes two sizes.
    if (m_mode == ReportMode) {
        m_pLeftPanel = new CReportCreatorW1(m_pSplitter);
        m_pSplitter->addWidget(m_pLeftPanel);
        sizes = { 100, 700, 200 };
    } else {
        m_pLeftPanel = new CReportCreatorW1(this);
        m_pLeftPanel->hide();
        sizes = { 700, 200 };
    }
    m_pMiddlePanel = new CReportCreatorW2(m_pSplitter);
    m_pRightPanel = new CReportCreatorW3(m_pSplitter);
    m_pSplitter->addWidget(m_pMiddlePanel);
    m_pSplitter->addWidget(m_pRightPanel);
    // The left panel is fixed at 100 pixels, the right panel ranges from 100 to 300, and the
    // middle panel is at least 300.
    m_pLeftPanel->setMinimumWidth(100);
    m_pLeftPanel->setMaximumWidth(100);
    m_pMiddlePanel->setMinimumWidth(300);
    m_pRightPanel->setMinimumWidth(100);
    m_pRightPanel->setMaximumWidth(300);
    m_pSplitter->setSizes(sizes);
}

QPushButton *CReportCreator::toolButton(const char *icon, const QString &tooltip)
{
    auto *button = new QPushButton(QString(), m_pMiddlePanel);
    button->resize(35, 26);
    const QString folder = m_settings ? m_settings->imagesPath : QString();
    QPixmap picture;
    // A picture that fails to load leaves the button without an icon, with only its tooltip.
    if (picture.load(folder + QString::fromLatin1(icon))) {
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(20, 20));
    }
    button->setToolTip(tooltip);
    return button;
}

void CReportCreator::buildToolbar()
{
    m_pZoomNormal = toolButton("bzoomn.png", QStringLiteral("100%"));
    m_pZoomIn = toolButton("bzoomi.png", tr_("Zoom In"));
    m_pZoomOut = toolButton("bzoomo.png", tr_("Zoom Out"));
    m_pGrid = toolButton("bgrid.png", tr_("Show Grid"));
    m_pSnap = toolButton("bsnap.png", tr_("Snap to Grid"));
    m_pBoundaries = toolButton("bbound.png", tr_("Boundaries"));
    m_pProperties = toolButton(
        "bprops.png", m_mode == ReportMode ? tr_("Report Properties") : tr_("Card Properties"));
    m_pDelete = toolButton("bdelete.png", tr_("Delete"));
    m_pBringFront = toolButton("bbringfront.png", tr_("Bring to Front"));
    m_pSendBack = toolButton("bbringback.png", tr_("Send to Back"));
}

void CReportCreator::connectAll()
{
    if (m_mode == ReportMode)
        connect(m_pLeftPanel, &CReportCreatorW1::updateWidgetGeometry, this,
                &CReportCreator::OnUpdateWidgetGeometry);
    // Size changes in each panel re-lay out the child widgets; the left panel's signal is
    // connected only in report mode.
    connect(m_pMiddlePanel, &CReportCreatorW2::updateWidgetGeometry, this,
            &CReportCreator::OnUpdateWidgetGeometry);
    connect(m_pRightPanel, &CReportCreatorW3::updateWidgetGeometry, this,
            &CReportCreator::OnUpdateWidgetGeometry);
    connect(m_pSaveButton, &QPushButton::clicked, this, &CReportCreator::OnOk);
    connect(m_pCloseButton, &QPushButton::clicked, this, &CReportCreator::OnCancel);
    connect(m_pReportPE, &CReportPE::itemDropped, this, &CReportCreator::OnAddField);
    connect(m_pReportPE, &CReportPE::selectionChanged, this,
            &CReportCreator::OnPageSelectionChanged);
    connect(m_pProperties_, &CPropertiesWidget::dataChanged, this,
            &CReportCreator::OnPropertyChanged);

    CReportPE *pe = m_pReportPE;
    connect(m_pZoomNormal, &QPushButton::clicked, pe, &CReportPE::OnZoomNormal);
    connect(m_pZoomIn, &QPushButton::clicked, pe, &CReportPE::OnZoomIn);
    connect(m_pZoomOut, &QPushButton::clicked, pe, &CReportPE::OnZoomOut);
    connect(m_pGrid, &QPushButton::clicked, pe, &CReportPE::OnGrid);
    connect(m_pSnap, &QPushButton::clicked, pe, &CReportPE::OnSnap);
    connect(m_pBoundaries, &QPushButton::clicked, pe, &CReportPE::OnBoundaries);
    connect(m_pProperties, &QPushButton::clicked, this, &CReportCreator::OnProperties);
    connect(m_pDelete, &QPushButton::clicked, this, &CReportCreator::OnDelete);
    connect(m_pBringFront, &QPushButton::clicked, pe, &CReportPE::moveToFrontSelItems);
    connect(m_pSendBack, &QPushButton::clicked, pe, &CReportPE::moveToBackSelItems);

    // Block and page buttons and list selections go through the creator, while the zoom, grid,
    // snap, boundaries and ordering buttons go straight to the editor.
    connect(m_pPages->m_pAddBlock, &QPushButton::clicked, this, &CReportCreator::OnAddBlock);
    connect(m_pPages->m_pDelBlock, &QPushButton::clicked, this, &CReportCreator::OnDelBlock);
    connect(m_pPages->m_pBlockProp, &QPushButton::clicked, this, &CReportCreator::OnBlockProp);
    connect(m_pPages->m_pAddPage, &QPushButton::clicked, this, &CReportCreator::OnAddPage);
    connect(m_pPages->m_pDelPage, &QPushButton::clicked, this, &CReportCreator::OnDelPage);
    connect(m_pPages->m_pPageProp, &QPushButton::clicked, this, &CReportCreator::OnPageProp);
    CIconList *pages = m_pPages->m_pPagesList;
    CIconList *blocks = m_pPages->m_pBlocksList;
    connect(pages, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(pages, &CIconList::signalItemDrop, this, &CReportCreator::OnListDrop);
    connect(blocks, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(blocks, &CIconList::itemDropped, this, &CReportCreator::OnBlockItemDropped);
    connect(blocks, &CIconList::signalItemDrop, this, &CReportCreator::OnBlockDrop);
}

void CReportCreator::styleWidgets()
{
    // Styling needs settings with a style; without one the widgets keep their default look.
    if (!m_settings || !m_settings->style)
        return;
    const CAppStyle *style = m_settings->style;
    style->setWidgetStyle(this, DlgEditor, WtContent);
    style->setWidgetStyle(m_pSaveButton, DlgEditor, WtAcceptButton);
    style->setWidgetStyle(m_pCloseButton, DlgEditor, WtRejectButton);
    style->setWidgetStyle(m_pSplitter, DlgEditor, WtMainSplitter);
    style->setWidgetStyle(m_pFieldTree, DlgEditor, WtTree);
    style->setWidgetStyle(m_pReportPE, DlgEditor, WtEditorList);
    style->setWidgetStyle(m_pProperties_, DlgEditor, WtContainer);
    for (QPushButton *b : { m_pZoomNormal, m_pZoomIn, m_pZoomOut, m_pGrid, m_pSnap, m_pBoundaries,
                            m_pProperties, m_pDelete, m_pBringFront, m_pSendBack })
        style->setWidgetStyle(b, DlgEditor, WtButton);
    for (QScrollBar *bar : { m_pReportPE->horizontalScrollBar(), m_pReportPE->verticalScrollBar() })
        ScrollArea::setScrollBarStylesheet(bar, m_settings, QStringLiteral("CReportCreator"));
}

void CReportCreator::placeWindow()
{
    QWidget *host = parentWidget();
    setWindowTitle(m_mode == CardMode ? tr_("Cards Creator") : tr_("Report Creator"));
    // Without a host only the widget is sized. With one, the host gets the title, a minimum of
    // 800x500, the designer size, centring over its owner and a screen-boundary check.
    if (!host) {
        resize(designerWidth, designerHeight);
        return;
    }
    host->setWindowTitle(windowTitle());
    host->setMinimumSize(800, 500);
    host->resize(designerWidth, designerHeight);
    resize(designerWidth, designerHeight);
    DialogHostWindow::centreOverOwner(host, QSize(designerWidth, designerHeight));
    ASCheckScreenBoundary(host);
}

void CReportCreator::init()
{
    // After the pages list is rebuilt, the editor's current page is selected in both the page list
    // and the block list.
    updatePagesList();
    if (m_pReportPE->currentPage) {
        m_pPages->m_pPagesList->setCurrentItemByPData(m_pReportPE->currentPage, true);
        m_pPages->m_pBlocksList->setCurrentItemByPData(m_pReportPE->currentPage, true);
    }
    updateStates();
}

void CReportCreator::updateStates()
{
    QList<CREPageItem *> selected;
    if (m_pReportPE->currentPage)
        m_pReportPE->currentPage->getSelected(selected, false);
    // The delete and ordering buttons need a selected item on the current page. Deleting a page
    // needs a selected page tile and more than one page in the first page group.
    const bool any = !selected.isEmpty();
    m_pDelete->setEnabled(any);
    m_pBringFront->setEnabled(any);
    m_pSendBack->setEnabled(any);
    const bool pageTile = m_pPages->m_pPagesList->getSelectedItem() != nullptr;
    const bool blockTile = m_pPages->m_pBlocksList->getSelectedItem() != nullptr;
    const int pages = m_pReportPE->pageGroups.isEmpty() ? 0 : m_pReportPE->pageGroups[0]->size();
    m_pPages->m_pDelPage->setEnabled(pageTile && pages > 1);
    m_pPages->m_pPageProp->setEnabled(pageTile);
    m_pPages->m_pDelBlock->setEnabled(blockTile);
    m_pPages->m_pBlockProp->setEnabled(blockTile);
}

void CReportCreator::OnDelete()
{
    m_pReportPE->deleteSelectedItems();
}

void CReportCreator::OnUpdateWidgetGeometry()
{
    m_pPages->setGeometry(0, 0, m_pLeftPanel->width(), m_pLeftPanel->height());

    const int w = m_pMiddlePanel->width();
    const int h = m_pMiddlePanel->height();
    // The editor sits under the 30-pixel toolbar row and leaves 45 pixels below for the buttons
    // placed at h - 30.
    m_pReportPE->setGeometry(0, 30, w, h - 75);
    const QList<QPair<QPushButton *, int>> toolbar { { m_pZoomNormal, 0 },   { m_pZoomIn, 45 },
                                                     { m_pZoomOut, 85 },     { m_pGrid, 165 },
                                                     { m_pSnap, 205 },       { m_pBoundaries, 245 },
                                                     { m_pProperties, 325 }, { m_pDelete, 365 },
                                                     { m_pBringFront, 445 }, { m_pSendBack, 485 } };
    for (const auto &entry : toolbar)
        entry.first->move(entry.second, 0);
    // Save and Close sit on either side of the middle, 20 pixels apart for 80-pixel buttons; e.g.
    // w=510 puts Close at x=160 and Save at x=260.
    m_pSaveButton->move((w - 10) / 2 + 10, h - 30);
    m_pCloseButton->move((w - 10) / 2 - 90, h - 30);

    const int rw = m_pRightPanel->width();
    const int rh = m_pRightPanel->height();
    // The properties panel gets an eighth of the height plus 85, and the tree takes the rest. E.g.
    // rh=800 gives p=185 and k=615, so the tree spans y 20-580, its label sits at 580 and the
    // properties panel at 600-785.
    const int p = rh / 8 + 85;
    const int k = rh - p;
    if (m_pFieldsLabel)
        m_pFieldsLabel->move(0, 0);
    m_pFieldTree->setGeometry(0, 20, rw, k - 55);
    if (m_pPropertiesLabel)
        m_pPropertiesLabel->move(0, k - 35);
    m_pProperties_->setGeometry(0, k - 15, rw, p);
}

void CReportCreator::keyPressEvent(QKeyEvent *event)
{
    // Holding Shift turns off dragging from the field tree until Shift is released; Alt is tracked
    // in m_altDown.
    if (event->key() == Qt::Key_Shift)
        m_pFieldTree->setDragEnabled(false);
    else if (event->key() == Qt::Key_Alt)
        m_altDown = true;
}

void CReportCreator::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_pFieldTree->setDragEnabled(true);
    else if (event->key() == Qt::Key_Alt)
        m_altDown = false;
}

void CReportCreator::paintEvent(QPaintEvent *)
{
    // Without a style nothing is painted.
    if (!m_settings || !m_settings->style)
        return;
    QPainter painter(this);
    m_settings->style->drawMainDlg(painter, this, DlgEditor, true);
}

void CReportCreator::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // The splitter, placed at (5, 10), keeps a 5-pixel margin left and right and a 10-pixel margin
    // at the top.
    m_pSplitter->resize(width() - 10, height() - 10);
}
