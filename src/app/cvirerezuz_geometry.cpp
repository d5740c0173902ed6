// Window geometry kept between runs, quitting, the content holder, the left
// bar's bottom buttons and the zoom label.

#include "cvirerezuz.h"

#include "applog.h"
#include "appwindowhooks.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "cstatuswidget.h"
#include "cstoragesettings.h"
#include "dialogprompts.h"
#include "emptyspace.h"
#include "pixlabel.h"
#include "statictranslate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QWindow>

CVirerezuz::~CVirerezuz()
{
    // Geometry is saved before the data file and storage settings are deleted, and each pointer is
    // nulled right after its delete.
    saveWindowGeometry();
    // The prompts go with this object; nothing may reach them afterwards.
    m_pSettings->setPrompts(nullptr);
    delete m_pDataFile;
    m_pDataFile = nullptr;
    delete m_pStorageSettings;
    m_pStorageSettings = nullptr;
}

void CVirerezuz::saveWindowGeometry()
{
    const QWidget *window = parentWidget();
    if (!window)
        return;
    // A maximized window stores -5 and a full-screen one stores -7 in windowWidth in place of its
    // width; height and position are stored in every case.
    if (window->isMaximized())
        m_pSettings->windowWidth = -5;
    else if (window->isFullScreen())
        m_pSettings->windowWidth = -7;
    else
        m_pSettings->windowWidth = window->width();
    m_pSettings->windowHeight = window->height();
    m_pSettings->windowX = window->x();
    m_pSettings->windowY = window->y();
    // The first two panes of each splitter: category tree | right side,
    // then record list | preview.
    const QSplitter *splitters[] = { leftPanelSplitter(), rightPanelSplitter() };
    // splitterSizes is filled as left pane 0, left pane 1, right pane 0, right pane 1: k = 0
    // writes indices 0 and 1, and k = 1 writes 2 and 3. A missing splitter, or one with fewer than
    // two panes, leaves its two entries unchanged.
    for (int k = 0; k < 2; ++k) {
        const QList<int> sizes = splitters[k] ? splitters[k]->sizes() : QList<int>();
        if (sizes.size() < 2)
            continue;
        m_pSettings->splitterSizes[2 * k] = sizes.at(0);
        m_pSettings->splitterSizes[2 * k + 1] = sizes.at(1);
    }
    // A failed save is only logged, and the caller goes on.
    if (!m_pSettings->saveSettings())
        qCWarning(lcApp) << "the window geometry could not be saved";
}

bool CVirerezuz::OnExit()
{
    // The question is asked only for a non-empty, modified database. Answer 0 saves, and any other
    // answer goes straight to exit. If the save fails, choice 0 quits anyway, and any other choice
    // returns false so the application keeps running with the changes.
    if (!m_pDataFile->isDocEmpty() && m_pDataFile->modified) {
        const int answer = CInfoDlgWin::showAskMessageBox(
            StaticTranslate::t(QStringLiteral("Warning")),
            StaticTranslate::t(QStringLiteral("Save changes?")), m_pSettings, this);
        // A failed save is reported, and the user may stay with the changes
        // still in memory rather than lose them.
        if (answer == 0 && !saveDocument()) {
            const int choice = CInfoDlgWin::showCustomMessageBox(
                StaticTranslate::t(QStringLiteral("Warning")),
                StaticTranslate::t(QStringLiteral("The database could not be saved.")),
                StaticTranslate::t(QStringLiteral("Quit Without Saving")), m_pSettings, this,
                StaticTranslate::t(QStringLiteral("Cancel")));
            if (choice != 0)
                return false;
        }
    }
    // Exit code 0 is requested and true returned once the changes are saved, declined or given up.
    QCoreApplication::exit(0);
    return true;
}

void CVirerezuz::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DialogsID(0), false);
    // The database's name and its modification, which change in many
    // places, reach the title here (unchanged, the title is left alone).
    if (!m_pDataFile->isDocEmpty())
        updateKnTitle();
}

void CVirerezuz::resize(QSize size)
{
    QWidget::resize(size);
}

