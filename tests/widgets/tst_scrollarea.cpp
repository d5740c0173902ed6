/*
 * Exercises the scroll-bar tinting helpers and the key handling of ScrollArea. initTestCase
 * creates a shared CAppSettings with a red theme colour, and that settings object feeds every
 * stylesheet; the expected texts and the tint rgb(254, 234, 234) follow from that red. Some cases
 * only compare generated stylesheet strings. Others apply the sheets to real bars, item views and
 * a shown area, then read the result back through grab(), a Qt message handler or the bars'
 * values. The key cases use QSignalSpy to count the area's signals for each key, both with and
 * without the flag that turns on the generic key signal.
 */
#include "cappsettings.h"
#include "cappstyle.h"
#include "scrollarea.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace WidgetTest;

// Together with qRegisterMetaType in initTestCase, this lets QSignalSpy record signals whose
// arguments include a QKeyEvent pointer.
Q_DECLARE_METATYPE(QKeyEvent *)

class TestScrollArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nullTargetsAreIgnored();
    void scrollBackground_data();
    void scrollBackground();
    void sheetTexts();
    void twoColourSheetIsAcceptedByQt();
    void newAreaHasBothBarsTinted();
    void itemViewsAndSingleBarsAreTinted();
    void keys_data();
    void keys();
    void arrowKeysDoNotScroll();

private:
    TestSupport::KnHome m_home;
    // The test object owns this through the QObject parent, so it lives across all cases. Any case
    // that changes its colour puts the old colour back.
    CAppSettings *m_settings = nullptr;
};

void TestScrollArea::initTestCase()
{
    qRegisterMetaType<QKeyEvent *>();
    m_settings = new CAppSettings(this);
    QVERIFY(m_settings->style);
    // Every expected tint in this file is derived from this red.
    m_settings->style->currentColor = QColor(Qt::red);
}

void TestScrollArea::nullTargetsAreIgnored()
{
    // Each overload must take a null target without crashing; there is no return value to check.
    ScrollArea::setScrollBarStylesheet(static_cast<QScrollArea *>(nullptr), m_settings, "X");
    ScrollArea::setScrollBarStylesheet(static_cast<QListWidget *>(nullptr), m_settings, "X");
    ScrollArea::setScrollBarStylesheet(static_cast<QAbstractItemView *>(nullptr), m_settings, "X");
    ScrollArea::setScrollBarStylesheet(static_cast<QScrollBar *>(nullptr), m_settings, "X");
    // Without settings the tint falls back to white's.
    QCOMPARE(ScrollArea::getScrollBackground(nullptr).rgb(), QColor(254, 254, 254).rgb());
}

// The theme's hue channel comes out at 254 and the other channels at 234. White has no hue, so it
// gives 254 in every channel.
void TestScrollArea::scrollBackground_data()
{
    QTest::addColumn<QColor>("theme");
    QTest::addColumn<QString>("expected");
    QTest::newRow("red") << QColor(Qt::red) << "rgb(254, 234, 234)";
    QTest::newRow("white has no hue") << QColor(Qt::white) << "rgb(254, 254, 254)";
    QTest::newRow("blue") << QColor(0, 0, 255) << "rgb(234, 234, 254)";
}

void TestScrollArea::scrollBackground()
{
    QFETCH(QColor, theme);
    QFETCH(QString, expected);
    // The colour is restored afterwards so that later cases still see red.
    const QColor saved = m_settings->style->currentColor;
    m_settings->style->currentColor = theme;
    QCOMPARE(ScrollArea::getScrollBackgroundStr(m_settings), expected);
    m_settings->style->currentColor = saved;
}

