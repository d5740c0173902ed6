/*
 * Tests the ribbon widget CTab built over a CDataFile that is never opened, along with the
 * fast-search box and the agreement dialog. initTestCase creates one shared KnHome, settings
 * object, storage and data file, and cleanupTestCase deletes them in reverse order. Each test
 * builds its own CTab, search box or dialog on the stack over these fixtures and reads the
 * widget's members directly. The tests check layout order, exact pixel colours in grabbed images
 * through the WidgetTest helpers, and signal counts with QSignalSpy, notably pageBuilt, which is
 * emitted when a page other than home is built on first use. Pages are addressed by index 0 to 4
 * in the order home, file, some, tools, help, which the page() helper fixes.
 */
#include "../widgets/widgettesthelpers.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "aweasomeplaintextedit.h"
#include "aweasomepushbutton.h"
#include "boxlayoutcolor.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "ceuladlg.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "ctab.h"
#include "emptyspace.h"
#include "testsupport.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Builds a ribbon on a database object without opening anything.
class TstCTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void freshRibbonShowsHomeOnly();
    void homeControlsLeftToRight();
    void pagesPaintInTheirColours_data();
    void pagesPaintInTheirColours();
    void pageJoinsTheRibbonWhenFirstShown_data();
    void pageJoinsTheRibbonWhenFirstShown();
    void stateGivenBeforeThePageIsKept_data();
    void stateGivenBeforeThePageIsKept();
    void pagesLieInTheirOrderWhateverOrderTheyCome();
    void recolouringReplacesThePageColour();
    void resizeFollowsWithOneRepaint();
    void sortCombosKeepTheLargerWidth();
    void clearSortingEmptiesBothCombos();
    void hoverResetWithNothingHoveredChangesNothing();

    void clearButtonFollowsTyping();
    void clearButtonEmitsOneEmptySearch();
    void setTextLeavesClearButtonAlone();
    void fastSearchGeometry();
    void fastSearchTakesThePageActiveColours();

    void agreementIsReadOnly();
    void agreementResults_data();
    void agreementResults();

private:
    QLabel *page(CTab &tab, int index) const;
    RibbonControl<AweasomePushButton> &pageButton(CTab &tab, int index) const;

    TestSupport::KnHome *m_home = nullptr;
    CAppSettings *m_settings = nullptr;
    CStorage *m_storage = nullptr;
    CDataFile *m_data = nullptr;
};

void TstCTab::initTestCase()
{
    // KnHome is created first and deleted last, so it outlives every other fixture.
    m_home = new TestSupport::KnHome;
    m_settings = new CAppSettings;
    m_storage = new CStorage(nullptr, CStorageSettings());
    // The data file is given the storage and settings, so those are created before it and deleted
    // after it.
    m_data = new CDataFile(m_storage, m_settings, false);
}

void TstCTab::cleanupTestCase()
{
    delete m_data;
    delete m_storage;
    delete m_settings;
    delete m_home;
}

QLabel *TstCTab::page(CTab &tab, int index) const
{
    // The data rows pass these same indices to pageButton, which switches on CTab::PageFile,
    // PageSome and PageTools, so the tests rely on those values matching positions 1 to 3 here. An
    // index outside 0 to 4 reads past the array.
    QLabel *pages[]
        = { tab.m_pPageHome, tab.m_pPageFile, tab.m_pPageSome, tab.m_pPageTools, tab.m_pPageHelp };
    return pages[index];
}

void TstCTab::freshRibbonShowsHomeOnly()
{
    CTab tab(m_data);
    QVERIFY(!tab.m_pPageHome->isHidden());
    // Indices 1 to 4 cover every page except home.
    for (int i = 1; i < 5; ++i)
        QVERIFY(page(tab, i)->isHidden());
    QCOMPARE(tab.getMenuItemScale(), 0.8);
    QVERIFY(tab.m_pOpenButton->isHidden());
    QVERIFY(tab.m_pSaveButton->isHidden());
}

