/*
 * Checks ReportProgressBox, the progress sink reports use. It makes no dialog until begin, then
 * shows a fixed-size, window-modal CProgressDialog with an extra Cancel button. Either that button
 * or the dialog's own cancel sets wasCanceled, and the next begin clears it. end destroys the
 * dialog, and DialogReportPrompts hands out a single shared box.
 */
#include "cappsettings.h"
#include "cprogressdialog.h"
#include "reportprogressbox.h"
#include "reportprompts.h"

#include <QPushButton>
#include <QtTest>

// The progress box every report shows while it works.
class TestReportProgressBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxHasItsSizeAndExtraCancel();
    void eitherCancelStopsTheRun_data();
    void eitherCancelStopsTheRun();
    void programPromptsGiveTheBox();

private:
    CAppSettings *m_settings = nullptr;
};

void TestReportProgressBox::initTestCase()
{
    // Parented to the test object, so one settings object serves every test.
    m_settings = new CAppSettings(this);
}

void TestReportProgressBox::boxHasItsSizeAndExtraCancel()
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    ReportProgressBox box(m_settings);
    box.setParentWindow(&owner);
    // No dialog exists until begin.
    QVERIFY(!box.dialog());
    box.begin(QStringLiteral("Generating report..."), 0, 10);
    CProgressDialog *dialog = box.dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->size(), QSize(250, 110));
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->m_pLabel->text(), QStringLiteral("Generating report..."));
    QPushButton *cancel = box.cancelButton();
    QVERIFY(cancel && cancel->isVisible());
    // In dialog coordinates: 80 x 23 at the bottom right of the 250 x 110 box.
    QCOMPARE(cancel->geometry(), QRect(160, 82, 80, 23));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    box.setValue(4);
    QVERIFY(!box.wasCanceled());

    // A second run gets a fresh box; end() closes it.
    box.begin(QStringLiteral("again"), 0, 3);
    // A new dialog is made by the second begin.
    QVERIFY(box.dialog() != nullptr);
    QPointer<CProgressDialog> second = box.dialog();
    box.end();
    QVERIFY(!box.dialog());
    // The dialog may be deleted only once events run, so the check polls until the guarded pointer
    // becomes null.
    QTRY_VERIFY(!second);
}

void TestReportProgressBox::eitherCancelStopsTheRun_data()
{
    QTest::addColumn<bool>("extraButton");
    QTest::newRow("extra Cancel button") << true;
    QTest::newRow("the box's own cancel") << false;
}

void TestReportProgressBox::eitherCancelStopsTheRun()
{
    QFETCH(bool, extraButton);
    ReportProgressBox box(m_settings);
    box.begin(QStringLiteral("Generating report..."), 0, 10);
    if (extraButton)
        QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
    else
        box.dialog()->cancel();
    QVERIFY(box.wasCanceled());
    box.end();
    // The next run starts uncancelled.
    box.begin(QStringLiteral("Generating report..."), 0, 10);
    QVERIFY(!box.wasCanceled());
    box.end();
}

void TestReportProgressBox::programPromptsGiveTheBox()
{
    DialogReportPrompts prompts(m_settings);
    ProgressSink *sink = prompts.progress(nullptr);
    QVERIFY(dynamic_cast<ReportProgressBox *>(sink));
    // A second call returns the same sink object, so every report shares one box.
    QCOMPARE(prompts.progress(nullptr), sink);
}

QTEST_MAIN(TestReportProgressBox)
#include "tst_reportprogressbox.moc"
