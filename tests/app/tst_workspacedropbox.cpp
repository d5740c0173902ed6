#include "../widgets/modalhelpers.h"
#include "cdropboxmanager.h"
#include "cdropboxmanagerdlg.h"
#include "checkuserwaits.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "dropboxcommands.h"
#include "dropboxpacket.h"
#include "fakedropbox.h"
#include "qdropbox.h"
#include "shellworkspace.h"
#include "cnewfiledlg.h"
#include "cnewfiledlgwin.h"
#include "diskdatabase.h"

#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "ctab.h"

#include <QDesktopServices>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

namespace {

// What one message box showed and what the workspace was doing meanwhile.
struct SeenBox
{
    QString text;
    bool autosavePaused = false;
    QString progressLabel;
    QString progressExtra;
    bool progressCancelShown = false;
    QPoint progressCancelPos;
    QRect progressGeometry;
    QRect windowGeometry;
    bool progressTextFits = false;
};

QString boxText(QWidget *box)
{
    QString text;
    const auto labels = box->findChildren<QLabel *>();
    for (QLabel *label : labels)
        text += label->text() + QLatin1Char('\n');
    return text;
}

// Answers the next message boxes in turn; the manager window, when it first
// comes between them, gets its Import pressed.
QPointer<CDropBoxManagerDlgWin> pressedManager;

void answerBoxes(CVirerezuz *ws, QStringList answers, QList<SeenBox> *seen)
{
    if (answers.isEmpty())
        return;
    ModalTest::whenModal(
        [ws, answers, seen](QWidget *modal) mutable {
            if (auto *manager = qobject_cast<CDropBoxManagerDlgWin *>(modal)) {
                pressedManager = manager;
                answerBoxes(ws, answers, seen);
                manager->content()->importButton()->click();
                return;
            }
            SeenBox box;
            box.text = boxText(modal);
            if (!qobject_cast<CInfoDlgWin *>(modal))
                box.text = QString::fromLatin1(modal->metaObject()->className()) + box.text;
            box.autosavePaused = ws->isAutosavePaused();
            CProgressDialog *progress = ws->progressDialog();
            box.progressLabel = progress->m_pLabel->text();
            box.progressExtra = progress->m_pAdvLabel->text();
            box.progressCancelShown = ws->progressCancelButton()->isVisibleTo(progress);
            box.progressCancelPos = ws->progressCancelButton()->pos();
            box.progressGeometry = progress->geometry();
            box.windowGeometry = ws->window()->geometry();
            box.progressTextFits
                = progress->m_pLabel->sizeHint().width() <= progress->m_pLabel->width()
                && progress->m_pAdvLabel->sizeHint().width() <= progress->m_pAdvLabel->width();
            seen->append(box);
            const QString answer = answers.takeFirst();
            answerBoxes(ws, answers, seen);
            ModalTest::click(modal, answer);
        },
        [](QWidget *modal) {
            return !qobject_cast<CProgressDialog *>(modal)
                && !(pressedManager && modal == pressedManager.data());
        });
}

// A collection of items saved at path, with its own id and collection name
// (with cutTail, that many bytes cut off its end), sent as a packet to the fake's folder; returns the packet's path there.
QString sendPacket(FakeDropbox &fake, const QString &path, const QString &id,
                   const QString &collection, int items, int cutTail = 0)
{
    CDataFile source(nullptr, nullptr, false);
    source.doc.cfuid = id;
    source.doc.docName = collection;
    source.doc.titleField = ItemFixture::Title;
    ItemFixture::fill(source, items);
    source.OnChectDBToUStaticID();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!source.saveToFile(path, false, true))
        return QString();
    if (cutTail > 0) {
        // Damaged at its end: the head still reads, the whole does not.
        QFile file(path);
        if (!file.resize(file.size() - cutTail))
            return QString();
    }
    QByteArray packet;
    DropboxPacketWriter writer(path, DbFolderPaths::imageFolderOf(path));
    if (!writer.write([&packet](const QByteArray &b) { packet += b; return true; }))
        return QString();
    const QString packetPath = QStringLiteral("/Kestrovanimbel/%1_%2.sknsync")
                                   .arg(QFileInfo(path).baseName(), id);
    fake.addFile(packetPath, packet);
    return packetPath;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstWorkspaceDropbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendThroughTheRibbon();
    void sendWithoutAServiceSaysWhy();
    void importThroughTheDatabaseBar_data();
    void importThroughTheDatabaseBar();
    void cancelledSignInShowsNoManager();
    void sendSignsInAgain();
    void importIntoANewPlace_data();
    void importIntoANewPlace();
    void refusedImportOverwritesNothing();

public slots:
    void ignoreLink(const QUrl &) {}

private:
    bool openCollection(int items);
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    std::unique_ptr<FakeDropbox> m_fake;
    QString m_path;
};