void TstCTab::homeControlsLeftToRight()
{
    CTab tab(m_data);
    QLayout *layout = tab.m_pPageHome->layout();
    QVERIFY(layout);
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i)
        widgets << layout->itemAt(i)->widget();
    // There are 13 entries, three of them EmptySpace spacers. itemAt(i)->widget() is null for an
    // item that is not a widget, so any extra spacer or stretch item would break the count or the
    // comparisons below.
    QCOMPARE(widgets.size(), 13);
    QCOMPARE(widgets.at(0), static_cast<QWidget *>(tab.m_pListDouble));
    QCOMPARE(widgets.at(1), static_cast<QWidget *>(tab.m_pCardsDouble));
    QVERIFY(qobject_cast<EmptySpace *>(widgets.at(2)));
    QCOMPARE(widgets.at(3), static_cast<QWidget *>(tab.m_pDetailsDouble));
    QCOMPARE(widgets.at(4), static_cast<QWidget *>(tab.m_pEditButton));
    QCOMPARE(widgets.at(5), static_cast<QWidget *>(tab.m_pStatDouble));
    QVERIFY(qobject_cast<EmptySpace *>(widgets.at(6)));
    QCOMPARE(widgets.at(7), static_cast<QWidget *>(tab.m_pRefreshButton));
    QVERIFY(qobject_cast<EmptySpace *>(widgets.at(8)));
    QCOMPARE(widgets.at(9), static_cast<QWidget *>(tab.m_pFilterButton));
    QCOMPARE(widgets.at(10), static_cast<QWidget *>(tab.m_pTagsButton));
    QCOMPARE(widgets.at(11), tab.m_pSortPanel);
    QCOMPARE(widgets.at(12), static_cast<QWidget *>(tab.m_pFastSearch));
    // The List button's caption has one blank on each side.
    QCOMPARE(tab.m_pListButton->text(), QStringLiteral(" List "));
    QCOMPARE(tab.m_pBackupManagerButton->text(), QStringLiteral("Backup Manager"));
}

void TstCTab::pagesPaintInTheirColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("home") << 0 << CTab::pageColorHome();
    QTest::newRow("file") << 1 << CTab::pageColorFile();
    QTest::newRow("some") << 2 << CTab::pageColorSome();
    QTest::newRow("tools") << 3 << CTab::pageColorTools();
    QTest::newRow("help") << 4 << CTab::pageColorHelp();
}

// Glyphs and captions take the page colour; no other page's colour shows.
void TstCTab::pagesPaintInTheirColours()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    CTab tab(m_data);
    tab.resize(1300, 61);
    tab.show();
    // Only the page under test is left visible, so only its colours should reach the grab.
    for (int i = 0; i < 5; ++i)
        page(tab, i)->setVisible(i == index);
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const QImage image = WidgetTest::grabbed(tab);
    // countColor counts pixels of exactly this colour. More than 30 counts as the page being
    // painted, and every other page's colour must be entirely absent.
    QVERIFY2(WidgetTest::countColor(image, colour) > 30, qPrintable(QString::number(index)));
    for (int i = 0; i < 5; ++i) {
        if (i == index)
            continue;
        // The list is in the same order as page(), so entry i is the colour of page i.
        const QColor other
            = QList<QColor> { CTab::pageColorHome(), CTab::pageColorFile(), CTab::pageColorSome(),
                              CTab::pageColorTools(), CTab::pageColorHelp() }
                  .at(i);
        QCOMPARE(WidgetTest::countColor(image, other), 0);
    }
}

void TstCTab::pageJoinsTheRibbonWhenFirstShown_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("file") << 1 << CTab::pageColorFile();
    QTest::newRow("some") << 2 << CTab::pageColorSome();
    QTest::newRow("tools") << 3 << CTab::pageColorTools();
    QTest::newRow("help") << 4 << CTab::pageColorHelp();
}

