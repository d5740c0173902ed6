// The progress boxes of long work in the main window the program builds:
// while a report or an export runs, a close request to its box (Alt+F4, the
// window manager's close button) must not free the window under it, where a
// delete in the grid would free records the work still reads.

#include "../web/webtestmain.h"
#include "../widgets/modalhelpers.h"
#include "askkeys.h"
#include "aweasomeaction.h"
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "firstboxwatcher.h"
#include "reportcommands.h"
#include "reportprogressbox.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "shellworkspace.h"

#include <QLabel>
#include <QPushButton>

#include <QPointer>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

namespace {

// The scripted answers with the real report progress box.
class BoxedReportPrompts : public ScriptedReportPrompts
{
public:
    explicit BoxedReportPrompts(CAppSettings *settings)
        : m_box(settings)
    {
    }
    ProgressSink *progress(QWidget *parent) override
    {
        m_box.setParentWindow(parent);
        return &m_box;
    }

private:
    ReportProgressBox m_box;
};

} // namespace

class TstProgressBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closingTheBoxKeepsTheGridBlocked_data();
    void closingTheBoxKeepsTheGridBlocked();
    void escapeOnTheBoxCancelsTheReport_data();
    void escapeOnTheBoxCancelsTheReport();
    void importRunsThroughEscapeAndClose_data();
    void importRunsThroughEscapeAndClose();
    void csvExportStopsAtItsCancelButton_data();
    void csvExportStopsAtItsCancelButton();
    void escapeCancelsAfterTheOwnerTookTheKeyboard_data();
    void escapeCancelsAfterTheOwnerTookTheKeyboard();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    std::unique_ptr<BoxedReportPrompts> m_prompts;
    int m_run = 0;
};

void TstProgressBoxes::initTestCase()
{
    QVERIFY(makeShellHome(&m_home));
}

void TstProgressBoxes::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), 60);
    QVERIFY(m_shell->open(path));
    auto *commands = m_shell->ws->findChild<ReportCommands *>(QStringLiteral("reportCommands"));
    QVERIFY(commands);
    m_prompts = std::make_unique<BoxedReportPrompts>(m_shell->ws->settings());
    commands->setPrompts(m_prompts.get());
}

void TstProgressBoxes::cleanup()
{
    if (m_shell) {
        if (auto *commands
            = m_shell->ws->findChild<ReportCommands *>(QStringLiteral("reportCommands")))
            commands->setPrompts(nullptr);
    }
    m_shell.reset();
    m_prompts.reset();
}

void TstProgressBoxes::closingTheBoxKeepsTheGridBlocked_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("HTML report") << "html";
    QTest::newRow("PDF list report") << "pdf";
    QTest::newRow("CSV export") << "csv";
}

void TstProgressBoxes::closingTheBoxKeepsTheGridBlocked()
{
    QFETCH(QString, work);
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = m_shell->db;
    CDataGrid *grid = m_shell->grid();
    QWindow *window = m_shell->window->windowHandle();
    // Delete without its question, as after "do not ask again".
    db->doc.props[AskKeys::deleteItem()] = AskKeys::skipAsk();
    const int items = db->doc.lines.size();
    const int rows = grid->rowCount();
    grid->setFocus();
    grid->selectRow(1);

    bool stayedUp = false;
    bool cancelled = false;
    FirstBoxWatcher watcher([&](CProgressDialog *box) {
        QPointer<CProgressDialog> guard(box);
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::instance()->notify(box->windowHandle(), &close);
        stayedUp = guard && box->isVisible();
        cancelled = guard && box->m_bCanceled;
        // The user then picks a row and presses Delete.
        const QPoint row = grid->viewport()->mapTo(
            m_shell->window.get(), grid->visualRect(grid->model()->index(2, 0)).center());
        QTest::mouseClick(window, Qt::LeftButton, {}, row);
        QTest::keyClick(window, Qt::Key_Delete);
    });

    const QString target = m_home->filePath(QStringLiteral("out%1").arg(m_run));
    m_prompts->printChoices = { ReportPrompts::PrintVisible };
    if (work == QLatin1String("html")) {
        QVERIFY(QDir().mkpath(target));
        m_prompts->folderAnswers = QStringList { target };
        ws->reportActions().value(5)->trigger();
    } else if (work == QLatin1String("pdf")) {
        m_prompts->saveAnswers = QStringList { target };
        m_prompts->pageSettingsAnswers = { true };
        ws->reportActions().value(3)->trigger();
    } else {
        auto chooser
            = [target](QWidget *, const QString &, const QString &, const QString &) -> QString {
            return target + QStringLiteral(".csv");
        };
        ws->setCsvFileChoosers(chooser, chooser);
        ModalTest::whenModal(
            [](QWidget *options) {
                qobject_cast<CCSVTransferDlgWin *>(options)->content()->OnOk();
            },
            [](QWidget *modal) { return qobject_cast<CCSVTransferDlgWin *>(modal) != nullptr; });
        ws->ribbon()->m_pExportCsvAction->trigger();
    }

    QVERIFY2(watcher.ran, "the work showed no progress box");
    QVERIFY(stayedUp);
    // The close was taken as the box's Cancel.
    QVERIFY(cancelled);
    QCOMPARE(db->doc.lines.size(), items);
    QCOMPARE(grid->rowCount(), rows);
    // The work ended and took its box away; the window answers again.
    const auto boxes = QApplication::topLevelWidgets();
    for (QWidget *widget : boxes) {
        if (qobject_cast<CProgressDialog *>(widget))
            QVERIFY(!widget->isVisible());
    }
    QVERIFY(!QApplication::activeModalWidget());
    if (work == QLatin1String("pdf"))
        QVERIFY(m_prompts->opened.isEmpty());
}

