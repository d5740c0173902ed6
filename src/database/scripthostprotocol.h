#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

class QJSEngine;
class QJSValue;
struct ScriptResult;

// What the program and its script helper process (knscripthost) say to each
// other over a stream socket: frames of a 32-bit length and a payload whose
// first byte names the message, written by Writer and read by Reader (plain
// integers and doubles in the machine's order, as both ends run on it, and
// texts as UTF-16: a run costs a few copies, not a stream per value).
//
// The program sends runs in groups (a group id, its shared time budget and
// what the program has counted of it, per frame); the helper answers each run
// with a result, in order, grouping results while more runs wait. A run in the
// helper may call back into the program (a host call) and waits for its
// answer. Beside the socket, the two share one page (ScriptHostShared) where
// the helper writes which run it is in and since when, so that the program
// can tell a runaway run from a slow group without a message per run.
namespace ScriptHostProtocol {

enum Message : quint8 {
    Hello = 'H', // helper: ready; pid, and why it runs without its filter (empty: it has it)
    Runs = 'R', // program: a group of runs
    Results = 'r', // helper: the results of runs, in order
    Install = 'I', // program: a script run in every engine before anything else
    // helper: a host call from a running script; its name, arguments and
    // when the script began to wait (CLOCK_MONOTONIC ns)
    Call = 'c',
    // program: the host call's answer and when it was made; the time between
    // the two is not the calling run's, to both ends alike
    Return = 'C',
};

// A value that crosses the process boundary: primitives, the program's own
// shapes of item values, and lists for host calls' answers. An object stays
// in the helper; only its kind crosses, unless an interface asks for its
// plain data (Variant: maps, lists and primitives, as QJSValue::toVariant
// makes them).
struct Value
{
    enum Kind : quint8 {
        Undefined,
        Null,
        Bool,
        Number,
        String,
        Date, // number: milliseconds since the epoch in UTC; NaN: an invalid date
        TextOrNumber, // text: a number when it reads whole as a float (ScriptNumber)
        Object,
        NumberList,
        TextList,
        Variant, // variant: plain data
        Error, // text: a host call's answer that throws this message in the script
    };
    Kind kind = Undefined;
    double number = 0;
    QString text;
    QVector<double> numbers;
    QStringList texts;
    QVariant variant;

