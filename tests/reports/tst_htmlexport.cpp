// The HTML export of the grid: the index page, the item pages, the files it
// writes into the chosen folder, and what record text may do in them.

#include "cappsettings.h"
#include "cdatagrid.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfolderpaths.h"
#include "exportlock.h"
#include "htmlexport.h"
#include "knpaths.h"
#include "logcapture.h"
#include "pagescript.h"
#include "recordgridmodel.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "stagedfolder.h"
#include "statictranslate.h"
#include "testsupport.h"
#include "viewfixtures.h"
#include "webtestmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <memory>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

using TestSupport::filesUnder;

// Every file under folder with its bytes.
QMap<QString, QByteArray> contentsUnder(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : filesUnder(folder)) {
        QFile file(QDir(folder).filePath(name));
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return contents;
}

// Copies the files under from into to.
bool copyFolder(const QString &from, const QString &to)
{
    for (const QString &name : filesUnder(from)) {
        const QString target = QDir(to).filePath(name);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())
            || !QFile::copy(QDir(from).filePath(name), target))
            return false;
    }
    return true;
}

bool inOrder(const QString &text, const QStringList &parts)
{
    int at = -1;
    for (const QString &part : parts) {
        const int found = text.indexOf(part, at + 1);
        if (found <= at)
            return false;
        at = found;
    }
    return true;
}

// File systems that refuse a call the export uses.
enum class Refused { Nothing, Exchange, Links };

StagedFolder::Calls refusing(Refused refused)
{
    StagedFolder::Calls calls;
    const auto refuse = [](const QByteArray &, const QByteArray &) {
        errno = EINVAL;
        return false;
    };
    if (refused == Refused::Exchange)
        calls.exchange = refuse;
    if (refused == Refused::Links)
        calls.link = [](int, int, const QByteArray &) {
            errno = EPERM;
            return false;
        };
    return calls;
}

// A child run of this test binary, started afresh (a process with threads
// is never forked): it builds the fixture as init() does and exports it
// into a folder of the parent's, killed at a point or to its end as
// another instance of the program would.
namespace ExportChild {
const char folder[] = "KN_TEST_EXPORT_FOLDER";
// A step of putting it in place, -1: while pages are written, -2: not
// killed, or afterRemoving().
const char killAt[] = "KN_TEST_EXPORT_KILL_AT";
const char refused[] = "KN_TEST_EXPORT_REFUSED";
const char rows[] = "KN_TEST_EXPORT_ROWS"; // the first rows of the grid to export
// The parent's home: its record of stages and its locks.
const char home[] = "KN_TEST_EXPORT_HOME";
const char said[] = "kn-export-child: "; // how the child's own lines begin

bool isChild()
{
    return qEnvironmentVariableIsSet(folder);
}

void say(const QString &line)
{
    std::printf("\n%s%s\n", said, qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void killHere(int point)
{
    say(QStringLiteral("killed at %1").arg(point));
    ::raise(SIGKILL);
    ::_exit(3);
}

// The kill point once entries entries of the replaced copy went, after the
// export returned.
constexpr int afterRemoving(int entries)
{
    return -3 - entries;
}

} // namespace ExportChild

} // namespace

class TestHtmlExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsTaken_data();
    void rowsTaken();
    void indexCellsAndColumns();
    void thumbnailsKeptApart();
    void exportTwiceReplaces();
    void unwritableIndexWritesNoPage();
    void cancelRemovesOnlyWhatTheRunMade();
    void itemPageValues_data();
    void itemPageValues();
    void storedLayoutResources_data();
    void storedLayoutResources();
    void recordTextAddsNoMarkup();
    void killedExportLeavesOneExportWhole_data();
    void killedExportLeavesOneExportWhole();
    void foldersTheExportDidNotMakeStay_data();
    void foldersTheExportDidNotMakeStay();
    void reExportKeepsPicturesInTheExport_data();
    void reExportKeepsPicturesInTheExport();
    void folderKeepsOwnerAndMode();
    void boxServedWhileFilesArePutInPlace_data();
    void boxServedWhileFilesArePutInPlace();
    void folderQuestionTranslated();
    void folderHoldingOtherFoldersKeepsThem();
    void anotherInstanceLeavesTheExportWhole_data();
    void anotherInstanceLeavesTheExportWhole();
    void exportLeavesTheUmaskAlone();
    void killedWhileRemovingTheReplacedCopy_data();
    void killedWhileRemovingTheReplacedCopy();
    void exportBeginsWhileLeftStageIsRemoved_data();
    void exportBeginsWhileLeftStageIsRemoved();
    void reExportWhileTheReplacedCopyIsRemoved_data();
    void reExportWhileTheReplacedCopyIsRemoved();
    void recordLinkLeavesItsFileAlone_data();
    void recordLinkLeavesItsFileAlone();
    void replacedCopySwappedRemovesNothingElse_data();
    void replacedCopySwappedRemovesNothingElse();
    void filesPutIntoTheReplacedCopyStay_data();
    void filesPutIntoTheReplacedCopyStay();
    void anotherExportWritesWhileTheQuestionIsUp();
    void twoExportsClaimTheFolderOnce();
    void anotherUsersLocksStopNoExport_data();
    void anotherUsersLocksStopNoExport();
    void exportLocksLieInTheUsersDataFolder();
    void exportLocksTakenOnlyAsTheUsersOwn_data();
    void exportLocksTakenOnlyAsTheUsersOwn();
    void userFilesNamedInAnyBytesStay_data();
    void userFilesNamedInAnyBytesStay();
    void pagesInTheBrowser();

private:
    // prompts: in place of m_prompts.
    bool run(bool isSelected = false, const QVector<int> &itemRows = {},
             ScriptedReportPrompts *prompts = nullptr);
    QString out(const QString &name = QString()) const
    {
        const QString folder = m_outPath.isEmpty() ? m_out->path() : m_outPath;
        return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
    }

    // The fixture's first rows exported into folder by a child process
    // (ExportChild), with the calls refused as refused: killed at killAt (a
    // step of putting it in place, -1: while pages are written, or
    // ExportChild::afterRemoving()), or with -2 to its end and the removal
    // of the copy it replaced, what its export said going to *said and
    // all it printed to *output, the child killed after wallMs on a quiet
    // machine. Returns why the child did not end as asked, empty when it
    // did.
    QString childExport(const QString &folder, int killAt, Refused refused = Refused::Nothing,
                        int rows = 12, QString *said = nullptr, QString *output = nullptr,
                        int wallMs = 15000);
    [[noreturn]] void exportAsChild();
    // Exports into the folder "export" of the shared folder; no message.
    void exportIntoShared(const QString &shared);

    TestSupport::KnHome m_home;
    StagedFolder::Calls m_calls;
    std::function<void(StagedFolder::Step)> m_onStep;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<ViewFixtures::Db> m_db;
    std::unique_ptr<QTemporaryDir> m_outParent;
    std::unique_ptr<QTemporaryDir> m_out;
    QString m_outPath; // in place of m_out, a folder in m_outParent
    CDataGrid *m_grid = nullptr;
    ScriptedReportPrompts m_prompts;
    QString m_template;
};

void TestHtmlExport::initTestCase()
{
    // A child keeps its stages in the parent's record and takes the
    // parent's locks, as another run of the same user's program does.
    if (qEnvironmentVariableIsSet(ExportChild::home))
        qputenv("KN_HOME", qgetenv(ExportChild::home));
    m_settings = std::make_unique<CAppSettings>();
}

