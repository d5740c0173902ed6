// New databases driven through the workspace with a scripted folder answer
// and a scripted new-collection wizard: the blank road, the template road,
// cancelling, and a template that cannot be written.

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cstatuswidget.h"
#include "cstorage.h"
#include "cvirerezuz.h"
#include "diskdatabase.h"
#include "documentcommands.h"
#include "folderprompts.h"
#include "kn.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "userprompts.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Folder answers as FolderPrompts, and a log of what is shown in the
// progress box: "begin <title>" and every value.
class LoggingPrompts : public TestSupport::FolderPrompts
{
public:
    // Progress sink that keeps a textual trace of one command: each begun box adds "begin " plus
    // its title, and each value adds its number, so a test can count how many loads and rebuilds a
    // command started.
    class Log : public ProgressSink
    {
    public:
        // The range arguments are ignored; only the title is recorded, so the trace says which
        // kind of box was opened but not its size.
        void begin(const QString &title, int, int) override
        {
            entries.append(QStringLiteral("begin ") + title);
        }
        void setLabelText(const QString &) override { }
        // Each value is stored as text, so a load whose progress starts at 0 leaves exactly one
        // "0" in entries.
        void setValue(double value) override { entries.append(QString::number(value)); }
        void hideCancelButton() override { }
        // Never reports a cancel, so any progress the command shows always runs to its end.
        bool wasCanceled() const override { return false; }
        void end() override { }
        QStringList entries;
    };
    // Hands out the same Log on every call, so entries gather across every box begun during one
    // command.
    ProgressSink *progress() override { return &log; }
    Log log;
};

// Closes every modal window that comes up (answering No).
class ModalCloser
{
public:
    // Polls every 30 ms from the event loop; a dialog opened by the code under test spins its own
    // loop, so the timer still fires and closes it instead of blocking the test.
    ModalCloser()
    {
        // The slot captures nothing and looks up the active modal widget each time, so it closes
        // whichever dialog is on top when it fires.
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_timer.start(30);
    }

private:
    // Owned by value, so the polling stops once the closer leaves scope at the end of a test.
    QTimer m_timer;
};

} // namespace

class TestWorkspaceNewDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainFileName_data();
    void plainFileName();
    void blankDatabaseIsCreatedSavedAndReopened();
    void cancelledNewLeavesOpenDatabase_data();
    void cancelledNewLeavesOpenDatabase();
    void templateWritesBufferPicturesAndNewIdentity();
    void templateCopyIsReadOnceAndWrittenWithItsIdentity();
    void damagedTemplateLeavesNoCopy();
    void templatePictureArrivingLateStillGetsItsThumbnail();
    void failedTemplateWriteKeepsOpenDatabase_data();
    void failedTemplateWriteKeepsOpenDatabase();

private:
    // Writes a fresh database under the test home and returns its absolute path, or an empty
    // string when saving fails, which callers turn into a failed QVERIFY. For
    // writeDb("blank/Old.skn", "Old", 2), the file holds records "Old 0" and "Old 1" and the id
    // "id-Old", which later checks use to tell the old database from a new one.
    QString writeDb(const QString &relative, const QString &name, int items);
    // Opens a file in the workspace the way the tests need before New, so each check can compare
    // the state after New with this Old database.
    void open(CVirerezuz *ws, const QString &file);

    // Created once in initTestCase; every path written by the tests is resolved inside it.
    std::unique_ptr<TestSupport::KnHome> m_home;
};

// Sets up the test home before anything else and saves a settings object, so each KN window built
// later starts from settings stored there.
void TestWorkspaceNewDoc::initTestCase()
{
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.saveSettings();
}

QString TestWorkspaceNewDoc::writeDb(const QString &relative, const QString &name, int items)
{
    const QString file = m_home->filePath(relative);
    CDataFile db(nullptr, nullptr, false);
    db.doc.cfuid = QStringLiteral("id-") + name;
    db.doc.docName = name;
    DiskDatabase::addHeader(db);
    for (int i = 0; i < items; ++i)
        DiskDatabase::addItem(db, QStringLiteral("%1 %2").arg(name).arg(i));
    // Creates the parent folder first, so nested relatives such as "tmpl/src/Coins.skn" can be
    // written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!db.saveToFile(file, false, true))
        return QString();
    return file;
}