    static Value fromNumber(double n)
    {
        Value v;
        v.kind = Number;
        v.number = n;
        return v;
    }
    static Value fromText(const QString &t)
    {
        Value v;
        v.kind = String;
        v.text = t;
        return v;
    }
    static Value fromVariant(const QVariant &data)
    {
        Value v;
        v.kind = Variant;
        v.variant = data;
        return v;
    }
    static Value fromError(const QString &message)
    {
        Value v;
        v.kind = Error;
        v.text = message;
        return v;
    }
    static Value fromBool(bool b)
    {
        Value v;
        v.kind = Bool;
        v.number = b ? 1 : 0;
        return v;
    }
};

// The value a script in engine sees for value. An Error value throws its
// message in the engine (a host call's answer that fails) and gives
// undefined; an Object value, whose object stayed where it was made, gives
// undefined too.
QJSValue toScriptValue(const Value &value, QJSEngine *engine);
// What crosses for a script's value: a primitive as it is; an object only as
// its kind, or with withData as its plain data (maps, lists and primitives).
// Reading plain data may run the object's own code: only within a run's
// limit.
Value fromScriptValue(const QJSValue &value, bool withData);

// Appends the fields of a message to a frame.
class Writer
{
public:
    explicit Writer(QByteArray *out)
        : m_out(out)
    {
    }
    void u8(quint8 v) { m_out->append(char(v)); }
    void u16(quint16 v) { raw(&v, sizeof v); }
    void u32(quint32 v) { raw(&v, sizeof v); }
    void i32(qint32 v) { raw(&v, sizeof v); }
    void i64(qint64 v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    // Its length in UTF-16 units (0xffffffff: a null text), then the units.
    void text(const QString &t);
    void value(const Value &value);

private:
    void raw(const void *data, int size) { m_out->append(static_cast<const char *>(data), size); }
    QByteArray *m_out;
};

// Reads the fields of a frame. A read past its end, or of a field that
// cannot be what it claims, gives zeros and leaves the reader failed: a
// peer's frame is never trusted.
class Reader
{
public:
    explicit Reader(const QByteArray &frame)
        : m_at(frame.constData())
        , m_end(frame.constData() + frame.size())
    {
    }
    quint8 u8() { return raw<quint8>(); }
    quint16 u16() { return raw<quint16>(); }
    quint32 u32() { return raw<quint32>(); }
    qint32 i32() { return raw<qint32>(); }
    qint64 i64() { return raw<qint64>(); }
    double f64() { return raw<double>(); }
    QString text();
    // False on a malformed value.
    bool value(Value *value);
    bool ok() const { return m_ok; }

private:
    template<typename T> T raw()
    {
        T v {};
        if (m_end - m_at < qptrdiff(sizeof v)) {
            fail();
            return v;
        }
        std::memcpy(&v, m_at, sizeof v);
        m_at += sizeof v;
        return v;
    }
    // Nothing more is read once a read failed.
    void fail()
    {
        m_ok = false;
        m_at = m_end;
    }
    const char *m_at;
    const char *m_end;
    bool m_ok = true;
};

// A run's result as the helper writes it and the program reads it: its text
// crosses once (a text result's text is its value), and a text or value past
// maxResultChars crosses as an error with resultTooLongMessage. An object
// value stays in the helper: the program reads undefined. False: the frame
// is malformed.
void writeResult(Writer &out, const ScriptResult &result);
bool readResult(Reader &in, ScriptResult *result);

// The seq the helper writes while it runs the installs, and their limit.
constexpr quint32 installSeq = 0xffffffffu;
constexpr int installLimitMs = 5000;

// Run flags.
enum RunFlag : quint8 {
    Compile = 1, // run through the compiled form (a function body) when it can be made
    TextRunAfter = 2, // a finished first run is followed by a second reading its text
    HasDbTotal = 4, // "db_total" is set with the globals
    // A run stopped while its globals were set met code a script left
    // behind (a setter on a global) that every later run would meet too:
    // the helper ends after its result, and the runs after it get a fresh
    // engine in the next one.
    FreshEngineAfterStoppedSetting = 8,
    // The group ends after this run when it did not finish (it was stopped
    // or ran out of memory): the group's runs after it are not run.
    EndsGroupIfFailed = 16,
    // The same, also when it finished with a number that is NaN.
    EndsGroupIfNaN = 32,
    // The run's whole time, its host calls and the runs nested in them
    // included, is bounded: ScriptHost::Run's wholeMs and wholeEndNs follow
    // dbTotal.
    HasWholeLimit = 64,
};

// Result flags.
enum ResultFlag : quint8 {
    SettingStopped = 1, // setting the globals ran into the limit
    BudgetLimited = 2, // the run's limit was the group's budget, not its own
    Skipped = 4, // the group's budget was spent before the run: nothing ran
    HasSecond = 8,
    SecondSkipped = 16, // the budget was spent before the second run
    SecondBudgetLimited = 32,
    GroupEnded = 64, // the group had ended before the run: nothing ran
    // The helper ends after this result: the runs after it go to a fresh
    // one (its engine failed, holds too much, or meets a script's code
    // whenever globals are set).
    HelperEnds = 128,
};

// The page the helper writes while it runs, read by the program. seq is the
// run in progress (0: none), startNs its start on CLOCK_MONOTONIC. The
// program writes endedGroup: the runs of that group not run yet are not run;
// and counted: what it has counted of a group's time so far, as the group's
// id in the upper half and milliseconds in the lower (countedOnPage), which
// the helper reads before each run of that group. collections counts the
// helper's collections of its engine's garbage between runs.
struct Shared
{
    std::atomic<quint32> seq;
    std::atomic<qint64> startNs;
    std::atomic<quint32> endedGroup;
    std::atomic<quint64> counted;
    std::atomic<quint32> collections;
};
inline quint64 countedOnPage(quint32 group, qint64 countedNs)
{
    return (quint64(group) << 32) | quint64(qBound<qint64>(0, countedNs / 1000000, 0xffffffffll));
}

// The longest text a run's result may have, in UTF-16 units: what a field
// or a data set can use. A longer one gives resultTooLongMessage.
constexpr int maxResultChars = 1 << 20;
QString resultTooLongMessage();
// The largest frame the helper sends; a host call whose arguments do not fit
// throws in the script. Results go out once a frame holds resultFrameBytes.
constexpr quint32 maxHelperFrameBytes = 16u << 20;
constexpr int resultFrameBytes = 4 << 20;
// The largest frame the program sends (columns of a whole collection).
constexpr quint32 maxProgramFrameBytes = 1u << 30;

// Nanoseconds on CLOCK_MONOTONIC, the clock both processes share.
qint64 monotonicNs();
// The processor time of the calling thread, in nanoseconds.
qint64 threadCpuNs();

// A group of runs (a pass over the items) shares a time budget. Each run
// costs it what its own time passes its allowance: freeRunNs for a run that
// finished, nothing for one that was stopped (charge). The allowance covers
// that run alone and never pays for another's time, so however many quick
// runs a pass makes they cost it nothing, while slow runs among them count
// whole past their first millisecond. The own time of a run that finished
// is its script's processor time (a pause the system makes in it is not the
// script's) and the time its host calls waited for the program; a run that
// did not finish spent all the time it ran, and one cut short by what was
// left of the budget spent the budget. The helper keeps that count exactly
// and stops or skips runs by it; it reports each run's own time with its
// result, and the program's count never falls below the sum of what its
// results were charged.
//
// The program also keeps the group's time by its own clock, whatever a
// helper says (BudgetClock): the time that went by, less freeRunNs for each
// run that finished, never below nothing, which also counts the waits for a
// helper and the program's own work on the runs. It bounds a group at its
// budget and freeRunNs per finished run, however a helper misreports its
// runs' time; it cannot keep each run to its own allowance, as it cannot
// tell a run that stalls from a helper the system held still, nor the time
// of each run among results that come together. What the program counts
// (the larger of the two) goes to the helper with every frame of runs and
// on the shared page, and the helper counts no less.
struct BudgetClock
{
    static constexpr qint64 freeRunNs = 1000000;
    qint64 chargedNs = 0;
    qint64 markNs = 0;

