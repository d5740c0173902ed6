#include "cinterfacescriptdb.h"

#include "cdatafile.h"
#include "scriptdbaccess_p.h"
#include "scriptnumber.h"
#include "scriptwatchdog.h"
#include "statslog.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <malloc.h>

namespace {

using DF = CDataFile;

// Seconds of a packed time (hours << 16 | minutes << 8 | seconds).
double scriptDbTimeSeconds(qint32 packed)
{
    return double(packed >> 16) * 3600 + double((packed >> 8) & 255) * 60 + double(packed & 255);
}

// The total of field i over every item, as the script sees it.
QJSValue scriptDbFieldTotal(const DF &db, int i)
{
    const DF::sdtype &def = db.doc.docHeader.at(i);
    const DF::RecordList &lines = db.doc.lines;
    switch (def.type) {
    case DF::TypeNumber: {
        double sum = 0;
        for (const DF::slinedata *ld : lines)
            sum += ld->getDoubleValue(i, DF::TypeNumber, def.id);
        return QJSValue(sum);
    }
    case DF::TypeInteger:
    case DF::TypeRating:
    case DF::TypeDate: {
        double sum = 0;
        for (const DF::slinedata *ld : lines)
            sum += ld->getIntValue(i, DF::EntryTypes(def.type), def.id);
        return QJSValue(sum);
    }
    case DF::TypeString:
    case DF::TypeText:
    case DF::TypeCategory: {
        QString joined;
        for (const DF::slinedata *ld : lines)
            joined += ld->getStringValue(i, DF::EntryTypes(def.type), def.id);
        return joined.isEmpty() ? QJSValue(0) : QJSValue(joined);
    }
    default:
        return lines.isEmpty() ? QJSValue(0) : QJSValue(def.id);
    }
}

} // namespace

