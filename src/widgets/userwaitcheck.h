#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

// Names a box that waits for the user under a formula pass without being a
// UserWait, whose time would then count against the pass: a modal window
// shown while a pass's clock runs (TimedWork::clockRuns()) that runs an
// event loop of its own (exec()) until it hides. Under a pass only a timer
// or a reply can open one, as the window's input is held. The warning, in
// the kn.widgets log, gives the box's class and title as it closes. A modal
// progress box, shown and hidden by the work that runs, waits for nobody
// and is not named. On from the start in debug builds (Startup::run); tests
// switch it on.
class UserWaitCheck : public QObject
{
    Q_OBJECT

public:
    // Watches the application's windows from now on, or no longer. Needs the
    // application object.
    static void setEnabled(bool enabled);
    static bool enabled();

    // The warning for a box of that class and title.
    static QString warningFor(const QString &className, const QString &title);
    // Whether a logged message is such a warning.
    static bool isWarning(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit UserWaitCheck(QObject *parent);

    struct Shown
    {
        int loopLevel = 0;
        QString className;
        QString title;
    };
    void shown(QWidget *window);
    void hidden(QWidget *window);

    // The modal windows shown while a pass's clock ran, until they hide.
    QHash<const QObject *, Shown> m_shown;
};
