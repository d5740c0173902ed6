#include "cinterfacescriptdb.h"

#include "cdatafile.h"
#include "scriptnumber.h"
#include "scriptwatchdog.h"
#include "statslog.h"

#include <cmath>

namespace {

using DF = CDataFile;
using Value = ScriptHost::Value;

// The interface the scripts see, built in every engine of the helper. It
// reaches the program through host calls: "run" at the start of each run
// (the previous run's output goes with it; the answer is db_total and the
// field identifiers, or nothing for a closing run), "total" for a field's
// total, "numbers" and "strings" for a field's column over every item, and
// "stale" when a total could not be made current. What it fetched is kept
// for one run. The built-ins it uses are taken before any script runs, and
// its descriptors and tables have no prototype, so that what a script
// replaces or puts on Object.prototype is not reached.
const char installScript[] = R"JS(
(function (host) {
    "use strict";
    var g = this;
    var define = Object.defineProperty;
    var make = Object.create;
    var freeze = Object.freeze;
    var toText = String;
    var output = 0;
    var outputSet = false;
    var numbers = make(null);
    var texts = make(null);
    var totals = make(null);
    var published = make(null);
    function fieldName(field) {
        return field === undefined || field === null ? "" : toText(field);
    }
    function column(cache, call, field, index) {
        var name = fieldName(field);
        index = index | 0;
        var values = cache[name];
        if (values === undefined) {
            values = host.call(call, [name]) || [];
            cache[name] = values;
        }
        return index >= 0 && index < values.length ? values[index] : undefined;
    }
    function total(field) {
        var value = totals[field];
        if (value === undefined) {
            value = host.call("total", [field]);
            totals[field] = value;
        }
        return value;
    }
    // Descriptors without a prototype, filled in by assignment, which
    // reaches no setter.
    function plain(value) {
        var d = make(null);
        d.value = value;
        d.writable = true;
        d.configurable = true;
        d.enumerable = true;
        return d;
    }
    function totalGlobal(name, field) {
        var d = make(null);
        d.configurable = true;
        d.enumerable = true;
        d.get = function () { return total(field); };
        d.set = function (v) { define(g, name, plain(v)); };
        return d;
    }
    define(g, "DB", plain(freeze({
        outRes: function (value) {
            output = +value;
            outputSet = true;
        },
        getItemNumber: function (field, index) {
            var value = column(numbers, "numbers", field, index);
            return value === undefined ? 0 : value;
        },
        getItemString: function (field, index) {
            var value = column(texts, "strings", field, index);
            return value === undefined ? "" : value;
        }
    })));
    host.onRun(function () {
        var fields = host.call("run", [outputSet, output]);
        output = 0;
        outputSet = false;
        numbers = make(null);
        texts = make(null);
        totals = make(null);
        if (!fields || fields.length === 0)
            return;
        var stale = false;
        var names = make(null);
        for (var i = 1; i < fields.length; ++i) {
            var name = "f_" + fields[i];
            names[name] = true;
            try {
                define(g, name, totalGlobal(name, i - 1));
            } catch (e) {
                stale = true;
            }
        }
        for (var old in published) {
            if (!names[old]) {
                try {
                    delete g[old];
                } catch (e) {
                }
            }
        }
        published = names;
        try {
            define(g, "db_total", plain(+fields[0]));
        } catch (e) {
            stale = true;
        }
        if (stale)
            host.call("stale", []);
    });
})
)JS";

// Seconds of a packed time (hours << 16 | minutes << 8 | seconds).
double scriptDbTimeSeconds(qint32 packed)
{
    return double(packed >> 16) * 3600 + double((packed >> 8) & 255) * 60 + double(packed & 255);
}

