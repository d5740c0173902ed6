/*
 * Builds a PieceEngine's "ROdozo" and answers its calls. At construction it collects the interface
 * object's own public methods and properties, puts them into the install script and sends the
 * helper's host calls to Bridge::answer. run passes code and limits to ScriptHost. Thread-local
 * counters track how many pieces are running and when the outermost one's whole time ends, so
 * nested runs share one deadline. Bridge picks an overload, converts each plain-data argument to
 * its parameter type through its own QJSEngine, invokes the method directly and turns the result
 * back into plain data.
 */
#include "pieceengine.h"

#include "scripthost.h"
#include "scriptwatchdog.h"
#include "weblog.h"
#include "webrules.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QVector>

namespace {

using Value = ScriptHostProtocol::Value;

// Builds "ROdozo" in the helper's engine: every member a host call, named by
// its kind ('m' method, 'g' read, 's' write) and the member's name. A
// property without a setter refuses writes as a getter-only accessor does.
const char kInstall[]
    = "(function (host) {\n"
      "  var methods = %1, props = %2, writable = %3;\n"
      "  var o = {};\n"
      "  methods.forEach(function (m) {\n"
      "    o[m] = function () {\n"
      "      var a = [];\n"
      "      for (var i = 0; i < arguments.length; ++i) a[i] = arguments[i];\n"
      "      return host.callWithData('m' + m, a);\n"
      "    };\n"
      "  });\n"
      "  props.forEach(function (p, i) {\n"
      "    var d = { enumerable: true,\n"
      "              get: function () { return host.callWithData('g' + p, []); } };\n"
      "    if (writable[i]) d.set = function (v) { host.callWithData('s' + p, [v]); };\n"
      "    Object.defineProperty(o, p, d);\n"
      "  });\n"
      "  this.ROdozo = Object.freeze(o);\n"
      "})";

// Most arguments QMetaMethod::invoke passes.
constexpr int maxArguments = 10;

// The pieces running now, of every engine (pieces run on the window's
// thread), the whole time of the outermost and when it ends.
thread_local int t_running = 0;
// The outermost piece's whole time in ms. It is kept for the stop message of a nested run that
// starts after the deadline.
thread_local int t_wholeMs = 0;
// The deadline in nanoseconds on the helper's clock. It is set only when no piece is running.
thread_local qint64 t_wholeEndNs = 0; // ScriptHostProtocol::monotonicNs

// Constructors and non-public members never become "ROdozo" members. Callers combine this with
// methodOffset, which already excludes everything inherited.
bool isOwnMethod(const QMetaMethod &method)
{
    return method.access() == QMetaMethod::Public
        && method.methodType() != QMetaMethod::Constructor;
}

QStringList ownMethods(const QMetaObject *meta)
{
    QStringList names;
    // Starting at methodOffset leaves out QObject's own members such as deleteLater. Overloads
    // share one name and are listed once, so three getElements overloads give one "getElements".
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (!isOwnMethod(method))
            continue;
        const QString name = QString::fromLatin1(method.name());
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

// Used both to score an overload's parameters against numeric arguments and to turn any numeric
// result into a script number.
bool isNumeric(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// The program's side of "ROdozo": answers the helper's host calls by calling
// the interface object. Values for parameters of script types are made in
// an engine of its own, which never runs a piece's code.
class PieceEngine::Bridge
{
public:
    explicit Bridge(QObject *api)
        : m_api(api)
    {
        // Keeps the script engine's garbage collector from ever deleting the interface object when
        // its wrapper is collected.
        QQmlEngine::setObjectOwnership(m_api, QQmlEngine::CppOwnership);
        // The interface's methods that make script values find this engine
        // through qjsEngine(api).
        m_apiValue = m_engine.newQObject(m_api);
    }

    Value answer(const QString &name, const QVector<Value> &arguments);

private:
    QVariant toParameter(const Value &value, int type);
    Value fromResult(const QVariant &result);
    Value callMethod(const QByteArray &name, const QVector<Value> &arguments);

    QObject *m_api;
    QJSEngine m_engine;
    QJSValue m_apiValue;
};

// What the script engine would have given the parameter for this argument.
QVariant PieceEngine::Bridge::toParameter(const Value &value, int type)
{
    // A QVariant parameter given a Variant argument receives it untouched, without a round trip
    // through a script value.
    if (type == QMetaType::QVariant && value.kind == Value::Variant)
        return value.variant;
    // An argument is never an error to throw: that is for answers.
    const QJSValue script = value.kind == Value::Error
        ? QJSValue()
        : ScriptHostProtocol::toScriptValue(value, &m_engine);
    QVariant converted;
    switch (type) {
    case QMetaType::QString:
        converted = script.toString();
        break;
    case QMetaType::Int:
        converted = script.toInt();
        break;
    case QMetaType::UInt:
        converted = script.toUInt();
        break;
    case QMetaType::Bool:
        converted = script.toBool();
        break;
    case QMetaType::Double:
        converted = script.toNumber();
        break;
    case QMetaType::QVariant:
        converted = script.toVariant();
        break;
    case QMetaType::QStringList:
        converted = m_engine.fromScriptValue<QStringList>(script);
        break;
    default:
        // A QJSValue parameter receives a value made in m_engine, which is how interface methods
        // find that engine through qjsEngine.
        if (type == qMetaTypeId<QJSValue>())
            converted = QVariant::fromValue(script);
        else
            converted = script.toVariant();
        break;
    }
    // A value that cannot be converted becomes a default-constructed value of the parameter type,
    // so invoke always gets valid storage of the right type.
    if (type != QMetaType::QVariant && converted.userType() != type && !converted.convert(type))
        converted = QVariant(type, nullptr);
    return converted;
}

Value PieceEngine::Bridge::fromResult(const QVariant &result)
{
    QVariant data = result;
    if (data.userType() == qMetaTypeId<QJSValue>()) {
        const QJSValue script = data.value<QJSValue>();
        // Undefined and null are told apart before the variant conversion, which would otherwise
        // blur them.
        if (script.isUndefined())
            return Value();
        if (script.isNull()) {
            Value null;
            null.kind = Value::Null;
            return null;
        }
        data = script.toVariant();
    }
    // An empty variant, e.g. the untouched result of a void method, crosses as undefined.
    if (!data.isValid())
        return Value();
    const int type = data.userType();
    if (type == QMetaType::Bool)
        return Value::fromBool(data.toBool());
    // Every numeric type crosses as a double, e.g. findAllElements' int 0 becomes the number 0.
    if (isNumeric(type))
        return Value::fromNumber(data.toDouble());
    if (type == QMetaType::QString)
        return Value::fromText(data.toString());
    if (type == QMetaType::Nullptr) {
        Value null;
        null.kind = Value::Null;
        return null;
    }
    // Anything else, such as a list or map, crosses as a variant.
    return Value::fromVariant(data);
}

Value PieceEngine::Bridge::callMethod(const QByteArray &name, const QVector<Value> &arguments)
{
    // Of the overloads, the one the script engine picks: the most
    // parameters the arguments fill, then the closest parameter types.
    const QMetaObject *meta = m_api->metaObject();
    int best = -1;
    int bestCount = -1;
    int bestScore = -1;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (!isOwnMethod(method) || method.name() != name)
            continue;
        const int count = method.parameterCount();
        // Skips overloads that need more parameters than there are arguments, more than invoke can
        // pass, or fewer than the best so far. Extra arguments are ignored.
        if (count > arguments.size() || count > maxArguments || count < bestCount)
            continue;
        int score = 0;
        for (int k = 0; k < count; ++k) {
            const int type = method.parameterType(k);
            const Value::Kind kind = arguments.at(k).kind;
            if ((kind == Value::Number && isNumeric(type))
                || (kind == Value::String && type == QMetaType::QString)
                || (kind == Value::Bool && type == QMetaType::Bool))
                ++score;
        }
        // For getElements(1, 2, "div") the five- and four-parameter forms need too many arguments.
        // The three-parameter form wins with score 3: two numbers fill ints and a string fills a
        // QString.
        if (count > bestCount || score > bestScore) {
            best = i;
            bestCount = count;
            bestScore = score;
        }
    }
    // No overload fits, e.g. getElements called with two arguments, and the error goes back to the
    // piece.
    if (best < 0)
        return Value::fromError(QStringLiteral("Insufficient arguments"));
    const QMetaMethod method = meta->method(best);
    // Ten slots because invoke takes exactly ten arguments; unused ones stay empty
    // QGenericArguments.
    QVariant values[maxArguments];
    QByteArray typeNames[maxArguments];
    QGenericArgument passed[maxArguments];
    for (int k = 0; k < bestCount; ++k) {
        const int type = method.parameterType(k);
        values[k] = toParameter(arguments.at(k), type);
        typeNames[k] = method.parameterTypes().at(k);
        // typeNames keeps each name alive because QGenericArgument stores only its pointer. A
        // QVariant parameter gets the QVariant itself; others get the data inside it.
        passed[k]
            = QGenericArgument(typeNames[k].constData(),
                               type == QMetaType::QVariant ? static_cast<const void *>(&values[k])
                                                           : values[k].constData());
    }
    const int returnType = method.returnType();
    QVariant result;
    QGenericReturnArgument returned;
    // A QVariant return writes straight into result. Other types get result pre-built as a default
    // of that type for invoke to fill. A void return leaves returned empty, so nothing is written.
    if (returnType == QMetaType::QVariant) {
        returned = QGenericReturnArgument("QVariant", &result);
    } else if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
        result = QVariant(returnType, nullptr);
        returned = QGenericReturnArgument(method.typeName(), result.data());
    }
    // DirectConnection runs the method now, on the calling thread, before the host call returns.
    if (!method.invoke(m_api, Qt::DirectConnection, returned, passed[0], passed[1], passed[2],
                       passed[3], passed[4], passed[5], passed[6], passed[7], passed[8], passed[9]))
        return Value::fromError(QStringLiteral("Error: ") + QString::fromLatin1(name)
                                + QStringLiteral(" could not be called"));
    return fromResult(result);
}

Value PieceEngine::Bridge::answer(const QString &name, const QVector<Value> &arguments)
{
    // The first character is the kind and the rest the member, e.g. "mgetElements" calls
    // getElements. Shorter names give undefined.
    if (name.size() < 2)
        return Value();
    const QByteArray member = name.mid(1).toLatin1();
    const QChar kind = name.at(0);
    if (kind == QLatin1Char('m'))
        return callMethod(member, arguments);
    const QMetaObject *meta = m_api->metaObject();
    const int index = meta->indexOfProperty(member.constData());
    // Unknown names (index -1) and inherited properties such as objectName lie below
    // propertyOffset and give undefined.
    if (index < meta->propertyOffset())
        return Value();
    const QMetaProperty property = meta->property(index);
    if (kind == QLatin1Char('g'))
        return fromResult(property.read(m_api));
    // Writes to a read-only property and unknown kinds are ignored. With no argument, value(0)
    // supplies a default Value.
    if (kind == QLatin1Char('s') && property.isWritable())
        property.write(m_api, toParameter(arguments.value(0), property.userType()));
    return Value();
}

PieceEngine::PieceEngine(QObject *api)
    : m_api(api)
    , m_bridge(std::make_unique<Bridge>(api))
    , m_host(std::make_unique<ScriptHost>())
{
    const QMetaObject *meta = m_api->metaObject();
    QJsonArray props;
    QJsonArray writable;
    // props and writable stay parallel by index, matching writable[i] in the install script.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        props.append(QString::fromLatin1(property.name()));
        writable.append(property.isWritable());
    }
    const auto json = [](const QJsonArray &array) {
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    };
    // %1 to %3 become compact JSON arrays, e.g. ["setRequest","getElements",...].
    m_host->addInstall(QString::fromLatin1(kInstall).arg(
        json(QJsonArray::fromStringList(ownMethods(meta))), json(props), json(writable)));
    // The raw bridge pointer is safe for the host's lifetime: m_host is declared after m_bridge
    // and so destroyed first.
    m_host->setHostCall(
        [bridge = m_bridge.get()](const QString &name, const QVector<Value> &arguments) {
            return bridge->answer(name, arguments);
        });
}