void TestHtmlExport::init()
{
    const QString dbFolder = m_home.filePath(QStringLiteral("db"));
    QDir().mkpath(dbFolder + QStringLiteral("/Coins/cache"));
    CStorageSettings storeSettings;
    storeSettings.setDocFolder(dbFolder + QStringLiteral("/Coins/"));
    storeSettings.setCacheFolder(dbFolder + QStringLiteral("/Coins/cache/"));
    storeSettings.previewImages = 20;
    m_store = std::make_unique<CStorage>(nullptr, storeSettings);
    m_db = std::make_unique<ViewFixtures::Db>(QVector<ViewFixtures::Field>{
        { CDataFile::TypeString, QStringLiteral("title") },
        { CDataFile::TypeIcon, QStringLiteral("thumb") },
        { CDataFile::TypeRating, QStringLiteral("rating") },
        { CDataFile::TypeString, QStringLiteral("code") },
        { CDataFile::TypeImageList, QStringLiteral("images") },
    });
    m_db->db.storage = m_store.get();
    m_db->db.setCFilePath(dbFolder);
    m_db->db.setCFileName(QStringLiteral("Coins.skn"));
    m_db->db.doc.docName = QStringLiteral("Coins");
    QVector<int> rows;
    for (int i = 0; i < 12; ++i) {
        CDataFile::slinedata *r = m_db->add();
        r->id = i + 1;
        m_db->setText(r, QStringLiteral("title"), QStringLiteral("Coin%1").arg(i));
        m_db->setText(r, QStringLiteral("code"), QStringLiteral("C-%1").arg(i));
        rows << i;
    }
    m_db->db.doc.lines.reindex();
    m_db->db.genLocalData();
    m_grid = new CDataGrid(m_settings.get(), QStringLiteral("CListWidget"), nullptr);
    m_grid->gridModel()->setDataFile(&m_db->db);
    m_grid->gridModel()->setColumns(m_db->db.columns);
    m_grid->gridModel()->setRows(rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->horizontalHeader()->setSectionHidden(4, true); // the pictures column
    // The export folder in a folder of its own: what is made beside it goes
    // with it.
    m_outParent = std::make_unique<QTemporaryDir>();
    m_out = std::make_unique<QTemporaryDir>(m_outParent->filePath(QStringLiteral("export-XXXXXX")));
    m_outPath.clear();
    m_prompts = ScriptedReportPrompts();
    m_calls = StagedFolder::Calls();
    m_onStep = nullptr;
    m_template = QStringLiteral("<html><head></head><body><h2>%%%VARtitle,1%%%</h2>"
                                "%%%VARcode,0%%%: %%%VARcode,1%%%</body></html>");
    if (ExportChild::isChild())
        exportAsChild();
}

void TestHtmlExport::cleanup()
{
    delete m_grid;
    m_grid = nullptr;
    m_out.reset();
    m_outParent.reset();
    m_db.reset();
    m_store.reset();
}

bool TestHtmlExport::run(bool isSelected, const QVector<int> &itemRows,
                         ScriptedReportPrompts *prompts)
{
    if (!prompts)
        prompts = &m_prompts;
    if (prompts->folderAnswers.isEmpty())
        prompts->folderAnswers = QStringList{ out() };
    HtmlExportRun::Context context;
    context.grid = m_grid;
    context.db = &m_db->db;
    context.settings = m_settings.get();
    context.storage = m_store.get();
    context.prompts = prompts;
    context.templateText = m_template;
    context.isSelected = isSelected;
    context.itemRows = itemRows;
    context.fileCalls = m_calls;
    context.onCommitStep = m_onStep;
    return HtmlExportRun::run(context);
}

void TestHtmlExport::exportAsChild()
{
    const int killAt = qEnvironmentVariableIntValue(ExportChild::killAt);
    m_calls = refusing(Refused(qEnvironmentVariableIntValue(ExportChild::refused)));
    QVector<int> rows;
    for (int row = 0; row < qEnvironmentVariableIntValue(ExportChild::rows); ++row)
        rows << row;
    m_grid->gridModel()->setRows(rows);
    m_prompts.folderAnswers = QStringList{ qEnvironmentVariable(ExportChild::folder) };
    if (killAt == -1) {
        m_prompts.sink.onValue = [](double value) {
            if (value > 50)
                ExportChild::killHere(-1);
        };
    }
    m_onStep = [killAt](StagedFolder::Step step) {
        if (int(step) == killAt)
            ExportChild::killHere(killAt);
    };
    if (killAt <= ExportChild::afterRemoving(0)) {
        StagedFolder::setRemovalHook([killAt](const QString &, int removed) {
            if (ExportChild::afterRemoving(removed) == killAt)
                ExportChild::killHere(killAt);
        });
    }
    const bool written = run();
    // The replaced copy goes (or the kill comes while it goes) before the
    // child says how its export ended.
    StagedFolder::waitForRemovals();
    ExportChild::say(written ? QStringLiteral("written")
                             : QStringLiteral("failed: ")
                                 + m_prompts.messages.join(QLatin1String(" | ")));
    ::_exit(0);
}

QString TestHtmlExport::childExport(const QString &folder, int killAt, Refused refused, int rows,
                                    QString *said, QString *printed, int wallMs)
{
    // No removal of this process under way while the child runs: it would
    // take a copy being removed here for one a kill left, and remove it too.
    StagedFolder::waitForRemovals();
    // What the child leaves in its temporary folders (a kill leaves them)
    // goes with this one.
    QTemporaryDir scratch;
    TestSupport::ChildStart start;
    start.environment.insert(QLatin1String(ExportChild::folder), folder);
    start.environment.insert(QLatin1String(ExportChild::killAt), QString::number(killAt));
    start.environment.insert(QLatin1String(ExportChild::refused), QString::number(int(refused)));
    start.environment.insert(QLatin1String(ExportChild::rows), QString::number(rows));
    start.environment.insert(QLatin1String(ExportChild::home), m_home.path());
    start.environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    start.wallMs = wallMs;
    const TestSupport::ChildOutcome child = TestSupport::runCaseAfresh(start);
    const QString &output = child.output;
    if (printed)
        *printed = output;
    const QRegularExpression line(QLatin1Char('^') + QLatin1String(ExportChild::said)
                                      + QStringLiteral("(.*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    const QString told = match.hasMatch() ? match.captured(1) : QString();
    if (said)
        *said = told;
    // Its verdict is what it said of its export, or the kill where it was
    // asked to die: the child ends the process itself, never passing a case.
    bool asked;
    if (killAt == -2) {
        asked = !child.timedOut && child.exitStatus == QProcess::NormalExit && child.exitCode == 0
            && !told.isEmpty() && !told.startsWith(QLatin1String("killed"));
    } else {
        asked = child.killed() && told == QStringLiteral("killed at %1").arg(killAt);
    }
    return asked ? QString()
                 : QStringLiteral("the child exporting %1: ").arg(child.ending) + output;
}

void TestHtmlExport::rowsTaken_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("isSelected");
    QTest::addColumn<QStringList>("codes"); // in the index, in order; empty: no index
    QTest::addColumn<int>("questions");

    QStringList all;
    for (const int row : { 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 })
        all << QStringLiteral("C-%1<").arg(row);
    QTest::newRow("no selection: every row on screen, no question")
        << QList<int>() << -2 << false << all << 0;
    QTest::newRow("Selected: those rows on screen")
        << QList<int>{ 3, 11 } << 0 << false << QStringList{ "C-11<", "C-3<" } << 1;
    QTest::newRow("item list: its rows in its order, no question")
        << QList<int>{ 5, 1 } << -2 << true << QStringList{ "C-5<", "C-1<" } << 0;
    QTest::newRow("question closed: only the folders")
        << QList<int>{ 3 } << -2 << false << QStringList() << 1;
}

void TestHtmlExport::rowsTaken()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, choice);
    QFETCH(bool, isSelected);
    QFETCH(QStringList, codes);
    QFETCH(int, questions);
    m_grid->verticalHeader()->moveSection(11, 0);
    for (const int row : selected)
        m_grid->selectionModel()->select(m_grid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_prompts.printChoices = { choice };
    run(isSelected, isSelected ? selected.toVector() : QVector<int>());
    QCOMPARE(m_prompts.questions.filter(QStringLiteral("print choice")).size(), questions);
    QCOMPARE(m_prompts.questions.first(), QStringLiteral("folder: Save folder"));
    if (codes.isEmpty()) {
        QCOMPARE(filesUnder(out()), QStringList());
        QVERIFY(QFileInfo(out(QStringLiteral("items/images"))).isDir());
        return;
    }
    const QString index = readText(out(QStringLiteral("index.html")));
    QVERIFY2(inOrder(index, codes), qPrintable(index));
    QCOMPARE(index.count(QStringLiteral("<tr>")), codes.size() + 1);
    const QStringList pages = QDir(out(QStringLiteral("items"))).entryList({ "item*.html" });
    QCOMPARE(pages.size(), codes.size());
}

void TestHtmlExport::indexCellsAndColumns()
{
    CDataFile::slinedata *first = m_db->db.doc.lines.at(0);
    m_db->setText(first, QStringLiteral("title"), QString());
    first->setRatingIntValue(2, 3, QStringLiteral("rating"));
    m_grid->gridModel()->recordsChanged();
    QHeaderView *header = m_grid->horizontalHeader();
    header->moveSection(header->visualIndex(3), 0); // code first
    header->setSectionHidden(1, true); // no thumbnail column
    run();
    const QString index = readText(out(QStringLiteral("index.html")));
    QVERIFY(inOrder(index, { "<th>Code</th>", "<th>Title</th>", "<th>Rating</th>" }));
    QVERIFY(!index.contains(QStringLiteral("Thumb")));
    QVERIFY(!index.contains(QStringLiteral("Images")));
    // The link wraps the first shown column; the empty title is "&nbsp;".
    QVERIFY2(index.contains(QStringLiteral(
                 "<tr><td><a href=\"items/item1.html\">C-0</a></td><td>&nbsp;</td>"
                 "<td>&#9734;&#9734;&#9734;</td></tr>")),
             qPrintable(index));
    QCOMPARE(QDir(out(QStringLiteral("items/images"))).entryList(QDir::Files),
             QStringList{ QStringLiteral("thumb-noimage.png") });
    QVERIFY(index.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC")));
    QVERIFY(index.contains(QStringLiteral("<title>Coins</title>")));
    QVERIFY(!readText(out(QStringLiteral("index.html"))).startsWith(QChar(0xFEFF)));

    // With the first column empty of cells the link goes into the next one.
    header->moveSection(header->visualIndex(0), 0);
    m_prompts = ScriptedReportPrompts();
    run();
    QVERIFY(readText(out(QStringLiteral("index.html")))
                .contains(QStringLiteral("<tr><td><a href=\"items/item1.html\">&nbsp;</a></td>")));
}

void TestHtmlExport::thumbnailsKeptApart()
{
    // Position 1 with twelve pictures, the last red; position 11 with two,
    // the last blue. Joined without a separator both are "thumb111.jpg".
    auto picture = [this](QColor colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        return idNameImg(m_store->addImage(&image, colour.name()).id, colour.name());
    };
    QList<idNameImg> many;
    for (int j = 0; j < 11; ++j)
        many << picture(Qt::gray);
    many << picture(Qt::red);
    const QList<idNameImg> two = { picture(Qt::gray), picture(Qt::blue) };
    m_store->loadThumbIcon(1, {}, 0, many, false, false, 0);
    m_store->loadThumbIcon(11, {}, 0, two, false, false, 0);
    run();
    const QString images = out(QStringLiteral("items/images/"));
    const QImage red(images + QStringLiteral("thumb1_11.jpg"));
    const QImage blue(images + QStringLiteral("thumb11_1.jpg"));
    QVERIFY(!red.isNull() && !blue.isNull());
    QVERIFY(qRed(red.pixel(20, 15)) > 200 && qBlue(red.pixel(20, 15)) < 60);
    QVERIFY(qBlue(blue.pixel(20, 15)) > 200 && qRed(blue.pixel(20, 15)) < 60);
    QCOMPARE(red.size(), QSize(80, 60));
    const QString index = readText(out(QStringLiteral("index.html")));
    // A record without thumbnails shows the no-image picture once.
    QVERIFY(index.contains(QStringLiteral(
        "<a href=\"items/item1.html\">Coin0</a></td><td><img src=\"items/images/"
        "thumb-noimage.png\" hspace=\"1\" vspace=\"1\" /></td>")));
    // Every picture the index names is there.
    QRegularExpression source(QStringLiteral("src=\"([^\"]+)\""));
    for (auto it = source.globalMatch(index); it.hasNext();)
        QVERIFY(QFileInfo::exists(out(it.next().captured(1))));
    QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    for (auto it = link.globalMatch(index); it.hasNext();)
        QVERIFY(QFileInfo::exists(out(it.next().captured(1))));
}

void TestHtmlExport::exportTwiceReplaces()
{
    QVERIFY(run());
    m_db->setText(m_db->db.doc.lines.at(0), QStringLiteral("title"), QStringLiteral("Renamed"));
    m_grid->gridModel()->recordsChanged();
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    QVERIFY(readText(out(QStringLiteral("index.html"))).contains(QStringLiteral("Renamed")));
    QVERIFY(readText(out(QStringLiteral("items/item1.html"))).contains(QStringLiteral("Renamed")));
}

void TestHtmlExport::unwritableIndexWritesNoPage()
{
    QVERIFY(QDir().mkpath(out(QStringLiteral("index.html"))));
    QVERIFY(!run());
    QCOMPARE(m_prompts.messages, QStringList{ QStringLiteral("Error / Can't create file!") });
    QCOMPARE(QDir(out(QStringLiteral("items"))).entryList({ "item*.html" }), QStringList());
}

void TestHtmlExport::cancelRemovesOnlyWhatTheRunMade()
{
    QVERIFY(QDir().mkpath(out(QStringLiteral("items"))));
    for (const QString &mine : { QStringLiteral("notes.txt"), QStringLiteral("items/mine.html") }) {
        QFile file(out(mine));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    // Cancel in the page phase.
    m_prompts.sink.onValue = [this](double value) {
        if (value > 30)
            m_prompts.sink.canceled = true;
    };
    QVERIFY(!run());
    QCOMPARE(filesUnder(out()),
             (QStringList{ QStringLiteral("items/mine.html"), QStringLiteral("notes.txt") }));
    QCOMPARE(m_prompts.sink.ended, 1);
}

void TestHtmlExport::itemPageValues_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("page");

    QTest::newRow("title mode") << "%%%VARtitle,0%%%" << "Title";
    QTest::newRow("value") << "%%%VARtitle,1%%%" << "Coin0";
    QTest::newRow("no such field: bare text") << "%%%VARnone,1%%%" << "VARnone,1";
    QTest::newRow("mode other than 0 or 1") << "%%%VARtitle,2%%%" << "VARtitle,2";
    QTest::newRow("Icon value keeps its text") << "%%%VARthumb,1%%%" << "VARthumb,1";
    QTest::newRow("Icon title") << "%%%VARthumb,0%%%" << "Thumb";
    QTest::newRow("rating") << "%%%VARrating,1%%%" << "***";
    QTest::newRow("tags, one beyond the list") << "%%%VARtags,1%%%" << "A; C; ";
    QTest::newRow("Image List title") << "%%%VARimages,0%%%" << "Images";
    QTest::newRow("Image List of other than 8 items") << "%%%VARimages,1,1,200%%%" << "";
    QTest::newRow("identifiers a and ab apart") << "%%%VARab,1%%%|%%%VARa,1%%%" << "AB|A";
    QTest::newRow("link in capitals")
        << "%%%VARnotes,1%%%"
        << "see <a href=\"FTP://host/x\">FTP://host/x</a> y<br />"
           "<a href=\"file:///tmp/doc%20one.pdf\">[doc one.pdf]</a> and "
           "<a href=\"http://end\">http://end</a>";
    QTest::newRow("text around links escaped")
        << "%%%VARplain,1%%%"
        << "&lt;b&gt; &amp; &#39;f&#39; &quot;h&quot;<br /><a href=\"http://h/a&amp;b\">"
           "http://h/a&amp;b</a> &lt;i&gt;";
}

void TestHtmlExport::itemPageValues()
{
    QFETCH(QString, piece);
    QFETCH(QString, page);
    ViewFixtures::Db db({
        { CDataFile::TypeString, QStringLiteral("title") },
        { CDataFile::TypeIcon, QStringLiteral("thumb") },
        { CDataFile::TypeRating, QStringLiteral("rating") },
        { CDataFile::TypeTags, QStringLiteral("tags"), { "A", "B", "C" } },
        { CDataFile::TypeImageList, QStringLiteral("images") },
        { CDataFile::TypeString, QStringLiteral("a") },
        { CDataFile::TypeString, QStringLiteral("ab") },
        { CDataFile::TypeText, QStringLiteral("notes") },
        { CDataFile::TypeText, QStringLiteral("plain") },
    });
    CDataFile::slinedata *r = db.add();
    db.setText(r, QStringLiteral("title"), QStringLiteral("Coin0"));
    db.setText(r, QStringLiteral("a"), QStringLiteral("A"));
    db.setText(r, QStringLiteral("ab"), QStringLiteral("AB"));
    db.setText(r, QStringLiteral("notes"),
               QStringLiteral("see FTP://host/x y\nfile:///tmp/doc%20one.pdf and http://end"));
    db.setText(r, QStringLiteral("plain"),
               QStringLiteral("<b> & 'f' \"h\"\nhttp://h/a&b <i>"));
    r->setRatingIntValue(2, 3, QStringLiteral("rating"));
    r->setListIntValue(3, { 0, 5, 2 }, QStringLiteral("tags"));
    QCOMPARE(HtmlExport::itemPage(piece, db.db, r, out(), nullptr), page);
}

void TestHtmlExport::storedLayoutResources_data()
{
    QTest::addColumn<QString>("layoutFile");
    QTest::addColumn<bool>("copied");
    QTest::newRow("stored layout") << "Blue.html" << true;
    QTest::newRow("built-in layout") << "default" << false;
    QTest::newRow("name leading out of the folder") << "../../x.html" << false;
}

void TestHtmlExport::storedLayoutResources()
{
    QFETCH(QString, layoutFile);
    QFETCH(bool, copied);
    const QString local = m_settings->getLocalDataPath();
    const QString layouts = DbFolderPaths::previewLayoutFolder(local);
    QVERIFY(QDir().mkpath(layouts + QStringLiteral("Blue")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(layouts + QStringLiteral("Blue/back.png")));
    // Something outside the export that a bad name would reach.
    QVERIFY(QDir().mkpath(out(QStringLiteral("../x"))));
    CDataFile::layoutType layout;
    layout.name = QStringLiteral("Main");
    layout.templateName = layoutFile;
    m_db->db.layouts.append(new CDataFile::layoutType(layout));
    m_db->db.doc.curLayout = 0;
    const QString absolute
        = QString::fromUtf8(QUrl::fromLocalFile(layouts).toEncoded(QUrl::FullyEncoded));
    m_template = QStringLiteral("<html><body background=\"") + absolute
        + QStringLiteral("Blue/back.png\">%%%VARtitle,1%%%</body></html>");
    QVERIFY(run());
    const QString page = readText(out(QStringLiteral("items/item1.html")));
    QCOMPARE(QFileInfo::exists(out(QStringLiteral("items/Blue/back.png"))), copied);
    QCOMPARE(page.contains(QStringLiteral("background=\"Blue/back.png\"")), copied);
    QVERIFY(QFileInfo(out(QStringLiteral("../x"))).isDir());
    qDeleteAll(m_db->db.layouts);
    m_db->db.layouts.clear();
}

void TestHtmlExport::recordTextAddsNoMarkup()
{
    CDataFile::slinedata *first = m_db->db.doc.lines.at(0);
    m_db->setText(first, QStringLiteral("title"),
                  QStringLiteral("<img src=x onerror=\"alert(1)\"><b>bold</b>"));
    m_db->setText(first, QStringLiteral("code"), QStringLiteral("<script>alert(2)</script>"));
    m_db->db.doc.docName = QStringLiteral("</title><script>alert(3)</script>");
    m_db->db.doc.docHeader[3].title = QStringLiteral("<script>alert(4)</script>");
    m_db->db.genLocalData();
    m_grid->gridModel()->setColumns(m_db->db.columns);
    m_grid->horizontalHeader()->setSectionHidden(4, true);
    m_template += QStringLiteral("%%%VARimages,1,1,200px;background:url(http://h/),200,,top,<br>%%%");
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const int picture = m_store->addImage(&image, QStringLiteral("pic")).id;
    first->setListIdNameImg(4, { idNameImg(picture, QStringLiteral("\"><script>alert(5)</script>")) },
                            QStringLiteral("images"));
    run();
    for (const QString &file : { QStringLiteral("index.html"), QStringLiteral("items/item1.html") }) {
        const QString text = readText(out(file));
        QVERIFY2(!text.contains(QStringLiteral("<script")), qPrintable(file + QLatin1Char('\n') + text));
        QVERIFY2(!text.contains(QStringLiteral("onerror=\"")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("url(")), qPrintable(text));
    }
    QVERIFY(readText(out(QStringLiteral("index.html"))).contains(QStringLiteral("<b>bold</b>")));
    QVERIFY(readText(out(QStringLiteral("items/item1.html")))
                .contains(QStringLiteral("max-width: 200px; max-height: 200px;")));
}

// The exported index and an item page in an offscreen web page: the
// record's hostile texts add no script element and no event attribute, and
// every picture the pages show loads (thumbnails, copied pictures, the
// stored layout's own picture).
void TestHtmlExport::pagesInTheBrowser()
{
    const QString local = m_settings->getLocalDataPath();
    const QString layouts = DbFolderPaths::previewLayoutFolder(local);
    QVERIFY(QDir().mkpath(layouts + QStringLiteral("Blue")));
    QImage back(8, 8, QImage::Format_RGB32);
    back.fill(Qt::green);
    QVERIFY(back.save(layouts + QStringLiteral("Blue/back.png")));
    CDataFile::layoutType layout;
    layout.name = QStringLiteral("Main");
    layout.templateName = QStringLiteral("Blue.html");
    m_db->db.layouts.append(new CDataFile::layoutType(layout));
    m_db->db.doc.curLayout = 0;
    const QString absolute
        = QString::fromUtf8(QUrl::fromLocalFile(layouts).toEncoded(QUrl::FullyEncoded));
    m_template = QStringLiteral("<html><head></head><body><img src=\"") + absolute
        + QStringLiteral("Blue/back.png\" /><h2>%%%VARtitle,1%%%</h2>%%%VARcode,1%%%"
                         "%%%VARimages,1,1,200px;background:url(http://h/),200,,top,<br>%%%"
                         "</body></html>");
    CDataFile::slinedata *first = m_db->db.doc.lines.at(0);
    m_db->setText(first, QStringLiteral("title"),
                  QStringLiteral("<img src=x onerror=\"alert(1)\">"));
    m_db->setText(first, QStringLiteral("code"), QStringLiteral("http://h/\"onmouseover=\"x"));
    m_db->db.doc.docName = QStringLiteral("</title><script>alert(3)</script>");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const idNameImg picture(m_store->addImage(&image, QStringLiteral("pic")).id,
                            QStringLiteral("\"><script>alert(5)</script>"));
    first->setListIdNameImg(4, { picture }, QStringLiteral("images"));
    m_store->loadThumbIcon(0, {}, 0, { picture }, false, false, 0);
    m_grid->gridModel()->recordsChanged();
    QVERIFY(run());

    for (const QString &file : { QStringLiteral("index.html"), QStringLiteral("items/item1.html") }) {
        QWebEnginePage page;
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(out(file)));
        QVERIFY(loaded.wait(TestSupport::eventWait(20000)) || loaded.count() > 0);
        const auto evaluate = [&page](const QString &script) {
            return TestSupport::evaluateInPage(&page, script, 42, 10000);
        };
        QCOMPARE(evaluate(QStringLiteral("document.querySelectorAll('script').length")).toInt(),
                 0);
        QCOMPARE(evaluate(QStringLiteral(
                              "Array.from(document.querySelectorAll('*')).filter(e => "
                              "Array.from(e.attributes).some(a => a.name.startsWith('on')))"
                              ".length"))
                     .toInt(),
                 0);
        // The sanitized cell's picture lost its address; every other one loads.
        QVERIFY(evaluate(QStringLiteral("document.images.length")).toInt() > 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(QStringLiteral("Array.from(document.images).filter(i => "
                                    "i.getAttribute('src')).every(i => i.complete && "
                                    "i.naturalWidth > 0)"))
                .toBool(),
            TestSupport::eventWait(10000));
        QVERIFY(!evaluate(QStringLiteral("document.documentElement.outerHTML"))
                     .toString()
                     .contains(QStringLiteral("url(")));
    }
    qDeleteAll(m_db->db.layouts);
    m_db->db.layouts.clear();
}

namespace {

// What is beside folder with its name after a dot (stages and folders
// moved aside) once the removals handed over so far have ended.
QStringList besideFolder(const QString &folder)
{
    StagedFolder::waitForRemovals();
    return QDir(QFileInfo(folder).absolutePath())
        .entryList({ QLatin1Char('.') + QFileInfo(folder).fileName() + QLatin1Char('*') },
                   QDir::AllEntries | QDir::Hidden | QDir::System);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

} // namespace

void TestHtmlExport::killedExportLeavesOneExportWhole_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("killAt"); // a commit step, -1: while pages are written, -2: no kill
    QTest::addColumn<QString>("left"); // "earlier", "new" or "none" at the name
    QTest::addColumn<QString>("then"); // what runs next

    using Step = StagedFolder::Step;
    const struct
    {
        const char *name;
        int step;
        const char *left;
    } points[] = {
        { "writing pages", -1, "earlier" },
        { "carried over", int(Step::CarriedOver), "earlier" },
        { "synced", int(Step::Synced), "earlier" },
        { "moved aside", int(Step::MovedAside), "none" },
        { "swapped", int(Step::Swapped), "new" },
        { "done", int(Step::Done), "new" },
        { "not killed", -2, "new" },
    };
    const struct
    {
        const char *name;
        Refused refused;
    } systems[] = {
        { "", Refused::Nothing },
        { ", no exchange", Refused::Exchange },
        { ", no hard links", Refused::Links },
    };
    for (const auto &system : systems) {
        for (const auto &point : points) {
            // Only a file system without an exchange moves the folder aside.
            if (point.step == int(Step::MovedAside) && system.refused != Refused::Exchange)
                continue;
            QStringList thens{ QStringLiteral("same folder") };
            // Nothing at the name: the folder question makes the folder
            // again for the user to choose it.
            if (point.step == int(Step::MovedAside))
                thens << QStringLiteral("same folder made again");
            if (point.step == int(Step::Synced) || point.step == int(Step::MovedAside)
                || point.step == int(Step::Swapped))
                thens << QStringLiteral("another folder") << QStringLiteral("start");
            for (const QString &then : qAsConst(thens)) {
                QTest::newRow(qPrintable(QString::fromLatin1(point.name)
                                         + QString::fromLatin1(system.name) + QStringLiteral(", then ")
                                         + then))
                    << int(system.refused) << point.step << QString::fromLatin1(point.left) << then;
            }
        }
    }
}

void TestHtmlExport::killedExportLeavesOneExportWhole()
{
    QFETCH(int, refused);
    QFETCH(int, killAt);
    QFETCH(QString, left);
    QFETCH(QString, then);
    // An earlier export of twelve items beside the user's own files, then
    // a second one of ten items killed at a point: the folder holds the
    // earlier export or the new one, each whole with the user's files, or
    // (between the two renames where folders cannot be exchanged) nothing
    // until the next run puts the earlier one back.
    QVERIFY(writeFile(out(QStringLiteral("notes.txt")), "mine"));
    QVERIFY(writeFile(out(QStringLiteral("todo.txt")), "mine"));
    QVERIFY(writeFile(out(QStringLiteral("items/mine.html")), "mine"));
    for (CDataFile::slinedata *record : m_db->db.doc.lines)
        m_db->setText(record, QStringLiteral("title"), QStringLiteral("Earlier"));
    QVERIFY(run());
    const QMap<QString, QByteArray> earlier = contentsUnder(out());
    // The new export is that of the fixture's first ten rows, here and in
    // the child.
    for (int i = 0; i < m_db->db.doc.lines.size(); ++i)
        m_db->setText(m_db->db.doc.lines.at(i), QStringLiteral("title"),
                      QStringLiteral("Coin%1").arg(i));
    m_grid->gridModel()->setRows({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });

    // The new export as it is when whole: made on a copy of the folder.
    QTemporaryDir copy;
    QVERIFY(copyFolder(out(), copy.path()));
    m_prompts = ScriptedReportPrompts();
    m_prompts.folderAnswers = QStringList{ copy.path() };
    QVERIFY(run());
    const QMap<QString, QByteArray> renewed = contentsUnder(copy.path());
    QVERIFY(renewed != earlier);
    QCOMPARE(renewed.value(QStringLiteral("items/mine.html")), QByteArray("mine"));
    QCOMPARE(renewed.value(QStringLiteral("notes.txt")), QByteArray("mine"));
    QCOMPARE(renewed.value(QStringLiteral("todo.txt")), QByteArray("mine"));
    QVERIFY(renewed.contains(QStringLiteral("items/item12.html")));

    const auto stageLocks = [] {
        return QDir(ExportLock::folder()).entryList({ QStringLiteral("stage-*") }, QDir::Files);
    };
    const QStringList locksBefore = stageLocks();
    const QString why = childExport(out(), killAt, Refused(refused), 10);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    if (left == QLatin1String("none"))
        QVERIFY(!QFileInfo::exists(out()));
    else
        QCOMPARE(contentsUnder(out()), left == QLatin1String("new") ? renewed : earlier);

    m_calls = StagedFolder::Calls();
    m_onStep = nullptr;
    m_prompts = ScriptedReportPrompts();
    if (then.startsWith(QLatin1String("same folder"))) {
        if (then == QLatin1String("same folder made again"))
            QVERIFY(QDir().mkdir(out()));
        QVERIFY(run());
        QCOMPARE(contentsUnder(out()), renewed);
    } else {
        if (then == QLatin1String("another folder")) {
            QTemporaryDir other;
            m_prompts.folderAnswers = QStringList{ other.path() };
            QVERIFY(run());
        } else {
            HtmlExportRun::removeLeftStagesLater(m_settings.get());
            QThreadPool::globalInstance()->waitForDone();
        }
        QCOMPARE(contentsUnder(out()), left == QLatin1String("new") ? renewed : earlier);
    }
    QCOMPARE(besideFolder(out()), QStringList());
    // The locks that the kill left go with the folders they stood for once
    // the folder is looked at again.
    if (then != QLatin1String("another folder"))
        QCOMPARE(stageLocks(), locksBefore);
}

// Folders named like the export's stages that the export did not make, or
// that hold a file it did not write, stay as they are, and links are not
// followed into the folders they point to.
void TestHtmlExport::foldersTheExportDidNotMakeStay_data()
{
    QTest::addColumn<QStringList>("folders"); // made under out()/.., "@" for out()'s name
    QTest::addColumn<QStringList>("links"); // to a folder outside, same notation
    QTest::addColumn<bool>("leftStage"); // a stage left by a kill, with a file put in

    QTest::newRow("beside the folder")
        << QStringList{ "/.@.export-mine" } << QStringList{ "/.@.export-link" } << false;
    QTest::newRow("inside the folder")
        << QStringList{ "/@/.export-keep" } << QStringList{ "/@/.export-link" } << false;
    QTest::newRow("a stage left by a kill holding a file of the user's")
        << QStringList() << QStringList() << true;
}

void TestHtmlExport::foldersTheExportDidNotMakeStay()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    QFETCH(bool, leftStage);
    QVERIFY(run());
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath(QStringLiteral("precious.txt")), "precious"));
    const QString name = QFileInfo(out()).fileName();
    const QString parent = QFileInfo(out()).absolutePath();
    const auto place = [&](QString path) { return parent + path.replace(QLatin1Char('@'), name); };
    QStringList mine;
    for (const QString &folder : folders) {
        QVERIFY(writeFile(place(folder) + QStringLiteral("/mine.txt"), "mine"));
        mine << place(folder) + QStringLiteral("/mine.txt");
    }
    for (const QString &link : links)
        QVERIFY(QFile::link(outside.path(), place(link)));
    if (leftStage) {
        const QString why = childExport(out(), int(StagedFolder::Step::Synced));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QStringList stages = besideFolder(out());
        QCOMPARE(stages.size(), 1);
        mine << parent + QLatin1Char('/') + stages.first() + QStringLiteral("/items/mine.txt");
        QVERIFY(writeFile(mine.last(), "mine"));
    }
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    for (const QString &file : qAsConst(mine))
        QCOMPARE(readText(file), QStringLiteral("mine"));
    QCOMPARE(readText(outside.filePath(QStringLiteral("precious.txt"))),
             QStringLiteral("precious"));
    for (const QString &link : links)
        QVERIFY(QFileInfo(place(link)).isSymLink());
}

