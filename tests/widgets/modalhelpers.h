#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Drives modal dialogs from tests: a timer waits for the modal widget to
// appear and then runs the given step on it.
namespace ModalTest {

// The test function and data row running now.
inline QByteArray currentTestCase()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
}

// Runs step on the active modal widget as soon as there is one that wanted
// accepts (any, when wanted is empty), checked every 10 ms for up to 30 s so
// that a loaded machine still gets there. Windows that come and go before it
// (progress windows, a dialog still closing) are passed over. The wait ends
// with the test function or data row that started it: the step refers to that
// test's locals, and a dialog of a later test is not its business.
inline void whenModal(std::function<void(QWidget *)> step,
                      std::function<bool(QWidget *)> wanted = {})
{
    auto *timer = new QTimer;
    auto *tries = new int(0);
    const QByteArray owner = currentTestCase();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, step, wanted, owner]() {
        const bool ownerRunning = currentTestCase() == owner;
        QWidget *modal = ownerRunning ? QApplication::activeModalWidget() : nullptr;
        if (modal && wanted && !wanted(modal))
            modal = nullptr;
        if (!modal && ownerRunning && ++*tries < 3000)
            return;
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (modal)
            step(modal);
    });
    timer->start();
}

// The first button of the dialog showing exactly this text.
inline QAbstractButton *button(QWidget *dialog, const QString &text)
{
    const auto buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *candidate : buttons) {
        if (candidate->text() == text && candidate->isVisibleTo(dialog))
            return candidate;
    }
    return nullptr;
}

// Texts of buttons that a step looked for and did not find; such a dialog is
// closed so that the test fails instead of waiting.
inline QStringList &missingButtons()
{
    static QStringList missing;
    return missing;
}

inline void click(QWidget *dialog, const QString &text)
{
    if (QAbstractButton *found = button(dialog, text)) {
        found->click();
        return;
    }
    missingButtons().append(text);
    dialog->close();
}

} // namespace ModalTest