// A page other than home is nothing but an empty label, outside the ribbon,
// until it is first shown (the workspace restyles everything in the ribbon
// several times while it is built). Shown as the workspace shows it, the
// page is built and comes up inside the ribbon with the ribbon's sheet, not
// as a window of its own.
void TstCTab::pageJoinsTheRibbonWhenFirstShown()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    // This counts visible top-level widgets, so the test can tell whether showing a page opened a
    // window of its own.
    const auto visibleWindows = [] {
        int count = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            count += top->isVisible() ? 1 : 0;
        return count;
    };
    CTab tab(m_data);
    QSignalSpy built(&tab, &CTab::pageBuilt);
    tab.resize(1300, 61);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QLabel *shown = page(tab, index);
    // Before its first show the page has no child widgets and no parent.
    QVERIFY(shown->findChildren<QWidget *>().isEmpty());
    QVERIFY(!shown->parentWidget());
    const QColor sheetColour(1, 2, 3);
    // The sheet is set on the ribbon before the page is built. The border colour must still appear
    // once the page is built, which shows the page picked up the ribbon's sheet.
    tab.setStyleSheet(QStringLiteral("QLabel { border: 4px solid rgb(1, 2, 3); }"));
    QCOMPARE(built.count(), 0);

    const int windows = visibleWindows();
    // Home is hidden before the page is shown. The show itself triggers the build, so pageBuilt
    // fires once with the page index as its first argument.
    tab.m_pPageHome->hide();
    shown->show();
    QCOMPARE(built.count(), 1);
    QCOMPARE(built.at(0).at(0).toInt(), index);
    QVERIFY(shown->findChild<AweasomePushButton *>());
    QVERIFY(shown->isVisible());
    // window() being the tab shows that the page was placed inside the ribbon instead of being
    // left parentless.
    QCOMPARE(shown->window(), static_cast<QWidget *>(&tab));
    QCOMPARE(visibleWindows(), windows);
    const QImage image = WidgetTest::grabbed(tab);
    QVERIFY(WidgetTest::countColor(image, colour) > 30);
    QVERIFY(WidgetTest::countColor(image, sheetColour) > 30);
    // Home is hidden, so none of its colour may remain.
    QCOMPARE(WidgetTest::countColor(image, CTab::pageColorHome()), 0);
    // Shown again, it is the same page.
    shown->hide();
    shown->show();
    QCOMPARE(built.count(), 1);
}

// Maps a page index to one control on that page; index 4, and any other index not listed, gives
// the About button.
RibbonControl<AweasomePushButton> &TstCTab::pageButton(CTab &tab, int index) const
{
    switch (index) {
    case CTab::PageFile:
        return tab.m_pPrintButton;
    case CTab::PageSome:
        return tab.m_pTrashButton;
    case CTab::PageTools:
        return tab.m_pPreferencesButton;
    default:
        return tab.m_pAboutButton;
    }
}

void TstCTab::stateGivenBeforeThePageIsKept_data()
{
    // Reuses the previous rows: indices 1 to 4, each with its page colour.
    pageJoinsTheRibbonWhenFirstShown_data();
}

// What the workspace gives a page's controls before the page exists (enabled
// or not, the theme's glyph colour) is what the page shows once built; giving
// it builds nothing, asking for the control builds its page.
void TstCTab::stateGivenBeforeThePageIsKept()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    CTab tab(m_data);
    QSignalSpy built(&tab, &CTab::pageBuilt);
    RibbonControl<AweasomePushButton> &button = pageButton(tab, index);
    // The state is toggled several times before the page exists; only the last value, disabled,
    // must survive.
    button.setEnabled(false);
    button.setEnabled(true);
    button.setEnabled(false);
    const QColor red(200, 0, 0);
    tab.setMenuButtonsIconColor(red);
    QCOMPARE(built.count(), 0);
    // ifBuilt reports nothing until the page exists, and setting state or icon colour must not
    // build it.
    QVERIFY(!button.ifBuilt());
    QVERIFY(page(tab, index)->findChildren<QWidget *>().isEmpty());

    // Dereferencing the control through -> builds its page: the count goes to 1, yet the page
    // still has no parent until it is shown.
    QVERIFY(!button->isEnabled());
    QCOMPARE(built.count(), 1);
    QVERIFY(button.ifBuilt());
    QVERIFY(!page(tab, index)->parentWidget());
    // Once built, setEnabled reaches the real control directly. The state ends disabled again
    // before the page is shown.
    button.setEnabled(true);
    QVERIFY(button->isEnabled());
    button.setEnabled(false);

    tab.resize(1300, 61);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.m_pPageHome->hide();
    page(tab, index)->show();
    // Showing an already built page emits no second pageBuilt.
    QCOMPARE(built.count(), 1);
    QVERIFY(!button.ifBuilt()->isEnabled());
    const QImage image = WidgetTest::grabbed(tab);
    // The red icon colour given before the build replaces the page's own colour.
    QVERIFY(WidgetTest::countColor(image, red) > 30);
    QCOMPARE(WidgetTest::countColor(image, colour), 0);
}

// Pages shown for the first time in any order lie along the ribbon in the
// order of their buttons.
void TstCTab::pagesLieInTheirOrderWhateverOrderTheyCome()
{
    CTab tab(m_data);
    tab.resize(3000, 61);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // The pages are shown out of order: 4, 1, 3, 2.
    for (int index : { 4, 1, 3, 2 })
        page(tab, index)->show();
    // activate() applies the layout at once, so x() is current without waiting for the event loop.
    tab.m_pPagesHost->layout()->activate();
    for (int i = 1; i < 5; ++i) {
        QVERIFY(page(tab, i)->isVisible());
        // Each page must lie strictly right of the one before it, from home through help.
        QVERIFY2(page(tab, i)->x() > page(tab, i - 1)->x(), qPrintable(QString::number(i)));
    }
}

