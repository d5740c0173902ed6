#include "cdatafile.h"
#include "databaselog.h"

#include "lenientnumber.h"
#include "scriptnumber.h"
#include "scriptwatchdog.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJSEngine>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

// Formula fields and the script runner. Every run goes through the engine's
// watchdog, so a formula from a database file cannot hang the program, and
// a pass over every item shares one time budget.

namespace {

using DF = CDataFile;

QString globalName(const QString &fieldId)
{
    return QLatin1String("f_") + fieldId;
}

// The outermost formula pass running on this thread; 0 outside a pass.
thread_local quint64 currentPass = 0;
thread_local quint64 lastPass = 0;
thread_local int passesOnThread = 0; // passes of any database, nested

// Local midnight of a packed date as milliseconds since the epoch, or
// invalidMidnight for a missing year, month or day.
constexpr qint64 invalidMidnight = std::numeric_limits<qint64>::min();

qint64 localMidnight(qint32 packed)
{
    const int year = packed >> 16;
    const int month = (packed >> 8) & 255;
    const int day = packed & 255;
    QDate date;
    if (year != 0 && month != 0 && day != 0)
        date = QDate(year, month, day);
    const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
    return midnight.isValid() ? midnight.toMSecsSinceEpoch() : invalidMidnight;
}

// Local midnight of a date through the C library's conversion of instants to
// local time, which reads the time zone once (mktime, under Qt's conversion,
// reads the zone file's status every time). Only where the answer is sure:
// the same UTC offset a day before and after (no clock change near that
// midnight, so it exists and is unique) and years well inside time_t, where
// Qt itself asks the C library. Otherwise false, and Qt is asked.
//
// Before 1970 Qt does not ask the C library: it applies the zone's standard
// offset (the C library's `timezone`). earlyRuleHolds says whether that is
// so in this pass, checked against Qt on two dates.
bool quickLocalMidnight(qint32 packed, bool earlyRuleHolds, qint64 *msecs)
{
    const int year = packed >> 16;
    const int month = (packed >> 8) & 255;
    const int day = packed & 255;
    if (!QDate::isValid(year, month, day))
        return false;
    const qint64 asUtc = (QDate(year, month, day).toJulianDay() - 2440588) * 86400;
    if (year < 1970 && earlyRuleHolds) {
        *msecs = (asUtc + qint64(timezone)) * 1000;
        return true;
    }
    if (year < 1971 || year > 2037)
        return false;
    std::tm local {};
    const auto offsetAt = [&local](qint64 seconds, long *offset) {
        const std::time_t t = std::time_t(seconds);
        if (!localtime_r(&t, &local))
            return false;
        *offset = local.tm_gmtoff;
        return true;
    };
    long offset = 0;
    if (!offsetAt(asUtc, &offset))
        return false;
    qint64 candidate = asUtc - offset;
    long before = 0;
    long after = 0;
    if (!offsetAt(candidate - 86400, &before) || !offsetAt(candidate + 86400, &after)
        || !offsetAt(candidate, &offset) || before != offset || after != offset)
        return false;
    candidate = asUtc - offset;
    if (!offsetAt(candidate, &offset) || local.tm_hour != 0 || local.tm_min != 0
        || local.tm_sec != 0 || local.tm_mday != day || local.tm_mon + 1 != month
        || local.tm_year + 1900 != year)
        return false;
    *msecs = candidate * 1000;
    return true;
}

// Turning a local date into an instant costs more than the formula itself.
// Within one pass over the items each distinct date is turned once, and
// quickly where that is sure; nothing is kept outside a pass, so a new time
// zone shows in the next pass.
qint64 passMidnight(qint32 packed)
{
    if (currentPass == 0)
        return localMidnight(packed);
    thread_local quint64 cachedPass = 0;
    thread_local QHash<qint32, qint64> cache;
    thread_local bool earlyRuleHolds = false;
    if (cachedPass != currentPass || cache.size() > 65536) {
        if (cachedPass != currentPass) {
            tzset(); // the zone of this pass
            earlyRuleHolds = true;
            for (const qint32 probe :
                 { (1900 << 16) | (1 << 8) | 1, (1969 << 16) | (7 << 8) | 1 }) {
                const qint64 asUtc
                    = (QDate(probe >> 16, (probe >> 8) & 255, probe & 255).toJulianDay() - 2440588)
                    * 86400;
                earlyRuleHolds
                    = earlyRuleHolds && localMidnight(probe) == (asUtc + qint64(timezone)) * 1000;
            }
        }
        cache.clear();
        cachedPass = currentPass;
    }
    qint64 msecs = 0;
    // Before 1970 the answer is plain arithmetic: nothing to remember.
    if ((packed >> 16) < 1970 && quickLocalMidnight(packed, earlyRuleHolds, &msecs))
        return msecs;
    const auto found = cache.constFind(packed);
    if (found != cache.constEnd())
        return found.value();
    if (!quickLocalMidnight(packed, earlyRuleHolds, &msecs))
        msecs = localMidnight(packed);
    cache.insert(packed, msecs);
    return msecs;
}

// A packed date as a JavaScript Date at local midnight; a missing year, month
// or day gives an invalid Date. A Date holds only its instant, so it is made
// from the instant in UTC, which needs no time-zone lookup.
QJSValue dateValue(QJSEngine *engine, qint32 packed)
{
    const qint64 msecs = passMidnight(packed);
    if (msecs == invalidMidnight)
        return engine->toScriptValue(QDateTime());
    return engine->toScriptValue(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
}

// The global names of the field definitions, made again only when the
// identifiers or types change, so that exposing an item allocates no names.
// The generation changes with them, so that what was worked out from the
// names is known to be stale by one comparison.
struct GlobalNames
{
    QVector<QString> names;
    QVector<bool> exposed; // of a type that formulas see
    quint64 generation = 0;
};

bool exposedType(int type)
{
    switch (type) {
    case DF::TypeNumber:
    case DF::TypeInteger:
    case DF::TypeRating:
    case DF::TypeDate:
    case DF::TypeString:
    case DF::TypeCategory:
        return true;
    default:
        return false;
    }
}

const GlobalNames &globalNames(const QVector<DF::sdtype> &header)
{
    struct Cache
    {
        QVector<QString> ids;
        QVector<int> types;
        GlobalNames names;
    };
    // Reached once per item: the thread's cache is looked up once, not at
    // every use in the loop.
    thread_local Cache cache;
    Cache &c = cache;
    const int size = header.size();
    bool same = c.ids.size() == size;
    if (same) {
        const DF::sdtype *defs = header.constData();
        const QString *ids = c.ids.constData();
        const int *types = c.types.constData();
        for (int i = 0; same && i < size; ++i) {
            same = types[i] == defs[i].type
                && (ids[i].constData() == defs[i].id.constData() || ids[i] == defs[i].id);
        }
    }
    if (!same) {
        c.ids.clear();
        c.types.clear();
        c.names.names.clear();
        c.names.exposed.clear();
        for (const DF::sdtype &def : header) {
            c.ids.append(def.id);
            c.types.append(def.type);
            c.names.names.append(globalName(def.id));
            c.names.exposed.append(exposedType(def.type));
        }
        ++c.names.generation;
    }
    return c.names;
}

// The value of field i of ld as its global holds it, made in the engine
// (a value made without one keeps a heap copy until it is converted).
QJSValue fieldValue(const DF &db, QJSEngine *engine, const DF::slinedata *ld, int i)
{
    const DF::sdtype &def = db.doc.docHeader.at(i);
    switch (def.type) {
    case DF::TypeNumber:
        return engine->toScriptValue(ld->getDoubleValue(i, DF::TypeNumber, def.id));
    case DF::TypeInteger:
    case DF::TypeRating:
        return engine->toScriptValue(ld->getIntValue(i, DF::EntryTypes(def.type), def.id));
    case DF::TypeDate:
        return dateValue(engine, ld->getIntValue(i, DF::TypeDate, def.id));
    case DF::TypeString:
    case DF::TypeCategory:
        return ScriptNumber::textOrNumber(ld->getStringValue(i, DF::EntryTypes(def.type), def.id),
                                          engine);
    default:
        return QJSValue();
    }
}

// A name as a script string literal that spells it whatever it holds.
QString scriptStringLiteral(const QString &text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

// A script function that sets the globals of the given fields and
// "item_id" from its arguments, in that order, each on its own as a property
// set from outside would (a failing one does not keep the others from being
// set). Setting a global from outside the engine names the property with a
// new script string every time, which the engine allocates and collects
// again; the function's names are made once. Kept per engine and field list,
// with the list its arguments are passed in, so that a call makes no list.
struct GlobalsSetter
{
    QJSValue function; // not callable when it could not be made
    QJSValue global;
    QJSValueList arguments;
};

GlobalsSetter &globalsSetter(QJSEngine *engine, const GlobalNames &names,
                             const QVector<int> &fields)
{
    struct Setters
    {
        QPointer<QJSEngine> engine;
        quint64 generation = 0;
        QHash<QVector<int>, GlobalsSetter> functions;
    };
    thread_local Setters setters;
    if (setters.engine != engine || setters.generation != names.generation
        || setters.functions.size() > 64) {
        setters.functions.clear();
        setters.engine = engine;
        setters.generation = names.generation;
    }
    auto found = setters.functions.find(fields);
    if (found != setters.functions.end())
        return found.value();
    QString parameters;
    QString body;
    for (int k = 0; k <= fields.size(); ++k) {
        const QString name
            = k < fields.size() ? names.names.at(fields.at(k)) : QStringLiteral("item_id");
        const QString parameter = QLatin1Char('v') + QString::number(k);
        parameters += (k > 0 ? QLatin1String(", ") : QLatin1String("")) + parameter;
        body += QStringLiteral("try { this[%1] = %2; } catch (e) {}\n")
                    .arg(scriptStringLiteral(name), parameter);
    }
    const QString source = QLatin1String("(function (") + parameters + QLatin1String(") {\n") + body
        + QLatin1String("})");
    GlobalsSetter setter;
    setter.function = engine->evaluate(source);
    if (!setter.function.isCallable())
        setter.function = QJSValue();
    setter.global = engine->globalObject();
    for (int k = 0; k <= fields.size(); ++k)
        setter.arguments.append(QJSValue());
    return setters.functions.insert(fields, setter).value();
}

// The fields a formula needs: those whose global names it spells out, or
// every field when it can reach the globals without naming them (through
// the global object, eval or a made function).
struct FieldUse
{
    bool all = false;
    QVector<int> fields;
    QVector<int> exposed; // what exposeItem sets: fields (or all) of exposed types
};

FieldUse analyseFieldUse(const QString &script, const QVector<QString> &names)
{
    static const QSet<QString> reachAll
        = { QStringLiteral("this"),     QStringLiteral("globalThis"),  QStringLiteral("eval"),
            QStringLiteral("Function"), QStringLiteral("constructor"), QStringLiteral("Reflect"),
            QStringLiteral("Proxy"),    QStringLiteral("__proto__"),   QStringLiteral("with") };
    FieldUse use;
    QSet<int> seen;
    const auto isStart
        = [](QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    const int size = script.size();
    for (int i = 0; i < size;) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\\')) {
            // An escape in an identifier ("\u0066_a") spells a name that the
            // text does not show.
            use.all = true;
            return use;
        }
        if (!isStart(c)) {
            // A number's letters ("1e5", "0x1f") are not identifiers.
            if (c.isDigit()) {
                while (i < size
                       && (script.at(i).isLetterOrNumber() || script.at(i) == QLatin1Char('_')))
                    ++i;
            } else {
                ++i;
            }
            continue;
        }
        int end = i + 1;
        while (end < size
               && (script.at(end).isLetterOrNumber() || script.at(end) == QLatin1Char('_')
                   || script.at(end) == QLatin1Char('$')))
            ++end;
        if (end < size && script.at(end) == QLatin1Char('\\')) {
            use.all = true;
            return use;
        }
        const QStringRef word = script.midRef(i, end - i);
        if (reachAll.contains(word.toString())) {
            use.all = true;
            return use;
        }
        if (word.startsWith(QLatin1String("f_"))) {
            for (int k = 0; k < names.size(); ++k) {
                if (names.at(k) == word && !seen.contains(k)) {
                    seen.insert(k);
                    use.fields.append(k);
                }
            }
        }
        i = end;
    }
    std::sort(use.fields.begin(), use.fields.end());
    return use;
}

// What analyseFieldUse says of a script under the current field names,
// remembered for the scripts seen lately (one per Formula field, as a rule).
const FieldUse &fieldUse(const QString &script, const GlobalNames &names)
{
    struct Cache
    {
        quint64 generation = 0;
        QHash<QString, FieldUse> uses;
        // The script asked for last (a pass asks for one script per item):
        // the same characters in memory, held here, are the same script.
        QString lastScript;
        const FieldUse *last = nullptr; // a node of uses, stable until cleared
    };
    thread_local Cache cache;
    Cache &c = cache;
    if (c.last && c.generation == names.generation && script.constData() == c.lastScript.constData()
        && script.size() == c.lastScript.size())
        return *c.last;
    if (c.generation != names.generation || c.uses.size() > 256) {
        c.uses.clear();
        c.generation = names.generation;
    }
    auto found = c.uses.find(script);
    if (found == c.uses.end()) {
        FieldUse use = analyseFieldUse(script, names.names);
        for (int i = 0; i < names.names.size(); ++i) {
            if (names.exposed.at(i) && (use.all || use.fields.contains(i)))
                use.exposed.append(i);
        }
        found = c.uses.insert(script, use);
    }
    c.lastScript = script;
    c.last = &found.value();
    return found.value();
}

// Calls setter with the item's values as the script's globals. A script may
// have given a global a setter of its own (or the global object a prototype
// with one), so this runs inside the run's window, under its limit. True
// when the setting was stopped there.
bool setGlobals(QJSEngine *engine, GlobalsSetter &setter, const QVector<QString> &names,
                const QVector<int> &fields, int dbTotal = -1)
{
    QJSValueList &values = setter.arguments;
    const int count = fields.size();
    QJSValue global = setter.global;
    if (setter.function.isCallable()) {
        setter.function.callWithInstance(global, values);
    } else {
        for (int k = 0; k < count; ++k)
            global.setProperty(names.at(fields.at(k)), values.at(k));
        global.setProperty(QStringLiteral("item_id"), values.at(count));
    }
    if (dbTotal >= 0)
        global.setProperty(QStringLiteral("db_total"), dbTotal);
    // The item's values are the globals' now; the list keeps none alive.
    for (QJSValue &value : values)
        value = QJSValue();
    return engine->isInterrupted();
}

// Sets the globals of the exposed fields that the script uses (every one
// when it may reach them without their names) and "item_id". True when the
// setting was stopped.
bool exposeItem(const DF &db, QJSEngine *engine, const DF::slinedata *ld, int id,
                const QString &script)
{
    const GlobalNames &names = globalNames(db.doc.docHeader);
    const FieldUse &use = fieldUse(script, names);
    GlobalsSetter &setter = globalsSetter(engine, names, use.exposed);
    QJSValueList &values = setter.arguments;
    const int count = use.exposed.size();
    for (int k = 0; k < count; ++k)
        values[k] = fieldValue(db, engine, ld, use.exposed.at(k));
    values[count] = engine->toScriptValue(id);
    return setGlobals(engine, setter, names.names, use.exposed);
}

// After a run in which setting the globals was stopped: the script left
// code behind that runs whenever an item is set up, and every later formula
// would wait for it to the limit. The next one gets a fresh engine. A value
// of an engine that is gone cannot even be copied: the result keeps its
// text only.
void dropPoisonedEngine(DF &db, ScriptResult &result)
{
    result.value = QJSValue();
    db.resetFormulaEngine();
}

// The script runner's name for a formula in a message to the user.
QString scriptTitle(const QString &script)
{
    const QString oneLine = script.simplified();
    return oneLine.size() <= 60 ? oneLine : oneLine.left(57) + QLatin1String("...");
}

// What one run of the script runner gave.
struct RunResult
{
    bool textMode = false;
    bool failed = false; // stopped, skipped or out of memory
    bool skipped = false; // the pass had no time left: nothing was computed
    double number = 0;
    ScriptResult result; // read within the run's limit
    // The result's text form.
    QString text() const { return skipped ? QString() : result.textForm(); }
};

// The fields whose global names a script holds (a plain substring search:
// "f_1" is also found inside "f_12") and that the script runner sets,
// remembered for the scripts seen lately.
const QVector<int> &namedFields(const QString &script, const GlobalNames &globals,
                                const QVector<DF::sdtype> &header)
{
    struct Cache
    {
        quint64 generation = 0;
        QHash<QString, QVector<int>> fields;
        // The script asked for last (a pass asks for one script per item).
        QString lastScript;
        const QVector<int> *last = nullptr; // a node of fields, stable until cleared
    };
    thread_local Cache cache;
    Cache &c = cache;
    if (c.last && c.generation == globals.generation
        && script.constData() == c.lastScript.constData() && script.size() == c.lastScript.size())
        return *c.last;
    const QVector<QString> &names = globals.names;
    if (c.generation != globals.generation || c.fields.size() > 256) {
        c.fields.clear();
        c.generation = globals.generation;
    }
    auto found = c.fields.find(script);
    if (found == c.fields.end()) {
        QVector<int> fields;
        for (int i = 0; i < names.size(); ++i) {
            if (exposedType(header.at(i).type) && script.contains(names.at(i)))
                fields.append(i);
        }
        found = c.fields.insert(script, fields);
    }
    c.lastScript = script;
    c.last = &found.value();
    return found.value();
}

// scriptTitle of the script run last: a pass runs one script per item.
const QString &lastScriptTitle(const QString &script)
{
    thread_local QString lastScript;
    thread_local QString title;
    if (script.constData() != lastScript.constData() || script.size() != lastScript.size()) {
        lastScript = script;
        title = scriptTitle(script);
    }
    return title;
}

RunResult runScript(DF &db, DF::slinedata *ld, const QString &script, int size, int id)
{
    QJSEngine *engine = db.formulaEngine();
    RunResult run;
    const GlobalNames &globals = globalNames(db.doc.docHeader);
    const QVector<int> &fields = namedFields(script, globals, db.doc.docHeader);
    // The globals are set in one call of a script function: set one by one
    // from outside, each would name its property with a new script string.
    GlobalsSetter &setter = globalsSetter(engine, globals, fields);
    QJSValueList &values = setter.arguments;
    const int count = fields.size();
    for (int k = 0; k < count; ++k) {
        const int i = fields.at(k);
        const DF::sdtype &def = db.doc.docHeader.at(i);
        const auto t = DF::EntryTypes(def.type);
        switch (t) {
        case DF::TypeNumber:
            values[k] = QJSValue(ld->getDoubleValue(i, t, def.id));
            break;
        case DF::TypeInteger:
        case DF::TypeRating:
            values[k] = QJSValue(ld->getIntValue(i, t, def.id));
            break;
        case DF::TypeDate:
            values[k] = dateValue(engine, ld->getIntValue(i, t, def.id));
            break;
        case DF::TypeString: {
            const QString text = ld->getStringValue(i, t, def.id);
            bool ok = false;
            text.toDouble(&ok);
            if (!text.isEmpty() && !ok) {
                values[k] = engine->toScriptValue(text);
                run.textMode = true;
            } else {
                values[k] = QJSValue(double(DF::toNumber(text)));
            }
            break;
        }
        default: // Category
            values[k] = QJSValue(double(DF::toNumber(ld->getStringValue(i, t, def.id))));
            break;
        }
    }
    values[count] = QJSValue(id);
    const QString &title = lastScriptTitle(script);
    const bool namesTotal = script.contains(QLatin1String("db_total"));
    // What the call in the run's window needs, behind one pointer, so that
    // the call is made without an allocation per item.
    struct
    {
        QJSEngine *engine;
        GlobalsSetter *setter;
        const QVector<QString> *names;
        const QVector<int> *fields;
        int dbTotal;
        bool stopped = false;
    } set { engine, &setter, &globals.names, &fields, namesTotal ? size : -1 };
    const std::function<void()> before = [p = &set] {
        p->stopped = setGlobals(p->engine, *p->setter, *p->names, *p->fields, p->dbTotal);
    };
    // A text-mode run reads the text of any result; a number-mode run needs
    // it only to tell why a result is no number.
    const int reads = ScriptWatchdog::ReadNumber
        | (run.textMode ? ScriptWatchdog::ReadText : ScriptWatchdog::ReadTextUnlessNumber);
    DF::FormulaRun how = DF::FormulaRun::Finished;
    run.result = db.runFormulaScript(script, title, reads, how, &before);
    if (set.stopped && how == DF::FormulaRun::Stopped)
        dropPoisonedEngine(db, run.result);
    if (how == DF::FormulaRun::Skipped) {
        // Not set: the list keeps none of the item's values alive.
        for (QJSValue &value : values)
            value = QJSValue();
    }
    run.failed = how != DF::FormulaRun::Finished;
    run.skipped = how == DF::FormulaRun::Skipped;
    run.number = run.failed ? std::numeric_limits<double>::quiet_NaN() : run.result.number;
    return run;
}

} // namespace

CDataFile::FormulaPass::FormulaPass(CDataFile *db)
    : m_db(db)
{
    FormulaPassState &pass = m_db->m_formulaPass;
    if (pass.depth++ == 0)
        pass = FormulaPassState { 1, 0, false, QString(), 0 };
    if (passesOnThread++ == 0)
        currentPass = ++lastPass;
}

CDataFile::FormulaPass::~FormulaPass()
{
    FormulaPassState &pass = m_db->m_formulaPass;
    if (--passesOnThread == 0)
        currentPass = 0;
    if (--pass.depth > 0 || pass.stoppedField.isNull())
        return;
    QString text = StaticTranslate::t(QStringLiteral("The formula \"%1\" took too long and was "
                                                     "stopped."))
                       .arg(pass.stoppedField);
    if (pass.skipped > 0) {
        text += QLatin1Char(' ')
            + StaticTranslate::t(QStringLiteral("The time for formulas ran out: %1 results were "
                                                "not computed and keep their previous values."))
                  .arg(pass.skipped);
    }
    pass.stoppedField = QString();
    m_db->userPrompts()->showInfoMessageBox(StaticTranslate::t(QStringLiteral("Formula")), text);
}

void CDataFile::calcFormulaAll()
{
    const FormulaPass pass(this);
    for (int i = 0; i < doc.lines.size(); ++i)
        calcFormula(doc.lines.at(i), i);
}

ScriptResult CDataFile::runFormulaScript(const QString &script, const QString &title, int reads,
                                         FormulaRun &how, const std::function<void()> *before)
{
    FormulaPassState &pass = m_formulaPass;
    const bool inPass = pass.depth > 0;
    int limitMs = formulaTimeoutMs;
    bool budgetLimits = false;
    if (inPass) {
        const qint64 leftMs = formulaPassBudgetMs - pass.usedNs / 1000000;
        if (leftMs <= 0)
            pass.spent = true;
        if (pass.spent) {
            ++pass.skipped;
            how = FormulaRun::Skipped;
            return ScriptResult();
        }
        if (leftMs < limitMs) {
            limitMs = int(leftMs);
            budgetLimits = true;
        }
    }

    ScriptWatchdog *watchdog = ScriptWatchdog::forEngine(formulaEngine());
    QElapsedTimer clock;
    clock.start();
    ScriptResult result = watchdog->runAndRead(script, limitMs, reads, before);
    if (inPass)
        pass.usedNs += clock.nsecsElapsed();

    switch (ScriptWatchdog::Outcome(result.outcome)) {
    case ScriptWatchdog::Outcome::Finished:
        how = FormulaRun::Finished;
        break;
    case ScriptWatchdog::Outcome::Stopped:
        if (inPass && pass.stoppedField.isNull())
            pass.stoppedField = title;
        if (budgetLimits) {
            // Stopped by the pass's budget, not by its own limit: the item
            // keeps its result like the ones after it.
            pass.spent = true;
            ++pass.skipped;
            how = FormulaRun::Skipped;
            result = ScriptResult();
        } else {
            how = FormulaRun::Stopped;
        }
        break;
    case ScriptWatchdog::Outcome::OutOfMemory:
    case ScriptWatchdog::Outcome::TooMuchMemory:
        // The engine's state is lost, or holds too much; the next script
        // gets a fresh one. A value of an engine that is gone cannot even be
        // copied: the result keeps its text.
        result.value = QJSValue();
        resetFormulaEngine();
        how = FormulaRun::OutOfMemory;
        break;
    }
    return result;
}

void CDataFile::calcFormula(slinedata *ld, int id)
{
    if (!ld)
        return;
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        if (doc.docHeader.at(i).type == TypeFormula)
            calcFormula(ld, i, id);
    }
}

