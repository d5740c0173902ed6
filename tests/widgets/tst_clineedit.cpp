/*
 * Exercises CLineEdit's mass-edit mark: the "isMassEdit" dynamic property that moves from "true"
 * to "true|edited" on an edit and back to "true" on a Control-click, along with the
 * signalMouseClickEv, signalPopup and focusOut signals. The data-driven marks test sets an initial
 * mark, stores a local bool as the Control state through modifierFlag, plays one key or mouse
 * action, then checks the property, the mark-signal count and the popup count. The remaining tests
 * check that the mark signal comes before the popup, that a separate holder widget takes the mark
 * and restyles, and that focus loss is reported.
 */
#include "clineedit.h"

#include <QSignalSpy>
#include <QtTest>

class TestCLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void marks_data();
    void marks();
    void controlClickSignalsBeforePopup();
    void separateHolderIsMarkedAndRefreshed();
    void focusLossIsReported();
};

void TestCLineEdit::marks_data()
{
    // Columns: the starting mark (an invalid QVariant means no property is set), an action name
    // matched in marks(), whether the Control flag is held, read-only state, the expected mark and
    // how many times signalMouseClickEv fires.
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("markSignals");

    // Being invalid, this makes marks() skip setProperty, so the edit has no isMassEdit at all and
    // no action may create one.
    const QVariant none;
    const QVariant off(QStringLiteral("false"));
    const QVariant on(QStringLiteral("true"));
    const QVariant edited(QStringLiteral("true|edited"));

    // One typed character turns "true" into "true|edited" with one mark signal, and the next row
    // shows that an already edited mark still signals once.
    QTest::newRow("typing in mass edit") << on << "type" << false << false << edited << 1;
    QTest::newRow("typing again stays edited") << edited << "type" << false << false << edited << 1;
    QTest::newRow("typing outside mass edit") << off << "type" << false << false << off << 0;
    QTest::newRow("typing without a mark") << none << "type" << false << false << none << 0;
    // An erasing key marks on the key press and, as it changes the text,
    // once more as an edit.
    QTest::newRow("backspace in mass edit") << on << "backspace" << false << false << edited << 2;
    QTest::newRow("delete in mass edit") << on << "delete" << false << false << edited << 2;
    // With the cursor at 0, Backspace erases nothing, so only the key-press mark is counted: 1
    // rather than 2.
    QTest::newRow("backspace erasing nothing")
        << on << "backspace at start" << false << false << edited << 1;
    // Holding Control stops the key-press mark, and with nothing erased there is no edit mark
    // either, so the count is 0 and "true" is kept.
    QTest::newRow("backspace with control held")
        << on << "backspace at start" << true << false << on << 0;
    QTest::newRow("backspace when read-only") << on << "backspace" << false << true << on << 0;
    QTest::newRow("delete outside mass edit") << off << "delete" << false << false << off << 0;
    // A Control-click reverts "true|edited" to "true" and signals once; the next row shows it also
    // signals on a mark that was never edited.
    QTest::newRow("control-click takes the edit back")
        << edited << "click" << true << false << on << 1;
    QTest::newRow("control-click on unedited") << on << "click" << true << false << on << 1;
    QTest::newRow("plain click keeps the edit")
        << edited << "click" << false << false << edited << 0;
    QTest::newRow("control-click outside mass edit") << off << "click" << true << false << off << 0;
    // Only a press is sent, and the mark stays edited. Because "rightclick" ends in "click", this
    // row still expects one popup.
    QTest::newRow("right control-click") << edited << "rightclick" << true << false << edited << 0;
    // Read-only does not stop a Control-click from taking the edit back.
    QTest::newRow("control-click when read-only") << edited << "click" << true << true << on << 1;
}

