#include "cdatafile.h"
#include "databaselog.h"

#include "lenientnumber.h"
#include "scripthost.h"
#include "scriptnumber.h"
#include "scriptwatchdog.h"
#include "statictranslate.h"
#include "timedwork.h"
#include "userprompts.h"
#include "userwait.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <limits>

#include <unistd.h>

// Formula fields and the script runner. Every run goes to the database's
// script host, a helper process with a time and a memory limit, so a
// formula from a database file cannot end or hang the program; a pass over
// every item shares one time budget. Passes over many items are sent as
// batches: the helper runs while the next items' globals are made here.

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

// A packed date as the global of a Date field: local midnight as an
// instant; a missing year, month or day gives an invalid Date.
ScriptHost::Value dateGlobal(qint32 packed)
{
    const qint64 msecs = passMidnight(packed);
    ScriptHost::Value value;
    value.kind = ScriptHost::Value::Date;
    value.number
        = msecs == invalidMidnight ? std::numeric_limits<double>::quiet_NaN() : double(msecs);
    return value;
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

// The value of field i of ld as a Formula field's global holds it.
ScriptHost::Value fieldGlobal(const DF &db, const DF::slinedata *ld, int i)
{
    const DF::sdtype &def = db.doc.docHeader.at(i);
    ScriptHost::Value value;
    switch (def.type) {
    case DF::TypeNumber:
        return ScriptHost::Value::fromNumber(ld->getDoubleValue(i, DF::TypeNumber, def.id));
    case DF::TypeInteger:
    case DF::TypeRating:
        return ScriptHost::Value::fromNumber(ld->getIntValue(i, DF::EntryTypes(def.type), def.id));
    case DF::TypeDate:
        return dateGlobal(ld->getIntValue(i, DF::TypeDate, def.id));
    case DF::TypeString:
    case DF::TypeCategory:
        // Made a number in the helper when the whole text reads as one.
        value.kind = ScriptHost::Value::TextOrNumber;
        value.text = ld->getStringValue(i, DF::EntryTypes(def.type), def.id);
        return value;
    default:
        return value;
    }
}

const QString &itemIdName()
{
    static const QString name = QStringLiteral("item_id");
    return name;
}

// The fields a formula needs: those whose global names it spells out, or
// every field when it can reach the globals without naming them (through
// the global object, eval or a made function).
struct FieldUse
{
    bool all = false;
    QVector<int> fields;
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
    if (found == c.uses.end())
        found = c.uses.insert(script, analyseFieldUse(script, names.names));
    c.lastScript = script;
    c.last = &found.value();
    return found.value();
}
// The script runner's name for a formula in a message to the user.
QString scriptTitle(const QString &script)
{
    const QString oneLine = script.simplified();
    return oneLine.size() <= 60 ? oneLine : oneLine.left(57) + QLatin1String("...");
}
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

} // namespace

// The fields whose globals a Formula field's run sets: those that any script
// run in the formulas' engine has named, since a function that one script
// leaves there reads the globals it names whenever another script calls it;
// every exposed field once a script could reach the globals without naming
// them. Runs are made in the order they run, so a function is always named
// by a script made before the run that calls it.
struct CDataFile::EngineFields
{
    quint64 namesGeneration = 0; // of the GlobalNames the lists are made for
    QSet<QString> named; // global names
    bool all = false;
    QVector<int> exposed; // fields of exposed types to set, in order
    // The scripts taken in under these names, held so that the same text in
    // memory is known at once: a pass runs the same few scripts for every
    // item.
    QVector<QString> taken;
};

const QVector<int> &CDataFile::engineFields(const QString &script)
{
    if (!m_engineFields)
        m_engineFields = std::make_shared<EngineFields>();
    EngineFields &e = *m_engineFields;
    const GlobalNames &names = globalNames(doc.docHeader);
    const bool sameNames = e.namesGeneration == names.generation;
    if (sameNames) {
        for (const QString &taken : qAsConst(e.taken)) {
            if (script.constData() == taken.constData() && script.size() == taken.size())
                return e.exposed;
        }
    } else {
        e.taken.clear();
    }
    const FieldUse &use = fieldUse(script, names);
    bool changed = !sameNames;
    if (use.all && !e.all) {
        e.all = true;
        changed = true;
    }
    for (const int i : use.fields) {
        const QString &name = names.names.at(i);
        if (!e.named.contains(name)) {
            e.named.insert(name);
            changed = true;
        }
    }
    if (changed) {
        e.exposed.clear();
        for (int i = 0; i < names.names.size(); ++i) {
            if (names.exposed.at(i) && (e.all || e.named.contains(names.names.at(i))))
                e.exposed.append(i);
        }
        e.namesGeneration = names.generation;
    }
    if (e.taken.size() >= 64)
        e.taken.clear();
    e.taken.append(script);
    return e.exposed;
}

