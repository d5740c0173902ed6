// The new-database chooser driven offscreen over a scripted workspace: which
// command each way out runs, and what "Use existing DB as Template" hands
// over in the template buffers.

#include "cdatafile.h"
#include "cdbcreatormanager.h"
#include "cdbcreatormanagerwin.h"
#include "documentcommands.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "templateworkspace.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Records every command the chooser sends; newDocument(true) keeps what the
// template buffers held at that moment.
class ScriptedWorkspace : public TemplateWorkspace
{
public:
    // The DocumentCommands pointer is not owned. cleanup resets the workspace before the commands,
    // so docs stays valid for the whole life of this object.
    explicit ScriptedWorkspace(DocumentCommands *commands)
        : docs(commands)
    {
    }
    DocumentCommands *documents() override { return docs; }
    void openDocument() override { calls.append(QStringLiteral("open")); }
    // Only a template run takes a snapshot of the buffers, so handedBytes and handedFiles keep
    // what the last "new template" call saw. A plain "new" leaves them untouched.
    void newDocument(bool fromTemplate) override
    {
        calls.append(fromTemplate ? QStringLiteral("new template") : QStringLiteral("new"));
        if (fromTemplate) {
            handedBytes = docs->templateBuffer();
            handedFiles = docs->templateFiles();
        }
    }
    void loadTemplate() override { calls.append(QStringLiteral("gallery")); }
    // Stands in for the file dialog. It logs "choose" and keeps the title and filter for
    // cancelledChoiceKeepsChooserOpen, then returns answer. An empty answer acts as a cancelled
    // choice.
    QString chooseDatabaseFile(QWidget *, const QString &title, const QString &,
                               const QString &filter) override
    {
        calls.append(QStringLiteral("choose"));
        chooserTitle = title;
        chooserFilter = filter;
        return answer;
    }

    // Not owned; shared with the test's commands object.
    DocumentCommands *docs;
    QStringList calls;
    // The path the chooser "picks"; an empty value means the user cancelled.
    QString answer;
    QString chooserTitle;
    QString chooserFilter;
    QByteArray handedBytes;
    QList<DocumentCommands::TemplateFile> handedFiles;
};

// Reduces the files to their names in list order, so one QStringList comparison checks both which
// pictures were taken and their order.
QStringList namesOf(const QList<DocumentCommands::TemplateFile> &files)
{
    QStringList names;
    for (const DocumentCommands::TemplateFile &file : files)
        names.append(file.name);
    return names;
}

} // namespace

