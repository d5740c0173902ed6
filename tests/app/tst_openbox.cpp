// The open's "Loading database..." box in the main window the program
// builds, on every road into the load: the start file, Open on the database
// page, a file handed over while the program runs, and the reopen after the
// backup manager's Restore (a new database and a template take the same
// reopen). The box is up while
// the file is read, offers no Cancel, ends at 100, and the window under it
// refuses input: Open clicked during the read does nothing.

#include "../web/webtestmain.h"
#include "../widgets/modalhelpers.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cbackupmanagerdlg.h"
#include "cbackupmanagerdlgwin.h"
#include "celistwidget.h"
#include "cinfodlgwin.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cprogressdialog.h"
#include "cstatuswidget.h"
#include "ctab.h"
#include "firstboxwatcher.h"
#include "readaheadhook.h"
#include "shellworkspace.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Holds every read of a database file on its thread until released, so
// that the test acts while the file is being read.
class ReadGate
{
public:
    ReadGate()
    {
        ReadAheadHook::setOnReadingThread([this] { hold(); });
    }
    ~ReadGate()
    {
        release();
        ReadAheadHook::setOnReadingThread({});
    }
    bool reading()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reading;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reading = true;
        // A test that never acts still ends.
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reading = false;
    bool m_released = false;
};

// What the user sees of the open's box and what the window does with a
// click on Open, looked at once while the file is held in its read.
struct DuringRead
{
    bool looked = false;
    QString label;
    bool windowModal = false;
    int visibleButtons = -1;
    bool stayedAfterEscape = false;
    bool cancelled = true;
    bool pageShown = false;
    int lastValue = -1;
    // The box's title as a title bar of the box's width shows it.
    QString titleShown;
};

// The title as a title bar drawn by Qt's style shows it at the box's width,
// beside a system menu, minimise, maximise and close buttons: in the bold
// font window managers give titles, cut in the middle when it does not fit.
QString titleAsShown(const QWidget *box)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(box);
    bar.text = box->windowTitle();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.rect = QRect(0, 0, box->width(),
                     box->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, box));
    const QRect label
        = box->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, box);
    QFont font = box->font();
    font.setBold(true);
    return QFontMetrics(font).elidedText(box->windowTitle(), Qt::ElideMiddle, label.width());
}

} // namespace

class TstOpenBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void boxIsUpWhileTheFileIsRead_data();
    void boxIsUpWhileTheFileIsRead();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    int m_run = 0;
};

void TstOpenBox::initTestCase()
{
    QVERIFY(makeShellHome(&m_home));
}

void TstOpenBox::cleanup()
{
    ReadAheadHook::setOnReadingThread({});
}

void TstOpenBox::boxIsUpWhileTheFileIsRead_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("start file") << "start";
    QTest::newRow("Open on the database page") << "page";
    QTest::newRow("file handed over while running") << "handed";
    QTest::newRow("backup restored") << "restore";
}