namespace {

// The run of a Formula field's script for one item: the globals of the
// exposed fields that scripts in the engine use (fields) and "item_id".
// Number mode runs it again for the result's text: scripts that count their
// runs in a global rely on that.
void formulaFieldRun(const DF &db, const DF::slinedata *ld, int id, const QString &script,
                     const QVector<int> &fields, bool textMode, int limitMs, ScriptHost::Run *run)
{
    const GlobalNames &names = globalNames(db.doc.docHeader);
    run->script = script;
    run->limitMs = limitMs;
    run->reads = textMode ? ScriptWatchdog::ReadText : ScriptWatchdog::ReadNumber;
    run->flags = ScriptHostProtocol::Compile | ScriptHostProtocol::FreshEngineAfterStoppedSetting
        | (textMode ? 0 : ScriptHostProtocol::TextRunAfter);
    const int count = fields.size();
    run->globals.resize(count + 1);
    ScriptHost::Global *globals = run->globals.data();
    for (int k = 0; k < count; ++k) {
        const int i = fields.at(k);
        globals[k].name = names.names.at(i);
        globals[k].value = fieldGlobal(db, ld, i);
    }
    globals[count].name = itemIdName();
    globals[count].value = ScriptHost::Value::fromNumber(id);
}

// The run of the script runner for one item: the globals of the fields it
// names, "item_id" and, when it names it, "db_total". True when a String
// field it names holds a text that is no number: the run is in text mode.
bool scriptRunnerRun(const DF &db, const DF::slinedata *ld, int id, int size, const QString &script,
                     int limitMs, ScriptHost::Run *run)
{
    const GlobalNames &globals = globalNames(db.doc.docHeader);
    const QVector<int> &fields = namedFields(script, globals, db.doc.docHeader);
    bool textMode = false;
    const int count = fields.size();
    run->globals.resize(count + 1);
    ScriptHost::Global *out = run->globals.data();
    for (int k = 0; k < count; ++k) {
        const int i = fields.at(k);
        const DF::sdtype &def = db.doc.docHeader.at(i);
        const auto t = DF::EntryTypes(def.type);
        out[k].name = globals.names.at(i);
        ScriptHost::Value &value = out[k].value;
        switch (t) {
        case DF::TypeNumber:
            value = ScriptHost::Value::fromNumber(ld->getDoubleValue(i, t, def.id));
            break;
        case DF::TypeInteger:
        case DF::TypeRating:
            value = ScriptHost::Value::fromNumber(ld->getIntValue(i, t, def.id));
            break;
        case DF::TypeDate:
            value = dateGlobal(ld->getIntValue(i, t, def.id));
            break;
        case DF::TypeString: {
            const QString text = ld->getStringValue(i, t, def.id);
            bool ok = false;
            text.toDouble(&ok);
            if (!text.isEmpty() && !ok) {
                value = ScriptHost::Value::fromText(text);
                textMode = true;
            } else {
                value = ScriptHost::Value::fromNumber(double(DF::toNumber(text)));
            }
            break;
        }
        default: // Category
            value = ScriptHost::Value::fromNumber(
                double(DF::toNumber(ld->getStringValue(i, t, def.id))));
            break;
        }
    }
    out[count].name = itemIdName();
    out[count].value = ScriptHost::Value::fromNumber(id);
    run->script = script;
    run->limitMs = limitMs;
    // A text-mode run reads the text of any result; a number-mode run needs
    // it only to tell why a result is no number.
    run->reads = ScriptWatchdog::ReadNumber
        | (textMode ? ScriptWatchdog::ReadText : ScriptWatchdog::ReadTextUnlessNumber);
    run->flags = ScriptHostProtocol::Compile | ScriptHostProtocol::FreshEngineAfterStoppedSetting;
    if (script.contains(QLatin1String("db_total"))) {
        run->flags |= ScriptHostProtocol::HasDbTotal;
        run->dbTotal = size;
    }
    return textMode;
}

// About what the texts of a run's globals take to send. (The script is one
// of the few a pass runs for every item.)
qint64 runBytes(const ScriptHost::Run &run)
{
    qint64 bytes = 0;
    for (const ScriptHost::Global &global : run.globals)
        bytes += 2 * qint64(global.value.text.size());
    return bytes;
}

// The runs of a pass go to the helper in parts of about this many bytes.
constexpr qint64 formulaPartBytes = qint64(8) << 20;

bool hasFormulaField(const QVector<DF::sdtype> &header)
{
    return std::any_of(header.cbegin(), header.cend(),
                       [](const DF::sdtype &def) { return def.type == DF::TypeFormula; });
}

} // namespace

