/*
 * Spreads the header reads of a list of database paths over reader tasks on the global thread
 * pool. Each reader claims the next unread index under the mutex, reads outside it and appends the
 * result to the ready queue, which the GUI thread drains with takeReady. m_running counts live
 * readers and, together with an empty queue, tells isDone that the pass is over. Readers hold a
 * shared pointer to the pass, so it lives until the last of them returns.
 */
#include "dbpreviewpass.h"

#include "threadhandover.h"

#include <QRunnable>
#include <QThreadPool>

namespace DbManagerLogic {

class PreviewPass::Reader : public QRunnable
{
public:
    explicit Reader(std::shared_ptr<PreviewPass> pass)
        : m_pass(std::move(pass))
    {
        // The pool deletes the reader after run, which drops its share of the pass.
        setAutoDelete(true);
    }

    void run() override
    {
        // Paired with KN_HANDOVER_RELEASE in start, around the reader's move to a pool thread.
        KN_HANDOVER_ACQUIRE(this);
        m_pass->readAll();
    }

private:
    std::shared_ptr<PreviewPass> m_pass;
};

PreviewPass::PreviewPass(const QStringList &paths, const QString &defaultIcon)
    : m_paths(paths)
    , m_defaultIcon(defaultIcon)
{
}

std::shared_ptr<PreviewPass> PreviewPass::create(const QStringList &paths,
                                                 const QString &defaultIcon)
{
    // The constructor is private, so create is the only maker, and the pass is always owned by a
    // shared_ptr as shared_from_this in start requires.
    return std::shared_ptr<PreviewPass>(new PreviewPass(paths, defaultIcon));
}

void PreviewPass::start(int maxReaders)
{
    int readers = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // No more readers than paths; a negative count starts none. m_running rises before any
        // reader runs, so isDone cannot see zero in between.
        readers = qBound(0, maxReaders, int(m_paths.size()));
        m_running += readers;
    }
    for (int i = 0; i < readers; ++i) {
        auto *reader = new Reader(shared_from_this());
        KN_HANDOVER_RELEASE(reader);
        QThreadPool::globalInstance()->start(reader);
    }
}

void PreviewPass::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
}

QVector<PreviewPass::Read> PreviewPass::takeReady()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<Read> taken;
    // The swap empties the queue in the same locked step.
    taken.swap(m_ready);
    return taken;
}

bool PreviewPass::isDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running == 0 && m_ready.isEmpty();
}

void PreviewPass::readAll()
{
    for (;;) {
        int index = -1;
        QString path;
        QString defaultIcon;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cancel is checked before each claim, so a reader finishes the read in hand and then
            // stops.
            if (m_cancelled || m_next >= m_paths.size())
                break;
            index = m_next++;
            path = m_paths.at(index);
            defaultIcon = m_defaultIcon;
        }
        // Read without the lock, so the other readers and the GUI thread go on meanwhile; results
        // arrive in completion order, not path order.
        PreviewRead read = readPreview(path, defaultIcon);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.append(qMakePair(index, std::move(read)));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
}

} // namespace DbManagerLogic
