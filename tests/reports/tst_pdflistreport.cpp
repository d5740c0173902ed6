// The PDF list report of the record grid: the rows and columns it takes,
// what cell texts may do inside the document, thumbnails, and the file it
// writes. PDFs are read back with poppler-utils run as separate processes.

#include "cappsettings.h"
#include "cdatagrid.h"
#include "gridfixture.h"
#include "pdflistreport.h"
#include "recordgridmodel.h"
#include "knpaths.h"
#include "listreportcells.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "testsupport.h"
#include "viewfixtures.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Output of a poppler tool; a missing tool fails the test.
QString poppler(const QString &program, const QStringList &arguments)
{
    // QStandardPaths::findExecutable searches PATH and gives an empty path when the tool is
    // absent; the failure is recorded and an empty string returned, so the calling check goes on
    // with no text.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        QTest::qFail(qPrintable(program + QStringLiteral(" is not installed (poppler-utils)")),
                     __FILE__, __LINE__);
        return QString();
    }
    QProcess process;
    process.start(path, arguments);
    // Only standard output is read, and only after the wait; stderr is dropped, and if the tool is
    // still running when the wait ends, whatever it has printed so far is returned.
    process.waitForFinished(TestSupport::eventWait(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString &pdf)
{
    // -layout keeps each printed table line on one text line, so a row's cells stay side by side;
    // "-" sends the text to standard output instead of a file.
    return poppler(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
}

int pdfPages(const QString &pdf)
{
    // pdfinfo prints a "Pages: N" line; if it is missing, captured(1) is empty and toInt gives 0,
    // so an unreadable file counts as zero pages.
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(poppler(QStringLiteral("pdfinfo"), { pdf })).captured(1).toInt();
}

// The image lines of pdfimages -list (after its two header lines).
QStringList pdfImageLines(const QString &pdf)
{
    // pdfimages -list prints a column-title line and a dashed rule before one line per image; with
    // 5 output lines, mid(2) leaves 3 image lines, and with no output it leaves none.
    QStringList lines = poppler(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf })
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(2);
}

// Whether the texts appear in this order in text.
bool inOrder(const QString &text, const QStringList &texts)
{
    // Each text is searched from one past the start of the previous match, so matches may overlap:
    // in "a b a", {"b","a"} is found at 2 then 4 and gives true, {"a","a"} at 0 then 4. An empty
    // list gives true.
    int at = -1;
    for (const QString &t : texts) {
        const int found = text.indexOf(t, at + 1);
        if (found < 0 || found <= at)
            return false;
        at = found;
    }
    return true;
}

// The scripted prompts of one run: the file name, the print choice and the
// page-settings answer.
struct ListRun : ScriptedReportPrompts
{
    // One scripted answer per prompt: the file name for the save dialog, the print choice
    // (PrintVisible unless given) and whether the page-settings dialog is accepted.
    ListRun(const QString &name, int choice = PrintVisible, bool acceptPageSettings = true)
    {
        saveAnswers = QStringList{ name };
        printChoices = { choice };
        pageSettingsAnswers = { acceptPageSettings };
    }
    // QStringList::filter matches substrings, case-sensitively, so "page settings" also counts a
    // recorded "page settings: Margin".
    int asked(const QString &question) const { return questions.filter(question).size(); }
};

} // namespace

// Each test function gets a fresh temporary folder, database and grid from init and cleanup; the
// settings and the report object are made once and shared by all of them.
class TestPdfListReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsAndColumns_data();
    void rowsAndColumns();
    void cellTextsCannotReachFilesOrScript();
    void thumbnailsScaledAndKeptApart();
    void outputName_data();
    void outputName();
    void cancelsWriteNothing();
    void failedWriteKeepsOldFileAndOpensNothing();
    void pagesKeepEveryRow_data();
    void pagesKeepEveryRow();
    void tallFormattedRowKeepsLinesAndColumns_data();
    void tallFormattedRowKeepsLinesAndColumns();
    void cutCell_data();
    void cutCell();
    void hugeCellsAreCutWithMark_data();
    void hugeCellsAreCutWithMark();
    void cancelStopsInsideALongRow();

private:
    // Files go into the folder init creates for the current test, so each test starts with an
    // empty folder and can check that nothing else was left in it.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Prints table into name as the report does; printTable's answer.
    bool printInto(const ListReport::Table &table, const QString &name,
                   ProgressSink *progress = nullptr);
    // The ident texts of the grid's rows in on-screen order.
    QStringList identsOnScreen(bool selectedOnly) const;
    // Wraps the fixture's grid, database and settings into a report context together with the
    // scripted prompts, and runs the shared report on it.
    void run(ListRun &prompts, const ListReport::ThumbnailSource &thumbnails = {});

    // outputName checks that the save dialog's documents folder lies under this home's path.
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CDataFile> m_db;
    CDataGrid *m_grid = nullptr;
    // Not recreated per test, so within one test a later run sees what an earlier run left;
    // cancelsWriteNothing relies on this to see the built document dropped.
    PdfListReport m_report;
};

