/*
 * Sets up the statistics panel's view and timer, and drives recomputation. updateStat has the
 * model recompute; a zero-interval single-shot timer then runs the pending script data sets one
 * per event-loop turn through runNextScript, repainting after each.
 */
#include "cstats.h"

#include "cstatsdlg.h"
#include "dialoghostwindow.h"

#include <QGraphicsScene>
#include <QTimer>

CStats::CStats(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : StatisticsPanel(parent)
    , m_model(data, settings)
    , m_scriptTimer(new QTimer(this))
{
    // Single shot at 0 ms: each start queues exactly one run for the next turn of the event loop.
    m_scriptTimer->setSingleShot(true);
    m_scriptTimer->setInterval(0);
    connect(m_scriptTimer, &QTimer::timeout, this, &CStats::runNextScript);
    setScene(new QGraphicsScene(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CStats::~CStats() = default;

void CStats::clear()
{
    scene()->clear();
}

void CStats::runManager(QWidget *parent, const QPoint &)
{
    CStatsDlgWin window(dataFile(), appSettings(), this, parent);
    // Over the window it is opened from, as other dialogs are placed.
    DialogHostWindow::centreOverOwner(&window, window.size());
    window.exec();
}

void CStats::updateStat()
{
    // Set before the early return, so a hidden panel, or one without data or settings, stays blank
    // until a later update or clearBusy.
    m_busy = true;
    if (!dataFile() || !isVisible() || m_model.settings().isEmpty())
        return;
    m_model.update(positions, true);
    m_busy = false;
    update();
    // The chosen subset is used for this update only.
    positions.clear();
    if (m_model.hasPendingScripts())
        m_scriptTimer->start();
}

void CStats::runNextScript()
{
    if (!m_model.hasPendingScripts())
        return;
    m_model.runPendingScript();
    update();
    if (m_model.hasPendingScripts())
        m_scriptTimer->start();
}
