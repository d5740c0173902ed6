#include "eventwaits.h"

#include "settingslog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

void serveEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(qMax(0, milliseconds));
    loop.exec();
}

void waitServingEvents(std::unique_lock<std::mutex> &lock, std::condition_variable &changed,
                       const std::function<bool()> &done, int sliceMs,
                       const std::function<void()> &serve)
{
    const int slice = qMax(1, sliceMs);
    while (!changed.wait_for(lock, std::chrono::milliseconds(slice), done)) {
        lock.unlock();
        if (serve)
            serve();
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, slice);
        lock.lock();
    }
}

void runServingEvents(const std::function<void()> &work, const std::function<void()> &afterEachTurn,
                      int turnMs)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    // Made first: it gives the calling thread its event dispatcher.
    QEventLoop loop;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    std::atomic<bool> done { false };
    std::exception_ptr failure;
    std::thread thread;
    try {
        thread = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            // Kept until the next wait for events, so none sleeps past the end.
            dispatcher->wakeUp();
        });
    } catch (const std::system_error &error) {
        qCWarning(lcSettings) << "no thread for work aside:" << error.what();
        work();
        return;
    }
    // Its timeouts only end the turn that waits for events.
    QTimer turns;
    if (turnMs > 0)
        turns.start(turnMs);
    // One pass over the events a turn, slept on until they come: a cancel
    // given in one pass reaches the work before the next.
    while (!done) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (afterEachTurn)
            afterEachTurn();
    }
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

ServingClock::ServingClock(int intervalMs)
    : m_intervalMs(intervalMs)
{
    m_since.start();
}

bool ServingClock::due(bool now)
{
    if (!now && m_since.elapsed() < m_intervalMs)
        return false;
    m_since.restart();
    return true;
}