void TstWorkspaceDropbox::initTestCase()
{
    TestSupport::checkUserWaits();
    // Nothing here stalls: the watchdogs only end a hung exchange, and the
    // sign-in windows run inside the listing's wait, which a busy machine
    // must not outlast.
    CDropBoxManager::listWatchdogMs = 60000;
    CDropBoxManager::sendWatchdogMs = 60000;
    CDropBoxManager::errorPauseMs = 1;
    CDropBoxManager::sendPauseMs = 1;
}

void TstWorkspaceDropbox::init()
{
    m_home = std::make_unique<TestSupport::KnHome>();
    ModalTest::missingButtons().clear();
    m_fake = std::make_unique<FakeDropbox>();
    QVERIFY(m_fake->start());
    m_fake->setEnvironment();
    m_fake->addFolder(QStringLiteral("/Kestrovanimbel"));
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    m_shell->ws->settings()->dropboxToken = m_fake->accessToken;
    m_shell->ws->settings()->dropboxTokenSecret = m_fake->accessToken;
    m_path = m_home->filePath(QStringLiteral("db/Coins.skn"));
}

void TstWorkspaceDropbox::cleanup()
{
    m_shell.reset();
    m_fake.reset();
    m_home.reset();
}

bool TstWorkspaceDropbox::openCollection(int items)
{
    return m_shell->open(ShellWorkspace::writeCollection(m_path, items));
}

