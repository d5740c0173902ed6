/*
 * Tests the custom input widgets: the paste line edit that takes the clipboard on focus, the
 * password edit that filters keys and pastes, the rotating icon label, the check box, the
 * underlined line edit and the tinted plain-text edit. The system clipboard is shared application
 * state, so each clipboard test sets it before building its widget. initTestCase creates one
 * CAppSettings, owned by the test object, which every password edit and the plain-text edit
 * receive. Rejected password input opens a QMessageBox as a child of the edit; closeMessageBoxes
 * both counts and removes those boxes so later lookups start clean.
 */
#include "aweasomecheckbox.h"
#include "aweasomelabel.h"
#include "aweasomelineedit.h"
#include "aweasomeplaintextedit.h"
#include "cappsettings.h"
#include "cpasswordlineedit.h"
#include "pastelineedit.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QClipboard>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace WidgetTest;

namespace {

// Global because a Qt message handler is a plain function with no place for context.
QStringList g_messages;

// Keeps only the text; the type and context are ignored.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

void focusIn(QWidget *widget)
{
    // sendEvent delivers the focus event at once, so the edit's focus handling runs without a
    // shown window or real keyboard focus.
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &event);
}

// Closes every message box the password edit opened.
int closeMessageBoxes(QWidget *owner)
{
    // findChildren searches recursively, so nested boxes are found too.
    const auto boxes = owner->findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes)
        box->close();
    // Flushes pending deferred deletions so that boxes deleting themselves on close are gone
    // before the next lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Returning the count lets callers assert exactly how many boxes the edit opened.
    return boxes.size();
}

} // namespace

class TestLineEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pasteTakesCodeLengthsOnly_data();
    void pasteTakesCodeLengthsOnly();
    void pasteNeverLogsWhatItRead();
    void pasteOffAndClearedClipboard();

    void passwordKeys_data();
    void passwordKeys();
    void passwordPaste_data();
    void passwordPaste();
    void passwordRefusesDropsAndContextMenu();

    void labelTurnsInQuarterSteps();
    void labelWithoutRotateTimeNeverTurns();
    void labelNotDisplayedPaintsNothing();

    void checkBoxTogglesOnceOnPress();
    void disabledCheckBoxIgnoresPress();
    void uncheckedCheckBoxDrawsItsBox_data();
    void uncheckedCheckBoxDrawsItsBox();

    void lineEditUnderlineFollowsHeight();
    void plainTextEditBarsAreTinted();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestLineEdits::initTestCase()
{
    // Parented to the test object, so it lives across all test functions and is deleted with it.
    m_settings = new CAppSettings(this);
}

void TestLineEdits::pasteTakesCodeLengthsOnly_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    // The rows pin both edges: 21 and 65 are refused, while 22 and 64 are taken, so the accepted
    // lengths run from 22 to 64 inclusive.
    QTest::newRow("21 characters") << 21 << false;
    QTest::newRow("22 characters") << 22 << true;
    QTest::newRow("64 characters") << 64 << true;
    QTest::newRow("65 characters") << 65 << false;
}

void TestLineEdits::pasteTakesCodeLengthsOnly()
{
    QFETCH(int, length);
    QFETCH(bool, taken);
    const QString code = QString(length, QLatin1Char('K'));
    QApplication::clipboard()->setText(code);
    PasteLineEdit edit;
    edit.setText(QStringLiteral("before"));
    QSignalSpy spy(&edit, &PasteLineEdit::textPastedAutoSignal);
    focusIn(&edit);
    // A taken code replaces the text ("before" is gone) rather than being appended; a refused one
    // leaves it untouched.
    QCOMPARE(edit.text(), taken ? code : QStringLiteral("before"));
    // textPastedAutoSignal fires once for a taken code and never for a refused one.
    QCOMPARE(spy.count(), taken ? 1 : 0);
}

