#include "cstats.h"

#include "cstatsdlg.h"

#include <QGraphicsScene>

CStats::CStats(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : StatisticsPanel(parent)
    , m_model(data, settings)
{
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

void CStats::runManager(QWidget *parent, const QPoint &pos)
{
    CStatsDlgWin window(dataFile(), appSettings(), this, parent);
    window.move(pos);
    window.exec();
}

void CStats::updateStat()
{
    m_busy = true;
    if (!dataFile() || !isVisible() || m_model.settings().isEmpty())
        return;
    m_model.update(positions);
    m_busy = false;
    update();
    positions.clear();
}
