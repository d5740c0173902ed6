#include "sanitizerslowdown.h"
#include "scripthost.h"

#include <QWidget>
#include <QtTest>

// What the window's thread serves while it waits for a script helper: its
// timers and paints, not its input, which waits until the wait ends.

// Qt's own queue of the window system's events, where a key or a click
// waits until the window's thread takes it; QTest hands its events to the
// widget at once, which no wait could hold back. Declared here as the
// library exports it.
class QWindowSystemInterface
{
public:
    struct AsynchronousDelivery
    {
    };
    template<typename Delivery>
    static bool handleKeyEvent(QWindow *window, QEvent::Type type, int key,
                               Qt::KeyboardModifiers modifiers, const QString &text = QString(),
                               bool autoRepeat = false, ushort count = 1);
    template<typename Delivery>
    static bool handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                 Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                 Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                                 Qt::MouseEventSource source = Qt::MouseEventNotSynthesized);
};

class tst_scripthostinput : public QObject
{
    Q_OBJECT

private slots:
    void inputWaitsUntilTheWaitEnds();
};

namespace {

// A window that notes the input it gets, and whether a wait was under way.
class InputRecorder : public QWidget
{
public:
    const bool *waiting = nullptr;
    QStringList got;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        got.append(QStringLiteral("key %1 %2").arg(event->text(), when()));
    }
    void mousePressEvent(QMouseEvent *) override
    {
        got.append(QStringLiteral("click %1").arg(when()));
    }

private:
    QString when() const { return *waiting ? QStringLiteral("during") : QStringLiteral("after"); }
};

} // namespace

// A key press and a click that come while a run keeps the window's thread
// waiting reach the window once the run has ended, in their order, while
// its timers fire during the wait.
void tst_scripthostinput::inputWaitsUntilTheWaitEnds()
{
    bool waiting = false;
    InputRecorder window;
    window.waiting = &waiting;
    window.setFocusPolicy(Qt::StrongFocus);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QWindow *handle = window.windowHandle();
    QVERIFY(handle);

    ScriptHost host;
    ScriptHost::Run run;
    run.script = QStringLiteral("0");
    run.reads = ScriptWatchdog::ReadNumber;
    QCOMPARE(host.run(run).first.number, 0.0);
    bool posted = false;
    bool servedAfterInput = false;
    QTimer::singleShot(0, [&] {
        const QPointF at(20, 20);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, at, handle->mapToGlobal(at.toPoint()), Qt::LeftButton, Qt::LeftButton,
            QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, at, handle->mapToGlobal(at.toPoint()), Qt::NoButton, Qt::LeftButton,
            QEvent::MouseButtonRelease);
        posted = true;
        // Events are served again after the input came: it could have
        // been delivered then.
        QTimer::singleShot(0, [&] { servedAfterInput = waiting; });
    });
    run.script = QStringLiteral("var t = Date.now(); while (Date.now() - t < %1) {} 1")
                     .arg(TestSupport::eventWait(500));
    run.limitMs = TestSupport::eventWait(5000);
    waiting = true;
    const ScriptHost::Result result = host.run(run);
    waiting = false;
    QCOMPARE(result.first.number, 1.0);
    QVERIFY(posted);
    QVERIFY(servedAfterInput);
    QCOMPARE(window.got, QStringList());
    QTRY_COMPARE(window.got,
                 QStringList({ QStringLiteral("key a after"), QStringLiteral("click after") }));
}

QTEST_MAIN(tst_scripthostinput)
#include "tst_scripthostinput.moc"