void TestWorkspaceNewDoc::open(CVirerezuz *ws, const QString &file)
{
    ws->listenUPDParam(QUrl::fromLocalFile(file).toString());
    ws->OnOpenDoc(true);
}

// Each row gives a name as it might appear in a template and the bare file name expected from it:
// only the last component is kept, whether it is separated by '/' or '\\'.
void TestWorkspaceNewDoc::plainFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "a.jpg"
                           << "a.jpg";
    QTest::newRow("parent") << "../x.jpg"
                            << "x.jpg";
    QTest::newRow("deep") << "a/../../b/y.png"
                          << "y.png";
    QTest::newRow("backslashes") << "..\\..\\z.jpg"
                                 << "z.jpg";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "passwd";
    // Leading dots are dropped, so "..hidden" comes out as "hidden" rather than a hidden file.
    QTest::newRow("leading dots") << "..hidden"
                                  << "hidden";
    // A name with no file part left, such as ".." or a trailing-slash folder, gives an empty
    // string.
    QTest::newRow("dots only") << ".."
                               << "";
    QTest::newRow("folder") << "pics/"
                            << "";
}

void TestWorkspaceNewDoc::plainFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, plain);
    QCOMPARE(DocumentCommands::plainFileName(name), plain);
}

// The blank road: the wizard itself resets the open document, and the command then saves, lists
// and reopens it.
void TestWorkspaceNewDoc::blankDatabaseIsCreatedSavedAndReopened()
{
    // An Old database is open first, so the test can prove New leaves its file byte for byte as it
    // was.
    const QString old = writeDb(QStringLiteral("blank/Old.skn"), QStringLiteral("Old"), 2);
    QVERIFY(!old.isEmpty());
    const QByteArray oldBytes = TestSupport::readFile(old);
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    open(ws, old);
    const QString folder = m_home->filePath(QStringLiteral("blank/new"));
    QVERIFY(QDir().mkpath(folder));
    // The folder answer has no trailing slash, yet the wizard receives one (see the askedFolder
    // check).
    prompts.folder = folder;

    QString askedFolder;
    // The status lines stay as they come (no ageing): what the overlay
    // shows at the end of New, whatever the time the opens took.
    ws->statusWidget()->timer()->stop();
    // On the template road this returns a default choice, which the command treats as a cancel. On
    // the blank road it rebuilds the workspace's document in place: header, new id and name.
    ws->setNewFileWizard([&](const QString &chosen, bool fromTemplate) {
        askedFolder = chosen;
        NewFileChoice choice;
        if (fromTemplate)
            return choice;
        CDataFile *db = ws->dataFile();
        db->clearDoc();
        DiskDatabase::addHeader(*db);
        db->doc.cfuid = DocumentCommands::newDatabaseId();
        db->doc.docName = QStringLiteral("Stamps");
        // A result of 0 with a path lets the command go on. The path has no extension, and the
        // file saved is "Stamps.skn".
        choice.result = 0;
        choice.path = chosen + QStringLiteral("Stamps");
        choice.collectionName = QStringLiteral("Stamps");
        // The wizard's preview values are stored one higher: count 2 becomes previewImages 3, and
        // quality 1 becomes previewQuality 2.
        choice.previewCount = 2;
        choice.previewQuality = 1;
        return choice;
    });
    // Called with no argument, this takes the blank road: the wizard receives fromTemplate false.
    ws->OnNewDoc();

    const QString file = folder + QStringLiteral("/Stamps.skn");
    QCOMPARE(askedFolder, folder + QLatin1Char('/'));
    // Only one folder prompt was shown, titled "Add DataBase".
    QCOMPARE(prompts.folderTitles, QStringList { QStringLiteral("Add DataBase") });
    QVERIFY(QFileInfo(file).isFile());
    // cFileName holds only the file name, and cFilePath holds the folder it lives in.
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Stamps.skn"));
    QCOMPARE(QFileInfo(ws->dataFile()->cFilePath).absoluteFilePath(),
             QFileInfo(folder).absoluteFilePath());
    QCOMPARE(ws->dataFile()->doc.docName, QStringLiteral("Stamps"));
    QCOMPARE(int(ws->dataFile()->doc.previewImages), 3);
    QCOMPARE(int(ws->dataFile()->doc.previewQuality), 2);
    // The new database gets a row height of 64, which is also saved to disk as gridRowHeight.
    QCOMPARE(ws->rowHeight(), 64);
    // The new file is listed among the known databases by its absolute path.
    QVERIFY(ws->settings()->databases.contains(QFileInfo(file).absoluteFilePath()));
    // After saving, the document is unmodified and autosave runs again.
    QVERIFY(!ws->dataFile()->modified);
    QVERIFY(!ws->isAutosavePaused());
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
    QCOMPARE(TestSupport::readFile(old), oldBytes);
    // One line says the load is done, however often the new file was read
    // (two of them stood one on the other under the category tree).
    QStringList shown;
    // The status timer was stopped above, so every line shown during New is still there to count.
    for (const CStatusWidget::StatusLine &line : ws->statusWidget()->statusLines())
        shown.append(line.text);
    QCOMPARE(shown.count(QStringLiteral("Loading database...done")), 1);
    QCOMPARE(shown.first(), QStringLiteral("New document created"));

    // What was written reads back as the new collection.
    CDataFile check(nullptr, nullptr, false);
    // loadFromFile returns 0 on success, here and in every check below.
    QCOMPARE(check.loadFromFile(file), 0);
    QCOMPARE(check.doc.docName, QStringLiteral("Stamps"));
    // The id the wizard made in memory is the one that reached the file.
    QCOMPARE(check.doc.cfuid, ws->dataFile()->doc.cfuid);
    QCOMPARE(int(check.doc.gridRowHeight), 64);
    QCOMPARE(int(check.doc.previewImages), 3);
    // Detaches the prompts before the local object is destroyed; it is declared after the window,
    // so it goes first.
    ws->settings()->setPrompts(nullptr);
}