void CVirerezuz::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEventMW(this, event);
    if (m_pItemPreview)
        m_pItemPreview->updateHtmlPreivewSizeAfter(kPreviewResizeDelayMs);
    // The bottom buttons follow two layouts. From 600 pixels up they sit at fixed offsets: for h =
    // 800, Add is at 610 (h - 190) and Add-from-web at 660 (h - 140). Below 600 they stack upward
    // from the bottom, with Add-from-web above a gap the Help button's height and Add directly
    // above Add-from-web.
    const int h = event->size().height();
    qCDebug(lcApp) << "void CVirerezuz::resizeEvent(QResizeEvent * event)  h = " << h;
    const int helpHeight = m_pHelpButton ? m_pHelpButton->height() : 0;
    const int addWebHeight = m_pAddWebButton ? m_pAddWebButton->height() : 0;
    if (m_pAddButton) {
        if (h >= 600)
            m_pAddButton->move(0, h - 190);
        else
            m_pAddButton->move(0, h - helpHeight - addWebHeight - m_pAddButton->height());
    }
    if (m_pAddWebButton) {
        if (h >= 600)
            m_pAddWebButton->move(0, h - 140);
        else
            m_pAddWebButton->move(0, h - helpHeight - addWebHeight);
    }
    // The spacers shrink with the height: h = 700 gives page 50 and file 50, h = 500 gives 20 and
    // 0, and h = 400 gives 0 and 0.
    const int pageSpacer = h >= 600 ? 50 : (h >= 451 ? 20 : 0);
    const int fileSpacer = h >= 600 ? 50 : 0;
    if (m_pPageSpacer)
        m_pPageSpacer->setHeight(pageSpacer);
    if (m_pFileSpacer)
        m_pFileSpacer->setHeight(fileSpacer);
    moveHelpUbgrade_bottomLeftButtons(h);
    // The status lines sit at the bottom left of the content area.
    if (m_pStatusWidget)
        m_pStatusWidget->move(60, h - m_pStatusWidget->height() - 10);
    QWidget::resizeEvent(event);
}

// Keeps the Help button's bottom edge 20 pixels above the given height.
void CVirerezuz::moveHelpUbgrade_bottomLeftButtons(int height)
{
    if (m_pHelpButton)
        m_pHelpButton->move(0, height - m_pHelpButton->height() - 20);
}

void CVirerezuz::setContentWidget(QWidget *page)
{
    // Every item is taken out of the content layout and its widget only hidden, not deleted, so a
    // page shown before can be passed in again; only the layout item itself is freed. A null page
    // leaves the content area empty.
    while (QLayoutItem *item = m_pContentLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->hide();
        delete item;
    }
    if (!page) {
        qCDebug(lcApp) << "CVirerezuz::addWidgetRedesignContentLayput  wgt is NULL";
        return;
    }
    m_pContentLayout->addWidget(page);
    if (!page->isVisible())
        page->show();
}

void CVirerezuz::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcApp) << "CVirerezuz::mousePressEvent";
    QWidget::mousePressEvent(event);
}

void CVirerezuz::mouseReleaseEvent(QMouseEvent *)
{
    // The screen holding the top-level window, or the workspace itself when it has no parent, is
    // stored as its index in QGuiApplication::screens(). indexOf gives -1 for a screen not in the
    // list, and without a native window the stored number is left unchanged.
    const QWidget *window = parentWidget() ? parentWidget() : this;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (const QWindow *handle = window->windowHandle())
        m_pSettings->screenNumber = screens.indexOf(handle->screen());
}

void CVirerezuz::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void CVirerezuz::showEvent(QShowEvent *) { }

void CVirerezuz::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing A or Alt clears the flag that handleItemKey sets on press, so the Alt+A chord
    // works only while both keys are held.
    if (event->key() == Qt::Key_A)
        m_bAKey = false;
    else if (event->key() == Qt::Key_Alt)
        m_bAltKey = false;
}

void updateZoomLabel(PixLabel *label, int value)
{
    // A null label is skipped. Otherwise the text comes from zoomLabelText, which is also told
    // whether the label has a setting attached.
    if (label)
        label->setText(zoomLabelText(value, label->getSetting() != nullptr));
}
