#include "cfastedit.h"
#include "cprogressdialog.h"
#include "dialoghostwindow.h"
#include "progressdialogsink.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

namespace {

// What the window manager sends for Alt+F4 or its close button: a
// spontaneous close event to the widget's window.
void requestWindowClose(QWidget *widget)
{
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget->windowHandle(), &event);
}

class EventCounter : public QObject
{
public:
    int call = -1;
    QSet<int> callsThatRan;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        callsThatRan.insert(call);
        return true;
    }
};

// The box as the screen shows it.
QImage shownBox(const CProgressDialog &dialog)
{
    return dialog.windowHandle()->screen()->grabWindow(dialog.winId()).toImage();
}
} // namespace

class TestCProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    void constructionAndLayout();
    void percentText_data();
    void percentText();
    void calcDecimalSpaces_data();
    void calcDecimalSpaces();
    void cancelStaysSetAndSignalsEachTime();
    void showReportsWhenOnScreen();
    void setValueWaitLetsEventsRun();
    void setValueWaitDoesNotProcessEventsPerCall();
    void setValueWaitPaintsTheBarWhenEventsRun();
    void waitLastsItsWholeLength_data();
    void waitLastsItsWholeLength();
    void closeRequestsLeaveTheBoxUp_data();
    void closeRequestsLeaveTheBoxUp();
    void textFitsTheBox_data();
    void textFitsTheBox();

    void sinkShowsAndClosesTheBox();

    void keyboardGoesBackOnlyWhileTheProgramHasIt_data();
    void keyboardGoesBackOnlyWhileTheProgramHasIt();
    void fastEditFrozenMinimum_data();
    void fastEditFrozenMinimum();
    void fastEditKeepsItsLeftEdgeAtZero();

private:
    TestSupport::KnHome m_home;
};

void TestCProgressDialog::constructionAndLayout()
{
    QWidget window;
    CProgressDialog dialog(QStringLiteral("Loading"), QStringLiteral("Stop"), 10, 500, &window);
    QCOMPARE(dialog.size(), QSize(200, 90));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading"));
    QCOMPARE(dialog.m_pLabel->text(), QStringLiteral("Loading"));
    QCOMPARE(dialog.m_pCancelButton->text(), QStringLiteral("Stop"));
    QCOMPARE(dialog.m_pProgressBar->minimum(), 10);
    QCOMPARE(dialog.m_pProgressBar->maximum(), 500);
    QVERIFY(dialog.m_pAdvLabel->text().isEmpty());
    QCOMPARE(dialog.m_nDecimalPlaces, 1);
    QVERIFY(!dialog.m_bCanceled);

    dialog.show();
    dialog.resize(300, 100);
    QCOMPARE(dialog.m_pLabel->geometry(), QRect(5, 5, 290, 20));
    QCOMPARE(dialog.m_pProgressBar->geometry(), QRect(5, 30, 290, 25));
    QCOMPARE(dialog.m_pCancelButton->geometry(), QRect(235, 70, 60, 25));
    QVERIFY(dialog.m_pCancelButton->isHidden());
    QCOMPARE(dialog.m_pAdvLabel->geometry(), QRect(7, 62, 200, 20));
}

void TestCProgressDialog::percentText_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quarter, one decimal") << 200 << 50.0 << 1 << "25.0%";
    QTest::newRow("quarter, no decimals") << 200 << 50.0 << 0 << "25%";
    QTest::newRow("fraction, two decimals") << 1000 << 333.3 << 2 << "33.33%";
    QTest::newRow("fractional value") << 100 << 12.24 << 1 << "12.2%";
    QTest::newRow("done") << 7 << 7.0 << 1 << "100.0%";
    QTest::newRow("empty range keeps the text") << 0 << 0.0 << 1 << "before";
    // Used to show "inf%".
    QTest::newRow("empty range with a value shows zero") << 0 << 7.0 << 1 << "0.0%";
    QTest::newRow("empty range with a value, no decimals") << 0 << 3.0 << 0 << "0%";
}