    // What one run costs: its own time past its allowance.
    static qint64 charge(qint64 spentNs, bool finished)
    {
        return std::max<qint64>(0, spentNs - (finished ? freeRunNs : 0));
    }
    void start(qint64 nowNs)
    {
        chargedNs = 0;
        markNs = nowNs;
    }
    // Takes in the time since the last look, and the allowance of runs done.
    void settle(qint64 nowNs, int runs = 0)
    {
        chargedNs = std::max<qint64>(0, chargedNs + (nowNs - markNs) - runs * freeRunNs);
        markNs = nowNs;
    }
    qint64 chargedAt(qint64 nowNs) const
    {
        return std::max<qint64>(0, chargedNs + (nowNs - markNs));
    }
};

// Writes a whole frame; false when the peer is gone.
bool writeFrame(int fd, const QByteArray &payload);

// Frames read from a socket as they come. Reading never blocks: feed reads
// what is there, next hands out whole frames.
class FrameReader
{
public:
    // Frames past maxFrameBytes end the connection.
    explicit FrameReader(quint32 maxFrameBytes)
        : m_maxFrameBytes(maxFrameBytes)
    {
    }
    // Reads what the socket holds; false when the peer closed it or it
    // failed (frames already read can still be taken).
    bool feed(int fd);
    // The next whole frame, if one is there.
    bool next(QByteArray *payload);
    bool broken() const { return m_broken; }
    // True while part of a frame has come and the rest has not.
    bool midFrame() const { return m_buffer.size() > m_offset; }

private:
    quint32 m_maxFrameBytes;
    QByteArray m_buffer;
    int m_offset = 0;
    bool m_broken = false;
};

} // namespace ScriptHostProtocol