bool CDataFile::aPassRunsOnThisThread()
{
    return passesOnThread > 0;
}

CDataFile::FormulaPass::FormulaPass(CDataFile *db)
    : m_db(db)
{
    FormulaPassState &pass = m_db->m_formulaPass;
    if (pass.depth++ == 0) {
        pass = FormulaPassState();
        pass.depth = 1;
        pass.waitLevel = UserWait::depth();
        // The pass finds its items by position: the list refuses to change
        // until it ends.
        m_db->doc.lines.hold();
    }
    TimedWork::begin(pass.waitLevel);
    if (passesOnThread++ == 0)
        currentPass = ++lastPass;
}

CDataFile::FormulaPass::~FormulaPass()
{
    FormulaPassState &pass = m_db->m_formulaPass;
    TimedWork::end();
    if (--passesOnThread == 0)
        currentPass = 0;
    if (pass.depth == 1)
        m_db->doc.lines.release();
    if (--pass.depth > 0
        || (pass.stoppedField.isNull() && pass.skipped == 0 && pass.overBound == 0))
        return;
    QStringList text;
    if (!pass.stoppedField.isNull()) {
        text << StaticTranslate::t(QStringLiteral("The formula \"%1\" took too long and was "
                                                  "stopped."))
                    .arg(pass.stoppedField);
    }
    if (pass.skipped > 0) {
        text << StaticTranslate::t(QStringLiteral("The time for formulas ran out: %1 results were "
                                                  "not computed and keep their previous values."))
                    .arg(pass.skipped);
    }
    if (pass.overBound > 0) {
        text << StaticTranslate::t(QStringLiteral("%1 results did not fit in the %2 characters "
                                                  "that the results of one recalculation may "
                                                  "hold together and show an error instead."))
                    .arg(pass.overBound)
                    .arg(m_db->formulaPassResultChars);
    }
    pass = FormulaPassState();
    m_db->userPrompts()->showInfoMessageBox(StaticTranslate::t(QStringLiteral("Formula")),
                                            text.join(QLatin1Char(' ')));
}

void CDataFile::calcFormulaAll(const std::function<void(int)> &progress)
{
    const FormulaPass pass(this);
    int next = 0;
    calcFormulas(
        [&](FormulaItem *item) {
            if (next >= doc.lines.size())
                return false;
            item->ld = doc.lines.at(next);
            item->id = next++;
            return true;
        },
        nullptr,
        progress ? std::function<void(int)>([&progress](int id) { progress(id + 1); })
                 : std::function<void(int)>());
}

// A batch of formula runs joins the pass under way, or is one of its own,
// and counts its whole time against the pass's budget: the helper's runs
// and what the program does with them (the globals it makes, the results it
// converts and stores, the texts it takes in). Nested batches (run by an
// event served while one waits) count within the outermost.
class CDataFile::FormulaBatch
{
public:
    explicit FormulaBatch(CDataFile *db)
        : m_pass(db)
        , m_state(db->m_formulaPass)
    {
        // The time between the pass's batches is not its formulas'.
        if (m_state.batches++ == 0)
            m_state.clock.markNs = UserWait::clockNs(m_state.waitLevel);
    }
    ~FormulaBatch()
    {
        if (--m_state.batches == 0)
            m_state.clock.settle(UserWait::clockNs(m_state.waitLevel));
    }
    FormulaBatch(const FormulaBatch &) = delete;
    FormulaBatch &operator=(const FormulaBatch &) = delete;

private:
    const FormulaPass m_pass;
    FormulaPassState &m_state;
};