void TestScrollArea::sheetTexts()
{
    // The settings-based sheet selects bars by their scroll_idProperty property, so the class name
    // passed in does not appear in the text.
    QCOMPARE(ScrollArea::getScrollBarStylesheet(m_settings, QStringLiteral("CDlg")),
             QStringLiteral(" QScrollBar[scroll_idProperty=\"true\"] { background: rgb(254, 234, "
                            "234); border-radius: 0px;}"));
    // Neither the width argument nor the class name changes the settings-based sheet.
    QCOMPARE(ScrollArea::getScrollBarStylesheet(m_settings, 30, QStringLiteral("CDlg")),
             ScrollArea::getScrollBarStylesheet(m_settings, QStringLiteral("other")));
    // With an explicit colour, the rule targets every QScrollBar, and the width 5 does not appear
    // in it.
    QCOMPARE(ScrollArea::getScrollBarStylesheet(QColor(1, 2, 3), 5, QStringLiteral("CDlg")),
             QStringLiteral(" QScrollBar { background: rgb(1, 2, 3);  border-radius: 0px; }"));
    // The overload taking only a width yields an empty sheet, with or without a class name.
    QVERIFY(ScrollArea::getScrollBarStylesheet(7, QStringLiteral("CDlg")).isEmpty());
    QVERIFY(ScrollArea::getScrollBarStylesheet(0, QString()).isEmpty());

    const QString twoColour = ScrollArea::getScrollBarStylesheet(QColor(1, 2, 3), QColor(4, 5, 6),
                                                                 12, QStringLiteral("CDlg"));
    // In the two-colour sheet, the first rule is global and every later rule is prefixed with the
    // class name. The handle uses the second colour.
    QVERIFY(twoColour.startsWith(
        QStringLiteral(" QScrollBar { background: rgb(1, 2, 3);  border-radius: 0px; }          "
                       "CDlg QScrollBar:horizontal { background: rgb(1, 2, 3);")));
    QVERIFY(twoColour.contains(QStringLiteral(
        "CDlg QScrollBar::handle:vertical { background: rgb(4, 5, 6); border: none;")));
    QVERIFY(twoColour.endsWith(QStringLiteral(
        "CDlg QScrollBar:up-arrow:horizontal, CDlg QScrollBar::down-arrow:horizontal { "
        "border-radius: 0px; } ")));
}

// The two-colour sheet used to close its first rule twice, and Qt then
// refused the whole sheet.
namespace {
// These live at file level because a Qt message handler is a plain function and cannot carry a
// pointer to the test object.
QStringList s_styleWarnings;
void recordStyleWarning(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_styleWarnings << message;
}
} // namespace

void TestScrollArea::twoColourSheetIsAcceptedByQt()
{
    s_styleWarnings.clear();
    // The recording handler is installed only around the parse. The previous handler is
    // reinstalled before the check, so a failure message prints as usual.
    const QtMessageHandler previous = qInstallMessageHandler(recordStyleWarning);
    QScrollBar bar(Qt::Vertical);
    bar.setStyleSheet(ScrollArea::getScrollBarStylesheet(QColor(10, 200, 30),
                                                         QColor(200, 10, 30), 15, QString()));
    bar.resize(15, 200);
    // Grabbing polishes and paints the bar, which makes Qt parse the sheet and warn if it cannot.
    bar.grab();
    qInstallMessageHandler(previous);
    // Only the parse warning fails the case; all recorded messages are shown in the failure text.
    QVERIFY2(s_styleWarnings.filter(QStringLiteral("Could not parse stylesheet")).isEmpty(),
             qPrintable(s_styleWarnings.join(QLatin1Char('\n'))));
}

