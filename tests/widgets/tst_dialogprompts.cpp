/*
 * Qt Test cases for DialogPrompts, which answers the lower layers' prompts with the program's own
 * boxes, and for the UserWait bookkeeping around modal boxes. whenModal registers a handler that
 * acts on the modal dialog a call opens. The handler reads that dialog's title and labels, then
 * presses a button by its text, closes it or rejects it. ModalTest::missingButtons() must then be
 * empty. The timing tests open a CDataFile::FormulaPass and check that a box run inside it raises
 * UserWait::depth and freezes UserWait::clockNs. CheckWarnings turns UserWaitCheck on and collects
 * the lines it logs when a box is run under a pass outside a wait.
 */
#include "cappsettings.h"
#include "ccolordialog.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "ctextdlgwin.h"
#include "dialoghostwindow.h"
#include "dialogprompts.h"
#include "logcapture.h"
#include "modalhelpers.h"
#include "readablefiledialog.h"
#include "testsupport.h"
#include "userwait.h"
#include "userwaitcheck.h"
#include "userwaitdialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <optional>

using ModalTest::click;
using ModalTest::whenModal;

namespace {

// Switches the user-wait check on for as long as it lives and keeps what it
// said.
class CheckWarnings
{
public:
    // Enabling the check here and disabling it in the destructor keeps it on for one test only.
    // Copying is deleted so that a copy's destructor cannot switch it off early.
    CheckWarnings() { UserWaitCheck::setEnabled(true); }
    ~CheckWarnings() { UserWaitCheck::setEnabled(false); }
    CheckWarnings(const CheckWarnings &) = delete;
    CheckWarnings &operator=(const CheckWarnings &) = delete;

    // Only lines containing "outside a UserWait" count, so other output in the same category does
    // not make a test fail.
    QStringList seen() const
    {
        QStringList warnings;
        for (const QString &line : m_log.lines) {
            if (line.contains(QLatin1String("outside a UserWait")))
                warnings << line;
        }
        return warnings;
    }

private:
    // The capture on the "kn.widgets" category is built before the constructor body runs, so it is
    // already listening when the check is enabled.
    LogCapture m_log { "kn.widgets" };
};

} // namespace

// The lower layers' prompts answered with the program's boxes.
class TestDialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void infoMessageShowsTitleAndText();
    void recoveryOfferAnswers_data();
    void recoveryOfferAnswers();
    // The confirm test reuses the recovery rows: "Yes" accepts, while "No" and closing the window
    // both decline.
    void confirmAnswers_data() { recoveryOfferAnswers_data(); }
    void confirmAnswers();
    void confirmDeclinesByDefault();
    void chooseFolderCancelledIsEmpty();
    void installedOnTheSettings();
    void timeOfAWaitForTheUserStandsStill_data();
    void timeOfAWaitForTheUserStandsStill();
    void checkNamesABoxThatDoesNotWait_data();
    void checkNamesABoxThatDoesNotWait();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestDialogPrompts::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestDialogPrompts::infoMessageShowsTitleAndText()
{
    DialogPrompts prompts(m_settings);
    QString title;
    QStringList texts;
    whenModal([&](QWidget *dialog) {
        title = dialog->windowTitle();
        const auto labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels)
            texts << label->text();
        click(dialog, QStringLiteral("Ok"));
    });
    // The handler records the title and every label's text, then presses "Ok"; the call is
    // expected to return 0.
    QCOMPARE(prompts.showInfoMessageBox(QStringLiteral("Error"), QStringLiteral("Disk full")), 0);
    QCOMPARE(title, QStringLiteral("Error"));
    QVERIFY(texts.contains(QStringLiteral("Disk full")));
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestDialogPrompts::recoveryOfferAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("closed") << "" << false;
}

void TestDialogPrompts::recoveryOfferAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    DialogPrompts prompts(m_settings);
    QString text;
    whenModal([&](QWidget *dialog) {
        const auto labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels)
            text += label->text();
        // An empty button name means closing the window without any button, which must count as a
        // no.
        if (button.isEmpty())
            dialog->close();
        else
            click(dialog, button);
    });
    QCOMPARE(prompts.offerRecoveredDatabase(QStringLiteral("/data/stamps.skn"),
                                            QStringLiteral("/data/stamps.skn.tmp"),
                                            QDateTime(QDate(2024, 5, 1), QTime(10, 0))),
             accepted);
    // The offer's text must name the database path.
    QVERIFY(text.contains(QStringLiteral("/data/stamps.skn")));
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestDialogPrompts::confirmAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    DialogPrompts prompts(m_settings);
    QString text;
    whenModal([&](QWidget *dialog) {
        const auto labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels)
            text += label->text();
        if (button.isEmpty())
            dialog->close();
        else
            click(dialog, button);
    });
    QCOMPARE(prompts.confirm(QStringLiteral("Open file"), QStringLiteral("/home/a/notes.pdf")),
             accepted);
    QVERIFY(text.contains(QStringLiteral("/home/a/notes.pdf")));
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestDialogPrompts::confirmDeclinesByDefault()
{
    // Prompts that have nobody to ask never say yes.
    SilentPrompts silent;
    QVERIFY(!silent.confirm(QStringLiteral("Open file"), QStringLiteral("/etc/hostname")));
}