qint64 CDataFile::defaultFormulaPassResultChars()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    return defaultFormulaPassResultChars(pages > 0 && pageBytes > 0 ? qint64(pages) * pageBytes
                                                                    : 0);
}

qint64 CDataFile::defaultFormulaPassResultChars(qint64 memoryBytes)
{
    return qBound(qint64(64) << 20, memoryBytes / 16, qint64(512) << 20);
}

QString CDataFile::formulaPassFullMessage(qint64 chars)
{
    return StaticTranslate::t(QStringLiteral("RangeError: the results of this recalculation are "
                                             "longer than %1 characters together"))
        .arg(chars);
}

qint64 CDataFile::formulaBudgetLeftMs()
{
    FormulaPassState &pass = m_formulaPass;
    if (pass.depth == 0)
        return 0;
    if (pass.spent)
        return -1;
    const qint64 clockNs = pass.batches > 0
        ? pass.clock.chargedAt(UserWait::clockNs(pass.waitLevel))
        : pass.clock.chargedNs;
    const qint64 usedNs = std::max(clockNs, pass.helperChargedNs);
    const qint64 leftMs = formulaPassBudgetMs - usedNs / 1000000;
    if (leftMs <= 0)
        pass.spent = true;
    return pass.spent ? -1 : leftMs;
}

void CDataFile::chargeFormulaRun(const ScriptHostResult &result)
{
    if (m_formulaPass.depth > 0)
        m_formulaPass.helperChargedNs += result.chargedNs();
}

CDataFile::FormulaRun CDataFile::settleFormulaRun(const ScriptResult &result, bool skipped,
                                                  bool budgetLimited, const QString &title)
{
    FormulaPassState &pass = m_formulaPass;
    const bool inPass = pass.depth > 0;
    // A run that finished gets its allowance of the pass's clock.
    if (inPass && !skipped && pass.batches > 0)
        pass.clock.settle(UserWait::clockNs(pass.waitLevel),
                          result.outcome == int(ScriptWatchdog::Outcome::Finished) ? 1 : 0);
    if (skipped) {
        if (inPass) {
            pass.spent = true;
            ++pass.skipped;
        }
        return FormulaRun::Skipped;
    }
    switch (ScriptWatchdog::Outcome(result.outcome)) {
    case ScriptWatchdog::Outcome::Finished:
        return FormulaRun::Finished;
    case ScriptWatchdog::Outcome::Stopped:
        if (inPass && pass.stoppedField.isNull())
            pass.stoppedField = title;
        // Cut short by the pass's budget, it ran and was stopped all the
        // same: it gives the failed value and its error; the runs after it
        // are skipped.
        if (budgetLimited && inPass)
            pass.spent = true;
        return FormulaRun::Stopped;
    case ScriptWatchdog::Outcome::OutOfMemory:
    case ScriptWatchdog::Outcome::TooMuchMemory:
        // The helper has ended (or was ended); the next run gets a fresh one.
        break;
    }
    return FormulaRun::OutOfMemory;
}

void CDataFile::calcFormula(slinedata *ld, int id)
{
    if (!ld)
        return;
    bool given = false;
    calcFormulas([&](FormulaItem *item) {
        if (given)
            return false;
        item->ld = ld;
        item->id = id;
        given = true;
        return true;
    });
}

void CDataFile::calcFormula(slinedata *ld, int idx, int id)
{
    if (!ld || idx < 0)
        return;
    bool given = false;
    calcFormulas([&](FormulaItem *item) {
        if (given)
            return false;
        item->ld = ld;
        item->id = id;
        item->field = idx;
        given = true;
        return true;
    });
}

namespace {

// The Formula fields to run for the items a batch gives, in order: each
// item's every Formula field in definition order, or the one it names.
// Fields that cannot run (no such field, an empty slot) are passed over.
class FormulaJobs
{
public:
    struct Job
    {
        DF::slinedata *ld = nullptr;
        int idx = -1;
        int id = 0;
        bool textMode = false;
    };

    FormulaJobs(const DF &db, const DF::FormulaItems &next,
                const std::function<void(int)> &progress)
        : m_db(db)
        , m_next(next)
        , m_progress(progress)
    {
        for (int i = 0; i < db.doc.docHeader.size(); ++i) {
            if (db.doc.docHeader.at(i).type == DF::TypeFormula)
                m_fields.append(i);
        }
    }