void TestScrollArea::newAreaHasBothBarsTinted()
{
    ScrollArea area(m_settings, QStringLiteral("CTestDlg"), nullptr);
    QCOMPARE(area.getParentClassName(), QStringLiteral("CTestDlg"));
    const QString sheet = ScrollArea::getScrollBarStylesheet(m_settings, QString());
    for (QScrollBar *bar : { area.verticalScrollBar(), area.horizontalScrollBar() }) {
        // Both bars of a new area carry the property that the sheet selects on, and both hold the
        // same sheet text.
        QCOMPARE(bar->property("scroll_idProperty").toBool(), true);
        QCOMPARE(bar->styleSheet(), sheet);
    }
    // The tint shows on screen.
    auto *content = new QWidget;
    content->resize(400, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // More than 20 pixels of the red tint show that the sheet took effect in painting, not only in
    // the stored text.
    QVERIFY(countColor(grabbed(*area.verticalScrollBar()), QColor(254, 234, 234)) > 20);
}

void TestScrollArea::itemViewsAndSingleBarsAreTinted()
{
    QListWidget list;
    QTableWidget table;
    QScrollBar bar(Qt::Horizontal);
    ScrollArea::setScrollBarStylesheet(&list, m_settings, QStringLiteral("X"));
    ScrollArea::setScrollBarStylesheet(static_cast<QAbstractItemView *>(&table), m_settings,
                                       QStringLiteral("X"));
    ScrollArea::setScrollBarStylesheet(&bar, m_settings, QStringLiteral("X"));
    const QString sheet = ScrollArea::getScrollBarStylesheet(m_settings, QString());
    // Both bars of each item view, and the lone bar, end up with the same marked sheet that a new
    // ScrollArea gets.
    for (QScrollBar *b : { list.verticalScrollBar(), list.horizontalScrollBar(),
                           table.verticalScrollBar(), table.horizontalScrollBar(), &bar }) {
        QCOMPARE(b->property("scroll_idProperty").toBool(), true);
        QCOMPARE(b->styleSheet(), sheet);
    }
}

void TestScrollArea::keys_data()
{
    // arrows, enters and deletes count the dedicated signals. keyEvents counts the generic key
    // signal, which the rows expect only when flag is set; it then fires for every key, including
    // keys that also have a dedicated signal.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("arrows");
    QTest::addColumn<int>("enters");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<int>("keyEvents");

    QTest::newRow("up") << int(Qt::Key_Up) << false << 1 << 0 << 0 << 0;
    QTest::newRow("left with flag") << int(Qt::Key_Left) << true << 1 << 0 << 0 << 1;
    QTest::newRow("return") << int(Qt::Key_Return) << false << 0 << 1 << 0 << 0;
    // Return and keypad Enter must both raise the enter signal.
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << false << 0 << 1 << 0 << 0;
    QTest::newRow("delete with flag") << int(Qt::Key_Delete) << true << 0 << 0 << 1 << 1;
    // A letter has no dedicated signal.
    QTest::newRow("letter") << int(Qt::Key_A) << false << 0 << 0 << 0 << 0;
    QTest::newRow("letter with flag") << int(Qt::Key_A) << true << 0 << 0 << 0 << 1;
}

void TestScrollArea::keys()
{
    QFETCH(int, key);
    QFETCH(bool, flag);
    QFETCH(int, arrows);
    QFETCH(int, enters);
    QFETCH(int, deletes);
    QFETCH(int, keyEvents);
    ScrollArea area(m_settings, QStringLiteral("CTestDlg"), nullptr);
    // The flag is set and the spies attached before the click, so the spies see every signal it
    // causes.
    area.setNeedEmitkeyPressEventSignal(flag);
    QSignalSpy arrowSpy(&area, &ScrollArea::signalKeyPressed);
    QSignalSpy enterSpy(&area, &ScrollArea::enterPressedSignal);
    QSignalSpy deleteSpy(&area, &ScrollArea::deletePressedSignal);
    QSignalSpy keySpy(&area, &ScrollArea::keyPressEventSignal);
    QTest::keyClick(&area, Qt::Key(key));
    QCOMPARE(arrowSpy.count(), arrows);
    QCOMPARE(enterSpy.count(), enters);
    QCOMPARE(deleteSpy.count(), deletes);
    QCOMPARE(keySpy.count(), keyEvents);
}

void TestScrollArea::arrowKeysDoNotScroll()
{
    ScrollArea area(m_settings, QStringLiteral("CTestDlg"), nullptr);
    auto *content = new QWidget;
    content->resize(2000, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The bars are set only after exposure. Before the first show, the pending resize has not run,
    // so the bars have no range yet and 500 would be clamped.
    area.verticalScrollBar()->setValue(500);
    area.horizontalScrollBar()->setValue(500);
    QSignalSpy spy(&area, &ScrollArea::signalKeyPressed);
    // The loop sends four arrows and PageDown. Only the four arrows emit signalKeyPressed, and
    // none of the five keys may move either bar.
    for (Qt::Key key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageDown })
        QTest::keyClick(&area, key);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(area.verticalScrollBar()->value(), 500);
    QCOMPARE(area.horizontalScrollBar()->value(), 500);
}

QTEST_MAIN(TestScrollArea)
#include "tst_scrollarea.moc"
