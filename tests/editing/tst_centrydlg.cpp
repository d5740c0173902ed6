// The entry form's frame and window: the scale rule, the placement of the
// frame widgets, the round buttons, the keys, the mass-edit hint and the
// window's show and close.

#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "aweasomepushbuttoncontainer.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "opendatabase.h"
#include "scrollarea.h"
#include "webtestmain.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Makes the record pointer type known to QMetaType at compile time; initTestCase then registers it
// at run time, which QSignalSpy needs for any signal argument of that type.
Q_DECLARE_METATYPE(CDataFile::slinedata *)

class TestEntryDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // The one record each test works on; init builds it afresh and appends it to the database's
    // lines, and the key, Escape and mass-edit tests load it into the form.
    CDataFile::slinedata *record = nullptr;

    // Builds a fresh top-level entry window on the fixture's storage and settings; the unique_ptr
    // destroys it when the test returns, so no window carries state into the next test.
    std::unique_ptr<CEntryDlgWin> window(bool hideEditTemplate = false)
    {
        return std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(),
                                              hideEditTemplate);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<CDataFile::slinedata *>();
        // A 900-high screen at text scale 1.0 gives scale 1.0 and a 40-pixel bottom bar (the "900
        // normal" row), the baseline that the fixed pixel positions of the placement tests assume;
        // scaleRule changes it and puts it back.
        CEntryDlg::setScreenSize(QSize(1440, 900));
    }
    void init()
    {
        // open() comes from the OpenDatabase fixture and provides db, storage and settings;
        // cleanup closes them after every test.
        QVERIFY(open());
        // A record loads only into the form of a template with pages.
        db->doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
        // One string field with id and title "name"; it is field 0, the one setStringValue and
        // getStringValue address below.
        CDataFile::sdtype text;
        text.type = CDataFile::TypeString;
        text.id = QStringLiteral("name");
        text.title = QStringLiteral("Name");
        db->doc.docHeader.append(text);
        // Built after the header is filled, so it is set up with that field; slot 0 then holds
        // "kept", the value the Escape test expects to survive.
        record = new CDataFile::slinedata;
        db->construcDataLine(record);
        record->setStringValue(0, QStringLiteral("kept"), CDataFile::TypeString,
                               QStringLiteral("name"));
        // A fixed UTC time, so escapeClosesWithoutWriting can tell whether closing stamped the
        // record.
        record->time = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        // If the append fails, init fails and the test function does not run.
        QVERIFY(db->doc.lines.append(record));
    }
    void cleanup() { close(); }

    // The expected values follow one rule: the text scale is kept unless 570 × textScale exceeds
    // screen height − 100, in which case the scale becomes (height − 100) / 570; the bottom bar is
    // 40 × scale truncated. For 1080 at 2.0, 1140 > 980, so the scale is 980/570 ≈ 1.72 and the
    // bar 68; at 1.5, 855 fits, giving 1.5 and 60; 640 at 1.0 gives 540/570 and 37.
    void scaleRule_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("bottomBar");
        QTest::newRow("640 normal") << 640 << 1.0 << 540.0 / 570 << 37;
        QTest::newRow("1080 big") << 1080 << 2.0 << 980.0 / 570 << 68;
        QTest::newRow("900 normal") << 900 << 1.0 << 1.0 << 40;
        QTest::newRow("768 large") << 768 << 1.5 << 668.0 / 570 << 46;
        QTest::newRow("1080 large") << 1080 << 1.5 << 1.5 << 60;
    }
    void scaleRule()
    {
        QFETCH(int, screenHeight);
        QFETCH(double, textScale);
        QFETCH(double, scale);
        QFETCH(int, bottomBar);
        // The pure rule first; the window built below under the same screen and setting must hold
        // exactly these values.
        const CEntryDlg::ScaleRule rule = CEntryDlg::scaleRule(textScale, screenHeight);
        QCOMPARE(rule.scale, scale);
        QCOMPARE(rule.bottomBarHeight, bottomBar);

        // The dialog takes the rule from its screen; show works on a local
        // value and leaves the stored scale alone.
        CEntryDlg::setScreenSize(QSize(1920, screenHeight));
        settings->textScale = textScale;
        auto win = window();
        QCOMPARE(win->mainWidget->scale(), scale);
        QCOMPARE(win->mainWidget->getBottomHeight(), bottomBar);
        // The setting is reset before show, so an unchanged scale afterwards shows that show does
        // not read the setting again.
        settings->textScale = 1.0;
        win->mainWidget->show();
        QCOMPARE(win->mainWidget->scale(), scale);
        // Restores the baseline screen for the tests that follow.
        CEntryDlg::setScreenSize(QSize(1440, 900));
    }

    // At 560 wide, Ok and Cancel flank the middle at x = 280 (Cancel at 190, Ok at 290); one pixel
    // narrower the row switches arrangement, with Ok first at 184 and Cancel after it at 273.
    // Apply stays at the left in both rows.
    void buttonRowPlacement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("ok");
        QTest::addColumn<QPoint>("cancel");
        QTest::newRow("560 around the middle") << 560 << QPoint(290, 440) << QPoint(190, 440);
        QTest::newRow("559 after next") << 559 << QPoint(184, 440) << QPoint(273, 440);
    }
    void buttonRowPlacement()
    {
        QFETCH(int, width);
        QFETCH(QPoint, ok);
        QFETCH(QPoint, cancel);
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        // Lowers the minimum so that the requested widths, including the 559 boundary, are applied
        // as given.
        dlg->setMinimumSize(100, 100);
        dlg->resize(width, 470);
        // Runs the placement directly with a null event, so no show or event loop is needed; the
        // handler has to accept a null event.
        dlg->resizeEvent(nullptr);
        // At the baseline scale the bottom bar is 40 pixels, so in the 470-high dialog the buttons
        // sit at y = 440 and the tab list is 430 high, 10 pixels in from the right edge.
        QCOMPARE(dlg->applyButton->pos(), QPoint(15, 440));
        QCOMPARE(dlg->okButton->pos(), ok);
        QCOMPARE(dlg->cancelButton->pos(), cancel);
        QCOMPARE(dlg->scrollArea->pos(), QPoint(10, 0));
        QCOMPARE(dlg->tabList->geometry(), QRect(width - 10 - 115, 0, 115, 430));
    }

    // Once the page list needs a scroll bar it widens from 115 to 130, moves left to keep its
    // 10-pixel margin, narrows the scroll area by the same 15 pixels (800 − 20 − 130 = 650) and
    // pulls Edit Template 12 pixels left.
    void scrollingTabListIsWider()
    {
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->resize(800, 570);
        dlg->resize(800, 570);
        dlg->resizeEvent(nullptr);
        const int plainX = dlg->editTemplateButton->x();
        QCOMPARE(plainX, 800 - 100 - 15);
        for (int i = 0; i < 40; ++i)
            dlg->tabList->addItem(QStringLiteral("page %1").arg(i));
        // Lays out the 40 rows now, so the scroll bar range is known before the next resizeEvent
        // reads it.
        dlg->tabList->doItemsLayout();
        QVERIFY(dlg->tabList->verticalScrollBar()->maximum() >= 1);
        dlg->resizeEvent(nullptr);
        QCOMPARE(dlg->tabList->width(), 130);
        QCOMPARE(dlg->tabList->x(), 800 - 10 - 130);
        QCOMPARE(dlg->editTemplateButton->x(), plainX - 12);
        QCOMPARE(dlg->scrollArea->width(), 800 - 20 - 130);
    }

    // The default-values form offers no Edit Template: the button stays off
    // the page and out of the Tab chain.
    void hiddenEditTemplate()
    {
        auto win = window(true);
        CEntryDlg *dlg = win->mainWidget;
        // Shown so that focus and Tab moves are real; resizeEvent then places the hidden button at
        // (-999, -999).
        win->show();
        dlg->resizeEvent(nullptr);
        QCOMPARE(dlg->editTemplateButton->pos(), QPoint(-999, -999));
        QCOMPARE(dlg->editTemplateButton->focusPolicy(), Qt::NoFocus);
        // Twenty Tab presses cycle through the dialog's controls and the button may hold focus at
        // no step; with no focus widget the key goes to the window.
        for (int i = 0; i < 20; ++i) {
            QVERIFY(QApplication::focusWidget() != dlg->editTemplateButton);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win.get(),
                            Qt::Key_Tab);
        }
        // The ordinary window keeps a focusable button, so the NoFocus above comes from the flag.
        auto shown = window(false);
        QVERIFY(shown->mainWidget->editTemplateButton->focusPolicy() != Qt::NoFocus);
    }

    // In every row the side is 25 × scale and the icon 50 × scale, both truncated (0.77 gives 19
    // and 38); screen width and factor change only the circle scale and paddings. 99 marks a
    // padding left unset, since -1 and 0 are real values here.
    void roundButtons_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("factor");
        QTest::addColumn<double>("circle");
        QTest::addColumn<double>("paddingTop"); // 99: not set
        QTest::addColumn<int>("paddingLeft"); // 99: not set
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("icon");
        QTest::newRow("1.0 on 1440") << 1.0 << 1440 << 100 << 0.55 << 99.0 << 99 << 25 << 50;
        // At scale 2.0 a 1920-wide screen gets circle 0.8 and a 1366-wide one only 0.55; factor 75
        // brings 1.5 down to 0.4 with both paddings 0.
        QTest::newRow("2.0 on 1920") << 2.0 << 1920 << 100 << 0.8 << -1.0 << 99 << 50 << 100;
        QTest::newRow("1.5 at 100") << 1.5 << 1920 << 100 << 0.7 << 99.0 << -1 << 37 << 75;
        QTest::newRow("1.5 at 75") << 1.5 << 1920 << 75 << 0.4 << 0.0 << 0 << 37 << 75;
        QTest::newRow("0.77 at 75") << 0.77 << 1920 << 75 << 0.4 << 0.0 << 0 << 19 << 38;
        QTest::newRow("2.0 on 1366") << 2.0 << 1366 << 100 << 0.55 << -1.0 << 99 << 50 << 100;
    }
    void roundButtons()
    {
        QFETCH(double, scale);
        QFETCH(int, screenWidth);
        QFETCH(int, factor);
        QFETCH(double, circle);
        QFETCH(double, paddingTop);
        QFETCH(int, paddingLeft);
        QFETCH(int, side);
        QFETCH(int, icon);
        const CircleButtonLook look = circleButtonLook(scale, screenWidth, factor);
        QCOMPARE(look.circleScale, circle);
        // Maps an unset padding to 99 so that set and unset cases share one column.
        QCOMPARE(look.hasPaddingTop ? look.paddingTop : 99.0, paddingTop);
        QCOMPARE(look.hasPaddingLeft ? look.paddingLeft : 99, paddingLeft);
        QWidget holder;
        // A button owned by holder; processCircleButtons must size it and its icon from the same
        // inputs as the look.
        auto *button = new AweasomePushButton(&holder, fa::icon(61488), Qt::gray, 0.5);
        CEntryDlg::processCircleButtons(QList<AweasomePushButton *> { button }, scale, screenWidth,
                                        factor);
        QCOMPARE(button->size(), QSize(side, side));
        QCOMPARE(button->iconSize().height(), icon);
    }

    void keys_data()
    {
        // Presses in order; a negative entry releases the key with that code, as all Qt key codes
        // are positive.
        QTest::addColumn<QList<int>>("presses"); // negative: release of that key
        QTest::addColumn<bool>("runsOk");
        // Ctrl with Return or Enter, in either order, is the Ok chord; a release in between, of
        // Ctrl or of any other key, breaks it.
        QTest::newRow("ctrl then return") << QList<int> { Qt::Key_Control, Qt::Key_Return } << true;
        QTest::newRow("return then ctrl") << QList<int> { Qt::Key_Return, Qt::Key_Control } << true;
        QTest::newRow("enter then ctrl") << QList<int> { Qt::Key_Enter, Qt::Key_Control } << true;
        QTest::newRow("ctrl released first")
            << QList<int> { Qt::Key_Control, -Qt::Key_Control, Qt::Key_Return } << false;
        QTest::newRow("another key released")
            << QList<int> { Qt::Key_Return, -Qt::Key_A, Qt::Key_Control } << false;
    }
    void keys()
    {
        QFETCH(QList<int>, presses);
        QFETCH(bool, runsOk);
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        // Loads the record into the shown form; the fifth argument is false here and true in
        // massEditHint, where it turns on the mass-edit view.
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        QSignalSpy updated(dlg, &CEntryDlg::itemUpdated);
        for (int key : presses) {
            if (key < 0)
                QTest::keyRelease(dlg, Qt::Key(-key));
            else
                QTest::keyPress(dlg, Qt::Key(key));
        }
        // The chord ends the run with one itemUpdated, result 0, the window hidden and runEnd Ok;
        // otherwise result keeps the -1 that show sets and the window stays open.
        QCOMPARE(updated.count(), runsOk ? 1 : 0);
        QCOMPARE(dlg->result, runsOk ? 0 : -1);
        QCOMPARE(win->isVisible(), !runsOk);
        QCOMPARE(dlg->runEnd, runsOk ? CEntryDlg::RunEnd::Ok : CEntryDlg::RunEnd::None);
    }

    // Escape ends the run as Cancel: window hidden, result -1, no itemUpdated, and the record's
    // time and value as init left them.
    void escapeClosesWithoutWriting()
    {
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        const QDateTime before = record->time;
        QSignalSpy updated(dlg, &CEntryDlg::itemUpdated);
        QTest::keyClick(dlg, Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        QCOMPARE(updated.count(), 0);
        QCOMPARE(dlg->result, -1);
        QCOMPARE(dlg->runEnd, CEntryDlg::RunEnd::Cancel);
        QCOMPARE(record->time, before);
        QCOMPARE(record->getStringValue(0, CDataFile::TypeString, QStringLiteral("name")),
                 QStringLiteral("kept"));
        // Closing detached the record.
        QCOMPARE(dlg->currentRecord, nullptr);
    }

    // Mass edit hides Apply, Prev and Next and shows a two-line hint at the bottom left; the test
    // finds its text as dark pixels (grey below 60) in two 120 × 9 bands starting 30 and 16 pixels
    // above the bottom, and expects none at mid height.
    void massEditHint()
    {
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->resize(800, 570);
        win->show();
        dlg->updateLayout(db.get(), record, false, 0, true, true, false);
        const QImage image = dlg->grab().toImage();
        const int h = dlg->height();
        // Scans the area with both edges included and stops at the first dark pixel.
        auto darkIn = [&image](const QRect &area) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (qGray(image.pixel(x, y)) < 60)
                        return true;
                }
            }
            return false;
        };
        QVERIFY(darkIn(QRect(10, h - 30, 120, 9)));
        QVERIFY(darkIn(QRect(10, h - 16, 120, 9)));
        QVERIFY(!darkIn(QRect(10, h / 2, 120, 9)));
        QVERIFY(dlg->applyButton->isHidden());
        QVERIFY(dlg->prevButton->isHidden());
        QVERIFY(dlg->nextButton->isHidden());

        // The next run is not a mass edit: the buttons come back.
        win->close();
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        win->show();
        QVERIFY(!dlg->applyButton->isHidden());
        QVERIFY(!dlg->prevButton->isHidden());
        // Next is checked only after grab() has rendered the dialog, so the test accepts Next
        // coming back once the dialog is rendered.
        dlg->grab();
        QVERIFY(!dlg->nextButton->isHidden());
    }

    // show starts a new run, setting result back to -1 and runEnd to None even after an Ok;
    // closing drops currentRecord and leaves focus on the window itself.
    void showResetsResultAndCloseDetaches()
    {
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        // Calls OnOk directly, which ends the run with 0 and hides the window.
        dlg->OnOk();
        QCOMPARE(dlg->result, 0);
        QVERIFY(!win->isVisible());
        win->show();
        QCOMPARE(dlg->result, -1);
        QCOMPARE(dlg->runEnd, CEntryDlg::RunEnd::None);
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        QVERIFY(dlg->currentRecord == record);
        win->close();
        QCOMPARE(dlg->currentRecord, nullptr);
        QCOMPARE(win->focusWidget(), win.get());
    }

    // Edit Template ends the run with code 10 and runEnd EditTemplate, here with no record loaded
    // at all.
    void editTemplateEndsTheRun()
    {
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        dlg->editTemplateButton->click();
        QCOMPARE(dlg->result, 10);
        QCOMPARE(dlg->runEnd, CEntryDlg::RunEnd::EditTemplate);
        QVERIFY(!win->isVisible());
    }
};

KN_WEB_TEST_MAIN(TestEntryDlg)
#include "tst_centrydlg.moc"
