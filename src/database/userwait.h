#pragma once

#include "userprompts.h"

#include <QtGlobal>

// A wait for the user: a message box, a question, a file dialog. The time it
// lasts is nobody's work, so the time budgets of formula passes do not count
// it (ScriptHost::runMany, CDataFile::FormulaPass). Every wait for the user
// opens one for as long as it lasts: the database's prompt interface
// (CDataFile::userPrompts(), through UserWaitPrompts) and the program's
// dialog windows do.
//
// Waits are counted per thread: a box on the window's thread pauses the
// passes of that thread, whose waits it stands in, not a pass running on
// another thread meanwhile. Waits nest (a question asked from an event that
// a box's loop serves); a clock started inside a wait is paused only by the
// waits that begin after it.
class UserWait
{
public:
    UserWait();
    ~UserWait();
    UserWait(const UserWait &) = delete;
    UserWait &operator=(const UserWait &) = delete;

    // How many waits for the user are under way on this thread.
    static int depth();
    // Nanoseconds on CLOCK_MONOTONIC less the time this thread has spent in
    // waits for the user deeper than level (a depth() taken earlier): the
    // clock of work begun at that level, which stands still while the user
    // is waited for.
    static qint64 clockNs(int level);
};

// A prompt interface that forwards every question and message to another
// inside a UserWait. The progress box is no wait: it is handed on as it is.
class UserWaitPrompts : public UserPrompts
{
public:
    void setTarget(UserPrompts *target) { m_target = target; }

    int showInfoMessageBox(const QString &title, const QString &text) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    ProgressSink *progress() override;
    bool offerRecoveredDatabase(const QString &path, const QString &copy,
                                const QDateTime &written) override;
    bool confirmOutsideImages(const QString &folder, const QStringList &paths) override;
    bool confirm(const QString &title, const QString &text) override;

private:
    UserPrompts *target();

    UserPrompts *m_target = nullptr;
};