void TestCProgressDialog::percentText()
{
    QFETCH(int, maximum);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    CProgressDialog dialog;
    dialog.setRange(0, maximum);
    dialog.setDecimalPlaces(decimals);
    dialog.m_pProgressBar->setFormat(QStringLiteral("before"));
    dialog.setValue(value);
    QCOMPARE(dialog.m_pProgressBar->format(), expected);
    QCOMPARE(dialog.value(), maximum == 0 ? dialog.m_pProgressBar->value() : int(value));
    // The int form does the same.
    if (value == int(value)) {
        dialog.m_pProgressBar->setFormat(QStringLiteral("before"));
        dialog.setValue(int(value));
        QCOMPARE(dialog.m_pProgressBar->format(), expected);
    }
}

void TestCProgressDialog::calcDecimalSpaces_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("decimals");
    QTest::newRow("10") << 10 << 0;
    QTest::newRow("100") << 100 << 0;
    QTest::newRow("101") << 101 << 1;
    QTest::newRow("1000") << 1000 << 1;
    QTest::newRow("1001") << 1001 << 2;
    QTest::newRow("10000") << 10000 << 2;
    QTest::newRow("100000") << 100000 << 3;
}

void TestCProgressDialog::calcDecimalSpaces()
{
    QFETCH(int, steps);
    QFETCH(int, decimals);
    CProgressDialog dialog;
    dialog.calcDecimalSpaces(steps);
    QCOMPARE(dialog.m_nDecimalPlaces, decimals);
}

void TestCProgressDialog::cancelStaysSetAndSignalsEachTime()
{
    CProgressDialog dialog;
    QSignalSpy spy(&dialog, &CProgressDialog::canceled);
    dialog.cancel();
    dialog.setValue(5.0);
    QVERIFY(dialog.m_bCanceled);
    dialog.cancel();
    QVERIFY(dialog.m_bCanceled);
    QCOMPARE(spy.count(), 2);
    // The built-in button runs cancel() too.
    dialog.m_pCancelButton->click();
    QCOMPARE(spy.count(), 3);
}

void TestCProgressDialog::showReportsWhenOnScreen()
{
    CProgressDialog dialog;
    QSignalSpy spy(&dialog, &CProgressDialog::showEventFinished);
    dialog.show();
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(TestSupport::eventWait(1000)));
    QCOMPARE(spy.count(), 1);
}

void TestCProgressDialog::setValueWaitLetsEventsRun()
{
    CProgressDialog dialog;
    dialog.setRange(0, 10);
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] { ran = true; });
    dialog.setValueWait(4);
    QVERIFY(ran);
    QCOMPARE(dialog.value(), 4);
    QCOMPARE(dialog.m_pProgressBar->text(), QStringLiteral("40.0%"));
    // After a pause the next call lets events run again.
    QThread::msleep(CProgressDialog::kEventInterval + 5);
    ran = false;
    QTimer::singleShot(0, &dialog, [&] { ran = true; });
    dialog.setValueWait(5);
    QVERIFY(ran);
}

void TestCProgressDialog::setValueWaitDoesNotProcessEventsPerCall()
{
    // A loop that reports every item must not wait a millisecond per item.
    // One event is posted per call; the calls during which posted events were
    // delivered are the calls that ran the event loop.
    CProgressDialog dialog;
    dialog.setRange(0, 2000);
    EventCounter counter;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 2000; ++i) {
        counter.call = i;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        dialog.setValueWait(i);
    }
    const qint64 ms = elapsed.elapsed();
    QVERIFY(!counter.callsThatRan.isEmpty());
    QVERIFY(counter.callsThatRan.contains(0));
    const qint64 runsAllowed = ms / CProgressDialog::kEventInterval + 1;
    QVERIFY2(
        counter.callsThatRan.size() <= runsAllowed,
        qPrintable(QStringLiteral("%1 runs in %2 ms").arg(counter.callsThatRan.size()).arg(ms)));
    QCOMPARE(dialog.value(), 1999);
}

