/*
 * Tests the backup manager dialog: which rotation folders under the backup root are listed, header
 * reading of backup files, narrowing the list to one known database, listing from a custom folder,
 * the restore questions, and the window itself. init gives each test fresh settings whose backup
 * folder is an emptied backups/ folder and whose prompts are scripted. Each test builds a
 * CBackupManagerDlgWin over these, calls checkDir(QString()) to list, and inspects backups(),
 * backupList() and comboBox(). Modal boxes are answered by whenModal callbacks, and cleanup fails
 * the test if a scripted button was never found.
 */
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cbackupmanagerdlg.h"
#include "cbackupmanagerdlgwin.h"
#include "cdatafile.h"
#include "dbmanagerfixtures.h"
#include "modalhelpers.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QLabel>
#include <QtTest>

using ModalTest::click;
using ModalTest::whenModal;

class TestCBackupManagerDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupFolderNames_data();
    void backupFolderNames();
    void headerReading_data();
    void headerReading();
    void emptyBackupFolderShowsOnlyDatabasesAndAll();
    void comboNarrowsToOneDatabase();
    void listNeverKeepsAnEarlierListing();
    void restoreAsksAndRestores();
    void restoreWithSeveralCopiesTellsAndCloses();
    void restoreWithoutSelectionDoesNothing();
    void windowAndKeys();

private:
    QString backupRoot() const { return m_home.filePath(QStringLiteral("backups/")); }
    QStringList shownTexts(CBackupManagerDlg *dlg) const;
    QString knownDb(const QString &fileName, const QString &cfuid, const QString &title);

    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    ScriptedPrompts m_prompts;
};

void TestCBackupManagerDlg::init()
{
    // missingButtons gathers the buttons a whenModal callback could not click; it starts empty
    // here and cleanup requires it still empty.
    ModalTest::missingButtons().clear();
    // Both folders are emptied so that no backup or known database left by an earlier test shows
    // up in the lists.
    QDir(backupRoot()).removeRecursively();
    QDir(m_home.filePath(QStringLiteral("known"))).removeRecursively();
    QDir().mkpath(backupRoot());
    m_settings = new CAppSettings(this);
    m_settings->getLocalDataPath();
    m_settings->backupFolder = backupRoot();
    m_prompts = ScriptedPrompts();
    // The settings hold a pointer to this member, so the reset clears the scripted answers and the
    // recorded questions.
    m_settings->setPrompts(&m_prompts);
    m_db = new CDataFile(nullptr, m_settings, false);
}

void TestCBackupManagerDlg::cleanup()
{
    QCOMPARE(ModalTest::missingButtons(), QStringList());
    delete m_db;
    delete m_settings;
}

// Keeps each item text up to its first '(', so "a0(...)" becomes "a0", and sorts the result so
// that tests do not depend on the listing order.
QStringList TestCBackupManagerDlg::shownTexts(CBackupManagerDlg *dlg) const
{
    QStringList texts;
    for (int i = 0; i < dlg->backupList()->count(); ++i)
        texts.append(dlg->backupList()->item(i)->text().section(QLatin1Char('('), 0, 0));
    texts.sort();
    return texts;
}

// Writes a database under known/ and registers it as a known database; on a failed write it
// returns an empty string, which callers check with QVERIFY.
QString TestCBackupManagerDlg::knownDb(const QString &fileName, const QString &cfuid,
                                       const QString &title)
{
    const QString path = m_home.filePath(QStringLiteral("known/") + fileName);
    if (!DbManagerFixtures::writeDb(path, cfuid, title))
        return QString();
    m_settings->databases.append(path);
    return path;
}

// A folder is listed only when it is the file name followed by one rotation digit, for example
// Varozo.skn0 holding Varozo.skn.
void TestCBackupManagerDlg::backupFolderNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("listed");
    QTest::newRow("rotation 0") << "Varozo.skn0"
                                << "Varozo.skn" << true;
    QTest::newRow("rotation 9") << "Varozo.skn9"
                                << "Varozo.skn" << true;
    // One character after ".skn" only: generation 10 and later are not listed.
    QTest::newRow("rotation 10") << "Varozo.skn10"
                                 << "Varozo.skn" << false;
    // The base name ends at the first dot of the folder name.
    QTest::newRow("dotted, file of the first part") << "My.Varozo.skn0"
                                                    << "My.skn" << true;
    // The folder's base is "My", so only My.skn is looked for inside it and My.Varozo.skn is
    // ignored.
    QTest::newRow("dotted, file of the whole name") << "My.Varozo.skn0"
                                                    << "My.Varozo.skn" << false;
    QTest::newRow("folder without its file") << "Varozo.skn1"
                                             << "Other.skn" << false;
    // Without a rotation digit, the folder is not taken as a backup.
    QTest::newRow("no rotation number") << "Varozo.skn"
                                        << "Varozo.skn" << false;
}

