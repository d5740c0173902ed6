/*
 * Tests a modal style window that edits a font's family, size, and bold, italic and underline
 * flags for a sample text, and reports the choice through m_nResult and GetFont. Each test builds
 * a CTextDlgWin on the shared CAppSettings and sets a font through m_pTextDlg. It then works the
 * controls directly, or runs the window with runWith, which acts once exec has started and ends
 * the window with a named button or a close. Controls are found by type, by button text or by
 * tooltip. The checks cover size fallbacks, a result of 0 for Ok and -1 for Cancel or close, keys
 * that must not end the window, and button positions.
 */
#include "aweasomecombobox.h"
#include "aweasomefontcombobox.h"
#include "cappsettings.h"
#include "ctextdlg.h"
#include "ctextdlgwin.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

QPushButton *button(QWidget *dialog, const QString &text)
{
    // Matches the exact button text and returns the first such button, or nullptr when there is
    // none.
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Runs the window; `during` acts on it once it is up, then the named button
// ends it (or the window is closed when the name is empty).
void runWith(CTextDlgWin &win, const std::function<void()> &during, const QString &end)
{
    // The zero-delay timer fires only once exec's event loop runs, so the window is already modal
    // when during acts on it.
    QTimer::singleShot(0, &win, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // during runs only when the window itself is the active modal widget.
        if (modal == &win) {
            during();
            if (end.isEmpty()) {
                win.close();
            } else if (QPushButton *b = button(&win, end)) {
                QTest::mouseClick(b, Qt::LeftButton);
            }
        }
        // Any modal widget still open is closed here, so exec returns even if the end button was
        // missing or left the window up, rather than blocking the test.
        if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    });
    // This blocks until the window is closed, which the timer above brings about.
    win.exec();
}

} // namespace

class TestCTextDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyFamilyGivesArialNine();
    void badSizeGivesSixteen_data();
    void badSizeGivesSixteen();
    void listSizeLeavesSampleSize();
    void styleButtonsFollowFont();
    void unknownFamilyComesBack();
    void cancelAndCloseKeepMinusOne_data();
    void cancelAndCloseKeepMinusOne();
    void keysDoNotEndTheWindow();
    void returnOnAFocusedButtonDoesNothing_data();
    void returnOnAFocusedButtonDoesNothing();
    void layoutOnResize();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestCTextDlg::initTestCase()
{
    // The settings object is parented to the test object, so one instance serves every test and is
    // deleted with the test object.
    m_settings = new CAppSettings(this);
}

void TestCTextDlg::emptyFamilyGivesArialNine()
{
    CTextDlgWin win(nullptr, m_settings, nullptr);
    // An empty family with size 20 still shows 9 in the size box, and Ok then returns Arial at 9.
    win.m_pTextDlg->SetFont(QFont(QString(), 20));
    win.m_pTextDlg->SetText(QStringLiteral("Example Text"));
    auto *size = win.findChild<AweasomeComboBox *>();
    QCOMPARE(size->currentText(), QStringLiteral("9"));
    runWith(
        win, [] {}, QStringLiteral("Ok"));
    // 0 is the result after Ok.
    QCOMPARE(win.m_pTextDlg->m_nResult, 0);
    QCOMPARE(win.m_pTextDlg->GetFont().family(), QStringLiteral("Arial"));
    QCOMPARE(win.m_pTextDlg->GetFont().pointSize(), 9);
}

void TestCTextDlg::badSizeGivesSixteen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("size");
    // Zero, negative, non-numeric and empty sizes all fall back to 16; a positive number is kept.
    QTest::newRow("zero") << "0" << 16;
    QTest::newRow("negative") << "-4" << 16;
    QTest::newRow("letters") << "big" << 16;
    QTest::newRow("empty") << "" << 16;
    QTest::newRow("number") << "23" << 23;
}

void TestCTextDlg::badSizeGivesSixteen()
{
    QFETCH(QString, typed);
    QFETCH(int, size);
    CTextDlgWin win(nullptr, m_settings, nullptr);
    win.m_pTextDlg->SetFont(QFont(QStringLiteral("Arial"), 12));
    auto *combo = win.findChild<AweasomeComboBox *>();
    runWith(
        win,
        [&] {
            // Selecting all and deleting clears the 12 first, so only the typed text is left in
            // the box.
            combo->lineEdit()->selectAll();
            QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(combo->lineEdit(), typed);
        },
        QStringLiteral("Ok"));
    QCOMPARE(win.m_pTextDlg->m_nResult, 0);
    QCOMPARE(win.m_pTextDlg->GetFont().pointSize(), size);
}

void TestCTextDlg::listSizeLeavesSampleSize()
{
    CTextDlgWin win(nullptr, m_settings, nullptr);
    win.m_pTextDlg->SetFont(QFont(QStringLiteral("Arial"), 12));
    win.m_pTextDlg->SetText(QStringLiteral("Example Text"));
    auto *combo = win.findChild<AweasomeComboBox *>();
    auto *sample = win.findChild<QTextEdit *>();
    const int index = combo->findText(QStringLiteral("12"));
    QVERIFY(index >= 0);
    QCOMPARE(combo->currentIndex(), index);
    // Down chooses the next size from the list.
    QTest::keyClick(combo, Qt::Key_Down);
    const int chosen = combo->currentText().toInt();
    QVERIFY(chosen > 12);
    QCOMPARE(win.m_pTextDlg->GetFont().pointSize(), chosen);
    // The sample text stays at size 14, which differs from both the 12 that was set and the size
    // just chosen.
    QCOMPARE(sample->font().pointSize(), 14);
}