    bool next(Job *job)
    {
        for (;;) {
            int idx = -1;
            if (!nextField(&idx))
                return false;
            const DF::slinedata *ld = m_item.ld;
            const QVector<DF::sdtype> &header = m_db.doc.docHeader;
            if (!ld || idx < 0 || idx >= header.size() || idx >= ld->fieldsSize()
                || ld->isFieldNull(idx) || header.at(idx).type != DF::TypeFormula)
                continue;
            *job = Job { m_item.ld, idx, m_item.id, (header.at(idx).flags & 2) != 0 };
            return true;
        }
    }

private:
    // The next field index of the current item, taking the next item when
    // the current one has none left.
    bool nextField(int *idx)
    {
        for (;;) {
            if (!m_haveItem) {
                m_item = DF::FormulaItem();
                if (m_ended || !m_next(&m_item)) {
                    m_ended = true;
                    return false;
                }
                m_haveItem = true;
                m_fieldAt = 0;
                if (m_progress)
                    m_progress(++m_items);
            }
            if (m_item.field >= 0 ? m_fieldAt == 0 : m_fieldAt < m_fields.size()) {
                *idx = m_item.field >= 0 ? m_item.field : m_fields.at(m_fieldAt);
                ++m_fieldAt;
                return true;
            }
            m_haveItem = false;
        }
    }

    const DF &m_db;
    const DF::FormulaItems &m_next;
    const std::function<void(int)> &m_progress;
    QVector<int> m_fields;
    DF::FormulaItem m_item;
    bool m_haveItem = false;
    bool m_ended = false; // next gave false: it is not asked again
    int m_fieldAt = 0;
    int m_items = 0;
};

} // namespace

void CDataFile::calcFormulas(const FormulaItems &next, const std::function<void(int)> &progress,
                             const std::function<void(int)> &stored)
{
    if (!hasFormulaField(doc.docHeader))
        return;
    const FormulaBatch batch(this);
    FormulaPassState &pass = m_formulaPass;
    FormulaJobs jobs(*this, next, progress);
    const auto nextJob = [&](FormulaJobs::Job *job) {
        while (jobs.next(job)) {
            if (formulaBudgetLeftMs() < 0) {
                ++pass.skipped;
            } else if (pass.full) {
                // Past the bound of the pass's results: not run at all.
                storeOverBound(job->ld, job->idx, job->textMode);
            } else {
                return true;
            }
        }
        return false;
    };
    // Nothing to run (every item skipped, or none): no helper is started.
    FormulaJobs::Job job;
    bool haveJob = nextJob(&job);
    // The runs sent, waiting for their results (which come in order).
    std::deque<FormulaJobs::Job> sent;
    bool ended = false;
    while (haveJob && !ended) {
        // The helper is sent runs far ahead of their results. Runs that
        // carry long texts go in parts of a bounded size, so that what is
        // sent ahead when the pass's time runs out is little.
        qint64 partBytes = 0;
        scriptHost()->runMany(
            [&](ScriptHost::Run *run) {
                if (!haveJob || partBytes >= formulaPartBytes)
                    return false;
                const sdtype &def = doc.docHeader.at(job.idx);
                QString script = job.ld->getFormulaValue(job.idx, def.id);
                if (script.isEmpty())
                    script = def.values.value(0);
                formulaFieldRun(*this, job.ld, job.id, script, engineFields(script), job.textMode,
                                formulaTimeoutMs, run);
                partBytes += runBytes(*run);
                sent.push_back(job);
                haveJob = nextJob(&job);
                return true;
            },
            [&](ScriptHost::Result &result) {
                const FormulaJobs::Job done = sent.front();
                sent.pop_front();
                storeFormulaResult(done.ld, done.idx, done.textMode, result);
                if (stored)
                    stored(done.id);
                // Past the bound, the runs sent ahead are dropped. (Once the
                // pass's time is spent, no run is made: those sent, a part
                // at most, come back stopped by the helper's count of it.)
                ended = pass.full;
                return !ended;
            },
            qMax<qint64>(0, formulaBudgetLeftMs()));
        ended = ended || formulaBudgetLeftMs() < 0;
    }
    // What the batch did not take in is not computed, or past the bound.
    if (haveJob)
        sent.push_back(job);
    for (const FormulaJobs::Job &rest : sent) {
        if (formulaBudgetLeftMs() >= 0 && pass.full)
            storeOverBound(rest.ld, rest.idx, rest.textMode);
        else
            ++pass.skipped;
    }
    while (nextJob(&job)) { }
}