// Inherits OpenDatabase privately for open(), close(), db, settings and home, which every test
// uses.
class TestCDBCreatorManager : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    // Prompts are installed on settings before the commands and window exist, so any message they
    // show lands in prompts->messages. The window is shown and exposed so that mouse clicks hit
    // real geometry.
    void init()
    {
        QVERIFY(open());
        prompts = std::make_unique<ScriptedPrompts>();
        settings->setPrompts(prompts.get());
        commands = std::make_unique<DocumentCommands>(db.get(), settings.get(), nullptr, nullptr);
        workspace = std::make_unique<ScriptedWorkspace>(commands.get());
        window = std::make_unique<CDBCreatorManagerWin>(db.get(), settings.get(), workspace.get(),
                                                        nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The picture limit is static and would carry over into later test functions, so it is reset
    // here after onlyPlainPicturesAreTaken lowers it. Teardown runs in reverse order of
    // construction: the window goes before the workspace it points to, the workspace before the
    // commands, and prompts are detached from settings before they are destroyed.
    void cleanup()
    {
        DocumentCommands::templatePictureLimit = DocumentCommands::defaultTemplatePictureLimit;
        window.reset();
        workspace.reset();
        commands.reset();
        settings->setPrompts(nullptr);
        prompts.reset();
        close();
    }

    void layout();
    void waysOut_data();
    void waysOut();
    void keysDoNotEndIt();
    void cancelledChoiceKeepsChooserOpen();
    void handedOver_data();
    void handedOver();
    void eachRunStartsEmpty();
    void protectedDatabase_data();
    void protectedDatabase();
    void onlyPlainPicturesAreTaken();
    void templateThatIsAFifoIsNotRead();

private:
    // A database file at relative (under the home folder) with one item,
    // its image folder holding the given files; password protects it.
    QString writeDatabase(const QString &relative, const QStringList &pictures,
                          const QString &password = QString())
    {
        // The path sits under the fixture's home folder, and mkpath creates every missing parent,
        // so nested names such as "pw/new/..." or "d/coins.2019.skn" can be written directly.
        const QString path = home->filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        CDataFile source(nullptr, settings.get(), false);
        source.setCFilePath(QFileInfo(path).absolutePath());
        source.setCFileName(QFileInfo(path).fileName());
        // The header has a single string field with id "title". defLine is cleared and rebuilt
        // from that header so that the default line and the one record share the same one-field
        // layout.
        CDataFile::sdtype title;
        title.type = CDataFile::TypeString;
        title.id = QStringLiteral("title");
        title.title = QStringLiteral("Title");
        source.doc.docHeader.append(title);
        source.doc.defLine->clearFields();
        source.construcDataLine(source.doc.defLine);
        // The record gets the same layout as the header, and its first field is set to "one". If
        // the item list refuses it, the run stops at once, because no test can use a database
        // without its item.
        auto *record = new CDataFile::slinedata;
        source.construcDataLine(record);
        record->setStringValue(0, QStringLiteral("one"), CDataFile::TypeString,
                               QStringLiteral("title"));
        if (!source.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        // The password is set before saving, so the bytes on disk carry the lock. Any failure
        // returns an empty QString, and every caller checks for that with QVERIFY(!isEmpty()).
        if (!password.isEmpty() && !source.setPassword(password))
            return QString();
        if (!source.saveToFile(path, false, true))
            return QString();
        // The image folder is the database's directory plus the file name up to its first dot. For
        // example, "d/coins.2019.skn" gives ".../d/coins", which is the case the "dotted name uses
        // the base name" row checks.
        const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/')
            + QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
        // A name ending in "/" becomes a subfolder, such as "sub.jpg/", a directory named like a
        // picture. Any other name becomes a file whose content is its own name in UTF-8, so a copy
        // can later be compared with name.toUtf8(). The folder is created only for a non-empty
        // list, so {} leaves no image folder at all.
        for (const QString &name : pictures) {
            if (name.endsWith(QLatin1Char('/'))) {
                QDir().mkpath(folder + QLatin1Char('/') + name);
                continue;
            }
            QDir().mkpath(folder);
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly))
                return QString();
            file.write(name.toUtf8());
        }
        return path;
    }

    // Collects every message the code under test shows, because init installs it on settings
    // before anything else is built.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<DocumentCommands> commands;
    std::unique_ptr<ScriptedWorkspace> workspace;
    std::unique_ptr<CDBCreatorManagerWin> window;
};

// The three 180x128 buttons sit at x 16, 212 and 408, 196 apart (180 plus a 16 gap). The last one
// ends at 588, and adding the 16 margin gives the window width of 604.
void TestCDBCreatorManager::layout()
{
    CDBCreatorManager *chooser = window->m_pContent;
    QCOMPARE(window->windowTitle(), QStringLiteral("Create New"));
    QCOMPARE(window->size(), QSize(604, 180));
    const struct
    {
        QToolButton *button;
        const char *text;
        int x;
    } buttons[] = { { chooser->m_pWebButton, "Browse On-line Templates", 16 },
                    { chooser->m_pGenButton, "Generate standard Template", 212 },
                    { chooser->m_pDbButton, "Use existing DB as Template", 408 } };
    for (const auto &b : buttons) {
        QCOMPARE(b.button->text(), QString::fromLatin1(b.text));
        QCOMPARE(b.button->geometry(), QRect(b.x, 35, 180, 128));
        QCOMPARE(b.button->iconSize(), QSize(64, 64));
        QVERIFY2(!b.button->icon().isNull(), b.text);
    }
    // Grabbing the window checks that it actually renders offscreen.
    QVERIFY(!window->grab().isNull());
}

