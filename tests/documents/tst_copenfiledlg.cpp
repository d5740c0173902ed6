/*
 * Qt Test cases for the open-database window COpenFileDlgWin and its page COpenFileDlg, which
 * shows one card per database path remembered in the settings. A loading pass, started by
 * preloadDBPreviews or loadDBPreviews, runs while isLoading is true. It fills the cards and drops
 * from the remembered list any path it cannot read. Tests wait for it with waitForPass before
 * checking cards, entries and settings. whenModal callbacks answer the page's questions,
 * ScriptedPrompts answers folder questions, and UrlCatcher records URLs meant for the desktop.
 * init gives each test fresh settings and a fresh database object. cleanup fails if a scripted
 * click found no button.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "celistwidget.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "dbmanagerfixtures.h"
#include "knpaths.h"
#include "materializeitemdelegate.h"
#include "modalhelpers.h"
#include "sanitizerslowdown.h"
#include "scriptedprompts.h"
#include "scrollarea.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QScrollBar>
#include <QtTest>

#include <sys/stat.h>

using ModalTest::click;
using ModalTest::whenModal;

namespace {

// Registered as the desktop handler for https and file URLs; it only records each URL it is asked
// to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Every label text of a dialog, joined.
QString dialogText(QWidget *dialog)
{
    QStringList texts;
    const auto labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels)
        texts.append(label->text());
    // Labels come in findChildren order; the '|' keeps the texts apart for contains checks.
    return texts.join(QLatin1Char('|'));
}

} // namespace

class TestCOpenFileDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unreadableDatabasesGetNoCard_data();
    void unreadableDatabasesGetNoCard();
    void missingDatabaseBetweenPassesLosesItsCard();
    void fiveCardsAt800x530();
    void dropCardFiveOnCardTwoSwapsExactlyThoseTwo();
    void dropBetweenCardsOnlyResetsTheView();
    void passesDuringAPassNeitherMixNorDeadlock();
    void reusedRowsRefreshEveryRoleAndSurplusRowsGo();
    void forgetDuringAPassKeepsReadsOnTheirCards();
    void keyboardScrollsTheCardsAlong();
    void openWithoutPasswordHandsBackThePath();
    void openWithPasswordChecksIt();
    void lockWithoutStoredWordIsNotCheckedAgainstTheOpenDatabase();
    void commandsDoNothingWithoutDatabases();
    void forgetAsksOnceAndSavesTheSettings();
    void addDatabaseFolderAddsAndReloads();
    void backupNowWritesABackupFolder();
    void newAndHelp();
    void clickingThePathRevealsTheFolder_data();
    void clickingThePathRevealsTheFolder();
    void bandShowsTheSelectedDatabase();
    void clickingThePreviewOpens();
    void escapeAndReturnDoNotEndTheRun();

private:
    QString dbPath(const QString &name) const
    {
        // Database file named name with the .skn suffix, in the test home's dbs folder.
        return m_home.filePath(QStringLiteral("dbs/") + name + QStringLiteral(".skn"));
    }
    // Remembers count readable databases named "Db 1" ... "Db n".
    void rememberDatabases(int count);
    // True once the current pass has ended, false if it is still running when the wait limit runs
    // out.
    bool waitForPass(COpenFileDlg *page);
    QStringList cardTitles(COpenFileDlg *page) const;
    QString settingsFilePath() const
    {
        // Depends on localDataPath, which getLocalDataPath fills.
        return m_settings->localDataPath + QStringLiteral("sknset.cfg");
    }
    static QByteArray fileBytes(const QString &path)
    {
        // Returns the whole file, or an empty array when it cannot be opened, so a missing file
        // and an empty one compare equal.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lives as long as the test object; its dbs folder is wiped in each init.
    TestSupport::KnHome m_home;
    // Both created in init and deleted in cleanup.
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    ScriptedPrompts m_prompts;
    UrlCatcher m_urls;
};

void TestCOpenFileDlg::initTestCase()
{
    // Routes both schemes to m_urls.open, so help and reveal-folder requests are recorded instead
    // of carried out.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void TestCOpenFileDlg::init()
{
    // Clears the record of buttons that scripted clicks failed to find; cleanup requires it to
    // stay empty.
    ModalTest::missingButtons().clear();
    m_settings = new CAppSettings(this);
    // Fills localDataPath before anything reads or writes the settings file.
    m_settings->getLocalDataPath();
    m_settings->webSiteUrl = QStringLiteral("https://example.invalid");
    // A new ScriptedPrompts with no answers is installed before the database object is built over
    // these settings.
    m_prompts = ScriptedPrompts();
    m_settings->setPrompts(&m_prompts);
    m_db = new CDataFile(nullptr, m_settings, false);
    m_urls.urls.clear();
    // Removes the previous test's databases, so each test starts with an empty dbs folder.
    QDir(m_home.filePath(QStringLiteral("dbs"))).removeRecursively();
}

void TestCOpenFileDlg::cleanup()
{
    QCOMPARE(ModalTest::missingButtons(), QStringList());
    // The database object goes before the settings it was built with.
    delete m_db;
    m_db = nullptr;
    delete m_settings;
    m_settings = nullptr;
}

void TestCOpenFileDlg::rememberDatabases(int count)
{
    for (int i = 1; i <= count; ++i) {
        const QString path = dbPath(QStringLiteral("db%1").arg(i));
        // Database i gets id "id-i" and document name "Db i" at dbPath("dbi"), and its path is
        // appended in order: count 3 remembers db1, db2, db3.
        QVERIFY(DbManagerFixtures::writeDb(path, QStringLiteral("id-%1").arg(i),
                                           QStringLiteral("Db %1").arg(i)));
        m_settings->databases.append(path);
    }
}

bool TestCOpenFileDlg::waitForPass(COpenFileDlg *page)
{
    // Polls with events processed, as the page fills its cards meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (page->isLoading() && timer.elapsed() < TestSupport::eventWait(20000))
        QTest::qWait(5);
    // Read again after the loop, so a pass that ends right at the limit still counts as finished.
    return !page->isLoading();
}

QStringList TestCOpenFileDlg::cardTitles(COpenFileDlg *page) const
{
    QStringList titles;
    CEListWidget *list = page->listWidget();
    for (int i = 0; i < list->count(); ++i)
        titles.append(list->item(i)->data(MaterializeItemDelegate::TileTitleRole).toString());
    return titles;
}

void TestCOpenFileDlg::unreadableDatabasesGetNoCard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong magic") << "magic";
    QTest::newRow("version 536") << "536";
    QTest::newRow("missing file") << "missing";
    // A FIFO used to block a pool thread for good: the pass never ended and
    // the program could not exit.
    QTest::newRow("fifo") << "fifo";
}

// A remembered database whose header cannot be read gets no card and leaves
// the remembered list in memory; the settings file keeps the path until the
// settings are next saved, and neither the database nor its folder is
// touched.
void TestCOpenFileDlg::unreadableDatabasesGetNoCard()
{
    QFETCH(QString, kind);
    rememberDatabases(1);
    const QString bad = dbPath(QStringLiteral("Broken"));
    // Three kinds put an unreadable file at bad. "missing" writes nothing, so the remembered path
    // points nowhere.
    if (kind == QLatin1String("magic"))
        QVERIFY(DbManagerFixtures::writeWrongMagic(bad));
    else if (kind == QLatin1String("536"))
        QVERIFY(DbManagerFixtures::writeVersion536(bad));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    m_settings->databases.append(bad);
    const QString last = dbPath(QStringLiteral("last"));
    QVERIFY(DbManagerFixtures::writeDb(last, QStringLiteral("id-last"), QStringLiteral("Last")));
    m_settings->databases.append(last);
    // Saves all three paths, so the file's bytes can show that the pass itself writes nothing.
    QVERIFY(m_settings->saveSettings());
    const QString settingsFile = settingsFilePath();
    const QByteArray savedBefore = fileBytes(settingsFile);
    QVERIFY(!savedBefore.isEmpty());
    const QFileInfo badBefore(bad);
    // The FIFO is never read here, as the test would block on it.
    const QByteArray badBytes = kind == QLatin1String("fifo") ? QByteArray() : fileBytes(bad);

    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));

    // After the pass the unreadable path is gone from memory and db1 and last keep their order.
    // The card of last is in row 1 with UserRole 1, its entry index.
    QCOMPARE(m_settings->databases, (QStringList { dbPath(QStringLiteral("db1")), last }));
    QCOMPARE(page->getEntries().size(), 2);
    QCOMPARE(page->getEntries().at(1).path, last);
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Last" }));
    QCOMPARE(page->listWidget()->item(1)->data(Qt::UserRole).toInt(), 1);
    // The cards of the readable databases still open what they show.
    page->listWidget()->setCurrentRow(1);
    // Preset to -1, so a result of 2 can only come from OnOpen.
    page->resultCode = -1;
    page->OnOpen();
    QCOMPARE(page->resultCode, 2);
    QCOMPARE(page->chosenPath, last);

    // Forgetting the path wrote nothing and left the file alone.
    QCOMPARE(fileBytes(settingsFile), savedBefore);
    QCOMPARE(QFileInfo::exists(bad), badBefore.exists());
    if (!badBytes.isEmpty())
        QCOMPARE(fileBytes(bad), badBytes);

    // The next save carries the removal.
    QVERIFY(m_settings->saveSettings());
    // A second settings object reads the saved file back.
    CAppSettings reread;
    reread.getLocalDataPath();
    reread.loadSettings();
    QCOMPARE(reread.databases, m_settings->databases);
}

void TestCOpenFileDlg::missingDatabaseBetweenPassesLosesItsCard()
{
    rememberDatabases(3);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 2", "Db 3" }));

    // With db2 deleted between passes, the next pass drops its card and its path, and the rows
    // close up.
    QVERIFY(QFile::remove(dbPath(QStringLiteral("db2"))));
    page->loadDBPreviews(false, false);
    QVERIFY(waitForPass(page));
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 3" }));
    QCOMPARE(page->listWidget()->count(), 2);
    QCOMPARE(m_settings->databases,
             (QStringList { dbPath(QStringLiteral("db1")), dbPath(QStringLiteral("db3")) }));
    // The item text carries the database's item count.
    QVERIFY(page->listWidget()->item(1)->text().contains(QStringLiteral("Items: 1")));
}

void TestCOpenFileDlg::fiveCardsAt800x530()
{
    rememberDatabases(5);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    QCOMPARE(win.size(), QSize(800, 530));
    QCOMPARE(page->size(), QSize(800, 530));
    // Five cards go two per row. The scroll area starts 118 pixels in and ends 95 pixels above the
    // bottom, above the band.
    QCOMPARE(page->listWidget()->getOneRowElementsCount(), 2);
    auto *area = page->findChild<ScrollArea *>();
    QVERIFY(area);
    QCOMPARE(area->geometry(), QRect(118, 0, 800 - 118, 530 - 95));
    QCOMPARE(area->widget()->height(), 309);
    QVERIFY(page->listWidget()->isVisibleTo(page));
}

void TestCOpenFileDlg::dropCardFiveOnCardTwoSwapsExactlyThoseTwo()
{
    rememberDatabases(6);
    const QStringList before = m_settings->databases;
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CEListWidget *list = page->listWidget();

    // Press card 5: it becomes the drag's source.
    const QPoint source = list->visualItemRect(list->item(4)).center();
    // Press and release select card 5 (row 4), which makes it the drag source.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, source);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, source);
    QCOMPARE(list->currentRow(), 4);
    // What the list model does for a drop on an item: the dragged row's data
    // overwrites the target's. Then the drag object goes away.
    QAbstractItemModel *model = list->model();
    QVERIFY(model->setItemData(model->index(1, 0), model->itemData(model->index(4, 0))));
    delete new QObject(list);

    // The rows end up swapped, not duplicated: Db 5 takes row 1 and Db 2 moves to row 4. The
    // remembered paths and the entries swap the same two places, and every UserRole still equals
    // its row.
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 5", "Db 3", "Db 4", "Db 2", "Db 6" }));
    QStringList expected = before;
    expected.swapItemsAt(1, 4);
    QCOMPARE(m_settings->databases, expected);
    QCOMPARE(page->getEntries().at(1).path, before.at(4));
    QCOMPARE(page->getEntries().at(4).path, before.at(1));
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), i);

    // The next pass keeps the new order.
    page->loadDBPreviews(false, false);
    QVERIFY(waitForPass(page));
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 5", "Db 3", "Db 4", "Db 2", "Db 6" }));
}

void TestCOpenFileDlg::dropBetweenCardsOnlyResetsTheView()
{
    rememberDatabases(4);
    const QStringList before = m_settings->databases;
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    CEListWidget *list = page->listWidget();
    list->setCurrentRow(3);
    // A drop on the edge of a card inserts a copy of the dragged card.
    auto *copy = list->item(3)->clone();
    // The inserted copy makes five rows with Db 4 twice. Afterwards the list is back to four rows
    // in the old order and the paths are unchanged.
    list->insertItem(1, copy);
    delete new QObject(list);

    QCOMPARE(list->count(), 4);
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 2", "Db 3", "Db 4" }));
    QCOMPARE(m_settings->databases, before);
}

// The loading pass reads on the pool and applies on the GUI thread; a second
// request during a pass, a superseding pass and a modal backup manager
// opened in the middle must neither deadlock nor mix two passes' cards.
void TestCOpenFileDlg::passesDuringAPassNeitherMixNorDeadlock()
{
    rememberDatabases(40);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(page->isLoading());
    // A second call while a pass runs returns without starting anything.
    page->preloadDBPreviews(); // dropped: a pass is running
    QVERIFY(page->isLoading());

    // The list grows while a pass runs; the superseding pass must show it.
    const QString extra = dbPath(QStringLiteral("extra"));
    QVERIFY(DbManagerFixtures::writeDb(extra, QStringLiteral("id-x"), QStringLiteral("Extra")));
    m_settings->databases.append(extra);
    // Starts a pass that supersedes the running one and sees the extra path.
    page->loadDBPreviews(false, false);
    QVERIFY(page->isLoading());

    bool managerShown = false;
    // The manager window is closed as soon as it shows, after its title is checked.
    whenModal([&managerShown](QWidget *dialog) {
        managerShown = dialog->windowTitle() == QLatin1String("Backup Manager");
        dialog->close();
    });
    page->OnBckManager(); // runs a pass of its own afterwards
    QVERIFY(managerShown);
    QVERIFY(waitForPass(page));

    // Gives 41 entries and rows: the 40 databases plus Extra, each once, in remembered order and
    // all readable, with UserRole equal to the row and the first card selected.
    QCOMPARE(page->getEntries().size(), 41);
    QCOMPARE(page->listWidget()->count(), 41);
    const QStringList titles = cardTitles(page);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(titles.at(i), QStringLiteral("Db %1").arg(i + 1));
    QCOMPARE(titles.at(40), QStringLiteral("Extra"));
    for (int i = 0; i < 41; ++i) {
        QVERIFY(page->getEntries().at(i).readable);
        QCOMPARE(page->listWidget()->item(i)->data(Qt::UserRole).toInt(), i);
    }
    QCOMPARE(page->listWidget()->currentRow(), 0);
    QCOMPARE(page->getSelectedRow(), 0);
}

void TestCOpenFileDlg::reusedRowsRefreshEveryRoleAndSurplusRowsGo()
{
    rememberDatabases(3);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    QCOMPARE(page->listWidget()->count(), 3);

    // Another database with more items takes the first place; the last goes.
    const QString bigger = dbPath(QStringLiteral("bigger"));
    // Bigger has two items and a red icon. It replaces db1 in first place and db3 is dropped, so
    // the old rows 0 and 1 are reused and row 2 is removed.
    QVERIFY(DbManagerFixtures::writeDbWithIcon(bigger, QStringLiteral("Bigger"), Qt::red));
    m_settings->databases = QStringList { bigger, m_settings->databases.at(1) };
    page->loadDBPreviews(false, false);
    QVERIFY(waitForPass(page));

    CEListWidget *list = page->listWidget();
    QCOMPARE(list->count(), 2);
    QCOMPARE(cardTitles(page), (QStringList { "Bigger", "Db 2" }));
    QVERIFY2(list->item(0)->text().contains(QStringLiteral("Items: 2")),
             qPrintable(list->item(0)->text()));
    QVERIFY(list->item(1)->text().contains(QStringLiteral("Items: 1")));
    // The reused row 0 must show Bigger's red preview, not the one it held before.
    const QImage preview
        = list->item(0)->data(MaterializeItemDelegate::TilePreviewRole).value<QImage>();
    QCOMPARE(preview.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(list->item(1)->data(Qt::UserRole).toInt(), 1);
}

// Reads of a pass arrive after the user may have forgotten a card: each read
// must land on the card of its own database.
void TestCOpenFileDlg::forgetDuringAPassKeepsReadsOnTheirCards()
{
    rememberDatabases(5);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(page->isLoading());
    page->listWidget()->setCurrentRow(1);
    // Forgets row 1 while the pass still runs; the Yes answer is scripted.
    whenModal([](QWidget *box) { click(box, QStringLiteral("Yes")); });
    page->OnDelete();
    QVERIFY(waitForPass(page));
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 3", "Db 4", "Db 5" }));
    // Each remaining entry is loaded, and its path and name match the settings path and the card
    // title at the same place.
    for (int i = 0; i < 4; ++i) {
        const sDBFileExt &entry = page->getEntries().at(i);
        QVERIFY(entry.loaded);
        QCOMPARE(entry.path, m_settings->databases.at(i));
        QCOMPARE(entry.docName, cardTitles(page).at(i));
    }
}

void TestCOpenFileDlg::keyboardScrollsTheCardsAlong()
{
    rememberDatabases(14);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    auto *area = page->findChild<ScrollArea *>();
    QScrollBar *bar = area->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // Two cards per row, seven rows: Down from the first card of each row
    // until the cards leave the 435 pixels of the view.
    CEListWidget *list = page->listWidget();
    list->setCurrentRow(0);
    // Each Down moves two cards, one row: from row 0 through 2, 4, 6 and 8 to 10.
    for (int step = 0; step < 5; ++step)
        QTest::keyClick(area, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 10);
    QVERIFY2(bar->value() > 0, qPrintable(QString::number(bar->value())));
    const QRect card = list->visualItemRect(list->item(10));
    const QPoint inView = list->viewport()->mapTo(area->viewport(), card.bottomLeft());
    // The bottom of card 10, mapped into the scroll area's viewport, lies within it, so the view
    // scrolled with the selection.
    QVERIFY(inView.y() <= area->viewport()->height());
    for (int step = 0; step < 5; ++step)
        QTest::keyClick(area, Qt::Key_Up);
    // Five Up presses return to row 0 and scroll back to the top.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(bar->value(), 0);
}

void TestCOpenFileDlg::openWithoutPasswordHandsBackThePath()
{
    rememberDatabases(2);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    win.show();
    page->resultCode = -1;
    // Double-click on the second card.
    CEListWidget *list = page->listWidget();
    // The signal is emitted directly instead of simulating a real double click.
    emit list->itemDoubleClicked(list->item(1));
    // An unprotected database opens at once: resultCode 2, its path in chosenPath, the row
    // remembered and the window hidden.
    QCOMPARE(page->resultCode, 2);
    QCOMPARE(page->chosenPath, m_settings->databases.at(1));
    QCOMPARE(page->getLastOpenedRow(), 1);
    QVERIFY(!win.isVisible());
}

void TestCOpenFileDlg::openWithPasswordChecksIt()
{
    const QString locked = dbPath(QStringLiteral("locked"));
    QVERIFY(DbManagerFixtures::writeProtectedDb(locked, QStringLiteral("Sesame"), m_settings));
    m_settings->databases.append(locked);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    // A nonzero accessMode marks the database as protected, so OnOpen asks for a password.
    QVERIFY(page->getEntries().at(0).accessMode != 0);
    win.show();
    page->resultCode = -1;

    // Cancelled: nothing happens.
    whenModal([](QWidget *box) { click(box, QStringLiteral("Cancel")); });
    page->OnOpen();
    QCOMPARE(page->resultCode, -1);
    QVERIFY(win.isVisible());

    // A wrong word: the error box, and the page stays.
    QString message;
    // The error callback is registered inside the password callback, before its Ok click, so it is
    // in place for the box that Ok raises. "sesame" differs from the real word only in case.
    whenModal([&message](QWidget *box) {
        box->findChild<QLineEdit *>()->setText(QStringLiteral("sesame"));
        whenModal([&message](QWidget *error) {
            message = dialogText(error);
            click(error, QStringLiteral("Ok"));
        });
        click(box, QStringLiteral("Ok"));
    });
    page->OnOpen();
    QVERIFY2(message.contains(QStringLiteral("Wrong password!")), qPrintable(message));
    QCOMPARE(page->resultCode, -1);
    QVERIFY(win.isVisible());
    // After the wrong word the selection stays on the locked card.
    QCOMPARE(page->listWidget()->currentRow(), 0);

    whenModal([](QWidget *box) {
        box->findChild<QLineEdit *>()->setText(QStringLiteral("Sesame"));
        click(box, QStringLiteral("Ok"));
    });
    page->OnOpen();
    QCOMPARE(page->resultCode, 2);
    QCOMPARE(page->chosenPath, locked);
    QVERIFY(!win.isVisible());
}

// The database layer's check compares an empty stored password with the open
// database's own: the chosen database's lock must not depend on which
// database happens to be open.
void TestCOpenFileDlg::lockWithoutStoredWordIsNotCheckedAgainstTheOpenDatabase()
{
    const QString path = dbPath(QStringLiteral("lock"));
    QVERIFY(DbManagerFixtures::writeLockWithoutWord(path));
    m_settings->databases.append(path);
    m_db->doc.accessMode = 1;
    m_db->doc.password = QStringLiteral("scrambled-password-of-the-open-one");
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    // The database is locked with an empty stored password while the open database has a password
    // of its own. Any typed word opens it.
    QVERIFY(page->getEntries().at(0).accessMode != 0);
    QVERIFY(page->getEntries().at(0).password.isEmpty());
    page->resultCode = -1;
    whenModal([](QWidget *box) {
        box->findChild<QLineEdit *>()->setText(QStringLiteral("anything"));
        click(box, QStringLiteral("Ok"));
    });
    page->OnOpen();
    QCOMPARE(page->resultCode, 2);
    QCOMPARE(page->chosenPath, path);
}

void TestCOpenFileDlg::commandsDoNothingWithoutDatabases()
{
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    QCOMPARE(page->listWidget()->count(), 0);
    QCOMPARE(page->getSelectedRow(), -1);
    page->resultCode = -1;
    // None of these may ask anything: a box would stop the test here.
    page->OnOpen();
    page->OnDelete();
    page->manualBackupNow();
    QCOMPARE(page->resultCode, -1);
    // Backup did not ask for a folder either.
    QVERIFY(m_prompts.folderQuestions.isEmpty());
    // The band shows nothing but its colour.
    const QImage image = WidgetTest::grabbed(*page);
    // No white pixel appears in the bottom 90 rows of the 800x530 page, so the band shows no text
    // or preview.
    QCOMPARE(WidgetTest::countColor(image, QColor(Qt::white), QRect(0, 530 - 90, 800, 90)), 0);
}

void TestCOpenFileDlg::forgetAsksOnceAndSavesTheSettings()
{
    rememberDatabases(3);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    const QString forgotten = m_settings->databases.at(1);
    page->listWidget()->setCurrentRow(1);

    // No: nothing changes.
    whenModal([](QWidget *box) { click(box, QStringLiteral("No")); });
    // After No all three cards stay.
    page->OnDelete();
    QCOMPARE(page->listWidget()->count(), 3);

    QString question;
    whenModal([&question](QWidget *box) {
        question = dialogText(box);
        click(box, QStringLiteral("Yes"));
    });
    page->OnDelete();
    QVERIFY2(question.contains(QStringLiteral("Are You sure?"))
                 && question.contains(QStringLiteral("Do You want to delete?")),
             qPrintable(question));
    // Yes forgets row 1: Db 2's card and path go, the next card takes UserRole 1, and the database
    // file stays on disk.
    QCOMPARE(cardTitles(page), (QStringList { "Db 1", "Db 3" }));
    QVERIFY(!m_settings->databases.contains(forgotten));
    QCOMPARE(page->listWidget()->item(1)->data(Qt::UserRole).toInt(), 1);
    QVERIFY(QFileInfo::exists(forgotten));

    // Saved at once.
    CAppSettings reread;
    reread.getLocalDataPath();
    reread.loadSettings();
    QCOMPARE(reread.databases, m_settings->databases);
}

void TestCOpenFileDlg::addDatabaseFolderAddsAndReloads()
{
    const QString folder = m_home.filePath(QStringLiteral("dbs/found"));
    // Alpha sits directly in the folder and Beta inside a folder named beta.skn; both must be
    // found.
    QVERIFY(DbManagerFixtures::writeDb(folder + QStringLiteral("/alpha.skn"),
                                       QStringLiteral("id-a"), QStringLiteral("Alpha")));
    QVERIFY(DbManagerFixtures::writeDb(folder + QStringLiteral("/beta.skn/beta.skn"),
                                       QStringLiteral("id-b"), QStringLiteral("Beta")));
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));

    // An empty answer counts as cancelled and starts no pass. The question names the documents
    // folder.
    m_prompts.folderAnswers = QStringList { QString() };
    page->OnBrowse(); // cancelled
    QVERIFY(!page->isLoading());
    QCOMPARE(m_prompts.folderQuestions.size(), 1);
    QCOMPARE(m_prompts.folderQuestions.at(0),
             QStringLiteral("Add DataBase @ ") + KnPaths::documentsFolder());

    // A real answer adds both databases, runs a pass and saves the settings.
    m_prompts.folderAnswers = QStringList { folder };
    page->OnBrowse();
    QVERIFY(waitForPass(page));
    QCOMPARE(page->listWidget()->count(), 2);
    QVERIFY(cardTitles(page).contains(QStringLiteral("Alpha")));
    QVERIFY(cardTitles(page).contains(QStringLiteral("Beta")));
    CAppSettings reread;
    reread.getLocalDataPath();
    reread.loadSettings();
    QCOMPARE(reread.databases, m_settings->databases);
}

void TestCOpenFileDlg::backupNowWritesABackupFolder()
{
    rememberDatabases(1);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    const QString target = m_home.filePath(QStringLiteral("manual"));
    QVERIFY(QDir().mkpath(target));
    // The answer is the backup target. The backup is one folder whose name starts with "db1_" and
    // ends with ".skn0".
    m_prompts.folderAnswers = QStringList { target };
    page->manualBackupNow();
    const QStringList made = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.at(0).startsWith(QStringLiteral("db1_")) && made.at(0).endsWith(".skn0"),
             qPrintable(made.at(0)));
}

void TestCOpenFileDlg::newAndHelp()
{
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    win.show();
    page->resultCode = -1;
    // Help goes through the desktop handler to an https page under the settings' web site.
    page->onHelp();
    QCOMPARE(m_urls.urls.size(), 1);
    QCOMPARE(m_urls.urls.at(0).scheme(), QStringLiteral("https"));
    QVERIFY(m_urls.urls.at(0).toString().startsWith(QStringLiteral("https://example.invalid")));
    // New ends the page with resultCode 1 and hides the window.
    page->OnNew();
    QCOMPARE(page->resultCode, 1);
    QVERIFY(!win.isVisible());
}

void TestCOpenFileDlg::clickingThePathRevealsTheFolder_data()
{
    QTest::addColumn<bool>("hidePath");
    QTest::newRow("path shown") << false;
    QTest::newRow("path hidden") << true;
}

// The folder goes to the desktop as a URL: quotes and shell characters in it
// stay part of the name.
void TestCOpenFileDlg::clickingThePathRevealsTheFolder()
{
    QFETCH(bool, hidePath);
    m_settings->hideDatabasePath = hidePath;
    // The folder name holds a single quote, double quotes and shell command syntax.
    const QString folder = m_home.filePath(QStringLiteral("dbs/it's \"odd\" $(touch x)"));
    const QString path = folder + QStringLiteral("/odd.skn");
    QVERIFY(DbManagerFixtures::writeDb(path, QStringLiteral("id-odd"), QStringLiteral("Odd")));
    m_settings->databases.append(path);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    page->repaint();

    // A point 20 pixels above the bottom at x 100, on the path line of the band.
    const QPoint onPath(100, page->height() - 20);
    QCursor::setPos(page->mapToGlobal(onPath));
    // Gives the hover time to reach the page before the cursor shape is read.
    QTest::qWait(60);
    QCOMPARE(page->cursor().shape(), hidePath ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QTest::mouseClick(page, Qt::LeftButton, {}, onPath);
    if (hidePath) {
        // A hidden path is not clickable, so no URL goes out.
        QVERIFY(m_urls.urls.isEmpty());
        return;
    }
    QCOMPARE(m_urls.urls.size(), 1);
    // The URL converts back to exactly the folder, special characters and all.
    QCOMPARE(m_urls.urls.at(0).toLocalFile(), folder);

    // Leaving the path gives the cursor back.
    QCursor::setPos(page->mapToGlobal(QPoint(400, 100)));
    QTest::qWait(60);
    QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);
}

void TestCOpenFileDlg::bandShowsTheSelectedDatabase()
{
    const QString path = dbPath(QStringLiteral("red"));
    QVERIFY(DbManagerFixtures::writeDbWithIcon(path, QStringLiteral("Red"), Qt::red));
    m_settings->databases.append(path);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    QCOMPARE(page->getSelectedRow(), 0);
    QVERIFY(page->getLastModifiedText() != QLatin1String("......"));

    const QImage image = WidgetTest::grabbed(*page);
    const int H = page->height();
    // Band colour 50 pixels above the bottom at the left edge.
    QCOMPARE(image.pixelColor(5, H - 50), QColor(QStringLiteral("#373737")));
    // Above the band the page background, above the cards too.
    QCOMPARE(image.pixelColor(5, 10), QColor(QStringLiteral("#e1e1ea")));
    QCOMPARE(image.pixelColor(400, 10), QColor(QStringLiteral("#e1e1ea")));
    // The preview, 64 x 64 at (15, H - 79).
    QCOMPARE(image.pixelColor(40, H - 50), QColor(Qt::red));
    // x 90 lies past the preview's right edge (15 + 64 = 79), so the band colour shows again.
    QCOMPARE(image.pixelColor(90, H - 50), QColor(QStringLiteral("#373737")));
    // The details in white to the right of it.
    QVERIFY(WidgetTest::countColor(image, QColor(Qt::white), QRect(95, H - 79, 300, 70)) > 20);
    // The card with its own preview in the list.
    QVERIFY(WidgetTest::countColor(image, QColor(Qt::red), QRect(0, 0, 800, H - 95)) > 500);
}

void TestCOpenFileDlg::clickingThePreviewOpens()
{
    const QString path = dbPath(QStringLiteral("red"));
    QVERIFY(DbManagerFixtures::writeDbWithIcon(path, QStringLiteral("Red"), Qt::red));
    m_settings->databases.append(path);
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    COpenFileDlg *page = win.page();
    page->preloadDBPreviews();
    QVERIFY(waitForPass(page));
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    page->resultCode = -1;
    const int H = page->height();
    const QPoint onPreview(40, H - 50);
    QCursor::setPos(page->mapToGlobal(onPreview));
    QTest::qWait(60);
    // Hovering the preview turns the cursor into a pointing hand.
    QCOMPARE(page->cursor().shape(), Qt::PointingHandCursor);
    // Darkened, with "Open" in white over it.
    const QImage image = WidgetTest::grabbed(*page);
    const QColor shaded = image.pixelColor(20, H - 70);
    // The shaded red keeps its red part between 150 and 255, with almost no green.
    QVERIFY2(shaded.red() < 255 && shaded.red() > 150 && shaded.green() < 30,
             qPrintable(shaded.name()));
    QVERIFY(WidgetTest::countColor(image, QColor(Qt::white), QRect(16, H - 78, 62, 62)) > 5);

    QTest::mouseClick(page, Qt::LeftButton, {}, onPreview);
    QCOMPARE(page->resultCode, 2);
    QCOMPARE(page->chosenPath, path);
    // Moves the cursor off the page so later tests do not start out hovering it.
    QCursor::setPos(page->mapToGlobal(QPoint(400, 100)));
}

void TestCOpenFileDlg::escapeAndReturnDoNotEndTheRun()
{
    COpenFileDlgWin win(m_db, m_settings, nullptr);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QTest::keyClick(&win, Qt::Key_Escape);
    QTest::keyClick(&win, Qt::Key_Return);
    // Neither key hides the window.
    QVERIFY(win.isVisible());
}

QTEST_MAIN(TestCOpenFileDlg)
#include "tst_copenfiledlg.moc"
