/*
 * Qt Test cases drive the paper-size dialog through its window wrapper and read its public widgets
 * and result fields. They check how it picks a standard paper from a width and height, converts
 * between inches and millimetres, clamps sizes and page sequences, and lays out its three modes:
 * report, block (block flag set) and card (mode value 1). Each case builds a fresh window through
 * open(), which replaces and so destroys the previous one, and cleanup() drops the last. A final
 * case checks that the list-report dialog's OK and Cancel results count the other way round.
 */
#include "aweasomecombobox.h"
#include "clistreportdlg.h"
#include "clistreportdlgwin.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "reportfixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestPaperSizeDlg : public QObject
{
    Q_OBJECT

private:
    // Shared fixture opened once in initTestCase(); its settings and database feed every dialog
    // built here.
    ReportFixture fx;
    // Owns the window under test; assigning a new one in open() deletes the old, so at most one
    // dialog is alive.
    std::unique_ptr<CPaperSizeDlgWin> win;

    // Fills width and height only when a width is given, so an empty width keeps the dialog's own
    // defaults. It lets the dialog pick the paper row unless match is false or the mode is 1, and
    // shows the window unless show is false.
    CPaperSizeDlg *open(bool block, int mode, const QString &w = QString(),
                        const QString &h = QString(), bool match = true, bool show = true)
    {
        win = std::make_unique<CPaperSizeDlgWin>(fx.settings.get(), nullptr, block, mode);
        CPaperSizeDlg *d = win->content();
        if (!w.isEmpty()) {
            d->m_pWidthEdit->setText(w);
            d->m_pHeightEdit->setText(h);
        }
        // Card mode (1) never gets the paper matching; its paper combo stays hidden.
        if (match && mode != 1)
            d->selPaperCombo();
        // The window is made active as well as shown so that hasFocus() checks under QTRY_VERIFY
        // can succeed.
        if (show) {
            win->show();
            QApplication::setActiveWindow(win.get());
        }
        return d;
    }

    // Emits the signal directly, so the dialog reacts as if the user left the field, without
    // moving focus.
    static void finishEditing(QLineEdit *edit) { emit edit->editingFinished(); }

private slots:
    void initTestCase()
    {
        // Keeps the fixture's settings files apart from the user's own standard locations.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
        // One millisecond per blink phase keeps the empty-field blink short, so the focus checks
        // finish quickly.
        CPaperSizeDlg::blinkPhaseMs = 1;
    }
    void cleanup() { win.reset(); }

    void opensOnTheMatchingPaper_data()
    {
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("shownW");
        QTest::addColumn<QString>("shownH");
        QTest::addColumn<int>("units");
        // Columns: entered width and height in inches, expected paper row, orientation index,
        // width and height shown afterwards, and units index (0 inches, 1 millimetres, as the A4
        // row shows).
        QTest::newRow("Letter") << "8.50"
                                << "11.00" << 2 << 0 << "8.50"
                                << "11.00" << 0;
        QTest::newRow("Letter turned") << "11.00"
                                       << "8.50" << 2 << 1 << "11.00"
                                       << "8.50" << 0;
        QTest::newRow("A4 in mm") << "8.27"
                                  << "11.69" << 9 << 0 << "210.00"
                                  << "297.00" << 1;
        QTest::newRow("Ledger, first pass") << "17"
                                            << "11" << 5 << 0 << "17.00"
                                            << "11.00" << 0;
        // 8.519 still matches Letter's 8.50 and is rewritten as such. 8.53 in the next row is 0.03
        // off, so it falls back to row 0 and the typed text is left as it was: "11" does not
        // become "11.00".
        QTest::newRow("0.019 inch off") << "8.519"
                                        << "11" << 2 << 0 << "8.50"
                                        << "11.00" << 0;
        QTest::newRow("0.03 inch off") << "8.53"
                                       << "11" << 0 << 0 << "8.53"
                                       << "11" << 0;
    }
    void opensOnTheMatchingPaper()
    {
        QFETCH(QString, w);
        QFETCH(QString, h);
        QFETCH(int, row);
        QFETCH(int, orientation);
        QFETCH(QString, shownW);
        QFETCH(QString, shownH);
        QFETCH(int, units);
        // Report mode: block false and mode -5.
        CPaperSizeDlg *d = open(false, -5, w, h);
        QCOMPARE(d->m_pPaperCombo->currentIndex(), row);
        QCOMPARE(d->m_pOrientationCombo->currentIndex(), orientation);
        QCOMPARE(d->m_pWidthEdit->text(), shownW);
        QCOMPARE(d->m_pHeightEdit->text(), shownH);
        QCOMPARE(d->m_pUnitsCombo->currentIndex(), units);
        // A standard paper locks the size in report mode.
        QCOMPARE(d->m_pWidthEdit->isEnabled(), row == 0);
        QCOMPARE(d->m_pUnitsCombo->isEnabled(), row == 0);
    }

    void okOnA4GivesInches()
    {
        CPaperSizeDlg *d = open(false, -5, QStringLiteral("8.27"), QStringLiteral("11.69"));
        // OK closes with result 0 and stores the size in inches whatever units were shown, 210 /
        // 25.4 = 8.2677... for A4's width.
        d->m_pOkButton->click();
        QCOMPARE(d->m_result, 0);
        QVERIFY(qAbs(d->m_width - 210 / 25.4) < 1e-9);
        QVERIFY(qAbs(d->m_height - 297 / 25.4) < 1e-9);
        QVERIFY(!win->isVisible());
    }

    void blankRowReturnsToCustom()
    {
        CPaperSizeDlg *d = open(false, -5, QStringLiteral("8.5"), QStringLiteral("11"));
        QCOMPARE(d->m_pPaperCombo->currentIndex(), 2);
        // Row 7 is not a paper; choosing it snaps back to row 0, "Custom", unlocks the fields and
        // leaves the last size in them.
        d->m_pPaperCombo->setCurrentIndex(7);
        QCOMPARE(d->m_pPaperCombo->currentIndex(), 0);
        QCOMPARE(d->m_pPaperCombo->currentText(), QStringLiteral("Custom"));
        QVERIFY(d->m_pWidthEdit->isEnabled());
        QCOMPARE(d->m_pWidthEdit->text(), QStringLiteral("8.50"));
    }

    void orientationRuleOnlyInReportMode_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("w");
        QTest::newRow("report exchanges") << false << "10";
        QTest::newRow("block keeps") << true << "20";
    }
    void orientationRuleOnlyInReportMode()
    {
        QFETCH(bool, block);
        QFETCH(QString, w);
        // 30 by 40 matches no paper, so the fields stay editable for the edits below.
        CPaperSizeDlg *d = open(block, -5, QStringLiteral("30"), QStringLiteral("40"));
        QCOMPARE(d->m_pPaperCombo->currentIndex(), 0);
        d->m_pWidthEdit->setText(QStringLiteral("20"));
        d->m_pHeightEdit->setText(QStringLiteral("10"));
        finishEditing(d->m_pHeightEdit);
        // When editing finishes, report mode exchanges 20 wide by 10 high to 10 by 20; block mode
        // keeps the width at 20.
        QCOMPARE(d->m_pWidthEdit->text(), w);
    }

    // Each handler is connected once however often the fields change.
    void manyEditsKeepOneConnection()
    {
        CPaperSizeDlg *d = open(false, -5, QStringLiteral("30"), QStringLiteral("40"));
        // Text changes, finished edits and unit flips run 100 times; a second connection would run
        // the swap twice and put 20 by 10 back.
        for (int i = 0; i < 100; ++i) {
            d->m_pWidthEdit->setText(QString::number(i % 7));
            d->m_pHeightEdit->setText(QString::number(i % 7));
            finishEditing(i % 2 ? d->m_pWidthEdit : d->m_pHeightEdit);
            d->m_pUnitsCombo->setCurrentIndex(i % 2);
        }
        d->m_pWidthEdit->setText(QStringLiteral("20"));
        d->m_pHeightEdit->setText(QStringLiteral("10"));
        finishEditing(d->m_pWidthEdit);
        QCOMPARE(d->m_pWidthEdit->text(), QStringLiteral("10"));
        QCOMPARE(d->m_pHeightEdit->text(), QStringLiteral("20"));
    }

    void unitsConvertBothWays()
    {
        // With matching, 8.50 by 11.00 would select Letter and lock the units combo; match false
        // keeps it usable.
        CPaperSizeDlg *d = open(false, -5, QStringLiteral("8.50"), QStringLiteral("11.00"), false);
        // Millimetres are inches times 25.4: 8.50 gives 215.90 and 11.00 gives 279.40, and
        // switching back restores both inch values exactly.
        d->m_pUnitsCombo->setCurrentIndex(1);
        QCOMPARE(d->m_pWidthEdit->text(), QStringLiteral("215.90"));
        QCOMPARE(d->m_pHeightEdit->text(), QStringLiteral("279.40"));
        d->m_pUnitsCombo->setCurrentIndex(0);
        QCOMPARE(d->m_pWidthEdit->text(), QStringLiteral("8.50"));
        QCOMPARE(d->m_pHeightEdit->text(), QStringLiteral("11.00"));
    }

    void okClampsTheSize_data()
    {
        QTest::addColumn<QString>("w");
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("inches");
        // Width in inches after OK: unreadable text becomes the 0.1 lower bound, 80 inches and
        // 2000 mm (about 78.7 inches) are cut to 50, and 254 mm converts to exactly 10.
        QTest::newRow("abc") << "abc" << 0 << 0.1;
        QTest::newRow("80 inches") << "80" << 0 << 50.0;
        QTest::newRow("2000 mm") << "2000" << 1 << 50.0;
        QTest::newRow("254 mm") << "254" << 1 << 10.0;
    }
    void okClampsTheSize()
    {
        QFETCH(QString, w);
        QFETCH(int, units);
        QFETCH(double, inches);
        CPaperSizeDlg *d = open(true, -5, QStringLiteral("3"), QStringLiteral("2"), false);
        d->m_pUnitsCombo->setCurrentIndex(units);
        d->m_pWidthEdit->setText(w);
        d->m_pOkButton->click();
        QCOMPARE(d->m_result, 0);
        QVERIFY(qAbs(d->m_width - inches) < 1e-9);
    }

    void pageSequence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seq");
        QTest::newRow("All") << "All" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("250") << "250" << 250;
        // "All" and "0" both store 0, and 999999 is cut to 100000.
        QTest::newRow("999999") << "999999" << 100000;
    }
    void pageSequence()
    {
        QFETCH(QString, text);
        QFETCH(int, seq);
        // Built hidden because addSeqCombo() changes the fields first; the window is shown
        // afterwards so isVisible() reports on the swapped widgets.
        CPaperSizeDlg *d = open(true, -5, QStringLiteral("3"), QStringLiteral("2"), false, false);
        d->m_pageSeq = 4;
        // With m_pageSeq at 4, adding the combo shows "4", relabels the size row "Pages" and hides
        // the width field in favour of the combo.
        d->addSeqCombo();
        QCOMPARE(d->m_pPageSeq->currentText(), QStringLiteral("4"));
        QCOMPARE(d->m_pSizeLabel->text(), QStringLiteral("Pages"));
        win->show();
        QVERIFY(!d->m_pWidthEdit->isVisible());
        QVERIFY(d->m_pPageSeq->isVisible());
        d->m_pPageSeq->setEditText(text);
        d->m_pOkButton->click();
        QCOMPARE(d->m_result, 0);
        QCOMPARE(d->m_pageSeq, seq);
    }

    void emptyTitleBlinksAndStaysOpen()
    {
        CPaperSizeDlg *d = open(false, -5);
        // A marker stylesheet on the title shows whether blinking the empty field returns it to
        // its own style.
        d->m_pTitleEdit->setStyleSheet(QStringLiteral("QLineEdit { color: blue; }"));
        d->m_pTitleEdit->clear();
        d->m_pOkButton->setFocus();
        // An empty title makes OK fail: result stays -1 and the window stays open. Focus moves
        // back to the title, possibly only after the blink, hence QTRY_VERIFY.
        d->m_pOkButton->click();
        QCOMPARE(d->m_result, -1);
        QVERIFY(win->isVisible());
        QCOMPARE(d->m_pTitleEdit->styleSheet(), QStringLiteral("QLineEdit { color: blue; }"));
        QTRY_VERIFY(d->m_pTitleEdit->hasFocus());
    }

    void modesLayOutTheirFields()
    {
        // Card mode (1) is 400 by 200 and hides the paper, orientation and units combos, with the
        // units fixed at index 1, millimetres.
        CPaperSizeDlg *d = open(false, 1, QString(), QString(), false);
        QCOMPARE(win->size(), QSize(400, 200));
        QCOMPARE(win->windowTitle(), QStringLiteral("Card Properties"));
        QCOMPARE(d->m_pOkButton->geometry(), QRect(210, 170, 80, 20));
        QCOMPARE(d->m_pCancelButton->pos(), QPoint(110, 170));
        QCOMPARE(d->m_pSizeLabel->text(), QStringLiteral("Card Size"));
        QVERIFY(!d->m_pPaperCombo->isVisible());
        QVERIFY(!d->m_pOrientationCombo->isVisible());
        QVERIFY(!d->m_pUnitsCombo->isVisible());
        QCOMPARE(d->m_pUnitsCombo->currentIndex(), 1);
        QCOMPARE(d->m_pWidthEdit->pos(), QPoint(10, 90));

        // Report mode without a size starts as a new report, Letter titled "Untitled", in a window
        // 30 pixels taller.
        d = open(false, -5);
        QCOMPARE(win->size(), QSize(400, 230));
        QCOMPARE(win->windowTitle(), QStringLiteral("Report Properties"));
        QCOMPARE(d->m_pOkButton->pos(), QPoint(210, 200));
        QCOMPARE(d->m_pWidthEdit->geometry(), QRect(10, 125, 80, 25));
        QCOMPARE(d->m_pPaperCombo->currentIndex(), 2); // a new report is Letter
        QCOMPARE(d->m_pTitleEdit->text(), QStringLiteral("Untitled"));

        // Block mode without a size shows width "3" and keeps units visible while hiding the paper
        // combo.
        d = open(true, -5);
        QCOMPARE(win->windowTitle(), QStringLiteral("Properties"));
        QCOMPARE(d->m_pSizeLabel->text(), QStringLiteral("Size"));
        QCOMPARE(d->m_pWidthEdit->text(), QStringLiteral("3"));
        QVERIFY(!d->m_pPaperCombo->isVisible());
        QVERIFY(d->m_pUnitsCombo->isVisible());
    }

    void keysAndCloseButton()
    {
        CPaperSizeDlg *d = open(false, -5);
        // Escape, Return and Enter are all ignored: the window stays open with no result.
        for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter })
            QTest::keyClick(win.get(), key);
        QVERIFY(win->isVisible());
        QCOMPARE(d->m_result, -1);
        // Closing through the window also leaves result -1; open() then replaces the closed
        // window.
        win->close();
        QCOMPARE(d->m_result, -1);
        d = open(false, -5);
        d->m_pCancelButton->click();
        QCOMPARE(d->m_result, -1);
        QVERIFY(!win->isVisible());
    }

    // A card of no size cannot be drawn: OK refuses it on the field.
    void cardSizeMustBeAPositiveNumber_data()
    {
        QTest::addColumn<QString>("w");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("kept");
        QTest::newRow("abc") << "abc" << -1 << "abc";
        QTest::newRow("0") << "0" << -1 << "0";
        QTest::newRow("-5") << "-5" << -1 << "-5";
        // "abc", 0 and -5 are refused and kept as typed; 90000 is accepted but written back as
        // 4305.
        QTest::newRow("90000 clamped") << "90000" << 0 << "4305";
        QTest::newRow("150") << "150" << 0 << "150";
    }
    void cardSizeMustBeAPositiveNumber()
    {
        QFETCH(QString, w);
        QFETCH(int, result);
        QFETCH(QString, kept);
        // Card mode, with the height fixed at 100 in each row.
        CPaperSizeDlg *d = open(false, 1, QString(), QString(), false);
        d->m_pWidthEdit->setText(w);
        d->m_pHeightEdit->setText(QStringLiteral("100"));
        d->m_pOkButton->click();
        QCOMPARE(d->m_result, result);
        QCOMPARE(win->isVisible(), result != 0);
        QCOMPARE(d->m_pWidthEdit->text(), kept);
        // A refused value returns focus to the width field once the blink is over.
        if (result != 0)
            QTRY_VERIFY(d->m_pWidthEdit->hasFocus());
    }

    void listReportDialog()
    {
        CListReportDlgWin ok(fx.db.get(), fx.settings.get(), nullptr);
        QCOMPARE(ok.size(), QSize(800, 600));
        QCOMPARE(ok.windowTitle(), QStringLiteral("PDF List Report"));
        ok.show();
        ok.content()->m_pOkButton->click();
        // OK gives 1 and Cancel 0 here, unlike the paper-size dialog's 0 for OK and -1 otherwise.
        QCOMPARE(ok.content()->m_result, 1);
        QVERIFY(!ok.isVisible());
        CListReportDlgWin cancel(fx.db.get(), fx.settings.get(), nullptr);
        cancel.show();
        cancel.content()->m_pCancelButton->click();
        QCOMPARE(cancel.content()->m_result, 0);
        QVERIFY(!cancel.isVisible());
    }
};

QTEST_MAIN(TestPaperSizeDlg)
#include "tst_papersizedlg.moc"