// An item's Formula field past the bound of the pass's results: the error
// in place of the result, in either mode.
void CDataFile::storeOverBound(slinedata *ld, int idx, bool textMode)
{
    const sdtype &def = doc.docHeader.at(idx);
    SDTFormula value = ld->getSdtFormula(idx, def.id);
    const QString error = formulaPassFullMessage(formulaPassResultChars);
    if (textMode) {
        value.textResult2 = error;
    } else {
        value.numberResult = std::numeric_limits<double>::quiet_NaN();
        value.textResult = error;
    }
    ld->setSdtFormula(idx, value, def.id);
    m_formulaPass.full = true;
    ++m_formulaPass.overBound;
}

// Whether chars more characters of results fit in what the pass may keep;
// they are counted when they do.
bool CDataFile::keepResultChars(qint64 chars)
{
    FormulaPassState &pass = m_formulaPass;
    if (pass.full || pass.keptChars + chars > formulaPassResultChars)
        return false;
    pass.keptChars += chars;
    return true;
}

// Stores what a Formula field's run gave in its item: in text mode the
// text as the second text result; in number mode the number, and the text
// of the second run when it is no number (a failed run's error text).
void CDataFile::storeFormulaResult(slinedata *ld, int idx, bool textMode,
                                   const ScriptHost::Result &result)
{
    const sdtype &def = doc.docHeader.at(idx);
    const QString title = def.title.isEmpty() ? def.id : def.title;
    chargeFormulaRun(result);
    FormulaRun how = settleFormulaRun(result.first, result.skipped, result.budgetLimited, title);
    if (how == FormulaRun::Skipped)
        return;
    SDTFormula value = ld->getSdtFormula(idx, def.id);
    if (textMode) {
        if (!keepResultChars(result.first.text.size())) {
            storeOverBound(ld, idx, textMode);
            return;
        }
        value.textResult2 = result.first.text;
        ld->setSdtFormula(idx, value, def.id);
        return;
    }
    value.numberResult = result.first.number;
    value.textResult = QLatin1String("");
    if (how != FormulaRun::Finished || !result.hasSecond) {
        // A second run would only fail again.
        if (!keepResultChars(result.first.text.size())) {
            storeOverBound(ld, idx, textMode);
            return;
        }
        value.textResult = result.first.text;
        ld->setSdtFormula(idx, value, def.id);
        return;
    }
    // The text form comes from the second run.
    how = settleFormulaRun(result.second, result.secondSkipped, result.secondBudgetLimited, title);
    if (how == FormulaRun::Skipped)
        return;
    QString text;
    if (!ScriptNumber::resultReadsAsFloat(result.second, &text)) {
        if (!keepResultChars(text.size())) {
            storeOverBound(ld, idx, textMode);
            return;
        }
        value.textResult = text;
    }
    ld->setSdtFormula(idx, value, def.id);
}

void CDataFile::runScriptOver(const QString &script, int size, const FormulaItems &next,
                              const ScriptRunDone &done, bool endAtFirstError)
{
    const FormulaBatch batch(this);
    const qint64 budgetMs = formulaBudgetLeftMs();
    if (budgetMs < 0) {
        skipScriptRuns(next, done);
        return;
    }
    const QString &title = lastScriptTitle(script);
    // What it names, functions it leaves in the engine may read later.
    engineFields(script);
    struct Job
    {
        FormulaItem item;
        bool textMode;
    };
    std::deque<Job> sent;
    bool outOfTime = false;
    bool exhausted = false; // next gave false: it is not asked again
    bool ended = false; // done gave false
    scriptHost()->runMany(
        [&](ScriptHost::Run *run) {
            // The helper counts its runs' time only: the pass's time ends
            // the taking of items as well.
            if (formulaBudgetLeftMs() < 0) {
                outOfTime = true;
                return false;
            }
            Job job { FormulaItem(), false };
            if (!next(&job.item)) {
                exhausted = true;
                return false;
            }
            if (!job.item.ld) {
                // Runs with no globals of an item: a run all the same, as
                // an item without fields would be.
                run->script = script;
                run->limitMs = formulaTimeoutMs;
                run->reads = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadTextUnlessNumber;
                run->flags = ScriptHostProtocol::Compile;
            } else {
                job.textMode = scriptRunnerRun(*this, job.item.ld, job.item.id, size, script,
                                               formulaTimeoutMs, run);
            }
            // The helper ends the batch itself at the error, so that no run
            // sent ahead runs after it.
            if (endAtFirstError)
                run->flags |= job.textMode ? ScriptHostProtocol::EndsGroupIfFailed
                                           : ScriptHostProtocol::EndsGroupIfNaN;
            sent.push_back(job);
            return true;
        },
        [&](ScriptHost::Result &result) {
            const Job job = sent.front();
            sent.pop_front();
            chargeFormulaRun(result);
            const FormulaRun how
                = settleFormulaRun(result.first, result.skipped, result.budgetLimited, title);
            ScriptRunResult run;
            run.textMode = job.textMode;
            run.failed = how != FormulaRun::Finished;
            run.skipped = how == FormulaRun::Skipped;
            run.number
                = run.failed ? std::numeric_limits<double>::quiet_NaN() : result.first.number;
            if (!run.skipped)
                run.text = result.first.textForm();
            run.tooLong = result.first.tooLong;
            ended = !done(job.item, run);
            return !ended;
        },
        qMax<qint64>(0, budgetMs));
    if (outOfTime && !exhausted && !ended)
        skipScriptRuns(next, done);
}

