/*
 * Sets up the report canvas, resets and frees the document it shows, and maps page units to
 * viewport pixels. The view is the page scaled by zoom and surrounded by a margin, centred when
 * smaller than the viewport and scrolled otherwise; calcDocViewTranslate and updateView compute
 * that outer size the same way and must stay in step.
 */
#include "creportpe.h"

#include "cappsettings.h"
#include "crepage.h"
#include "statictranslate.h"

#include <QScrollBar>
#include <QtMath>

CReportPE::CReportPE(CDataFile *df, CAppSettings *appSettings, QWidget *parent)
    : QAbstractScrollArea(parent)
    , dataFile(df)
    , settings(appSettings)
{
    drawMode.boundaries = true;
    drawMode.dataFile = df;
    drawStyle.copyFrom(appSettings ? appSettings->style : nullptr);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MouseTracking);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    margin = 10;
    zoom = 0.6;
    // A single-shot timer connected to update, so several restarts before it fires give one
    // repaint.
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    // newReport sets the zoom to 0.75, overriding the value above.
    newReport();
}

CReportPE::~CReportPE()
{
    clear();
}

void CReportPE::newReport()
{
    clear();
    // Serials restart with each new document, so they are unique only within it.
    m_nextBlockSerial = 1;
    auto *page = new CREPage(&drawStyle, dataFile);
    currentPage = page;
    pageGroups.append(new QList<CREPage *> { page });
    reportName = StaticTranslate::t(QStringLiteral("New report"));
    fileName = QStringLiteral("untitled.knr");
    page->name = StaticTranslate::t(QStringLiteral("Untitled"));
    showGrid = 1;
    snap = 1;
    drawMode.boundaries = true;
    gridStepX = 10;
    gridStepY = 10;
    zoom = 0.75;
    updateView();
}

void CReportPE::clear()
{
    // Nothing of the canvas may reach the freed items.
    m_fades.clear();
    m_activeItem = nullptr;
    m_dragMode = DragNone;
    currentPage = nullptr;
    // Each group list is freed after the pages in it.
    for (QList<CREPage *> *group : qAsConst(pageGroups)) {
        qDeleteAll(*group);
        delete group;
    }
    pageGroups.clear();
    qDeleteAll(blocks);
    blocks.clear();
}

void CReportPE::registerBlock(CREPage *block)
{
    // Post-increment: the first block registered gets 1.
    if (block)
        block->blockSerial = m_nextBlockSerial++;
}

QPointF CReportPE::calcDocViewTranslate() const
{
    const double w = currentPage ? currentPage->width : 0;
    const double h = currentPage ? currentPage->height : 0;
    const int outerW = qRound(w * zoom + 2 * margin);
    const int outerH = qRound(h * zoom + 2 * margin);
    // Example: a page 840 wide at zoom 0.75 with margin 10 is 650 pixels wide; in an 850-pixel
    // viewport ox is 100 and the page origin lands at x 110. When the page is wider than the
    // viewport, ox is 0 and the scroll bar value shifts it.
    const int ox = qMax(0, (viewport()->width() - outerW) / 2);
    const int oy = qMax(0, (viewport()->height() - outerH) / 2);
    return QPointF(margin - horizontalScrollBar()->value() + ox,
                   margin - verticalScrollBar()->value() + oy);
}

QTransform CReportPE::calcDocViewTransform() const
{
    const QPointF origin = calcDocViewTranslate();
    QTransform t;
    // Translating before scaling keeps the margin and centring offset in pixels, unaffected by the
    // zoom.
    t.translate(origin.x(), origin.y());
    t.scale(zoom, zoom);
    return t;
}

void CReportPE::updateView()
{
    const double w = currentPage ? currentPage->width : 0;
    const double h = currentPage ? currentPage->height : 0;
    const int outerW = qRound(w * zoom + 2 * margin);
    const int outerH = qRound(h * zoom + 2 * margin);
    const QSize vp = viewport()->size();
    // The range covers only the part that does not fit, and is 0 when the page fits.
    horizontalScrollBar()->setRange(0, qMax(0, outerW - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width() / 2);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setRange(0, qMax(0, outerH - vp.height()));
    verticalScrollBar()->setPageStep(vp.height() / 2);
    verticalScrollBar()->setSingleStep(8);
    drawMode.gridX = showGrid == 1 ? 2 * gridStepX : 0;
    drawMode.gridY = showGrid == 1 ? 2 * gridStepY : 0;
    viewport()->update();
}
