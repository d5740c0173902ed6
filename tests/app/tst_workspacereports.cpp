// The reports made from the grid, started from the ribbon's Report list of
// the main window the program builds, over an open collection, with the
// report commands' questions answered by scripted prompts.

#include "../web/webtestmain.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "ctab.h"
#include "itemcontextmenu.h"
#include "reportcommands.h"
#include "shellworkspace.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Returns the text that pdftotext extracts from a PDF, read from its standard output because "-"
// is given as the output file. Without pdftotext on the path, the test is failed and an empty
// string comes back, so no check on the text can pass.
QString workspacePdfText(const QString &pdf)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty()) {
        QTest::qFail("pdftotext is not installed (poppler-utils)", __FILE__, __LINE__);
        return QString();
    }
    QProcess process;
    // With -layout, pdftotext keeps each line's physical placement, so header and title text comes
    // out as it sits on the page.
    process.start(program, { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    // If the process has not finished within the wait, only what it has written so far is read.
    process.waitForFinished(TestSupport::eventWait(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TstWorkspaceReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pdfListReportWritesTheGrid();
    void fullReportWritesTheItems();
    void stopReachesTheReportCommands();
    void printAndSaveSelectedItems();
    void htmlReportAsksForAFolder();

private:
    // The commands object is looked up by object name on each call, so it belongs to whichever
    // shell init built, and is null when none is found.
    ReportCommands *commands() const
    {
        return m_shell->ws->findChild<ReportCommands *>(QStringLiteral("reportCommands"));
    }
    // value(index) gives null for an index outside the list, which each test's QVERIFY(entry)
    // catches.
    AweasomeAction *reportEntry(int index) const
    {
        return m_shell->ws->reportActions().value(index);
    }

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    // One object serves every test: init resets it and hands its address to the commands, and
    // cleanup takes it back before the shell goes.
    ScriptedReportPrompts m_prompts;
    // Each init increments this run number, so each test opens a new collection file, for example
    // db2/Items.skn for the second.
    int m_run = 0;
};

void TstWorkspaceReports::initTestCase()
{
    QVERIFY(makeShellHome(&m_home));
}

void TstWorkspaceReports::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), 4);
    QVERIFY(m_shell->open(path));
    QVERIFY(commands());
    // The member outlives each shell, so the answers and the recorded questions, openings and sink
    // counts of the last test must be cleared here.
    m_prompts = ScriptedReportPrompts();
    commands()->setPrompts(&m_prompts);
}

void TstWorkspaceReports::cleanup()
{
    // The prompts are detached while the commands still exist; commands() is null if init stopped
    // before the open.
    if (commands())
        commands()->setPrompts(nullptr);
    m_shell.reset();
}

void TstWorkspaceReports::pdfListReportWritesTheGrid()
{
    AweasomeAction *entry = reportEntry(3);
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("PDF List Report"));
    QVERIFY(entry->isEnabled());
    const QString pdf = m_home->filePath(QStringLiteral("grid list"));
    // The answer has no .pdf suffix; the checks below expect the file written and opened with
    // ".pdf" added.
    m_prompts.saveAnswers = QStringList{ pdf };
    m_prompts.pageSettingsAnswers = { true };
    // With no current cell the command asks no print choice, so the expected questions are only
    // the save and page settings ones.
    m_shell->grid()->setCurrentCell(-1, -1); // no selection: no print choice
    entry->trigger();

    QCOMPARE(m_prompts.questions,
             (QStringList{ QStringLiteral("save: Save Report to PDF | PDF Files (*.pdf)"),
                           QStringLiteral("page settings: Margin") }));
    QCOMPARE(m_prompts.opened, QList<QUrl>{ QUrl::fromLocalFile(pdf + QStringLiteral(".pdf")) });
    const QString text = workspacePdfText(pdf + QStringLiteral(".pdf"));
    CDataGrid *grid = m_shell->grid();
    // Only columns the header shows are checked, and each one's header text must appear somewhere
    // in the PDF text.
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (grid->horizontalHeader()->isSectionHidden(column))
            continue;
        const QString header = grid->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(text.contains(header), qPrintable(header + QStringLiteral(" in\n") + text));
    }
    for (int position = 0; position < 4; ++position)
        QVERIFY(text.contains(ItemFixture::title(*m_shell->db, position)));
}