// Exporting again into an earlier export: the pictures there are not
// copied again, and one the user changed in the export stays as changed.
void TestHtmlExport::reExportKeepsPicturesInTheExport_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("userFolder"); // a folder of the user's: files placed one by one

    QTest::newRow("folder swapped whole") << int(Refused::Nothing) << false;
    QTest::newRow("files placed one by one") << int(Refused::Nothing) << true;
    QTest::newRow("no hard links") << int(Refused::Links) << false;
}

void TestHtmlExport::reExportKeepsPicturesInTheExport()
{
    QFETCH(int, refused);
    QFETCH(bool, userFolder);
    if (userFolder)
        QVERIFY(writeFile(out(QStringLiteral("photos/mine.jpg")), "mine"));
    m_template += QStringLiteral("%%%VARimages,1,1,200,200,,top,<br>%%%");
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const int picture = m_store->addImage(&image, QStringLiteral("pic")).id;
    const QString file = QFileInfo(m_store->getNamebyID(picture)).fileName();
    for (const int position : { 0, 1 })
        m_db->db.doc.lines.at(position)->setListIdNameImg(
            4, { idNameImg(picture, QStringLiteral("pic")) }, QStringLiteral("images"));
    QVERIFY(run());
    const QString copied = out(QStringLiteral("items/images/") + file);
    QVERIFY(QFileInfo(copied).size() > 0);
    QVERIFY(writeFile(copied, "changed by the user"));

    m_calls = refusing(Refused(refused));
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    QCOMPARE(readText(copied), QStringLiteral("changed by the user"));
    QVERIFY(readText(out(QStringLiteral("items/item2.html")))
                .contains(QStringLiteral("src=\"images/") + file));
    QCOMPARE(besideFolder(out()), QStringList());
}