// Each row names a way out and the exact list of commands the workspace must record for it.
void TestCDBCreatorManager::waysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("title-bar close") << "close" << QStringList { "open" };
    QTest::newRow("on-line templates") << "web" << QStringList { "gallery" };
    QTest::newRow("standard template") << "gen" << QStringList { "new" };
    QTest::newRow("existing database") << "db" << QStringList { "choose", "new template" };
}

// Only a close without a choice leads back to the database page; a choice
// closes the window and runs its own command only.
void TestCDBCreatorManager::waysOut()
{
    // A real database is written even for rows that never choose a file, so the "db" row finds a
    // readable file with no pictures.
    QFETCH(QString, way);
    CDBCreatorManager *chooser = window->m_pContent;
    workspace->answer = writeDatabase(QStringLiteral("src/coins.skn"), {});
    QVERIFY(!workspace->answer.isEmpty());
    if (way == QLatin1String("close"))
        window->close();
    else
        QTest::mouseClick(way == QLatin1String("web")       ? chooser->m_pWebButton
                              : way == QLatin1String("gen") ? chooser->m_pGenButton
                                                            : chooser->m_pDbButton,
                          Qt::LeftButton);
    // Each way out records only its own command. For example, "web" gives "gallery" without a
    // following "open".
    QTEST(workspace->calls, "calls");
    QVERIFY(!window->isVisible());
    // m_openOnClose is still set after every way out, yet "open" appears only in the plain-close
    // row, so the flag alone does not send the open command.
    QVERIFY(chooser->m_openOnClose);
}

void TestCDBCreatorManager::keysDoNotEndIt()
{
    // Escape, Return and Enter each go to the window. None of them may close it or send any
    // command.
    for (const int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(window.get(), Qt::Key(key));
    QVERIFY(window->isVisible());
    QVERIFY(workspace->calls.isEmpty());
}

// An empty answer cancels the file choice: after "choose" nothing is sent, and the chooser stays
// on screen for another try.
void TestCDBCreatorManager::cancelledChoiceKeepsChooserOpen()
{
    workspace->answer.clear();
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    QCOMPARE(workspace->calls, QStringList { "choose" });
    QCOMPARE(workspace->chooserTitle, QStringLiteral("Add DataBase"));
    QVERIFY(workspace->chooserFilter.contains(QStringLiteral("(*.skn)")));
    QVERIFY(window->isVisible());
    // Closed afterwards: back to the database page, once.
    window->close();
    // A later close still goes back to the database page exactly once, after the earlier "choose".
    QCOMPARE(workspace->calls, QStringList({ "choose", "open" }));
}

// The first row traces the filter. From b.jpg, a.JPG, c.png, d.jpeg and the folder sub.jpg/, only
// the .jpg files in any case are kept, and they are sorted ignoring case: a.JPG, b.jpg.
void TestCDBCreatorManager::handedOver_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QStringList>("pictures");

    QTest::newRow("pictures in name order, case ignored")
        << "a/coins.skn" << QStringList { "b.jpg", "a.JPG", "c.png", "d.jpeg", "sub.jpg/" }
        << QStringList { "a.JPG", "b.jpg" };
    QTest::newRow("only PNG pictures")
        << "b/coins.skn" << QStringList { "x.png", "y.PNG" } << QStringList {};
    QTest::newRow("no image folder") << "c/coins.skn" << QStringList {} << QStringList {};
    QTest::newRow("dotted name uses the base name")
        << "d/coins.2019.skn" << QStringList { "p1.jpg" } << QStringList { "p1.jpg" };
}

