/*
 * Qt Test cases for AweasomeTimeEdit. A change of time, whether set in code or typed, turns the
 * "isMassEdit" property from "true" into "true|edited", but not while the bool the edit reads
 * through its pointer is set. A click while that bool is set puts "true" back. The cases also
 * cover setStyleSheet adding to the sheet already there, focus-out emitting focusOut, and the
 * field painting without Qt warnings. Every edit shares the one CAppSettings made in initTestCase.
 */
#include "aweasomespinbox.h"
#include "aweasometimeedit.h"
#include "cappsettings.h"
#include "clineedit.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

// The time field: mass-edit marks, its appending style sheet, focus signal.
class TestAweasomeTimeEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marks_data();
    void marks();
    void controlClickTakesTheEditBack();
    void setStyleSheetAppends();
    void focusOutSignals();
    void buttonsStyleOpensNoFile();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestAweasomeTimeEdit::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestAweasomeTimeEdit::marks_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("how"); // "set": time set; "type": typed in the field
    QTest::addColumn<QString>("after");
    QTest::newRow("mass edit, time changed") << "true" << false << "set"
                                             << "true|edited";
    QTest::newRow("edited stays edited") << "true|edited" << false << "set"
                                         << "true|edited";
    QTest::newRow("Control held, time changed") << "true" << true << "set"
                                                << "true";
    // Outside mass edit there is nothing to mark.
    QTest::newRow("not in mass edit") << "false" << false << "set"
                                      << "false";
    QTest::newRow("mass edit, typed") << "true" << false << "type"
                                      << "true|edited";
    QTest::newRow("not in mass edit, typed") << "false" << false << "type"
                                             << "false";
}

void TestAweasomeTimeEdit::marks()
{
    QFETCH(QString, before);
    QFETCH(bool, control);
    QFETCH(QString, how);
    QFETCH(QString, after);
    // The edit keeps the address of this local; it is declared before the edit, so it is destroyed
    // after it.
    bool modifier = control;
    AweasomeTimeEdit edit(QStringLiteral("CEntryDlg QWidget "), &modifier, m_settings);
    // This first time is set while the property is still unset, so only the second change, made
    // after `before` is in place, is measured.
    edit.setTime(QTime(10, 0));
    edit.setProperty("isMassEdit", before);
    if (how == QLatin1String("set")) {
        edit.setTime(QTime(11, 30));
    } else {
        // The edit is shown and focused so the simulated keys reach the line edit. With the cursor
        // at 0, Key_Up steps the first section before a digit is typed.
        edit.show();
        edit.markedLineEdit()->setFocus();
        edit.markedLineEdit()->setCursorPosition(0);
        QTest::keyClick(edit.markedLineEdit(), Qt::Key_Up);
        QTest::keyClicks(edit.markedLineEdit(), QStringLiteral("1"));
    }
    QCOMPARE(edit.property("isMassEdit").toString(), after);
}

void TestAweasomeTimeEdit::controlClickTakesTheEditBack()
{
    bool modifier = false;
    AweasomeTimeEdit edit(QStringLiteral("CEntryDlg QWidget "), &modifier, m_settings);
    edit.setProperty("isMassEdit", QStringLiteral("true|edited"));
    // Both clicks carry Qt::NoModifier; only the bool behind the pointer differs, so the edit goes
    // by that bool and not by the keyboard state.
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(edit.property("isMassEdit").toString(), QStringLiteral("true|edited"));
    modifier = true;
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(edit.property("isMassEdit").toString(), QStringLiteral("true"));
}

void TestAweasomeTimeEdit::setStyleSheetAppends()
{
    AweasomeTimeEdit edit(QStringLiteral("CEntryDlg QWidget "), nullptr, m_settings);
    QVERIFY(edit.styleSheet().isEmpty());
    QVERIFY(edit.getDefaultStyle().startsWith(
        QStringLiteral("CEntryDlg QWidget  QTimeEdit[AweasomeTimeEdit_=true] { background: "
                       "white;")));
    edit.setStyleSheet(edit.getDefaultStyle());
    const QString rule = QStringLiteral("QTimeEdit { color: red; }");
    edit.setStyleSheet(rule);
    QCOMPARE(edit.styleSheet(), edit.getDefaultStyle() + rule);
}

void TestAweasomeTimeEdit::focusOutSignals()
{
    QWidget form;
    auto *edit
        = new AweasomeTimeEdit(QStringLiteral("CEntryDlg QWidget "), nullptr, m_settings, &form);
    // focusOut is declared on CTimeEdit and spied through that base class. The event is sent
    // straight to the widget, so the form need not be shown or focused.
    QSignalSpy focusOut(edit, &CTimeEdit::focusOut);
    QFocusEvent event(QEvent::FocusOut);
    QApplication::sendEvent(edit, &event);
    QCOMPARE(focusOut.count(), 1);
}

namespace {
// This list is global because a QtMessageHandler is a plain function with no context pointer that
// could carry the list.
QStringList g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Other message types are dropped while this handler is installed; they are not forwarded to
    // the previous handler.
    if (type == QtWarningMsg)
        g_warnings << message;
}
} // namespace

// The step buttons carry no picture: styling them read an empty file name,
// one warning per field each time a form was laid out.
void TestAweasomeTimeEdit::buttonsStyleOpensNoFile()
{
    QWidget form;
    bool modifier = false;
    auto *time = new AweasomeTimeEdit(QStringLiteral("QWidget "), &modifier, m_settings, &form);
    auto *spin = new AweasomeSpinBox(QStringLiteral("QWidget "), m_settings, &form);
    spin->move(0, 40);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.grab();
    time->setEnabled(false);
    spin->setEnabled(false);
    form.grab();
    // The previous handler is restored before the check, so a failing QVERIFY2 does not leave
    // recordWarning installed for later tests.
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAweasomeTimeEdit)
#include "tst_aweasometimeedit.moc"