void CDataFile::calcFormula(slinedata *ld, int idx, int id)
{
    if (!ld || idx < 0 || idx >= doc.docHeader.size() || idx >= ld->fieldsSize()
        || ld->isFieldNull(idx))
        return;
    const sdtype &def = doc.docHeader.at(idx);
    if (def.type != TypeFormula)
        return;
    const QString title = def.title.isEmpty() ? def.id : def.title;

    QString script = ld->getFormulaValue(idx, def.id);
    if (script.isEmpty())
        script = def.values.value(0);

    // A pass that has spent its budget leaves the item as it is.
    if (m_formulaPass.depth > 0 && m_formulaPass.spent) {
        ++m_formulaPass.skipped;
        return;
    }
    SDTFormula value = ld->getSdtFormula(idx, def.id);
    FormulaRun how = FormulaRun::Finished;
    // The item's globals are set in the first run's window.
    struct
    {
        CDataFile *db;
        QJSEngine *engine;
        slinedata *ld;
        int id;
        const QString *script;
        bool stopped = false;
    } expose { this, formulaEngine(), ld, id, &script };
    // One pointer: the call is made without an allocation per item.
    const std::function<void()> before
        = [p = &expose] { p->stopped = exposeItem(*p->db, p->engine, p->ld, p->id, *p->script); };

    if (def.flags & 2) {
        ScriptResult result
            = runFormulaScript(script, title, ScriptWatchdog::ReadText, how, &before);
        if (expose.stopped && how == FormulaRun::Stopped)
            dropPoisonedEngine(*this, result);
        if (how == FormulaRun::Skipped)
            return;
        value.textResult2 = result.text;
        ld->setSdtFormula(idx, value, def.id);
        return;
    }

    {
        ScriptResult first
            = runFormulaScript(script, title, ScriptWatchdog::ReadNumber, how, &before);
        if (expose.stopped && how == FormulaRun::Stopped)
            dropPoisonedEngine(*this, first);
        if (how == FormulaRun::Skipped)
            return;
        value.numberResult = first.number;
        value.textResult = QLatin1String("");
        if (how != FormulaRun::Finished) {
            // A second run would only fail again.
            value.textResult = first.text;
            ld->setSdtFormula(idx, value, def.id);
            return;
        }
    }

    // The text form comes from a second run, as it always has: scripts that
    // count their runs in a global rely on it.
    const ScriptResult second
        = runFormulaScript(script, title, ScriptWatchdog::ReadTextUnlessNumber, how);
    if (how == FormulaRun::Skipped)
        return;
    QString text;
    if (!ScriptNumber::resultReadsAsFloat(second, &text))
        value.textResult = text;
    ld->setSdtFormula(idx, value, def.id);
}