void TstWorkspaceReports::fullReportWritesTheItems()
{
    AweasomeAction *entry = reportEntry(4);
    QVERIFY(entry);
    QVERIFY(entry->text().startsWith(QStringLiteral("Full report")));
    QVERIFY(entry->isEnabled());
    const QString html = m_home->filePath(QStringLiteral("full.html"));
    m_prompts.saveAnswers = QStringList{ html };
    m_prompts.printChoices = { ReportPrompts::PrintVisible };
    entry->trigger();
    // The report may be opened after trigger returns, so the test waits for the first opened URL
    // instead of checking at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts.opened.size(), 1, TestSupport::eventWait(30000));
    QCOMPARE(m_prompts.opened.first(), QUrl::fromLocalFile(html));
    QFile file(html);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (int position = 0; position < 4; ++position)
        QVERIFY(text.contains(ItemFixture::title(*m_shell->db, position)));
    QCOMPARE(m_prompts.sink.ended, 1);
}

void TstWorkspaceReports::stopReachesTheReportCommands()
{
    // A fresh shell starts with no stop request, and the workspace's onStopReport must set it on
    // the commands object.
    QVERIFY(!commands()->stopRequested());
    m_shell->ws->onStopReport();
    QVERIFY(commands()->stopRequested());
}

void TstWorkspaceReports::printAndSaveSelectedItems()
{
    CDataGrid *grid = m_shell->grid();
    // Clearing the current cell first leaves only rows 1 and 3 of the four selected.
    grid->setCurrentCell(-1, -1);
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The selection was set directly on the model, so the control status is updated before the
    // menu entries are checked.
    m_shell->ws->updateControlStatus(true);
    ItemContextMenu *menu = m_shell->ws->itemMenu();
    QVERIFY(menu);
    QVERIFY(menu->entry(QStringLiteral("OnPrintItem"))->isEnabled());
    QVERIFY(menu->entry(QStringLiteral("OnSaveHTMLItem"))->isEnabled());

    // The Print button prints the two selected items.
    AweasomePushButton *print = m_shell->ws->ribbon()->m_pPrintButton;
    QVERIFY(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts.opened.size(), 1, TestSupport::eventWait(30000));
    QFile printed(m_prompts.opened.first().toLocalFile());
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // Two selected items printed into one document give exactly one forced page break, the one
    // before the second item.
    QCOMPARE(QString::fromUtf8(printed.readAll())
                 .count(QStringLiteral("page-break-before:always")),
             1);

    // Save to HTML exports exactly those two rows.
    const QString folder = m_home->filePath(QStringLiteral("export%1").arg(m_run));
    QVERIFY(QDir().mkpath(folder));
    m_prompts.folderAnswers = QStringList{ folder };
    menu->entry(QStringLiteral("OnSaveHTMLItem"))->trigger();
    // One item*.html per selected row is expected in the items subfolder: 2 here.
    QCOMPARE(QDir(folder + QStringLiteral("/items")).entryList({ "item*.html" }).size(), 2);
    QVERIFY(m_prompts.questions.filter(QStringLiteral("print choice")).isEmpty());
}

void TstWorkspaceReports::htmlReportAsksForAFolder()
{
    AweasomeAction *entry = reportEntry(5);
    QVERIFY(entry);
    QVERIFY(entry->text().startsWith(QStringLiteral("HTML Report")));
    QVERIFY(entry->isEnabled());
    entry->trigger();
    // After init no folder answer is scripted, and the folder question must be the only one asked.
    QCOMPARE(m_prompts.questions, QStringList{ QStringLiteral("folder: Save folder") });
}

KN_WEB_TEST_MAIN(TstWorkspaceReports)
#include "tst_workspacereports.moc"
