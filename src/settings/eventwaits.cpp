#include "eventwaits.h"

#include "settingslog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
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

void runServingEvents(const std::function<void()> &work, const std::function<void()> &afterEachTurn)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
    try {
        thread = std::thread([&] {
            work();
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            ended.notify_all();
        });
    } catch (const std::system_error &error) {
        qCWarning(lcSettings) << "no thread for work aside:" << error.what();
        work();
        return;
    }
    constexpr int sliceMs = 10;
    std::unique_lock<std::mutex> lock(mutex);
    waitServingEvents(
        lock, ended, [&done] { return done; }, sliceMs,
        [&afterEachTurn] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
            if (afterEachTurn)
                afterEachTurn();
        });
    lock.unlock();
    thread.join();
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