// A folder of another owner (when the test may make one) and with modes of
// its own keeps them when the new export takes its place.
void TestHtmlExport::folderKeepsOwnerAndMode()
{
    QVERIFY(run());
    const QByteArray top = QFile::encodeName(out());
    const QByteArray items = QFile::encodeName(out(QStringLiteral("items")));
    QCOMPARE(::chmod(top.constData(), 0751), 0);
    QCOMPARE(::chmod(items.constData(), 0705), 0);
    // Only the superuser can give a folder away.
    const bool giveAway = ::geteuid() == 0;
    if (giveAway) {
        QCOMPARE(::chown(top.constData(), 65534, 65534), 0);
        QCOMPARE(::chown(items.constData(), 65534, 65534), 0);
    }
    struct stat before;
    QCOMPARE(::lstat(top.constData(), &before), 0);
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    for (const QByteArray &folder : { top, items }) {
        struct stat after;
        QCOMPARE(::lstat(folder.constData(), &after), 0);
        QCOMPARE(after.st_mode & 07777, folder == top ? 0751u : 0705u);
        if (giveAway) {
            QCOMPARE(after.st_uid, uid_t(65534));
            QCOMPARE(after.st_gid, gid_t(65534));
        }
    }
    // The new export is in place: swapped, not left beside.
    QVERIFY(readText(out(QStringLiteral("index.html"))).contains(QStringLiteral("C-11")));
    QCOMPARE(besideFolder(out()), QStringList());
}

// While the stage is made, and while the files are synced, put in place and
// removed (on finishing and on Cancel), the GUI thread goes on serving
// events: a timer fires during each of those steps, so the progress box
// repaints and answers.
void TestHtmlExport::boxServedWhileFilesArePutInPlace_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("cancelAt"); // the step Cancel comes in, -1: while pages are written
    QTest::addColumn<QList<int>>("steps");

    using Step = StagedFolder::Step;
    QTest::newRow("finishing") << int(Refused::Nothing) << false << -1
                               << QList<int> { int(Step::Made), int(Step::CarriedOver),
                                               int(Step::Synced), int(Step::Swapped),
                                               int(Step::Done) };
    QTest::newRow("finishing without an exchange")
        << int(Refused::Exchange) << false << -1
        << QList<int> { int(Step::Made),       int(Step::CarriedOver), int(Step::Synced),
                        int(Step::MovedAside), int(Step::Swapped),     int(Step::Done) };
    QTest::newRow("cancel") << int(Refused::Nothing) << true << -1
                            << QList<int> { int(Step::Made), int(Step::Discarding) };
    // Cancel while the files are carried over and synced still counts:
    // nothing at the target changes.
    for (const Refused refused : { Refused::Nothing, Refused::Exchange, Refused::Links }) {
        const char *names[] = { "cancel while synced", "cancel while synced, no exchange",
                                "cancel while synced, one by one" };
        QTest::newRow(names[int(refused)])
            << int(refused) << true << int(Step::CarriedOver)
            << QList<int> { int(Step::Made), int(Step::CarriedOver), int(Step::Discarding) };
    }
}