void TstProgressBoxes::escapeOnTheBoxCancelsTheReport_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("HTML report") << "html";
    QTest::newRow("PDF list report") << "pdf";
}

// Escape pressed on the box of a report, as a user presses it: the key goes
// to whatever holds the focus in the active box.
void TstProgressBoxes::escapeOnTheBoxCancelsTheReport()
{
    QFETCH(QString, work);
    CVirerezuz *ws = m_shell->ws;
    QString focused;
    bool cancelled = false;
    FirstBoxWatcher watcher([&](CProgressDialog *box) {
        QPointer<CProgressDialog> guard(box);
        QApplication::setActiveWindow(box);
        if (!QTest::qWaitForWindowActive(box))
            return;
        if (QWidget *focus = QApplication::focusWidget())
            focused = QString::fromLatin1(focus->metaObject()->className());
        if (guard)
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        cancelled = guard && box->m_bCanceled;
    });

    const QString target = m_home->filePath(QStringLiteral("escape%1").arg(m_run));
    m_prompts->printChoices = { ReportPrompts::PrintVisible };
    if (work == QLatin1String("html")) {
        QVERIFY(QDir().mkpath(target));
        m_prompts->folderAnswers = QStringList { target };
        ws->reportActions().value(5)->trigger();
    } else {
        m_prompts->saveAnswers = QStringList { target };
        m_prompts->pageSettingsAnswers = { true };
        ws->reportActions().value(3)->trigger();
    }

    QVERIFY2(watcher.ran, "the work showed no progress box");
    QVERIFY2(cancelled,
             qPrintable(QStringLiteral("Escape with the focus on ") + focused
                        + QStringLiteral(" did not cancel")));
    // The work stopped: nothing was written where the user asked.
    if (work == QLatin1String("html")) {
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    } else {
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".pdf")));
        QVERIFY(m_prompts->opened.isEmpty());
    }
}

void TstProgressBoxes::importRunsThroughEscapeAndClose_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close request") << false;
}

// A CSV import cannot be cancelled: Escape or a close request sent to its
// box while the lines are read leave the box up, and every line is added.
// They used to end the import with nothing added and no word said.
void TstProgressBoxes::importRunsThroughEscapeAndClose()
{
    QFETCH(bool, escape);
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = m_shell->db;
    const int items = db->doc.lines.size();
    const int rows = 20000;
    QByteArray csv = "\"" + ItemFixture::idOf(ItemFixture::Title).toUtf8() + "\"\r\n\"Title\"";
    for (int i = 0; i < rows; ++i)
        csv += "\r\n\"imported " + QByteArray::number(i) + "\"";
    const QString path = m_home->filePath(QStringLiteral("in%1.csv").arg(m_run));
    QVERIFY(TestSupport::writeFile(path, csv));
    auto chooser = [path](QWidget *, const QString &, const QString &, const QString &) -> QString {
        return path;
    };
    ws->setCsvFileChoosers(chooser, chooser);

    bool stayedUp = false;
    bool cancelled = true;
    QString boxLabel;
    FirstBoxWatcher watcher([&](CProgressDialog *box) {
        boxLabel = box->m_pLabel->text();
        const StopAttempt attempt = tryToStopBox(box, escape);
        stayedUp = attempt.stayedUp;
        cancelled = attempt.cancelled;
    });
    QString reported;
    ModalTest::whenModal(
        [&](QWidget *options) {
            qobject_cast<CCSVTransferDlgWin *>(options)->content()->OnOk();
            // The count of imported items follows the loading box.
            ModalTest::whenModal(
                [&](QWidget *box) {
                    for (QLabel *label : box->findChildren<QLabel *>())
                        reported += label->text();
                    box->close();
                },
                [options](QWidget *modal) {
                    return modal != options && !qobject_cast<CProgressDialog *>(modal);
                });
        },
        [](QWidget *modal) { return qobject_cast<CCSVTransferDlgWin *>(modal) != nullptr; });
    ws->ribbon()->m_pImportCsvAction->trigger();

    QVERIFY2(watcher.ran, "the import showed no progress box");
    QCOMPARE(boxLabel, QStringLiteral("File load..."));
    QVERIFY(stayedUp);
    QVERIFY(!cancelled);
    QVERIFY2(reported.contains(QString::number(rows)), qPrintable(reported));
    QCOMPARE(db->doc.lines.size(), items + rows);
    QCOMPARE(ItemFixture::title(*db, items + rows - 1),
             QStringLiteral("imported %1").arg(rows - 1));
    QVERIFY(!QApplication::activeModalWidget());
}