PieceEngine::~PieceEngine() = default;

QStringList PieceEngine::interfaceNames() const
{
    QStringList names = ownMethods(m_api->metaObject());
    const QMetaObject *meta = m_api->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names.append(QString::fromLatin1(meta->property(i).name()));
    return names;
}

int PieceEngine::wholeTimeLeftMs()
{
    if (t_running == 0)
        return -1;
    // Rounded up: a wait ends no sooner than the helper stops the piece.
    const qint64 leftNs = t_wholeEndNs - ScriptHostProtocol::monotonicNs();
    // Rounded up, e.g. 1 200 000 ns left gives (1200000 + 999999) / 1000000 = 2 ms.
    return leftNs <= 0 ? 0 : int((leftNs + 999999) / 1000000);
}

int PieceEngine::waitWithinWholeTime(int waitMs)
{
    const int left = wholeTimeLeftMs();
    // e.g. waitMs 5000 with 300 ms left gives 300; with no piece running it gives 5000.
    return left < 0 ? waitMs : std::min(waitMs, left);
}

QJSValue PieceEngine::run(const QString &code, const QString &label, int limitMs, bool *failed)
{
    qCDebug(lcWeb).noquote() << "run" << label;
    // The helper stops the piece at the same instant by the same clock.
    // A piece run from a call of another runs within what is left of the
    // outermost's whole time, never in a fresh one.
    if (t_running == 0) {
        // Only the outermost run sets the deadline; nested runs reuse it.
        t_wholeMs = WebLimits::pieceWholeMs();
        t_wholeEndNs = ScriptHostProtocol::monotonicNs() + qint64(t_wholeMs) * 1000000;
    }
    // A nested run starting after the deadline fails at once, without reaching the helper.
    if (t_wholeEndNs <= ScriptHostProtocol::monotonicNs()) {
        // Run from a call of a piece whose whole time is spent: that piece
        // stops as soon as the call returns.
        qCDebug(lcWeb).noquote() << "Script error:" << label
                                 << ScriptWatchdog::stoppedMessage(t_wholeMs);
        if (failed)
            *failed = true;
        return QJSValue();
    }
    ScriptHost::Run run;
    run.script = code;
    run.limitMs = limitMs;
    run.wholeMs = t_wholeMs;
    run.wholeEndNs = t_wholeEndNs;
    run.reads = ScriptWatchdog::ReadNothing;
    run.flags = ScriptHostProtocol::Compile;
    // The counter is raised around the host run, so pieces run from its host calls see a piece
    // running and share its deadline.
    ++t_running;
    const ScriptHost::Result result = m_host->run(run);
    --t_running;
    const auto outcome = ScriptWatchdog::Outcome(result.first.outcome);
    // Losing the helper is logged as a warning; an ordinary script error only at debug level.
    if (result.helperEnded || outcome == ScriptWatchdog::Outcome::OutOfMemory
        || outcome == ScriptWatchdog::Outcome::TooMuchMemory) {
        // The helper ended: the next piece runs in a fresh engine.
        qCWarning(lcWeb).noquote() << "Script error:" << label << result.first.text;
    } else if (result.first.isError) {
        qCDebug(lcWeb).noquote() << "Script error:" << label << result.first.text;
    }
    if (failed)
        *failed = result.first.isError;
    return result.first.value;
}

QJSValue PieceEngine::evaluateFile(const QString &path, int limitMs)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    else
        qCDebug(lcWeb) << "Error: script not open";
    // Everything from the first NUL on is dropped, e.g. "abc\0def" runs as "abc". A file that
    // cannot be opened runs as empty code under its label.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return run(QString::fromLatin1(bytes), QStringLiteral("file ") + path, limitMs);
}