void TestCBackupManagerDlg::backupFolderNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(bool, listed);
    // The database title is Varozo, and a listed entry shows that title followed by a
    // parenthesised part.
    QVERIFY(DbManagerFixtures::writeDb(backupRoot() + folder + QLatin1Char('/') + file,
                                       QStringLiteral("id-v"), QStringLiteral("Varozo")));
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    QCOMPARE(dlg->backups().size(), listed ? 1 : 0);
    QCOMPARE(dlg->backupList()->count(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(dlg->backups().at(0).path, backupRoot() + folder + QLatin1Char('/') + file);
        const QString text = dlg->backupList()->item(0)->text();
        QVERIFY2(text.startsWith(QStringLiteral("Varozo(")) && text.endsWith(QLatin1Char(')')),
                 qPrintable(text));
    }
}

void TestCBackupManagerDlg::headerReading_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("database") << "good" << true;
    QTest::newRow("wrong magic") << "magic" << false;
    QTest::newRow("version 536") << "536" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("truncated") << "short" << false;
}

void TestCBackupManagerDlg::headerReading()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    // Each kind writes a different file at the same backup path; "missing" writes nothing.
    const QString path = backupRoot() + QStringLiteral("Coins.skn0/Coins.skn");
    if (kind == QLatin1String("good") || kind == QLatin1String("short"))
        QVERIFY(DbManagerFixtures::writeDb(path, QStringLiteral("id-c"), QStringLiteral("Coins")));
    else if (kind == QLatin1String("magic"))
        QVERIFY(DbManagerFixtures::writeWrongMagic(path));
    else if (kind == QLatin1String("536"))
        QVERIFY(DbManagerFixtures::writeVersion536(path));
    // Cutting the file to 40 bytes keeps the length, magic and version written first but cuts off
    // the rest of the header, so reading it must fail.
    if (kind == QLatin1String("short"))
        QVERIFY(TestSupport::writeFile(path, TestSupport::readFile(path).left(40)));

    CBackupManagerDlg::sDBFile info;
    // On failure, info.name must stay empty; on success, the name, id, path, record count and
    // creation time come from the header.
    QCOMPARE(CBackupManagerDlg::loadDBInfo(path, info), readable);
    if (readable) {
        QCOMPARE(info.name, QStringLiteral("Coins"));
        QCOMPARE(info.cfuid, QStringLiteral("id-c"));
        QCOMPARE(info.path, path);
        QCOMPARE(info.recordCount, 1);
        QVERIFY(info.created.isValid());
    } else {
        QVERIFY(info.name.isEmpty());
    }
    // The list shows the file only when its header can be read.
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    win.content()->checkDir(QString());
    QCOMPARE(win.content()->backupList()->count(), readable ? 1 : 0);
}

void TestCBackupManagerDlg::emptyBackupFolderShowsOnlyDatabasesAndAll()
{
    QVERIFY(!knownDb(QStringLiteral("A.skn"), QStringLiteral("id-a"), QStringLiteral("Alpha"))
                 .isEmpty());
    // A known database whose file is missing gets no entry in the combo.
    m_settings->databases.append(m_home.filePath(QStringLiteral("known/missing.skn")));
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    QCOMPARE(dlg->backupList()->count(), 0);
    // The combo holds Alpha and then "All", whose data 1000 is the category that shows every
    // backup; "All" is selected at the start.
    QCOMPARE(dlg->comboBox()->count(), 2);
    QCOMPARE(dlg->comboBox()->itemText(0), QStringLiteral("Alpha"));
    QCOMPARE(dlg->comboBox()->itemText(1), QStringLiteral("All"));
    QCOMPARE(dlg->comboBox()->itemData(1).toInt(), 1000);
    QCOMPARE(dlg->comboBox()->currentIndex(), 1);
}

