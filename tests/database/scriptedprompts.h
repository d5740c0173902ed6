#pragma once

#include "scriptedprogress.h"
#include "userprompts.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Prompts that answer folder questions from a script and record every
// message and question.
class ScriptedPrompts : public UserPrompts
{
public:
    int showInfoMessageBox(const QString &title, const QString &text) override
    {
        messages.append(title + QStringLiteral(" / ") + text);
        if (whileShown)
            whileShown();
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
    // Called while a message is shown, before it is answered: a user who
    // takes a while to read it.
    std::function<void()> whileShown;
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