void TestHtmlExport::boxServedWhileFilesArePutInPlace()
{
    QFETCH(int, refused);
    QFETCH(bool, cancel);
    QFETCH(int, cancelAt);
    QFETCH(QList<int>, steps);
    QVERIFY(run());
    // Changed since, so that a later export shows in it.
    QVERIFY(TestSupport::writeFile(out(QStringLiteral("index.html")), "earlier"));
    QSemaphore ticked;
    std::atomic<bool> armed{ false };
    std::atomic<bool> cancelNow{ false };
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (cancelNow)
            m_prompts.sink.canceled = true;
        if (armed.exchange(false))
            ticked.release();
    });
    ticker.start();
    QList<int> served;
    bool frozen = false;
    const auto tick = [&] {
        armed = true;
        // A generous bound: it ends the wait only when the GUI thread is
        // held by the step itself.
        return ticked.tryAcquire(1, 30000);
    };
    m_onStep = [&](StagedFolder::Step step) {
        if (frozen)
            return;
        if (int(step) == cancelAt) {
            cancelNow = true;
            // The second tick comes after the event pass that saw Cancel.
            if (!tick() || !tick()) {
                frozen = true;
                return;
            }
        }
        if (tick())
            served << int(step);
        else
            frozen = true;
    };
    if (cancel && cancelAt < 0) {
        m_prompts.sink.onValue = [this](double value) {
            if (value > 30)
                m_prompts.sink.canceled = true;
        };
    }
    m_calls = refusing(Refused(refused));
    m_prompts.folderAnswers.clear();
    QCOMPARE(run(), !cancel);
    QVERIFY(!frozen);
    QCOMPARE(served, steps);
    QCOMPARE(readText(out(QStringLiteral("index.html"))) == QStringLiteral("earlier"), cancel);
    QCOMPARE(besideFolder(out()), QStringList());
    QCOMPARE(QDir(out()).entryList({ QStringLiteral(".export-*") },
                                   QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

// A folder that holds more than an export (here a folder of the user's own)
// is not swapped whole: the new files take their places one by one after
// the one sync, and the user's folder and the earlier pages not written
// again stay.
void TestHtmlExport::folderHoldingOtherFoldersKeepsThem()
{
    QVERIFY(QDir().mkpath(out(QStringLiteral("photos"))));
    QFile mine(out(QStringLiteral("photos/mine.jpg")));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    QVERIFY(QDir().mkpath(out(QStringLiteral("items"))));
    QFile stale(out(QStringLiteral("items/item99.html")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("earlier");
    stale.close();
    QVERIFY(run());
    QCOMPARE(readText(out(QStringLiteral("photos/mine.jpg"))), QStringLiteral("mine"));
    QCOMPARE(readText(out(QStringLiteral("items/item99.html"))), QStringLiteral("earlier"));
    QVERIFY(readText(out(QStringLiteral("items/item1.html"))).contains(QStringLiteral("Coin0")));
    QVERIFY(readText(out(QStringLiteral("index.html"))).contains(QStringLiteral("C-11")));
    QCOMPARE(QDir(out()).entryList({ QStringLiteral(".export-*") },
                                   QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// A kill while the replaced copy is being removed, after the export ended:
// the copy left half removed beside the export is still known as the
// export's own, and the next start or export removes it and says so.
void TestHtmlExport::killedWhileRemovingTheReplacedCopy_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("folder"); // the export folder's name, empty: the fixture's
    QTest::addColumn<bool>("earlierRecord"); // the record as the earlier form wrote it
    for (const QString &then : { QStringLiteral("start"), QStringLiteral("same folder"),
                                 QStringLiteral("another folder") }) {
        QTest::newRow(qPrintable(QStringLiteral("then ") + then))
            << int(Refused::Nothing) << then << QString() << false;
        QTest::newRow(qPrintable(QStringLiteral("no exchange, then ") + then))
            << int(Refused::Exchange) << then << QString() << false;
    }
    // The record of stages holds any name a folder may have.
    const QString odd = QStringLiteral("line\nend\ttab 100%25 \\ export");
    QTest::newRow("a folder named with a line end and a tab, then start")
        << int(Refused::Nothing) << QStringLiteral("start") << odd << false;
    QTest::newRow("a folder named with a line end and a tab, then same folder")
        << int(Refused::Nothing) << QStringLiteral("same folder") << odd << false;
    QTest::newRow("the record in the earlier form, then start")
        << int(Refused::Nothing) << QStringLiteral("start") << QString() << true;
}

namespace {

// The record of stages rewritten as the earlier form wrote it: no first
// line, and one line per stage, "pid\ttarget\tstage" in UTF-8.
bool recordInEarlierForm(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray earlier;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            earlier += fields.at(0) + '\t' + QByteArray::fromPercentEncoding(fields.at(1)) + '\t'
                + QByteArray::fromPercentEncoding(fields.at(2)) + '\n';
    }
    file.close();
    return !earlier.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(earlier) == earlier.size();
}

} // namespace

void TestHtmlExport::killedWhileRemovingTheReplacedCopy()
{
    QFETCH(int, refused);
    QFETCH(QString, then);
    QFETCH(QString, folder);
    QFETCH(bool, earlierRecord);
    if (!folder.isEmpty()) {
        m_outPath = m_outParent->filePath(folder);
        QVERIFY(QDir().mkpath(m_outPath));
    }
    QVERIFY(writeFile(out(QStringLiteral("notes.txt")), "mine"));
    QVERIFY(run());
    QCOMPARE(besideFolder(out()), QStringList());
    // The child exports the same items again: the earlier export is the
    // copy it replaces, and the child is killed after four of its entries
    // went.
    const QString why = childExport(out(), ExportChild::afterRemoving(4), Refused(refused));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(besideFolder(out()).size(), 1);
    if (earlierRecord)
        QVERIFY(recordInEarlierForm(HtmlExportRun::stageRecord(m_settings.get())));
    const QMap<QString, QByteArray> renewed = contentsUnder(out());
    QCOMPARE(renewed.value(QStringLiteral("notes.txt")), QByteArray("mine"));
    QVERIFY(renewed.contains(QStringLiteral("items/item12.html")));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("removed.*\\.export-.*left by an "
                                                           "export that did not end")));
    m_prompts = ScriptedReportPrompts();
    if (then == QLatin1String("start")) {
        HtmlExportRun::removeLeftStagesLater(m_settings.get());
        QThreadPool::globalInstance()->waitForDone();
    } else {
        QTemporaryDir other;
        if (then == QLatin1String("another folder"))
            m_prompts.folderAnswers = QStringList { other.path() };
        QVERIFY(run());
        StagedFolder::waitForRemovals();
    }
    QCOMPARE(besideFolder(out()), QStringList());
    QCOMPARE(contentsUnder(out()), renewed);
    // Nothing is left to the start after.
    QVERIFY(!QFileInfo::exists(HtmlExportRun::stageRecord(m_settings.get())));
}

// The clean-up of a stage a kill left runs while an export begins: the
// export does not wait for the removal. The removal is held at its first
// entry until the export has returned (or, when the export waits for it,
// for half a minute).
void TestHtmlExport::exportBeginsWhileLeftStageIsRemoved_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("into the same folder") << true;
    QTest::newRow("into another folder") << false;
}

void TestHtmlExport::exportBeginsWhileLeftStageIsRemoved()
{
    QFETCH(bool, sameFolder);
    QVERIFY(run());
    const QString why = childExport(out(), int(StagedFolder::Step::Synced));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QStringList left = besideFolder(out());
    QCOMPARE(left.size(), 1);
    const QString stage = QFileInfo(out()).absolutePath() + QLatin1Char('/') + left.first();

    QSemaphore entered;
    QSemaphore released;
    std::atomic<bool> held { false };
    std::atomic<bool> waitedFor { false };
    StagedFolder::setRemovalHook([&](const QString &folder, int) {
        if (folder != stage || held.exchange(true))
            return;
        entered.release();
        if (!released.tryAcquire(1, 30000))
            waitedFor = true;
    });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("removed.*\\.export-.*left by an "
                                                           "export that did not end")));
    // The start's clean-up.
    HtmlExportRun::removeLeftStagesLater(m_settings.get());
    const bool removing = entered.tryAcquire(1, 30000);
    QTemporaryDir other;
    m_prompts = ScriptedReportPrompts();
    m_prompts.folderAnswers = QStringList { sameFolder ? out() : other.path() };
    const bool exported = run();
    released.release();
    QThreadPool::globalInstance()->waitForDone();
    StagedFolder::waitForRemovals();
    StagedFolder::setRemovalHook(nullptr);
    QVERIFY(removing);
    QVERIFY(exported);
    QVERIFY2(!waitedFor, "the export waited for the removal of the left stage");
    QCOMPARE(besideFolder(out()), QStringList());
    QVERIFY(readText(QDir(sameFolder ? out() : other.path()).filePath(QStringLiteral("index.html")))
                .contains(QStringLiteral("C-11")));
}

// Exporting into the folder again at once, while the copy that the first
// export replaced is still being removed: that copy is no export in
// progress and no earlier folder to put back. Both exports end whole and
// the replaced copies go. The removal is held at its first entry until the
// second export has returned (or, when the export waits for it, for half a
// minute).
void TestHtmlExport::reExportWhileTheReplacedCopyIsRemoved_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("emptied"); // the folder emptied between the two exports

    QTest::newRow("at once") << int(Refused::Nothing) << false;
    QTest::newRow("at once, no exchange") << int(Refused::Exchange) << false;
    QTest::newRow("into the folder emptied meanwhile") << int(Refused::Nothing) << true;
    QTest::newRow("into the folder emptied meanwhile, no exchange")
        << int(Refused::Exchange) << true;
}

void TestHtmlExport::reExportWhileTheReplacedCopyIsRemoved()
{
    QFETCH(int, refused);
    QFETCH(bool, emptied);
    QVERIFY(writeFile(out(QStringLiteral("notes.txt")), "mine"));
    QVERIFY(run());
    QCOMPARE(besideFolder(out()), QStringList());

    QSemaphore entered;
    QSemaphore released;
    std::atomic<bool> held { false };
    std::atomic<bool> waitedFor { false };
    QString copy;
    StagedFolder::setRemovalHook([&](const QString &folder, int) {
        if (held.exchange(true))
            return;
        copy = folder;
        entered.release();
        if (!released.tryAcquire(1, 30000))
            waitedFor = true;
    });
    for (CDataFile::slinedata *record : m_db->db.doc.lines)
        m_db->setText(record, QStringLiteral("title"), QStringLiteral("First"));
    m_calls = refusing(Refused(refused));
    m_prompts = ScriptedReportPrompts();
    const bool first = run();
    const bool removing = entered.tryAcquire(1, 30000);
    if (emptied) {
        QDir(out()).removeRecursively();
        QDir().mkdir(out());
    }
    for (CDataFile::slinedata *record : m_db->db.doc.lines)
        m_db->setText(record, QStringLiteral("title"), QStringLiteral("Second"));
    m_prompts = ScriptedReportPrompts();
    const bool second = run();
    const QStringList said = m_prompts.messages;
    const bool copyStayed = removing && QFileInfo(copy).isDir();
    released.release();
    StagedFolder::waitForRemovals();
    StagedFolder::setRemovalHook(nullptr);
    QVERIFY(first);
    QVERIFY(removing);
    QVERIFY2(second, qPrintable(said.join(QLatin1String(" | "))));
    QVERIFY2(!waitedFor, "the export waited for the removal of the replaced copy");
    // Nothing moved the copy being removed.
    QVERIFY(copyStayed);
    QCOMPARE(besideFolder(out()), QStringList());
    QVERIFY(!QFileInfo::exists(HtmlExportRun::stageRecord(m_settings.get())));

    // The folder is the second export, whole: as one into a folder holding
    // what the user left there.
    QTemporaryDir whole;
    if (!emptied)
        QVERIFY(writeFile(QDir(whole.path()).filePath(QStringLiteral("notes.txt")), "mine"));
    m_prompts = ScriptedReportPrompts();
    m_prompts.folderAnswers = QStringList { whole.path() };
    QVERIFY(run());
    QCOMPARE(contentsUnder(out()), contentsUnder(whole.path()));
    QVERIFY(readText(out(QStringLiteral("items/item1.html"))).contains(QStringLiteral("Second")));
}

// A link planted at the name of the record of exports in progress: the
// record is written as a file of its own, and what the link points at
// stays as it was.
void TestHtmlExport::recordLinkLeavesItsFileAlone_data()
{
    QTest::addColumn<bool>("pointsAtFile");
    QTest::newRow("link to a file of the user's") << true;
    QTest::newRow("link to no file") << false;
}

void TestHtmlExport::recordLinkLeavesItsFileAlone()
{
    QFETCH(bool, pointsAtFile);
    const QString record = HtmlExportRun::stageRecord(m_settings.get());
    const QString mine = m_home.filePath(QStringLiteral("mine.txt"));
    QFile::remove(mine);
    if (pointsAtFile)
        QVERIFY(writeFile(mine, "mine"));
    QVERIFY(QDir().mkpath(QFileInfo(record).absolutePath()));
    QFile::remove(record);
    QVERIFY(QFile::link(mine, record));
    // Once into a new folder, once over that export.
    QVERIFY(run());
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    QCOMPARE(besideFolder(out()), QStringList());
    if (pointsAtFile)
        QCOMPARE(readText(mine), QStringLiteral("mine"));
    else
        QVERIFY(!QFileInfo::exists(mine));
    QVERIFY(!QFileInfo(record).isSymLink());
}