void TestDialogPrompts::chooseFolderCancelledIsEmpty()
{
    DialogPrompts prompts(m_settings);
    whenModal([](QWidget *dialog) {
        // Rejecting the folder dialog must make chooseFolder return an empty string.
        if (auto *box = qobject_cast<QDialog *>(dialog))
            box->reject();
    });
    QCOMPARE(prompts.chooseFolder(QStringLiteral("Restore to"), m_home.path()), QString());
}

void TestDialogPrompts::installedOnTheSettings()
{
    DialogPrompts prompts(m_settings);
    // prompts is a local, so the pointer is reset at the end; m_settings outlives this test and
    // serves the others.
    m_settings->setPrompts(&prompts);
    QCOMPARE(m_settings->prompts(), &prompts);
    QVERIFY(prompts.progress());
    m_settings->setPrompts(nullptr);
}

void TestDialogPrompts::timeOfAWaitForTheUserStandsStill_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind becomes both the row name and the fetched string.
    for (const char *kind : { "message", "question", "folder", "box", "dialog window" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
    // Dialogs outside the two bases, and Qt's own run by the program.
    for (const char *kind :
         { "colour dialog", "text dialog", "plain dialog", "message box", "file dialog" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Every box and dialog of the program waits for the user as a UserWait: the
// clock of a formula pass under way stands still while it is up, however
// long the user takes, and the user-wait check names none of them. (Under a
// pass only a timer or a reply opens one, as the window's input is held.)
void TestDialogPrompts::timeOfAWaitForTheUserStandsStill()
{
    QFETCH(QString, kind);
    DialogPrompts prompts(m_settings);
    CDataFile db(nullptr, m_settings, false);
    // The check starts before the pass opens, so anything logged while the pass is active is
    // collected. The pass stays open until the test returns.
    const CheckWarnings warnings;
    const CDataFile::FormulaPass pass(&db);
    int depth = -1;
    qint64 shown = 0;
    qint64 read = -1;
    whenModal([&](QWidget *dialog) {
        // The handler runs while the box is up, so depth must be at least 1. Two clock readings
        // 200 ms apart must be equal, which is what it means for the clock to stand still.
        depth = UserWait::depth();
        shown = UserWait::clockNs(0);
        QTest::qWait(200);
        read = UserWait::clockNs(0);
        if (auto *box = qobject_cast<QDialog *>(dialog))
            box->reject();
    });
    // This reading is taken before any wait begins; the clock on entering the box must not be
    // earlier.
    const qint64 before = UserWait::clockNs(0);
    if (kind == QLatin1String("message")) {
        prompts.showInfoMessageBox(QStringLiteral("Error"), QStringLiteral("Disk full"));
    } else if (kind == QLatin1String("question")) {
        prompts.confirm(QStringLiteral("Open file"), QStringLiteral("/etc/hostname"));
    } else if (kind == QLatin1String("folder")) {
        prompts.chooseFolder(QStringLiteral("Restore to"), m_home.path());
    } else if (kind == QLatin1String("box")) {
        CInfoDlgWin::showCustomMessageBox(QStringLiteral("Title"), QStringLiteral("Text"),
                                          QStringLiteral("Go"), m_settings, nullptr);
    } else if (kind == QLatin1String("dialog window")) {
        DialogHostWindow window;
        window.exec();
    } else if (kind == QLatin1String("colour dialog")) {
        CColorDialog dialog(m_settings, true, nullptr);
        dialog.exec();
    } else if (kind == QLatin1String("text dialog")) {
        CTextDlgWin dialog(&db, m_settings, nullptr);
        dialog.exec();
    } else if (kind == QLatin1String("plain dialog")) {
        // As the Dropbox sign-in window.
        UserWaitDialog dialog;
        dialog.exec();
    } else if (kind == QLatin1String("message box")) {
        // As the camera's warnings.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Camera error"),
                        QStringLiteral("The device went away"), QMessageBox::Ok);
        UserWaitDialog::execStock(&box);
    } else {
        ReadableFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), m_home.path(),
                                            QString());
    }
    QVERIFY(depth >= 1);
    QVERIFY(shown >= before);
    QCOMPARE(read, shown);
    // Once the box has closed, no wait is left open and the clock may move again.
    QCOMPARE(UserWait::depth(), 0);
    QVERIFY(UserWait::clockNs(0) >= read);
    QCOMPARE(warnings.seen(), QStringList());
}

void TestDialogPrompts::checkNamesABoxThatDoesNotWait_data()
{
    QTest::addColumn<QString>("kind");
    // Where the box is run: "pass", "no pass", "pass begun in a wait" (a
    // pass started from a box's loop: only a wait begun after it pauses it),
    // "wait in a pass", "recalculation" (from a timer during one).
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("warning");
    // warningFor builds the exact expected line from a class name and window title, so each row's
    // warning is compared word for word.
    const QString box = UserWaitCheck::warningFor(QStringLiteral("QMessageBox"),
                                                  QStringLiteral("Camera error"));
    QTest::newRow("bare message box under a pass") << "bare box" << "pass" << box;
    QTest::newRow("bare dialog under a pass")
        << "bare dialog" << "pass"
        << UserWaitCheck::warningFor(QStringLiteral("QDialog"), QStringLiteral("Sign in"));
    // A wait opened before the pass does not cover it, so a bare box still warns. A wait opened
    // inside the pass does cover it.
    QTest::newRow("bare message box under a pass begun in a wait")
        << "bare box" << "pass begun in a wait" << box;
    QTest::newRow("bare message box in a wait under a pass")
        << "bare box" << "wait in a pass" << QString();
    QTest::newRow("bare message box from a timer during a recalculation")
        << "bare box" << "recalculation" << box;
    QTest::newRow("message box run as a wait from a timer during a recalculation")
        << "stock box" << "recalculation" << QString();
    QTest::newRow("bare message box outside a pass") << "bare box" << "no pass" << QString();
    QTest::newRow("message box run as a wait under a pass")
        << "stock box" << "pass" << QString();
    QTest::newRow("box under a pass") << "box" << "pass" << QString();
    QTest::newRow("dialog window under a pass") << "dialog window" << "pass" << QString();
    // Shown and hidden by the work that runs: it waits for nobody.
    QTest::newRow("modal progress box under a pass") << "progress box" << "pass" << QString();
}

// The check names the box that waits for the user under a formula pass
// without standing the pass's time still, by its class and title, and none
// that does (nor one outside a pass).
void TestDialogPrompts::checkNamesABoxThatDoesNotWait()
{
    QFETCH(QString, kind);
    QFETCH(QString, where);
    QFETCH(QString, warning);
    CDataFile db(nullptr, m_settings, false);
    const CheckWarnings warnings;
    // The optionals are destroyed in reverse order: the inner wait ends before the pass, and the
    // pass before the outer wait, which keeps them properly nested.
    std::optional<UserWait> outerWait;
    std::optional<CDataFile::FormulaPass> pass;
    std::optional<UserWait> innerWait;
    if (where == QLatin1String("pass begun in a wait"))
        outerWait.emplace();
    const bool recalculation = where == QLatin1String("recalculation");
    if (where != QLatin1String("no pass") && !recalculation)
        pass.emplace(&db);
    if (where == QLatin1String("wait in a pass"))
        innerWait.emplace();
    const bool progress = kind == QLatin1String("progress box");
    // The progress box is shown without an exec loop and is never handed to the handler, so it
    // starts out counted as closed.
    bool closed = progress;
    if (!progress) {
        whenModal([&](QWidget *dialog) {
            if (auto *shown = qobject_cast<QDialog *>(dialog)) {
                closed = true;
                shown->reject();
            }
        });
    }
    // The message box lives outside run, so the bare and stock kinds run the same object,
    // including when run is called later from a timer.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Camera error"),
                    QStringLiteral("The device went away"), QMessageBox::Ok);
    const auto run = [&] {
        if (kind == QLatin1String("bare box")) {
            box.exec();
        } else if (kind == QLatin1String("stock box")) {
            UserWaitDialog::execStock(&box);
        } else if (kind == QLatin1String("bare dialog")) {
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("Sign in"));
            dialog.exec();
        } else if (progress) {
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("Loading database..."));
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            QTest::qWait(50);
            dialog.hide();
        } else if (kind == QLatin1String("box")) {
            CInfoDlgWin::showCustomMessageBox(QStringLiteral("Title"), QStringLiteral("Text"),
                                              QStringLiteral("Go"), m_settings, nullptr);
        } else {
            DialogHostWindow window;
            window.exec();
        }
    };
    // Here no pass object is made; calcFormulaAll is expected to run the pass itself.
    if (recalculation) {
        // The box comes from a timer that the wait of a running pass serves.
        CDataFile::sdtype def;
        def.type = CDataFile::TypeFormula;
        def.id = def.title = QStringLiteral("r");
        // The script busy-waits about 300 ms, so the pass is still under way when the zero-delay
        // timer calls run.
        def.values = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 300) {} 1") };
        db.doc.docHeader.append(def);
        auto *record = new CDataFile::slinedata;
        // The header gains the formula column first, so the record is built with that column in
        // place; the append must succeed before the pass starts.
        db.construcDataLine(record);
        QVERIFY(db.doc.lines.append(record));
        QTimer::singleShot(0, run);
        db.calcFormulaAll();
    } else {
        run();
    }
    // This proves that the box really opened and was answered, rather than the test passing
    // without one.
    QVERIFY(closed);
    // Each row expects either no warning at all or exactly the one warning naming its box.
    QCOMPARE(warnings.seen(), warning.isEmpty() ? QStringList() : QStringList { warning });
}

QTEST_MAIN(TestDialogPrompts)
#include "tst_dialogprompts.moc"
