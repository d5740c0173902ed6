/*
 * Runs the Advanced Report entry of the main window from start to finish. Each test gets a fresh
 * ShellWorkspace, while initTestCase prepares the shared home once. The test opens a four-item
 * collection, writes a saved report into the document folder, and lets scripted prompts answer the
 * save, page-settings and print-choice questions. It then checks that the chooser lists that
 * report, clicks its PDF and Ok buttons, and counts the pages of the written PDF with pdfinfo.
 */
#include "../reports/reportfilefixture.h"
#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "ccustomreport.h"
#include "checkuserwaits.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "reportcommands.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "shellworkspace.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The reports as the main window reaches them: the Report list's entries
// and the report commands the shell installs.
class TstReportShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void advancedReportPrintsTheGridRows();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
};

void TstReportShell::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstReportShell::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
}

void TstReportShell::cleanup()
{
    // Dropping the workspace here means the next test's init builds a new one, so no open
    // collection or installed prompts carry over.
    m_shell.reset();
}

void TstReportShell::advancedReportPrintsTheGridRows()
{
    CVirerezuz *ws = m_shell->ws;
    auto *commands = ws->findChild<ReportCommands *>(QStringLiteral("reportCommands"));
    QVERIFY(commands);
    // The object found by name must be the same one the workspace hands out as its report
    // commands, compared through the workspace's interface type.
    QCOMPARE(ws->reportCommands(), static_cast<WorkspaceReportCommands *>(commands));
    ScriptedReportPrompts prompts;
    // prompts is a local of this test, so it has to outlive every report run below.
    commands->setPrompts(&prompts);

    QVERIFY(m_shell->open(
        ShellWorkspace::writeCollection(m_home->filePath(QStringLiteral("db/Items.skn")), 4)));
    const QString folder = ws->storage()->getSettings()->getDocFolder();
    QVERIFY(ReportFileFixture::writeBytes(
        folder + QStringLiteral("list.knr"),
        ReportFileFixture::savedReport(ws->dataFile(), QStringLiteral("Items list"),
                                       QSizeF(600, 800))));
    const int rows = m_shell->grid()->rowCount();
    QVERIFY(rows > 0);

    const QString pdf = m_home->filePath(QStringLiteral("items"));
    prompts.saveAnswers = QStringList { pdf };
    prompts.pageSettingsAnswers = { true };
    // The workspace keeps a row selected: the print choice comes, and
    // "Visible" takes every row.
    prompts.printChoices = { ReportPrompts::PrintVisible };
    // Shrinks every printed page to A7; the final check expects the PDF to hold as many pages as
    // the grid holds rows.
    prompts.onPageSettings
        = [](QPrinter *printer) { printer->setPageSize(QPageSize(QPageSize::A7)); };
    QString title;
    QStringList listed;
    // If the first modal window is the report chooser, the handler records the listed report names
    // and clicks PDF, then Ok. Any modal still visible after that is rejected, so the trigger can
    // return.
    ModalTest::whenModal([&](QWidget *modal) {
        title = modal->windowTitle();
        auto *window = qobject_cast<CCustomReportWin *>(modal);
        if (window) {
            CCustomReport *manager = window->content();
            for (const CCustomReport::sDBFile &entry : manager->m_files)
                listed << entry.name;
            QTest::mouseClick(manager->m_pPDF, Qt::LeftButton);
            QTest::mouseClick(manager->m_pOk, Qt::LeftButton);
        }
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->reject();
    });
    // Entry 0 of the report list must be the enabled Advanced Report.
    AweasomeAction *entry = ws->reportActions().value(0);
    QVERIFY(entry && entry->isEnabled());
    QCOMPARE(entry->text(), QStringLiteral("Advanced Report"));
    entry->trigger();

    QCOMPARE(title, QStringLiteral("Choose Report"));
    QCOMPARE(listed, QStringList { "Items list" });
    // Only one URL is opened: the save answer with ".pdf" appended, so the report adds the
    // extension itself.
    QCOMPARE(prompts.opened, QList<QUrl> { QUrl::fromLocalFile(pdf + QStringLiteral(".pdf")) });
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { pdf + QStringLiteral(".pdf") });
    // The test fails if pdfinfo cannot start or does not finish within the wait.
    QVERIFY2(info.waitForStarted(TestSupport::eventWait(10000))
                 && info.waitForFinished(TestSupport::eventWait(60000)),
             "pdfinfo did not run");
    // Reads the count from pdfinfo's "Pages:" line. For example, 4 grid rows must give "Pages: 4".
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromLocal8Bit(info.readAllStandardOutput()));
    QVERIFY(pages.hasMatch());
    QCOMPARE(pages.captured(1).toInt(), rows);
}

QTEST_MAIN(TstReportShell)
#include "tst_reportshell.moc"