ScriptDBAccess::ScriptDBAccess(CInterfaceScriptDB *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

void ScriptDBAccess::outRes(double output)
{
    m_owner->outRes(output);
}

double ScriptDBAccess::getItemNumber(const QString &field, int index)
{
    return m_owner->getItemNumber(field, index);
}

QString ScriptDBAccess::getItemString(const QString &field, int index)
{
    return m_owner->getItemString(field, index);
}

QJSValue ScriptDBAccess::fieldTotal(int field)
{
    return m_owner->fieldTotal(field);
}

// The script engine is made by the first run: a statistics page without a
// formula data set never needs one.
CInterfaceScriptDB::CInterfaceScriptDB(CDataFile *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

CInterfaceScriptDB::~CInterfaceScriptDB()
{
    // The engine goes before the helper it wraps.
    m_defineTotal = QJSValue();
    m_totals.clear();
    m_engine.reset();
}

void CInterfaceScriptDB::dropEngine()
{
    m_defineTotal = QJSValue();
    m_totals.clear();
    m_engine.reset();
    m_published.clear();
    m_engineGrowth = 0;
    // The engine's own memory is unmapped with it; what the C library kept
    // of the script's large strings goes back to the system here.
    malloc_trim(0);
}

void CInterfaceScriptDB::makeEngine()
{
    dropEngine();
    delete m_access;
    m_engine = std::make_unique<QJSEngine>();
    m_access = new ScriptDBAccess(this);
    QQmlEngine::setObjectOwnership(m_access, QQmlEngine::CppOwnership);
    const QJSValue wrapped = m_engine->newQObject(m_access);
    // The helper stays in the closure; "DB" holds only the three functions.
    QJSValue factory = m_engine->evaluate(QStringLiteral(
        "(function (o) { return Object.freeze({"
        " outRes: function (output) { o.outRes(output); },"
        " getItemNumber: function (field, index) { return o.getItemNumber(field, index); },"
        " getItemString: function (field, index) { return o.getItemString(field, index); }"
        " }); })"));
    QJSValue global = m_engine->globalObject();
    global.setProperty(QStringLiteral("DB"), factory.call({ wrapped }));
    // A field's total is a property of the global object that reads the
    // total when the script reads it, so that a function kept from an
    // earlier run sees the current one too. A script may assign to it; the
    // next run brings the total back.
    // Publishing reaches no script's code: defineProperty is the one the
    // engine started with, and the descriptors have no prototype, so that
    // no getter a script put on Object.prototype is read. "db_total" is
    // published the same way, as a plain value.
    m_defineTotal
        = m_engine
              ->evaluate(QStringLiteral(
                  "(function (o, g) { var define = Object.defineProperty;"
                  " return function (name, field, value) {"
                  "  if (field < 0) { define(g, name, { __proto__: null, value: value,"
                  "   writable: true, configurable: true, enumerable: true }); return; }"
                  "  define(g, name, { __proto__: null, configurable: true, enumerable: true,"
                  "  get: function () { return o.fieldTotal(field); },"
                  "  set: function (v) { define(g, name, { __proto__: null, value: v, writable: "
                  "true,"
                  "   configurable: true, enumerable: true }); } }); }; })"))
              .call({ wrapped, global });
    m_published.clear();
}

bool CInterfaceScriptDB::publishGlobals()
{
    m_fieldMap.clear();
    m_totals.clear();
    QJSValue global = m_engine->globalObject();
    const QVector<DF::sdtype> &header = m_db->doc.docHeader;
    QStringList names;
    for (int i = 0; i < header.size(); ++i) {
        const QString &id = header.at(i).id;
        m_fieldMap.insert(id, i);
        const QString name = QLatin1String("f_") + id;
        names.append(name);
        // A script that made the name unchangeable (or froze the global
        // object) leaves an engine that can no longer show current totals.
        if (m_defineTotal.call({ name, i }).isError())
            return false;
    }
    // Fields removed since the last run leave no total behind.
    for (const QString &name : qAsConst(m_published))
        if (!names.contains(name))
            global.deleteProperty(name);
    m_published = names;
    return !m_defineTotal.call({ QStringLiteral("db_total"), -1, m_db->doc.lines.size() })
                .isError();
}

QJSValue CInterfaceScriptDB::fieldTotal(int field)
{
    if (field < 0 || field >= m_db->doc.docHeader.size())
        return QJSValue(0);
    auto found = m_totals.constFind(field);
    if (found == m_totals.constEnd())
        found = m_totals.insert(field, scriptDbFieldTotal(*m_db, field));
    return found.value();
}

double CInterfaceScriptDB::runScript(const QString &script, bool &isError, QString *errorText)
{
    m_output = 0;
    // An engine whose runs have spent the budget is not given another run.
    if (!m_engine || ScriptWatchdog::forEngine(m_engine.get())->isBroken()
        || (memoryLimitBytes > 0 && m_engineGrowth >= memoryLimitBytes))
        makeEngine();
    const qint64 before = ScriptWatchdog::residentBytes();
    const auto bound = [&](QJSEngine *engine) {
        ScriptWatchdog *watchdog = ScriptWatchdog::forEngine(engine);
        // A fresh engine (publishing may make one) starts with the whole
        // budget.
        watchdog->setMemoryCeiling(memoryLimitBytes > 0 && before > 0
                                       ? before + memoryLimitBytes - m_engineGrowth
                                       : 0,
                                   memoryLimitBytes);
        return watchdog;
    };
    // Publishing is meant to reach no script's code; it runs under the
    // limit all the same, and an engine it fails in is replaced.
    bool published = false;
    const ScriptResult publishing
        = bound(m_engine.get())->within(timeoutMs, [&] { published = publishGlobals(); });
    if (!published || publishing.outcome != int(ScriptWatchdog::Outcome::Finished)) {
        makeEngine();
        publishGlobals();
    }
    const ScriptResult result
        = bound(m_engine.get())
              ->evaluateAndRead(script, timeoutMs, ScriptWatchdog::ReadTextUnlessNumber);
    const auto outcome = ScriptWatchdog::Outcome(result.outcome);
    isError = result.isError;
    m_stopped = outcome == ScriptWatchdog::Outcome::Stopped;
    m_tooMuchMemory = outcome == ScriptWatchdog::Outcome::TooMuchMemory;
    m_resultText = result.textForm();
    QString text;
    if (outcome != ScriptWatchdog::Outcome::Finished) {
        text = result.text;
        // Whatever the script holds goes with its engine; the next run
        // makes a fresh one.
        dropEngine();
    } else if (ScriptNumber::resultReadsAsFloat(result, &text)
               || text == QLatin1String("undefined")) {
        text.clear();
    }
    if (outcome != ScriptWatchdog::Outcome::Finished) {
        qCDebug(lcStats) << "statistics script stopped:" << text;
    } else {
        const qint64 after = ScriptWatchdog::residentBytes();
        if (before > 0 && after > 0)
            m_engineGrowth += after - before;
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