void TestPdfListReport::initTestCase()
{
    // Parented to the test object, so it lives for the whole run and every grid made by init uses
    // the same settings.
    m_settings = new CAppSettings(this);
}

void TestPdfListReport::init()
{
    // Assigning a new temporary directory destroys the previous test's one, removing its files.
    m_dir = std::make_unique<QTemporaryDir>();
    // Fifteen columns of every field type shown in the grid; the Icon field
    // is the thumbnail field.
    m_db = std::make_unique<CDataFile>(nullptr, nullptr, false);
    // Header entry 1 is renamed before genLocalData so the generated data is built with the new
    // id.
    GridFixture::makeCollection(*m_db, 6);
    m_db->doc.docHeader[1].id = QStringLiteral("thumb");
    m_db->genLocalData();
    m_grid = new CDataGrid(m_settings, QStringLiteral("CListWidget"), nullptr);
    GridFixture::fillGrid(*m_grid, *m_db, 22, false);
    // Extended selection lets rowsAndColumns select several separate rows.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->resize(800, 400);
    m_grid->show();
    // A failing QVERIFY in init skips the test function that follows.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
}

void TestPdfListReport::cleanup()
{
    // The grid has no parent, so it is deleted here, before the database it was filled from.
    delete m_grid;
    m_grid = nullptr;
    m_db.reset();
}

QStringList TestPdfListReport::identsOnScreen(bool selectedOnly) const
{
    QStringList idents;
    // Walks visual positions and maps each back to its model row, so moved rows come out in screen
    // order: after moveSection(5, 0), visual 0 gives row 5. Column 12 holds the ident text.
    for (int visual = 0; visual < m_grid->rowCount(); ++visual) {
        const int row = m_grid->verticalHeader()->logicalIndex(visual);
        if (!selectedOnly || m_grid->isRowSelected(row))
            idents << m_grid->model()->index(row, 12).data().toString();
    }
    return idents;
}

void TestPdfListReport::run(ListRun &prompts, const ListReport::ThumbnailSource &thumbnails)
{
    // The thumbnail source may be empty; the prompts are passed by pointer, so the run records its
    // questions, opened files and messages in the caller's object.
    PdfListReport::Context context;
    context.grid = m_grid;
    context.db = m_db.get();
    context.settings = m_settings;
    context.thumbnails = thumbnails;
    context.prompts = &prompts;
    m_report.run(context);
}

void TestPdfListReport::rowsAndColumns_data()
{
    // choice is the scripted answer to the print question: 0 takes the selected rows, -1 every
    // visible row, -2 stands for the box being closed.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("moveRowsAndColumns");
    QTest::addColumn<bool>("hideNotes");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("written");

    // With nothing selected the print question is never asked, so the -2 here is never read and
    // the file is still written.
    QTest::newRow("no selection: every row, no question")
        << QList<int>() << -2 << false << false << false << true;
    QTest::newRow("Selected: only the selected rows") << QList<int>{ 4, 1 } << 0 << false << false
                                                      << false << true;
    QTest::newRow("Visible: every row") << QList<int>{ 4 } << -1 << false << false << false << true;
    // Here a row is selected, so the question is asked and -2 closes the box: no file, nothing
    // opened.
    QTest::newRow("box closed: no file") << QList<int>{ 4 } << -2 << false << false << false << false;
    QTest::newRow("moved rows and column, on-screen order")
        << QList<int>{ 0, 5 } << 0 << true << false << false << true;
    QTest::newRow("hidden column") << QList<int>() << -1 << false << true << false << true;
    QTest::newRow("empty grid: header row alone")
        << QList<int>() << -1 << false << false << true << true;
}