void TestCProgressDialog::setValueWaitPaintsTheBarWhenEventsRun()
{
    // A loop that reports every percent (as the open of a database does)
    // must not repaint the bar for each. The bar is painted as the events
    // run, and the screen then shows the last value.
    CProgressDialog dialog;
    dialog.setRange(0, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    WidgetTest::EventTypeCounter paints(dialog.m_pProgressBar, QEvent::Paint);
    EventCounter counter;
    for (int i = 1; i < 100; ++i) {
        counter.call = i;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        dialog.setValueWait(i);
    }
    // Each run of the events paints the bar at most twice: as it takes the
    // value, and with the update the calls before left.
    const int runs = counter.callsThatRan.size();
    QVERIFY2(paints.count <= 2 * runs + 1,
             qPrintable(QStringLiteral("%1 paints in %2 runs").arg(paints.count).arg(runs)));
    QCOMPARE(dialog.m_pProgressBar->text(), QStringLiteral("99.0%"));

    QCoreApplication::processEvents();
    const QImage shown = shownBox(dialog);
    dialog.m_pProgressBar->repaint();
    QCOMPARE(shown, shownBox(dialog));
}

void TestCProgressDialog::waitLastsItsWholeLength_data()
{
    QTest::addColumn<int>("wait");
    QTest::newRow("just past the skipped waits") << CProgressDialog::kEventInterval + 2;
    QTest::newRow("30 ms") << 30;
    QTest::newRow("100 ms") << 100;
}

void TestCProgressDialog::waitLastsItsWholeLength()
{
    QFETCH(int, wait);
    CProgressDialog dialog;
    dialog.setRange(0, 10);
    dialog.setValueWait(1, 1);
    // A timer started before the wait and due a millisecond before its end
    // is due ahead of the wait's own timer, and timers fire in the order
    // they are due: it has fired before the wait ends, however busy the
    // machine. A wait cut short ends before it.
    bool nearEnd = false;
    QTimer::singleShot(wait - 1, Qt::PreciseTimer, &dialog, [&nearEnd] { nearEnd = true; });
    dialog.setValueWait(2, wait);
    QVERIFY(nearEnd);
    QCOMPARE(dialog.value(), 2);
}

void TestCProgressDialog::closeRequestsLeaveTheBoxUp_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<bool>("owned");
    QTest::addColumn<bool>("cancels");

    // The close would hide the box and let the window under it change the
    // collection that the work still reads.
    QTest::newRow("window manager close") << "window" << true << true << true;
    QTest::newRow("window manager close, work that cannot stop")
        << "window" << false << true << false;
    QTest::newRow("Escape") << "escape" << true << true << true;
    QTest::newRow("Escape, work that cannot stop") << "escape" << false << true << false;
    QTest::newRow("close event sent by code") << "event" << true << true << false;
    // Window-modal without an owner would block nothing at all.
    QTest::newRow("window manager close, box without owner") << "window" << true << false << true;
}

void TestCProgressDialog::closeRequestsLeaveTheBoxUp()
{
    QFETCH(QString, request);
    QFETCH(bool, cancellable);
    QFETCH(bool, owned);
    QFETCH(bool, cancels);

    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *button = new QPushButton(QStringLiteral("Delete"), &window);
    button->setGeometry(10, 10, 100, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QPushButton::clicked);
    const auto clickThroughTheWindow = [&] {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    };

    CProgressDialog box(QStringLiteral("Generating report..."), QStringLiteral("Cancel"), 0, 100,
                        owned ? &window : nullptr);
    if (!cancellable)
        box.hideCancelButton();
    QSignalSpy canceled(&box, &CProgressDialog::canceled);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    if (request == QLatin1String("window")) {
        requestWindowClose(&box);
    } else if (request == QLatin1String("escape")) {
        QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
    } else {
        QCloseEvent event;
        QCoreApplication::sendEvent(&box, &event);
    }
    QVERIFY(box.isVisible());
    QCOMPARE(box.m_bCanceled, cancels);
    QCOMPARE(canceled.count(), cancels ? 1 : 0);
    // The window under it stays blocked while the box is up.
    clickThroughTheWindow();
    QCOMPARE(clicks.count(), 0);

    // Its owner ends it when the work is over, and the window answers again.
    QVERIFY(box.close());
    QVERIFY(!box.isVisible());
    clickThroughTheWindow();
    QCOMPARE(clicks.count(), 1);
}

