#pragma once

#include "statsettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class CAppSettings;
class CDataFile;
class CInterfaceScriptDB;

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

// What the statistics panel shows, without the panel: the database's
// statistics settings, the counters and the current setting's data sets
// computed over all items or a chosen subset (positions), and the cache of
// the costly values. It holds no widget; the panel paints from it.
//
// Script data sets share one budget per update: each run gets the script
// limit or what is left of the budget, whichever is less, and once the
// budget is spent the remaining Script data sets are not run and show the
// watchdog's error. They also share one bound on memory: the runs in the
// script engine, across updates, may grow the script helper process by
// scriptMemoryBytes in all (CInterfaceScriptDB); a script that passes it
// ends with the memory error, and its engine and helper go with what they
// held. A data set's text (a formula's joined texts,
// a script's last value) is bounded by maxTextChars; past it the data set shows tooLongMessage
// instead.
class StatsModel
{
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
    // Longest text a Formula or Script data set may produce.
    static constexpr int defaultMaxTextChars = 1 << 16;
    // Script time of one update, across all Script data sets.
    static constexpr int defaultScriptBudgetMs = 10000;
    // Memory the runs in one script engine may add to its helper together.
    static constexpr qint64 defaultScriptMemoryBytes = qint64(256) * 1024 * 1024;

    // data and settings are borrowed; either may be null (nothing is
    // computed without data).
    StatsModel(CDataFile *data, CAppSettings *settings);
    ~StatsModel();
    StatsModel(const StatsModel &) = delete;
    StatsModel &operator=(const StatsModel &) = delete;

    // The settings, the current one's index, the translated counter labels
    // and the data sets the Statistic Manager offers.
    QList<statSetting> &settings() { return m_settings; }
    const QList<statSetting> &settings() const { return m_settings; }
    int currentSetting() const { return m_current; }
    void setCurrentSetting(int index) { m_current = index; }
    // The current setting's data sets; null when the index names none.
    const QList<itemStats> *currentItems() const;
    const QStringList &counterLabels() const { return m_counterLabels; }
    const QList<itemStats> &templateItems() const { return m_templates; }
    QStringList settingNames() const;

    // The settings from and to the database header.
    void loadItemsDiagram();
    void saveItemsDiagram();
    // Appends an empty setting and makes index the current one.
    void addNewSetting(const QString &name, int index);

    // Counts and computes the current setting's data sets over positions
    // (record positions; empty: all records). With deferScripts, Script
    // data sets that the cache does not hold get an empty result and wait
    // for runPendingScript, one at a time, so that the caller can let other
    // work in between; they still share this update's budget.
    void update(const QList<int> &positions, bool deferScripts = false);
    bool hasPendingScripts() const { return !m_pending.isEmpty(); }
    // Runs the next waiting Script data set of the last update and puts its
    // result in place.
    void runPendingScript();
    // The results of the last update, one per data set, and its counters.
    const QList<listValDiag> &results() const { return m_results; }
    // Replaces the results as if an update had made them.
    void setResults(const QList<listValDiag> &results) { m_results = results; }
    double counter(int kind) const;

    // Empties the cache: all of it, or below largeDatabaseRecords records
    // all of it, else all but groupings, formulas and scripts.
    void clearCache(bool all);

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
    void groupItemsCircle(listValDiag &result, int n) const;

    // Texts and lengths of single values.
    static double barLength(double value);
    // Format 2 "h:mm:ss", 3 (value in hours) "h:mm"; a negative value gets
    // a leading "-".
    static QString timeText(double value, int format);
    QString currencyText(double value) const;
    QString valueText(double value, int kind, int outputFormat) const;

    // The text a data set shows in place of a text past maxTextChars.
    static QString tooLongMessage(int maxTextChars);

    // Limits; tests shorten them.
    int maxTextChars = defaultMaxTextChars;
    int scriptBudgetMs = defaultScriptBudgetMs;
    qint64 scriptMemoryBytes = defaultScriptMemoryBytes;

    CDataFile *dataFile() const { return m_data; }
    CAppSettings *appSettings() const { return m_appSettings; }
    CInterfaceScriptDB *scriptInterface() const { return m_script.get(); }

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

    // A Script data set of the last update that waits for its run.
    struct PendingScript
    {
        int result = 0; // its position in the results
        itemStats item;
        bool subset = false;
    };

    QVector<int> itemsConsidered(const QList<int> &positions) const;
    bool takeFromCache(const itemStats &item, listValDiag *result) const;
    // The shown text and bar length of a single value from its computed
    // value (and a formula's or script's text).
    void finishSingleValue(const itemStats &item, listValDiag *result) const;
    QVector<int> considered() const;
    void countItems(const QVector<int> &items);
    void computeDataSets(bool deferScripts);
    void repairGroupField(itemStats *item) const;
    void calcFormula(const itemStats &item, listValDiag *result, bool textIfNotConvertible);
    // False when the budget was spent and the script did not run.
    bool calcScript(const itemStats &item, listValDiag *result);

    CDataFile *m_data;
    CAppSettings *m_appSettings;
    std::unique_ptr<CInterfaceScriptDB> m_script;
    QList<statSetting> m_settings;
    int m_current = 0;
    QStringList m_counterLabels;
    QList<itemStats> m_templates;
    QList<listValDiag> m_results;
    double m_counters[8] = {};
    QList<CacheEntry> m_cache;
    // Of the update that runs: the record positions, whether they are a
    // chosen subset, and the script time left (-1: no update runs).
    QVector<int> m_items;
    bool m_itemsKnown = false;
    bool m_subsetRun = false;
    qint64 m_scriptMsLeft = -1;
    QList<PendingScript> m_pending;
};
