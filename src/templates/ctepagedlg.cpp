/*
 * Builds the page properties dialog: a title edit and an icon list above Cancel and OK buttons,
 * styled through the application style when settings carry one. The constructor also shapes the
 * host window it is placed in (title, flags, fixed size and position), so it must be created with
 * that window as its parent. OK and Cancel only set result and close the host; the caller reads
 * the edits afterwards. An empty title keeps the dialog open and flashes the edit instead.
 */
#include "ctepagedlg.h"

#include "appwindowhooks.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "eventwaits.h"
#include "statictranslate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// The content and the host window are both fixed at this size; the child controls are placed by
// resizeEvent in absolute pixels that fit it.
constexpr int kPageContentWidth = 250;
constexpr int kPageContentHeight = 235;

} // namespace

CTEPageDlg::CTEPageDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    const QString className = QStringLiteral("CTEPageDlg");
    m_pOkButton = new QPushButton(tr_("Ok"), this);
    m_pOkButton->resize(80, 20);
    m_pCancelButton = new QPushButton(tr_("Cancel"), this);
    m_pCancelButton->resize(80, 20);
    m_pTitleEdit = new QLineEdit(this);
    m_pTitleEdit->resize(230, 28);
    m_pTitleLabel = new QLabel(tr_("Title") + QLatin1Char(':'), this);
    m_pTitleLabel->resize(140, 20);
    m_pIconLabel = new QLabel(tr_("Icon") + QLatin1Char(':'), this);
    m_pIconLabel->resize(140, 20);
    m_pIconList = new AweasomeListWidget(settings, className, this);
    m_pIconList->setObjectName(className);
    m_pIconList->resize(230, 100);
    // Icons are shown at 64 by 64, laid out top to bottom, cannot be dragged around and only one
    // can be chosen.
    m_pIconList->setViewMode(QListView::IconMode);
    m_pIconList->setIconSize(QSize(64, 64));
    m_pIconList->setFlow(QListView::TopToBottom);
    m_pIconList->setMovement(QListView::Static);
    m_pIconList->setSelectionMode(QAbstractItemView::SingleSelection);

    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgEditor, WtContent);
        style->setWidgetStyle(m_pOkButton, DlgEditor, WtAcceptButton);
        style->setWidgetStyle(m_pCancelButton, DlgEditor, WtRejectButton);
        style->setWidgetStyle(m_pTitleEdit, DlgEditor, WtLineEdit);
        style->setWidgetStyle(m_pTitleLabel, DlgEditor, WtLabel);
        style->setWidgetStyle(m_pIconLabel, DlgEditor, WtLabel);
        style->setWidgetStyle(m_pIconList, DlgEditor, WtPanelList);
    }
    connect(m_pOkButton, &QPushButton::clicked, this, &CTEPageDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CTEPageDlg::OnCancel);

    // Without a host widget the content is only sized; no window title, flags or position are set.
    resize(kPageContentWidth, kPageContentHeight);
    QWidget *host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(tr_("Edit"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    host->resize(kPageContentWidth, kPageContentHeight);
    host->setFixedSize(kPageContentWidth, kPageContentHeight);
    // Centred over the caller's own parent, else on the screen.
    QRect area;
    // The area is the geometry of the host's parent's parent when both exist, else the primary
    // screen. For an area at (100, 50) of 800 by 600 the host moves to (375, 232); with neither a
    // parent nor a screen the empty area gives (0, 0) after the qMax clamps.
    if (QWidget *caller = host->parentWidget(); caller && caller->parentWidget())
        area = caller->parentWidget()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    host->move(qMax(0, area.x() + (area.width() - kPageContentWidth) / 2),
               qMax(0, area.y() + (area.height() - kPageContentHeight) / 2));
}

void CTEPageDlg::OnOk()
{
    // Any title that is not empty is accepted, including one of only spaces.
    if (!m_pTitleEdit->text().isEmpty()) {
        result = 0;
        if (QWidget *host = parentWidget())
            host->close();
        return;
    }
    const QString own = m_pTitleEdit->styleSheet();
    // The red border is appended to the edit's own style sheet, so restoring own brings back its
    // styling unchanged.
    const QString red = own + QStringLiteral(" QLineEdit { border: 1 solid red;}");
    m_pTitleEdit->setStyleSheet(red);
    QApplication::beep();
    // Seven steps, each waiting flashStepMs through serveEventsFor, alternate the sheet: even
    // steps restore it and odd steps make it red again, so the flash ends on the edit's own sheet
    // after 350 ms at the default step.
    for (int step = 0; step < 7; ++step) {
        serveEventsFor(flashStepMs);
        m_pTitleEdit->setStyleSheet(step % 2 == 0 ? own : red);
    }
    m_pTitleEdit->setFocus(Qt::OtherFocusReason);
}

void CTEPageDlg::OnCancel()
{
    // Cancel always leaves result at -1, even after an earlier successful OK.
    result = -1;
    if (QWidget *host = parentWidget())
        host->close();
}

void CTEPageDlg::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Without a style only the plain widget background is painted.
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CTEPageDlg::resizeEvent(QResizeEvent *event)
{
    // Button placement is relative to the centre and bottom: for 250 by 235, Cancel sits at (35,
    // 205) and OK at (135, 205); the label, edit and list keep fixed places.
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    m_pOkButton->move(w / 2 + 10, h - 30);
    m_pCancelButton->move(w / 2 - 90, h - 30);
    m_pTitleLabel->move(10, 10);
    m_pTitleEdit->move(10, 30);
    m_pIconLabel->move(10, 60);
    m_pIconList->move(10, 80);
    QWidget::resizeEvent(event);
}
