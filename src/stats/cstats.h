#pragma once

#include "statisticspanel.h"
#include "statsettings.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QString>
#include <QStringList>

class CAppSettings;
class CDataFile;
class CInterfaceScriptDB;
class QPainter;

// One labelled chart value.
struct itemSet
{
    QString label;
    double value = 0;
};

// Ordering predicates of chart values: true when a goes before b.
bool strCompareABC(const itemSet &a, const itemSet &b);
bool strCompareCBA(const itemSet &a, const itemSet &b);
bool strCompare123(const itemSet &a, const itemSet &b);
bool strCompare321(const itemSet &a, const itemSet &b);

// The statistics panel of the item preview. It holds the database's
// statistics settings, computes the counters and the current setting's data
// sets over all items or a chosen subset (positions), keeps the costly values
// in a cache, and paints the results on its viewport.
class CStats : public StatisticsPanel
{
    Q_OBJECT

public:
    // The computed result of one data set.
    struct listValDiag
    {
        int chartFlag = 0;
        int kind = 0;
        double value = 0; // single values: the bar length, 0 to 150
        QString text; // single values: the value as shown
        QString name;
        int color = 0;
        QList<itemSet> items; // charts: the groups
        int width = 0;
        double total = 0;
        double maximum = 0;
        int style = 0;
        int sorting = 0;
    };

    // Records from which clearCache(false) keeps groupings, formulas and
    // scripts.
    static constexpr int largeDatabaseRecords = 5000;
    // Groups a pie shows at scale 1, "Other" included.
    static constexpr int pieGroups = 15;

    CStats(CDataFile *data, CAppSettings *settings, QWidget *parent = nullptr);
    ~CStats() override;

    // The preview's panel interface.
    QStringList settingNames() const override;
    int currentSetting() const override { return curSetting; }
    void setCurrentSetting(int index) override { curSetting = index; }
    void loadItemsDiagram() override;
    void clearCache(bool all) override;
    void updateStat() override;
    void saveItemsDiagram() override;
    void runManager(QWidget *parent, const QPoint &pos) override;
    void clearBusy() override { busy = false; }

    // Appends an empty setting and makes index the current one.
    void addNewSetting(const QString &name, int index);
    // Empties the graphics scene (the panel draws no scene items).
    void clear();

    // The value of one data set, from the cache or computed.
    void calcCache(itemStats *item, listValDiag *result, bool textIfNotConvertible);
    // The groups of a group field, weighted by a quantity field.
    void calcDiagram(const QString &groupField, const QString &quantityField, QList<itemSet> *items,
                     double &total, double &maximum);
    // The sum of source x quantity, or with average divided by the sum of
    // the quantities.
    void calcProduction(const QString &sourceField, const QString &quantityField, double &value,
                        bool average);
    // Keeps a pie's n / scale - 1 largest groups behind one "Other" group.
    void groupItemsCircle(listValDiag &result, int n);

    // Texts and lengths of single values.
    static double barLength(double value);
    // Format 2 "h:mm:ss", 3 (value in hours) "h:mm"; a negative value gets
    // a leading "-".
    static QString timeText(double value, int format);
    QString currencyText(double value) const;
    QString valueText(double value, int kind, int outputFormat) const;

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

    CDataFile *dataFile() const { return m_data; }
    CAppSettings *appSettings() const { return m_settings; }
    CInterfaceScriptDB *scriptInterface() const { return m_script; }

    // The settings, the current one's index, the translated counter labels
    // and the data sets offered by the Statistic Manager.
    QList<statSetting> listSettings;
    int curSetting = 0;
    QStringList counterLabels;
    QList<itemStats> templateItems;

    // The results of the last update, one per data set.
    QList<listValDiag> listVal;
    // The counters of the last update, by kind 0 to 7.
    double counters[8] = {};
    // Set while there is nothing to paint: from construction until the
    // first settings are read, and while an update runs.
    bool busy = true;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct CacheEntry
    {
        QString groupField;
        QString sourceField;
        QString quantityField;
        int outputFormat = 0;
        int chartFlag = 0;
        int kind = 0;
        QString script;
        double value = 0;
        QString text;
        QList<itemSet> items;
        double total = 0;
        double maximum = 0;
    };

    // The record positions an update works on.
    QVector<int> itemsConsidered() const;
    void countItems(const QVector<int> &items);
    void computeDataSets();
    void repairGroupField(itemStats *item) const;
    double textScale() const;
    void drawSingleValue(QPainter *p, const listValDiag &r, int left);
    void drawPie(QPainter *p, const listValDiag &r, int left, const QString &title);
    void drawLineOrBars(QPainter *p, const listValDiag &r, int left, const QString &title);

    CDataFile *m_data;
    CAppSettings *m_settings;
    CInterfaceScriptDB *m_script;
    QList<CacheEntry> m_cache;
    QVector<int> m_items; // of the update that runs
    bool m_subsetRun = false;
    // Of the paint that runs: the panel's half height and Y0.
    int m_cy = 0;
    int m_y0 = 0;
    int m_contentWidth = 15;
    QLinearGradient m_lineGradient;
    QList<QColor> m_sliceColors;
};
