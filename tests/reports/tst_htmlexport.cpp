// The HTML export of the grid: the index page, the item pages, the files it
// writes into the chosen folder, and what record text may do in them.

#include "cappsettings.h"
#include "cdatagrid.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfolderpaths.h"
#include "htmlexport.h"
#include "stagedfolder.h"
#include "statictranslate.h"
#include "recordgridmodel.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "testsupport.h"
#include "pagescript.h"
#include "viewfixtures.h"
#include "webtestmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every file under folder, relative, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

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
    // Before the browser test: a child of fork() should find no browser
    // threads.
    void killedExportLeavesOneExportWhole_data();
    void killedExportLeavesOneExportWhole();
    void folderQuestionTranslated();
    void folderHoldingOtherFoldersKeepsThem();
    void pagesInTheBrowser();

private:
    bool run(bool isSelected = false, const QVector<int> &itemRows = {});
    QString out(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_out->path() : m_out->filePath(name);
    }

    TestSupport::KnHome m_home;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<ViewFixtures::Db> m_db;
    std::unique_ptr<QTemporaryDir> m_out;
    CDataGrid *m_grid = nullptr;
    ScriptedReportPrompts m_prompts;
    QString m_template;
};

void TestHtmlExport::initTestCase()
{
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
    m_out = std::make_unique<QTemporaryDir>();
    m_prompts = ScriptedReportPrompts();
    m_template = QStringLiteral("<html><head></head><body><h2>%%%VARtitle,1%%%</h2>"
                                "%%%VARcode,0%%%: %%%VARcode,1%%%</body></html>");
}

void TestHtmlExport::cleanup()
{
    delete m_grid;
    m_grid = nullptr;
    m_db.reset();
    m_store.reset();
}

bool TestHtmlExport::run(bool isSelected, const QVector<int> &itemRows)
{
    if (m_prompts.folderAnswers.isEmpty())
        m_prompts.folderAnswers = QStringList{ out() };
    HtmlExportRun::Context context;
    context.grid = m_grid;
    context.db = &m_db->db;
    context.settings = m_settings.get();
    context.storage = m_store.get();
    context.prompts = &m_prompts;
    context.templateText = m_template;
    context.isSelected = isSelected;
    context.itemRows = itemRows;
    return HtmlExportRun::run(context);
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

void TestHtmlExport::killedExportLeavesOneExportWhole_data()
{
    QTest::addColumn<bool>("otherFiles");
    QTest::addColumn<int>("killAt"); // a commit step, or -1: while pages are written
    QTest::addColumn<bool>("newOne"); // the new export is in place, else the earlier

    const struct
    {
        const char *name;
        int step;
        bool newOne;
    } points[] = {
        { "writing pages", -1, false },
        { "carried over", int(StagedFolder::Step::CarriedOver), false },
        { "synced", int(StagedFolder::Step::Synced), false },
        { "swapped", int(StagedFolder::Step::Swapped), true },
        { "done", int(StagedFolder::Step::Done), true },
    };
    for (const bool other : { false, true }) {
        for (const auto &point : points) {
            QTest::newRow(qPrintable(QString::fromLatin1(point.name)
                                     + (other ? QStringLiteral(", other files beside")
                                              : QString())))
                << other << point.step << point.newOne;
        }
    }
}

void TestHtmlExport::killedExportLeavesOneExportWhole()
{
    QFETCH(bool, otherFiles);
    QFETCH(int, killAt);
    QFETCH(bool, newOne);
    // An earlier export in the folder, then a second one killed at a point:
    // the folder holds the earlier export or the new one, each whole, and
    // what else was in the folder stays.
    if (otherFiles) {
        QVERIFY(QDir().mkpath(out(QStringLiteral("items"))));
        for (const QString &mine : { QStringLiteral("notes.txt"), QStringLiteral("items/mine.html") }) {
            QFile file(out(mine));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
    }
    QVERIFY(run());
    const QMap<QString, QByteArray> earlier = contentsUnder(out());
    for (CDataFile::slinedata *record : m_db->db.doc.lines)
        m_db->setText(record, QStringLiteral("title"), QStringLiteral("Changed"));
    m_grid->gridModel()->recordsChanged();

    // The new export as it is when whole: made on a copy of the folder.
    QTemporaryDir copy;
    QVERIFY(copyFolder(out(), copy.path()));
    m_prompts = ScriptedReportPrompts();
    m_prompts.folderAnswers = QStringList{ copy.path() };
    QVERIFY(run());
    const QMap<QString, QByteArray> renewed = contentsUnder(copy.path());
    QVERIFY(renewed != earlier);
    if (otherFiles)
        QCOMPARE(renewed.value(QStringLiteral("items/mine.html")), QByteArray("mine"));

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child ends as a kill ends it: nothing after runs.
        m_prompts = ScriptedReportPrompts();
        m_prompts.folderAnswers = QStringList{ out() };
        if (killAt < 0) {
            m_prompts.sink.onValue = [](double value) {
                if (value > 50)
                    ::raise(SIGKILL);
            };
        }
        HtmlExportRun::Context context;
        context.grid = m_grid;
        context.db = &m_db->db;
        context.settings = m_settings.get();
        context.storage = m_store.get();
        context.prompts = &m_prompts;
        context.templateText = m_template;
        context.onCommitStep = [killAt](StagedFolder::Step step) {
            if (int(step) == killAt)
                ::raise(SIGKILL);
        };
        HtmlExportRun::run(context);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(contentsUnder(out()), newOne ? renewed : earlier);

    // The next export clears what the killed one left beside the folder.
    m_prompts = ScriptedReportPrompts();
    QVERIFY(run());
    QCOMPARE(contentsUnder(out()), renewed);
    const QString name = QFileInfo(out()).fileName();
    QCOMPARE(QDir(QFileInfo(out()).absolutePath())
                 .entryList({ QLatin1Char('.') + name + QLatin1Char('*') },
                            QDir::AllEntries | QDir::Hidden),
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

KN_WEB_TEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
