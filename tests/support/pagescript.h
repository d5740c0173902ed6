#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>

namespace TestSupport {

// Runs script in the page's world and waits up to waitMs for its answer;
// an invalid value when none came. An answer that comes after the wait gave
// up lands in state the callback shares, never in the finished caller's
// stack frame.
inline QVariant evaluateInPage(QWebEnginePage *page, const QString &script, quint32 world,
                               int waitMs)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, world, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!answer->done && clock.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return answer->value;
}

} // namespace TestSupport
