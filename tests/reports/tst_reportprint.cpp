/*
 * Checks that the report manager prints a saved report into a PDF file or onto a printer, with
 * every question answered by the scripted prompts in m_prompts. Each test stores a report with
 * writeReport and makes a manager with makeManager, which hooks in m_prompts and picks the first
 * two records. The test then starts a run by a button click, OnPDF or printReport, and inspects
 * the recorded questions, the progress sink and the files left in m_out. readPdf reads each PDF
 * back through pdfinfo and pdfimages. init builds a fresh database fixture and resets the prompts;
 * cleanup drops the fixture and deletes every output file.
 */
#include "aweasomepushbutton.h"
#include "ccustomreport.h"
#include "cdatagrid.h"
#include "knpaths.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "gridfixture.h"
#include "recordgridmodel.h"
#include "reportfilefixture.h"
#include "reportfixtures.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace ReportFileFixture;

namespace {

// What poppler's tools read back from a PDF file, each run as a process of
// its own. A missing tool fails the test.
struct PdfFacts
{
    // Stays -1 unless pdfinfo reported a page count.
    int pages = -1;
    QSizeF pageSize; // points
    // Counts only rows of type "image", so "smask" rows from pdfimages are left out.
    int pictures = 0; // page pictures, soft masks aside
    // Holds one 1-based page number per counted picture, in the order pdfimages lists them.
    QList<int> picturePages;
    QList<int> ppi;
};

// Sets *ok only when the program starts, finishes within the waits given by
// TestSupport::eventWait, and exits normally with code 0. Standard output is returned even when
// *ok is false, so callers must check *ok before using it.
QString runTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForStarted(TestSupport::eventWait(10000))
        && process.waitForFinished(TestSupport::eventWait(60000))
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Makes two passes. pdfinfo gives the "Pages:" count and the "Page size: W x H" line in points.
// pdfimages -list gives one table row per image. Returns false if either tool fails or either
// pdfinfo line is missing; in that case pages and pageSize stay untouched.
bool readPdf(const QString &path, PdfFacts *facts)
{
    bool ok = false;
    const QString info = runTool(QStringLiteral("pdfinfo"), { path }, &ok);
    if (!ok)
        return false;
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    const auto size
        = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    if (!pages.hasMatch() || !size.hasMatch())
        return false;
    facts->pages = pages.captured(1).toInt();
    facts->pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    const QString list
        = runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path }, &ok);
    if (!ok)
        return false;
    // The header, the dashed separator and the empty last line have fewer than 14 cells or no
    // "image" type, so they are skipped.
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        // simplified() folds runs of spaces into one, so a single-space split yields the columns:
        // 0 is the page, 2 is the type and 12 is x-ppi.
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() < 14 || cells.at(2) != QLatin1String("image"))
            continue;
        ++facts->pictures;
        facts->picturePages << cells.at(0).toInt();
        facts->ppi << cells.at(12).toInt();
    }
    return true;
}

} // namespace

// Printing a report of the manager into a PDF file or on a printer.
class TestReportPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageFollowsReportOrientation_data();
    void pageFollowsReportOrientation();
    void pdfNameGetsItsSuffix_data();
    void pdfNameGetsItsSuffix();
    void cancelLeavesOlderFileAlone();
    void printerKeepsPagesDrawnBeforeCancel();
    void refusedQuestionsWriteNothing_data();
    void refusedQuestionsWriteNothing();
    void unwritablePdfIsReported();
    void gridRowsInOnScreenOrder_data();
    void gridRowsInOnScreenOrder();

private:
    void writeReport(const QSizeF &size);
    std::unique_ptr<CCustomReport> makeManager();
    // Gives a path inside the temporary output folder; the file need not exist.
    QString out(const QString &name) const { return m_out.filePath(name); }
    QStringList outFiles() const
    {
        // Hidden and system entries are listed too, so a leftover temporary file still shows up in
        // the "nothing else is left" checks.
        return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Rebuilt by init for each test and dropped by cleanup.
    std::unique_ptr<ReportFixture> m_fx;
    // Lives for the whole test object; cleanup empties it between tests but never removes it.
    QTemporaryDir m_out;
    ScriptedReportPrompts m_prompts;
};