void TestCBackupManagerDlg::comboNarrowsToOneDatabase()
{
    QVERIFY(!knownDb(QStringLiteral("A.skn"), QStringLiteral("id-a"), QStringLiteral("Alpha"))
                 .isEmpty());
    QVERIFY(!knownDb(QStringLiteral("B.skn"), QStringLiteral("id-b"), QStringLiteral("Beta"))
                 .isEmpty());
    // The backup file is named by the folder up to its first dot plus ".skn", so "A.skn0" holds
    // "A.skn0/A.skn".
    const auto backup = [this](const QString &folder, const QString &cfuid, const QString &name) {
        const QString base = folder.section(QLatin1Char('.'), 0, 0);
        return DbManagerFixtures::writeDb(
            backupRoot() + folder + QLatin1Char('/') + base + QStringLiteral(".skn"), cfuid, name);
    };
    QVERIFY(backup(QStringLiteral("A.skn0"), QStringLiteral("id-a"), QStringLiteral("a0")));
    QVERIFY(backup(QStringLiteral("A.skn1"), QStringLiteral("id-a"), QStringLiteral("a1")));
    QVERIFY(backup(QStringLiteral("B.skn0"), QStringLiteral("id-b"), QStringLiteral("b0")));
    // Same id, other file name; same file name, other id: shown under "All" only.
    QVERIFY(backup(QStringLiteral("C.skn0"), QStringLiteral("id-a"), QStringLiteral("c0")));
    QVERIFY(backup(QStringLiteral("A.skn2"), QStringLiteral("id-z"), QStringLiteral("z0")));

    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    // Under "All", all five backups are listed.
    QCOMPARE(shownTexts(dlg), (QStringList { "a0", "a1", "b0", "c0", "z0" }));
    // Alpha only gets the backups whose id is id-a and whose file is A.skn: a0 and a1.
    dlg->comboBox()->setCurrentIndex(0);
    QCOMPARE(shownTexts(dlg), (QStringList { "a0", "a1" }));
    // Category 1 is Beta, the second known database.
    dlg->setCurrentCat(1);
    QCOMPARE(shownTexts(dlg), QStringList { "b0" });
    dlg->setCurrentCat(1000);
    QCOMPARE(shownTexts(dlg).size(), 5);
    // Categories that are neither a combo position nor 1000, such as 7 and -1, list nothing.
    dlg->setCategories(7);
    QCOMPARE(dlg->backupList()->count(), 0);
    dlg->setCategories(-1);
    QCOMPARE(dlg->backupList()->count(), 0);
}

void TestCBackupManagerDlg::listNeverKeepsAnEarlierListing()
{
    QVERIFY(DbManagerFixtures::writeDb(backupRoot() + QStringLiteral("A.skn0/A.skn"),
                                       QStringLiteral("id-a"), QStringLiteral("a0")));
    // The elsewhere folder has no rotation digit, so the first listing does not include the backup
    // inside it.
    const QString custom = m_home.filePath(QStringLiteral("backups/elsewhere"));
    QVERIFY(DbManagerFixtures::writeDb(custom + QStringLiteral("/Q.skn3/Q.skn"),
                                       QStringLiteral("id-q"), QStringLiteral("q3")));
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    QCOMPARE(shownTexts(dlg), QStringList { "a0" });

    // The scripted answer picks the custom folder; the question offers the backup root as the
    // start folder.
    m_prompts.folderAnswers = QStringList { custom };
    dlg->OnRestoreFromPath();
    QCOMPARE(m_prompts.folderQuestions.size(), 1);
    QCOMPARE(m_prompts.folderQuestions.at(0),
             QStringLiteral("Restore from custom path @ ") + backupRoot());
    // The new listing replaces the earlier one entirely: a0 is gone and the combo is back on
    // "All".
    QCOMPARE(shownTexts(dlg), QStringList { "q3" });
    QCOMPARE(dlg->comboBox()->currentText(), QStringLiteral("All"));

    // An empty answer, as on a cancelled folder choice, keeps the current listing.
    m_prompts.folderAnswers = QStringList { QString() };
    dlg->OnRestoreFromPath();
    QCOMPARE(shownTexts(dlg), QStringList { "q3" });
}

