#pragma once

#include <QList>
#include <QStringList>
#include <QGraphicsView>

#include <functional>

class CAppSettings;
class CDataFile;

// What the item preview needs of the statistics panel that it shows in its
// statistics mode: the panel's settings, their choice, the positions the
// counters cover, reloading, the value cache, recomputing, saving and the
// statistics manager window. The statistics library supplies the real panel
// through setStatisticsPanelFactory; until then the pane holds an empty one.
// The panel is a graphics view that paints on its viewport; the pane sizes
// its height and scrolls it, the panel sets its own width.
class StatisticsPanel : public QGraphicsView
{
    Q_OBJECT

public:
    explicit StatisticsPanel(QWidget *parent = nullptr)
        : QGraphicsView(parent)
    {
    }

    // The names of the statistics settings, in order.
    virtual QStringList settingNames() const = 0;
    virtual int currentSetting() const = 0;
    virtual void setCurrentSetting(int index) = 0;
    virtual void loadItemsDiagram() = 0;
    virtual void clearCache(bool all) = 0;
    virtual void updateStat() = 0;
    // Lets the panel paint again once a database is open and its settings
    // are read (the panel paints nothing until then).
    virtual void clearBusy() = 0;
    virtual void saveItemsDiagram() = 0;
    // Runs the "Statistic Manager" window on this panel modally at pos.
    virtual void runManager(QWidget *parent, const QPoint &pos) = 0;

    // Record positions the counters cover; empty: all records.
    QList<int> positions;
};

// A panel with no settings that draws nothing.
class EmptyStatisticsPanel : public StatisticsPanel
{
    Q_OBJECT

public:
    using StatisticsPanel::StatisticsPanel;
    QStringList settingNames() const override { return {}; }
    int currentSetting() const override { return 0; }
    void setCurrentSetting(int) override { }
    void loadItemsDiagram() override { }
    void clearCache(bool) override { }
    void updateStat() override { }
    void clearBusy() override { }
    void saveItemsDiagram() override { }
    void runManager(QWidget *, const QPoint &) override { }
};

using StatisticsPanelFactory
    = std::function<StatisticsPanel *(CDataFile *, CAppSettings *, QWidget *parent)>;
// The factory of the panels that new preview panes make; an empty one
// gives EmptyStatisticsPanel.
void setStatisticsPanelFactory(StatisticsPanelFactory factory);
// Whether a factory is set.
bool hasStatisticsPanelFactory();
StatisticsPanel *makeStatisticsPanel(CDataFile *data, CAppSettings *settings, QWidget *parent);
