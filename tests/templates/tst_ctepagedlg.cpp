/*
 * Exercises the page-title dialog through its window, one fresh window per test. Each test opens
 * the database, builds a CTEPageDlgWin, shortens the flash step, shows the window and waits until
 * it is exposed. It then drives the inner CTEPageDlg with clicks and keys and reads its result,
 * visibility, focus and styles. The window is destroyed before the database is closed, so the
 * dialog never outlives the database it was given.
 */
#include "aweasomelistwidget.h"
#include "ctepagedlg.h"
#include "ctepagedlgwin.h"
#include "opendatabase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The page dialog: only an empty title is refused, with a flash of the edit.
class TestCTEPageDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(open());
        window = std::make_unique<CTEPageDlgWin>(db.get(), settings.get(), nullptr);
        // One millisecond per flash step lets the flash run its course inside the click in the
        // empty-title test, so the edit's own style is back before the test reads it.
        dlg()->flashStepMs = 1;
        window->show();
        // Clicks, key presses and focus checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The window holds the raw database and settings pointers, so it goes first and close()
        // follows.
        window.reset();
        close();
    }

    void shapeAndPlaces();
    void emptyTitleFlashesAndKeepsTheDialogOpen();
    void titleOfSpacesIsAccepted();
    void closeAndCancelGiveMinusOne();
    void keysDoNotCloseIt();

private:
    CTEPageDlg *dlg() const { return window->m_pContent; }
    std::unique_ptr<CTEPageDlgWin> window;
};

void TestCTEPageDlg::shapeAndPlaces()
{
    QCOMPARE(window->size(), QSize(250, 235));
    QCOMPARE(window->windowTitle(), QStringLiteral("Edit"));
    QCOMPARE(dlg()->result, -1);
    QCOMPARE(dlg()->m_pOkButton->pos(), QPoint(135, 205));
    QCOMPARE(dlg()->m_pCancelButton->pos(), QPoint(35, 205));
    QCOMPARE(dlg()->m_pIconList->pos(), QPoint(10, 80));
    QCOMPARE(dlg()->m_pIconList->viewMode(), QListView::IconMode);
    QCOMPARE(dlg()->m_pIconList->iconSize(), QSize(64, 64));
}

void TestCTEPageDlg::emptyTitleFlashesAndKeepsTheDialogOpen()
{
    const QString own = QStringLiteral("QLineEdit { color: black; }");
    // A known style of the edit's own shows both that the flash adds to it and that it is put back
    // afterwards.
    dlg()->m_pTitleEdit->setStyleSheet(own);
    QStringList seen;
    // Every style the edit takes during the flash.
    struct Filter : QObject
    {
        QStringList *seen;
        QLineEdit *edit;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Each StyleChange is logged with the sheet in force, and false lets the event go on
            // as usual.
            if (e->type() == QEvent::StyleChange)
                seen->append(edit->styleSheet());
            return false;
        }
    } filter;
    filter.seen = &seen;
    filter.edit = dlg()->m_pTitleEdit;
    dlg()->m_pTitleEdit->installEventFilter(&filter);
    // Focus is moved away first so the later check proves that a refused OK puts focus back on the
    // title edit.
    dlg()->m_pCancelButton->setFocus();
    QTest::mouseClick(dlg()->m_pOkButton, Qt::LeftButton);
    // The filter is a local object, so it is detached before it goes out of scope.
    dlg()->m_pTitleEdit->removeEventFilter(&filter);
    QVERIFY(window->isVisible());
    QCOMPARE(dlg()->result, -1);
    QCOMPARE(dlg()->m_pTitleEdit->styleSheet(), own);
    QCOMPARE(window->focusWidget(), dlg()->m_pTitleEdit);
    // The flash style is the edit's own sheet with a red border rule appended after a blank.
    QVERIFY(seen.contains(own + " QLineEdit { border: 1 solid red;}"));
}

void TestCTEPageDlg::titleOfSpacesIsAccepted()
{
    // Blanks are not trimmed or refused: only a truly empty title keeps the dialog open, and the
    // text stays as typed.
    dlg()->m_pTitleEdit->setText("   ");
    QTest::mouseClick(dlg()->m_pOkButton, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(dlg()->result, 0);
    QCOMPARE(dlg()->m_pTitleEdit->text(), QStringLiteral("   "));
}

void TestCTEPageDlg::closeAndCancelGiveMinusOne()
{
    dlg()->m_pTitleEdit->setText("Main");
    // Closing the window counts as no answer, so the result stays -1; the window is shown again to
    // try Cancel on the same dialog.
    window->close();
    QCOMPARE(dlg()->result, -1);
    window->show();
    QTest::mouseClick(dlg()->m_pCancelButton, Qt::LeftButton);
    QCOMPARE(dlg()->result, -1);
    QVERIFY(!window->isVisible());
}

void TestCTEPageDlg::keysDoNotCloseIt()
{
    dlg()->m_pTitleEdit->setText("Main");
    // Escape, Return and Enter are sent to the window in turn, and none of them closes it or sets
    // a result.
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(window.get(), Qt::Key(key));
        QVERIFY(window->isVisible());
    }
    QCOMPARE(dlg()->result, -1);
}

QTEST_MAIN(TestCTEPageDlg)
#include "tst_ctepagedlg.moc"