namespace {

// A folder of the user's laid out like an export into target, marker and
// all: only the folder the removal opened tells the replaced copy from it.
QMap<QString, QByteArray> layOutLikeAnExport(const QString &folder, const QString &target)
{
    writeFile(QDir(folder).filePath(StagedFolder::markerName()),
              "kn-export-stage\n" + QFile::encodeName(target) + '\n');
    for (const char *name : { "index.html", "items/item1.html", "items/item2.html",
                              "items/images/thumb-noimage.png", "items/images/mine.jpg" })
        writeFile(QDir(folder).filePath(QString::fromLatin1(name)), "mine");
    return contentsUnder(folder);
}

// Holds the removal of the replaced copy before the entry after removed
// ones, until released (or, when the test never comes, for half a
// minute).
class RemovalHeld
{
public:
    explicit RemovalHeld(int removed)
    {
        // Not one handed over before.
        StagedFolder::waitForRemovals();
        StagedFolder::setRemovalHook([this, removed](const QString &folder, int done) {
            if (done != removed || m_held.exchange(true))
                return;
            m_folder = folder;
            m_entered.release();
            m_released.tryAcquire(1, 30000);
        });
    }
    ~RemovalHeld()
    {
        release();
        StagedFolder::waitForRemovals();
        StagedFolder::setRemovalHook(nullptr);
    }
    // The folder being removed, empty when the removal did not come there.
    QString waitHeld() { return m_entered.tryAcquire(1, 30000) ? m_folder : QString(); }
    void release() { m_released.release(); }

private:
    QSemaphore m_entered;
    QSemaphore m_released;
    std::atomic<bool> m_held { false };
    QString m_folder;
};

} // namespace

// Another user who may write into the folder holding the export (one
// without the sticky bit) renames the replaced copy away while it is being
// removed and puts at its name a link to the new export, a link to a folder
// of the user's laid out like an export, or that folder itself: the removal
// goes on in the copy it opened, and nothing else goes.
void TestHtmlExport::replacedCopySwappedRemovesNothingElse_data()
{
    QTest::addColumn<QString>("put"); // "new export", "link to mine", "mine"
    QTest::addColumn<int>("swapAt"); // entries removed, -1: as the export is put in place

    const struct
    {
        const char *name;
        const char *put;
    } puts[] = { { "a link to the new export", "new export" },
                 { "a link to a folder laid out like an export", "link to mine" },
                 { "a folder laid out like an export", "mine" } };
    for (const auto &put : puts) {
        for (const int at : { 0, 6 }) {
            QTest::newRow(qPrintable(QString::fromLatin1(put.name)
                                     + (at == 0 ? QStringLiteral(", before the first entry")
                                                : QStringLiteral(", after six entries"))))
                << QString::fromLatin1(put.put) << at;
        }
    }
    // The name is checked against the folder swapped out.
    QTest::newRow("a folder laid out like an export, before the removal began")
        << QStringLiteral("mine") << -1;
}

void TestHtmlExport::replacedCopySwappedRemovesNothingElse()
{
    QFETCH(QString, put);
    QFETCH(int, swapAt);
    QVERIFY(writeFile(out(QStringLiteral("notes.txt")), "mine"));
    QVERIFY(run());
    const QString parent = QFileInfo(out()).absolutePath();
    const QString mine = parent + QStringLiteral("/mine");
    const QMap<QString, QByteArray> mineBefore = layOutLikeAnExport(mine, out());
    const QString moved = parent + QStringLiteral("/moved");
    QString copy;
    QString swapped; // why the swap failed
    const auto swap = [&] {
        if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(moved).constData())
            != 0)
            swapped = QStringLiteral("the copy could not be moved: ") + copy;
        else if (put == QLatin1String("mine")
                     ? !QDir().rename(mine, copy)
                     : !QFile::link(put == QLatin1String("new export") ? out() : mine, copy))
            swapped = QStringLiteral("nothing put at ") + copy;
    };
    const LogCapture log("kn.reports");
    RemovalHeld held(swapAt);
    m_prompts = ScriptedReportPrompts();
    if (swapAt < 0) {
        m_onStep = [&](StagedFolder::Step step) {
            if (step != StagedFolder::Step::Swapped)
                return;
            const QStringList beside = QDir(parent).entryList(
                { QLatin1Char('.') + QFileInfo(out()).fileName() + QLatin1String(".export-*") },
                QDir::AllEntries | QDir::Hidden);
            copy = beside.size() == 1 ? parent + QLatin1Char('/') + beside.first() : QString();
            swap();
        };
    }
    QVERIFY(run());
    const QMap<QString, QByteArray> renewed = contentsUnder(out());
    if (swapAt >= 0) {
        copy = held.waitHeld();
        QVERIFY(!copy.isEmpty());
        swap();
    }
    held.release();
    StagedFolder::waitForRemovals();
    QVERIFY2(swapped.isEmpty(), qPrintable(swapped));
    QCOMPARE(contentsUnder(out()), renewed);
    QCOMPARE(contentsUnder(put == QLatin1String("mine") ? copy : mine), mineBefore);
    // Said once when the copy was moved away while it was removed.
    QCOMPARE(log.count(QStringLiteral("in part")), swapAt < 0 ? 0 : 1);
}

// Files put into the replaced copy (or put in place of one of its files)
// while it is being removed stay, with the folders holding them and the
// marker; the rest of the copy goes, and one line in the log says so.
void TestHtmlExport::filesPutIntoTheReplacedCopyStay_data()
{
    QTest::addColumn<int>("putAt"); // entries of the copy removed

    QTest::newRow("before the first entry") << 0;
    QTest::newRow("after six entries") << 6;
}

void TestHtmlExport::filesPutIntoTheReplacedCopyStay()
{
    QFETCH(int, putAt);
    QVERIFY(run());
    const LogCapture log("kn.reports");
    RemovalHeld held(putAt);
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    const QMap<QString, QByteArray> renewed = contentsUnder(out());
    const QString copy = held.waitHeld();
    QVERIFY(!copy.isEmpty());
    const QStringList put{ QStringLiteral("new-top.txt"), QStringLiteral("items/new.html"),
                           QStringLiteral("items/images/new.jpg") };
    for (const QString &name : put)
        QVERIFY(writeFile(QDir(copy).filePath(name), "put in"));
    // A page the removal listed and has not reached yet, replaced by a file
    // of the same name: only the file listed may go. (One it removed
    // already and that is put back is not listed, and stays anyway.)
    const QStringList pages = QDir(QDir(copy).filePath(QStringLiteral("items")))
                                  .entryList({ QStringLiteral("item*.html") }, QDir::Files);
    QVERIFY(!pages.isEmpty());
    const QString replaced = QStringLiteral("items/") + pages.first();
    const QString page = QDir(copy).filePath(replaced);
    QVERIFY(writeFile(page + QStringLiteral(".new"), "put in"));
    QCOMPARE(::rename(QFile::encodeName(page + QStringLiteral(".new")).constData(),
                      QFile::encodeName(page).constData()),
             0);
    held.release();
    StagedFolder::waitForRemovals();
    QMap<QString, QByteArray> stayed;
    for (const QString &name : put + QStringList { replaced })
        stayed.insert(name, "put in");
    stayed.insert(StagedFolder::markerName(),
                  "kn-export-stage\n" + QFile::encodeName(out()) + '\n');
    // Which files, before their bytes.
    QCOMPARE(contentsUnder(copy).keys(), stayed.keys());
    QCOMPARE(contentsUnder(copy), stayed);
    QCOMPARE(contentsUnder(out()), renewed);
    QCOMPARE(log.count(QStringLiteral("in part")), 1);
}

// While the "Print Items:" question of an export is up nothing is written
// yet: another export into the same folder (here another instance of the
// program) writes, and the first one writes once it is answered.
void TestHtmlExport::anotherExportWritesWhileTheQuestionIsUp()
{
    class AskingPrompts : public ScriptedReportPrompts
    {
    public:
        int askPrintChoice(QWidget *parent) override
        {
            if (whileAsked)
                whileAsked();
            return ScriptedReportPrompts::askPrintChoice(parent);
        }
        std::function<void()> whileAsked;
    };
    AskingPrompts prompts;
    prompts.printChoices = { ReportPrompts::PrintSelected };
    QString why;
    QString said;
    prompts.whileAsked = [&] { why = childExport(out(), -2, Refused::Nothing, 12, &said); };
    for (const int row : { 3, 5 })
        m_grid->selectionModel()->select(m_grid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(run(false, {}, &prompts));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(said, QStringLiteral("written"));
    QCOMPARE(prompts.messages, QStringList());
    // The first export's rows, over the other's pages.
    const QString index = readText(out(QStringLiteral("index.html")));
    QVERIFY2(inOrder(index, { "C-3<", "C-5<" }), qPrintable(index));
    QCOMPARE(index.count(QStringLiteral("<tr>")), 3);
    QVERIFY(QFileInfo::exists(out(QStringLiteral("items/item12.html"))));
    QCOMPARE(besideFolder(out()), QStringList());
}

// Two exports into one folder begun at the same moment (two windows of the
// program here; the user's other instances take the same lock): the second
// comes while the first has made its stage and not yet locked it, and the
// removals' thread is busy meanwhile with a stage a kill left. The second
// waits for the first to lock its stage before it looks at the folder; one
// export writes, the other says the folder is in use, and the folder ends
// as the one export, whole, with the user's file, nothing left beside it.
void TestHtmlExport::twoExportsClaimTheFolderOnce()
{
    using Step = StagedFolder::Step;
    QVERIFY(writeFile(out(QStringLiteral("notes.txt")), "mine"));
    const QString left = QFileInfo(out()).absolutePath() + QStringLiteral("/.")
        + QFileInfo(out()).fileName() + QStringLiteral(".export-zzzzzz");
    QVERIFY(writeFile(left + QLatin1Char('/') + StagedFolder::markerName(),
                      "kn-export-stage\n" + QFile::encodeName(out()) + '\n'));
    QVERIFY(writeFile(left + QStringLiteral("/index.html"), "left"));
    QSemaphore leftGo;
    StagedFolder::waitForRemovals();
    StagedFolder::setRemovalHook([&](const QString &folder, int removed) {
        if (folder == left && removed == 0)
            leftGo.tryAcquire(1, 30000);
    });
    // A failure below leaves no removal waiting, nor the hook, to the next
    // cases.
    const auto unhook = qScopeGuard([&leftGo] {
        leftGo.release();
        StagedFolder::waitForRemovals();
        StagedFolder::setRemovalHook(nullptr);
    });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("removed.*export-zzzzzz.*left by an "
                                                           "export that did not end")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("another export is writing into")));

    StagedFolder first(out());
    StagedFolder second(out());
    QSemaphore firstMade;
    QSemaphore firstGo;
    first.onStep = [&](Step step) {
        if (step == Step::Made) {
            firstMade.release();
            firstGo.tryAcquire(1, 30000);
        }
    };
    // The second stops where it waits for the first, or else once its
    // stage is made.
    QSemaphore secondThere;
    QSemaphore secondGo;
    std::atomic<bool> secondTold { false };
    std::atomic<int> secondFirstStep { -1 };
    second.onStep = [&](Step step) {
        if ((step == Step::Waiting || step == Step::Made) && !secondTold.exchange(true)) {
            secondFirstStep = int(step);
            secondThere.release();
            if (step == Step::Made)
                secondGo.tryAcquire(1, 30000);
        }
    };
    bool firstBegun = false;
    bool secondBegun = false;
    std::thread firstThread([&] { firstBegun = first.begin(); });
    const bool firstStopped = firstMade.tryAcquire(1, 30000);
    std::thread secondThread([&] {
        secondBegun = second.begin();
        if (!secondTold.exchange(true))
            secondThere.release();
    });
    const bool secondStopped = secondThere.tryAcquire(1, 30000);
    firstGo.release();
    firstThread.join();
    secondGo.release();
    secondThread.join();
    QVERIFY(firstStopped);
    QVERIFY(secondStopped);
    QCOMPARE(secondFirstStep.load(), int(Step::Waiting));
    QVERIFY(firstBegun != secondBegun);
    StagedFolder &writer = firstBegun ? first : second;
    QVERIFY((firstBegun ? second : first).inUse());

    // The one that began writes its export, once the removals went on.
    QVERIFY(writeFile(writer.path() + QStringLiteral("/index.html"), "whole"));
    QVERIFY(writeFile(writer.path() + QStringLiteral("/items/item1.html"), "whole"));
    leftGo.release();
    StagedFolder::waitForRemovals();
    StagedFolder::setRemovalHook(nullptr);
    QVERIFY(writer.commit());
    QMap<QString, QByteArray> whole;
    whole.insert(QStringLiteral("index.html"), "whole");
    whole.insert(QStringLiteral("items/item1.html"), "whole");
    whole.insert(QStringLiteral("notes.txt"), "mine");
    QCOMPARE(contentsUnder(out()), whole);
    QCOMPARE(besideFolder(out()), QStringList());
}