void TstCTab::recolouringReplacesThePageColour()
{
    CTab tab(m_data);
    tab.resize(1300, 61);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const QColor red(200, 0, 0);
    tab.setMenuButtonsIconColor(red);
    const QImage image = WidgetTest::grabbed(tab);
    QVERIFY(WidgetTest::countColor(image, red) > 30);
    QCOMPARE(WidgetTest::countColor(image, CTab::pageColorHome()), 0);
    // After recolouring, the checked background of List is (199, 199, 199), and Tags shares it.
    QCOMPARE(tab.m_pListButton->getCheckedBackgroundColor(), QColor(199, 199, 199));
    QCOMPARE(tab.m_pTagsButton->getCheckedBackgroundColor(),
             tab.m_pListButton->getCheckedBackgroundColor());
}

void TstCTab::resizeFollowsWithOneRepaint()
{
    CTab tab(m_data);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QSignalSpy repaint(&tab, &CTab::signalRepaint);
    // An 800x90 ribbon gives a pages host of 802x92, two pixels larger each way. The resize must
    // emit exactly one signalRepaint.
    tab.resize(800, 90);
    QCOMPARE(tab.m_pPagesHost->size(), QSize(802, 92));
    QCOMPARE(repaint.count(), 1);
}

void TstCTab::sortCombosKeepTheLargerWidth()
{
    CTab tab(m_data);
    // Setting either combo's width sets both to the larger one. The sub combo may already be wider
    // than 140, hence the >= check.
    tab.m_pSortCombo->setWidth(140);
    QCOMPARE(tab.m_pSubSortCombo->width(), tab.m_pSortCombo->width());
    const int wide = tab.m_pSubSortCombo->width();
    QVERIFY(wide >= 140);
    // Widening the sub combo to wide + 30 widens the main combo to match.
    tab.m_pSubSortCombo->setWidth(wide + 30);
    QCOMPARE(tab.m_pSortCombo->width(), wide + 30);
}

void TstCTab::clearSortingEmptiesBothCombos()
{
    CTab tab(m_data);
    tab.m_pSortCombo->addAction(QStringLiteral("Country"));
    tab.m_pSubSortCombo->addAction(QStringLiteral("Year"));
    tab.clearSorting();
    QCOMPARE(tab.m_pSortCombo->count(), 0);
    QCOMPARE(tab.m_pSubSortCombo->count(), 0);
    // A title may keep blanks after clearing, hence trimmed().
    QVERIFY(tab.m_pSortCombo->getTitle().trimmed().isEmpty());
    QVERIFY(tab.m_pSubSortCombo->getTitle().trimmed().isEmpty());
}

void TstCTab::hoverResetWithNothingHoveredChangesNothing()
{
    CTab tab(m_data);
    tab.resize(1300, 61);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const QImage before = WidgetTest::grabbed(tab);
    // With nothing hovered, calling leaveEvent must leave the grab identical pixel for pixel.
    tab.leaveEvent();
    QCOMPARE(WidgetTest::grabbed(tab), before);
    // After a hover the filter button reports the mouse as entered, and a ribbon-level leaveEvent
    // clears it.
    WidgetTest::hover(tab.m_pFilterButton);
    QVERIFY(tab.m_pFilterButton->getMouseEntered());
    tab.leaveEvent();
    QVERIFY(!tab.m_pFilterButton->getMouseEntered());
}

void TstCTab::clearButtonFollowsTyping()
{
    AweasomeFastSearch box(m_data);
    box.resize(150, 61);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The clear button is hidden while the line edit is empty, shown after a key is typed, and
    // hidden again once backspace empties it.
    QVERIFY(box.getClearButton()->isHidden());
    QTest::keyClick(box.m_pLineEdit, Qt::Key_A);
    QVERIFY(!box.getClearButton()->isHidden());
    QTest::keyClick(box.m_pLineEdit, Qt::Key_Backspace);
    QVERIFY(box.getClearButton()->isHidden());
}

