#pragma once

#include "dbmanagerlogic.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <mutex>

namespace DbManagerLogic {

// One loading pass of the database manager: reads the headers and sizes of a
// fixed list of database paths on the global thread pool. The GUI thread
// takes the reads as they arrive (takeReady) and never waits for a reader:
// every exchange is a short critical section on the pass's own mutex.
//
// Readers keep the pass alive through a shared pointer, so the page may
// drop a pass (or go away) while reads are still running; cancel() makes
// them stop after the read in hand.
class PreviewPass : public std::enable_shared_from_this<PreviewPass>
{
public:
    using Read = QPair<int, PreviewRead>; // position in the path list, read

    // paths: copied on the calling (GUI) thread; the readers never see the
    // settings object.
    static std::shared_ptr<PreviewPass> create(const QStringList &paths,
                                               const QString &defaultIcon);

    // Starts up to maxReaders readers on the global thread pool.
    void start(int maxReaders);
    void cancel();
    // The reads that arrived since the last call, in arrival order.
    QVector<Read> takeReady();
    // No reader is running and every read has been taken.
    bool isDone() const;

private:
    PreviewPass(const QStringList &paths, const QString &defaultIcon);
    class Reader;
    void readAll();

    mutable std::mutex m_mutex;
    QStringList m_paths;
    QString m_defaultIcon;
    int m_next = 0;
    int m_running = 0;
    bool m_cancelled = false;
    QVector<Read> m_ready;
};

} // namespace DbManagerLogic