// Send with unsaved changes, answered No: the packet carries the file as
// last saved and the changes stay unsaved; the workspace's progress dialog
// with its own Cancel shows the space line; a second send uses the same
// engine with a fresh client.
void TstWorkspaceDropbox::sendThroughTheRibbon()
{
    QVERIFY(openCollection(3));
    // A large account: its space line used to be cut.
    m_fake->allocated = 2045ULL << 30;
    CVirerezuz *ws = m_shell->ws;
    const QByteArray saved = readAll(m_path);
    QVERIFY(!saved.isEmpty());
    m_shell->db->doc.docName = QStringLiteral("Changed, not saved");
    m_shell->db->modified = true;

    QList<SeenBox> seen;
    answerBoxes(ws, { QStringLiteral("No"), QStringLiteral("Ok") }, &seen);
    ws->ribbon()->m_pSendDropboxAction->trigger();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.at(0).text.contains(QStringLiteral("Would you like to save changes before sending?")));
    QVERIFY2(seen.at(1).text.contains(QStringLiteral("Synchronization successful")),
             qPrintable(seen.at(1).text));
    QVERIFY(seen.at(1).autosavePaused);
    QCOMPARE(seen.at(1).progressLabel, QStringLiteral("Uploading..."));
    QVERIFY(seen.at(1).progressCancelShown);
    QVERIFY2(seen.at(1).progressExtra.contains(QStringLiteral("Free")),
             qPrintable(seen.at(1).progressExtra));
    // The box stands over the window, wide enough for its space line, its
    // Cancel at the right edge.
    const QRect box = seen.at(1).progressGeometry;
    const QRect window = seen.at(1).windowGeometry;
    QVERIFY2(qAbs(box.center().x() - window.center().x()) <= 1
                 && qAbs(box.center().y() - window.center().y()) <= 1,
             qPrintable(QStringLiteral("box at %1,%2").arg(box.x()).arg(box.y())));
    QVERIFY2(seen.at(1).progressTextFits, qPrintable(seen.at(1).progressExtra));
    QVERIFY(box.width() > 250);
    QCOMPARE(seen.at(1).progressCancelPos, QPoint(box.width() - 85, 60));
    // The workspace's box gets its size back for the next work.
    QCOMPARE(ws->progressDialog()->width(), 250);
    QCOMPARE(ws->progressCancelButton()->pos(), QPoint(165, 60));
    QVERIFY(!ws->isAutosavePaused());
    QVERIFY(m_shell->db->modified);
    QCOMPARE(readAll(m_path), saved);

    // The packet's database is the file on disk.
    QString packet;
    const auto files = m_fake->entries();
    for (const FakeDropbox::Entry &entry : files) {
        if (entry.pathDisplay.endsWith(QStringLiteral(".sknsync")))
            packet = entry.pathDisplay;
    }
    QVERIFY(!packet.isEmpty());
    bool aborted = false;
    DropboxPacketReader reader;
    reader.setTransfer({ [&aborted] { aborted = true; }, [&aborted] { return aborted; },
                         [&aborted] { aborted = false; } });
    QTemporaryDir target;
    reader.setTarget(QFileInfo(target.path()), QStringLiteral("Back"));
    reader.reset();
    reader.getData(m_fake->content(packet));
    QVERIFY(reader.isComplete());
    QCOMPARE(readAll(target.filePath(QStringLiteral("Back.skn"))), saved);

    CDropBoxManager *engine = ws->dropboxCommands()->engine();
    QPointer<QDropbox> firstClient = engine->getPDropBox();
    answerBoxes(ws, { QStringLiteral("No"), QStringLiteral("Ok") }, &seen);
    ws->ribbon()->m_pSendDropboxAction->trigger();
    QCOMPARE(seen.size(), 4);
    QCOMPARE(ws->dropboxCommands()->engine(), engine);
    QVERIFY(engine->getPDropBox() != firstClient.data() || !firstClient);
}

// A key but no service at the address: the send stops, and says so.
void TstWorkspaceDropbox::sendWithoutAServiceSaysWhy()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    qputenv("KN_DROPBOX_API_URL", nowhere);
    qputenv("KN_DROPBOX_CONTENT_URL", nowhere);
    m_shell.reset();
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    m_shell->ws->settings()->dropboxToken = m_fake->accessToken;
    QVERIFY(openCollection(3));
    CVirerezuz *ws = m_shell->ws;

    QList<SeenBox> seen;
    answerBoxes(ws, { QStringLiteral("Ok") }, &seen);
    ws->ribbon()->m_pSendDropboxAction->trigger();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.at(0).text.contains(QStringLiteral("Connection ERROR")), qPrintable(seen.at(0).text));
    QVERIFY2(seen.at(0).text.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(seen.at(0).text));
    QVERIFY(!ws->isAutosavePaused());
    QVERIFY(m_fake->entries().size() == 1);
}

void TstWorkspaceDropbox::importThroughTheDatabaseBar_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("overwrite: No") << QStringLiteral("No");
    QTest::newRow("overwrite: Yes") << QStringLiteral("Yes");
}

