#include "eventwaits.h"
#include "testsupport.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Work on another thread that can end only once the GUI thread has served
// an event: it waits for go, which a timer of the GUI thread sets. The
// bound is far beyond any busy machine's delay of a 5 ms timer; a wait that
// serves nothing meets it and the case fails on seenGo.
class WorkNeedingEvents
{
public:
    WorkNeedingEvents()
    {
        m_thread = std::thread([this] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                m_goChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_go; });
                seenGo = m_go;
                done = true;
            }
            changed.notify_all();
        });
    }
    ~WorkNeedingEvents() { m_thread.join(); }

    // Called on the GUI thread from its events.
    void go()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            m_go = true;
        }
        m_goChanged.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false; // under mutex
    bool seenGo = false; // under mutex

private:
    std::condition_variable m_goChanged;
    bool m_go = false; // under mutex
    std::thread m_thread;
};

// A wait that holds its lock while serving deadlocks with the work, one that
// misses the work's end sleeps on: such a case runs in a child that is
// killed at the limit.
TestSupport::ChildLimits deadlockLimits()
{
    TestSupport::ChildLimits limits;
    limits.wallMs = 30000;
    return limits;
}

} // namespace

// The timers of each case belong to a context object of the case: none that
// a failed case left pending fires in the next.
class tst_EventWaits : public QObject
{
    Q_OBJECT

private slots:
    void serveEventsForDeliversEventsUntilItsEnd();
    void waitServingEventsServesEventsUntilDone();
    void waitServingEventsUsesTheGivenServing();
    void waitServingEventsReturnsAtOnceWhenDone();
    void nestedWaitsEachEndOnTheirOwn();
    void runServingEventsRunsAsideAndServes();
    void runServingEventsHandsACancelToTheWork();
    void runServingEventsTurnsWithoutEvents();
    void runServingEventsThrowsWhatTheWorkThrew();
    void servingClockIsDueOnceItsIntervalPassed();
};

void tst_EventWaits::serveEventsForDeliversEventsUntilItsEnd()
{
    QObject context;
    bool delivered = false;
    QTimer::singleShot(5, &context, [&delivered] { delivered = true; });
    bool posted = false;
    QMetaObject::invokeMethod(
        &context, [&posted] { posted = true; }, Qt::QueuedConnection);
    // Timers fire in the order they are due, however busy the machine. The
    // wait's own timer is precise: one started before the wait and due at
    // nine tenths of it has fired by the wait's end. A wait a sixth short or
    // more returns before it.
    bool nearEnd = false;
    QTimer::singleShot(180, Qt::PreciseTimer, &context, [&nearEnd] { nearEnd = true; });
    serveEventsFor(200);
    QVERIFY(delivered);
    QVERIFY(posted);
    QVERIFY(nearEnd);
}

void tst_EventWaits::waitServingEventsServesEventsUntilDone()
{
    KN_RUN_CASE_IN_CHILD(deadlockLimits());
    QObject context;
    WorkNeedingEvents work;
    QTimer::singleShot(5, &context, [&work] { work.go(); });
    std::unique_lock<std::mutex> lock(work.mutex);
    waitServingEvents(lock, work.changed, [&work] { return work.done; });
    QVERIFY(lock.owns_lock());
    QVERIFY(work.done);
    QVERIFY(work.seenGo);
}

void tst_EventWaits::waitServingEventsUsesTheGivenServing()
{
    QObject context;
    // The box's own serving (a progress report) in place of the events:
    // the work ends only once it has run, on the waiting thread, with the
    // lock free (an event may need it). Whether it is free is asked from
    // another thread: the waiting one would deadlock on a lock it holds.
    WorkNeedingEvents work;
    const Qt::HANDLE waiting = QThread::currentThreadId();
    bool servedHere = true;
    bool lockFree = false;
    bool timerFired = false;
    QTimer::singleShot(0, &context, [&timerFired] { timerFired = true; });
    std::unique_lock<std::mutex> lock(work.mutex);
    waitServingEvents(
        lock, work.changed, [&work] { return work.done; }, 1,
        [&] {
            servedHere = servedHere && QThread::currentThreadId() == waiting;
            std::thread([&work, &lockFree] {
                lockFree = work.mutex.try_lock();
                if (lockFree)
                    work.mutex.unlock();
            }).join();
            if (lockFree)
                work.go();
        });
    QVERIFY(lockFree);
    QVERIFY(work.seenGo);
    QVERIFY(servedHere);
    // Only the given serving ran: the timer's event waits for the loop.
    QVERIFY(!timerFired);
    lock.unlock();
    QTRY_VERIFY(timerFired);
}