void TstCTab::clearButtonEmitsOneEmptySearch()
{
    AweasomeFastSearch box(m_data);
    box.resize(150, 61);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClicks(box.m_pLineEdit, QStringLiteral("abc"));
    // The spy is created after typing, so only the clear click counts: exactly one textEdited,
    // carrying an empty string.
    QSignalSpy edited(box.m_pLineEdit, &QLineEdit::textEdited);
    QTest::mouseClick(box.getClearButton(), Qt::LeftButton);
    QCOMPARE(box.m_pLineEdit->text(), QString());
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toString(), QString());
    QVERIFY(box.getClearButton()->isHidden());
}

void TstCTab::setTextLeavesClearButtonAlone()
{
    AweasomeFastSearch box(m_data);
    // Text set by code, not typed, leaves the clear button hidden; the box is never shown here.
    box.m_pLineEdit->setText(QStringLiteral("set by code"));
    QVERIFY(box.getClearButton()->isHidden());
}

void TstCTab::fastSearchGeometry()
{
    AweasomeFastSearch box(m_data);
    box.setFixedSize(150, 61);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The resize event is sent explicitly so the children are laid out for 150x61 at once. The
    // line edit is then 130 wide, 20 less than the box.
    QResizeEvent event(QSize(150, 61), QSize());
    QApplication::sendEvent(&box, &event);
    QCOMPARE(box.getAwesomeBtn_search()->size(), QSize(30, 30));
    QCOMPARE(box.m_pLineEdit->size(), QSize(130, 24));
    QCOMPARE(box.getClearButton()->size(), QSize(20, 20));
}

void TstCTab::fastSearchTakesThePageActiveColours()
{
    QWidget page;
    HBoxLayoutColor layout(&page);
    // The active icon, text and background colours are set on the layout first. The box added
    // afterwards takes them, and addWidget makes the page its parent.
    layout.setActiveColors(Qt::white, Qt::yellow, QColor(1, 2, 3));
    auto *box = new AweasomeFastSearch(m_data, &page);
    layout.addWidget(box);
    QCOMPARE(box->getAwesomeBtn_search()->getIconColorActive(), QColor(Qt::white));
    QCOMPARE(box->getAwesomeBtn_search()->getTextColorActive(), QColor(Qt::yellow));
    QCOMPARE(box->getAwesomeBtn_search()->getBackgroundColorActive(), QColor(1, 2, 3));
    QCOMPARE(box->parentWidget(), &page);
}

void TstCTab::agreementIsReadOnly()
{
    CEulaDlg dialog(m_settings);
    // Fixed geometry: a 400x400 dialog with a 380x350 text area inset 10 px, Cancel at x 110 and
    // OK at x 210, both at y 370.
    QCOMPARE(dialog.size(), QSize(400, 400));
    QVERIFY(dialog.m_pTextEdit->isReadOnly());
    QCOMPARE(dialog.m_pTextEdit->geometry(), QRect(10, 10, 380, 350));
    QCOMPARE(dialog.m_pOkButton->pos(), QPoint(210, 370));
    QCOMPARE(dialog.m_pCancelButton->pos(), QPoint(110, 370));
    const QString text = dialog.m_pTextEdit->toPlainText();
    QVERIFY(!text.isEmpty());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_pTextEdit->setFocus();
    // Typing into the read-only text leaves it unchanged.
    QTest::keyClicks(dialog.m_pTextEdit, QStringLiteral("xyz"));
    QCOMPARE(dialog.m_pTextEdit->toPlainText(), text);
}

void TstCTab::agreementResults_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("code");
    // m_nResult is 0 on Accept and -1 on Reject or a plain close, while exec returns Accepted or
    // Rejected.
    QTest::newRow("Accept") << "Accept" << 0 << int(QDialog::Accepted);
    QTest::newRow("Reject") << "Reject" << -1 << int(QDialog::Rejected);
    QTest::newRow("close button") << "close" << -1 << int(QDialog::Rejected);
}

void TstCTab::agreementResults()
{
    QFETCH(QString, ending);
    QFETCH(int, result);
    QFETCH(int, code);
    CEulaDlg dialog(m_settings);
    // A zero-delay single shot runs only once exec's event loop is running, so the click or close
    // ends the modal loop and exec returns.
    QTimer::singleShot(0, &dialog, [&dialog, ending] {
        if (ending == QLatin1String("Accept"))
            dialog.m_pOkButton->click();
        else if (ending == QLatin1String("Reject"))
            dialog.m_pCancelButton->click();
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), code);
    QCOMPARE(dialog.m_nResult, result);
}

QTEST_MAIN(TstCTab)
#include "tst_ctab.moc"
