#include "scriptwatchdog.h"
#include "databaselog.h"
#include "scriptshape.h"

#include <QJSEngine>
#include <QPointer>

#include <chrono>
#include <cmath>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

// m_deadline once the thread has interrupted the run.
constexpr std::int64_t firedMark = -1;
// Compiled scripts kept per engine; a database whose every item has its own
// script must not grow the cache without bound.
constexpr int maxCompiledScripts = 4096;
// Runs of a script evaluated as text before it is compiled.
constexpr int textRunsBeforeCompiling = 2;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Replaces the builders that make a string, an array or a buffer in one
// native step, which no interrupt reaches, by wrappers that refuse a result
// past the limits and otherwise call the original with the same arguments:
// strings of more than limit characters, arrays of more than elements (an
// array with holes costs nothing until such a builder fills it in), buffers
// of more than bytes, entries of more than elements / 16. The string
// builders check only primitive arguments, so that no conversion with side
// effects runs twice. The constructors of buffers and typed arrays are
// replaced by proxies that check their arguments before constructing; each
// prototype's "constructor" names the proxy, so that the species of a typed
// array's map or slice is checked too.
const char guardScript[] = R"JS(
(function (limit, elements, bytes, parts, bound, partsMessage, global) {
    "use strict";
    var reflectApply = Reflect.apply;
    var fnApply = Function.prototype.apply;
    // Calls f with the elements of args. Function.prototype.apply makes
    // sure the engine's value stack has room for them, which
    // Reflect.apply does not: a wrapper handed a long argument list by
    // apply passes it on safely.
    function apply(f, self, args) {
        return reflectApply(fnApply, f, [self, args]);
    }
    var construct = Reflect.construct;
    var isArray = Array.isArray;
    var slice = Array.prototype.slice;
    var defineProperty = Object.defineProperty;
    var trunc = Math.trunc;
    var max = Math.max;
    var toNumber = Number;
    var isPrototypeOf = Object.prototype.isPrototypeOf;
    // The engine's own getters, which throw for anything but their kind.
    function getter(owner, name) {
        var d = owner && Object.getOwnPropertyDescriptor(owner.prototype, name);
        return d ? d.get : undefined;
    }
    function is(read, v) {
        if (read === undefined)
            return false;
        try {
            apply(read, v, []);
            return true;
        } catch (e) {
            return false;
        }
    }
    var bufferLength = getter(ArrayBuffer, "byteLength");
    var sharedBufferLength = typeof SharedArrayBuffer === "function"
        ? getter(SharedArrayBuffer, "byteLength") : undefined;
    var typedLength = getter(Object.getPrototypeOf(Int8Array), "length");
    function primitive(v) {
        var t = typeof v;
        return t === "number" || t === "string" || t === "boolean" || t === "undefined";
    }
    function relative(v, length, fallback) {
        if (v === undefined)
            return fallback;
        var n = Math.trunc(Number(v)) || 0;
        return n < 0 ? Math.max(length + n, 0) : Math.min(n, length);
    }
    function wrap(owner, name, tooLarge, error) {
        var original = owner[name];
        if (typeof original !== "function")
            return;
        var wrapper = function () {
            if (tooLarge(this, arguments))
                throw new RangeError(error);
            return apply(original, this, arguments);
        };
        Object.defineProperty(wrapper, "name", { value: name });
        Object.defineProperty(wrapper, "length", { value: original.length });
        Object.defineProperty(owner, name,
            { value: wrapper, writable: true, enumerable: false, configurable: true });
    }
    wrap(String.prototype, "repeat", function (self, args) {
        return typeof self === "string" && primitive(args[0])
            && self.length * Number(args[0]) > limit;
    }, "Invalid string length");
    function padTooLong(self, args) {
        return typeof self === "string" && primitive(args[0]) && Number(args[0]) > limit
            && Number(args[0]) > self.length;
    }
    wrap(String.prototype, "padStart", padTooLong, "Invalid string length");
    wrap(String.prototype, "padEnd", padTooLong, "Invalid string length");
    wrap(Array.prototype, "fill", function (self, args) {
        if (!isArray(self) || self.length <= elements || !primitive(args[1])
            || !primitive(args[2]))
            return false;
        var length = self.length;
        return relative(args[2], length, length) - relative(args[1], length, 0) > elements;
    }, "Invalid array length");
    // These make an array as long as the one they are called on before
    // looking at its elements.
    function longArray(self) {
        return isArray(self) && self.length > elements;
    }
    wrap(Array.prototype, "map", longArray, "Invalid array length");
    wrap(Array.prototype, "filter", longArray, "Invalid array length");
    wrap(Array.prototype, "splice", longArray, "Invalid array length");
    wrap(Array.prototype, "concat", function (self, args) {
        var total = isArray(self) ? self.length : 1;
        for (var i = 0; i < args.length; ++i)
            total += isArray(args[i]) ? args[i].length : 1;
        return total > elements;
    }, "Invalid array length");

    // An entry per element of a string or array, made in one step: each
    // entry (a pair, or a string of one character) takes far more memory
    // than an array's element.
    function manyEntries(self, args) {
        var v = args[0];
        var length = typeof v === "string" || isArray(v) ? v.length
            : is(typedLength, v) ? apply(typedLength, v, []) : 0;
        return length > elements / 16;
    }
    var entries = elements / 16;
    var tooManyEntries = "Invalid array length: more than " + entries + " entries at once";
    wrap(Object, "entries", manyEntries, tooManyEntries);
    wrap(Object, "values", manyEntries, tooManyEntries);
    // A string's keys are strings of their own, an array's too.
    wrap(Object, "keys", manyEntries, tooManyEntries);
    wrap(Object, "getOwnPropertyNames", manyEntries, tooManyEntries);
    wrap(Reflect, "ownKeys", manyEntries, tooManyEntries);

    // Built-ins over a long string whose result holds a string per part or
    // match, made in one native step.
    var split = String.prototype.split;
    var replace = String.prototype.replace;
    var exec = RegExp.prototype.exec;
    var regExpSource = getter(RegExp, "source");
    var regExpGlobal = getter(RegExp, "global");
    function globalRegExp(v) {
        return is(regExpSource, v) && apply(regExpGlobal, v, []);
    }
    // The matches of a global expression in a long string, counted up to
    // entries + 1 by a split that stops there: a split gives a part per
    // match, one per group of each match, and one more.
    function matchCount(text, rx) {
        var source = apply(regExpSource, rx, []);
        var groups = apply(exec, new RegExp(source + "|"), [""]).length - 1;
        var made = apply(split, text, [rx, (entries + 1) * (groups + 1) + 1]);
        return trunc((made.length - 1) / (groups + 1));
    }
    var splitWrapper = function (separator, most) {
        if (typeof this !== "string" || this.length <= entries)
            return apply(split, this, arguments);
        var wanted = most === undefined ? 4294967295 : toNumber(most) >>> 0;
        var made = apply(split, this, [separator, wanted > entries ? entries + 1 : wanted]);
        if (made.length > entries)
            throw new RangeError("Invalid array length: split makes at most " + entries
                                 + " parts of a long string");
        return made;
    };
    defineProperty(splitWrapper, "name", { value: "split" });
    defineProperty(splitWrapper, "length", { value: split.length });
    defineProperty(String.prototype, "split",
        { value: splitWrapper, writable: true, enumerable: false, configurable: true });
    wrap(String.prototype, "match", function (self, args) {
        return typeof self === "string" && self.length > entries && globalRegExp(args[0])
            && matchCount(self, args[0]) > entries;
    }, "Invalid array length: match makes at most " + entries + " matches in a long string");
    // A replacement text is copied once per match. Each "$&" or "$1" in it
    // copies parts of the text that do not overlap from match to match: at
    // most the text once more. Each "$`" or "$'" may copy the whole text
    // once per match.
    wrap(String.prototype, "replace", function (self, args) {
        var by = args[1];
        if (typeof self !== "string" || self.length <= entries || !globalRegExp(args[0])
            || typeof by !== "string")
            return false;
        var matches = matchCount(self, args[0]);
        if (matches > entries)
            return true;
        var dollars = apply(split, by, ["$"]).length - 1;
        var wholeText = apply(split, by, [/\$[`']/]).length - 1;
        return self.length * (dollars + 1) + matches * (by.length + self.length * wholeText)
            > limit;
    }, "Invalid string length: replace makes at most " + limit + " characters and "
       + entries + " replacements in a long string");
    wrap(Array.prototype, "join", function (self, args) {
        if (!isArray(self))
            return false;
        var separator = args[0] === undefined ? 1
            : typeof args[0] === "string" ? args[0].length : 0;
        var length = self.length;
        var total = length > 0 ? (length - 1) * separator : 0;
        // Numbers take at most 24 characters; other elements' text comes
        // from their own code, or from a join of their own.
        for (var i = 0; i < length && total <= limit; ++i) {
            var v = self[i];
            total += typeof v === "string" ? v.length : typeof v === "number" ? 24 : 0;
        }
        return total > limit;
    }, "Invalid string length");

    // The engine's value stack. Some of its built-ins put a value per
    // element on it without asking whether it has room: JSON.parse a value
    // per element of every array it is in, a spread call and a rest element
    // a value per element the iterator gives, Reflect.apply and
    // Reflect.construct their argument list, a bound function its bound
    // arguments. Function.prototype.apply asks: a call through it tells
    // whether the stack holds count more values.
    function noop() {}
    function stackHolds(count) {
        try {
            apply(noop, undefined, new Array(count));
            return true;
        } catch (e) {
            return false;
        }
    }
    var stackFull = "Maximum call stack size exceeded.";
    // The values of a JSON text, or more: every array element but an
    // array's first follows a comma.
    function jsonValues(text) {
        return text.length <= 4096 ? text.length
            : apply(replace, text, [/[^,[]+/g, ""]).length;
    }
    var parse = JSON.parse;
    defineProperty(JSON, "parse", { writable: true, enumerable: false, configurable: true,
        value: { parse: function (text, reviver) {
            var t = typeof text === "string" ? text : `${text}`;
            var values = jsonValues(t);
            if (values > entries)
                throw new RangeError("Invalid array length: JSON.parse reads at most " + entries
                                     + " values at once");
            if (!stackHolds(values + 64))
                throw new RangeError(stackFull);
            return apply(parse, JSON, arguments.length > 1 ? [t, reviver] : [t]);
        } }.parse });
    // Each element an iterator gives passes through a call of this
    // script's, which the engine refuses once the stack is full.
    [[], "", new Map(), new Set()].forEach(function (v) {
        var prototype = Object.getPrototypeOf(v[Symbol.iterator]());
        var next = prototype.next;
        defineProperty(prototype, "next", { writable: true, enumerable: false, configurable: true,
            value: { next: function () { return apply(next, this, []); } }.next });
    });
    function listLength(list) {
        return list !== null && (typeof list === "object" || typeof list === "function")
            ? trunc(toNumber(list.length)) || 0 : 0;
    }
    var reflectConstruct = Reflect.construct;
    defineProperty(Reflect, "apply", { writable: true, enumerable: false, configurable: true,
        value: { apply: function (target, self, list) {
            if (!stackHolds(listLength(list) + 64))
                throw new RangeError(stackFull);
            return reflectApply(target, self, list);
        } }.apply });
    defineProperty(Reflect, "construct", { writable: true, enumerable: false, configurable: true,
        value: { construct: function (target, list) {
            if (!stackHolds(listLength(list) + 64))
                throw new RangeError(stackFull);
            return apply(reflectConstruct, Reflect, arguments);
        } }.construct });
    // A bound function keeps the arguments of every bind that made it.
    var boundCounts = new WeakMap();
    var weakGet = WeakMap.prototype.get;
    var weakSet = WeakMap.prototype.set;
    var bind = Function.prototype.bind;
    defineProperty(Function.prototype, "bind", { writable: true, enumerable: false,
        configurable: true, value: { bind: function () {
            var count = max(arguments.length - 1, 0)
                + ((typeof this === "function" && apply(weakGet, boundCounts, [this])) || 0);
            if (count > bound)
                throw new RangeError("Invalid array length: a bound function holds at most "
                                     + bound + " arguments");
            var made = apply(bind, this, arguments);
            if (count > 0)
                apply(weakSet, boundCounts, [made, count]);
            return made;
        } }.bind });

    // The elements a typed array is made from: a length, an array or
    // another typed array (whose length is read by the engine's own code),
    // or an object with a length, which is copied into an array of at most
    // the length read here so that a length that grows when read again
    // cannot pass.
    function guardConstructor(name, perElement, tooLarge) {
        var original = global[name];
        if (typeof original !== "function")
            return;
        // Without a prototype: a trap that a script puts on Object.prototype
        // is not the handler's.
        var handler = Object.create(null);
        handler.construct = function (target, args, newTarget) {
            var made = perElement ? typedArguments(args, perElement) : args;
            if (tooLarge(made))
                throw new RangeError("Invalid array buffer length");
            return construct(target, made, newTarget === proxy ? target : newTarget);
        };
        var proxy = new Proxy(original, handler);
        standIn(original, proxy);
        defineProperty(global, name,
            { value: proxy, writable: true, enumerable: false, configurable: true });
    }
    // Makes proxy stand for the constructor original. The engine's
    // instanceof refuses a proxy as its right side, and reads
    // Symbol.hasInstance first: the constructor (and through the proxy, the
    // proxy and classes that extend it) gets the ordinary test as its own.
    function standIn(original, proxy) {
        defineProperty(original, Symbol.hasInstance, {
            value: function (v) {
                var p = typeof this === "function" ? this.prototype : undefined;
                // Function.prototype is a function itself.
                return p !== null && (typeof p === "object" || typeof p === "function")
                    && apply(isPrototypeOf, p, [v]);
            }
        });
        defineProperty(original.prototype, "constructor",
            { value: proxy, writable: true, enumerable: false, configurable: true });
    }
    function typedArguments(args, perElement) {
        var first = args[0];
        if (first === null || typeof first !== "object" || isBuffer(first) || isArray(first)
            || is(typedLength, first))
            return args;
        var length = trunc(toNumber(first.length)) || 0;
        if (length * perElement > bytes)
            return [length];
        var made = [apply(slice, first, [0, max(length, 0)])];
        for (var i = 1; i < args.length; ++i)
            made[i] = args[i];
        return made;
    }
    function isBuffer(v) {
        return is(bufferLength, v) || is(sharedBufferLength, v);
    }
    function bufferTooLarge(args) {
        return primitive(args[0]) && toNumber(args[0]) > bytes;
    }
    guardConstructor("ArrayBuffer", 0, bufferTooLarge);
    guardConstructor("SharedArrayBuffer", 0, bufferTooLarge);
    ["Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array",
     "Int32Array", "Uint32Array", "Float32Array", "Float64Array"].forEach(function (name) {
        var perElement = global[name] ? global[name].BYTES_PER_ELEMENT : 1;
        guardConstructor(name, perElement, function (args) {
            var first = args[0];
            var length;
            if (primitive(first))
                length = toNumber(first);
            else if (isArray(first))
                length = first.length;
            else if (is(typedLength, first))
                length = apply(typedLength, first, []);
            else
                return false; // a buffer: a view of memory already held
            return length * perElement > bytes;
        });
    });

    // Source text. A function takes a slot of the value stack for each of
    // its locals and of the elements of every list it makes (an array, an
    // object, the arguments of a call) when it starts, and the engine only
    // asks beforehand whether the stack is full, not whether it has room
    // for that many. Texts that may need too many are refused before they
    // are compiled: those with more than parts separators of lines,
    // statements and list items. The program checks its own scripts so.
    var separators = /[,;{\n\r\u2028\u2029]/g;
    function tooManyParts(text) {
        if (text.length <= parts)
            return false;
        separators.lastIndex = 0;
        for (var count = 0; apply(exec, separators, [text]) !== null;) {
            if (++count > parts)
                return true;
        }
        return false;
    }
    var evaluate = global.eval;
    defineProperty(global, "eval", { writable: true, enumerable: false, configurable: true,
        value: { eval: function (text) {
            if (typeof text === "string" && tooManyParts(text))
                throw new RangeError(partsMessage);
            return evaluate(text);
        } }.eval });
    // The constructors that compile their arguments: Function, and the one
    // of generator functions, reached through their prototypes.
    function guardCompiler(original) {
        function texts(args) {
            var made = [];
            for (var i = 0; i < args.length; ++i)
                made[i] = typeof args[i] === "string" ? args[i] : `${args[i]}`;
            if (tooManyParts(made.join("\n")))
                throw new RangeError(partsMessage);
            return made;
        }
        var handler = Object.create(null);
        handler.apply = function (target, self, args) {
            return apply(target, self, texts(args));
        };
        handler.construct = function (target, args, newTarget) {
            return construct(target, texts(args), newTarget === proxy ? target : newTarget);
        };
        var proxy = new Proxy(original, handler);
        standIn(original, proxy);
        return proxy;
    }
    defineProperty(global, "Function", { value: guardCompiler(Function), writable: true,
        enumerable: false, configurable: true });
    guardCompiler(Object.getPrototypeOf(function* () {}).constructor);
})
)JS";

} // namespace

ScriptWatchdog *ScriptWatchdog::forEngine(QJSEngine *engine)
{
    if (!engine)
        return nullptr;
    // Asked for at every run: the last answer is kept (an engine that is
    // gone clears its pointer, so a new one at its address is no match).
    struct Last
    {
        QPointer<QJSEngine> engine;
        QPointer<ScriptWatchdog> watchdog;
    };
    thread_local Last last;
    Last &l = last;
    if (l.engine.data() == engine && l.watchdog)
        return l.watchdog.data();
    auto *watchdog = engine->findChild<ScriptWatchdog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!watchdog)
        watchdog = new ScriptWatchdog(engine);
    l.engine = engine;
    l.watchdog = watchdog;
    return watchdog;
}

ScriptWatchdog::ScriptWatchdog(QJSEngine *engine, Guards guards)
    : QObject(engine)
    , m_engine(engine)
{
    m_global = engine->globalObject();
    // Kept from the start: a script may replace the global "Function".
    m_functionConstructor = m_global.property(QStringLiteral("Function"));
    m_guarded = guards == Guards::Installed;
    if (guards == Guards::Installed)
        limitStringBuilders();
    m_thread = std::thread([this] { watch(); });
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString ScriptWatchdog::stoppedMessage(int timeoutMs)
{
    return QStringLiteral("the script was stopped after running for %1 ms").arg(timeoutMs);
}

QString ScriptWatchdog::outOfMemoryMessage()
{
    return QStringLiteral("RangeError: the script ran out of memory");
}

QString ScriptWatchdog::tooManyPartsMessage()
{
    return QStringLiteral("the script has more than %1 lines, statements and list items")
        .arg(maxScriptParts);
}

bool ScriptWatchdog::hasTooManyParts(const QString &text)
{
    if (text.size() <= maxScriptParts)
        return false;
    int count = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case ',':
        case ';':
        case '{':
        case '\n':
        case '\r':
        case 0x2028:
        case 0x2029:
            if (++count > maxScriptParts)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void ScriptWatchdog::limitStringBuilders()
{
    try {
        QJSValue install = m_engine->evaluate(QLatin1String(guardScript));
        const QJSValue done = install.call(
            { QJSValue(maxBuiltLength), QJSValue(maxBuiltElements), QJSValue(maxBuiltBytes),
              QJSValue(maxScriptParts), QJSValue(maxBoundArguments),
              QJSValue(tooManyPartsMessage()), m_engine->globalObject() });
        if (install.isError() || done.isError())
            qCWarning(lcDatabase) << "script limits not installed:" << done.toString();
    } catch (const std::bad_alloc &) {
        m_broken = true;
    }
}

QString ScriptWatchdog::tooMuchMemoryMessage(qint64 bytes)
{
    return QStringLiteral("the script used more than %1 MB of memory")
        .arg(double(bytes) / (1024 * 1024), 0, 'f', 0);
}

void ScriptWatchdog::setMemoryCeiling(qint64 bytes, qint64 allowed)
{
    m_memoryAllowed = allowed;
    if (m_memoryCeiling.exchange(bytes) == bytes)
        return;
    // A thread asleep until a far deadline starts sampling now.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_one();
}

qint64 ScriptWatchdog::residentBytes()
{
    // Read with plain system calls: the watchdog's thread samples it while
    // a run goes on, and must not allocate in the meantime.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[128];
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0)
        return 0;
    buffer[size] = 0;
    // "size resident shared ...", in pages.
    const char *p = buffer;
    while (*p && *p != ' ')
        ++p;
    qint64 pages = 0;
    for (++p; *p >= '0' && *p <= '9'; ++p)
        pages = pages * 10 + (*p - '0');
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages * qint64(pageSize > 0 ? pageSize : 4096);
}

template<typename Body>
QJSValue ScriptWatchdog::guarded(int timeoutMs, Outcome *outcome, int reads, ScriptResult *read,
                                 bool isWork, Body body)
{
    Outcome how = Outcome::Finished;
    QJSValue result;
    // Work gives no result worth keeping, and reading an object result ran
    // its own code: a limit passing then counts against the run even
    // though the script itself had ended.
    bool ranResultCode = isWork;
    if (!m_broken && m_deadline.load() == firedMark) {
        // The run this one is nested in was stopped: nothing more runs.
        how = Outcome::Stopped;
        result = m_engine->newErrorObject(QJSValue::GenericError, stoppedMessage(timeoutMs));
    } else if (!m_broken) {
        const std::int64_t outer = arm(timeoutMs);
        try {
            result = body();
            if (read) {
                read->isError = result.isError();
                ranResultCode = ranResultCode || result.isObject();
                if (reads & ReadNumber)
                    read->number = result.toNumber();
                if ((reads & ReadText) || read->isError
                    || ((reads & ReadTextUnlessNumber) && !result.isNumber()))
                    read->text = result.toString();
            }
        } catch (const std::bad_alloc &) {
            // Nothing of the engine may be touched any more, not even to
            // make an error object.
            m_broken = true;
            result = QJSValue();
        }
        const Fired fired = disarm(outer);
        if (m_broken) {
            qCWarning(lcDatabase) << "a script ran out of memory; its engine is replaced";
        } else if (fired == Fired::Memory) {
            how = Outcome::TooMuchMemory;
            qCDebug(lcDatabase) << "script stopped by the watchdog at" << m_memoryCeiling.load()
                                << "bytes";
            result = m_engine->newErrorObject(QJSValue::RangeError,
                                              tooMuchMemoryMessage(m_memoryAllowed));
        } else if (fired == Fired::Time && (result.isError() || ranResultCode)) {
            // A run that ended on its own just as the limit passed keeps its
            // result.
            how = Outcome::Stopped;
            qCDebug(lcDatabase) << "script stopped by the watchdog after" << timeoutMs << "ms";
            result = m_engine->newErrorObject(QJSValue::GenericError, stoppedMessage(timeoutMs));
        }
    }
    if (m_broken) {
        how = Outcome::OutOfMemory;
        result = QJSValue(outOfMemoryMessage());
    }
    if (outcome)
        *outcome = how;
    if (read) {
        read->outcome = int(how);
        // Moved, not copied: a copy of an engine's value takes a slot of
        // the engine's own.
        read->value = std::move(result);
        result = QJSValue();
        if (how != Outcome::Finished) {
            // Made here: the error object's own toString may be a script's.
            read->isError = true;
            read->number = std::nan("");
            switch (how) {
            case Outcome::Stopped:
                read->text = QLatin1String("Error: ") + stoppedMessage(timeoutMs);
                break;
            case Outcome::TooMuchMemory:
                read->text = QLatin1String("RangeError: ") + tooMuchMemoryMessage(m_memoryAllowed);
                break;
            default:
                read->text = outOfMemoryMessage();
                break;
            }
        }
    }
    return result;
}

QJSValue ScriptWatchdog::evaluate(const QString &script, int timeoutMs, Outcome *outcome)
{
    return guarded(timeoutMs, outcome, ReadNothing, nullptr, false,
                   [&] { return evaluateChecked(script); });
}

ScriptResult ScriptWatchdog::evaluateAndRead(const QString &script, int timeoutMs, int reads,
                                             const std::function<void()> *before)
{
    ScriptResult read;
    guarded(timeoutMs, nullptr, reads, &read, false, [&] {
        if (before)
            (*before)();
        return evaluateChecked(script);
    });
    return read;
}

QJSValue ScriptWatchdog::evaluateChecked(const QString &script)
{
    // Unguarded, a script that overruns the engine's stack ends its
    // process only: it is run as a plain engine would.
    if (m_guarded && hasTooManyParts(script))
        return m_engine->newErrorObject(QJSValue::RangeError, tooManyPartsMessage());
    return m_engine->evaluate(script, QString(), 1);
}

QJSValue ScriptWatchdog::run(const QString &script, int timeoutMs, Outcome *outcome)
{
    return runBody(script, timeoutMs, outcome, ReadNothing, nullptr, nullptr);
}

ScriptResult ScriptWatchdog::runAndRead(const QString &script, int timeoutMs, int reads,
                                        const std::function<void()> *before)
{
    ScriptResult read;
    runBody(script, timeoutMs, nullptr, reads, &read, before);
    return read;
}

ScriptResult ScriptWatchdog::within(int timeoutMs, const std::function<void()> &body)
{
    ScriptResult read;
    guarded(timeoutMs, nullptr, ReadNothing, &read, true, [&] {
        body();
        return QJSValue();
    });
    return read;
}

QJSValue ScriptWatchdog::runBody(const QString &script, int timeoutMs, Outcome *outcome, int reads,
                                 ScriptResult *read, const std::function<void()> *before)
{
    QJSValue function;
    if (!m_broken) {
        try {
            function = compiled(script);
        } catch (const std::bad_alloc &) {
            m_broken = true;
            qCWarning(lcDatabase) << "a script could not be compiled: out of memory";
        }
    }
    if (!function.isCallable()) {
        return guarded(timeoutMs, outcome, reads, read, false, [&] {
            if (before)
                (*before)();
            return evaluateChecked(script);
        });
    }
    return guarded(timeoutMs, outcome, reads, read, false, [&] {
        if (before)
            (*before)();
        return function.callWithInstance(m_global);
    });
}

QJSValue ScriptWatchdog::compiled(const QString &script)
{
    // The same characters in memory are the same script: the last one is
    // held, so its text cannot change under it (a change would detach).
    if (!m_lastScript.isNull() && script.constData() == m_lastScript.constData()
        && script.size() == m_lastScript.size())
        return m_lastCompiled;
    const auto found = m_compiled.constFind(script);
    if (found != m_compiled.constEnd()) {
        m_lastScript = script;
        m_lastCompiled = found.value();
        return found.value();
    }
    // Checking and compiling costs a few evaluations; a script that only
    // one item runs (twice in number mode) is cheaper evaluated as text.
    if (m_seen.size() >= maxCompiledScripts)
        m_seen.clear();
    int &seen = m_seen[script];
    if (++seen <= textRunsBeforeCompiling)
        return QJSValue();
    m_seen.remove(script);
    if (m_compiled.size() >= maxCompiledScripts)
        m_compiled.clear();
    m_lastScript = QString();
    m_lastCompiled = QJSValue();

    // The Function constructor only compiles: it runs nothing, and its body
    // cannot close the function early.
    const auto builds = [this](const QString &body) {
        const QJSValue f = m_functionConstructor.callAsConstructor({ QJSValue(body) });
        return !f.isError() && f.isCallable();
    };
    QJSValue function;
    // A text refused unread is refused again on every run, as text.
    const ScriptShape shape = hasTooManyParts(script) ? ScriptShape() : scriptShape(script);
    // Each part compiling on its own means its brackets balance, so the
    // expression inside "return (...)" is the whole final statement.
    if (shape.usable && builds(script) && builds(shape.expression)
        && builds(QLatin1String("return (\n") + shape.expression + QLatin1String("\n)"))
        && (shape.statements.isEmpty() || builds(shape.statements))) {
        if (shape.declaresVars)
            m_engine->evaluate(shape.varDeclarations());
        function = m_engine->evaluate(shape.functionSource());
        if (function.isError() || !function.isCallable())
            function = QJSValue();
    }
    m_compiled.insert(script, function);
    return function;
}

std::int64_t ScriptWatchdog::arm(int timeoutMs)
{
    // A run nested in another ends by the sooner of the two limits.
    const std::int64_t outer = m_deadline.load();
    std::int64_t deadline = nowNs() + std::int64_t(qMax(0, timeoutMs)) * 1000000;
    if (outer > 0 && outer < deadline)
        deadline = outer;
    setDeadline(deadline);
    return outer;
}

void ScriptWatchdog::setDeadline(std::int64_t deadline)
{
    m_deadline.store(deadline);
    // The common case, a thread asleep until an earlier deadline, needs no
    // wake-up: it finds the later deadline when it wakes.
    const std::int64_t sleepingUntil = m_sleepingUntil.load();
    if (m_idle.load() || (sleepingUntil != 0 && deadline < sleepingUntil)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.notify_one();
    }
}

ScriptWatchdog::Fired ScriptWatchdog::disarm(std::int64_t outer)
{
    if (m_deadline.exchange(0) != firedMark) {
        if (outer > 0)
            setDeadline(outer);
        return Fired::No;
    }
    // The thread raises the flag under the lock; taking it makes sure the
    // flag is up before it is cleared here.
    std::lock_guard<std::mutex> lock(m_mutex);
    const Fired fired = m_memoryFired.exchange(false) ? Fired::Memory : Fired::Time;
    if (fired == Fired::Time && outer > 0 && outer <= nowNs()) {
        // The outer run's own limit has passed as well: it stays
        // interrupted and ends as stopped.
        m_deadline.store(firedMark);
        return fired;
    }
    m_engine->setInterrupted(false);
    if (outer > 0) {
        // Stored under the lock, where the thread cannot be between its
        // look at the deadline and its wait.
        m_deadline.store(outer);
        m_wake.notify_one();
    }
    return fired;
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        std::int64_t deadline = m_deadline.load();
        if (deadline == 0 || deadline == firedMark) {
            m_idle.store(true);
            // Checked again after announcing the idle state: either this
            // sees a new deadline or the arming side sees m_idle and wakes
            // the thread.
            deadline = m_deadline.load();
            if ((deadline == 0 || deadline == firedMark) && !m_quit)
                m_wake.wait(lock);
            m_idle.store(false);
            continue;
        }
        const qint64 ceiling = m_memoryCeiling.load();
        if (ceiling > 0 && residentBytes() > ceiling) {
            if (m_deadline.compare_exchange_strong(deadline, firedMark)) {
                m_memoryFired.store(true);
                m_engine->setInterrupted(true);
            }
            continue;
        }
        const std::int64_t now = nowNs();
        if (now >= deadline) {
            if (m_deadline.compare_exchange_strong(deadline, firedMark))
                m_engine->setInterrupted(true);
            continue;
        }
        // With a memory ceiling the thread wakes to sample the memory.
        const std::int64_t wakeAt = ceiling > 0
            ? std::min<std::int64_t>(deadline, now + memorySampleMs * 1000000LL)
            : deadline;
        m_sleepingUntil.store(wakeAt);
        if (m_deadline.load() == deadline && !m_quit) {
            m_wake.wait_until(lock,
                              std::chrono::steady_clock::time_point(
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::nanoseconds(wakeAt))));
        }
        m_sleepingUntil.store(0);
    }
}
