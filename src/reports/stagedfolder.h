#pragma once

#include "handleremoval.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A folder of many files replaced as a whole: the files are written plainly
// into a fresh stage folder beside the target, and commit() syncs them
// once, carries over what the target held that the stage does not (as hard
// links), and puts the stage in the target's place in one step. Until then
// the earlier folder stays as it was; after a crash at any point the
// target is the earlier folder or the new one, whole. The target's folders
// keep their owner and mode.
//
// Where the target cannot be swapped (a mount point, a folder beside which
// nothing may be made, or one holding more than the export's own files and
// a few others), the stage sits inside the target; where the target's files
// cannot be carried over (no hard links) or its owner cannot be kept, the
// stage beside is used the same way: each file is renamed into place after
// the one sync, each file whole, the folder a mix until the last rename.
//
// Every stage holds a marker naming its target, written when it is made;
// only a marked folder whose files are the export's own or links to the
// target's files is ever removed, through handles opened once
// (HandleRemoval): a link or another folder put at its name meanwhile is
// never followed, and what is put into it meanwhile stays. The earlier
// folder that a swap replaced is removed after commit() returned, on a
// thread of its own, only when it is the folder swapped out, its marker
// last. Stages and replaced copies left by a kill (or by quitting during a
// removal) are removed, and an earlier folder moved aside is put back, by
// the next begin() on the same target, or through the record of stages in
// progress by removeLeftStages().
//
// A stage is locked while its export lives (the lock goes with the
// process however it ends); a locked stage is never removed or put back,
// and begin() refuses a target that another export of the user's is
// writing into. The locks are the user's own (ExportLock): nothing another
// user holds, on the folders or elsewhere, stops an export, and another
// user's exports are not waited for; a folder of another user's is never
// taken for a stage that a kill left. The look for other exports and the
// making and locking of the stage are one step for all of the user's
// exports into folders of the same parent: begin() holds the parent's lock
// through them, as commit() does while it swaps the folders, so no export
// sees another's stage made and not yet locked, or a folder half swapped.
// Carried over are the names as the file system has them, also ones that
// are no text.
class StagedFolder
{
public:
    // The points of commit(), in order; a test may stop the process there.
    // MovedAside only where the file system cannot exchange two folders;
    // Discarding before abandon() removes a stage. Of begin(): Waiting when
    // another export holds the parent's lock (begin() gives up after a few
    // seconds, as when the folder is in use), Made once the stage is made
    // and before it is locked.
    enum class Step { CarriedOver, Synced, MovedAside, Swapped, Done, Discarding, Waiting, Made };

    // The calls that some file systems refuse; each returns false with
    // errno set. A test may replace them to act as such a file system.
    struct Calls
    {
        // Exchanges two folders in one step (renameat2 RENAME_EXCHANGE).
        std::function<bool(const QByteArray &, const QByteArray &)> exchange;
        // Makes a hard link to the file name in the folder held by the
        // first handle, under the same name in the folder of the second.
        std::function<bool(int, int, const QByteArray &)> link;
    };

    // record: a small file listing the stages in progress (empty: none),
    // any folder name the file system allows.
    explicit StagedFolder(const QString &target, const QString &record = QString());
    ~StagedFolder(); // abandons a stage not committed
    StagedFolder(const StagedFolder &) = delete;
    StagedFolder &operator=(const StagedFolder &) = delete;

    // Puts back and removes what killed runs left for the target, then
    // makes the stage; false when it could not be made, or when another
    // export of the user's (another window or instance) is writing into
    // the target.
    bool begin();
    // Whether begin() refused because another export writes into the target.
    bool inUse() const { return m_inUse; }
    // The folder to write into.
    QString path() const { return m_stage; }
    // The folder the stage replaces (links resolved once begin() ran).
    QString target() const { return m_target; }
    // Puts the stage in place; false (the target as it was, or for the
    // file by file placing as far as it got) when a step failed.
    bool commit();
    // Removes the stage and all written into it.
    void abandon();
    // Whether commit() swaps the folder whole.
    bool swapsWhole() const { return m_whole; }

    // Called at each point of begin() and commit(), on the thread that
    // runs it.
    std::function<void(Step)> onStep;
    Calls calls;
    // Asked on the thread that commits, before anything at the target
    // changes: true ends commit() with false and the target as it was; the
    // stage stays for abandon().
    std::function<bool()> stopAsked;

    // Cleans up after the runs listed in record that ended without doing
    // so (killed, crashed): for each, what begin() on its target does. The
    // folders are removed on the removals' thread; a run leaves the record
    // once they are gone.
    static void removeLeftStages(const QString &record);
    // Waits until the removals of replaced copies and left stages handed
    // over so far have ended.
    static void waitForRemovals();
    // Called on the removals' thread before each entry of a folder being
    // removed (a replaced copy or a left stage), with the number of its
    // entries removed so far; the marker is the last entry. For tests,
    // which may hold the thread or end the process there; set it while no
    // removal runs.
    static void setRemovalHook(std::function<void(const QString &folder, int removed)> hook);
    // The name of the marker file inside a stage.
    static QString markerName();

private:
    bool commitWhole();
    bool placeEachFile();
    void step(Step s)
    {
        if (onStep)
            onStep(s);
    }
    bool stopped() const { return stopAsked && stopAsked(); }
    // Drops the stage from the ones in use, and from the record unless a
    // removal still stands for the run there.
    void forget(bool fromRecord = true);
    // Lets go of the stage's lock and descriptor.
    void letGo();

    QString m_target;
    QString m_record;
    QString m_stage;
    bool m_whole = false;
    bool m_committed = false;
    bool m_inUse = false;
    int m_hold = -1; // the open stage
    int m_lock = -1; // the stage's lock, held
    HandleRemoval::Identity m_lockOf; // the stage the lock stands for
};
