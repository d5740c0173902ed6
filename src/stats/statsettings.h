#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The statistics settings of a database: named lists of data sets, and how
// they are kept as texts in the database header.

// One data set: what the panel computes and how it draws it. The members are
// in their stored order.
struct itemStats
{
    // What a data set computes.
    enum Kind {
        ItemsInDb = 0,
        TotalImages = 1,
        Quantity = 2,
        InCollection = 3,
        Loaned = 4,
        Wanted = 5,
        TotalPrice = 6,
        SumValuation = 7,
        PieChart = 8,
        LineChart = 9,
        BarChart = 10,
        Summation = 11,
        Average = 12,
        Formula = 13,
        Script = 14,
    };
    // How a single value is written.
    enum OutputFormat {
        FormatNumber = 0,
        FormatCurrency = 1,
        FormatTime = 2,
        FormatHoursMinutes = 3
    };

    QString name;
    int kind = 0;
    int chartFlag = 0; // 1: a list of labelled values (kinds 8 to 10)
    int color = 0; // index into the panel's colour table
    QString groupField; // identifier of the field whose values make the groups
    int width = 0; // extra width: the column takes 75 + 2 x width pixels
    QString sourceField; // numeric field that Summation and Average add up
    QString quantityField; // numeric field that weights each item; empty: none
    int outputFormat = 0;
    QString script; // formula or script text
    int style = 0;
    int sorting = 0; // 0 label A-Z, 1 label Z-A, 2 value ascending, 3 descending

    bool operator==(const itemStats &other) const;
    bool operator!=(const itemStats &other) const { return !(*this == other); }
};

// A named list of data sets, in display order.
struct statSetting
{
    QList<itemStats> items;
    QString name;
};

namespace StatSettings {

// The English labels of kinds 0 to 14 (shown through StaticTranslate::t).
QString kindLabel(int kind);
// The chart flag a kind has: 1 for kinds 8 to 10, else 0.
int chartFlagOfKind(int kind);
// The style names a kind offers, in order.
QStringList styleNames(int kind);

// The fifteen data sets offered as available fields: the eight counters and
// one of each kind 8 to 14, named by their translated labels.
QList<itemStats> templateDataSets();
// The Default setting: the eight counters, width 15.
statSetting defaultSetting();

// Whether a setting name, data-set name or script can be stored: it holds
// none of the separators "[,]", "[|]" and "[NAM]", which the stored form
// does not escape.
bool canBeStored(const QString &text);
// The separators that canBeStored refuses, for messages.
QStringList separators();

// The stored form of settings and the current index: entry 0 the index,
// then one entry per setting. No settings give an empty list.
QStringList write(const QList<statSetting> &settings, int current);

// What reading the stored form gives.
struct ReadResult
{
    QList<statSetting> settings;
    int current = 0;
    // The settings must be written back: old field positions were turned
    // into identifiers, or the Default setting was made.
    bool markedForSaving = false;
};

// Reads the stored form. fieldIds are the identifiers of the record
// template in order, for settings of the old form (statVersion below 1),
// which hold field positions. No setting read gives the Default setting,
// marked for saving. A current index outside the settings reads as 0.
ReadResult read(const QStringList &strings, const QString &statVersion,
                const QStringList &fieldIds);

} // namespace StatSettings
