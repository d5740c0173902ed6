#pragma once

#include <QString>

#include <functional>

// A folder of many files replaced as a whole: the files are written plainly
// into a fresh stage folder beside the target, and commit() syncs them
// once, carries over what the target held that the stage does not (as hard
// links), and puts the stage in the target's place in one step. Until then
// the earlier folder stays as it was; after a crash at any point the
// target is the earlier folder or the new one, whole. A stage left by a
// crash is removed by the next run on the same target.
//
// Where the target cannot be swapped (a mount point, a folder beside which
// nothing may be made, or one holding more than the export's own files and
// a few others), the stage sits inside the target and each file is renamed
// into place after the one sync: each file is whole, the folder a mix until
// the last rename.
class StagedFolder
{
public:
    // The points of commit(), in order; a test may stop the process there.
    enum class Step { Synced, CarriedOver, Swapped, Done };

    explicit StagedFolder(const QString &target);
    ~StagedFolder(); // abandons a stage not committed
    StagedFolder(const StagedFolder &) = delete;
    StagedFolder &operator=(const StagedFolder &) = delete;

    // Makes the stage; false when it could not be made.
    bool begin();
    // The folder to write into.
    QString path() const { return m_stage; }
    // Puts the stage in place; false (the target as it was, or for the
    // fallback as far as it got) when a step failed.
    bool commit();
    // Removes the stage and all written into it.
    void abandon();
    // Whether commit() swaps the folder whole.
    bool swapsWhole() const { return m_whole; }

    // Called at each point of commit().
    std::function<void(Step)> onStep;

private:
    bool commitWhole();
    bool commitEachFile();
    void step(Step s)
    {
        if (onStep)
            onStep(s);
    }

    QString m_target;
    QString m_stage;
    bool m_whole = false;
    bool m_committed = false;
};