void TestCProgressDialog::textFitsTheBox_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("grows");

    QTest::newRow("short texts") << "Uploading..."
                                 << "Free: 2.00Gb" << false;
    // Used to be cut after "DB size: 14".
    QTest::newRow("space line") << "Uploading..."
                                << "Free: 2045.00Gb / DB size: 14.52Mb / Items: 100000" << true;
    QTest::newRow("long main label")
        << "Copying the pictures of the collection to the new folder..."
        << "" << true;
}

void TestCProgressDialog::textFitsTheBox()
{
    QFETCH(QString, label);
    QFETCH(QString, extra);
    QFETCH(bool, grows);

    QWidget window;
    window.setGeometry(200, 150, 900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Built as the workspace builds its box: fixed size, its own Cancel.
    CProgressDialog box(QStringLiteral("Uploading..."), QString(), 0, 100, &window);
    box.setFixedSize(250, 110);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &box);
    cancel->setFixedSize(80, 23);
    cancel->move(165, 60);
    DialogHostWindow::centreOverOwner(&box, box.size());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const int centre = box.geometry().center().x();

    box.setLabelText(label);
    box.setAdvStr(extra);
    QVERIFY2(box.m_pLabel->sizeHint().width() <= box.m_pLabel->width(),
             qPrintable(QString::number(box.m_pLabel->width())));
    QVERIFY2(box.m_pAdvLabel->sizeHint().width() <= box.m_pAdvLabel->width(),
             qPrintable(QString::number(box.m_pAdvLabel->width())));
    QCOMPARE(box.width() > 250, grows);
    // The Cancel keeps to the right edge, clear of the extra line, and the
    // box stays centred where it stood.
    QCOMPARE(box.width() - cancel->x(), 85);
    QVERIFY(!cancel->geometry().intersects(box.m_pAdvLabel->geometry()));
    QVERIFY(qAbs(box.geometry().center().x() - centre) <= 1);
    QVERIFY(window.geometry().contains(box.geometry()));
}

void TestCProgressDialog::sinkShowsAndClosesTheBox()
{
    QWidget window;
    ProgressSink *sink = nullptr;
    ProgressDialogSink dialogSink(&window);
    sink = &dialogSink;
    QVERIFY(!dialogSink.dialog());
    QVERIFY(!sink->wasCanceled());
    sink->begin(QStringLiteral("Copying pictures"), 0, 40);
    QPointer<CProgressDialog> dialog = dialogSink.dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), &window);
    QCOMPARE(dialog->m_pLabel->text(), QStringLiteral("Copying pictures"));
    sink->setValue(10);
    QCOMPARE(dialog->value(), 10);
    QCOMPARE(dialog->m_pProgressBar->text(), QStringLiteral("25.0%"));
    sink->setLabelText(QStringLiteral("Almost"));
    QCOMPARE(dialog->m_pLabel->text(), QStringLiteral("Almost"));
    sink->hideCancelButton();
    QVERIFY(dialog->m_pCancelButton->isHidden());
    dialog->cancel();
    QVERIFY(sink->wasCanceled());
    sink->end();
    QVERIFY(!dialogSink.dialog());
    QVERIFY(!sink->wasCanceled());
    QTRY_VERIFY(!dialog);
    // A second operation gets a fresh box that is not cancelled.
    sink->begin(QStringLiteral("Again"), 0, 1);
    QVERIFY(dialogSink.dialog());
    QVERIFY(!sink->wasCanceled());
    sink->end();

    // The box stands centred over its window, not at the screen's corner.
    window.setGeometry(300, 200, 800, 600);
    sink->begin(QStringLiteral("File load..."), 0, 100);
    const CProgressDialog *box = dialogSink.dialog();
    QVERIFY(box);
    QCOMPARE(box->pos(), QPoint(300 + (800 - box->width()) / 2, 200 + (600 - box->height()) / 2));
    sink->end();
}

void TestCProgressDialog::keyboardGoesBackOnlyWhileTheProgramHasIt_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("handedBack");
    // Guards the hand-back itself: the box has the keyboard at its end.
    QTest::newRow("box has it, handed back") << "box" << true;
    // Guards a box that the window system never gave the keyboard: no window
    // is active, yet the program still has the keyboard.
    QTest::newRow("box ends before it gets it, handed back") << "never" << true;
    // Guards another window of this program: the keyboard stays where the
    // user put it (a window of the same process, so it does not stand for
    // another program).
    QTest::newRow("another window of the program has it, kept") << "other" << false;
    // Guards the keyboard of another program: after the box has held the
    // keyboard, no window of this program is active. The only row that
    // fails when the box hands back whenever no window is active.
    QTest::newRow("keyboard left the program, kept") << "left" << false;
}

