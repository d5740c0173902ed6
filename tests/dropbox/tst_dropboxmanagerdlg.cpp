/*
 * Tests the Dropbox manager window (CDropBoxManagerDlgWin with its CDropBoxManagerDlg content)
 * against a FakeDropbox that holds files and folders, can fail chosen endpoints, slow its
 * downloads and approve login codes. Each test builds a ManagerFixture on the fresh home that init
 * makes, adds packets to the fake, then constructs the window; the constructor runs the first
 * listing, and any login window it brings runs modally inside that constructor. For that reason a
 * whenModal handler must be registered before the window is built or before the click that opens a
 * box. After the call returns, the test checks what the handler saw, the table, the settings and
 * the fake's files.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "cdropboxmanagerdlg.h"
#include "diskdatabase.h"
#include "drawncontrast.h"
#include "cappstyle.h"
#include "dropboxpacket.h"
#include "fakedropbox.h"
#include "modalhelpers.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "cprogressdialog.h"
#include "dbfolderpaths.h"
#include "dialoghostwindow.h"
#include "pastelineedit.h"

#include <QApplication>
#include <QScreen>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <memory>

using ModalTest::click;
using ModalTest::whenModal;

namespace {

// A database on disk (or none open) and the fake service with its folder.
struct ManagerFixture
{
    // Stands in for the service; the test adds packets and failures to it before the window's
    // first listing reads them.
    FakeDropbox fake;
    // Holds the tokens read by the window. It is declared before db, so it is destroyed after the
    // data file that was handed a pointer to it.
    std::unique_ptr<CAppSettings> settings;
    // The data file passed to the window; it is opened on disk only when start is asked for a
    // database.
    std::unique_ptr<CDataFile> db;
    // Empty unless start saved a database; then it is the saved database's full path under the
    // home's Docs folder.
    QString path;

    // Returns false if the fake does not start or the database cannot be saved. The folder is
    // added before the early return, so both kinds of fixture have it to list.
    bool start(const QString &home, bool withDatabase)
    {
        // Nothing after this can work without the fake running, so setup stops here.
        if (!fake.start())
            return false;
        fake.setEnvironment();
        settings = std::make_unique<CAppSettings>();
        // Both the token and the secret get the fake's access token, so the first listing needs no
        // login; tests of the login clear both afterwards.
        settings->dropboxToken = fake.accessToken;
        settings->dropboxTokenSecret = fake.accessToken;
        db = std::make_unique<CDataFile>(nullptr, settings.get(), false);
        fake.addFolder(QStringLiteral("/Kestrovanimbel"));
        // Without a database the data file stays unopened, and path stays empty.
        if (!withDatabase)
            return true;
        const QString folder = home + QStringLiteral("/Docs");
        path = folder + QStringLiteral("/My Coins.skn");
        // The cfuid and document name are set before the header is written, so the saved file
        // carries them.
        db->doc.cfuid = QStringLiteral("7f");
        db->doc.docName = QStringLiteral("World, 1900-1950");
        DiskDatabase::addHeader(*db);
        DiskDatabase::addItem(*db, QStringLiteral("Penny Black"));
        // The folder must exist before saveAsOpen writes into it; the result of that save is what
        // start reports.
        QDir().mkpath(folder);
        return DiskDatabase::saveAsOpen(*db, path);
    }

    // The packet the tests treat as the open database's own: it is drawn cyan and current. It
    // therefore goes together with the values start sets.
    QString openPacket() const
    {
        return QStringLiteral("/Kestrovanimbel/MyCoins_World_1900_1950_7f.sknsync");
    }
};

// Catches the links the desktop would open.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to open, in order; the tests count these to see how many times the browser
    // would have been sent the link.
    QList<QUrl> opened;
public slots:
    // Registered with QDesktopServices as the http handler by its slot name "open", so a link is
    // recorded rather than opened.
    void open(const QUrl &url) { opened.append(url); }
};

// The target and the shown text of the label's link, as plain text (the
// zero-width spaces where the shown link may wrap left out).
QPair<QString, QString> shownLink(const QString &html)
{
    // The greedy (.*) runs to the last </a> in the string. If nothing matches, both captures are
    // empty, and the pair is two empty strings.
    const QRegularExpressionMatch anchor
        = QRegularExpression(QStringLiteral("href=\"([^\"]*)\">(.*)</a>")).match(html);
    // fromHtml turns entities such as &amp; back into their characters, so the result can be
    // compared with the raw link.
    auto plain = [](const QString &fragment) {
        return QTextDocumentFragment::fromHtml(fragment).toPlainText().remove(QChar(0x200B));
    };
    return { plain(anchor.captured(1)), plain(anchor.captured(2)) };
}

// The login window's text fits its label, the link wrapped rather than cut
// off at the window's edges, and ends above the code field.
bool loginTextFits(QWidget *login)
{
    // If several labels contain a link, the last one found is used. If none does, or there is no
    // line edit, the function returns false.
    QLabel *label = nullptr;
    const auto labels = login->findChildren<QLabel *>();
    for (QLabel *candidate : labels) {
        if (candidate->text().contains(QStringLiteral("href=")))
            label = candidate;
    }
    auto *field = login->findChild<QLineEdit *>();
    // sizeHint width and heightForWidth together prove that the wrapped text fits the label both
    // across and down; the last test keeps it clear of the field.
    return label && field && label->geometry().left() >= 0
        && label->geometry().right() < login->width()
        && label->sizeHint().width() <= label->width()
        && label->heightForWidth(label->width()) <= label->height()
        && label->geometry().bottom() < field->geometry().top();
}

// Reads the background brush set on column 0 of the row, not the painted colour. The item must
// exist, or this dereferences null.
QColor rowColour(QTableWidget *table, int row)
{
    return table->item(row, 0)->background().color();
}

} // namespace

class TstDropboxManagerDlg : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot feeds rows to the test of the same name, which QFETCHes its columns. init
    // runs before every row.
    void initTestCase();
    void init();
    void firstListing_data();
    void firstListing();
    void selectedRowOfAnotherDatabaseIsReadable_data();
    void selectedRowOfAnotherDatabaseIsReadable();
    void keys_data();
    void keys();
    void failedImportKeepsTheWindow();
    void logOutForgetsTheToken();
    void loginLabelShowsTheLinkItOpens();
    void cancelledLogin_data();
    void cancelledLogin();
    void autoPastedCode_data();
    void autoPastedCode();
    void progressAndCancel_data();
    void progressAndCancel();

private:
    // A fresh home for every test row, made in init.
    std::unique_ptr<TestSupport::KnHome> m_home;
};

void TstDropboxManagerDlg::initTestCase()
{
    // The watchdog only ends a hung listing, which a busy machine's slow one
    // must not be taken for: the login windows run inside the listing's wait.
    CDropBoxManager::listWatchdogMs = 60000;
    // Kept at one millisecond so any pause after an error barely delays the tests.
    CDropBoxManager::errorPauseMs = 1;
}

void TstDropboxManagerDlg::init()
{
    // The old home is destroyed before the next one is made, so the two never exist at the same
    // time.
    m_home.reset();
    m_home = std::make_unique<TestSupport::KnHome>();
    // The cancel flag is static and would otherwise carry a cancelled login from one test into the
    // next.
    CDropBoxManagerDlg::setWasLoginCanceled(false);
    // Cleared so that each test's check of missing buttons sees only the clicks it made itself.
    ModalTest::missingButtons().clear();
}

void TstDropboxManagerDlg::firstListing_data()
{
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<int>("currentRow");
    // -1 in currentRow means no current row, so Import must be disabled; -1 in cyanRow means no
    // row is drawn cyan.
    QTest::addColumn<int>("cyanRow");
    const QString open = QStringLiteral("/Kestrovanimbel/MyCoins_World_1900_1950_7f.sknsync");
    const QString other = QStringLiteral("/Kestrovanimbel/Stamps_Europe_a1.sknsync");
    // With the open database's packet second in the list, row 1 is both cyan and current. This
    // shows that the current row is the open database's packet and not simply the first row.
    QTest::newRow("open database listed second")
        << true << QStringList{ other, open } << 1 << 1;
    // With nothing open, the first packet becomes current, and no row is cyan.
    QTest::newRow("no database open") << false << QStringList{ other, open } << 0 << -1;
    QTest::newRow("open database not listed") << true << QStringList{ other } << -1 << -1;
    QTest::newRow("no packets") << true << QStringList() << -1 << -1;
}

// The first listing fills the table: the open database's packet is cyan and
// current with Import enabled; with none open the first packet is current.
void TstDropboxManagerDlg::firstListing()
{
    QFETCH(bool, withDatabase);
    QFETCH(QStringList, packets);
    QFETCH(int, currentRow);
    QFETCH(int, cyanRow);
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), withDatabase));
    for (const QString &packet : packets)
        f.fake.addFile(packet, 2048);

    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    CDropBoxManagerDlg *dlg = window.content();
    // A successful first listing leaves the window to be run; cancelledLogin checks the opposite
    // case.
    QVERIFY(dlg->getNeedParentExec());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Dropbox Manager"));
    QCOMPARE(window.size(), QSize(580, 400));

    QTableWidget *table = dlg->table();
    QCOMPARE(table->rowCount(), packets.size());
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Data"));
    QCOMPARE(table->columnWidth(0), 400);
    QCOMPARE(table->columnWidth(1), 160);
    QCOMPARE(table->currentRow(), currentRow);
    QCOMPARE(dlg->importButton()->isEnabled(), currentRow >= 0);
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), packets.at(row));
        QCOMPARE(rowColour(table, row), row == cyanRow ? QColor(Qt::cyan) : QColor(Qt::white));
        // Each packet was added with 2048 bytes, which the tooltip shows as 2Kb. Both columns
        // carry the same tooltip.
        QVERIFY(table->item(row, 0)->toolTip().contains(QStringLiteral("2Kb")));
        QCOMPARE(table->item(row, 1)->toolTip(), table->item(row, 0)->toolTip());
    }
    // Painted, the open database's row stays cyan while it is the selected
    // current row, and another selected row shows the selection colour.
    if (cyanRow >= 0) {
        table->selectRow(cyanRow);
        const QImage painted = table->viewport()->grab().toImage();
        // The sample point sits 4 pixels in from the right edge of the Data column at the row's
        // vertical middle. This keeps it off the grid line and likely clear of the text.
        const QPoint inside(table->columnViewportPosition(1) + table->columnWidth(1) - 4,
                            table->rowViewportPosition(cyanRow) + table->rowHeight(cyanRow) / 2);
        QCOMPARE(painted.pixelColor(inside), CDropBoxManagerDlg::selectedOpenRowColour());
    }
}

void TstDropboxManagerDlg::selectedRowOfAnotherDatabaseIsReadable_data()
{
    QTest::addColumn<int>("theme");
    // Built only to read its theme names; each row's theme is the index of its name.
    const CAppStyle themes { QString() };
    for (int i = 0; i < themes.themeNames.size(); ++i)
        QTest::newRow(qPrintable(themes.themeNames.at(i))) << i;
}

// The selected row of another database's packet is drawn in the theme's
// selection colour; its text must stand out from it.
void TstDropboxManagerDlg::selectedRowOfAnotherDatabaseIsReadable()
{
    QFETCH(int, theme);
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), true));
    // Added first, so the other database's packet is row 0, which the click below selects.
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/Stamps_Europe_a1.sknsync"), 2048);
    f.fake.addFile(f.openPacket(), 2048);
    // The theme is set before the window is built, so the window is drawn in it from the start.
    f.settings->style->setGlobalStyle(theme);

    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableWidget *table = window.content()->table();
    QCOMPARE(table->rowCount(), 2);
    // Before the click, the row's own background is white.
    QCOMPARE(rowColour(table, 0), QColor(Qt::white));
    // Chosen as a collector does: a click on the row.
    const QPoint cell(table->columnViewportPosition(0) + 20,
                      table->rowViewportPosition(0) + table->rowHeight(0) / 2);
    // A click 20 pixels into the Name column makes the row both current and selected, as a user's
    // click would.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QCOMPARE(table->currentRow(), 0);
    QVERIFY(table->item(0, 0)->isSelected());

    const QImage painted = table->viewport()->grab().toImage();
    for (int column = 0; column < 2; ++column) {
        // The area is inset by one pixel on every side, so grid lines are not read as the row's
        // colour.
        const QRect area(table->columnViewportPosition(column) + 1,
                         table->rowViewportPosition(0) + 1, table->columnWidth(column) - 2,
                         table->rowHeight(0) - 2);
        const DrawnContrast::Reading reading = DrawnContrast::read(painted, area);
        // The selection colour, not the row's own white.
        QVERIFY2(reading.background != QColor(Qt::white), qPrintable(DrawnContrast::describe(reading)));
        // More than 20 text pixels shows that text was actually drawn, so the contrast figure
        // measures something. The contrast must then reach 4.0.
        QVERIFY2(reading.pixels > 20, qPrintable(DrawnContrast::describe(reading)));
        QVERIFY2(reading.contrast >= 4.0, qPrintable(DrawnContrast::describe(reading)));
    }
}

void TstDropboxManagerDlg::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    // Backspace is checked to be handled the same as Delete.
    QTest::newRow("Delete, Yes") << int(Qt::Key_Delete) << QStringLiteral("Yes") << true;
    QTest::newRow("Backspace, Yes") << int(Qt::Key_Backspace) << QStringLiteral("Yes") << true;
    QTest::newRow("Delete, No") << int(Qt::Key_Delete) << QStringLiteral("No") << false;
}

// Escape leaves the window open; Delete and Backspace ask before the
// selected packet is deleted, then the list is fresh and Import disabled.
void TstDropboxManagerDlg::keys()
{
    QFETCH(int, key);
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), true));
    const QString keep = QStringLiteral("/Kestrovanimbel/Stamps_Europe_a1.sknsync");
    f.fake.addFile(keep, 10);
    f.fake.addFile(f.openPacket(), 10);

    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Escape is sent first; the window must still be shown before the delete keys are tried.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());

    QString question;
    // The handler waits for the question box, gathers its label text and clicks the row's answer.
    // It runs inside the key click, before that call returns.
    whenModal([&](QWidget *box) {
        const auto labels = box->findChildren<QLabel *>();
        for (QLabel *label : labels)
            question += label->text();
        click(box, answer);
    });
    QTest::keyClick(&window, Qt::Key(key));
    // A name in missingButtons means click found no button of that name, so the answer was never
    // given.
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QVERIFY(question.contains(QStringLiteral("Do You want to delete?")));
    // The open database's packet is current, so only it can be deleted; the other packet must
    // remain either way.
    QCOMPARE(f.fake.exists(f.openPacket()), !deleted);
    QVERIFY(f.fake.exists(keep));
    CDropBoxManagerDlg *dlg = window.content();
    QCOMPARE(dlg->table()->rowCount(), deleted ? 1 : 2);
    // After a deletion no row is current, so Import is disabled; after No the row stays current
    // and Import stays enabled.
    QCOMPARE(dlg->importButton()->isEnabled(), !deleted);

    // With no current row nothing is asked.
    dlg->table()->setCurrentCell(-1, -1);
    // If a box did appear, the handler closes it so the test fails rather than hangs.
    bool asked = false;
    whenModal([&](QWidget *box) {
        asked = true;
        box->close();
    });
    QTest::keyClick(&window, Qt::Key_Delete);
    // Gives a question box time to show before concluding that none was asked.
    QTest::qWait(100);
    QVERIFY(!asked);
}

// A failed download shows its message in a "Message" box and leaves the
// window open with its list; the progress dialog was on its first stage.
void TstDropboxManagerDlg::failedImportKeepsTheWindow()
{
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), true));
    // 64 bytes of content; only the download endpoint fails, so the listing still works.
    f.fake.addFile(f.openPacket(), QByteArray(64, 'x'));
    f.fake.setFailure("/2/files/download", FakeDropbox::ServerError500);

    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CDropBoxManagerDlg *dlg = window.content();
    QVERIFY(dlg->importButton()->isEnabled());
    QString message;
    QString stage;
    bool cancelShown = false;
    // The filter skips the manager window and the progress dialog, so only the error box is
    // handled. The progress dialog's state is read while that box is up.
    whenModal(
        [&](QWidget *box) {
            // The window title and every label are joined with '|', so one string can be searched
            // for the success text.
            message = box->windowTitle();
            const auto labels = box->findChildren<QLabel *>();
            for (QLabel *label : labels)
                message += QLatin1Char('|') + label->text();
            if (dlg->progressDialog()) {
                stage = dlg->progressDialog()->m_pLabel->text();
                cancelShown = dlg->progressCancelButton()->isVisibleTo(dlg->progressDialog());
            }
            click(box, QStringLiteral("Ok"));
        },
        [&](QWidget *modal) { return modal != &window && !qobject_cast<CProgressDialog *>(modal); });
    // The click returns only after the import and its message box have finished.
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QVERIFY2(!message.isEmpty() && !message.contains(QStringLiteral("Synchronization successful")),
             qPrintable(message));
    // The download failed on its first stage, so the label still reads Get info, and its Cancel
    // was showing.
    QCOMPARE(stage, QStringLiteral("Get info"));
    QVERIFY(cancelShown);
    QVERIFY(window.isVisible());
    QCOMPARE(dlg->table()->rowCount(), 1);
    // The import did start and the progress dialog was hidden afterwards, but the list stays as it
    // was.
    QVERIFY(dlg->importStarted());
    QVERIFY(!dlg->progressDialog()->isVisible());
}

// Logout saves the settings with no token, and the login window opens at once.
void TstDropboxManagerDlg::logOutForgetsTheToken()
{
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), true));
    f.fake.addFile(f.openPacket(), 10);
    // The token is saved and read back through a second settings object. This proves it was on
    // disk, so the empty read after logout comes from the logout.
    QVERIFY(f.settings->saveSettings());
    CAppSettings before;
    before.loadSettings();
    QCOMPARE(before.dropboxToken, f.fake.accessToken);
    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.content()->table()->rowCount(), 1);
    LinkCatcher catcher;
    // Installed before the click, because the login opens at once and sends its link to the
    // desktop inside that click.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QString loginTitle;
    whenModal(
        [&](QWidget *login) {
            loginTitle = login->windowTitle();
            login->close();
        },
        [&](QWidget *modal) { return modal != &window; });
    QTest::mouseClick(window.content()->logoutButton(), Qt::LeftButton);
    // Removed only after the click returns, since the login window ran inside it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(loginTitle, QStringLiteral("Dropbox"));
    QCOMPARE(catcher.opened.size(), 1);
    CAppSettings readBack;
    readBack.loadSettings();
    QVERIFY(readBack.dropboxToken.isEmpty());
    QVERIFY(readBack.dropboxTokenSecret.isEmpty());
}

// The sign-in label carries the engine's link as its text and its target,
// escaped; clicking it reaches the desktop's opener.
void TstDropboxManagerDlg::loginLabelShowsTheLinkItOpens()
{
    // The & and <2> in the link test the escaping; the address is never contacted.
    const QString link = QStringLiteral("http://127.0.0.1:1/oauth2/authorize?a=1&b=<2>");
    const QString html = dropboxLoginHtml(link);
    // The target must be the escaped link exactly, between href=" and ">.
    QVERIFY(html.contains(QStringLiteral("href=\"") + link.toHtmlEscaped() + QStringLiteral("\">")));
    // Decoded, both the target and the shown text equal the raw link, so the label shows the
    // address it opens.
    QCOMPARE(shownLink(html), qMakePair(link, link));
    // The raw <2> must not appear, since it would be read as a tag.
    QVERIFY(!html.contains(QStringLiteral("<2>")));
    QVERIFY(html.endsWith(QStringLiteral("<p>PASTE DROPBOX CODE HERE:</p></font>")));
}

void TstDropboxManagerDlg::cancelledLogin_data()
{
    QTest::addColumn<bool>("viaCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("closed") << false;
}

// Without a token the first listing brings the login window at once: the
// browser gets the link, the clipboard is cleared, Done with no code keeps
// the window; cancelling or closing it sets the cancel flag and the window
// is then not run.
void TstDropboxManagerDlg::cancelledLogin()
{
    // True presses Cancel; false closes the login window directly. Both must set the cancel flag.
    QFETCH(bool, viaCancel);
    ManagerFixture f;
    // No database is opened, and both tokens are cleared, so the window's constructor has to ask
    // for a login.
    QVERIFY(f.start(m_home->path(), false));
    f.settings->dropboxToken.clear();
    f.settings->dropboxTokenSecret.clear();
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    // Text left on the clipboard, which the login window must clear when it shows.
    QGuiApplication::clipboard()->setText(QStringLiteral("left over"));

    QString label;
    bool stayedAfterEmptyDone = false;
    bool textFits = false;
    // Registered before the window is built, because the login window runs inside its constructor.
    whenModal([&](QWidget *login) {
        textFits = loginTextFits(login);
        const auto labels = login->findChildren<QLabel *>();
        for (QLabel *l : labels)
            label += l->text();
        // Done with the field still empty must not close the window; this is recorded before it is
        // cancelled or closed.
        click(login, QStringLiteral("Done"));
        stayedAfterEmptyDone = login->isVisible();
        if (viaCancel)
            click(login, QStringLiteral("Cancel"));
        else
            login->close();
    });
    // The whole login runs here; once the constructor returns, the handler has finished.
    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QCOMPARE(catcher.opened.size(), 1);
    const QString link = catcher.opened.first().toString();
    // The link the browser got points at the fake, and the label's target and shown text must both
    // be that same link.
    QVERIFY(link.startsWith(f.fake.origin()));
    QVERIFY2(label.contains(QStringLiteral("href=\"") + link.toHtmlEscaped() + QStringLiteral("\">")),
             qPrintable(label));
    QCOMPARE(shownLink(label), qMakePair(link, link));
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QVERIFY(stayedAfterEmptyDone);
    QVERIFY(textFits);
    // After a cancelled login the manager window is not to be run, and no token was stored.
    QVERIFY(!window.content()->getNeedParentExec());
    QVERIFY(f.settings->dropboxToken.isEmpty());
}

void TstDropboxManagerDlg::autoPastedCode_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("code taken") << true;
    QTest::newRow("code refused") << false;
}

// A code of the service's length put on the clipboard while the login
// window waits is taken when the field gets the focus, without Done. A
// refused one brings the login window again, and that one leaves the
// clipboard and the browser alone and takes nothing by itself.
void TstDropboxManagerDlg::autoPastedCode()
{
    QFETCH(bool, accepted);
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), false));
    // The fake's codes are 43 characters long; the refused and later codes below have the same
    // length, so they are taken as codes.
    f.fake.codeLength = 43;
    f.fake.addFile(QStringLiteral("/Kestrovanimbel/Stamps_Europe_a1.sknsync"), 10);
    f.settings->dropboxToken.clear();
    f.settings->dropboxTokenSecret.clear();
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QGuiApplication::clipboard()->setText(QStringLiteral("left over from before"));

    // What one login window showed: how many links the browser had been sent by then, the
    // clipboard text, and whether it closed without Done.
    struct SeenLogin
    {
        int browserOpens = 0;
        QString clipboardAtShow;
        bool submittedByItself = false;
    };
    QList<SeenLogin> seen;
    const QString refusedCode(43, QLatin1Char('q'));
    QStringList otherWindows;
    // A std::function so the lambda can register itself again for the next modal window. The first
    // login does this so that a second login after a refusal is handled too.
    std::function<void(QWidget *)> step = [&](QWidget *login) {
        auto *field = login->findChild<PasteLineEdit *>();
        QAbstractButton *done = ModalTest::button(login, QStringLiteral("Done"));
        if (!field || !done) {
            // Not a login window (a message): noted and closed, so that the
            // test fails on it rather than waits.
            const auto labels = login->findChildren<QLabel *>();
            for (QLabel *label : labels)
                otherWindows << label->text();
            // Registers itself for the next modal first, since any login that follows opens while
            // this call is still running.
            whenModal(step, [login](QWidget *modal) { return modal != login; });
            login->close();
            return;
        }
        // The index counts login windows in the order they appear: 0 is the first, 1 the one after
        // a refused code.
        const int index = seen.size();
        seen.append({ catcher.opened.size(), QGuiApplication::clipboard()->text(), false });
        // Only the first login registers for a later window; with accepted true no later login is
        // expected.
        if (index == 0)
            whenModal(step, [login](QWidget *modal) { return modal != login; });
        // The user copies the code in the browser and comes back.
        done->setFocus();
        // The first window gets the approved code when accepted is true, otherwise the refused
        // code; any later window gets 43 r's.
        QString code = refusedCode;
        if (index > 0)
            code = QString(43, QLatin1Char('r'));
        else if (accepted)
            code = f.fake.approve(catcher.opened.value(0));
        QGuiApplication::clipboard()->setText(code);
        // Giving the field the focus again is what makes it read the clipboard; Done held the
        // focus while the code was copied.
        field->setFocus();
        // A busy machine may take a while to bring the window the focus.
        seen[index].submittedByItself
            = QTest::qWaitFor([login] { return !login->isVisible(); }, TestSupport::eventWait(500));
        if (login->isVisible()) {
            // A window that did not take the code by itself must also have left the field empty.
            QVERIFY(field->text().isEmpty());
            click(login, QStringLiteral("Cancel"));
        }
    };
    whenModal(step);
    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QVERIFY(ModalTest::missingButtons().isEmpty());

    QVERIFY2(otherWindows.isEmpty(), qPrintable(otherWindows.join(QLatin1Char('|'))));
    // An accepted code ends after one login. A refused one brings a second login, which must see
    // the refused code still on the clipboard, must not send the browser again, and must not
    // submit.
    QCOMPARE(seen.size(), accepted ? 1 : 2);
    QCOMPARE(seen.at(0).browserOpens, 1);
    QVERIFY(seen.at(0).clipboardAtShow.isEmpty());
    QVERIFY(seen.at(0).submittedByItself);
    if (!accepted) {
        QCOMPARE(seen.at(1).browserOpens, 1);
        QCOMPARE(seen.at(1).clipboardAtShow, refusedCode);
        QVERIFY(!seen.at(1).submittedByItself);
    }
    QCOMPARE(f.settings->dropboxToken, accepted ? f.fake.accessToken : QString());
    // Only a token from the accepted code lets the listing find the one packet, so the window is
    // run; after a refusal the window records that the auto-paste failed.
    QCOMPARE(window.content()->table()->rowCount(), accepted ? 1 : 0);
    QCOMPARE(window.content()->getNeedParentExec(), accepted);
    QCOMPARE(window.content()->autoPasteFailed(), !accepted);
}

void TstDropboxManagerDlg::progressAndCancel_data()
{
    // True presses Cancel during the download; false presses it only once the lock signal says
    // files are being put in place.
    QTest::addColumn<bool>("beforeLock");
    QTest::newRow("Cancel while downloading") << true;
    QTest::newRow("Cancel once placing began") << false;
}

// The import's progress dialog reads "Get info", then "Downloading". Its
// Cancel ends the download with no message, the database file untouched and
// the window open; once the downloaded files are being put in place it does
// nothing and the import ends.
void TstDropboxManagerDlg::progressAndCancel()
{
    QFETCH(bool, beforeLock);
    ManagerFixture f;
    QVERIFY(f.start(m_home->path(), true));
    const QString docs = QFileInfo(f.path).absolutePath();
    const QString images = m_home->path() + QStringLiteral("/packet images");
    // One 24000-byte image goes into the packet. With 512-byte chunks that alone is at least 47
    // chunks, and with a 5 ms pause each, at least 235 ms of download for the 1 ms watch timer to
    // catch.
    TestSupport::writeFile(images + QStringLiteral("/img00000001.jpg"), QByteArray(24000, 'p'));
    QByteArray packet;
    DropboxPacketWriter writer(f.path, images);
    // The writer's output is gathered into the packet in memory through its callback, which
    // returns true to accept each block.
    QVERIFY(writer.write([&packet](const QByteArray &b) { packet += b; return true; }));
    f.fake.addFile(f.openPacket(), packet);
    f.fake.downloadChunkSize = 512;
    f.fake.downloadChunkPauseMs = 5;
    // The database is listed in the settings, presumably so the import treats it as a known
    // database.
    f.settings->databases = QStringList{ f.path };
    // The file's bytes and the Docs folder's tree are kept, so a cancelled import can be shown to
    // have changed neither.
    const QByteArray original = TestSupport::readFile(f.path);
    const QStringList before = DiskDatabase::tree(docs);

    CDropBoxManagerDlgWin window(f.db.get(), f.settings.get(), nullptr);
    CDropBoxManagerDlg *dlg = window.content();
    QString opened;
    // Called when the import opens the document; it records the path that was opened.
    dlg->setOpenDocument([&] { opened = f.db->cFilePath + QLatin1Char('/') + f.db->cFileName; });
    // A known place for the window, so the progress dialog's centred position can be checked.
    window.move(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // What the progress dialog shows, and a press of its Cancel.
    QStringList stages;
    bool pressed = false;
    QPoint cancelPos;
    QPoint boxPos;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, this, [&] {
        CProgressDialog *progress = dlg->progressDialog();
        if (!progress || !progress->isVisible())
            return;
        const QString label = progress->m_pLabel->text();
        // The dialog's position is taken on the first visible tick only.
        if (stages.isEmpty())
            boxPos = progress->pos();
        // A label is appended only when it differs from the last one. On an empty list value
        // returns an empty string, so the first label goes in.
        if (stages.value(stages.size() - 1) != label)
            stages << label;
        // Cancel is pressed once, after the download has made some progress, and its position is
        // kept for the check below.
        if (beforeLock && !pressed && label == QLatin1String("Downloading")
            && progress->value() > 0) {
            pressed = true;
            cancelPos = dlg->progressCancelButton()->pos();
            QTest::mouseClick(dlg->progressCancelButton(), Qt::LeftButton);
        }
    });
    watch.start();
    // When files begin to be put in place, Cancel is clicked and Escape sent; that import must
    // still finish.
    connect(dlg->engine(), &CDropBoxManager::lock, this, [&] {
        if (beforeLock)
            return;
        pressed = true;
        QTest::mouseClick(dlg->progressCancelButton(), Qt::LeftButton);
        QTest::keyClick(dlg->progressDialog(), Qt::Key_Escape);
    });
    QStringList messages;
    whenModal(
        [&](QWidget *box) {
            const auto labels = box->findChildren<QLabel *>();
            for (QLabel *label : labels)
                messages << label->text();
            click(box, QStringLiteral("Ok"));
        },
        [&](QWidget *modal) { return modal != &window && !qobject_cast<CProgressDialog *>(modal); });
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    watch.stop();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QVERIFY(pressed);
    // Exactly these two stages, in this order, appear before either kind of cancel.
    QCOMPARE(stages, QStringList({ QStringLiteral("Get info"), QStringLiteral("Downloading") }));
    QVERIFY(!dlg->progressDialog()->isVisible());
    // The box stood over the manager's window.
    QCOMPARE(boxPos, DialogHostWindow::centredPosition(window.geometry(), dlg->progressDialog()->size(),
                                                       QGuiApplication::primaryScreen()->availableGeometry()));
    QVERIFY(window.geometry().contains(QRect(boxPos, dlg->progressDialog()->size()).center()));
    if (beforeLock) {
        // The Cancel button's expected place inside the progress dialog.
        QCOMPARE(cancelPos, QPoint(165, 60));
        // Lets any late message box appear before checking that there was none.
        QTest::qWait(50);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
        QVERIFY(window.isVisible());
        QCOMPARE(dlg->table()->rowCount(), 1);
        QVERIFY(opened.isEmpty());
        QCOMPARE(TestSupport::readFile(f.path), original);
        QCOMPARE(DiskDatabase::tree(docs), before);
    } else {
        // The import finished despite the Cancel: the success message shows, the window closes,
        // and the opened database and its image match what was packed.
        QVERIFY2(messages.join(QLatin1Char('|')).contains(QStringLiteral("Synchronization successful")),
                 qPrintable(messages.join(QLatin1Char('|'))));
        QVERIFY(!window.isVisible());
        QVERIFY(!opened.isEmpty());
        QCOMPARE(TestSupport::readFile(opened), original);
        QCOMPARE(TestSupport::readFile(DbFolderPaths::imageFolderOf(opened)
                                       + QStringLiteral("/img00000001.jpg")),
                 QByteArray(24000, 'p'));
    }
}

// Creates the application and runs each slot. The .moc include after it is needed because this
// file declares Q_OBJECT classes.
QTEST_MAIN(TstDropboxManagerDlg)
#include "tst_dropboxmanagerdlg.moc"