// Hands every item of a batch on as skipped: the pass has no time left.
void CDataFile::skipScriptRuns(const FormulaItems &next, const ScriptRunDone &done)
{
    ScriptRunResult skipped;
    skipped.failed = skipped.skipped = true;
    skipped.number = std::numeric_limits<double>::quiet_NaN();
    FormulaItem item;
    while (next(&item)) {
        ++m_formulaPass.skipped;
        if (!done(item, skipped))
            return;
        item = FormulaItem();
    }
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
    ScriptRunResult run;
    bool given = false;
    runScriptOver(
        script, size,
        [&](FormulaItem *item) {
            if (given)
                return false;
            item->ld = ld;
            item->id = id;
            given = true;
            return true;
        },
        [&](const FormulaItem &, const ScriptRunResult &result) {
            run = result;
            return true;
        });
    if (run.failed) {
        isError = true;
        return run.number;
    }
    if (run.textMode) {
        isError = false;
        if (stringResultValue)
            *stringResultValue = run.text;
        return 0;
    }
    isError = std::isnan(run.number);
    return run.number;
}

int CDataFile::calcFormulaField(const QString &formula, const QString &nameField,
                                QString *errorText, const std::function<void(int)> &progress)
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
    int j = 0;
    runScriptOver(
        formula, size,
        [&](FormulaItem *item) {
            while (j < size && !doc.lines.at(j))
                ++j;
            if (j >= size)
                return false;
            item->ld = doc.lines.at(j);
            item->id = j++;
            return true;
        },
        [&](const FormulaItem &item, const ScriptRunResult &run) {
            const auto told = qScopeGuard([&] {
                if (progress)
                    progress(item.id + 1);
            });
            slinedata *ld = item.ld;
            const int at = item.id;
            if (run.skipped) {
                report(at,
                       QStringLiteral("the formula was not run: the time for formulas ran out"));
                return true;
            }
            // A failed run, a text or a number the field cannot hold must not
            // overwrite the item's value with NaN or 0.
            if (run.textMode) {
                report(at, QStringLiteral("the formula gives a text: ") + run.text);
                return true;
            }
            if (!std::isfinite(run.number)) {
                report(at, QStringLiteral("the formula gives no number: ") + run.text);
                return true;
            }
            if (t == TypeNumber) {
                ld->setDoubleValue(idx, run.number, nameField);
            } else if (t == TypeInteger) {
                const double whole = std::trunc(run.number);
                if (whole < std::numeric_limits<qint32>::min()
                    || whole > std::numeric_limits<qint32>::max()) {
                    report(at,
                           QStringLiteral("the number is too large for the field: ") + run.text);
                    return true;
                }
                ld->setIntValue(idx, int(whole), TypeInteger, nameField);
            } else {
                ld->setRatingIntValue(idx, int(std::trunc(qBound(0.0, run.number, 5.0))),
                                      nameField);
            }
            return true;
        });
    return unchanged;
}

float CDataFile::toNumber(const QString &text)
{
    return lenientToNumber(text, QLocale::system());
}