namespace {

// The shared folder that another user (this process, as root) holds a
// lock in, for the case run as "nobody".
const char sharedFolderVariable[] = "KN_TEST_SHARED_FOLDER";

// Takes the lock of the kind named on shared, a folder everyone may write
// into, or on the folders in it that an export looks at: "shared" the
// flock on the folder that holds the export folder, "export" a lock on
// the export folder, "stage" a lock on a folder beside it named and
// marked as a stage (open to all, with a file in it). The descriptor
// holding it, -1 when it could not be taken.
int lockAsAnotherUser(const QString &shared, const QString &locked)
{
    const QString target = shared + QStringLiteral("/export");
    const QString stage = shared + QStringLiteral("/.export.export-theirs");
    if (!QDir().mkpath(target))
        return -1;
    // The export folder is the exporting user's: only the superuser can
    // give it away.
    const struct passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() == 0
        && (!nobody
            || ::chown(QFile::encodeName(target).constData(), nobody->pw_uid, nobody->pw_gid) != 0))
        return -1;
    if (locked == QLatin1String("stage")) {
        QFile marker(stage + QLatin1Char('/') + StagedFolder::markerName());
        QFile page(stage + QStringLiteral("/index.html"));
        if (!QDir().mkpath(stage) || ::chmod(QFile::encodeName(stage).constData(), 0777) != 0
            || !marker.open(QIODevice::WriteOnly)
            || marker.write("kn-export-stage\n" + QFile::encodeName(target) + '\n') < 0
            || !page.open(QIODevice::WriteOnly) || page.write("theirs") != 6)
            return -1;
    }
    const QString folder = locked == QLatin1String("shared") ? shared
        : locked == QLatin1String("export")                  ? target
                                                             : stage;
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    bool taken;
    if (locked == QLatin1String("shared")) {
        taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    } else {
        struct flock hold = {};
        hold.l_type = F_RDLCK;
        hold.l_whence = SEEK_SET;
        taken = ::fcntl(fd, F_OFD_SETLK, &hold) == 0;
    }
    if (!taken) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Another user of a shared folder (mode 1777, as /tmp) holds a lock in
// it: one on the folder that holds the export folder, of the kind that
// any user who may read a folder can take, or one on a folder an export
// looks at for another export in progress. This user's export writes all
// the same, at once, with no message; another user's folder named as a
// stage stays as it is.
void TestHtmlExport::anotherUsersLocksStopNoExport_data()
{
    QTest::addColumn<QString>("locked");

    QTest::newRow("the shared folder") << QStringLiteral("shared");
    QTest::newRow("the export folder") << QStringLiteral("export");
    QTest::newRow("a stage of theirs beside the export folder") << QStringLiteral("stage");
}

void TestHtmlExport::anotherUsersLocksStopNoExport()
{
    QFETCH(QString, locked);
    const QString given = qEnvironmentVariable(sharedFolderVariable);
    if (!given.isEmpty()) {
        exportIntoShared(given);
        return;
    }
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/kn-shared-XXXXXX"));
    QVERIFY(shared.isValid());
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const int fd = lockAsAnotherUser(shared.path(), locked);
    QVERIFY(fd >= 0);
    const auto letGo = qScopeGuard([fd] { ::close(fd); });
    // As root this process is the other user, and the export runs as
    // "nobody"; as anyone else the lock is taken here, by the same user.
    qputenv(sharedFolderVariable, QFile::encodeName(shared.path()));
    TestSupport::ChildOutcome child;
    const bool inChild = TestSupport::rerunUnprivileged(&child);
    qunsetenv(sharedFolderVariable);
    if (inChild) {
        QVERIFY2(child.passed, qPrintable(child.failure()));
        if (locked == QLatin1String("stage"))
            QCOMPARE(
                contentsUnder(shared.filePath(QStringLiteral(".export.export-theirs"))),
                (QMap<QString, QByteArray> {
                    { StagedFolder::markerName(),
                      "kn-export-stage\n"
                          + QFile::encodeName(shared.filePath(QStringLiteral("export"))) + '\n' },
                    { QStringLiteral("index.html"), "theirs" } }));
        return;
    }
    exportIntoShared(shared.path());
}

void TestHtmlExport::exportIntoShared(const QString &shared)
{
    const QString target = shared + QStringLiteral("/export");
    m_prompts.folderAnswers = QStringList { target };
    QVERIFY(run());
    QCOMPARE(m_prompts.messages, QStringList());
    QVERIFY(readText(target + QStringLiteral("/index.html")).contains(QStringLiteral("C-11")));
    // The copy it replaced is gone before the shared folder goes.
    StagedFolder::waitForRemovals();
}

// The locks that keep the user's exports apart are files of the user's
// own in the user's data folder (mode 0600, in a folder of mode 0700),
// named by the device and inode of the folder they stand for: the
// folder's that holds the export folder while the export looks at it, the
// stage's while the export writes. None is made in or beside the export
// folder, and the stage's goes with the export.
void TestHtmlExport::exportLocksLieInTheUsersDataFolder()
{
    using Step = StagedFolder::Step;
    const QString parent = QFileInfo(out()).absolutePath();
    struct stat folder;
    QCOMPARE(::stat(QFile::encodeName(parent).constData(), &folder), 0);
    const QString parentLock
        = ExportLock::path(ExportLock::Kind::Parent, HandleRemoval::Identity::of(folder));
    const QString locks = KnPaths::dataFolder() + QStringLiteral("/export-locks");
    QCOMPARE(QFileInfo(parentLock).absolutePath(), locks);
    QVERIFY(locks.startsWith(m_home.path() + QLatin1Char('/')));
    const QString named
        = QStringLiteral("-%1-%2").arg(quint64(folder.st_dev)).arg(quint64(folder.st_ino));
    QVERIFY2(parentLock.endsWith(named), qPrintable(parentLock));

    const auto mode = [](const QString &path) {
        struct stat own;
        return ::lstat(QFile::encodeName(path).constData(), &own) == 0 && own.st_uid == ::geteuid()
            ? int(own.st_mode & 07777)
            : -1;
    };
    bool parentHeld = false;
    QString stageLock;
    bool stageHeld = false;
    QStringList modes;
    m_onStep = [&](Step step) {
        if (step == Step::Made) {
            // Another open of the file cannot take it meanwhile.
            const int fd = ::open(QFile::encodeName(parentLock).constData(), O_RDONLY | O_CLOEXEC);
            parentHeld = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (fd >= 0)
                ::close(fd);
            modes << QString::number(mode(parentLock), 8);
        } else if (step == Step::Synced) {
            const QStringList stages
                = QDir(parent).entryList({ QStringLiteral(".*.export-*") },
                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            struct stat stage;
            if (stages.size() != 1
                || ::lstat(
                       QFile::encodeName(parent + QLatin1Char('/') + stages.first()).constData(),
                       &stage)
                    != 0)
                return;
            stageLock
                = ExportLock::path(ExportLock::Kind::Stage, HandleRemoval::Identity::of(stage));
            const int fd = ::open(QFile::encodeName(stageLock).constData(), O_RDONLY | O_CLOEXEC);
            struct flock probe = {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            stageHeld = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
            if (fd >= 0)
                ::close(fd);
            modes << QString::number(mode(stageLock), 8);
        }
    };
    QVERIFY(run());
    QVERIFY(parentHeld);
    QVERIFY(stageHeld);
    QCOMPARE(modes, (QStringList { "600", "600" }));
    QCOMPARE(mode(locks), 0700);
    QVERIFY(QFileInfo::exists(parentLock));
    QVERIFY(!QFileInfo::exists(stageLock));
    // Nothing but the export in the export folder, nothing beside it.
    StagedFolder::waitForRemovals();
    for (const QString &file : filesUnder(out()))
        QVERIFY2(file == QLatin1String("index.html") || file.startsWith(QLatin1String("items/")),
                 qPrintable(file));
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot),
             QStringList { QFileInfo(out()).fileName() });
}

namespace {

// Who stands for another user in the cases below: "nobody", given the
// files the superuser makes for it. False when this process may not.
bool giveToAnotherUser(const QString &path)
{
    const struct passwd *nobody = ::getpwnam("nobody");
    return ::geteuid() == 0 && nobody
        && ::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// A lock file at path held as another user of a shared lock folder would
// hold it: made open to all and locked by a descriptor of its own (here,
// this process's). The descriptor, -1 when it could not be made or taken.
int holdAsAnotherUser(const QString &path, bool theirs)
{
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::fchmod(fd, 0666) != 0 || (theirs && !giveToAnotherUser(path))
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// What may be found at the name of the folder of the export locks, or at
// a lock's name, put there by another user or by accident. The export
// takes none of it: it is set aside (renamed, and the log says so), and
// the export writes with locks of its own in a folder of its own (mode
// 0700), at once, never waiting on what it found. A folder another user
// may write into lets that user hold the locks (exports refused after
// 5 s); a FIFO at the lock of a stage a kill left hung every later export
// into the folder; a link or a folder at a lock's name left the export
// without a lock. The export runs in a child, whose time limit catches a
// hang.
void TestHtmlExport::exportLocksTakenOnlyAsTheUsersOwn_data()
{
    QTest::addColumn<QString>("at"); // "folder", "parent" or "stage" (a left stage's lock)
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("setAside"); // what the log calls it

    const struct
    {
        const char *name;
        const char *at;
        const char *found;
        const char *setAside;
    } rows[] = {
        { "a link in place of the folder", "folder", "link", "a link" },
        { "the folder open to others", "folder", "open", "a folder of mode 777" },
        { "the folder another user's", "folder", "theirs", "a folder of another user's" },
        { "the parent's lock another user's", "parent", "theirs", "a file of another user's" },
        { "a FIFO at the parent's lock", "parent", "fifo", "a FIFO" },
        { "a link at the parent's lock", "parent", "link", "a link" },
        { "a folder at the parent's lock", "parent", "folder", "a folder" },
        { "a FIFO at a left stage's lock", "stage", "fifo", "a FIFO" },
        { "a link at a left stage's lock", "stage", "link", "a link" },
        { "a folder at a left stage's lock", "stage", "folder", "a folder" },
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.at) << QString::fromLatin1(row.found)
                                << QString::fromLatin1(row.setAside);
}

void TestHtmlExport::exportLocksTakenOnlyAsTheUsersOwn()
{
    QFETCH(QString, at);
    QFETCH(QString, found);
    QFETCH(QString, setAside);
    if (found == QLatin1String("theirs") && ::geteuid() != 0)
        QSKIP("only the superuser can give a file to another user");
    const QString locks = KnPaths::dataFolder() + QStringLiteral("/export-locks");
    // A folder of the user's own, as the locks' folder would be.
    const QString elsewhere = m_home.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    QVERIFY(KnPaths::makePrivatePath(KnPaths::dataFolder()));
    const QString parent = QFileInfo(out()).absolutePath();
    struct stat folder;
    QCOMPARE(::stat(QFile::encodeName(parent).constData(), &folder), 0);
    const QString parentLock
        = ExportLock::path(ExportLock::Kind::Parent, HandleRemoval::Identity::of(folder));
    int held = -1;
    const auto letGo = qScopeGuard([&held] {
        if (held >= 0)
            ::close(held);
    });

    // Whatever an earlier case left at the folder's name goes first.
    struct stat was;
    if (::lstat(QFile::encodeName(locks).constData(), &was) == 0)
        QVERIFY(S_ISDIR(was.st_mode) ? QDir(locks).removeRecursively() : QFile::remove(locks));
    QString hostile; // the name of what the export must set aside
    if (at == QLatin1String("folder")) {
        hostile = locks;
        if (found == QLatin1String("link")) {
            QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(),
                               QFile::encodeName(locks).constData()),
                     0);
        } else {
            QVERIFY(QDir().mkdir(locks));
            const int mode = found == QLatin1String("open") ? 0777 : 0700;
            QCOMPARE(::chmod(QFile::encodeName(locks).constData(), mode), 0);
            // The one who may write into it holds the lock an export asks for.
            held = holdAsAnotherUser(parentLock, ::geteuid() == 0);
            QVERIFY(held >= 0);
            if (found == QLatin1String("theirs"))
                QVERIFY(giveToAnotherUser(locks));
        }
    } else {
        QVERIFY(QDir().mkdir(locks));
        QCOMPARE(::chmod(QFile::encodeName(locks).constData(), 0700), 0);
        hostile = parentLock;
        if (at == QLatin1String("stage")) {
            // A stage a kill left beside the export folder.
            const QString left = parent + QStringLiteral("/.") + QFileInfo(out()).fileName()
                + QStringLiteral(".export-zzzzzz");
            QVERIFY(writeFile(left + QLatin1Char('/') + StagedFolder::markerName(),
                              "kn-export-stage\n" + QFile::encodeName(out()) + '\n'));
            QVERIFY(writeFile(left + QStringLiteral("/index.html"), "left"));
            struct stat stage;
            QCOMPARE(::lstat(QFile::encodeName(left).constData(), &stage), 0);
            hostile = ExportLock::path(ExportLock::Kind::Stage, HandleRemoval::Identity::of(stage));
        }
        const QByteArray name = QFile::encodeName(hostile);
        if (found == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (found == QLatin1String("link")) {
            QVERIFY(writeFile(elsewhere + QStringLiteral("/lock"), ""));
            QCOMPARE(::symlink(QFile::encodeName(elsewhere + QStringLiteral("/lock")).constData(),
                               name.constData()),
                     0);
        } else if (found == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(hostile));
        } else {
            held = holdAsAnotherUser(hostile, true);
            QVERIFY(held >= 0);
        }
    }
    const QStringList elsewhereBefore = filesUnder(elsewhere);
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(hostile).constData(), &before), 0);