// The database bar's Dropbox asks before overwriting the open database; an
// import leaves the bar, enables Save and shows the imported database.
void TstWorkspaceDropbox::importThroughTheDatabaseBar()
{
    QFETCH(QString, answer);
    QVERIFY(openCollection(3));
    CVirerezuz *ws = m_shell->ws;
    QList<SeenBox> seen;
    answerBoxes(ws, { QStringLiteral("Ok") }, &seen);
    ws->OnSendDropBox();
    QCOMPARE(seen.size(), 1);

    // The local collection moves on; the import brings back the sent one.
    QVERIFY(openCollection(5));
    ws->showDatabaseManagerTopBar();
    ws->m_pSaveButton->setEnabled(false);
    QVERIFY(ws->databaseManagerTopBar()->isVisible());
    seen.clear();
    const bool yes = answer == QLatin1String("Yes");
    answerBoxes(ws, yes ? QStringList{ answer, QStringLiteral("Ok") } : QStringList{ answer },
                &seen);
    QTest::mouseClick(ws->m_pDbDropboxButton, Qt::LeftButton);
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QVERIFY(seen.at(0).text.contains(QStringLiteral("Your current database will be overwritten!")));
    QCOMPARE(seen.size(), yes ? 2 : 1);
    QVERIFY(!ws->isAutosavePaused());
    QCOMPARE(ws->databaseManagerTopBar()->isVisible(), !yes);
    QCOMPARE(ws->m_pSaveButton->isEnabled(), yes);
    QCOMPARE(m_shell->db->doc.lines.size(), yes ? 3 : 5);
    QCOMPARE(m_shell->grid()->rowCount(), yes ? 3 : 5);
    if (yes)
        QVERIFY(seen.at(1).text.contains(QStringLiteral("Synchronization successful")));
}

// With no database open nothing is asked; a sign-in cancelled during the
// first listing means the manager is not run, the command returns false and
// autosave is running again.
void TstWorkspaceDropbox::cancelledSignInShowsNoManager()
{
    CVirerezuz *ws = m_shell->ws;
    ws->settings()->dropboxToken.clear();
    ws->settings()->dropboxTokenSecret.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "ignoreLink");
    QStringList modals;
    ModalTest::whenModal([&modals](QWidget *login) {
        modals << QString::fromLatin1(login->metaObject()->className()) + login->windowTitle();
        ModalTest::click(login, QStringLiteral("Cancel"));
    });
    bool pausedInside = false;
    ws->dropboxCommands()->context().managerBuilt = [&](CDropBoxManagerDlgWin *) {
        pausedInside = ws->isAutosavePaused();
    };
    QVERIFY(!ws->onSyncDropBox());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QVERIFY(ModalTest::missingButtons().isEmpty());
    // The sign-in window, a plain dialog that waits for the user.
    QCOMPARE(modals, QStringList { QStringLiteral("UserWaitDialogDropbox") });
    QVERIFY(pausedInside);
    QVERIFY(!ws->isAutosavePaused());
}

// A send whose token has expired shows the send's login window: a pasted
// code is taken through Done only, and the send goes on to its end.
void TstWorkspaceDropbox::sendSignsInAgain()
{
    QVERIFY(openCollection(2));
    CVirerezuz *ws = m_shell->ws;
    // A code of the service's length: one an auto-pasting field would take.
    m_fake->codeLength = 43;
    ws->settings()->dropboxToken = QStringLiteral("expired-token");
    ws->settings()->dropboxTokenSecret = QStringLiteral("expired-token");
    QString link;
    bool waitedForDone = false;
    bool textFits = false;
    QList<SeenBox> seen;
    ModalTest::whenModal(
        [&](QWidget *login) {
            QLineEdit *field = ws->dropboxCommands()->codeField();
            const auto labels = login->findChildren<QLabel *>();
            for (QLabel *label : labels) {
                const int at = label->text().indexOf(QStringLiteral("href=\""));
                if (at < 0)
                    continue;
                link = label->text().mid(at + 6).section(QLatin1Char('"'), 0, 0);
                // The link wraps within the window, the text above the field.
                textFits = label->geometry().left() >= 0
                    && label->geometry().right() < login->width()
                    && label->sizeHint().width() <= label->width()
                    && label->heightForWidth(label->width()) <= label->height()
                    && label->geometry().bottom() < field->geometry().top();
            }
            QGuiApplication::clipboard()->setText(
                m_fake->approve(QUrl(QTextDocumentFragment::fromHtml(link).toPlainText())));
            field->setFocus();
            field->paste();
            QTest::qWait(50);
            waitedForDone = login->isVisible();
            answerBoxes(ws, { QStringLiteral("Ok") }, &seen);
            ModalTest::click(login, QStringLiteral("Done"));
        },
        [](QWidget *modal) { return !qobject_cast<CProgressDialog *>(modal); });
    ws->OnSendDropBox();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QVERIFY(!link.isEmpty());
    QVERIFY(textFits);
    QVERIFY(waitedForDone);
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.at(0).text.contains(QStringLiteral("Synchronization successful")),
             qPrintable(seen.at(0).text));
    QCOMPARE(ws->settings()->dropboxToken, m_fake->accessToken);
}