// The total of field i over every item, as the script sees it.
Value scriptDbFieldTotal(const DF &db, int i)
{
    const DF::sdtype &def = db.doc.docHeader.at(i);
    const DF::RecordList &lines = db.doc.lines;
    switch (def.type) {
    case DF::TypeNumber: {
        double sum = 0;
        for (const DF::slinedata *ld : lines)
            sum += ld->getDoubleValue(i, DF::TypeNumber, def.id);
        return Value::fromNumber(sum);
    }
    case DF::TypeInteger:
    case DF::TypeRating:
    case DF::TypeDate: {
        double sum = 0;
        for (const DF::slinedata *ld : lines)
            sum += ld->getIntValue(i, DF::EntryTypes(def.type), def.id);
        return Value::fromNumber(sum);
    }
    case DF::TypeString:
    case DF::TypeText:
    case DF::TypeCategory: {
        QString joined;
        for (const DF::slinedata *ld : lines)
            joined += ld->getStringValue(i, DF::EntryTypes(def.type), def.id);
        return joined.isEmpty() ? Value::fromNumber(0) : Value::fromText(joined);
    }
    default:
        return lines.isEmpty() ? Value::fromNumber(0) : Value::fromText(def.id);
    }
}

// The result of a run whose output went with its helper before it was
// reported.
ScriptResult lostOutput()
{
    ScriptResult lost;
    lost.outcome = int(ScriptWatchdog::Outcome::OutOfMemory);
    lost.isError = true;
    lost.number = std::nan("");
    lost.text = ScriptHost::helperEndedMessage();
    lost.value = QJSValue(lost.text);
    return lost;
}

} // namespace