void TestReportPrint::init()
{
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY(m_fx->open());
    CDataFile *db = m_fx->db.get();
    // Appends eight records titled "Sestertius 2" to "Sestertius 9" after whatever records the
    // fixture already holds.
    for (int i = 2; i < 10; ++i) {
        auto *record = new CDataFile::slinedata;
        db->construcDataLine(record);
        record->setStringValue(ReportFixture::Title, QStringLiteral("Sestertius %1").arg(i),
                               CDataFile::TypeString, QStringLiteral("title"));
        QVERIFY(db->doc.lines.append(record));
    }
    // Renumbers every line, the fixture's own included, from 100 upward, then rebuilds the index
    // so lookups see the new ids.
    for (int i = 0; i < db->doc.lines.size(); ++i)
        db->doc.lines.at(i)->id = 100 + i;
    db->doc.lines.reindex();
    db->setCFilePath(m_fx->home->filePath(QStringLiteral("Coins")));
    db->setCFileName(QStringLiteral("Coins.skn"));
    db->genLocalData();
    // A fresh object per test, so answers, recorded questions and sink state never carry over from
    // the previous test.
    m_prompts = ScriptedReportPrompts();
    // A small paper keeps the 300 dpi pages quick.
    m_prompts.onPageSettings
        = [](QPrinter *printer) { printer->setPageSize(QPageSize(QPageSize::A7)); };
    // One accepted page settings answer; a test that clears this list makes that question the
    // refusal.
    m_prompts.pageSettingsAnswers = { true };
    QVERIFY(m_out.isValid());
}

void TestReportPrint::cleanup()
{
    // The fixture is dropped before the files are removed.
    m_fx.reset();
    for (const QString &file : outFiles())
        QFile::remove(out(file));
}

void TestReportPrint::writeReport(const QSizeF &size)
{
    // Stores the report as r.knr in the documents folder, with its page of the given size in
    // report units, naming the "Coins" database.
    QVERIFY(writeBytes(m_fx->storage->getSettings()->getDocFolder() + QStringLiteral("r.knr"),
                       savedReport(m_fx->db.get(), QStringLiteral("Coins"), size)));
}

std::unique_ptr<CCustomReport> TestReportPrint::makeManager()
{
    auto manager = std::make_unique<CCustomReport>(m_fx->db.get(), m_fx->settings.get(), nullptr);
    manager->setPrompts(&m_prompts);
    // Two records, so a normal run gives two pages; tests that need a longer run replace this
    // list.
    manager->m_records = { 0, 1 };
    return manager;
}

void TestReportPrint::pageFollowsReportOrientation_data()
{
    QTest::addColumn<QSizeF>("reportPage");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("landscape");

    // A choice of -1 leaves the orientation to the report page. Here 800 x 600 is wider than tall,
    // so landscape is expected, and 600 x 600 is not, so portrait is expected.
    QTest::newRow("wide report page") << QSizeF(800, 600) << -1 << true;
    QTest::newRow("square report page") << QSizeF(600, 600) << -1 << false;
    // A chosen orientation overrides the report page in both directions.
    QTest::newRow("page settings choose landscape")
        << QSizeF(600, 600) << int(QPageLayout::Landscape) << true;
    QTest::newRow("page settings choose portrait")
        << QSizeF(800, 600) << int(QPageLayout::Portrait) << false;
}

void TestReportPrint::pageFollowsReportOrientation()
{
    QFETCH(QSizeF, reportPage);
    QFETCH(int, choice);
    QFETCH(bool, landscape);

    writeReport(reportPage);
    auto manager = makeManager();
    m_prompts.pageSettingsOrientation = choice;
    // The A7 hook from init is cleared, so only the orientation answer shapes the page.
    m_prompts.onPageSettings = {};
    m_prompts.saveAnswers = QStringList { out(QStringLiteral("coins.pdf")) };
    QTest::mouseClick(manager->m_pPDF, Qt::LeftButton);

    // The save question comes before page settings, and these two are the only questions asked.
    QCOMPARE(
        m_prompts.questions,
        (QStringList { "save: Save Report to PDF | PDF Files (*.pdf)", "page settings: Margin" }));
    PdfFacts facts;
    QVERIFY(readPdf(out(QStringLiteral("coins.pdf")), &facts));
    QCOMPARE(facts.pages, 2);
    QCOMPARE(facts.pageSize.width() > facts.pageSize.height(), landscape);
    // One picture per page, at 300 dpi.
    QCOMPARE(facts.picturePages, (QList<int> { 1, 2 }));
    for (int ppi : qAsConst(facts.ppi))
        QVERIFY2(qAbs(ppi - 300) <= 1, qPrintable(QString::number(ppi)));
}

void TestReportPrint::pdfNameGetsItsSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // ".pdf" is added only when the name has no suffix. "list.PDF" already has one regardless of
    // case, and "list.txt" is kept as typed.
    QTest::newRow("no suffix") << "list"
                               << "list.pdf";
    QTest::newRow("upper-case suffix") << "list.PDF"
                                       << "list.PDF";
    QTest::newRow("another suffix") << "list.txt"
                                    << "list.txt";
}