// Four ways New can stop short, each with the number of wizard runs expected: no wizard set, an
// empty folder answer before the wizard, and a default choice on each road.
void TestWorkspaceNewDoc::cancelledNewLeavesOpenDatabase_data()
{
    QTest::addColumn<bool>("withWizard");
    QTest::addColumn<bool>("folderChosen");
    QTest::addColumn<bool>("fromTemplate");
    QTest::addColumn<int>("wizardRuns");
    QTest::newRow("no wizard") << false << true << false << 0;
    QTest::newRow("folder cancelled") << true << false << false << 0;
    QTest::newRow("wizard cancelled") << true << true << false << 1;
    QTest::newRow("template wizard cancelled") << true << true << true << 1;
}

void TestWorkspaceNewDoc::cancelledNewLeavesOpenDatabase()
{
    QFETCH(bool, withWizard);
    QFETCH(bool, folderChosen);
    QFETCH(bool, fromTemplate);
    QFETCH(int, wizardRuns);
    // Spaces become underscores, so each row writes to its own folder, for example
    // "cancel/folder_cancelled/Old.skn".
    const QString tag
        = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString old = writeDb(QStringLiteral("cancel/") + tag + QStringLiteral("/Old.skn"),
                                QStringLiteral("Old"), 3);
    QVERIFY(!old.isEmpty());
    const QByteArray oldBytes = TestSupport::readFile(old);
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    open(ws, old);
    QCOMPARE(ws->listWidget()->grid->rowCount(), 3);
    const QString folder
        = m_home->filePath(QStringLiteral("cancel/") + tag + QStringLiteral("/new"));
    QVERIFY(QDir().mkpath(folder));
    // An empty folder answer plays the part of a cancelled folder prompt.
    prompts.folder = folderChosen ? folder : QString();
    int runs = 0;
    // The wizard counts its runs and always returns a default choice, so it always cancels.
    if (withWizard)
        ws->setNewFileWizard([&](const QString &, bool) {
            ++runs;
            return NewFileChoice();
        });
    // A template is set on every row, so the template row reaches the wizard with a buffer in
    // place.
    ws->documents()->setTemplate(TestSupport::readFile(old), {});
    ws->OnNewDoc(fromTemplate);

    QCOMPARE(runs, wizardRuns);
    QVERIFY(!ws->isAutosavePaused());
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Old.skn"));
    QCOMPARE(ws->dataFile()->doc.docName, QStringLiteral("Old"));
    // Still the Old database with its 3 records, in the document and in the grid alike.
    QCOMPARE(ws->dataFile()->doc.lines.size(), 3);
    QCOMPARE(ws->listWidget()->grid->rowCount(), 3);
    // Nothing at all was written into the chosen folder.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(TestSupport::readFile(old), oldBytes);
    ws->settings()->setPrompts(nullptr);
}