double CDataFile::calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id,
                              bool textIfNotConvertible, QString *stringResultValue)
{
    Q_UNUSED(textIfNotConvertible)
    if (!ld) {
        qCWarning(lcDatabase) << "ERR 210787 ld == NULL";
        isError = true;
        return std::numeric_limits<double>::quiet_NaN();
    }
    const RunResult run = runScript(*this, ld, script, size, id);
    if (run.failed) {
        isError = true;
        return run.number;
    }
    if (run.textMode) {
        isError = false;
        if (stringResultValue)
            *stringResultValue = run.text();
        return 0;
    }
    isError = std::isnan(run.number);
    return run.number;
}

int CDataFile::calcFormulaField(const QString &formula, const QString &nameField,
                                QString *errorText)
{
    qCDebug(lcDatabase) << "calcFormulaField" << nameField;
    const int idx = indexByFieldID(nameField);
    if (idx < 0)
        return -1;
    const auto t = EntryTypes(doc.docHeader.at(idx).type);
    if (t != TypeNumber && t != TypeInteger && t != TypeRating)
        return -1;

    const FormulaPass pass(this);
    int unchanged = 0;
    const auto report = [&](int item, const QString &problem) {
        if (errorText && unchanged == 0)
            *errorText = QStringLiteral("Item %1: %2").arg(item + 1).arg(problem);
        ++unchanged;
    };
    const int size = doc.lines.size();
    for (int j = 0; j < size; ++j) {
        slinedata *ld = doc.lines.at(j);
        if (!ld)
            continue;
        const RunResult run = runScript(*this, ld, formula, size, j);
        if (run.skipped) {
            report(j, QStringLiteral("the formula was not run: the time for formulas ran out"));
            continue;
        }
        // A failed run, a text or a number the field cannot hold must not
        // overwrite the item's value with NaN or 0.
        if (run.textMode) {
            report(j, QStringLiteral("the formula gives a text: ") + run.text());
            continue;
        }
        if (!std::isfinite(run.number)) {
            report(j, QStringLiteral("the formula gives no number: ") + run.text());
            continue;
        }
        if (t == TypeNumber) {
            ld->setDoubleValue(idx, run.number, nameField);
        } else if (t == TypeInteger) {
            const double whole = std::trunc(run.number);
            if (whole < std::numeric_limits<qint32>::min()
                || whole > std::numeric_limits<qint32>::max()) {
                report(j, QStringLiteral("the number is too large for the field: ") + run.text());
                continue;
            }
            ld->setIntValue(idx, int(whole), TypeInteger, nameField);
        } else {
            ld->setRatingIntValue(idx, int(std::trunc(qBound(0.0, run.number, 5.0))), nameField);
        }
    }
    return unchanged;
}

float CDataFile::toNumber(const QString &text)
{
    return lenientToNumber(text, QLocale::system());
}