// The file's bytes unchanged, and its pictures by path under their names.
void TestCDBCreatorManager::handedOver()
{
    QFETCH(QString, file);
    QFETCH(QStringList, onDisk);
    const QString path = writeDatabase(file, onDisk);
    QVERIFY(!path.isEmpty());
    workspace->answer = path;
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    QCOMPARE(workspace->calls, QStringList({ "choose", "new template" }));
    // The template bytes must equal the file on disk byte for byte.
    QCOMPARE(workspace->handedBytes, TestSupport::readFile(path));
    QTEST(namesOf(workspace->handedFiles), "pictures");
    // Each picture travels as a source path with no bytes. The file at that path holds its own
    // name, as writeDatabase wrote it.
    for (const DocumentCommands::TemplateFile &picture : qAsConst(workspace->handedFiles)) {
        QVERIFY(picture.bytes.isEmpty()); // copied from disk, never held
        QCOMPARE(TestSupport::readFile(picture.sourcePath), picture.name.toUtf8());
    }
}

void TestCDBCreatorManager::eachRunStartsEmpty()
{
    // Old buffers are placed first. A cancelled choice must still empty both, so a new run never
    // inherits an earlier template.
    commands->setTemplate("old bytes",
                          { DocumentCommands::TemplateFile::fromBytes("old.jpg", "old") });
    workspace->answer.clear();
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    QVERIFY(commands->templateBuffer().isEmpty());
    QVERIFY(commands->templateFiles().isEmpty());

    // A file that cannot be read: empty bytes, no pictures, and the wizard
    // still runs in template mode (it refuses an empty template itself).
    commands->setTemplate("old bytes",
                          { DocumentCommands::TemplateFile::fromBytes("old.jpg", "old") });
    workspace->answer = home->filePath(QStringLiteral("missing/gone.skn"));
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    // Calls build up across both clicks. The cancelled first click adds only "choose"; the
    // unreadable file adds "choose" and then "new template".
    QCOMPARE(workspace->calls, QStringList({ "choose", "choose", "new template" }));
    QVERIFY(workspace->handedBytes.isEmpty());
    QVERIFY(workspace->handedFiles.isEmpty());
}

void TestCDBCreatorManager::protectedDatabase_data()
{
    // answers is what the password question returns, given is the password it types in, and handed
    // says whether the template should reach the workspace.
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("handed");
    QTest::newRow("right password") << true << "secret" << true;
    QTest::newRow("wrong password") << true << "guess" << false;
    QTest::newRow("cancelled") << false << "" << false;
}

// A protected database goes over only with its password; the copy keeps the
// lock (its bytes are the file's), and opens without a second question.
void TestCDBCreatorManager::protectedDatabase()
{
    QFETCH(bool, answers);
    QFETCH(QString, given);
    QFETCH(bool, handed);
    const QString path = writeDatabase(QStringLiteral("pw/locked.skn"), { "a.jpg" }, "secret");
    QVERIFY(!path.isEmpty());
    // The question counts its calls and fills in the row's password. Each click must ask exactly
    // once.
    int asked = 0;
    commands->setPasswordQuestion([&](const QString &, QString &password) {
        ++asked;
        password = given;
        return answers;
    });
    workspace->answer = path;
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(workspace->calls.contains("new template"), handed);
    QCOMPARE(window->isVisible(), !handed);
    // Only a wrong password shows a message. A right password and a cancel both show none.
    QCOMPARE(prompts->messages.size(), given == QLatin1String("guess") ? 1 : 0);
    // A refused template leaves both buffers empty and the chooser open.
    if (!handed) {
        QVERIFY(commands->templateBuffer().isEmpty());
        QVERIFY(commands->templateFiles().isEmpty());
        return;
    }
    QCOMPARE(workspace->handedBytes, TestSupport::readFile(path));
    CDataFile::sDBFile header;
    const QString copy = home->filePath(QStringLiteral("pw/new/copy.skn"));
    // writeTemplateFiles puts the bytes at copy and the pictures in a folder named after it. For
    // example, "pw/new/copy.skn" gets "pw/new/copy/a.jpg".
    QVERIFY(commands->writeTemplateFiles(copy));
    // The preview header, read with no password, still shows an access mode and a password, so the
    // copy kept the lock.
    QVERIFY(CDataFile::loadDBPreview(copy, header, QString()));
    QVERIFY(header.accessMode != 0);
    QVERIFY(!header.password.isEmpty());
    // The copy counts as already verified, which is why opening it does not ask again.
    QVERIFY(commands->isPasswordVerified(copy));
    QCOMPARE(TestSupport::readFile(home->filePath("pw/new/copy/a.jpg")), QByteArray("a.jpg"));
}

