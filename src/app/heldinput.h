#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QEvent;

// The input that the window system gave while the window's thread waited for
// a script helper, carried out once the work that waited is done. The waits
// serve the window's events but hold its input back (ScriptHost); left in the
// window system's queues, that input went to the first loop to process events
// after the wait, which is often a box or a message the work shows next, and
// there it was refused as aimed at the window under them, a click or a close
// lost. Here it is taken out of those queues as soon as the last wait ends,
// before the work goes on, and kept; it reaches the windows it was aimed at
// once no wait is under way, no Work holds it and no modal window blocks
// them, where the window system's own input would reach them: a click acts,
// a close is carried out or asked about. A window closed meanwhile gets none.
class HeldInput : public QObject
{
public:
    // Installs the hook of the helpers' waits (ScriptHost::setInputHeldHook).
    // Needs the application; installing again changes nothing.
    static void install();

    // While one lives, the input taken is kept: a command that waits for
    // helpers and then goes on with its work (Refresh DB recalculates the
    // formulas, then redraws the views) hands it on when it is done, not
    // between its steps.
    class Work
    {
    public:
        Work();
        ~Work();
        Work(const Work &) = delete;
        Work &operator=(const Work &) = delete;
    };

    // The input events kept, not yet handed on.
    static int kept();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    explicit HeldInput(QObject *parent);
    static HeldInput *instance();
    void take();
    void handOnLater();
    void handOn();
    void watch(bool on);

    std::deque<Kept> m_kept;
    // The windows of kept input that a modal window blocks now.
    QList<QObject *> m_blocked;
    int m_works = 0;
    bool m_taking = false;
    bool m_takeAgain = false;
    bool m_handing = false;
    bool m_watching = false;
    // The loop level the input is taken at: loops run inside (a box of a
    // timer's) get their own input.
    int m_takingLevel = 0;
};