void TestLineEdits::pasteNeverLogsWhatItRead()
{
    // What the clipboard holds may be a secret copied elsewhere.
    const QString secret = QStringLiteral("hunter2-secret");
    QApplication::clipboard()->setText(secret);
    // Enables debug output in every category so any logging during focus and painting is captured.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    g_messages.clear();
    // The previous handler is kept so it can be put back.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    {
        PasteLineEdit edit;
        focusIn(&edit);
        // The 14-character text is below the 22-character minimum, so it is not pasted.
        QVERIFY(edit.text().isEmpty());
        // Grabbing forces a paint, so logging on the paint path is checked as well.
        QVERIFY(!edit.grab().isNull());
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    for (const QString &message : qAsConst(g_messages))
        QVERIFY2(!message.contains(secret), qPrintable(message));
}

void TestLineEdits::pasteOffAndClearedClipboard()
{
    // 30 characters lies inside the accepted range, so only the auto-paste switch keeps it out.
    QApplication::clipboard()->setText(QString(30, QLatin1Char('x')));
    PasteLineEdit edit;
    edit.setAutoPaste(false);
    focusIn(&edit);
    QVERIFY(edit.text().isEmpty());
    edit.setAutoPaste(true);
    // clearKeyboardBuffer empties the clipboard, as the next check confirms.
    edit.clearKeyboardBuffer();
    QVERIFY(QApplication::clipboard()->text().isEmpty());
    focusIn(&edit);
    // Auto paste is on again, but with an empty clipboard focus still leaves the edit empty.
    QVERIFY(edit.text().isEmpty());
}

void TestLineEdits::passwordKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Only ASCII letters and digits are accepted. Every refused row, including Return, Escape and
    // Home, opens the warning box.
    QTest::newRow("letter") << int(Qt::Key_B) << "b" << true;
    QTest::newRow("capital") << int(Qt::Key_Z) << "Z" << true;
    QTest::newRow("digit") << int(Qt::Key_7) << "7" << true;
    QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << false;
    QTest::newRow("blank") << int(Qt::Key_Space) << " " << false;
    QTest::newRow("accented letter") << int(Qt::Key_Eacute) << QString(QChar(0xe9)) << false;
    QTest::newRow("return") << int(Qt::Key_Return) << QString() << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << QString() << false;
    QTest::newRow("home") << int(Qt::Key_Home) << QString() << false;
}

void TestLineEdits::passwordKeys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QWidget window;
    // The edit is parented to the window, which deletes it; the warning box is looked up among the
    // edit's children.
    auto *edit = new CPasswordLineEdit(m_settings, &window);
    edit->setText(QStringLiteral("ab1"));
    // setText leaves the cursor at the end, so an accepted key adds a fourth character.
    QTest::keyClick(edit, Qt::Key(key), Qt::NoModifier);
    // The text column is not used; keyClick builds the key's text itself.
    Q_UNUSED(text)
    if (accepted) {
        QCOMPARE(closeMessageBoxes(edit), 0);
        // Only the length is checked: "ab1" plus one character.
        QVERIFY(edit->text().size() == 4);
    } else {
        QCOMPARE(edit->text(), QStringLiteral("ab1"));
        QMessageBox *box = edit->findChild<QMessageBox *>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Incorrect password\nUse English letters and Digits"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(box->isModal());
        QVERIFY(box->isVisible());
        // The button text is padded with spaces, and the comparison is exact.
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("    OK     "));
        QCOMPARE(closeMessageBoxes(edit), 1);
    }
}

void TestLineEdits::passwordPaste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    // A paste is taken whole or refused whole: one blank or one non-Latin letter leaves "x"
    // unchanged.
    QTest::newRow("letters and digits") << "Abc123"
                                        << "xAbc123";
    QTest::newRow("with a blank") << "Abc 123"
                                  << "x";
    QTest::newRow("non-Latin letter") << QString::fromUtf8("Ab\xd0\x96") << "x";
}

void TestLineEdits::passwordPaste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    QApplication::clipboard()->setText(clipboard);
    QWidget window;
    auto *edit = new CPasswordLineEdit(m_settings, &window);
    edit->setText(QStringLiteral("x"));
    // Control+V pastes at the end of "x".
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), expected);
    // Exactly one warning box opens when the paste is refused, and none when it is taken.
    QCOMPARE(closeMessageBoxes(edit), expected == QStringLiteral("x") ? 1 : 0);
    // Without the Control key V is a letter.
    QTest::keyClick(edit, Qt::Key_V);
    // The plain V is accepted as a letter and appended after the pasted text.
    QCOMPARE(edit->text(), expected + QLatin1Char('v'));
}