// The helper is started by the first run: a statistics page without a
// Script data set never needs one.
CInterfaceScriptDB::CInterfaceScriptDB(CDataFile *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

CInterfaceScriptDB::~CInterfaceScriptDB() = default;

ScriptHost &CInterfaceScriptDB::host()
{
    const qint64 limit = qMax<qint64>(0, memoryLimitBytes);
    if (!m_host || m_hostMemoryLimit != limit) {
        ScriptHost::Options options;
        options.memoryLimitBytes = limit;
        m_host = std::make_unique<ScriptHost>(options);
        m_hostMemoryLimit = limit;
        m_host->addInstall(QLatin1String(installScript));
        m_host->setHostCall([this](const QString &name, const QVector<Value> &arguments) {
            return answer(name, arguments);
        });
    }
    return *m_host;
}

void CInterfaceScriptDB::reset()
{
    host().reset();
}

Value CInterfaceScriptDB::runStart()
{
    Value fields;
    fields.kind = Value::TextList;
    m_fieldMap.clear();
    const QVector<DF::sdtype> &header = m_db->doc.docHeader;
    fields.texts.reserve(header.size() + 1);
    fields.texts.append(QString::number(m_db->doc.lines.size()));
    for (int i = 0; i < header.size(); ++i) {
        m_fieldMap.insert(header.at(i).id, i);
        fields.texts.append(header.at(i).id);
    }
    return fields;
}

Value CInterfaceScriptDB::answer(const QString &name, const QVector<Value> &arguments)
{
    if (name == QLatin1String("numbers") || name == QLatin1String("strings")) {
        const QString field = arguments.value(0).text;
        const int count = m_db->doc.lines.size();
        Value column;
        if (name == QLatin1String("numbers")) {
            column.kind = Value::NumberList;
            column.numbers.resize(count);
            for (int i = 0; i < count; ++i)
                column.numbers[i] = getItemNumber(field, i);
        } else {
            column.kind = Value::TextList;
            column.texts.reserve(count);
            for (int i = 0; i < count; ++i)
                column.texts.append(getItemString(field, i));
        }
        return column;
    }
    if (name == QLatin1String("total")) {
        const int field = int(arguments.value(0).number);
        if (field < 0 || field >= m_db->doc.docHeader.size())
            return Value::fromNumber(0);
        return scriptDbFieldTotal(*m_db, field);
    }
    if (name == QLatin1String("run")) {
        // The script's run sets up; the closing run after it reports.
        if (m_runStarts++ == 0)
            return runStart();
        if (arguments.value(0).number != 0)
            m_output = arguments.value(1).number;
        Value nothing;
        nothing.kind = Value::TextList;
        return nothing;
    }
    if (name == QLatin1String("stale"))
        m_stale = true;
    return Value();
}

bool CInterfaceScriptDB::runOnce(const QString &script, ScriptHost::Result *result)
{
    m_output = 0;
    m_runStarts = 0;
    m_stale = false;
    ScriptHost::Run run;
    run.script = script;
    run.limitMs = timeoutMs;
    run.reads = ScriptWatchdog::ReadTextUnlessNumber;
    *result = host().run(run);
    // The output stays in the engine until a closing run in the same
    // helper reports it; an engine that went with its run took it along.
    const bool finished = result->first.outcome == int(ScriptWatchdog::Outcome::Finished);
    const int helper = m_host->helpersStarted();
    ScriptHost::Result closed;
    if (!result->helperEnded && m_host->helperPid() != 0) {
        ScriptHost::Run closing;
        closing.limitMs = timeoutMs;
        closed = m_host->run(closing);
    } else {
        closed.first = lostOutput();
    }
    // A script that finished, but whose output was not reported (what it
    // kept passed the memory bound after its run, the helper ended or was
    // replaced in between), ends with that error instead of an output of 0.
    if (finished) {
        if (closed.first.outcome != int(ScriptWatchdog::Outcome::Finished)) {
            result->first = closed.first;
            result->helperEnded = closed.helperEnded;
        } else if (m_host->helpersStarted() != helper) {
            result->first = lostOutput();
            result->helperEnded = true;
        }
    }
    // A setting-up that did not finish in time reached a script's code.
    return !m_stale && !result->settingStopped;
}

double CInterfaceScriptDB::runScript(const QString &script, bool &isError, QString *errorText)
{
    // The run reads the database while its wait serves the window's events:
    // as a formula pass, it keeps the database from being cleared, replaced
    // or having its records changed until it ends.
    const CDataFile::FormulaPass pass(m_db);
    ScriptHost::Result run;
    if (!runOnce(script, &run)) {
        // An earlier script made a total unchangeable or its setting-up
        // endless: the script runs again in a fresh engine, which shows
        // current totals.
        reset();
        runOnce(script, &run);
    }
    const ScriptResult &result = run.first;
    const auto outcome = ScriptWatchdog::Outcome(result.outcome);
    isError = result.isError;
    m_stopped = outcome == ScriptWatchdog::Outcome::Stopped;
    m_tooMuchMemory = outcome == ScriptWatchdog::Outcome::TooMuchMemory;
    m_tooLong = result.tooLong;
    m_resultText = result.textForm();
    QString text;
    if (outcome != ScriptWatchdog::Outcome::Finished) {
        text = result.text;
        // Whatever the script holds goes with its engine; the next run
        // gets a fresh one.
        reset();
        qCDebug(lcStats) << "statistics script stopped:" << text;
    } else if (ScriptNumber::resultReadsAsFloat(result, &text)
               || text == QLatin1String("undefined")) {
        text.clear();
    }
    if (errorText)
        *errorText = text;
    return m_output;
}

int CInterfaceScriptDB::fieldIndex(const QString &field) const
{
    if (m_db->doc.docHeader.isEmpty())
        return -1;
    return m_fieldMap.value(field, 0);
}

double CInterfaceScriptDB::getItemNumber(const QString &field, int index) const
{
    if (index < 0 || index >= m_db->doc.lines.size())
        return 0;
    const int i = fieldIndex(field);
    if (i < 0)
        return 0;
    const DF::sdtype &def = m_db->doc.docHeader.at(i);
    const DF::slinedata *ld = m_db->doc.lines.at(index);
    switch (def.type) {
    case DF::TypeNumber:
        return ld->getDoubleValue(i, DF::TypeNumber, def.id);
    case DF::TypeInteger:
        return ld->getIntValue(i, DF::TypeInteger, def.id);
    case DF::TypeFormula:
        return ld->getDoubleValue(i, DF::TypeFormula, def.id);
    case DF::TypeTime:
        return scriptDbTimeSeconds(ld->getIntValue(i, DF::TypeTime, def.id));
    default:
        return 0;
    }
}

QString CInterfaceScriptDB::getItemString(const QString &field, int index) const
{
    const int i = fieldIndex(field);
    if (i < 0 || index < 0 || index >= m_db->doc.lines.size())
        return QString();
    const int type = m_db->doc.docHeader.at(i).type;
    if (type != DF::TypeString && type != DF::TypeCategory && type != DF::TypeFixedCategory)
        return QString();
    return m_db->fieldToText(m_db->doc.lines.at(index), i, false, false);
}