void TestCTextDlg::styleButtonsFollowFont()
{
    CTextDlgWin win(nullptr, m_settings, nullptr);
    QFont font(QStringLiteral("Arial"), 11);
    font.setBold(true);
    font.setUnderline(true);
    win.m_pTextDlg->SetFont(font);
    const QList<QToolButton *> buttons = win.findChildren<QToolButton *>();
    QToolButton *bold = nullptr;
    QToolButton *italic = nullptr;
    QToolButton *underline = nullptr;
    for (QToolButton *b : buttons) {
        // The three style buttons are told apart only by their tooltips.
        if (b->toolTip() == QLatin1String("Bold"))
            bold = b;
        else if (b->toolTip() == QLatin1String("Italic"))
            italic = b;
        else if (b->toolTip() == QLatin1String("Underline"))
            underline = b;
    }
    QVERIFY(bold && italic && underline);
    // The check states come from the font that was set: bold and underline on, italic off.
    QVERIFY(bold->isChecked());
    QVERIFY(!italic->isChecked());
    QVERIFY(underline->isChecked());
    QTest::mouseClick(italic, Qt::LeftButton);
    // Clicking italic turns italic on, and clicking bold turns bold off, leaving normal weight.
    QTest::mouseClick(bold, Qt::LeftButton);
    QVERIFY(win.m_pTextDlg->GetFont().italic());
    QCOMPARE(win.m_pTextDlg->GetFont().weight(), int(QFont::Normal));
}

void TestCTextDlg::unknownFamilyComesBack()
{
    CTextDlgWin win(nullptr, m_settings, nullptr);
    win.m_pTextDlg->SetFont(QFont(QStringLiteral("No Such Family Kn"), 13));
    auto *families = win.findChild<AweasomeFontComboBox *>();
    // The family box does not show the unknown family, yet Ok hands back the family and size that
    // were set.
    QVERIFY(families->currentText() != QLatin1String("No Such Family Kn"));
    runWith(
        win, [] {}, QStringLiteral("Ok"));
    QCOMPARE(win.m_pTextDlg->GetFont().family(), QStringLiteral("No Such Family Kn"));
    QCOMPARE(win.m_pTextDlg->GetFont().pointSize(), 13);
}

void TestCTextDlg::cancelAndCloseKeepMinusOne_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("cancel") << "Cancel";
    // An empty name makes runWith close the window instead of clicking a button.
    QTest::newRow("close control") << "";
}

void TestCTextDlg::cancelAndCloseKeepMinusOne()
{
    QFETCH(QString, end);
    CTextDlgWin win(nullptr, m_settings, nullptr);
    win.m_pTextDlg->SetFont(QFont(QStringLiteral("Arial"), 12));
    runWith(
        win, [] {}, end);
    QCOMPARE(win.m_pTextDlg->m_nResult, -1);
}

void TestCTextDlg::keysDoNotEndTheWindow()
{
    CTextDlgWin win(nullptr, m_settings, nullptr);
    bool stillOpen = false;
    runWith(
        win,
        [&] {
            // The keys go to the window itself, and none of them closes it, so it stays visible
            // until Cancel is clicked.
            QTest::keyClick(&win, Qt::Key_Escape);
            QTest::keyClick(&win, Qt::Key_Return);
            QTest::keyClick(&win, Qt::Key_Enter);
            stillOpen = win.isVisible();
        },
        QStringLiteral("Cancel"));
    QVERIFY(stillOpen);
    QCOMPARE(win.windowTitle(), QStringLiteral("Style"));
    QCOMPARE(win.size(), QSize(350, 300));
}

void TestCTextDlg::returnOnAFocusedButtonDoesNothing_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::newRow("Return on Ok") << "Ok" << int(Qt::Key_Return);
    QTest::newRow("Enter on Ok") << "Ok" << int(Qt::Key_Enter);
    QTest::newRow("Return on Cancel") << "Cancel" << int(Qt::Key_Return);
    QTest::newRow("Enter on Cancel") << "Cancel" << int(Qt::Key_Enter);
}

// A push button in a dialog presses itself on Return when it has the focus;
// here the key must leave the window open and the result untouched.
void TestCTextDlg::returnOnAFocusedButtonDoesNothing()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    CTextDlgWin win(nullptr, m_settings, nullptr);
    win.m_pTextDlg->SetFont(QFont(QStringLiteral("Arial"), 12));
    bool stillOpen = false;
    int resultAfterKey = 0;
    runWith(
        win,
        [&] {
            QPushButton *b = button(&win, focused);
            // A failing QVERIFY returns only from this lambda; the failure is still recorded and
            // runWith still ends the window.
            QVERIFY(b);
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key(key));
            stillOpen = win.isVisible();
            // The result is read before Cancel is clicked, so it shows the state right after the
            // key.
            resultAfterKey = win.m_pTextDlg->m_nResult;
        },
        QStringLiteral("Cancel"));
    QVERIFY(stillOpen);
    QCOMPARE(resultAfterKey, -1);
}

void TestCTextDlg::layoutOnResize()
{
    CTextDlgWin win(nullptr, m_settings, nullptr);
    win.show();
    // Cancel sits 100 pixels to the left of Ok, and both are 270 pixels down.
    QCOMPARE(button(&win, QStringLiteral("Ok"))->pos(), QPoint(185, 270));
    QCOMPARE(button(&win, QStringLiteral("Cancel"))->pos(), QPoint(85, 270));
}

QTEST_MAIN(TestCTextDlg)
#include "tst_ctextdlg.moc"