void TestPdfListReport::rowsAndColumns()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, choice);
    QFETCH(bool, moveRowsAndColumns);
    QFETCH(bool, hideNotes);
    QFETCH(bool, empty);
    QFETCH(bool, written);

    // Hidden sections are left out of the report; the other columns are expected not to appear,
    // which the COUNTRY check below tests.
    QHeaderView *columns = m_grid->horizontalHeader();
    // A narrow table: title, price, rating, notes and ident shown.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        columns->setSectionHidden(c, !QList<int>{ 0, 2, 8, 10, 12 }.contains(c));
    if (hideNotes)
        columns->setSectionHidden(10, true);
    if (moveRowsAndColumns) {
        // Both moves use visual indices: moving 5 to the top gives the order 5,0,1,2,3,4, then the
        // row at visual 3 (row 2) moves to 1, giving 5,2,0,1,3,4; with rows 0 and 5 selected the
        // report must list 5 before 0.
        m_grid->verticalHeader()->moveSection(5, 0);
        m_grid->verticalHeader()->moveSection(3, 1);
        // moveSection takes visual indices, so logical column 12 is converted first.
        columns->moveSection(columns->visualIndex(12), 0); // ident first
    }
    // The model is emptied before any selection is made; the empty case selects nothing.
    if (empty)
        m_grid->gridModel()->setRows({});
    for (int row : selected)
        m_grid->selectionModel()->select(m_grid->model()->index(row, 0),
                                         QItemSelectionModel::Select
                                             | QItemSelectionModel::Rows);
    // The expected rows are taken before the run: only selected ones when the answer is
    // "Selected", otherwise all rows in screen order.
    const QStringList idents = identsOnScreen(choice == 0);

    const QString name = path(QStringLiteral("list.pdf"));
    ListRun prompts(name, choice);
    run(prompts);
    // The print question is asked exactly once when rows are selected and never otherwise.
    QCOMPARE(prompts.asked(QStringLiteral("print choice")), selected.isEmpty() ? 0 : 1);
    QCOMPARE(QFile::exists(name), written);
    if (!written) {
        QVERIFY(prompts.opened.isEmpty());
        return;
    }
    QCOMPARE(prompts.opened, QList<QUrl>{ QUrl::fromLocalFile(name) });
    // The save dialog is the first question, so the file name is asked before the print choice.
    QCOMPARE(prompts.questions.first(),
             QStringLiteral("save: Save Report to PDF | PDF Files (*.pdf)"));

    const QString text = pdfText(name);
    // Expected header words in the grid's visual column order; with the move, ident comes first.
    QStringList header = moveRowsAndColumns
        ? QStringList{ QStringLiteral("IDENT"), QStringLiteral("TITLE"), QStringLiteral("PRICE"),
                       QStringLiteral("RATING"), QStringLiteral("NOTES") }
        : QStringList{ QStringLiteral("TITLE"), QStringLiteral("PRICE"), QStringLiteral("RATING"),
                       QStringLiteral("NOTES"), QStringLiteral("IDENT") };
    if (hideNotes) {
        header.removeAll(QStringLiteral("NOTES"));
        QVERIFY(!text.contains(QStringLiteral("NOTES")));
    }
    QVERIFY2(inOrder(text, header), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("COUNTRY")));
    // Every taken row once, in on-screen order; the others absent.
    QVERIFY2(inOrder(text, idents), qPrintable(text));
    // count() counts substrings: each taken row's ident must occur exactly once and every other
    // row's not at all.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QString ident = m_grid->model()->index(row, 12).data().toString();
        QCOMPARE(text.count(ident), idents.contains(ident) ? 1 : 0);
    }
    if (empty)
        QVERIFY(!text.contains(QStringLiteral("MI-")));
}

void TestPdfListReport::cellTextsCannotReachFilesOrScript()
{
    // A picture outside the database folder that a cell names.
    const QString outside = path(QStringLiteral("private.png"));
    // A solid red picture saved in the temporary folder, outside the database's own folder; if any
    // cell's img tag loaded it, an image would show up in the PDF.
    QImage secret(30, 30, QImage::Format_RGB32);
    secret.fill(Qt::red);
    QVERIFY(secret.save(outside));
    const QList<QString> titles
        = { QStringLiteral("<b>boldword</b>"),
            QStringLiteral("<img src=\"") + QUrl::fromLocalFile(outside).toString()
                + QStringLiteral("\">pic"),
            QStringLiteral("<img src=\"") + outside + QStringLiteral("\">path"),
            QStringLiteral("<script>alert(1)</script>") };
    // The first four records get a title with markup: bold, an img naming the picture by file URL,
    // one naming it by plain path, and a script element.
    for (int i = 0; i < titles.size(); ++i)
        m_db->doc.lines.at(i)->setStringValue(0, titles.at(i), CDataFile::TypeString,
                                              QStringLiteral("title"));
    // Record 4's rating field 8 gets the value 3; recordsChanged makes the grid's model show the
    // new values before the run.
    m_db->doc.lines.at(4)->setRatingIntValue(8, 3, QStringLiteral("rating"));
    m_grid->gridModel()->recordsChanged();
    // Only the title (0) and rating (8) columns stay visible.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->horizontalHeader()->setSectionHidden(c, c != 0 && c != 8);

    const QString name = path(QStringLiteral("cells.pdf"));
    ListRun prompts(name);
    run(prompts);
    QVERIFY(QFile::exists(name));
    const QString text = pdfText(name);
    // Bold markup is laid out as formatting: the word is present and the tag text is not, and
    // pdffonts below must list a bold font.
    QVERIFY2(text.contains(QStringLiteral("boldword")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("<b>")));
    // The script element is expected as literal text in the page, not run or dropped.
    QVERIFY(text.contains(QStringLiteral("<script>alert(1)</script>")));
    // The rating 3 is expected as a run of three U+2606 white stars, with no U+2605 black star
    // anywhere.
    QVERIFY(text.contains(QString(3, QChar(0x2606))));
    QVERIFY(!text.contains(QChar(0x2605)));
    QVERIFY(poppler(QStringLiteral("pdffonts"), { name })
                .contains(QStringLiteral("Bold"), Qt::CaseInsensitive));
    // No image at all in the PDF: neither img form loaded the outside picture.
    QCOMPARE(pdfImageLines(name), QStringList());
}