// A FIFO link, a link out of the folder and an oversized (sparse) file in
// the template's image folder: none is handed over, and none is copied even
// when handed over directly; the user hears of them once. The size limit
// is lowered so that a sparse file of a few kilobytes stands for 3 GB.
void TestCDBCreatorManager::onlyPlainPicturesAreTaken()
{
    const QString path = writeDatabase(QStringLiteral("odd/coins.skn"), { "a.jpg", "c.jpg" });
    QVERIFY(!path.isEmpty());
    // writeDatabase named the image folder "coins" after "coins.skn".
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/coins/");
    const QString fifo = home->filePath(QStringLiteral("pipe"));
    // The FIFO is created outside the image folder and linked in as fifo.jpg, so by name it looks
    // like an ordinary picture.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link(fifo, folder + QStringLiteral("fifo.jpg")));
    const QString secret = home->filePath(QStringLiteral("secret.txt"));
    QVERIFY(TestSupport::writeFile(secret, "not a picture of the template"));
    QVERIFY(QFile::link(secret, folder + QStringLiteral("outside.jpg")));
    // Resizing a freshly opened empty file to 64 KiB makes a sparse file. With the limit at 16
    // KiB, it is four times too large.
    QFile sparse(folder + QStringLiteral("big.jpg"));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    QVERIFY(sparse.resize(64 * 1024));
    sparse.close();
    DocumentCommands::templatePictureLimit = 16 * 1024;

    workspace->answer = path;
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    // Only the two plain files are handed over, and one message names all three rejected entries.
    QCOMPARE(namesOf(workspace->handedFiles), QStringList({ "a.jpg", "c.jpg" }));
    QCOMPARE(prompts->messages.size(), 1);
    for (const char *name : { "big.jpg", "fifo.jpg", "outside.jpg" })
        QVERIFY2(prompts->messages.first().contains(QLatin1String(name)),
                 qPrintable(prompts->messages.first()));

    // Handed over anyway (as a list made before the folder changed), the
    // copy takes only the plain files, and never waits on the FIFO.
    QList<DocumentCommands::TemplateFile> files = workspace->handedFiles;
    for (const char *name : { "fifo.jpg", "outside.jpg", "big.jpg" })
        files.append(DocumentCommands::TemplateFile::fromFile(QLatin1String(name),
                                                              folder + QLatin1String(name)));
    commands->setTemplate(TestSupport::readFile(path), files);
    const QString target = home->filePath(QStringLiteral("made/copy.skn"));
    // A read of the FIFO would wait for a writer for good.
    QVERIFY(commands->writeTemplateFiles(target));
    const QString made = home->filePath(QStringLiteral("made/copy/"));
    // QDir::System is included so that a FIFO or link created in the target would show up in the
    // listing.
    QCOMPARE(QDir(made).entryList(QDir::Files | QDir::System, QDir::Name),
             QStringList({ "a.jpg", "c.jpg" }));
    QCOMPARE(TestSupport::readFile(made + QStringLiteral("a.jpg")), QByteArray("a.jpg"));
}

void TestCDBCreatorManager::templateThatIsAFifoIsNotRead()
{
    // The template path itself is a FIFO, so opening it for reading would block.
    const QString fifo = home->filePath(QStringLiteral("template.skn"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    workspace->answer = fifo;
    // Read, it would wait for a writer for good; refused, the wizard runs
    // in template mode on no bytes and says the template cannot be read.
    QTest::mouseClick(window->m_pContent->m_pDbButton, Qt::LeftButton);
    // The wizard still starts in template mode, with nothing in either buffer.
    QCOMPARE(workspace->calls, QStringList({ "choose", "new template" }));
    QVERIFY(workspace->handedBytes.isEmpty());
    QVERIFY(workspace->handedFiles.isEmpty());
}

// Builds main() with a QApplication so that widgets can be shown offscreen.
QTEST_MAIN(TestCDBCreatorManager)
#include "tst_cdbcreatormanager.moc"
