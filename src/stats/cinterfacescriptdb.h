#pragma once

#include <QHash>
#include <QJSValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class CDataFile;
class QJSEngine;
class ScriptDBAccess;

// The database as statistics scripts see it. The interface owns one script
// engine in which every run of runScript is evaluated under the engine's
// watchdog. Before each run it publishes the globals "f_" + field identifier
// (the field's total over all items, worked out when a script reads it) and
// "db_total" (the number of items).
// Scripts reach the database through the global object "DB", which has only
// three methods:
//   DB.outRes(output)                 the value the run returns
//   DB.getItemNumber(field, index)    the number of a field of item index
//   DB.getItemString(field, index)    the text of a field of item index
// "DB" is a plain script object whose methods call into a helper that the
// interface owns, so a script cannot reach the interface, its slots or its
// meta-object.
//
// A run is bounded in time (timeoutMs) and in memory: the runs in one engine,
// from its creation on, may grow the process by at most memoryLimitBytes in
// all, so that what a script keeps in its globals from run to run counts
// against the same budget. The growth is the process's resident memory after
// a run less before it, whoever took it: another thread allocating while a
// script runs counts too. A run past the budget ends with the watchdog's
// memory error; a run stopped in any way (time, memory, an allocation
// failure) drops its engine so that the memory is given back, and the next
// run gets a fresh engine with the whole budget. So does the next run after
// runs that spent the budget without passing it while being watched.
class CInterfaceScriptDB : public QObject
{
    Q_OBJECT

public:
    // Longest time one run may take before it is stopped with an error.
    static constexpr int defaultScriptTimeoutMs = 5000;
    // Most memory the runs of one budget may add to the process.
    static constexpr qint64 defaultMemoryLimitBytes = qint64(256) * 1024 * 1024;

    // db is borrowed; it must outlive the interface.
    explicit CInterfaceScriptDB(CDataFile *db, QObject *parent = nullptr);
    ~CInterfaceScriptDB() override;

    // Publishes the globals, evaluates script and returns the value of its
    // last DB.outRes call in this run (0 without one). isError tells whether
    // the run ended in an error (a script error, or the time limit, with the
    // watchdog's message). *errorText, when given, receives the result's text
    // unless that text reads as a number or is "undefined": so an error's
    // message, or the text of a non-numeric last expression, survives.
    double runScript(const QString &script, bool &isError, QString *errorText = nullptr);

    // The text of what the last evaluation returned, read within the run's
    // limit (an error's message, a stopped run's); empty before the first
    // run.
    QString evaluationText() const { return m_resultText; }
    // True when the last run was stopped at its time limit.
    bool lastRunStopped() const { return m_stopped; }
    // True when the last run was stopped for the memory it took.
    bool lastRunTookTooMuchMemory() const { return m_tooMuchMemory; }

    // The run's limit in milliseconds.
    int timeoutMs = defaultScriptTimeoutMs;
    // The memory the runs in one engine may add; 0: unbounded.
    qint64 memoryLimitBytes = defaultMemoryLimitBytes;

    // What DB's methods do.
    void outRes(double output) { m_output = output; }
    double getItemNumber(const QString &field, int index) const;
    QString getItemString(const QString &field, int index) const;
    // The total of field (a template position) over every item, as "f_"
    // + identifier gives it; worked out once per run, when first read.
    QJSValue fieldTotal(int field);

private:
    void makeEngine();
    // Drops the engine and hands the memory it held back to the system.
    void dropEngine();
    // False when a total could not be made current in this engine.
    bool publishGlobals();
    int fieldIndex(const QString &field) const;

    QString m_resultText;
    QMap<QString, int> m_fieldMap;
    CDataFile *m_db = nullptr;
    std::unique_ptr<QJSEngine> m_engine;
    ScriptDBAccess *m_access = nullptr; // owned (child)
    QJSValue m_defineTotal; // (name, field): makes a total's global
    QStringList m_published; // the totals' names of the last run
    QHash<int, QJSValue> m_totals; // of the run that goes on
    double m_output = 0;
    bool m_stopped = false;
    bool m_tooMuchMemory = false;
    qint64 m_engineGrowth = 0; // resident bytes the runs in this engine added
};