void TstWorkspaceDropbox::importIntoANewPlace_data()
{
    QTest::addColumn<bool>("create");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Create") << true;
}

// A packet of no remembered database goes where the new-collection window
// says: the default documents folder and the packet's name preset, its
// collection name shown and not editable. Cancel there writes nothing;
// Create puts the database under the name given and opens it.
void TstWorkspaceDropbox::importIntoANewPlace()
{
    QFETCH(bool, create);
    CVirerezuz *ws = m_shell->ws;
    const QString source = m_home->filePath(QStringLiteral("elsewhere/Stamps.skn"));
    QVERIFY(!sendPacket(*m_fake, source, QStringLiteral("5e1a"), QStringLiteral("World Stamps"), 4)
                 .isEmpty());
    const QString docs = CAppSettings::getDefaultDocFolder(QString());
    QVERIFY(QDir().mkpath(docs));
    const QStringList docsBefore = DiskDatabase::tree(docs);
    const QStringList remembered = ws->settings()->databases;

    struct Presets
    {
        QString folder, name, collection;
        bool collectionEditable = true;
    } seen;
    QStringList messages;
    QPointer<CDropBoxManagerDlgWin> manager;
    auto answerMessage = [&messages](QWidget *box) {
        messages << boxText(box);
        ModalTest::click(box, QStringLiteral("Ok"));
    };
    auto notProgress = [](QWidget *modal) { return !qobject_cast<CProgressDialog *>(modal); };
    ModalTest::whenModal(
        [&](QWidget *modal) {
            manager = qobject_cast<CDropBoxManagerDlgWin *>(modal);
            ModalTest::whenModal(
                [&](QWidget *window) {
                    CNewFileDlg *wizard = static_cast<CNewFileDlgWin *>(window)->m_pContent;
                    seen = { wizard->folderEdit->text(), wizard->fileNameEdit->text(),
                             wizard->collectionNameEdit->text(),
                             wizard->collectionNameEdit->isEnabled() };
                    if (!create) {
                        // Back in the manager, the user closes it.
                        ModalTest::whenModal(
                            [](QWidget *m) { ModalTest::click(m, QStringLiteral("Close")); },
                            [&manager](QWidget *m) { return m == manager.data(); });
                        ModalTest::click(window, QStringLiteral("Cancel"));
                        return;
                    }
                    wizard->fileNameEdit->setText(QStringLiteral("MyStamps"));
                    ModalTest::whenModal(answerMessage, [window, &manager](QWidget *m) {
                        return m != window && m != manager.data()
                            && !qobject_cast<CProgressDialog *>(m);
                    });
                    ModalTest::click(window, QStringLiteral("Create"));
                },
                [](QWidget *m) { return qobject_cast<CNewFileDlgWin *>(m) != nullptr; });
            if (manager)
                manager->content()->importButton()->click();
        },
        notProgress);
    ws->ribbon()->m_pImportDropboxAction->trigger();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QVERIFY(manager.isNull());

    QCOMPARE(seen.folder, docs);
    QCOMPARE(seen.name, QStringLiteral("Stamps"));
    QCOMPARE(seen.collection, QStringLiteral("World Stamps"));
    QVERIFY(!seen.collectionEditable);
    if (!create) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
        QCOMPARE(DiskDatabase::tree(docs), docsBefore);
        QCOMPARE(ws->settings()->databases, remembered);
        QVERIFY(m_shell->db->doc.lines.isEmpty());
        return;
    }
    const QString placed = docs + QStringLiteral("MyStamps.skn/MyStamps.skn");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.at(0).contains(QStringLiteral("Synchronization successful")),
             qPrintable(messages.at(0)));
    QCOMPARE(readAll(placed), readAll(source));
    QVERIFY(ws->settings()->databases.contains(placed));
    QCOMPARE(QFileInfo(m_shell->db->cFilePath + QLatin1Char('/') + m_shell->db->cFileName),
             QFileInfo(placed));
    QCOMPARE(m_shell->db->doc.docName, QStringLiteral("World Stamps"));
    QCOMPARE(m_shell->grid()->rowCount(), 4);
}