void TestPdfListReport::thumbnailsScaledAndKeptApart()
{
    // A fresh collection of 12 records so that positions 1 and 11 both exist; the grid is refilled
    // from it.
    m_db.reset(new CDataFile(nullptr, nullptr, false));
    GridFixture::makeCollection(*m_db, 12);
    m_db->doc.docHeader[1].id = QStringLiteral("thumb");
    m_db->genLocalData();
    GridFixture::fillGrid(*m_grid, *m_db, 22, false);
    // Only column 1, the picture field, and column 12, the ident, stay visible.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->horizontalHeader()->setSectionHidden(c, c != 1 && c != 12);

    auto solid = [](QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    // Position 0: one 160 x 120 picture. Position 1: thirteen, the last
    // (number 12) red; position 11: three, the last (number 2) blue. Joined
    // without a separator both would be named "i112".
    const ListReport::ThumbnailSource thumbnails = [&](int position) {
        QList<QImage> images;
        if (position == 0)
            images << solid(QSize(160, 120), Qt::green);
        if (position == 1) {
            for (int j = 0; j < 12; ++j)
                images << solid(QSize(20, 20), Qt::gray);
            images << solid(QSize(20, 20), Qt::red);
        }
        if (position == 11)
            images << solid(QSize(20, 20), Qt::gray) << solid(QSize(20, 20), Qt::gray)
                   << solid(QSize(20, 20), Qt::blue);
        return images;
    };

    const QString name = path(QStringLiteral("thumbs.pdf"));
    ListRun prompts(name);
    run(prompts, thumbnails);
    QVERIFY(QFile::exists(name));
    const QStringList images = pdfImageLines(name);
    QVERIFY2(images.size() >= 3, qPrintable(images.join(QLatin1Char('\n'))));
    // pdfimages lists width and height as columns; exactly one image is 80 x 60, the 160 x 120
    // picture at half size.
    QVERIFY2(images.filter(QRegularExpression(QStringLiteral("\\s80\\s+60\\s"))).size() == 1,
             qPrintable(images.join(QLatin1Char('\n'))));

    // Extracts every image as PNG and classifies each by its centre pixel; exactly one red and one
    // blue image show that the last picture of position 1 and the last of position 11 became
    // separate images.
    QDir().mkpath(path(QStringLiteral("out")));
    poppler(QStringLiteral("pdfimages"),
            { QStringLiteral("-png"), name, path(QStringLiteral("out/img")) });
    int red = 0;
    int blue = 0;
    const QStringList files = QDir(path(QStringLiteral("out"))).entryList(QDir::Files);
    for (const QString &file : files) {
        const QImage image(path(QStringLiteral("out/")) + file);
        const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
        // The comparisons are booleans added as 0 or 1.
        red += colour.red() > 200 && colour.green() < 60;
        blue += colour.blue() > 200 && colour.red() < 60;
    }
    QCOMPARE(red, 1);
    QCOMPARE(blue, 1);

    // The same names in the document's text.
    ListReport::Table table;
    const ListReport::Columns columns = ListReport::walkColumns(
        *m_grid->model(), *m_grid->horizontalHeader(), m_db.get());
    // Rows at positions 0, 1 and 11 only, so the resources come from exactly those three
    // positions.
    QVERIFY(ListReport::buildTable(*m_grid->model(), columns, { 0, 1, 11 }, { 0, 1, 11 },
                                   m_db.get(), table, nullptr, 0, 100));
    QList<QPair<QString, QImage>> resources;
    const QString html = ListReport::tableHtml(table, thumbnails, &resources);
    // The 160 x 120 picture is shown at 40 x 30 in the HTML and named by position and index within
    // it, "i0-0".
    QVERIFY(html.contains(
        QStringLiteral("<img border=\"1\" width=\"40\" height=\"30\" src=\"mydata://i0-0.jpg\" />")));
    // 1 + 13 + 3 = 17 pictures: index 0 is position 0's, indices 1 to 13 are position 1's (so
    // index 13 is its number 12), and 14 to 16 are position 11's (index 16 is its number 2).
    QCOMPARE(resources.size(), 17);
    QCOMPARE(resources.at(13).first, QStringLiteral("mydata://i1-12.jpg"));
    QCOMPARE(resources.at(16).first, QStringLiteral("mydata://i11-2.jpg"));
}

void TestPdfListReport::outputName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // The .pdf suffix is added only when the chosen name has none; any existing suffix, in any
    // case, is kept as given.
    QTest::newRow("no suffix") << "list" << "list.pdf";
    QTest::newRow("upper-case suffix kept") << "list.PDF" << "list.PDF";
    QTest::newRow("other suffix kept") << "list.txt" << "list.txt";
}

