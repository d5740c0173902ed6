// The full report: the chosen items' preview pages gathered into one
// self-printing HTML file through the hidden report page.

#include "cdatagrid.h"
#include "citempreview.h"
#include "cprogressdialog.h"
#include "filehelpers.h"
#include "fullreport.h"
#include "previewfixture.h"
#include "recordgridmodel.h"
#include "reportprogressbox.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "webtestmain.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

namespace {

// The viewport tag of a page, as the template writes it (up to its end).
const QString kViewport = QStringLiteral(
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0; maximum-scale=4.0;\"");
// The page break that separates two gathered pages, so a report of n pages holds n - 1 of them.
const QString kSeparator
    = QStringLiteral("</div><div style=\"page-break-before:always; \"></div>");

// Records what the desktop is asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // The URLs, in the order they were opened.
    QList<QUrl> urls;

public slots:
    // Registered in initTestCase as the handler for the file scheme, so QDesktopServices::openUrl
    // lands here instead of starting a browser.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestFullReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void gathersChosenItems_data();
    void gathersChosenItems();
    void everyPageGetsPrintScriptAndPageStyle();
    void savedFileCases_data();
    void savedFileCases();
    void cancelWhileRenderingEndsRun();
    void largeReportStillWritten();
    void replacingAnExistingFile_data();
    void replacingAnExistingFile();
    void savedFilePrintsItself();
    void printingSelectedItems();
    void progressDecimalsFollowTheItemCount();

private:
    // Runs the report and waits for the finisher; the written text or "".
    QString runReport(bool expectFinisher = true);
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // One fixture serves the whole test case. Its records are added once, in initTestCase.
    PreviewFixture m_f;
    // A fresh temporary folder for each test, removed along with its contents when it is replaced
    // or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    CDataGrid *m_grid = nullptr;
    CItemPreview *m_preview = nullptr;
    std::unique_ptr<FullReport> m_report;
    OpenedUrls m_opened;
    std::unique_ptr<ScriptedReportPrompts> m_prompts;
    // Points into the prompts object, so init must take it again after every recreation.
    ScriptedProgress *m_progress = nullptr;
    // filter matches substrings, so "save:" counts every save question whatever its title.
    int asked(const QString &question) const { return m_prompts->questions.filter(question).size(); }
    // The files of the private temporary folder, which a run leaves as it
    // found them.
    static QStringList temporaryFiles()
    {
        return QDir(getTmpPath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // The snapshot taken in init, which each run must leave unchanged.
    QStringList m_temporaryBefore;
};

void TestFullReport::initTestCase()
{
    QVERIFY(m_f.open());
    // Four records, Coin0 to Coin3. Their titles are the markers the tests search for in the
    // output.
    for (int i = 0; i < 4; ++i) {
        DF::slinedata *record = m_f.addRecord();
        m_f.setString(record, QStringLiteral("title"), QStringLiteral("Coin%1").arg(i));
    }
    m_f.setLayouts({ PreviewFixture::layout(QStringLiteral("Main"),
                                            { QStringLiteral("title"), QStringLiteral("notes") }) });
    m_f.db->doc.curLayout = 0;
    // Local data is regenerated after the layout and the current layout are changed.
    m_f.db->genLocalData();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

void TestFullReport::cleanupTestCase()
{
    // Unset before the handler object is destroyed, so no open request reaches it afterwards.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestFullReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_opened.urls.clear();
    m_prompts = std::make_unique<ScriptedReportPrompts>();
    // The default answer to the save question. Tests that need another name replace it.
    m_prompts->saveAnswers = QStringList{ path(QStringLiteral("report.html")) };
    // Opening is forwarded to QDesktopServices so that it reaches the registered OpenedUrls
    // handler.
    m_prompts->onOpen = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    m_progress = &m_prompts->sink;
    m_grid = new CDataGrid(m_f.settings.get(), QStringLiteral("CListWidget"), nullptr);
    m_grid->gridModel()->setDataFile(m_f.db.get());
    m_grid->gridModel()->setColumns(m_f.db->columns);
    // Rows of the model hold record indices. This order shows records 0 to 3 top to bottom.
    m_grid->gridModel()->setRows({ 0, 1, 2, 3 });
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_preview = new CItemPreview(m_f.db.get(), m_f.settings.get());
    // Applies the template so the preview can render pages.
    m_preview->OnTemplateChange();
    m_report = std::make_unique<FullReport>();
    m_report->setPrompts(m_prompts.get(), nullptr);
    // Taken after the setup above, so only the report run is held to leaving the temporary folder
    // as found.
    m_temporaryBefore = temporaryFiles();
}

void TestFullReport::cleanup()
{
    // The report is destroyed first because it holds a pointer to the prompts freed on the next
    // line.
    m_report.reset();
    m_prompts.reset();
    delete m_preview;
    delete m_grid;
}

QString TestFullReport::runReport(bool expectFinisher)
{
    // The finisher's count before this run. The wait below looks for it to grow by at least one.
    const int endedBefore = m_progress->ended;
    m_report->OnGenFullPDFReport(m_grid, m_f.db.get(), m_preview);
    if (expectFinisher)
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(m_progress->ended > endedBefore,
                                     TestSupport::eventWait(30000));
        }();
    // No opened URL means nothing was written, which gives the empty result.
    if (m_opened.urls.isEmpty())
        return QString();
    // Reads the file opened last, so a second run returns its own output.
    QFile file(m_opened.urls.last().toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestFullReport::gathersChosenItems_data()
{
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("selected");
    // The answer to the print choice question. It is -1 in rows that select nothing, where no
    // question is asked.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("one item") << QList<int>{ 2 } << QList<int>() << -1
                              << QStringList{ QStringLiteral("Coin2") };
    QTest::newRow("three items")
        << QList<int>{ 0, 1, 2 } << QList<int>() << -1
        << QStringList{ QStringLiteral("Coin0"), QStringLiteral("Coin1"), QStringLiteral("Coin2") };
    // Shown order 3, 0, 1, 2 with records 2, 0 and 3 selected gives the on-screen order Coin3,
    // Coin0, Coin2.
    QTest::newRow("Selected: on-screen order")
        << QList<int>{ 3, 0, 1, 2 } << QList<int>{ 2, 0, 3 } << 0
        << QStringList{ QStringLiteral("Coin3"), QStringLiteral("Coin0"), QStringLiteral("Coin2") };
}

void TestFullReport::gathersChosenItems()
{
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, selected);
    QFETCH(int, choice);
    QFETCH(QStringList, titles);
    m_grid->gridModel()->setRows(shown.toVector());
    // Row order by the model; selection by rows of records.
    for (int record : selected)
        m_grid->selectionModel()->select(
            m_grid->model()->index(m_grid->gridModel()->rows().indexOf(record), 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_prompts->printChoices = { choice };
    const QString text = runReport();
    // The choice is asked only when something is selected.
    QCOMPARE(asked(QStringLiteral("print choice")), selected.isEmpty() ? 0 : 1);
    QCOMPARE(m_opened.urls.size(), 1);
    QCOMPARE(text.count(kSeparator), titles.size() - 1);
    QCOMPARE(text.count(kViewport), 1);
    // The single viewport tag comes after the last separator. With one page, lastIndexOf gives -1,
    // which also passes.
    QVERIFY(text.lastIndexOf(kSeparator) < text.indexOf(kViewport));
    int at = -1;
    for (const QString &title : titles) {
        // Each title must appear after the previous one, giving the gathered order.
        const int found = text.indexOf(title);
        QVERIFY2(found > at, qPrintable(title));
        at = found;
    }
    // Each of the four titles appears if and only if it was expected.
    for (int record = 0; record < 4; ++record) {
        const QString title = QStringLiteral("Coin%1").arg(record);
        QCOMPARE(text.count(title) > 0, titles.contains(title));
    }
}

void TestFullReport::everyPageGetsPrintScriptAndPageStyle()
{
    m_grid->gridModel()->setRows({ 0, 1, 2 });
    const QString text = runReport();
    QFile file(m_opened.urls.value(0).toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file starts without a UTF-8 byte order mark.
    QVERIFY(!file.readAll().startsWith("\xEF\xBB\xBF"));
    const int bodies = text.count(QStringLiteral("<body"));
    QCOMPARE(bodies, 3);
    // Each of the three pages keeps its body tag with the delayed print call.
    QCOMPARE(text.count(QStringLiteral(
                 "<body onload=\" setTimeout( function() { window.print(); }, 300);\" ")),
             bodies);
    QCOMPARE(text.count(QStringLiteral("</head>")), 3);
    // Each page's head closes with the zero-margin page style, three in all.
    QCOMPARE(text.count(QStringLiteral(
                 "<style type=\"text/css\">@page {margin: 0mm;}</style></head>")),
             3);
}

void TestFullReport::savedFileCases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("error");
    // written is the expected file name in the folder, or empty when nothing may be written. error
    // is the single expected message.
    QTest::newRow("name with suffix") << "out.html" << "out.html" << "";
    QTest::newRow("name without suffix gets .html") << "out" << "out.html" << "";
    QTest::newRow("other suffix kept") << "out.htm" << "out.htm" << "";
    QTest::newRow("folder that cannot be written")
        << "missing/out.html" << "" << "Error / Can't create file!";
    QTest::newRow("save question cancelled") << "" << "" << "";
}

void TestFullReport::savedFileCases()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, error);
    // An empty name stands for the null answer, which is the scripted cancel.
    m_prompts->saveAnswers = QStringList{ name.isEmpty() ? QString() : path(name) };
    runReport();
    QCOMPARE(m_prompts->questions, QStringList{ QStringLiteral("save: Save file | *.html") });
    // The progress ends once, even when the save is cancelled or fails.
    QCOMPARE(m_progress->ended, 1);
    QCOMPARE(m_prompts->messages, error.isEmpty() ? QStringList() : QStringList{ error });
    if (written.isEmpty()) {
        QVERIFY(m_opened.urls.isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    } else {
        // Exactly the written name is opened. A name without a suffix gets ".html" added.
        QCOMPARE(m_opened.urls, QList<QUrl>{ QUrl::fromLocalFile(path(written)) });
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{ written });
    }
    QCOMPARE(temporaryFiles(), m_temporaryBefore);
    // A second report asks for a name again.
    m_prompts->saveAnswers = QStringList{ path(QStringLiteral("second.html")) };
    runReport();
    QCOMPARE(asked(QStringLiteral("save:")), 2);
    QVERIFY(QFile::exists(path(QStringLiteral("second.html"))));
}

void TestFullReport::cancelWhileRenderingEndsRun()
{
    // The sink reports a cancel before the run starts.
    m_progress->canceled = true;
    runReport(false);
    // The ended count is checked without waiting, so the cancelled run must have ended the
    // progress by the time the call returns.
    QCOMPARE(m_progress->ended, 1);
    // Gives late callbacks time to ask or open if the run kept going.
    QTest::qWait(300);
    QCOMPARE(asked(QStringLiteral("save:")), 0);
    QVERIFY(m_opened.urls.isEmpty());
    QCOMPARE(temporaryFiles(), m_temporaryBefore);
    // The next run goes through.
    m_progress->canceled = false;
    runReport();
    QCOMPARE(asked(QStringLiteral("save:")), 1);
    QCOMPARE(m_opened.urls.size(), 1);
}

void TestFullReport::largeReportStillWritten()
{
    // More than 2 MB of pages, which the hidden page cannot be handed, with
    // letters of two and four bytes in UTF-8 (a pair of surrogates).
    const QString letters = QStringLiteral("ab\u00e9\U0001D11E");
    const QString notes = letters.repeated(240 * 1024);
    for (int i = 0; i < 3; ++i)
        m_f.setString(m_f.db->doc.lines.at(i), QStringLiteral("notes"), notes);
    m_grid->gridModel()->setRows({ 0, 1, 2 });
    const QString text = runReport();
    // The notes are cleared before any assertion, because the fixture is shared with the tests
    // that follow.
    for (int i = 0; i < 3; ++i)
        m_f.setString(m_f.db->doc.lines.at(i), QStringLiteral("notes"), QString());
    QCOMPARE(m_opened.urls.size(), 1);
    QVERIFY(text.toUtf8().size() > 2 * 1024 * 1024);
    QCOMPARE(text.count(kSeparator), 2);
    // Every repetition of every record survives whole.
    QCOMPARE(text.count(letters), 3 * 240 * 1024);
    // No replacement character means no surrogate pair was split at a chunk boundary.
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    QCOMPARE(text.count(kViewport), 1);
    QCOMPARE(m_progress->ended, 1);
    QCOMPARE(temporaryFiles(), m_temporaryBefore);
}

void TestFullReport::replacingAnExistingFile_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("file") << false;
    QTest::newRow("link to a file") << true;
}

void TestFullReport::replacingAnExistingFile()
{
    // The chosen name holds a file of restricted permissions, or a link to
    // one: the report replaces what the name leads to and keeps both.
    QFETCH(bool, throughLink);
    const QString old = path(QStringLiteral("old.html"));
    const QString chosen = throughLink ? path(QStringLiteral("link.html")) : old;
    {
        // The scope closes the file before its permissions are changed.
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old report");
    }
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Read and write for the owner only, which the report must keep.
    QVERIFY(QFile::setPermissions(old, owner));
    if (throughLink)
        QVERIFY(QFile::link(old, chosen));
    m_prompts->saveAnswers = QStringList{ chosen };
    const QString text = runReport();
    QVERIFY(text.contains(QStringLiteral("Coin0")));
    QCOMPARE(m_prompts->messages, QStringList());
    // A link stays a link; the report does not replace it with a file.
    QCOMPARE(QFileInfo(chosen).isSymLink(), throughLink);
    QFile file(old);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content written through the name ends up in the old file itself.
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
    QCOMPARE(QFileInfo(old).permissions() & (QFileDevice::ReadUser | QFileDevice::WriteUser
                                             | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Only the old file, plus the link when there is one: no temporary leftovers beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
             throughLink ? 2 : 1);
    QCOMPARE(temporaryFiles(), m_temporaryBefore);
}

void TestFullReport::savedFilePrintsItself()
{
    // The pages forbid their own scripts; the print script must still run
    // when the browser opens the file.
    m_grid->gridModel()->setRows({ 0, 1 });
    runReport();
    QCOMPARE(m_opened.urls.size(), 1);
    QWebEnginePage page;
    QSignalSpy printed(&page, &QWebEnginePage::printRequested);
    page.load(m_opened.urls.first());
    // The || also accepts a print request counted before wait began.
    QVERIFY(printed.wait(TestSupport::eventWait(15000)) || printed.count() > 0);
}

void TestFullReport::printingSelectedItems()
{
    // Nothing selected: nothing written or opened.
    m_report->printSelectedItems(m_grid, m_f.db.get(), m_preview);
    QTest::qWait(200);
    QVERIFY(m_opened.urls.isEmpty());
    // No progress is even started.
    QCOMPARE(m_progress->ended, 0);

    m_grid->gridModel()->setRows({ 3, 0, 1, 2 });
    // These are model rows: rows 2, 0 and 3 hold records 1, 3 and 2. That gives Coin3, Coin1,
    // Coin2, with Coin0 (row 1) left out.
    for (int row : { 2, 0, 3 })
        m_grid->selectionModel()->select(m_grid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList files;
    for (int run = 0; run < 2; ++run) {
        m_report->printSelectedItems(m_grid, m_f.db.get(), m_preview);
        // Waits for this run's file to be opened.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), run + 1, TestSupport::eventWait(30000));
        files << m_opened.urls.last().toLocalFile();
    }
    // No question; a new file in the private temporary folder each time.
    QVERIFY(m_prompts->questions.isEmpty());
    QVERIFY(files.at(0) != files.at(1));
    for (const QString &file : qAsConst(files))
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(getTmpPath()).absoluteFilePath());
    QFile file(files.at(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Three pages give two separators.
    QCOMPARE(text.count(kSeparator), 2);
    const int coin3 = text.indexOf(QStringLiteral("Coin3"));
    const int coin1 = text.indexOf(QStringLiteral("Coin1"));
    const int coin2 = text.indexOf(QStringLiteral("Coin2"));
    QVERIFY(coin3 >= 0 && coin3 < coin1 && coin1 < coin2);
    QVERIFY(!text.contains(QStringLiteral("Coin0")));
    QVERIFY(text.contains(QStringLiteral("window.print()")));
}

void TestFullReport::progressDecimalsFollowTheItemCount()
{
    // The real progress box: four items take whole percents ("97%", not
    // "97.0%").
    struct BoxPrompts : ScriptedReportPrompts
    {
        // Replaces the scripted sink with the real progress box, so the texts of the real dialog's
        // bar can be watched.
        explicit BoxPrompts(CAppSettings *settings) : box(settings) { }
        ReportProgressBox box;
        ProgressSink *progress(QWidget *) override { return &box; }
    };
    BoxPrompts prompts(m_f.settings.get());
    prompts.saveAnswers = QStringList{ path(QStringLiteral("report.html")) };
    m_report->setPrompts(&prompts, nullptr);
    QStringList shown;
    QTimer watch;
    // A zero interval samples the bar on every pass of the event loop and collects each distinct
    // text once.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        CProgressDialog *dialog = prompts.box.dialog();
        const QProgressBar *bar = dialog ? dialog->findChild<QProgressBar *>() : nullptr;
        if (bar && bar->isVisible() && !shown.contains(bar->text()))
            shown << bar->text();
    });
    watch.start();
    // Called directly, because runReport waits on m_progress, which this box does not update.
    m_report->OnGenFullPDFReport(m_grid, m_f.db.get(), m_preview);
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.opened.isEmpty(), 30000);
    watch.stop();
    // The report lives until cleanup, so its prompts pointer is switched back before the local
    // prompts go out of scope.
    m_report->setPrompts(m_prompts.get(), nullptr);
    QVERIFY(!shown.isEmpty());
    for (const QString &text : qAsConst(shown))
        QVERIFY2(!text.contains(QLatin1Char('.')), qPrintable(shown.join(QLatin1Char('|'))));
}

KN_WEB_TEST_MAIN(TestFullReport)
#include "tst_fullreport.moc"
