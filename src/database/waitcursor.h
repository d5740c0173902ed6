#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

// Shows the wait cursor for its lifetime, when there is a GUI application and
// it is made on that application's thread.
class WaitCursor
{
public:
    WaitCursor()
    {
        QCoreApplication *app = QCoreApplication::instance();
        m_active
            = qobject_cast<QGuiApplication *>(app) && QThread::currentThread() == app->thread();
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active = false;
};