void TestPdfListReport::outputName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    ListRun prompts(path(chosen));
    run(prompts);
    // The save dialog starts in the program's documents folder.
    QCOMPARE(prompts.folders, QStringList{ KnPaths::documentsFolder() });
    QVERIFY(prompts.folders.first().startsWith(m_home.path()));
    QCOMPARE(prompts.opened, QList<QUrl>{ QUrl::fromLocalFile(path(written)) });
    // Hidden files are listed too, so the written file must be the only file left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ written });
    // pdfinfo must read at least one page, so the file is a readable PDF.
    QVERIFY(pdfPages(path(written)) >= 1);
}

void TestPdfListReport::cancelsWriteNothing()
{
    // Page settings refused: the dialog is asked once, and the built document is still kept with
    // one row per grid row.
    ListRun settingsCancelled(path(QStringLiteral("list.pdf")), ReportPrompts::PrintVisible, false);
    run(settingsCancelled);
    QCOMPARE(settingsCancelled.asked(QStringLiteral("page settings: Margin")), 1);
    QVERIFY(m_report.document());
    QCOMPARE(m_report.document()->rows.size(), m_grid->rowCount());

    // Cancel during the build: no page settings, no file, and the document
    // left from the run before is gone.
    ListRun buildCancelled(path(QStringLiteral("list.pdf")));
    // The progress sink reports cancel before the build starts.
    buildCancelled.sink.canceled = true;
    run(buildCancelled);
    // A cancelled build asks no page settings, clears the document the previous run left, ends the
    // progress once, writes and opens nothing and shows no message.
    QCOMPARE(buildCancelled.asked(QStringLiteral("page settings")), 0);
    QVERIFY(!m_report.document());
    QCOMPARE(buildCancelled.sink.ended, 1);
    QVERIFY(QDir(m_dir->path()).isEmpty());
    QVERIFY(buildCancelled.opened.isEmpty());
    QVERIFY(buildCancelled.messages.isEmpty());
}