    QString said;
    QString output;
    // Its limit is well above its time and the 5 s an export waits for a
    // lock held by another, and ends a hang well within a minute.
    const QString why = childExport(out(), -2, Refused::Nothing, 12, &said, &output, 8000);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(said, QStringLiteral("written"));
    QVERIFY(readText(out(QStringLiteral("index.html"))).contains(QStringLiteral("C-11")));
    // Nothing followed into the folder a link points to; the locks' folder
    // is the user's own, of mode 0700, and the lock's name holds nothing
    // but a lock file of the user's own.
    QCOMPARE(filesUnder(elsewhere), elsewhereBefore);
    struct stat own;
    QCOMPARE(::lstat(QFile::encodeName(locks).constData(), &own), 0);
    QVERIFY(S_ISDIR(own.st_mode));
    QCOMPARE(own.st_uid, ::geteuid());
    QCOMPARE(int(own.st_mode & 07777), 0700);
    const QString lock = at == QLatin1String("folder") ? parentLock : hostile;
    if (::lstat(QFile::encodeName(lock).constData(), &own) == 0) {
        QVERIFY(S_ISREG(own.st_mode));
        QCOMPARE(own.st_uid, ::geteuid());
    }
    // What was found is set aside whole, under the name the log gives.
    const QRegularExpressionMatch told
        = QRegularExpression(
              QStringLiteral("set aside %1 found at %2 as (\\S+)")
                  .arg(QRegularExpression::escape(setAside), QRegularExpression::escape(hostile)))
              .match(output);
    QVERIFY2(told.hasMatch(), qPrintable(output));
    struct stat aside;
    QCOMPARE(::lstat(QFile::encodeName(told.captured(1)).constData(), &aside), 0);
    QCOMPARE(aside.st_ino, before.st_ino);
    QCOMPARE(besideFolder(out()), QStringList());
}

// A file of the user's in the export folder whose name is no UTF-8 text
// stays there at a re-export, under the bytes of its name, and no copy of
// the earlier export stays beside it.
void TestHtmlExport::userFilesNamedInAnyBytesStay_data()
{
    QTest::addColumn<QByteArray>("name"); // under the export folder
    QTest::addColumn<bool>("link"); // a symbolic link to "notes.txt"

    QTest::newRow("at the top") << QByteArray("notes-\xff\xfe.txt") << false;
    QTest::newRow("among the pages") << QByteArray("items/mine-\xe9.html") << false;
    QTest::newRow("among the pictures") << QByteArray("items/images/photo-\xc3.jpg") << false;
    QTest::newRow("a symbolic link among the pages") << QByteArray("items/link-\x80") << true;
}

void TestHtmlExport::userFilesNamedInAnyBytesStay()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, link);
    QVERIFY(run());
    const QByteArray path = QFile::encodeName(out()) + '/' + name;
    // Qt does not see the name, so it would not remove the folders.
    const auto removeIt = qScopeGuard([&path] { ::unlink(path.constData()); });
    if (link) {
        QCOMPARE(::symlink("notes.txt", path.constData()), 0);
    } else {
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "mine", 4), ssize_t(4));
        ::close(fd);
    }
    struct stat before;
    QCOMPARE(::lstat(path.constData(), &before), 0);
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    QCOMPARE(besideFolder(out()), QStringList());
    struct stat after;
    QCOMPARE(::lstat(path.constData(), &after), 0);
    if (link) {
        char text[64] = {};
        QCOMPARE(::readlink(path.constData(), text, sizeof text - 1), ssize_t(9));
        QCOMPARE(QByteArray(text), QByteArray("notes.txt"));
    } else {
        QCOMPARE(after.st_ino, before.st_ino);
    }
    QVERIFY(readText(out(QStringLiteral("index.html"))).contains(QStringLiteral("C-11")));
}

void TestHtmlExport::folderQuestionTranslated()
{
    // A language file: UTF-16 with a byte order mark, "source##translation".
    const QString text = QStringLiteral("Save folder##Zielordner\n");
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    const QString lang = m_home.filePath(QStringLiteral("de.lng"));
    QFile file(lang);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    StaticTranslate::setLang(lang);
    m_prompts.folderAnswers = QStringList{ QString() };
    run();
    StaticTranslate::setLang(QString());
    QCOMPARE(m_prompts.questions, QStringList{ QStringLiteral("folder: Zielordner") });
}

// Another instance of the program (the same user's) exporting into the
// folder while this export runs: it says the folder is in use and leaves
// this export's stage and the folder moved aside alone, and the folder
// ends as this export, whole, with every file of the user's in place.
void TestHtmlExport::anotherInstanceLeavesTheExportWhole_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("startAt"); // a step of putting it in place, -1: while pages are written
    QTest::addColumn<bool>("userFolder"); // the folder holds one of the user's: stage inside

    using Step = StagedFolder::Step;
    QTest::newRow("while pages are written") << int(Refused::Nothing) << -1 << false;
    QTest::newRow("between the renames")
        << int(Refused::Exchange) << int(Step::MovedAside) << false;
    QTest::newRow("stage inside the folder, synced")
        << int(Refused::Nothing) << int(Step::Synced) << true;
}

void TestHtmlExport::anotherInstanceLeavesTheExportWhole()
{
    QFETCH(int, refused);
    QFETCH(int, startAt);
    QFETCH(bool, userFolder);
    for (const char *name : { "notes.txt", "todo.txt", "list.csv", "items/mine.html" })
        QVERIFY(writeFile(out(QString::fromLatin1(name)), "mine"));
    if (userFolder)
        QVERIFY(writeFile(out(QStringLiteral("photos/mine.jpg")), "mine"));
    QVERIFY(run());
    for (CDataFile::slinedata *record : m_db->db.doc.lines)
        m_db->setText(record, QStringLiteral("title"), QStringLiteral("Mine"));
    QTemporaryDir copy;
    QVERIFY(copyFolder(out(), copy.path()));
    m_prompts = ScriptedReportPrompts();
    m_prompts.folderAnswers = QStringList{ copy.path() };
    QVERIFY(run());
    const QMap<QString, QByteArray> renewed = contentsUnder(copy.path());

    // The other instance exports the fixture as it was, to its end, while
    // this export is at startAt.
    bool started = false;
    QString why;
    QString said;
    const auto other = [&] {
        if (started)
            return;
        started = true;
        why = childExport(out(), -2, Refused::Nothing, 12, &said);
    };
    m_prompts = ScriptedReportPrompts();
    if (startAt == -1) {
        m_prompts.sink.onValue = [&](double value) {
            if (value > 50)
                other();
        };
    }
    m_onStep = [&](StagedFolder::Step step) {
        if (int(step) == startAt)
            other();
    };
    m_calls = refusing(Refused(refused));
    QVERIFY(run());
    QVERIFY(started);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(said,
             QStringLiteral("failed: Error / Another export is writing into this folder. Try "
                            "again when it has finished."));
    QCOMPARE(contentsUnder(out()), renewed);
    QCOMPARE(besideFolder(out()), QStringList());
    QCOMPARE(QDir(out()).entryList({ QStringLiteral(".export-*") },
                                   QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The umask is the whole process's: while an export begins, a file that
// another thread makes (the autosave) gets the mode the umask gives, and
// the stage of a new folder gets it too.
void TestHtmlExport::exportLeavesTheUmaskAlone()
{
    const mode_t saved = ::umask(027);
    QTemporaryDir others;
    const QByteArray file = QFile::encodeName(others.filePath(QStringLiteral("autosave")));
    std::atomic<bool> stop{ false };
    std::atomic<int> made{ 0 };
    std::atomic<int> loose{ 0 }; // made with a mode the umask does not give
    std::thread maker([&] {
        while (!stop) {
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0666);
            struct stat status;
            if (fd >= 0 && ::fstat(fd, &status) == 0 && (status.st_mode & 0777) != 0640)
                ++loose;
            if (fd >= 0)
                ::close(fd);
            ::unlink(file.constData());
            ++made;
        }
    });
    while (made == 0)
        std::this_thread::yield();
    QStringList stages;
    for (int i = 0; i < 400; ++i) {
        StagedFolder stage(out(QStringLiteral("new")));
        struct stat status;
        if (!stage.begin())
            stages << QStringLiteral("not begun");
        else if (::lstat(QFile::encodeName(stage.path()).constData(), &status) != 0
                 || (status.st_mode & 07777) != 0750)
            stages << QString::number(status.st_mode & 07777, 8);
    }
    stop = true;
    maker.join();
    ::umask(saved);
    QCOMPARE(loose.load(), 0);
    QCOMPARE(stages.mid(0, 3), QStringList());

    // An export into a new folder: its folders have the mode too.
    const mode_t again = ::umask(027);
    m_prompts.folderAnswers = QStringList{ out(QStringLiteral("new")) };
    const bool written = run();
    ::umask(again);
    QVERIFY(written);
    for (const QString &folder : { QStringLiteral("new"), QStringLiteral("new/items") }) {
        struct stat status;
        QCOMPARE(::lstat(QFile::encodeName(out(folder)).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, 0750u);
    }
}

KN_WEB_TEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
