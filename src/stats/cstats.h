#pragma once

#include "statisticspanel.h"
#include "statsettings.h"
#include "statsmodel.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QString>
#include <QStringList>

class CAppSettings;
class CDataFile;
class QPainter;
class QTimer;

// The statistics panel of the item preview. It paints the results of its
// StatsModel, which holds the database's statistics settings, counts and
// computes the current setting's data sets over all items or a chosen subset
// (positions) and keeps the costly values in a cache; the panel's own
// operations forward to it.
class CStats : public StatisticsPanel
{
    Q_OBJECT

public:
    using listValDiag = StatsModel::listValDiag;

    static constexpr int largeDatabaseRecords = StatsModel::largeDatabaseRecords;
    static constexpr int pieGroups = StatsModel::pieGroups;

    CStats(CDataFile *data, CAppSettings *settings, QWidget *parent = nullptr);
    ~CStats() override;

    // What the panel shows and computes.
    StatsModel &model() { return m_model; }
    const StatsModel &model() const { return m_model; }

    // The preview's panel interface.
    QStringList settingNames() const override { return m_model.settingNames(); }
    int currentSetting() const override { return m_model.currentSetting(); }
    void setCurrentSetting(int index) override { m_model.setCurrentSetting(index); }
    void loadItemsDiagram() override { m_model.loadItemsDiagram(); }
    void clearCache(bool all) override { m_model.clearCache(all); }
    // Recomputes the model while the panel is visible and has settings;
    // paints nothing meanwhile. Script data sets run afterwards, one per
    // turn of the event loop, each painted when it is done, so the window
    // keeps answering between them.
    void updateStat() override;
    void saveItemsDiagram() override { m_model.saveItemsDiagram(); }
    void runManager(QWidget *parent, const QPoint &pos) override;
    void clearBusy() override { m_busy = false; }
    // True while there is nothing to paint: from construction until the
    // first settings are read, and while an update runs.
    bool isBusy() const { return m_busy; }

    // Appends an empty setting and makes index the current one.
    void addNewSetting(const QString &name, int index) { m_model.addNewSetting(name, index); }
    // Empties the graphics scene (the panel draws no scene items).
    void clear();

    // The value of one data set, from the cache or computed.
    void calcCache(itemStats *item, listValDiag *result, bool textIfNotConvertible)
    {
        m_model.calcCache(item, result, textIfNotConvertible);
    }
    void calcDiagram(const QString &groupField, const QString &quantityField, QList<itemSet> *items,
                     double &total, double &maximum)
    {
        m_model.calcDiagram(groupField, quantityField, items, total, maximum);
    }
    void calcProduction(const QString &sourceField, const QString &quantityField, double &value,
                        bool average)
    {
        m_model.calcProduction(sourceField, quantityField, value, average);
    }
    void groupItemsCircle(listValDiag &result, int n) const { m_model.groupItemsCircle(result, n); }

    // The column painters: a flat column, and one with depth, at (x, y) of
    // height h and width w in colour table entry c.
    void draw2DColumn(QPainter *p, int x, int y, int c, int h, int w);
    void draw3DColumn(QPainter *p, int x, int y, int c, int h, int w);
    // Text turned to read upwards, in the strip from x to x + t whose foot
    // is at y, l long.
    void drawRotateRightText(QPainter *p, int x, int y, int l, int t, QString &text, int flags);
    // The width of all column slots at the last paint, unscaled.
    int contentWidth() const { return m_contentWidth; }
    // The colour of pie slice i, drawn the first time it is needed.
    QColor sliceColor(int i);

    CDataFile *dataFile() const { return m_model.dataFile(); }
    CAppSettings *appSettings() const { return m_model.appSettings(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void runNextScript();
    double textScale() const;
    void drawSingleValue(QPainter *p, const listValDiag &r, int left);
    void drawPie(QPainter *p, const listValDiag &r, int left, const QString &title);
    void drawLineOrBars(QPainter *p, const listValDiag &r, int left, const QString &title);

    StatsModel m_model;
    QTimer *m_scriptTimer;
    bool m_busy = true;
    // Of the paint that runs: the panel's half height and Y0.
    int m_cy = 0;
    int m_y0 = 0;
    int m_contentWidth = 15;
    QLinearGradient m_lineGradient;
    QList<QColor> m_sliceColors;
};
