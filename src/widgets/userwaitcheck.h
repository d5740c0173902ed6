#pragma once

#include <QObject>

// Names a box that waits for the user under a formula pass without being a
// UserWait, whose time would then count against the pass: a modal dialog
// (one that exec() runs or setModal() marks) shown while a pass's clock runs
// (TimedWork::clockRuns()). Only a timer or a reply can open one then, as
// the window's input is held during a pass. The warning, in the kn.widgets
// log, gives the box's class and title. On from the start in debug builds
// (Startup::run); tests switch it on.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
