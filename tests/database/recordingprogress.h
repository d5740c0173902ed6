#pragma once

#include "userprompts.h"

#include <QList>
#include <QString>

// A progress sink that records what a long operation reports, and can
// pretend that the user cancelled.
class RecordingProgress : public ProgressSink
{
public:
    void begin(const QString &label, int minimum, int maximum) override
    {
        labels.append(label);
        this->minimum = minimum;
        this->maximum = maximum;
        ++begun;
    }
    void setLabelText(const QString &label) override { labels.append(label); }
    void setValue(double value) override { values.append(value); }
    void hideCancelButton() override { cancelHidden = true; }
    bool wasCanceled() const override { return canceled; }
    void end() override { ++ended; }

    QList<QString> labels;
    QList<double> values;
    int minimum = 0;
    int maximum = 0;
    int begun = 0;
    int ended = 0;
    bool cancelHidden = false;
    bool canceled = false;
};

// Prompts that only hand out the recording progress sink.
class RecordingPrompts : public UserPrompts
{
public:
    int showInfoMessageBox(const QString &, const QString &) override { return 0; }
    QString chooseFolder(const QString &, const QString &) override { return QString(); }
    ProgressSink *progress() override { return &sink; }

    RecordingProgress sink;
};