void TestReportPrint::pdfNameGetsItsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    writeReport(QSizeF(600, 800));
    auto manager = makeManager();
    m_prompts.saveAnswers = QStringList { out(typed) };
    int pagesWhenOpened = -1;
    // Reads the file at the moment the viewer is asked to open it, to prove all pages are already
    // written by then.
    m_prompts.onOpen = [&pagesWhenOpened](const QUrl &url) {
        PdfFacts facts;
        if (readPdf(url.toLocalFile(), &facts))
            pagesWhenOpened = facts.pages;
    };
    manager->OnPDF();
    // The save dialog starts in the program's documents folder.
    QCOMPARE(m_prompts.folders, QStringList { KnPaths::documentsFolder() });
    QVERIFY(m_prompts.folders.first().startsWith(m_fx->home->path()));
    QCOMPARE(m_prompts.opened, QList<QUrl> { QUrl::fromLocalFile(out(written)) });
    // The file is whole when the viewer gets it, and nothing else is left.
    QCOMPARE(pagesWhenOpened, 2);
    // Only the final name exists, so no temporary or unsuffixed file is left.
    QCOMPARE(outFiles(), QStringList { written });
}

void TestReportPrint::cancelLeavesOlderFileAlone()
{
    writeReport(QSizeF(600, 800));
    auto manager = makeManager();
    // Ten records give a run long enough to be cancelled halfway.
    manager->m_records = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    QVERIFY(writeBytes(out(QStringLiteral("old.pdf")), "an older file"));
    m_prompts.saveAnswers = QStringList { out(QStringLiteral("old.pdf")) };
    // Sets the cancel flag once progress reaches 2, so the run sees it after drawing the second
    // page.
    m_prompts.sink.onValue = [this](double value) {
        if (value >= 2)
            m_prompts.sink.canceled = true;
    };
    manager->OnPDF();
    // The second page was the last one made.
    QCOMPARE(m_prompts.sink.values, (QList<double> { 1, 2 }));
    QCOMPARE(m_prompts.sink.ended, 1);
    QVERIFY(m_prompts.opened.isEmpty());
    QVERIFY(m_prompts.messages.isEmpty());
    // The cancelled run must not have touched the file it would have replaced, and must leave no
    // partial file next to it.
    QCOMPARE(readBytes(out(QStringLiteral("old.pdf"))), QByteArray("an older file"));
    QCOMPARE(outFiles(), QStringList { "old.pdf" });
}

void TestReportPrint::printerKeepsPagesDrawnBeforeCancel()
{
    writeReport(QSizeF(600, 800));
    auto manager = makeManager();
    manager->m_records = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const QString target = out(QStringLiteral("printer.pdf"));
    m_prompts.printDialogAnswers = { true };
    // Redirects the printer into a PDF so the printed pages can be counted; A7 keeps the pages
    // small.
    m_prompts.onPrintDialog = [target](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target);
        printer->setPageSize(QPageSize(QPageSize::A7));
    };
    m_prompts.sink.onValue = [this](double value) {
        if (value >= 2)
            m_prompts.sink.canceled = true;
    };
    QTest::mouseClick(manager->m_pPrint, Qt::LeftButton);
    // Printing asks only the print dialog: no save question and no page settings.
    QCOMPARE(m_prompts.questions, QStringList { "print dialog: Print Report" });
    PdfFacts facts;
    QVERIFY(readPdf(target, &facts));
    // Pages drawn before the cancel at value 2 stay in the printer output.
    QCOMPARE(facts.pages, 2);
    QVERIFY(m_prompts.opened.isEmpty());
}

// Every question that ends the command leaves no file and opens nothing.
void TestReportPrint::refusedQuestionsWriteNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refused");
    // Mode 1 rows go through the save and page settings questions; mode 0 goes through the print
    // dialog.
    QTest::newRow("save question cancelled") << 1 << "save";
    QTest::newRow("page settings cancelled") << 1 << "page settings";
    QTest::newRow("print dialog refused") << 0 << "print dialog";
}