void TstProgressBoxes::csvExportStopsAtItsCancelButton_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QPoint>("buttonAt");
    QTest::newRow("all items") << true << QPoint(160, 82);
    QTest::newRow("visible items") << false << QPoint(165, 60);
}

// The export's box offers a Cancel button of its own; a click on it ends
// the export after its current line.
void TstProgressBoxes::csvExportStopsAtItsCancelButton()
{
    QFETCH(bool, all);
    QFETCH(QPoint, buttonAt);
    CVirerezuz *ws = m_shell->ws;
    const QString path = m_home->filePath(QStringLiteral("out%1.csv").arg(m_run));
    auto chooser = [path](QWidget *, const QString &, const QString &, const QString &) -> QString {
        return path;
    };
    ws->setCsvFileChoosers(chooser, chooser);
    QRect button;
    QSize boxSize;
    FirstBoxWatcher watcher([&](CProgressDialog *box) {
        boxSize = box->size();
        for (QPushButton *candidate : box->findChildren<QPushButton *>()) {
            if (candidate->text() == QLatin1String("Cancel") && candidate->isVisibleTo(box)) {
                button = candidate->geometry();
                QTest::mouseClick(candidate, Qt::LeftButton);
            }
        }
    });
    ModalTest::whenModal(
        [](QWidget *options) { qobject_cast<CCSVTransferDlgWin *>(options)->content()->OnOk(); },
        [](QWidget *modal) { return qobject_cast<CCSVTransferDlgWin *>(modal) != nullptr; });
    if (all)
        ws->ribbon()->m_pExportCsvAction->trigger();
    else
        ws->OnExportCSVVisible();

    QVERIFY2(watcher.ran, "the export showed no progress box");
    QCOMPARE(boxSize, QSize(250, 110));
    QCOMPARE(button, QRect(buttonAt, QSize(80, 23)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The two header lines and the line under way when Cancel came.
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\"\r\n"));
    QVERIFY2(bytes.count('\n') < 2 + m_shell->db->doc.lines.size(),
             qPrintable(QString::number(bytes.count('\n'))));
    QVERIFY(!QApplication::activeModalWidget());
}

void TstProgressBoxes::escapeCancelsAfterTheOwnerTookTheKeyboard_data()
{
    escapeOnTheBoxCancelsTheReport_data();
}

// Under X a window manager hands the keyboard to the box's owner when a
// question asked during the work closes (the PDF list's page settings) or
// while the box comes up; Qt drops every key given to the blocked owner. The
// box takes the keyboard back, so Escape goes to the box the user sees.
void TstProgressBoxes::escapeCancelsAfterTheOwnerTookTheKeyboard()
{
    QFETCH(QString, work);
    CVirerezuz *ws = m_shell->ws;
    QWindow *owner = m_shell->window->windowHandle();
    QString failure;
    bool cancelled = false;
    FirstBoxWatcher watcher([&](CProgressDialog *box) {
        QPointer<CProgressDialog> guard(box);
        box->activateWindow();
        if (!QTest::qWaitFor(
                [&] { return guard && QGuiApplication::focusWindow() == box->windowHandle(); })) {
            failure = QStringLiteral("the box never held the keyboard");
            return;
        }
        bool ownerHadIt = false;
        QMetaObject::Connection seen
            = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow *focused) {
                  ownerHadIt = ownerHadIt || focused == owner;
              });
        // As the window manager does: the keyboard goes to the owner.
        owner->requestActivate();
        const bool gotIt
            = QTest::qWaitFor([&] { return ownerHadIt; }, TestSupport::eventWait(5000));
        QObject::disconnect(seen);
        if (!gotIt) {
            failure = QStringLiteral("the owner never got the keyboard");
            return;
        }
        if (!QTest::qWaitFor(
                [&] { return !guard || QGuiApplication::focusWindow() == box->windowHandle(); },
                TestSupport::eventWait(10000))
            || !guard) {
            failure = QStringLiteral("the keyboard stayed with the blocked main window");
            return;
        }
        // The key goes to the window holding the keyboard.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        cancelled = guard && box->m_bCanceled;
    });

    const QString target = m_home->filePath(QStringLiteral("owner%1").arg(m_run));
    m_prompts->printChoices = { ReportPrompts::PrintVisible };
    if (work == QLatin1String("html")) {
        QVERIFY(QDir().mkpath(target));
        m_prompts->folderAnswers = QStringList { target };
        ws->reportActions().value(5)->trigger();
    } else {
        m_prompts->saveAnswers = QStringList { target };
        m_prompts->pageSettingsAnswers = { true };
        ws->reportActions().value(3)->trigger();
    }

    QVERIFY2(watcher.ran, "the work showed no progress box");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(cancelled, "Escape on the box did not cancel");
    if (work == QLatin1String("html")) {
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    } else {
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".pdf")));
        QVERIFY(m_prompts->opened.isEmpty());
    }
    QVERIFY(!QApplication::activeModalWidget());
}

KN_WEB_TEST_MAIN(TstProgressBoxes)
#include "tst_progressboxes.moc"
