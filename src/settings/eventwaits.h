#pragma once

#include <QElapsedTimer>

#include <condition_variable>
#include <functional>
#include <mutex>

// The ways the GUI thread waits while its window keeps answering: paints,
// timers and input are served during the wait, as in the main loop (input
// aimed at a window a modal box blocks is refused there as here). An event
// served may run code that waits again: each wait ends on its own condition.

// Returns after the given milliseconds, serving the calling thread's events
// (including user input) meanwhile. A precise timer ends it: a coarse one
// may end it a twentieth early.
void serveEventsFor(int milliseconds);

// Waits until done() holds, for work on other threads that makes it true
// under lock's mutex and then notifies changed. lock is held on entry and on
// return and released while serving. Between turns of at most sliceMs,
// serve() runs; by default it serves the calling thread's pending events for
// at most sliceMs. done() is checked before the first turn.
void waitServingEvents(std::unique_lock<std::mutex> &lock, std::condition_variable &changed,
                       const std::function<bool()> &done, int sliceMs = 10,
                       const std::function<void()> &serve = {});

// Runs work on a thread of its own and returns once it has returned, serving
// the calling thread's events meanwhile, one pass over them a turn, woken by
// the events or the work's end; afterEachTurn runs on the calling thread
// after each pass (to hand a cancel to the work, or to show how far it got).
// With turnMs > 0 a turn also ends once that many milliseconds have passed
// without an event, so that afterEachTurn runs that often at least. An
// exception of work is thrown here, once it has ended. Without an
// application, or when no thread can be made, work runs on the calling
// thread.
void runServingEvents(const std::function<void()> &work,
                      const std::function<void()> &afterEachTurn = {}, int turnMs = 0);

// For work on the GUI thread that waits on nothing and serves its window
// itself (a progress report, a pass over the events): says when that is due
// again, once intervalMs have passed since it last was.
class ServingClock
{
public:
    explicit ServingClock(int intervalMs = 40);

    // True when the interval has passed, or now is true (the last step, say);
    // the next interval then starts.
    bool due(bool now = false);

private:
    QElapsedTimer m_since;
    int m_intervalMs;
};