void TestReportPrint::refusedQuestionsWriteNothing()
{
    QFETCH(int, mode);
    QFETCH(QString, refused);

    writeReport(QSizeF(600, 800));
    auto manager = makeManager();
    // Leaving saveAnswers unset makes save the refused question; otherwise a save path is supplied
    // so the run reaches the next question.
    if (refused != QLatin1String("save"))
        m_prompts.saveAnswers = QStringList { out(QStringLiteral("x.pdf")) };
    if (refused == QLatin1String("page settings"))
        m_prompts.pageSettingsAnswers.clear();
    const QString target = out(QStringLiteral("printer.pdf"));
    // printDialogAnswers is never filled here, so the print dialog is refused. The hook still
    // points output at printer.pdf so that a wrongly accepted dialog would leave a file and fail
    // the check below.
    m_prompts.onPrintDialog = [target](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target);
    };
    manager->printReport(mode);
    // The refused question is the last one, so nothing is asked after it.
    QVERIFY(m_prompts.questions.last().startsWith(refused));
    QVERIFY(outFiles().isEmpty());
    QVERIFY(m_prompts.opened.isEmpty());
    // No progress label means the run stopped before any progress was shown.
    QVERIFY(m_prompts.sink.labels.isEmpty());
}

void TestReportPrint::unwritablePdfIsReported()
{
    writeReport(QSizeF(600, 800));
    auto manager = makeManager();
    // The subfolder does not exist, so the file cannot be created.
    m_prompts.saveAnswers = QStringList { out(QStringLiteral("missing/folder/list.pdf")) };
    manager->OnPDF();
    QCOMPARE(m_prompts.messages, QStringList { "Error / Can't create file!" });
    QVERIFY(m_prompts.opened.isEmpty());
    // The progress box is still ended exactly once on this error path.
    QCOMPARE(m_prompts.sink.ended, 1);
}

// rows: the grid's row order (record positions); selected: rows selected;
// choice: the answer to the print choice (-3: not asked).
void TestReportPrint::gridRowsInOnScreenOrder_data()
{
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QVector<int>>("records");
    QTest::addColumn<int>("pages");

    // Row order {3, 1, 2} over records 0 to 3 is printed as shown, without asking the print
    // choice.
    QTest::newRow("no selection: every row, no question")
        << QVector<int> { 3, 1, 2 } << QVector<int>() << -3 << QVector<int> { 3, 1, 2 } << 3;
    // Rows 3 and 1 are selected, and the grid maps row 1 to record 1 and row 3 to record 0.
    // Walking rows in screen order gives records {1, 0}, so two pages are expected.
    QTest::newRow("Selected") << QVector<int> { 3, 1, 2, 0 } << QVector<int> { 3, 1 } << 0
                              << QVector<int> { 1, 0 } << 2;
    QTest::newRow("Visible") << QVector<int> { 3, 1, 2 } << QVector<int> { 0 } << -1
                             << QVector<int> { 3, 1, 2 } << 3;
    // -2 closes the choice dialog, and -1 pages means no file is written and nothing is opened.
    QTest::newRow("print choice closed")
        << QVector<int> { 3, 1, 2 } << QVector<int> { 0 } << -2 << QVector<int>() << -1;
    // Record position 40 does not exist, so the run stops before writing.
    QTest::newRow("a row without a record")
        << QVector<int> { 3, 40, 2 } << QVector<int>() << -3 << QVector<int>() << -1;
    // An empty grid still gives an opened PDF, but with no page pictures.
    QTest::newRow("no rows") << QVector<int>() << QVector<int>() << -3 << QVector<int>() << 0;
}

void TestReportPrint::gridRowsInOnScreenOrder()
{
    QFETCH(QVector<int>, rows);
    QFETCH(QVector<int>, selected);
    QFETCH(int, choice);
    QFETCH(QVector<int>, records);
    QFETCH(int, pages);

    writeReport(QSizeF(600, 800));
    CDataGrid grid(m_fx->settings.get(), QStringLiteral("CListWidget"), nullptr);
    GridFixture::fillGrid(grid, *m_fx->db, 22, false);
    grid.gridModel()->setRows(rows);
    for (int row : selected)
        grid.selectionModel()->select(grid.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto manager = makeManager();
    // With a grid attached, the manager takes its records from the grid and overwrites the {0, 1}
    // set by makeManager.
    manager->m_pGrid = &grid;
    if (choice != -3)
        m_prompts.printChoices = { choice };
    m_prompts.saveAnswers = QStringList { out(QStringLiteral("grid.pdf")) };
    manager->OnPDF();

    // The print choice is asked only when some rows are selected, which is exactly when choice is
    // not -3.
    QCOMPARE(m_prompts.questions.contains(QStringLiteral("print choice")), choice != -3);
    if (pages < 0) {
        QVERIFY(outFiles().isEmpty());
        QVERIFY(m_prompts.opened.isEmpty());
        return;
    }
    QCOMPARE(manager->m_records, records);
    QCOMPARE(m_prompts.opened.size(), 1);
    PdfFacts facts;
    QVERIFY(readPdf(out(QStringLiteral("grid.pdf")), &facts));
    // Each page carries one picture, so the picture count equals the page count.
    QCOMPARE(facts.pictures, pages);
}

QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