void TestLineEdits::passwordRefusesDropsAndContextMenu()
{
    CPasswordLineEdit edit(m_settings);
    QVERIFY(!edit.acceptDrops());
    QCOMPARE(edit.contextMenuPolicy(), Qt::NoContextMenu);
}

void TestLineEdits::labelTurnsInQuarterSteps()
{
    // The right-pointing caret has its ink left of centre; turned a quarter
    // clockwise, that ink lies above the middle.
    AweasomeLabel label;
    label.resize(40, 40);
    label.setFaIcon(fa::caretright);
    label.setCurrentIconColor(Qt::black);
    label.setIconFontPixelSize(30);
    const QImage start = grabbed(label);
    // More than 20 black pixels shows the glyph was actually drawn before any turn.
    QVERIFY(countColor(start, Qt::black) > 20);
    QList<int> angles;
    QImage quarter;
    // Five turns check the sequence of angles, and the image after the first turn is kept.
    for (int i = 0; i < 5; ++i) {
        label.rotate();
        angles << label.rotationAngle();
        if (i == 0)
            quarter = grabbed(label);
    }
    // The angle steps by 90 and wraps after 360 to 90, never to 0.
    QCOMPARE(angles, QList<int>({ 90, 180, 270, 360, 90 }));
    QVERIFY(quarter != start);
    QVERIFY(countColor(quarter, Qt::black) > 20);
    // Unturned, the left half holds more ink than the right.
    QVERIFY(countColor(start, Qt::black, QRect(0, 0, 20, 40))
            > countColor(start, Qt::black, QRect(20, 0, 20, 40)));
    // After a quarter turn, the top half holds more ink than the bottom.
    QVERIFY(countColor(quarter, Qt::black, QRect(0, 0, 40, 20))
            > countColor(quarter, Qt::black, QRect(0, 20, 40, 20)));
    label.rotate(); // 180
    label.rotate(); // 270
    label.rotate(); // 360 draws unturned
    // At 360 the label draws the same image as before any turn.
    QCOMPARE(grabbed(label), start);
}

void TestLineEdits::labelWithoutRotateTimeNeverTurns()
{
    AweasomeLabel label;
    // A non-zero rotate time starts the label turning by itself.
    label.setRotateTime(5);
    QTRY_VERIFY(label.rotationAngle() != 0);
    label.setRotateTime(0);
    const int angle = label.rotationAngle();
    // Waits 30 ms so a turn would have happened if anything were still turning.
    QTest::qWait(30);
    QCOMPARE(label.rotationAngle(), angle);
}

void TestLineEdits::labelNotDisplayedPaintsNothing()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: white"));
    window.resize(80, 40);
    auto *label = new AweasomeLabel(&window);
    label->resize(80, 40);
    // Both the text and the icon are set, so hiding must suppress both.
    label->setText(QStringLiteral("WWWW"));
    label->setFaIcon(fa::circle);
    label->setCurrentIconColor(QColor(200, 0, 0));
    const QImage shown = grabbed(window);
    // The icon's red shows while the label is displayed.
    QVERIFY(countColor(shown, QColor(200, 0, 0)) > 20);
    label->setDisplayed(false);
    const QImage hidden = grabbed(window);
    // All 80 * 40 = 3200 pixels are white, so neither text nor icon is drawn.
    QCOMPARE(countColor(hidden, Qt::white), 80 * 40);
}

void TestLineEdits::uncheckedCheckBoxDrawsItsBox_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("boxSheet");
    QTest::newRow("no sheet") << QString() << QString();
    // The dialogs' general sheet makes check boxes transparent.
    QTest::newRow("dialog sheet")
        << "QCheckBox { background: transparent; border: none; } QWidget { background: white; }"
        << QString();
    // A dialog's style replaces the box's own sheet (Preferences does).
    QTest::newRow("own sheet replaced")
        << "QWidget { background: white; }"
        << "QCheckBox { background: transparent; border: none; color: black; }";
}