void TestCLineEdit::marks()
{
    QFETCH(QVariant, initial);
    QFETCH(QString, action);
    QFETCH(bool, control);
    QFETCH(bool, readOnly);
    QFETCH(QVariant, expected);
    QFETCH(int, markSignals);

    CLineEdit edit;
    // The edit reads Control from this flag, and the clicks below carry no modifier, so the flag
    // alone decides the control rows.
    bool controlHeld = control;
    edit.modifierFlag = &controlHeld;
    // setText leaves the cursor after "c", which is why a plain Backspace is expected to leave
    // "ab".
    edit.setText(QStringLiteral("abc"));
    edit.setReadOnly(readOnly);
    if (initial.isValid())
        edit.setProperty("isMassEdit", initial);
    // The spies are made after the setup, so setText and setProperty add nothing to the counts.
    QSignalSpy markSpy(&edit, &CLineEdit::signalMouseClickEv);
    QSignalSpy popupSpy(&edit, &CLineEdit::signalPopup);

    if (action == QLatin1String("type"))
        QTest::keyClick(&edit, Qt::Key_X);
    else if (action == QLatin1String("backspace"))
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else if (action == QLatin1String("backspace at start")) {
        edit.setCursorPosition(0);
        QTest::keyClick(&edit, Qt::Key_Backspace);
    } else if (action == QLatin1String("delete")) {
        // Delete at position 0 removes "a", so this row changes the text and counts two marks,
        // just as Backspace does.
        edit.setCursorPosition(0);
        QTest::keyClick(&edit, Qt::Key_Delete);
    } else if (action == QLatin1String("click"))
        QTest::mouseClick(&edit, Qt::LeftButton);
    else if (action == QLatin1String("rightclick"))
        QTest::mousePress(&edit, Qt::RightButton);

    QCOMPARE(edit.property("isMassEdit"), expected);
    QCOMPARE(markSpy.count(), markSignals);
    // Every mouse row, whatever its modifier or read-only state, expects exactly one signalPopup;
    // key rows expect none.
    const bool clicked = action.endsWith(QLatin1String("click"));
    QCOMPARE(popupSpy.count(), clicked ? 1 : 0);
    // The key still does its usual work.
    if (action == QLatin1String("backspace") && !readOnly)
        QCOMPARE(edit.text(), QStringLiteral("ab"));
}

// Lambdas record emission order: the mark must come before the popup, and by then the mark has
// already gone back to "true".
void TestCLineEdit::controlClickSignalsBeforePopup()
{
    CLineEdit edit;
    bool controlHeld = true;
    edit.modifierFlag = &controlHeld;
    edit.setProperty("isMassEdit", QStringLiteral("true|edited"));
    QStringList order;
    connect(&edit, &CLineEdit::signalMouseClickEv, [&] { order << "mark"; });
    connect(&edit, &CLineEdit::signalPopup, [&] { order << "popup"; });
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(order, QStringList({ "mark", "popup" }));
    QCOMPARE(edit.property("isMassEdit").toString(), QStringLiteral("true"));
}

void TestCLineEdit::separateHolderIsMarkedAndRefreshed()
{
    // The holder's look follows the mark through a property selector.
    QWidget holder;
    holder.setStyleSheet(
        QStringLiteral("QWidget[isMassEdit=\"true|edited\"] { background: rgb(255, 0, 0); }"));
    // The holder starts at "true" and the edit is given no property, so any mark that appears must
    // reach the holder through edit->holder.
    holder.setProperty("isMassEdit", QStringLiteral("true"));
    holder.resize(60, 30);
    auto *edit = new CLineEdit(&holder);
    edit->holder = &holder;
    edit->resize(40, 20);
    // No flag at all counts as the Control key up.
    QTest::keyClick(edit, Qt::Key_Q);
    QCOMPARE(holder.property("isMassEdit").toString(), QStringLiteral("true|edited"));
    QVERIFY(!edit->property("isMassEdit").isValid());
    // Pixel (55, 25) lies inside the holder but outside the 40 x 20 edit, so it shows the holder's
    // own background; red there means its style was recomputed after the property changed.
    const QImage image = holder.grab().toImage();
    QCOMPARE(QColor(image.pixel(55, 25)), QColor(255, 0, 0));
}

// A FocusOut sent straight to the widget emits focusOut once and leaves a "false" mark as it was.
void TestCLineEdit::focusLossIsReported()
{
    CLineEdit edit;
    edit.setProperty("isMassEdit", QStringLiteral("false"));
    QSignalSpy spy(&edit, &CLineEdit::focusOut);
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &event);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(edit.property("isMassEdit").toString(), QStringLiteral("false"));
}

QTEST_MAIN(TestCLineEdit)
#include "tst_clineedit.moc"
