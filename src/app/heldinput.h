#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariant>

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
// A shortcut the window system matched meanwhile waits for the window its
// key went to, as keys do, and does nothing when its action, shortcut or
// button is disabled or hidden by then, as its key would do nothing.
// Input given while a pass of formulas held the records is marked: while it
// is carried out, and until the command it runs shows the user anything, the
// records' guard refuses as it did then (CDataFile::setInputOfAPass), so a
// delete, an add or a refresh given during the pass does not act on the
// window the pass left (another item selected). Input held by other waits (a
// web parser's pieces) is not marked. A pointer press or double-click on the
// items of a view (a row of the grid, a card, a node of the tree) acts only
// on the item that was under it when it was given: the record of a row or a
// card, the node's values up to the root without their counts, whatever its
// cells show after the work. Where the work moved another item or none under
// that spot (a refresh scrolls to the top or sorts again), that press, its
// moves, its release and the context menu it would open are dropped. A press
// elsewhere (a page, a scroll bar) is carried out.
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
    // What a pointer press aims at: the item view under it and the item
    // there (null: none), or no view at all.
    struct Aim
    {
        QPointer<QObject> view;
        QVariant item;
        bool operator==(const Aim &other) const { return view == other.view && item == other.item; }
        bool operator!=(const Aim &other) const { return !(*this == other); }
    };
    static Aim aimAt(QObject *window, const QPoint &at);

    struct Kept
    {
        QPointer<QObject> receiver;
        // The window the input went to: the receiver, or for a shortcut the
        // window that had the keyboard.
        QPointer<QObject> window;
        bool windowed = false;
        std::unique_ptr<QEvent> event;
        // The run of held input it belongs to: what was kept from when none
        // was until all of it is handed on. 0 when no pass of formulas ran.
        quint64 run = 0;
        // For a press or a double-click: what it aimed at when it was given.
        Aim aim;
    };
    // Sets the mark of the held input being handed on, and lifts it on
    // every way out.
    class Handing;

    explicit HeldInput(QObject *parent);
    static HeldInput *instance();
    void take();
    void handOnLater();
    void handOn();
    void handOnOne(Kept &next);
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
    quint64 m_lastRun = 0;
    // The run of the input being handed on, until the command it runs shows
    // the user something (a loop runs inside): 0 otherwise.
    quint64 m_handingRun = 0;
    int m_handingLevel = 0;
    // A press dropped as aimed at an item no longer under it: the rest of
    // its gesture (moves, the release) goes with it.
    bool m_pointerDropped = false;
};
