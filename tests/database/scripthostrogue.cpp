// A stand-in for the script helper that speaks its protocol but keeps none
// of its promises, as a helper taken over by a flaw of the script engine
// could (KN_ROGUE_MODE says how):
//   "calls"        in its first run, makes host calls without end and says
//                  each one waited since the run began;
//   "deaf calls"   in its first run, makes host calls without end and never
//                  reads their answers;
//   "one result"   says it is ready 200 ms after its start, gives the first
//                  run's result and ends;
//   "past limits"  says it is in its first run and never ends it;
//   "ends"         ends once it has said it is ready;
//   "ends at its run"  ends when its first runs come;
//   "stops at once"  answers every run it is sent at once as stopped at its
//                  limit, and says each took no time at all.
// Started by the program as its helper: the socket is descriptor 3, the
// shared page descriptor 4.

#include "scripthostprotocol.h"
#include "scriptwatchdog.h"

#include <QByteArray>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace ScriptHostProtocol;

namespace {

constexpr int socketFd = 3;

bool sendFrame(const QByteArray &payload)
{
    return writeFrame(socketFd, payload);
}

// A result's seq, flags and times (elapsed, own time of its first and second
// run): a run of no flags that took no time.
void writeResultHead(Writer &out, quint32 seq)
{
    out.u32(seq);
    out.u8(0);
    out.i64(0);
    out.i64(0);
    out.i64(0);
}

// The next frame from the program; false once it is gone.
bool nextFrame(FrameReader &reader, QByteArray *frame)
{
    while (!reader.next(frame)) {
        pollfd in { socketFd, POLLIN, 0 };
        if (::poll(&in, 1, -1) < 0 || !reader.feed(socketFd))
            return false;
    }
    return true;
}

// The seq of the first run of a frame of runs; 0 when it is none.
quint32 firstRunSeq(const QByteArray &frame)
{
    Reader in(frame);
    if (in.u8() != Runs)
        return 0;
    in.u32(); // group
    in.i64(); // budget
    in.i64(); // what the program counted of it
    if (in.u32() == 0)
        return 0;
    const quint32 seq = in.u32();
    return in.ok() ? seq : 0;
}

void hostCall(qint64 waitedFrom)
{
    QByteArray frame;
    Writer out(&frame);
    out.u8(Call);
    out.text(QStringLiteral("rogue"));
    out.u16(0);
    out.i64(waitedFrom);
    if (!sendFrame(frame))
        std::_Exit(0);
}

// Answers every run of a frame of runs as stopped at its limit, claiming no
// time; false once the program is gone.
bool stopAtOnce(const QByteArray &frame)
{
    Reader in(frame);
    if (in.u8() != Runs)
        return true;
    in.u32(); // group
    in.i64(); // budget
    in.i64(); // what the program counted of it
    const quint32 count = in.u32();
    QByteArray results;
    Writer out(&results);
    out.u8(Results);
    out.u32(count);
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        const quint32 seq = in.u32();
        in.u32(); // script
        if (in.u8() != 0)
            in.text();
        const qint32 limitMs = in.i32();
        in.u8(); // reads
        const quint8 flags = in.u8();
        if (flags & HasDbTotal)
            in.i32();
        if (flags & HasWholeLimit) {
            in.i32();
            in.i64();
        }
        const quint16 globals = in.u16();
        for (int k = 0; k < globals && in.ok(); ++k) {
            in.u32();
            if (in.u8() != 0)
                in.text();
            Value value;
            in.value(&value);
        }
        writeResultHead(out, seq);
        ScriptResult result;
        result.outcome = int(ScriptWatchdog::Outcome::Stopped);
        result.isError = true;
        result.number = std::nan("");
        result.text = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(limitMs);
        writeResult(out, result);
    }
    return !in.ok() || sendFrame(results);
}

void spin(qint64 ns)
{
    const qint64 until = monotonicNs() + ns;
    while (monotonicNs() < until) { }
}

} // namespace

int main()
{
    auto *shared = static_cast<Shared *>(
        ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, 4, 0));
    if (shared == MAP_FAILED)
        return 3;
    const QByteArray mode = qgetenv("KN_ROGUE_MODE");
    // Its starts alone, one per result, outlast a pass's budget however
    // quick the machine is.
    if (mode == "one result")
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        QByteArray hello;
        Writer out(&hello);
        out.u8(Hello);
        out.i64(::getpid());
        out.text(QString());
        if (!sendFrame(hello) || mode == "ends")
            return 0;
    }
    FrameReader reader(maxProgramFrameBytes);
    QByteArray frame;
    if (mode == "stops at once") {
        while (nextFrame(reader, &frame)) {
            if (!stopAtOnce(frame))
                return 0;
        }
        return 0;
    }
    quint32 seq = 0;
    while (seq == 0) {
        if (!nextFrame(reader, &frame))
            return 0;
        seq = firstRunSeq(frame);
    }
    if (mode == "ends at its run")
        return 0;
    const qint64 startNs = monotonicNs();
    shared->startNs.store(startNs);
    shared->seq.store(seq);

    if (mode == "calls") {
        for (;;) {
            // Work of its own between the calls, which it says it waited.
            spin(20 * 1000000);
            hostCall(startNs);
            do {
                if (!nextFrame(reader, &frame))
                    return 0;
            } while (frame.isEmpty() || quint8(frame.at(0)) != Return);
        }
    }
    if (mode == "deaf calls") {
        for (;;)
            hostCall(startNs);
    }
    if (mode == "one result") {
        QByteArray results;
        Writer out(&results);
        out.u8(Results);
        out.u32(1);
        writeResultHead(out, seq);
        ScriptResult result;
        result.number = 1;
        result.text = QStringLiteral("1");
        result.value = QJSValue(1);
        writeResult(out, result);
        shared->seq.store(0);
        sendFrame(results);
        return 0;
    }
    // "past limits": in its run for ever.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
