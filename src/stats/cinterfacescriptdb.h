#pragma once

#include "scripthost.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class CDataFile;

// The database as statistics scripts see it. The scripts run in a helper
// process (ScriptHost), in one engine that keeps what they leave in their
// globals from run to run; a crash, a runaway native step or a runaway
// allocation there ends only that run. Each run sees the globals "f_" +
// field identifier (the field's total over all items, worked out when a
// script reads it) and "db_total" (the number of items), and the object
// "DB" with three methods:
//   DB.outRes(output)                 the value the run returns
//   DB.getItemNumber(field, index)    the number of a field of item index
//   DB.getItemString(field, index)    the text of a field of item index
// "DB" is a frozen script object whose methods read a field's whole column,
// fetched from the program once per run on first use. A run holds a formula
// pass (CDataFile::FormulaPass) from start to end: the database is not
// cleared or replaced, nor its records changed, meanwhile, so a run sees
// the database as it is when it starts.
//
// A run is bounded in time (timeoutMs) and in memory: the runs in one
// engine, from its creation on, may grow the helper by memoryLimitBytes
// over what its fresh engine held. A run past it ends with the memory error
// and its helper; a run stopped in any way (time, memory, a crash) drops its
// engine, and the next run gets a fresh one with the whole budget.
class CInterfaceScriptDB : public QObject
{
    Q_OBJECT

public:
    // Longest time one run may take before it is stopped with an error.
    static constexpr int defaultScriptTimeoutMs = 5000;
    // Most memory the runs of one engine may add to its helper.
    static constexpr qint64 defaultMemoryLimitBytes = qint64(256) * 1024 * 1024;

    // db is borrowed; it must outlive the interface.
    explicit CInterfaceScriptDB(CDataFile *db, QObject *parent = nullptr);
    ~CInterfaceScriptDB() override;

    // Evaluates script and returns the value of its last DB.outRes call in
    // this run (0 without one). isError tells whether the run ended in an
    // error (a script error, the time or memory limit, a crash, with their
    // messages), also one found after the script ended that took the value
    // along. *errorText, when given, receives the result's text unless
    // that text reads as a number or is "undefined": so an error's message,
    // or the text of a non-numeric last expression, survives.
    double runScript(const QString &script, bool &isError, QString *errorText = nullptr);

    // Drops the engine and what the scripts kept in it; the next run gets a
    // fresh one (started in the background now).
    void reset();

    // The text of what the last evaluation returned (an error's message, a
    // stopped run's); empty before the first run.
    QString evaluationText() const { return m_resultText; }
    // True when the last run was stopped at its time limit.
    bool lastRunStopped() const { return m_stopped; }
    // True when the last run was stopped for the memory it took.
    bool lastRunTookTooMuchMemory() const { return m_tooMuchMemory; }
    // True when the last run's result was longer than a result may be.
    bool lastResultTooLong() const { return m_tooLong; }

    // The run's limit in milliseconds.
    int timeoutMs = defaultScriptTimeoutMs;
    // The memory the runs in one engine may add; 0: unbounded.
    qint64 memoryLimitBytes = defaultMemoryLimitBytes;

    // What DB.getItemNumber and DB.getItemString give for one item.
    double getItemNumber(const QString &field, int index) const;
    QString getItemString(const QString &field, int index) const;

private:
    using Value = ScriptHost::Value;

    ScriptHost &host();
    // Answers the host calls of the interface installed in the helper.
    Value answer(const QString &name, const QVector<Value> &arguments);
    Value runStart();
    int fieldIndex(const QString &field) const;
    // The number of run + a closing run that reports the output; false when
    // the engine could not show current totals (the run is to go again in
    // a fresh one).
    bool runOnce(const QString &script, ScriptHost::Result *result);

    CDataFile *m_db = nullptr;
    std::unique_ptr<ScriptHost> m_host;
    qint64 m_hostMemoryLimit = 0;
    QString m_resultText;
    QMap<QString, int> m_fieldMap;
    int m_runStarts = 0; // the runs of runOnce that have started
    bool m_stale = false;
    double m_output = 0;
    bool m_stopped = false;
    bool m_tooLong = false;
    bool m_tooMuchMemory = false;
};