void tst_EventWaits::waitServingEventsReturnsAtOnceWhenDone()
{
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_lock<std::mutex> lock(mutex);
    int turns = 0;
    waitServingEvents(
        lock, changed, [] { return true; }, 1, [&turns] { ++turns; });
    QCOMPARE(turns, 0);
    QVERIFY(lock.owns_lock());
}

void tst_EventWaits::nestedWaitsEachEndOnTheirOwn()
{
    KN_RUN_CASE_IN_CHILD(deadlockLimits());
    QObject context;
    // An event served by one wait starts another: the inner ends on its own
    // work, then the outer on its own.
    WorkNeedingEvents outer;
    WorkNeedingEvents inner;
    bool innerEnded = false;
    QTimer::singleShot(5, &context, [&] {
        QTimer::singleShot(5, &context, [&] {
            outer.go();
            inner.go();
        });
        std::unique_lock<std::mutex> lock(inner.mutex);
        waitServingEvents(lock, inner.changed, [&inner] { return inner.done; });
        innerEnded = inner.seenGo;
    });
    std::unique_lock<std::mutex> lock(outer.mutex);
    waitServingEvents(lock, outer.changed, [&outer] { return outer.done; });
    QVERIFY(outer.seenGo);
    QVERIFY(innerEnded);
}

void tst_EventWaits::runServingEventsRunsAsideAndServes()
{
    // A wait that misses the work's end sleeps on: run in a child.
    KN_RUN_CASE_IN_CHILD(deadlockLimits());
    QObject context;
    std::atomic<bool> go { false };
    std::atomic<bool> seenGo { false };
    Qt::HANDLE workThread = nullptr;
    QTimer::singleShot(5, &context, [&go] { go = true; });
    runServingEvents([&] {
        workThread = QThread::currentThreadId();
        for (int i = 0; i < 2000 && !go; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seenGo = go.load();
    });
    QVERIFY(seenGo);
    QVERIFY(workThread != QThread::currentThreadId());
}

void tst_EventWaits::runServingEventsHandsACancelToTheWork()
{
    // As the export's Cancel: a click served in one pass over the events is
    // handed to the work, on the calling thread, before the next pass.
    QObject context;
    std::atomic<bool> clickNow { false };
    std::atomic<bool> armed { false };
    QSemaphore ticked;
    bool clicked = false; // the box's state, the calling thread's
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, &context, [&] {
        if (clickNow)
            clicked = true;
        if (armed.exchange(false))
            ticked.release();
    });
    ticker.start();
    const auto tick = [&] {
        armed = true;
        return ticked.tryAcquire(1, 20000);
    };
    std::atomic<bool> stop { false };
    bool ticksCame = false;
    bool stopSeen = false;
    const Qt::HANDLE calling = QThread::currentThreadId();
    bool turnsHere = true;
    runServingEvents(
        [&] {
            clickNow = true;
            // The second tick comes in the pass after the one that saw the
            // click.
            ticksCame = tick() && tick();
            stopSeen = stop;
        },
        [&] {
            turnsHere = turnsHere && QThread::currentThreadId() == calling;
            if (clicked)
                stop = true;
        });
    QVERIFY(ticksCame);
    QVERIFY(stopSeen);
    QVERIFY(turnsHere);
}

// A box shows how far work got that posts no event: with a turn length the
// turns come without events, and the work sees them.
void tst_EventWaits::runServingEventsTurnsWithoutEvents()
{
    // A turn that waits for an event that never comes sleeps on: run in a
    // child.
    KN_RUN_CASE_IN_CHILD(deadlockLimits());
    QSemaphore turns;
    bool turnsCame = false;
    runServingEvents([&] { turnsCame = turns.tryAcquire(3, 20000); }, [&] { turns.release(); }, 5);
    QVERIFY(turnsCame);
}

void tst_EventWaits::runServingEventsThrowsWhatTheWorkThrew()
{
    bool caught = false;
    try {
        runServingEvents([] { throw std::runtime_error("work failed"); });
    } catch (const std::runtime_error &error) {
        caught = QByteArray(error.what()) == "work failed";
    }
    QVERIFY(caught);
}

void tst_EventWaits::servingClockIsDueOnceItsIntervalPassed()
{
    ServingClock hourly(3600 * 1000);
    QVERIFY(!hourly.due());
    // The last step is served whatever the clock says.
    QVERIFY(hourly.due(true));
    ServingClock quick(1);
    QTest::qSleep(5);
    QVERIFY(quick.due());
}

QTEST_GUILESS_MAIN(tst_EventWaits)
#include "tst_eventwaits.moc"