void TestPdfListReport::failedWriteKeepsOldFileAndOpensNothing()
{
    // The parent folders do not exist, so the file can't be created: one error message and nothing
    // opened.
    ListRun unwritable(path(QStringLiteral("missing/folder/list.pdf")));
    run(unwritable);
    QCOMPARE(unwritable.messages, QStringList{ QStringLiteral("Error / Can't create file!") });
    QVERIFY(unwritable.opened.isEmpty());

    // A stop while printing leaves the file that had the name as it was.
    const QString old = path(QStringLiteral("old.pdf"));
    // An older file under the chosen name, to check that a stopped print leaves its bytes
    // untouched.
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("older report");
    file.close();
    ListRun stopped(old);
    // Cancels as soon as the report's progress passes 50, so the stop falls during printing rather
    // than before it.
    stopped.sink.onValue = [&stopped](double value) {
        if (value > 50)
            stopped.sink.canceled = true;
    };
    run(stopped);
    // A stop while printing is silent: no message, nothing opened, the old bytes unchanged, and no
    // other file, hidden or not, left in the folder.
    QVERIFY(stopped.opened.isEmpty());
    QVERIFY(stopped.messages.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("older report"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{ QStringLiteral("old.pdf") });
}

void TestPdfListReport::pagesKeepEveryRow_data()
{
    QTest::addColumn<int>("rowCount");
    // tallEvery is the step between rows given long notes, starting at row 0; tallWords is how
    // many words those notes hold.
    QTest::addColumn<int>("tallEvery"); // 0: none
    QTest::addColumn<int>("tallWords");
    QTest::newRow("one-line rows") << 1500 << 0 << 0;
    QTest::newRow("some rows of many lines") << 400 << 7 << 300;
    QTest::newRow("some rows taller than a page") << 200 << 40 << 3000;
}

void TestPdfListReport::pagesKeepEveryRow()
{
    QFETCH(int, rowCount);
    QFETCH(int, tallEvery);
    QFETCH(int, tallWords);
    // Many pages: every row once and in order, the header on every page,
    // and the words of a row that runs over pages all there, in order.
    m_db.reset(new CDataFile(nullptr, nullptr, false));
    GridFixture::makeCollection(*m_db, rowCount);
    QStringList words;
    for (int w = 0; w < tallWords; ++w)
        words << QStringLiteral("w%1").arg(w);
    // With 400 rows and a step of 7, rows 0, 7, ..., 399 get the notes: 58 rows.
    for (int i = 0; tallEvery > 0 && i < rowCount; i += tallEvery)
        m_db->doc.lines.at(i)->setStringValue(10, words.join(QLatin1Char(' ')),
                                              CDataFile::TypeText, QStringLiteral("notes"));
    m_db->genLocalData();
    GridFixture::fillGrid(*m_grid, *m_db, 22, false);
    // Shows columns 2, 10 (the notes) and 12 (the ident).
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->horizontalHeader()->setSectionHidden(c, c != 12 && c != 2 && c != 10);

    const QString name = path(QStringLiteral("long.pdf"));
    ListRun prompts(name);
    run(prompts);
    QVERIFY(QFile::exists(name));
    const int pages = pdfPages(name);
    QVERIFY(pages > 3);
    const QString text = pdfText(name);
    // The header is printed once per page, so IDENT occurs exactly as many times as there are
    // pages.
    QCOMPARE(text.count(QStringLiteral("IDENT")), pages);
    QStringList idents;
    for (int row = 0; row < rowCount; ++row)
        idents << m_grid->model()->index(row, 12).data().toString() + QLatin1Char('\n');
    QVERIFY(inOrder(text, idents));
    if (tallEvery > 0) {
        // Starts 200 characters before row 0's ident, row 0 being the first tall row, and turns
        // line breaks into spaces so words wrapped onto other lines stay searchable.
        QString firstTall = text.mid(text.indexOf(idents.first()) - 200);
        firstTall.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStringList sample;
        // Every 97th word with a trailing space, so "w1 " can't match inside "w10": with 300 words
        // the sample is w0, w97, w194 and w291.
        for (int w = 0; w < tallWords; w += 97)
            sample << words.at(w) + QLatin1Char(' ');
        QVERIFY2(inOrder(firstTall, sample), qPrintable(firstTall.left(3000)));
        // Pages end between lines: no line is cut in two, shown on both pages.
        QHash<QString, int> seen;
        // Whole-token counts: a line cut at a page's foot and shown again on the next page would
        // count a word twice.
        for (const QString &token :
             text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            ++seen[token];
        // Ceiling division counts the tall rows: 200 rows every 40 gives 5 (rows 0, 40, 80, 120,
        // 160).
        const int tallRows = (rowCount + tallEvery - 1) / tallEvery;
        for (const QString &word : qAsConst(words))
            QVERIFY2(seen.value(word) == tallRows,
                     qPrintable(QStringLiteral("%1 shown %2 times").arg(word).arg(seen.value(word))));
    }
}

namespace {

// A table of the grid's shape: Title, Country, Year, Rating and a picture
// column, each row with a thumbnail; titles as given (HTML as a cell holds).
ListReport::Table sampleTable(const QStringList &titles)
{
    ListReport::Table table;
    // "Land & Leute" gives three tokens in the PDF text, so its column must be wide enough to keep
    // each word whole on every page.
    table.headerTexts = QStringList{ QStringLiteral("Title"), QStringLiteral("Land & Leute"),
                                     QStringLiteral("Year"), QStringLiteral("Rating"),
                                     QStringLiteral("Pic") };
    // Header cells are made with an empty second argument, and the header row is built from them.
    for (const QString &text : qAsConst(table.headerTexts))
        table.headerCells << ListReport::cellHtml(text, QString());
    table.header = ListReport::headerRow(table.headerCells);
    // Column 4 is the picture column; its cell text is empty and its picture comes from the
    // thumbnail source by row position.
    table.thumbColumn = 4;
    for (int r = 0; r < titles.size(); ++r) {
        ListReport::Table::Row row;
        row.position = r;
        row.cells = QStringList{ titles.at(r), QStringLiteral("Deutschland"),
                                 QStringLiteral("1903"), QStringLiteral("4.5"), QString() };
        table.rows.append(row);
    }
    return table;
}

QList<QImage> sampleThumbnail(int)
{
    // Returns the same single 160 x 120 picture whatever the position.
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return { image };
}

// How often each white-space separated word occurs in text.
QHash<QString, int> wordCounts(const QString &text)
{
    QHash<QString, int> seen;
    for (const QString &token :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ++seen[token];
    return seen;
}

} // namespace

bool TestPdfListReport::printInto(const ListReport::Table &table, const QString &name,
                                  ProgressSink *progress)
{
    // A PDF printer with 0.3-inch margins except a 1-inch bottom margin; printTable's result,
    // false on a stop, is passed back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(0.3, 0.3, 0.3, 1.0), QPageLayout::Inch);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(name);
    return ListReport::printTable(table, sampleThumbnail, printer, progress, 0, 100);
}

void TestPdfListReport::tallFormattedRowKeepsLinesAndColumns_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("wrap"); // %1: the lines joined
    // Four ways of breaking the tall title into lines; %1 in wrap takes the joined lines.
    QTest::newRow("lines broken by <br>") << QStringLiteral("<br>") << QStringLiteral("%1");
    QTest::newRow("bold lines broken by <br />")
        << QStringLiteral("<br />") << QStringLiteral("<b>%1</b>");
    QTest::newRow("paragraphs") << QStringLiteral("</p><p>") << QStringLiteral("<p>%1</p>");
    QTest::newRow("plain lines") << QStringLiteral("\n") << QStringLiteral("%1");
}

void TestPdfListReport::tallFormattedRowKeepsLinesAndColumns()
{
    QFETCH(QString, separator);
    QFETCH(QString, wrap);
    // A title of 150 lines, taller than a page, among short rows: every
    // line once (none cut at a page's foot and shown again on the next),
    // and the other columns as wide as their headers' words on every page.
    QStringList lines;
    // Zero-padded to four digits so no label is a substring of another: an unpadded "L1" would
    // match inside "L10" in inOrder.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
    QStringList titles;
    for (int r = 0; r < 40; ++r)
        titles << QStringLiteral("Title%1").arg(r);
    // Row 3 of 40 gets the 150-line title; the others stay one line.
    titles[3] = wrap.arg(lines.join(separator));
    const ListReport::Table table = sampleTable(titles);
    const QString name = path(QStringLiteral("tall.pdf"));
    QVERIFY(printInto(table, name));
    const int pages = pdfPages(name);
    QVERIFY(pages >= 3);
    const QString text = pdfText(name);
    const QHash<QString, int> seen = wordCounts(text);
    // Every line exactly once: none lost and none repeated across a page break.
    for (const QString &line : qAsConst(lines))
        QVERIFY2(seen.value(line) == 1,
                 qPrintable(QStringLiteral("%1 shown %2 times").arg(line).arg(seen.value(line))));
    QVERIFY(inOrder(text, lines));
    // Each header word must be whole on every page, so the short columns are not narrowed by the
    // tall one.
    for (const QString &word : { QStringLiteral("Year"), QStringLiteral("Land"),
                                 QStringLiteral("Leute"), QStringLiteral("Rating"),
                                 QStringLiteral("Pic"), QStringLiteral("Title") })
        QVERIFY2(seen.value(word) == pages,
                 qPrintable(QStringLiteral("%1 whole on %2 of %3 pages")
                                .arg(word).arg(seen.value(word)).arg(pages)));
    // The year and country cells appear once per row: 40 each.
    QCOMPARE(seen.value(QStringLiteral("1903")), titles.size());
    QCOMPARE(seen.value(QStringLiteral("Deutschland")), titles.size());
}

void TestPdfListReport::cutCell_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("lineChars");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("cut");
    const QString mark = ListReport::cutMark();
    // "abc <b>def</b>" is 14 characters counting tags, exactly 14 x 1, so it is returned unchanged
    // with no mark.
    QTest::newRow("fits") << QStringLiteral("abc <b>def</b>") << 14 << 1
                          << QStringLiteral("abc <b>def</b>");
    // A budget of 4 x 2 = 8 keeps "abcdefgh" and appends the mark.
    QTest::newRow("plain text cut") << QStringLiteral("abcdefghij") << 4 << 2
                                    << QStringLiteral("abcdefgh") + mark;
    // Each line break ends its line: "ab\n" fills line one, "cd\n" line two, so "ef" is dropped.
    QTest::newRow("a line break takes its line")
        << QStringLiteral("ab\ncd\nef") << 4 << 2 << QStringLiteral("ab\ncd\n") + mark;
    QTest::newRow("<br> takes its line")
        << QStringLiteral("ab<br>cd<BR/>ef") << 4 << 2 << QStringLiteral("ab<br>cd") + mark;
    // Tags count their full length: 2 + 3 + 2 + 4 + 1 = 12 = 6 x 2 keeps "ab<b>cd</b>e".
    QTest::newRow("a tag costs its length")
        << QStringLiteral("ab<b>cd</b>ef") << 6 << 2 << QStringLiteral("ab<b>cd</b>e") + mark;
    // The 24-character span tag plus "ab" uses 26 of 30, leaving "cdef"; the tag is never split.
    QTest::newRow("never inside a tag")
        << QStringLiteral("ab<span style=\"color:red\">cdefgh</span>") << 30 << 1
        << QStringLiteral("ab<span style=\"color:red\">cdef") + mark;
    // Each character reference counts as one: a, &amp;, b and &#9734; fill the budget of 4.
    QTest::newRow("a character reference is one character")
        << QStringLiteral("a&amp;b&#9734;cd") << 2 << 2 << QStringLiteral("a&amp;b&#9734;") + mark;
    // With a budget of 2 the cut comes after the whole first emoji, never between its two UTF-16
    // units.
    QTest::newRow("never between surrogates")
        << QStringLiteral("a\U0001F600\U0001F600") << 2 << 1 << QStringLiteral("a\U0001F600") + mark;
}

void TestPdfListReport::cutCell()
{
    QFETCH(QString, html);
    QFETCH(int, lineChars);
    QFETCH(int, lines);
    QFETCH(QString, cut);
    // cutCell takes the characters per line and the number of lines and returns the cut text with
    // the mark appended, or the text unchanged when it fits.
    QCOMPARE(ListReport::cutCell(html, lineChars, lines), cut);
}

void TestPdfListReport::hugeCellsAreCutWithMark_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("bytes");
    QTest::newRow("formatted, 100 KB") << QStringLiteral("<b>word</b> <i>more</i> ") << 100000;
    QTest::newRow("formatted, 1 MB") << QStringLiteral("<b>word</b> <i>more</i> ") << 1000000;
    QTest::newRow("plain, 1 MB") << QStringLiteral("word more ") << 1000000;
    QTest::newRow("line breaks, 1 MB") << QStringLiteral("word<br>") << 1000000;
}