// The template road: the template's records are written under the wizard's name with a new id, and
// its pictures go into an image folder beside the new file.
void TestWorkspaceNewDoc::templateWritesBufferPicturesAndNewIdentity()
{
    const QString old = writeDb(QStringLiteral("tmpl/Old.skn"), QStringLiteral("Old"), 1);
    const QString source
        = writeDb(QStringLiteral("tmpl/src/Coins.skn"), QStringLiteral("Coins"), 2);
    QVERIFY(!old.isEmpty() && !source.isEmpty());
    const QByteArray oldBytes = TestSupport::readFile(old);
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    open(ws, old);
    const QString folder = m_home->filePath(QStringLiteral("tmpl/new"));
    QVERIFY(QDir().mkpath(folder));
    // This run answers with a trailing slash and the blank run without one; both put the file
    // directly in the folder.
    prompts.folder = folder + QLatin1Char('/');

    // A 200x150 icon that the document ends up holding at 96x96.
    QImage icon(200, 150, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // Here the blank road cancels and the template road is accepted.
    ws->setNewFileWizard([&](const QString &chosen, bool fromTemplate) {
        NewFileChoice choice;
        if (!fromTemplate)
            return choice;
        choice.result = 0;
        choice.path = chosen + QStringLiteral("MyCoins");
        choice.collectionName = QStringLiteral("My coins");
        choice.icon = icon;
        choice.previewCount = 1;
        choice.previewQuality = 0;
        return choice;
    });
    // These names pass through plainFileName: "a.jpg" and "../x.jpg" become a.jpg and x.jpg inside
    // the image folder, and ".." gives no name, so exactly 2 files appear there.
    ws->documents()->setTemplate(TestSupport::readFile(source),
                                 { DocumentCommands::TemplateFile::fromBytes("a.jpg", "AAA"),
                                   DocumentCommands::TemplateFile::fromBytes("../x.jpg", "XXX"),
                                   DocumentCommands::TemplateFile::fromBytes("..", "dots") });
    ws->OnNewDoc(true);

    const QString file = folder + QStringLiteral("/MyCoins.skn");
    // The image folder takes the file name without ".skn".
    const QString images = folder + QStringLiteral("/MyCoins");
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(TestSupport::readFile(images + QStringLiteral("/a.jpg")), QByteArray("AAA"));
    QCOMPARE(TestSupport::readFile(images + QStringLiteral("/x.jpg")), QByteArray("XXX"));
    // "../x.jpg" did not land beside the database file, one level up from the image folder.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/x.jpg")));
    QCOMPARE(QDir(images).entryList(QDir::Files | QDir::Hidden).size(), 2);

    CDataFile *db = ws->dataFile();
    QCOMPARE(db->cFileName, QStringLiteral("MyCoins.skn"));
    QCOMPARE(db->doc.docName, QStringLiteral("My coins"));
    // The copy gets a fresh lowercase hex id, never the template's "id-Coins".
    QVERIFY(db->doc.cfuid != QStringLiteral("id-Coins"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(db->doc.cfuid).hasMatch());
    QCOMPARE(db->doc.icon.size(), QSize(96, 96));
    // Count 1 and quality 0 from the wizard are stored as 2 and 1.
    QCOMPARE(int(db->doc.previewImages), 2);
    QCOMPARE(int(db->doc.previewQuality), 1);
    // The 2 records come from the Coins template, not from the Old database.
    QCOMPARE(db->doc.lines.size(), 2);
    QCOMPARE(ws->listWidget()->grid->rowCount(), 2);
    // Both the template buffer and its file list are emptied once the command is done.
    QVERIFY(ws->documents()->templateBuffer().isEmpty());
    QVERIFY(ws->documents()->templateFiles().isEmpty());
    QVERIFY(!ws->isAutosavePaused());

    // The new identity was saved into the new file; the old one is untouched.
    CDataFile check(nullptr, nullptr, false);
    QCOMPARE(check.loadFromFile(file), 0);
    QCOMPARE(check.doc.docName, QStringLiteral("My coins"));
    QCOMPARE(check.doc.cfuid, db->doc.cfuid);
    QCOMPARE(TestSupport::readFile(old), oldBytes);
    ws->settings()->setPrompts(nullptr);
}

// The copy of a template with the template's own preview settings is read
// once; its thumbnails are left to the open (no rebuild of every record),
// and the file written holds the wizard's identity.
void TestWorkspaceNewDoc::templateCopyIsReadOnceAndWrittenWithItsIdentity()
{
    const QString source
        = writeDb(QStringLiteral("once/src/Stamps.skn"), QStringLiteral("Stamps"), 3);
    QVERIFY(!source.isEmpty());
    // The template's own header is read so the wizard can hand back its preview settings minus
    // one; they are stored one higher, so the copy keeps them unchanged.
    CDataFile header(nullptr, nullptr, false);
    QCOMPARE(header.loadFromFile(source), 0);
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    // LoggingPrompts records every progress box, which is how the single load is counted.
    LoggingPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    const QString folder = m_home->filePath(QStringLiteral("once/new"));
    QVERIFY(QDir().mkpath(folder));
    prompts.folder = folder + QLatin1Char('/');
    // Accepts on either road, with the extension left off the path.
    ws->setNewFileWizard([&](const QString &chosen, bool) {
        NewFileChoice choice;
        choice.result = 0;
        choice.path = chosen + QStringLiteral("Mine");
        choice.collectionName = QStringLiteral("Mine");
        choice.previewCount = header.doc.previewImages - 1;
        choice.previewQuality = header.doc.previewQuality - 1;
        return choice;
    });
    ws->documents()->setTemplate(TestSupport::readFile(source),
                                 { DocumentCommands::TemplateFile::fromBytes("a.jpg", "AAA") });
    ws->OnNewDoc(true);

    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
    // One load: its progress starts at 0 once, and the only box begun is the
    // load's own: nothing begins a thumbnail rebuild.
    QCOMPARE(prompts.log.entries.count(QStringLiteral("0")), 1);
    // On failure, the message prints the whole trace, so an extra rebuild box shows up in the
    // output.
    QVERIFY2(prompts.log.entries.filter(QStringLiteral("begin"))
                 == QStringList { QStringLiteral("begin Loading database...") },
             qPrintable(prompts.log.entries.join(QLatin1Char(' '))));
    CDataFile *db = ws->dataFile();
    QCOMPARE(db->cFileName, QStringLiteral("Mine.skn"));
    QCOMPARE(db->doc.lines.size(), 3);
    QCOMPARE(ws->listWidget()->grid->rowCount(), 3);
    // Reading the freshly written copy leaves it unmodified.
    QVERIFY(!db->modified);
    CDataFile check(nullptr, nullptr, false);
    QCOMPARE(check.loadFromFile(folder + QStringLiteral("/Mine.skn")), 0);
    QCOMPARE(check.doc.docName, QStringLiteral("Mine"));
    QCOMPARE(check.doc.cfuid, db->doc.cfuid);
    // The saved id is the new one, not the template's.
    QVERIFY(check.doc.cfuid != QStringLiteral("id-Stamps"));
    QCOMPARE(check.doc.lines.size(), 3);
    ws->settings()->setPrompts(nullptr);
}

// A template whose header reads but whose records are cut short: the copy
// does not open, the open database stays, and no copy is left or listed.
void TestWorkspaceNewDoc::damagedTemplateLeavesNoCopy()
{
    const QString old = writeDb(QStringLiteral("cut/Old.skn"), QStringLiteral("Old"), 2);
    // With 50 records, cutting the bytes to two thirds leaves the header readable but ends inside
    // the records.
    const QString source = writeDb(QStringLiteral("cut/src/T.skn"), QStringLiteral("T"), 50);
    QVERIFY(!old.isEmpty() && !source.isEmpty());
    const QByteArray whole = TestSupport::readFile(source);
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    open(ws, old);
    const QString folder = m_home->filePath(QStringLiteral("cut/new"));
    QVERIFY(QDir().mkpath(folder));
    prompts.folder = folder;
    ws->setNewFileWizard([&](const QString &chosen, bool) {
        NewFileChoice choice;
        choice.result = 0;
        // This path already ends in ".skn", and the file checked is "Cut.skn", so the extension is
        // not added twice.
        choice.path = chosen + QStringLiteral("Cut.skn");
        choice.collectionName = QStringLiteral("Cut");
        return choice;
    });
    ws->documents()->setTemplate(whole.left(whole.size() * 2 / 3),
                                 { DocumentCommands::TemplateFile::fromBytes("a.jpg", "A") });
    ws->OnNewDoc(true);

    // The failure is reported with exactly one message.
    QCOMPARE(prompts.messages.size(), 1);
    CDataFile *db = ws->dataFile();
    QCOMPARE(db->cFileName, QStringLiteral("Old.skn"));
    QCOMPARE(db->doc.cfuid, QStringLiteral("id-Old"));
    QCOMPARE(db->doc.lines.size(), 2);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Cut.skn")));
    // The image folder named after the copy is gone too, even though the template listed a
    // picture.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Cut")));
    const QString copy = QFileInfo(folder + QStringLiteral("/Cut.skn")).absoluteFilePath();
    // Compares absolute paths, so a relative or differently written entry for the copy would still
    // be caught.
    for (const QString &listed : ws->settings()->databases)
        QVERIFY2(QFileInfo(listed).absoluteFilePath() != copy, qPrintable(listed));
    ws->settings()->setPrompts(nullptr);
}

// The pictures of a template are copied while the copy opens. Here the
// first one arrives late: nothing may have looked at the image folder
// before every picture is whole, so its record still gets a thumbnail, and
// the command ends with every picture in place.
void TestWorkspaceNewDoc::templatePictureArrivingLateStillGetsItsThumbnail()
{
    // Built by hand rather than with writeDb, because each record here needs a picture id: record
    // id refers to picture id.
    const QString source = m_home->filePath(QStringLiteral("late/src/Late.skn"));
    {
        CDataFile db(nullptr, nullptr, false);
        db.doc.cfuid = QStringLiteral("id-Late");
        DiskDatabase::addHeader(db);
        for (int id = 1; id <= 3; ++id)
            DiskDatabase::addItem(db, QStringLiteral("Item %1").arg(id), { id });
        QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
        QVERIFY(db.saveToFile(source, false, true));
    }
    CDataFile header(nullptr, nullptr, false);
    QCOMPARE(header.loadFromFile(source), 0);
    // With quality between 1 and 3, the wizard's value (quality minus one) lies between 0 and 2.
    QVERIFY(header.doc.previewQuality >= 1 && header.doc.previewQuality <= 3);
    const QString sources = m_home->filePath(QStringLiteral("late/pictures/"));
    QVERIFY(QDir().mkpath(sources));
    QList<QByteArray> pictures;
    QList<DocumentCommands::TemplateFile> files;
    // Three JPEGs 40, 80 and 120 pixels wide, each a different colour, saved under their picture
    // names and listed as files to be read from disk.
    for (int id = 1; id <= 3; ++id) {
        QImage image(40 * id, 30, QImage::Format_RGB32);
        image.fill(QColor(20 * id, 90, 160));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG"));
        pictures.append(bytes);
        const QString name = DiskDatabase::pictureName(id);
        QVERIFY(TestSupport::writeFile(sources + name, bytes));
        files.append(DocumentCommands::TemplateFile::fromFile(name, sources + name));
    }

    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    const QString folder = m_home->filePath(QStringLiteral("late/new"));
    QVERIFY(QDir().mkpath(folder));
    prompts.folder = folder;
    ws->setNewFileWizard([&](const QString &chosen, bool) {
        NewFileChoice choice;
        choice.result = 0;
        choice.path = chosen + QStringLiteral("Copy.skn");
        choice.collectionName = QStringLiteral("Copy");
        choice.previewCount = header.doc.previewImages - 1;
        choice.previewQuality = header.doc.previewQuality - 1;
        return choice;
    });
    // The first picture is held back well past the open of three records,
    // which checks its image folder right after the records are read.
    ws->documents()->setPictureCopier([](const QString &from, const QString &to) {
        if (from.endsWith(DiskDatabase::pictureName(1)))
            QThread::msleep(1500);
        return QFile::copy(from, to);
    });
    ws->documents()->setTemplate(TestSupport::readFile(source), files);
    ws->OnNewDoc(true);

    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Copy.skn"));
    QCOMPARE(ws->dataFile()->doc.lines.size(), 3);
    // The pictures land byte for byte in the image folder "Copy", named after "Copy.skn".
    const QString images = folder + QStringLiteral("/Copy/");
    for (int id = 1; id <= 3; ++id)
        QCOMPARE(TestSupport::readFile(images + DiskDatabase::pictureName(id)),
                 pictures.at(id - 1));
    CStorage *store = ws->storage();
    for (int position = 0; position < 3; ++position) {
        // value(0) gives a default entry when a record has no picture, and its id then fails the
        // 1-to-3 check.
        const int id = ws->dataFile()
                           ->doc.lines.at(position)
                           ->getListIdNameImg(DiskDatabase::ImagesField, QStringLiteral("images"))
                           .value(0)
                           .id;
        QVERIFY(id >= 1 && id <= 3);
        // Waits while processing events, for up to eventWait(10000), until the row's first
        // thumbnail is present; it must then be as wide as the storage's image size.
        QTRY_VERIFY_WITH_TIMEOUT(!store->getThumbImage(position).value(0).isNull(),
                                 TestSupport::eventWait(10000));
        QCOMPARE(store->getThumbImage(position).value(0).width(), store->getImageSize().width());
    }
    ws->settings()->setPrompts(nullptr);
}

void TestWorkspaceNewDoc::failedTemplateWriteKeepsOpenDatabase_data()
{
    QTest::addColumn<bool>("emptyBuffer");
    QTest::newRow("empty template") << true;
    QTest::newRow("file cannot be written") << false;
}

// Two ways the template copy cannot be written; both must leave the Old database open and
// unchanged.
void TestWorkspaceNewDoc::failedTemplateWriteKeepsOpenDatabase()
{
    QFETCH(bool, emptyBuffer);
    // Gives each row its own folder tree, so the two runs do not see each other's files.
    const QString tag = emptyBuffer ? QStringLiteral("empty") : QStringLiteral("unwritable");
    const QString old = writeDb(QStringLiteral("fail/") + tag + QStringLiteral("/Old.skn"),
                                QStringLiteral("Old"), 2);
    const QString source = writeDb(QStringLiteral("fail/") + tag + QStringLiteral("/src/T.skn"),
                                   QStringLiteral("T"), 1);
    QVERIFY(!old.isEmpty() && !source.isEmpty());
    const QByteArray oldBytes = TestSupport::readFile(old);
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    open(ws, old);
    const QString folder = m_home->filePath(QStringLiteral("fail/") + tag + QStringLiteral("/new"));
    // A folder where the file should go: it cannot be opened for writing.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/New.skn")));
    prompts.folder = folder;
    ws->setNewFileWizard([&](const QString &chosen, bool) {
        NewFileChoice choice;
        choice.result = 0;
        choice.path = chosen + QStringLiteral("New.skn");
        choice.collectionName = QStringLiteral("New");
        return choice;
    });
    ws->documents()->setTemplate(emptyBuffer ? QByteArray() : TestSupport::readFile(source),
                                 { DocumentCommands::TemplateFile::fromBytes("a.jpg", "A") });
    ws->OnNewDoc(true);

    // Both rows end in this one message and no other.
    QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error/Can't create file!") });
    CDataFile *db = ws->dataFile();
    QCOMPARE(db->cFileName, QStringLiteral("Old.skn"));
    QCOMPARE(db->doc.docName, QStringLiteral("Old"));
    QCOMPARE(db->doc.cfuid, QStringLiteral("id-Old"));
    QCOMPARE(db->doc.lines.size(), 2);
    QCOMPARE(ws->listWidget()->grid->rowCount(), 2);
    QVERIFY(!ws->isAutosavePaused());
    // No image folder was made for "New", so the template picture was not copied when the file
    // failed.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/New")));
    QCOMPARE(TestSupport::readFile(old), oldBytes);
    ws->settings()->setPrompts(nullptr);
}

QTEST_MAIN(TestWorkspaceNewDoc)
#include "tst_workspacenewdoc.moc"