// An imported database that the open command refuses (damaged) stays as it
// came, and the open one keeps its name, content and file: saving it then
// writes neither over the imported file nor anything but its own.
void TstWorkspaceDropbox::refusedImportOverwritesNothing()
{
    QVERIFY(openCollection(3));
    CVirerezuz *ws = m_shell->ws;
    const QByteArray openBytes = readAll(m_path);
    const QString source = m_home->filePath(QStringLiteral("elsewhere/Broken.skn"));
    QVERIFY(!sendPacket(*m_fake, source, QStringLiteral("b0"), QStringLiteral("Broken"), 4, 64)
                 .isEmpty());
    {
        CDataFile probe(nullptr, nullptr, false);
        CDataFile::sDBFile head;
        QVERIFY(CDataFile::loadDBPreview(source, head, QString()));
        QVERIFY(probe.loadFromFile(source) != 0);
    }
    const QString docs = CAppSettings::getDefaultDocFolder(QString());
    QVERIFY(QDir().mkpath(docs));
    const QString placed = docs + QStringLiteral("Broken.skn/Broken.skn");

    // The overwrite question, the manager's Import, the new-collection
    // window's Create and every message, in turn.
    QStringList messages;
    QPointer<QWidget> manager;
    std::function<void()> answerNext = [&] {
        ModalTest::whenModal(
            [&](QWidget *modal) {
                answerNext();
                if (auto *window = qobject_cast<CDropBoxManagerDlgWin *>(modal)) {
                    // Not the open database's packet: the user picks its row.
                    manager = window;
                    QTableWidget *table = window->content()->table();
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                      table->visualItemRect(table->item(0, 1)).center());
                    window->content()->importButton()->click();
                } else if (qobject_cast<CNewFileDlgWin *>(modal)) {
                    ModalTest::click(modal, QStringLiteral("Create"));
                } else {
                    messages << boxText(modal);
                    ModalTest::click(modal, ModalTest::button(modal, QStringLiteral("Yes"))
                                         ? QStringLiteral("Yes")
                                         : QStringLiteral("Ok"));
                }
            },
            [&manager](QWidget *modal) {
                return !qobject_cast<CProgressDialog *>(modal) && modal != manager.data();
            });
    };
    answerNext();
    ws->ribbon()->m_pImportDropboxAction->trigger();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    const QString seen = messages.join(QLatin1Char('|'));
    QCOMPARE(messages.size(), 3);
    QVERIFY2(messages.at(0).contains(QStringLiteral("Your current database will be overwritten!")),
             qPrintable(seen));
    QVERIFY2(messages.at(1).contains(QStringLiteral("not a database of this program, or it is damaged")),
             qPrintable(seen));
    QVERIFY2(messages.at(2).contains(QStringLiteral("Synchronization successful")), qPrintable(seen));

    QCOMPARE(readAll(placed), readAll(source));
    QCOMPARE(readAll(m_path), openBytes);
    QCOMPARE(QFileInfo(m_shell->db->cFilePath + QLatin1Char('/') + m_shell->db->cFileName),
             QFileInfo(m_path));
    QCOMPARE(m_shell->db->doc.lines.size(), 3);
    QCOMPARE(m_shell->grid()->rowCount(), 3);

    ws->OnSaveDoc();
    QCOMPARE(readAll(placed), readAll(source));
    CDataFile reread(nullptr, nullptr, false);
    QCOMPARE(reread.loadFromFile(m_path), 0);
    QCOMPARE(reread.doc.cfuid, QStringLiteral("Coins"));
    QCOMPARE(reread.doc.lines.size(), 3);
}

QTEST_MAIN(TstWorkspaceDropbox)
#include "tst_workspacedropbox.moc"