void TestPdfListReport::hugeCellsAreCutWithMark()
{
    QFETCH(QString, piece);
    QFETCH(int, bytes);
    // Two huge cells among short rows: each cut with its mark before it is
    // laid out (laying out all of it takes ever longer), the rows after
    // them all there.
    QString huge = QStringLiteral("FIRSTWORD ");
    // Repeats the piece until the text reaches the given size; LASTWORD comes after all of it, so
    // it lies past any cut.
    while (huge.size() < bytes)
        huge += piece;
    huge += QStringLiteral(" LASTWORD");
    QStringList titles;
    for (int r = 0; r < 10; ++r)
        titles << (r == 2 || r == 5 ? huge : QStringLiteral("Title%1").arg(r));
    const QString name = path(QStringLiteral("huge.pdf"));
    QVERIFY(printInto(sampleTable(titles), name));
    const QString text = pdfText(name);
    // Both huge cells start with FIRSTWORD, none keeps LASTWORD, each shows the mark once, and
    // Title9 after them is still printed.
    QCOMPARE(text.count(QStringLiteral("FIRSTWORD")), 2);
    QCOMPARE(text.count(QStringLiteral("LASTWORD")), 0);
    // Trimmed so only the mark's visible text is searched for in the extracted text.
    QCOMPARE(text.count(ListReport::cutMark().trimmed()), 2);
    QVERIFY(text.contains(QStringLiteral("Title9")));
}

void TestPdfListReport::cancelStopsInsideALongRow()
{
    // One row over several pages: Cancel pressed while it prints ends the
    // printing at the next page, not after the row.
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
    // One row whose 400 lines run over several pages.
    const ListReport::Table table = sampleTable({ lines.join(QStringLiteral("<br>")) });
    const QString whole = path(QStringLiteral("whole.pdf"));
    // Printed once uncancelled to show that the full row takes at least three pages.
    QVERIFY(printInto(table, whole));
    QVERIFY(pdfPages(whole) >= 3);

    ScriptedProgress progress;
    // Cancel is set before printing starts; printTable returns false and the file holds a single
    // page, not the whole row.
    progress.canceled = true;
    const QString stopped = path(QStringLiteral("stopped.pdf"));
    QVERIFY(!printInto(table, stopped, &progress));
    QCOMPARE(pdfPages(stopped), 1);
}

// QTEST_MAIN supplies main with an application object; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPdfListReport)
#include "tst_pdflistreport.moc"