// A long import or export runs while the user types on in another program
// or window: the end of the box gives the keyboard back to the window the
// box stood over only while this program has it and no other of its
// windows does. Under X the program sees no window of its own active once
// another program has the keyboard, which the last row plays by making no
// window active.
void TestCProgressDialog::keyboardGoesBackOnlyWhileTheProgramHasIt()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, handedBack);
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    owner.show();
    QApplication::setActiveWindow(&owner);
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    QWidget other;
    other.setGeometry(600, 100, 300, 200);
    auto *box = new CProgressDialog(QStringLiteral("Working"), QString(), 0, 100, &owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CProgressDialog> guard(box);
    box->show();
    if (meanwhile == QLatin1String("never")) {
        // The window system took the keyboard from the owner for the box,
        // which ends before it is given the keyboard.
        QApplication::setActiveWindow(nullptr);
    } else {
        QApplication::setActiveWindow(box);
        QVERIFY(QTest::qWaitForWindowActive(box));
        if (meanwhile == QLatin1String("other")) {
            other.show();
            QApplication::setActiveWindow(&other);
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (meanwhile == QLatin1String("left")) {
            QApplication::setActiveWindow(nullptr);
            QVERIFY(!QApplication::activeWindow());
        }
    }
    const QWidget *before = QApplication::activeWindow();
    WidgetTest::EventTypeCounter activations(&owner, QEvent::WindowActivate);
    box->close();
    QVERIFY(guard && !box->isVisible());
    // An activation asked for is delivered once the events are served.
    QVERIFY(TestSupport::waitPastTimersDueWithin(0));
    if (handedBack) {
        QCOMPARE(QApplication::activeWindow(), &owner);
    } else {
        QCOMPARE(activations.count, 0);
        QCOMPARE(QApplication::activeWindow(), before);
    }
    delete guard.data();
}

void TestCProgressDialog::fastEditFrozenMinimum_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QSize>("resizeTo");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("frozen, narrower and taller") << true << QSize(250, 400) << QSize(300, 400);
    QTest::newRow("frozen, smaller both ways") << true << QSize(10, 10) << QSize(300, 200);
    QTest::newRow("frozen, larger") << true << QSize(500, 600) << QSize(500, 600);
    QTest::newRow("allowed") << false << QSize(320, 240) << QSize(320, 240);
}

void TestCProgressDialog::fastEditFrozenMinimum()
{
    QFETCH(bool, frozen);
    QFETCH(QSize, resizeTo);
    QFETCH(QSize, expected);
    CFastEdit edit;
    edit.setMinimumSize(300, 200);
    edit.setAllowSetMinimumSize(!frozen);
    if (frozen)
        QCOMPARE(edit.frozenMinimumSize(), QSize(300, 200));
    else
        edit.setMinimumSize(0, 0);
    edit.resize(resizeTo);
    QCOMPARE(edit.size(), expected);
    edit.setMinimumWidth(100);
    QCOMPARE(edit.minimumWidth(), frozen ? 300 : 100);
    edit.setMinimumSize(QSize(50, 50));
    QCOMPARE(edit.minimumSize(), frozen ? QSize(300, 200) : QSize(50, 50));
}

void TestCProgressDialog::fastEditKeepsItsLeftEdgeAtZero()
{
    QWidget parent;
    parent.resize(200, 200);
    auto *edit = new CFastEdit(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    edit->move(25, 40);
    QCOMPARE(edit->pos(), QPoint(0, 40));
    edit->move(-15, 12);
    QCOMPARE(edit->pos(), QPoint(-15, 12));
    CFastEdit topLevel;
    topLevel.move(25, 40);
    QCOMPARE(topLevel.pos(), QPoint(25, 40));
}

QTEST_MAIN(TestCProgressDialog)
#include "tst_cprogressdialog.moc"
