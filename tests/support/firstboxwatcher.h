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

// Calls shown(box) as each progress box comes on screen and hidden(box) as
// it goes (either may be empty), for as long as the watcher lives.
class BoxWatcher : public QObject
{
public:
    using Look = std::function<void(CProgressDialog *)>;
    explicit BoxWatcher(Look shown, Look hidden = {})
        : m_shown(std::move(shown))
        , m_hidden(std::move(hidden))
    {
        qApp->installEventFilter(this);
    }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<CProgressDialog *>(watched);
        if (!box)
            return false;
        if (event->type() == QEvent::Show && m_shown)
            m_shown(box);
        else if (event->type() == QEvent::Hide && m_hidden)
            m_hidden(box);
        return false;
    }

private:
    Look m_shown;
    Look m_hidden;
};

// Runs an action once, as soon as the event loop runs after the first
// progress box of the work came on screen: the work is then under way.
class FirstBoxWatcher
{
public:
    explicit FirstBoxWatcher(std::function<void(CProgressDialog *)> action)
        : m_action(std::move(action))
        , m_boxes([this](CProgressDialog *box) {
            if (m_scheduled)
                return;
            m_scheduled = true;
            QTimer::singleShot(0, box, [this, box] {
                ran = true;
                m_action(box);
            });
        })
    {
    }
    bool ran = false;

private:
    std::function<void(CProgressDialog *)> m_action;
    bool m_scheduled = false;
    BoxWatcher m_boxes;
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