// With the dialogs' sheet the unchecked box drew no square: it read as a
// plain label.
void TestLineEdits::uncheckedCheckBoxDrawsItsBox()
{
    QFETCH(QString, sheet);
    QWidget dialog;
    dialog.setStyleSheet(sheet);
    dialog.resize(200, 40);
    // The dialog owns the box, so it is deleted with the dialog.
    auto *box = new AweasomeCheckBox(QStringLiteral("Save"), &dialog);
    box->setGeometry(5, 5, 150, 22);
    QFETCH(QString, boxSheet);
    if (!boxSheet.isEmpty())
        box->setStyleSheet(boxSheet);
    dialog.show();
    // The dialog must be exposed so the grab paints with its style sheet applied.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = box->grab().toImage();
    // The square lies left of the text; look for a dark outline there.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Only the first 14 columns are scanned, where the square sits.
        for (int x = 0; x < 14; ++x) {
            // A grey level below 180 counts as part of the outline.
            if (qGray(image.pixel(x, y)) < 180)
                ++dark;
        }
    }
    // At least 20 dark pixels are needed; the count is printed on failure.
    QVERIFY2(dark >= 20, qPrintable(QString::number(dark)));
}

void TestLineEdits::checkBoxTogglesOnceOnPress()
{
    AweasomeCheckBox box(QStringLiteral("Option"));
    // The box marks itself with this dynamic property and a hover background in its own sheet.
    QCOMPARE(box.property("AweasomeCheckBox_").toBool(), true);
    QVERIFY(box.styleSheet().contains(QStringLiteral(":hover { background: #ECECEC }")));
    QSignalSpy own(&box, &AweasomeCheckBox::clicked);
    // The press alone toggles the box and emits clicked with true.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(box.isChecked());
    QCOMPARE(own.count(), 1);
    QCOMPARE(own.at(0).at(0).toBool(), true);
    // The release does not toggle it back.
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(box.isChecked());
    // A full click toggles once more, to unchecked, and emits clicked a second time with false.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!box.isChecked());
    QCOMPARE(own.count(), 2);
    QCOMPARE(own.at(1).at(0).toBool(), false);
    QVERIFY(box.isEnabled());
}

void TestLineEdits::disabledCheckBoxIgnoresPress()
{
    AweasomeCheckBox box;
    box.setEnabled(false);
    QSignalSpy own(&box, &AweasomeCheckBox::clicked);
    // A disabled box neither toggles nor emits.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!box.isChecked());
    QCOMPARE(own.count(), 0);
}

void TestLineEdits::lineEditUnderlineFollowsHeight()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background: white }"));
    window.resize(100, 40);
    auto *edit = new AweasomeLineEdit(&window);
    edit->drawLine(1, 0.35);
    edit->resize(100, 24);
    // The maximum height follows the resize, here 24.
    QCOMPARE(edit->maximumHeight(), 24);
    // Position and thickness scale with the height: 24 * 1 / 5 = 4.8 and 24 * 0.35 / 5 = 1.68.
    QCOMPARE(edit->lineY(), 24 * 1 / 5.0);
    QCOMPARE(edit->lineHeight(), 24 * 0.35 / 5.0);
    // Resizing again scales the line with the height rather than compounding.
    edit->resize(100, 24);
    QCOMPARE(edit->lineY(), 24 * 1 / 5.0);
    edit->setLineColor(QColor(0, 0, 255));
    edit->drawLine(4, 1);
    const QImage image = grabbed(*edit);
    // The test expects more than 50 blue pixels in rows 17 to 20, and none at all in rows 0 to 11.
    QVERIFY(countColor(image, QColor(0, 0, 255), QRect(0, 17, 100, 4)) > 50);
    QCOMPARE(countColor(image, QColor(0, 0, 255), QRect(0, 0, 100, 12)), 0);
}

void TestLineEdits::plainTextEditBarsAreTinted()
{
    AweasomePlainTextEdit edit(m_settings, QStringLiteral("CDlg"));
    // Both scroll bars carry the property that the sheet's attribute selector matches.
    QCOMPARE(edit.verticalScrollBar()->property("scroll_idProperty").toBool(), true);
    QCOMPARE(edit.horizontalScrollBar()->property("scroll_idProperty").toBool(), true);
    QVERIFY(edit.verticalScrollBar()->styleSheet().contains(QStringLiteral("QScrollBar[")));
}

QTEST_MAIN(TestLineEdits)
#include "tst_lineedits.moc"
