/*
 * Keeps, per thread, a count of nested waits for the user and, for each of the first eight depths,
 * how long the depth has stood at or above it, so that timed work can run a clock that skips those
 * waits. A UserWait opens one level for its lifetime. clockNs takes the monotonic clock and
 * subtracts the time waited above a given level. UserWaitPrompts wraps each blocking prompt of its
 * target in such a wait, and falls back to a silent target when none is set.
 */
#include "userwait.h"

#include "scripthostprotocol.h"

namespace {

// Levels of nested waits told apart; a clock begun deeper is paused by none.
constexpr int userWaitLevels = 8;

struct UserWaits
{
    int depth = 0;
    // For each level k (1 and up): when the depth last reached k, and the
    // time the depth has been at k or more in the waits that ended.
    qint64 startNs[userWaitLevels + 1] = {};
    qint64 waitedNs[userWaitLevels + 1] = {};
};

thread_local UserWaits userWaits;

} // namespace

UserWait::UserWait()
{
    UserWaits &waits = userWaits;
    // Depths past userWaitLevels still count in depth but record no start; the destructor makes
    // the same check, so it adds nothing for them.
    if (++waits.depth <= userWaitLevels)
        waits.startNs[waits.depth] = ScriptHostProtocol::monotonicNs();
}

UserWait::~UserWait()
{
    UserWaits &waits = userWaits;
    if (waits.depth <= userWaitLevels)
        waits.waitedNs[waits.depth] += ScriptHostProtocol::monotonicNs() - waits.startNs[waits.depth];
    --waits.depth;
}

int UserWait::depth()
{
    return userWaits.depth;
}

qint64 UserWait::clockNs(int level)
{
    const qint64 now = ScriptHostProtocol::monotonicNs();
    const int deeper = level + 1;
    // Work at a negative level, or at level 8 or more, is paused by no wait and gets the raw
    // clock.
    if (deeper < 1 || deeper > userWaitLevels)
        return now;
    const UserWaits &waits = userWaits;
    qint64 waited = waits.waitedNs[deeper];
    // A wait at depth deeper that is still under way counts up to now, so the clock stands still
    // during it. For example, at level 0 with 50 ns waited in finished waits, a wait begun at 300
    // and now 320, the result is 320 − 70 = 250.
    if (waits.depth >= deeper)
        waited += now - waits.startNs[deeper];
    return now - waited;
}

UserPrompts *UserWaitPrompts::target()
{
    // The static fallback lets every forwarder call through target() without a null check.
    static SilentPrompts silent;
    return m_target ? m_target : &silent;
}

int UserWaitPrompts::showInfoMessageBox(const QString &title, const QString &text)
{
    const UserWait wait;
    return target()->showInfoMessageBox(title, text);
}

QString UserWaitPrompts::chooseFolder(const QString &title, const QString &startFolder)
{
    const UserWait wait;
    return target()->chooseFolder(title, startFolder);
}

ProgressSink *UserWaitPrompts::progress()
{
    return target()->progress();
}

bool UserWaitPrompts::offerRecoveredDatabase(const QString &path, const QString &copy,
                                             const QDateTime &written)
{
    const UserWait wait;
    return target()->offerRecoveredDatabase(path, copy, written);
}

bool UserWaitPrompts::confirmOutsideImages(const QString &folder, const QStringList &paths)
{
    const UserWait wait;
    return target()->confirmOutsideImages(folder, paths);
}

bool UserWaitPrompts::confirm(const QString &title, const QString &text)
{
    const UserWait wait;
    return target()->confirm(title, text);
}
