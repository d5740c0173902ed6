#pragma once

#include "cprogressdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

// Runs an action once, as soon as the event loop runs after the first
// progress box of the work came on screen: the work is then under way.
class FirstBoxWatcher : public QObject
{
public:
    explicit FirstBoxWatcher(std::function<void(CProgressDialog *)> action)
        : m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~FirstBoxWatcher() override { qApp->removeEventFilter(this); }
    bool ran = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<CProgressDialog *>(watched);
        if (box && event->type() == QEvent::Show && !m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, box, [this, box] {
                ran = true;
                m_action(box);
            });
        }
        return false;
    }

private:
    std::function<void(CProgressDialog *)> m_action;
    bool m_scheduled = false;
};

// What a box did when a user tried to stop it: Escape on it, or a close
// request from the window manager.
struct StopAttempt
{
    bool stayedUp = false;
    bool cancelled = false;
};

inline StopAttempt tryToStopBox(CProgressDialog *box, bool escape)
{
    QPointer<CProgressDialog> guard(box);
    if (escape) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::instance()->notify(box->windowHandle(), &close);
    }
    return { guard && box->isVisible(), guard && box->m_bCanceled };
}
