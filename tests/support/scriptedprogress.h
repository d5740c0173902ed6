#pragma once

#include "userprompts.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// A progress sink that records what an operation reports. onValue,
// when set, runs at every value the operation reports, so that a test can
// change the disk in the middle of a copy or cancel at a chosen step.
class ScriptedProgress : public ProgressSink
{
public:
    void begin(const QString &label, int minimum, int maximum) override
    {
        labels.append(label);
        ranges.append(qMakePair(minimum, maximum));
    }
    void setLabelText(const QString &label) override { labels.append(label); }
    void setValue(double value) override
    {
        values.append(value);
        if (onValue)
            onValue(value);
    }
    void hideCancelButton() override { ++cancelHidden; }
    bool wasCanceled() const override { return canceled; }
    void end() override { ++ended; }

    QStringList labels;
    QList<QPair<int, int>> ranges;
    QList<double> values;
    int cancelHidden = 0;
    int ended = 0;
    // Set (by a test, or from onValue) to press the box's Cancel.
    bool canceled = false;
    std::function<void(double)> onValue;
};
