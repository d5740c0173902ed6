#pragma once

#include "userprompts.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// A progress sink that records what a folder operation reports. onValue,
// when set, runs at every value the operation reports, so that a test can
// change the disk in the middle of a copy.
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

// Prompts that answer folder questions from a script and record every
// message and question.
class ScriptedPrompts : public UserPrompts
{
public:
    int showInfoMessageBox(const QString &title, const QString &text) override
    {
        messages.append(title + QStringLiteral(" / ") + text);
        return 0;
    }
    QString chooseFolder(const QString &title, const QString &startFolder) override
    {
        folderQuestions.append(title + QStringLiteral(" @ ") + startFolder);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    ProgressSink *progress() override { return &sink; }
    // Records the offer as "path <- copy" and gives recoveryAnswer (declined
    // unless a test says otherwise).
    bool offerRecoveredDatabase(const QString &path, const QString &copy,
                                const QDateTime &) override
    {
        recoveryOffers.append(path + QStringLiteral(" <- ") + copy);
        return recoveryAnswer;
    }

    // Records the question as the folder and the number of paths, and gives
    // outsideImagesAnswer (declined unless a test says otherwise).
    bool confirmOutsideImages(const QString &folder, const QStringList &paths) override
    {
        outsideImageQuestions.append(folder + QStringLiteral(" : ")
                                     + QString::number(paths.size()));
        return outsideImagesAnswer;
    }

    // Records the question as "title / text" and gives confirmAnswer
    // (declined unless a test says otherwise).
    bool confirm(const QString &title, const QString &text) override
    {
        confirmQuestions.append(title + QStringLiteral(" / ") + text);
        return confirmAnswer;
    }

    QStringList messages;
    QStringList confirmQuestions;
    bool confirmAnswer = false;
    QStringList recoveryOffers;
    QStringList outsideImageQuestions;
    bool outsideImagesAnswer = false;
    bool recoveryAnswer = false;
    QStringList folderQuestions;
    QStringList folderAnswers;
    ScriptedProgress sink;
};