void TestCBackupManagerDlg::restoreAsksAndRestores()
{
    const QString known
        = knownDb(QStringLiteral("A.skn"), QStringLiteral("id-a"), QStringLiteral("current"));
    QVERIFY(!known.isEmpty());
    const QString backup = backupRoot() + QStringLiteral("A.skn0/A.skn");
    QVERIFY(DbManagerFixtures::writeDb(backup, QStringLiteral("id-a"), QStringLiteral("older")));

    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    win.show();
    // Restore acts on the current row, here the only backup.
    dlg->backupList()->setCurrentRow(0);

    // No: nothing changes.
    whenModal([](QWidget *box) { click(box, QStringLiteral("No")); });
    // Answering No leaves the result at 0, the window open and the known file unchanged.
    dlg->OnRestore();
    QCOMPARE(dlg->result(), 0);
    QVERIFY(win.isVisible());
    QVERIFY(TestSupport::readFile(known) != TestSupport::readFile(backup));

    QString question;
    whenModal([&question](QWidget *box) {
        const auto labels = box->findChildren<QLabel *>();
        for (QLabel *label : labels)
            question += label->text();
        click(box, QStringLiteral("Yes"));
    });
    // Answering Yes copies the backup over the known database byte for byte, sets the result to 1
    // and closes the window.
    dlg->OnRestore();
    QVERIFY(question.contains(QStringLiteral("Your current database will be overwritten!")));
    QCOMPARE(dlg->result(), 1);
    QVERIFY(!win.isVisible());
    QCOMPARE(TestSupport::readFile(known), TestSupport::readFile(backup));
}

void TestCBackupManagerDlg::restoreWithSeveralCopiesTellsAndCloses()
{
    // Two known files share the id id-a, so a restore target cannot be chosen.
    QVERIFY(
        !knownDb(QStringLiteral("A.skn"), QStringLiteral("id-a"), QStringLiteral("one")).isEmpty());
    QVERIFY(!knownDb(QStringLiteral("copy/A.skn"), QStringLiteral("id-a"), QStringLiteral("two"))
                 .isEmpty());
    QVERIFY(DbManagerFixtures::writeDb(backupRoot() + QStringLiteral("A.skn0/A.skn"),
                                       QStringLiteral("id-a"), QStringLiteral("older")));
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    win.show();
    dlg->backupList()->setCurrentRow(0);
    QString message;
    // The inner callback is registered while the question is shown, so it answers the information
    // box that follows the Yes.
    whenModal([&message](QWidget *box) {
        whenModal([&message](QWidget *info) {
            const auto labels = info->findChildren<QLabel *>();
            for (QLabel *label : labels)
                message += label->text();
            click(info, QStringLiteral("Ok"));
        });
        click(box, QStringLiteral("Yes"));
    });
    dlg->OnRestore();
    QVERIFY2(message.contains(QStringLiteral("Multiple Copies of same database detected!")),
             qPrintable(message));
    // After the information box the result stays 0, and the window still closes.
    QCOMPARE(dlg->result(), 0);
    QVERIFY(!win.isVisible());
}

void TestCBackupManagerDlg::restoreWithoutSelectionDoesNothing()
{
    QVERIFY(DbManagerFixtures::writeDb(backupRoot() + QStringLiteral("A.skn0/A.skn"),
                                       QStringLiteral("id-a"), QStringLiteral("older")));
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    CBackupManagerDlg *dlg = win.content();
    dlg->checkDir(QString());
    QVERIFY(!dlg->backupList()->currentItem());
    dlg->OnRestore(); // would stop here if it asked
    QCOMPARE(dlg->result(), 0);
}

void TestCBackupManagerDlg::windowAndKeys()
{
    // The window has a fixed size and title, a close button but no minimise button, and a fixed
    // list geometry.
    CBackupManagerDlgWin win(m_db, m_settings, nullptr);
    QCOMPARE(win.size(), QSize(400, 500));
    QCOMPARE(win.windowTitle(), QStringLiteral("Backup Manager"));
    QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(win.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(win.content()->backupList()->geometry(), QRect(10, 40, 380, 415));
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    // Neither Escape nor Return closes the window.
    QTest::keyClick(&win, Qt::Key_Escape);
    QTest::keyClick(&win, Qt::Key_Return);
    QVERIFY(win.isVisible());
}

QTEST_MAIN(TestCBackupManagerDlg)
#include "tst_cbackupmanagerdlg.moc"
