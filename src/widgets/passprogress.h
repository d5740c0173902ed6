#pragma once

#include "eventwaits.h"

#include <QString>
#include <QTimer>

#include <functional>

class ProgressSink;

// What a pass of formulas that the user waits on shows (Refresh DB, the
// recalculation after a delete, the field calculator): the wait cursor for
// as long as it lives and, once the pass has gone on for boxDelayMs, the
// open's progress box beside the window (ProgressSink::beginBeside) with the
// items done so far, given every boxIntervalMs. The box blocks nothing: the
// window's input waits for the end of the work. It comes only while the pass
// waits for its helper (it serves the window's events then), not once the
// pass has ended and a message of it is up, and it is gone before done()
// reports the last item.
class PassProgress
{
public:
    // sink may be null (no box); items is what done() counts up to.
    PassProgress(ProgressSink *sink, const QString &label, int items);
    ~PassProgress();
    PassProgress(const PassProgress &) = delete;
    PassProgress &operator=(const PassProgress &) = delete;

    // For the pass's progress: this many items are done.
    void done(int items);
    // done() as a function to hand to the pass.
    std::function<void(int)> reporter();

    static constexpr int boxDelayMs = 500;
    static constexpr int boxIntervalMs = 40;

private:
    void showBox();
    void endBox();

    ProgressSink *m_sink;
    QString m_label;
    int m_items;
    int m_done = 0;
    bool m_shown = false;
    QTimer m_showBox;
    ServingClock m_shownLast { boxIntervalMs };
};
