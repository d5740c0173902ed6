#include "passprogress.h"

#include "scripthost.h"
#include "userprompts.h"

#include <QApplication>
#include <QCursor>

PassProgress::PassProgress(ProgressSink *sink, const QString &label, int items)
    : m_sink(sink)
    , m_label(label)
    , m_items(items)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its timer fires while the pass serves the window's events.
    m_showBox.setSingleShot(true);
    QObject::connect(&m_showBox, &QTimer::timeout, [this] { showBox(); });
    if (m_sink && m_items > 0)
        m_showBox.start(boxDelayMs);
}

PassProgress::~PassProgress()
{
    m_showBox.stop();
    endBox();
    QApplication::restoreOverrideCursor();
}

void PassProgress::showBox()
{
    // Not once the pass has ended: a message of the pass is up.
    if (!ScriptHost::windowWaits())
        return;
    m_sink->beginBeside(m_label, 0, m_items);
    m_sink->hideCancelButton();
    m_sink->setValue(m_done);
    m_shown = true;
}

void PassProgress::endBox()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_sink->end();
}

void PassProgress::done(int items)
{
    m_done = items;
    if (!m_shown || !m_shownLast.due(items == m_items))
        return;
    m_sink->setValue(items);
    // Gone before a message of the pass comes up.
    if (items == m_items)
        endBox();
}

std::function<void(int)> PassProgress::reporter()
{
    return [this](int items) { done(items); };
}
