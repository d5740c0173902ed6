#include "modalhelpers.h"

#include <QDialog>
#include <QTest>

// The modal-dialog driver the widget and workspace tests share.
class TestModalHelpers : public QObject
{
    Q_OBJECT

private slots:
    void waitLeftByAnEarlierTestStaysOutOfLaterOnes_data();
    void waitLeftByAnEarlierTestStaysOutOfLaterOnes();
    void stepRunsOnTheDialogOfItsOwnTest();

private:
    // Outlives the test functions, so that a stray step is seen, not a
    // write into a finished test's stack.
    static int s_strayRuns;
};

int TestModalHelpers::s_strayRuns = 0;

void TestModalHelpers::waitLeftByAnEarlierTestStaysOutOfLaterOnes_data()
{
    QTest::addColumn<bool>("leaveWait");
    QTest::newRow("a wait no dialog ended") << true;
    QTest::newRow("a later row opens a dialog") << false;
}

// A test that expected no dialog leaves its wait behind; a dialog of a later
// row or function must not run that test's step.
void TestModalHelpers::waitLeftByAnEarlierTestStaysOutOfLaterOnes()
{
    QFETCH(bool, leaveWait);
    if (leaveWait) {
        ModalTest::whenModal([](QWidget *) { ++s_strayRuns; });
        return;
    }
    QDialog dialog;
    ModalTest::whenModal([](QWidget *modal) { modal->close(); });
    dialog.exec();
    QCOMPARE(s_strayRuns, 0);
}

void TestModalHelpers::stepRunsOnTheDialogOfItsOwnTest()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("own"));
    QString seen;
    ModalTest::whenModal([&seen](QWidget *modal) {
        seen = modal->windowTitle();
        modal->close();
    });
    dialog.exec();
    QCOMPARE(seen, QStringLiteral("own"));
    QCOMPARE(s_strayRuns, 0);
}

QTEST_MAIN(TestModalHelpers)
#include "tst_modalhelpers.moc"