void TstOpenBox::boxIsUpWhileTheFileIsRead()
{
    QFETCH(QString, road);
    ++m_run;
    const int items = 40;
    const QString first = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("first%1/First.skn").arg(m_run)), 3);
    const QString file = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(m_run)), items);
    QVERIFY(!first.isEmpty() && !file.isEmpty());

    ShellWorkspace shell;
    shell.window = std::make_unique<KN>();
    shell.window->resize(1280, 820);
    CVirerezuz *ws = shell.ws = shell.window->workspace();
    CDataFile *db = shell.db = ws->dataFile();
    // The program starts on a file, as the start-up does: read while the
    // window is built, the open taking the read over.
    const bool startRoad = road == QLatin1String("start");
    const bool restoreRoad = road == QLatin1String("restore");
    const QString startFile = startRoad || restoreRoad ? file : first;
    std::unique_ptr<ReadGate> gate;
    if (startRoad)
        gate = std::make_unique<ReadGate>();
    db->offerReadAhead(CDataFile::startReadAhead(startFile));
    ws->startDocumentCommands();
    ws->enqueueDocument(QUrl::fromLocalFile(startFile).toString());
    shell.window->show();
    ShellInstall::install(shell.window.get());
    if (!startRoad) {
        QTRY_COMPARE_WITH_TIMEOUT(db->cFileName, QFileInfo(startFile).fileName(),
                                  TestSupport::eventWait(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), TestSupport::eventWait(5000));
        if (restoreRoad) {
            const QString backups = m_home->filePath(QStringLiteral("backups%1").arg(m_run));
            QVERIFY(QDir().mkpath(backups));
            ws->settings()->backupFolder = backups;
            db->manualBackup(backups);
        }
        gate = std::make_unique<ReadGate>();
    }

    DuringRead seen;
    int turnsWithoutBox = 0;
    // The value the "Loading database..." box shows as it goes.
    BoxWatcher boxEnd({}, [&seen](CProgressDialog *box) {
        if (box->m_pLabel->text() == QLatin1String("Loading database..."))
            seen.lastValue = box->value();
    });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (seen.looked || !gate->reading())
            return;
        auto *box = qobject_cast<CProgressDialog *>(QApplication::activeModalWidget());
        if (!box) {
            // The start file is read before its open begins: the box is
            // looked for once the open has said it loads, for some turns
            // of the event loop.
            const QVector<CStatusWidget::StatusLine> lines = ws->statusWidget()->statusLines();
            if (lines.isEmpty() || lines.first().text != QLatin1String("Loading database...")
                || ++turnsWithoutBox < 100)
                return;
        }
        seen.looked = true;
        if (box) {
            QPointer<CProgressDialog> guard(box);
            seen.label = box->m_pLabel->text();
            seen.titleShown = titleAsShown(box);
            seen.windowModal = box->windowModality() == Qt::WindowModal;
            seen.visibleButtons = 0;
            for (QPushButton *button : box->findChildren<QPushButton *>())
                seen.visibleButtons += button->isVisibleTo(box) ? 1 : 0;
            QTest::keyClick(box, Qt::Key_Escape);
            seen.stayedAfterEscape = guard && box->isVisible();
            seen.cancelled = guard && box->m_bCanceled;
        }
        // Open clicked on the window, as the user clicks it: the database
        // page must not come up inside the unfinished open.
        auto *pageCloser = new QTimer(&look);
        QObject::connect(pageCloser, &QTimer::timeout, [&] {
            auto *page = shell.window->findChild<COpenFileDlgWin *>();
            if (page && page->isVisible()) {
                seen.pageShown = true;
                page->close();
            }
        });
        pageCloser->start(20);
        auto *open = ws->m_pOpenButton;
        QTest::mouseClick(shell.window->windowHandle(), Qt::LeftButton, {},
                          open->mapTo(shell.window.get(), open->rect().center()));
        QTest::qWait(50);
        gate->release();
    });
    look.start(5);

    if (road == QLatin1String("page")) {
        ws->settings()->databases = QStringList { file };
        QTimer choose;
        chooseFirstOnDatabasePage(&choose, shell.window.get());
        ws->OnOpenDoc();
    } else if (road == QLatin1String("handed")) {
        ws->enqueueDocument(QUrl::fromLocalFile(file).toString());
    } else if (restoreRoad) {
        // The backup picked in the manager, Restore DB clicked, the warning
        // answered Yes: the restored file is opened again.
        bool restoreClicked = false;
        ModalTest::whenModal(
            [&](QWidget *modal) {
                auto *manager = static_cast<CBackupManagerDlgWin *>(modal)->content();
                AweasomeListWidget *list = manager->backupList();
                if (list->count() < 1) {
                    modal->close();
                    return;
                }
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(0)).center());
                if (QAbstractButton *restore
                    = ModalTest::button(manager, QStringLiteral("Restore DB"))) {
                    restoreClicked = true;
                    QTest::mouseClick(restore, Qt::LeftButton);
                }
            },
            [](QWidget *modal) { return qobject_cast<CBackupManagerDlgWin *>(modal) != nullptr; });
        ModalTest::whenModal(
            [](QWidget *modal) {
                if (QAbstractButton *yes = ModalTest::button(modal, QStringLiteral("Yes")))
                    QTest::mouseClick(yes, Qt::LeftButton);
            },
            [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
        ws->ribbon()->m_pBackupManagerButton->click();
        QVERIFY2(restoreClicked, "the backup manager listed no backup");
        const QVector<CStatusWidget::StatusLine> lines = ws->statusWidget()->statusLines();
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first().text, QStringLiteral("Backup database restored!"));
    }

    QTRY_COMPARE_WITH_TIMEOUT(shell.grid()->rowCount(), items, TestSupport::eventWait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), TestSupport::eventWait(5000));
    QVERIFY2(seen.looked, "the file was never read on a thread of its own");
    QCOMPARE(seen.label, QStringLiteral("Loading database..."));
    QCOMPARE(seen.titleShown, QStringLiteral("Loading database..."));
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.visibleButtons, 0);
    // No Cancel: Escape leaves the box up and the open goes on.
    QVERIFY(seen.stayedAfterEscape);
    QVERIFY(!seen.cancelled);
    QVERIFY2(!seen.pageShown, "Open during the read showed the database page");
    QCOMPARE(seen.lastValue, 100);
    QCOMPARE(db->cFileName, QStringLiteral("Items.skn"));
    QVERIFY(ModalTest::missingButtons().isEmpty());
}

KN_WEB_TEST_MAIN(TstOpenBox)
#include "tst_openbox.moc"
