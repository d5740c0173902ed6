/*
 * Drives each static CInfoDlgWin box through a handler that whenModal installs for the box the
 * next call opens, then checks the returned code and which out-arguments or settings changed. The
 * handlers press buttons by caption through click, tick the AweasomeCheckBox, type into the
 * QLineEdits in child order, or close the window. One CAppSettings carries the text scale, backup
 * folder, margins and web site address for all tests. Https URLs go to a UrlCatcher instead of a
 * browser. The geometry tests build CInfoDlgWin directly and read its CInfoDlg members.
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "modalhelpers.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using ModalTest::click;
using ModalTest::whenModal;

namespace {

// One value per show function or overload tried by resultCodes; CustomPlain and CustomPicture are
// the two forms of showCustomMessageBox.
enum Box {
    AskMessage,
    AskBackupFolder,
    AskPrint,
    AskAddUserFiles,
    AskUpdateInfo,
    Info,
    CustomPlain,
    CustomPicture,
    ReqPassword,
    ReqNewPassword,
    ReqFilterName,
    EnterName,
    ReqSearch,
    ReqSeries,
};

// What a step does in the box: press a button by its caption (after
// ticking "Do not ask me again" when tick is set), or close the window.
struct Ending
{
    QString button; // empty: close the window from its title bar
    bool tick = false;
};

// The tick comes before the button so the box sees the checked state when the button closes it; in
// a box without an AweasomeCheckBox, tick has no effect.
void endBox(QWidget *dialog, const Ending &ending)
{
    if (ending.tick) {
        if (auto *check = dialog->findChild<AweasomeCheckBox *>())
            check->setChecked(true);
    }
    if (ending.button.isEmpty())
        dialog->close();
    else
        click(dialog, ending.button);
}

// Receives the change-log address instead of the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every https URL the boxes asked to open, in the order they were opened.
    QList<QUrl> urls;
public slots:
    // Must stay a slot named open, because initTestCase registers it by that name with
    // QDesktopServices.
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

Q_DECLARE_METATYPE(Box)

// The message and prompt boxes: result codes, out-arguments written only on
// acceptance, keys that do nothing, geometry and centring.
class TestCInfoDlgWin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resultCodes_data();
    void resultCodes();
    void escapeReturnAndEnterDoNothing();
    void geometryAtLargeTextScale();
    void centredOverTheCaller();
    void askMessageBoxFlag();
    void backupFolderWrittenOnYesOnly();
    void backupFolderChooserCancelledKeepsTheEdit();
    void backupFolderChosenGetsATrailingSlash();
    void askMessageBoxCentredOnTheParent();
    void pageSettingsAppliedOnOkOnly();
    void pageSettingsCancelKeepsPrinterOrientation();
    void passwordsWrittenOnOkOnly();
    void enterNameEmptyGives101();
    void searchStartsEmptyAndWritesOnOk();
    void seriesOrderAndCancel();
    void whatsNewOpensTheChangeLogAndStays();
    void customCaptions();

private:
    TestSupport::KnHome m_home;
    // Created once in initTestCase with the test object as parent and shared by all tests; init
    // resets its textScale to 1.0 before each one.
    CAppSettings *m_settings = nullptr;
    UrlCatcher m_urls;
};

void TestCInfoDlgWin::initTestCase()
{
    // Needed alongside Q_DECLARE_METATYPE so the Box column of resultCodes_data can be stored and
    // fetched.
    qRegisterMetaType<Box>();
    m_settings = new CAppSettings(this);
    // whatsNewOpensTheChangeLogAndStays expects changelog.html under this address.
    m_settings->webSiteUrl = QStringLiteral("https://example.invalid");
    // From here on any https URL goes to m_urls.open, so no browser starts during the run.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
}

void TestCInfoDlgWin::init()
{
    ModalTest::missingButtons().clear();
    m_settings->textScale = 1.0;
}

void TestCInfoDlgWin::cleanup()
{
    // Each test must end with ModalTest::missingButtons as empty as init left it; anything
    // recorded there during the test fails it here.
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestCInfoDlgWin::resultCodes_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("code");

    // Most rows expect 0 from the accepting button and -1 from No, Cancel or closing the window;
    // the exceptions are noted below.
    QTest::newRow("ask: Yes") << AskMessage << "Yes" << false << 0;
    QTest::newRow("ask: No") << AskMessage << "No" << false << -1;
    QTest::newRow("ask: closed") << AskMessage << "" << false << -1;
    QTest::newRow("backup folder: Yes") << AskBackupFolder << "Yes" << false << 0;
    QTest::newRow("backup folder: No") << AskBackupFolder << "No" << false << -1;
    // Closing the print box gives -2, distinct from the -1 of Visible.
    QTest::newRow("print: Selected") << AskPrint << "Selected" << false << 0;
    QTest::newRow("print: Visible") << AskPrint << "Visible" << false << -1;
    QTest::newRow("print: closed") << AskPrint << "" << false << -2;
    QTest::newRow("user files: Shortcut") << AskAddUserFiles << "Shortcut" << false << 0;
    QTest::newRow("user files: Copy") << AskAddUserFiles << "Copy" << false << 1;
    QTest::newRow("user files: Close") << AskAddUserFiles << "Close" << false << -1;
    // A ticked check box adds 100 to Shortcut (0 becomes 100) and to Copy (1 becomes 101), but
    // Close and closing the window stay at -1.
    QTest::newRow("user files: Shortcut ticked") << AskAddUserFiles << "Shortcut" << true << 100;
    QTest::newRow("user files: Copy ticked") << AskAddUserFiles << "Copy" << true << 101;
    QTest::newRow("user files: Close ticked") << AskAddUserFiles << "Close" << true << -1;
    QTest::newRow("user files: closed ticked") << AskAddUserFiles << "" << true << -1;
    // Here Update Now gives 1 and the other action, Manual Download, gives 0.
    QTest::newRow("update: Update Now") << AskUpdateInfo << "Update Now" << false << 1;
    QTest::newRow("update: Manual Download") << AskUpdateInfo << "Manual Download" << false << 0;
    QTest::newRow("update: Close") << AskUpdateInfo << "Close" << false << -1;
    QTest::newRow("update: closed") << AskUpdateInfo << "" << false << -1;
    QTest::newRow("info: Ok") << Info << "Ok" << false << 0;
    QTest::newRow("info: closed") << Info << "" << false << -1;
    QTest::newRow("custom: first") << CustomPlain << "Replace" << false << 0;
    QTest::newRow("custom: second") << CustomPlain << "Cancel" << false << -1;
    // The picture path passed for this case does not exist; with a picture the second caption is
    // Ok, which gives -1.
    QTest::newRow("custom picture: second") << CustomPicture << "Ok" << false << -1;
    QTest::newRow("custom picture: closed") << CustomPicture << "" << false << -1;
    QTest::newRow("password: Ok") << ReqPassword << "Ok" << false << 0;
    QTest::newRow("password: Cancel") << ReqPassword << "Cancel" << false << -1;
    QTest::newRow("new password: Ok") << ReqNewPassword << "Ok" << false << 0;
    QTest::newRow("new password: closed") << ReqNewPassword << "" << false << -1;
    QTest::newRow("filter name: Ok") << ReqFilterName << "Ok" << false << 0;
    QTest::newRow("filter name: Cancel") << ReqFilterName << "Cancel" << false << -1;
    QTest::newRow("enter name: Ok") << EnterName << "Ok" << false << 0;
    QTest::newRow("enter name: Cancel") << EnterName << "Cancel" << false << -1;
    QTest::newRow("search: Ok") << ReqSearch << "Ok" << false << 0;
    QTest::newRow("search: closed") << ReqSearch << "" << false << -1;
    QTest::newRow("series: Ok") << ReqSeries << "Ok" << false << 0;
    QTest::newRow("series: Cancel") << ReqSeries << "Cancel" << false << -1;
}

void TestCInfoDlgWin::resultCodes()
{
    QFETCH(Box, box);
    QFETCH(QString, button);
    QFETCH(bool, tick);
    QFETCH(int, code);
    const Ending ending { button, tick };
    whenModal([ending](QWidget *dialog) { endBox(dialog, ending); });

    const QString title = QStringLiteral("Title");
    const QString text = QStringLiteral("Text");
    QString name = QStringLiteral("old");
    // Only ReqNewPassword and ReqSeries use these; the other prompts all write through name.
    QString old, fresh, repeat;
    QStringList values;
    int index = 0;
    // Seeded with a value no box returns, so a Box left out of the switch fails the compare.
    int result = 12345;
    switch (box) {
    case AskMessage:
        result = CInfoDlgWin::showAskMessageBox(title, text, m_settings, nullptr);
        break;
    case AskBackupFolder:
        result = CInfoDlgWin::showAskBokupFolder(title, m_settings, nullptr);
        break;
    case AskPrint:
        result = CInfoDlgWin::showAskMessagePrint(m_settings, nullptr);
        break;
    case AskAddUserFiles:
        result = CInfoDlgWin::showAskAddUserFiles(title, text, m_settings, nullptr);
        break;
    case AskUpdateInfo:
        result = CInfoDlgWin::showAskMessageUpdateInfo(title, text, m_settings, nullptr);
        break;
    case Info:
        result = CInfoDlgWin::showInfoMessageBox(title, text, m_settings, nullptr);
        break;
    case CustomPlain:
        result = CInfoDlgWin::showCustomMessageBox(title, text, QStringLiteral("Replace"),
                                                   m_settings, nullptr);
        break;
    case CustomPicture:
        result = CInfoDlgWin::showCustomMessageBox(title, text, QStringLiteral("Go"), m_settings,
                                                   QStringLiteral("/nonexistent.png"), nullptr);
        break;
    case ReqPassword:
        result = CInfoDlgWin::showReqPasswordDlg(m_settings, name, nullptr);
        break;
    case ReqNewPassword:
        result = CInfoDlgWin::showReqNewPasswordDlg(m_settings, old, fresh, repeat, nullptr);
        break;
    case ReqFilterName:
        result = CInfoDlgWin::showReqFilterNameDlg(m_settings, name, nullptr);
        break;
    case EnterName:
        result = CInfoDlgWin::showEnterNameDlg(m_settings, name, nullptr);
        break;
    case ReqSearch:
        result = CInfoDlgWin::showReqSearchDlg(m_settings, name, { QStringLiteral("All") }, index,
                                               nullptr);
        break;
    case ReqSeries:
        result = CInfoDlgWin::showReqSeries(m_settings, values, nullptr);
        break;
    }
    QCOMPARE(result, code);
    // Whatever the ending, no modal box may remain open afterwards.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestCInfoDlgWin::escapeReturnAndEnterDoNothing()
{
    bool stillOpen = false;
    whenModal([&stillOpen](QWidget *dialog) {
        // Keys to the window and to the widget that has the focus (an OK
        // button in a dialog would press itself on Return).
        QPushButton *ok = ModalTest::button(dialog, QStringLiteral("Ok"))
            ? qobject_cast<QPushButton *>(ModalTest::button(dialog, QStringLiteral("Ok")))
            : nullptr;
        if (ok)
            ok->setFocus();
        // Each key goes to the dialog, to Ok and to whatever holds the focus, so a default button
        // cannot be reached by any of these routes without the test seeing it.
        for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
            QTest::keyClick(dialog, key);
            if (ok)
                QTest::keyClick(ok, key);
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClick(focus, key);
        }
        // Read before clicking Ok: if Escape, Return or Enter had closed the box, it would no
        // longer be visible here.
        stillOpen = dialog->isVisible();
        click(dialog, QStringLiteral("Ok"));
    });
    QString name = QStringLiteral("kept");
    // The filter-name box can only return 0 through the Ok click at the end of the handler.
    QCOMPARE(CInfoDlgWin::showReqFilterNameDlg(m_settings, name, nullptr), 0);
    QVERIFY(stillOpen);
}

void TestCInfoDlgWin::geometryAtLargeTextScale()
{
    m_settings->textScale = 1.5;
    // A third argument of 0 lets the settings' scale apply: 400 * 1.5 = 600 wide and 230 * 1.5 =
    // 345 high.
    CInfoDlgWin win(m_settings, nullptr, 0, 400);
    CInfoDlg *dlg = win.m_pInfoDlg;
    QCOMPARE(win.size(), QSize(600, 345));
    // The two 120-wide buttons sit 15 px either side of the centre at 300 (Cancel ends at 285, Ok
    // starts at 315), 45 px above the bottom edge.
    QCOMPARE(dlg->m_pOkButton->geometry(), QRect(315, 300, 120, 30));
    QCOMPARE(dlg->m_pCancelButton->geometry(), QRect(165, 300, 120, 30));
    // The label keeps 16 px of margin left and right and gives up 80 px of height to the top gap
    // and the button row; its font is 12 px times the scale.
    QCOMPARE(dlg->m_pTextLabel->geometry(), QRect(16, 20, 600 - 32, 345 - 80));
    QCOMPARE(dlg->m_pTextLabel->styleSheet(), QStringLiteral("font-size: 18px;"));
    QCOMPARE(win.windowTitle(), QStringLiteral("Information"));
    // A box that has not been answered yet reports -1.
    QCOMPARE(dlg->m_nResult, -1);

    // A fixed scale wins over the settings.
    CInfoDlgWin plain(m_settings, nullptr, 1, 500);
    // At scale 1 the height is 230 whatever the width.
    QCOMPARE(plain.size(), QSize(500, 230));
    QCOMPARE(plain.m_pInfoDlg->m_pTextLabel->styleSheet(), QStringLiteral("font-size: 12px;"));
}

void TestCInfoDlgWin::centredOverTheCaller()
{
    QWidget top;
    top.setGeometry(100, 50, 1000, 700);
    auto *child = new QWidget(&top);
    child->setGeometry(10, 10, 200, 100);

    CInfoDlgWin onTop(m_settings, &top, 1, 400);
    // Centred within the top-level window: (100 + 600 / 2, 50 + 470 / 2) = (400, 285).
    QCOMPARE(onTop.pos(), QPoint(100 + (1000 - 400) / 2, 50 + (700 - 230) / 2));
    // A child caller: centred on the child's parent.
    CInfoDlgWin onChild(m_settings, child, 1, 400);
    QCOMPARE(onChild.pos(), onTop.pos());

    // Negative coordinates are raised to 0.
    QWidget small;
    small.setGeometry(0, 0, 100, 100);
    CInfoDlgWin onSmall(m_settings, &small, 1, 400);
    // A 100-wide caller would put a 400-wide box at x = -150 and a 230-high one at y = -65; both
    // are raised to 0.
    QCOMPARE(onSmall.pos(), QPoint(0, 0));

    CInfoDlgWin alone(m_settings, nullptr, 1, 400);
    // With no caller the box stays at the origin.
    QCOMPARE(alone.pos(), QPoint(0, 0));
}

void TestCInfoDlgWin::askMessageBoxFlag()
{
    // "No" with the box ticked still reports the tick.
    whenModal([](QWidget *dialog) { endBox(dialog, { QStringLiteral("No"), true }); });
    bool flag = false;
    QCOMPARE(CInfoDlgWin::showAskMessageBox(QStringLiteral("Delete"), QStringLiteral("Sure?"),
                                            m_settings, nullptr, &flag),
             -1);
    QVERIFY(flag);

    // Without a flag there is no check box to see.
    bool checkVisible = true;
    whenModal([&checkVisible](QWidget *dialog) {
        auto *check = dialog->findChild<AweasomeCheckBox *>();
        // isVisibleTo tests whether the check box itself is hidden, independent of whether the
        // dialog is on screen; a missing check box also counts as not visible.
        checkVisible = check && check->isVisibleTo(dialog);
        click(dialog, QStringLiteral("Yes"));
    });
    QCOMPARE(CInfoDlgWin::showAskMessageBox(QStringLiteral("Delete"), QStringLiteral("Sure?"),
                                            m_settings, nullptr),
             0);
    QVERIFY(!checkVisible);
}

void TestCInfoDlgWin::backupFolderWrittenOnYesOnly()
{
    // The box edits the backup folder in place: its edit is filled from the settings and only Yes
    // writes it back.
    m_settings->backupFolder = QStringLiteral("/old/");
    whenModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("/new/"));
        click(dialog, QStringLiteral("No"));
    });
    QCOMPARE(CInfoDlgWin::showAskBokupFolder(QStringLiteral("Backup"), m_settings, nullptr), -1);
    QCOMPARE(m_settings->backupFolder, QStringLiteral("/old/"));

    QString shown;
    whenModal([&shown](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        shown = edit->text();
        edit->setText(QStringLiteral("/new/"));
        click(dialog, QStringLiteral("Yes"));
    });
    QCOMPARE(CInfoDlgWin::showAskBokupFolder(QStringLiteral("Backup"), m_settings, nullptr), 0);
    QCOMPARE(shown, QStringLiteral("/old/"));
    QCOMPARE(m_settings->backupFolder, QStringLiteral("/new/"));
}

void TestCInfoDlgWin::backupFolderChooserCancelledKeepsTheEdit()
{
    m_settings->backupFolder = QStringLiteral("/kept/");
    QString afterChooser;
    whenModal([&afterChooser](QWidget *dialog) {
        // The folder chooser opens from "..."; cancel it, then read the edit.
        whenModal([](QWidget *chooser) {
            if (auto *dialogBox = qobject_cast<QDialog *>(chooser))
                dialogBox->reject();
        });
        click(dialog, QStringLiteral("..."));
        afterChooser = dialog->findChild<QLineEdit *>()->text();
        click(dialog, QStringLiteral("No"));
    });
    // The return code is not checked here; only the edit's text after the cancelled chooser
    // matters.
    CInfoDlgWin::showAskBokupFolder(QStringLiteral("Backup"), m_settings, nullptr);
    QCOMPARE(afterChooser, QStringLiteral("/kept/"));
}

void TestCInfoDlgWin::backupFolderChosenGetsATrailingSlash()
{
    // Created under the test's KnHome directory so that a real folder exists to be selected.
    const QString chosen = m_home.filePath(QStringLiteral("Backups"));
    QVERIFY(QDir().mkpath(chosen));
    m_settings->backupFolder = m_home.path() + QLatin1Char('/');
    QString afterChooser;
    whenModal([&afterChooser, chosen](QWidget *dialog) {
        whenModal([chosen](QWidget *chooser) {
            // A QFileDialog is pointed at the folder and accepted; any other window is just
            // closed.
            if (auto *fileDialog = qobject_cast<QFileDialog *>(chooser)) {
                fileDialog->setDirectory(chosen);
                static_cast<QDialog *>(fileDialog)->accept();
            } else {
                chooser->close();
            }
        });
        click(dialog, QStringLiteral("..."));
        afterChooser = dialog->findChild<QLineEdit *>()->text();
        click(dialog, QStringLiteral("Yes"));
    });
    QCOMPARE(CInfoDlgWin::showAskBokupFolder(QStringLiteral("Backup"), m_settings, nullptr), 0);
    // chosen has no trailing slash, so the slash in both the edit and the stored setting is added
    // by the box.
    QCOMPARE(afterChooser, chosen + QLatin1Char('/'));
    QCOMPARE(m_settings->backupFolder, chosen + QLatin1Char('/'));
}

void TestCInfoDlgWin::askMessageBoxCentredOnTheParent()
{
    QWidget parent;
    parent.setGeometry(100, 80, 800, 600);
    // Shown and exposed so that mapToGlobal gives real screen coordinates for the expected
    // position.
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QPoint shownAt;
    whenModal([&shownAt](QWidget *dialog) {
        shownAt = dialog->geometry().topLeft();
        click(dialog, QStringLiteral("Yes"));
    });
    QCOMPARE(CInfoDlgWin::showAskMessageBox(QStringLiteral("Delete"), QStringLiteral("Sure?"),
                                            m_settings, &parent, nullptr, true),
             0);
    // Horizontally centred, the lower edge on the parent's middle.
    const QPoint expected = parent.mapToGlobal(QPoint(800 / 2 - 400 / 2, 600 / 2 - 230));
    // The expected point is the parent's origin plus (800 / 2 - 400 / 2, 600 / 2 - 230) = (200,
    // 70), which puts the 230-high box's lower edge at 300. Up to 2 px either way is accepted.
    QVERIFY2(qAbs(shownAt.x() - expected.x()) <= 2 && qAbs(shownAt.y() - expected.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(shownAt.x()).arg(shownAt.y())));
}

void TestCInfoDlgWin::pageSettingsAppliedOnOkOnly()
{
    m_settings->pageMarginLeft = 0.5;
    m_settings->pageMarginRight = 0.25;
    m_settings->pageMarginTop = 1;
    m_settings->pageMarginBottom = 2;
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Portrait);
    QStringList shown;
    whenModal([&shown](QWidget *dialog) {
        // The four edits in child order are the left, right, top and bottom margins, as the shown
        // values 0.5, 0.25, 1 and 2 confirm.
        const auto edits = dialog->findChildren<QLineEdit *>();
        for (QLineEdit *edit : edits)
            shown << edit->text();
        edits.at(0)->setText(QStringLiteral("1.75"));
        edits.at(1)->setText(QStringLiteral("wide")); // not a number: 0
        ModalTest::button(dialog, QStringLiteral("Landscape"))->click();
        click(dialog, QStringLiteral("Ok"));
    });
    QCOMPARE(
        CInfoDlgWin::showAskPageSettings(QStringLiteral("Page"), m_settings, nullptr, &printer), 0);
    QCOMPARE(shown, (QStringList { "0.5", "0.25", "1", "2" }));
    QCOMPARE(m_settings->pageMarginLeft, 1.75);
    QCOMPARE(m_settings->pageMarginRight, 0.0);
    QCOMPARE(m_settings->pageMarginTop, 1.0);
    // Ok applies the margins to the settings and the radio choice to the printer that was passed
    // in.
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

// Cancel must leave the printer as it was, like the margins.
void TestCInfoDlgWin::pageSettingsCancelKeepsPrinterOrientation()
{
    m_settings->pageMarginLeft = 0.5;
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    bool landscapeShown = false;
    whenModal([&landscapeShown](QWidget *dialog) {
        auto *landscape
            = qobject_cast<QRadioButton *>(ModalTest::button(dialog, QStringLiteral("Landscape")));
        // The box opens on the printer's current orientation.
        landscapeShown = landscape && landscape->isChecked();
        dialog->findChildren<QLineEdit *>().at(0)->setText(QStringLiteral("3"));
        ModalTest::button(dialog, QStringLiteral("Portrait"))->click();
        click(dialog, QStringLiteral("Cancel"));
    });
    QCOMPARE(
        CInfoDlgWin::showAskPageSettings(QStringLiteral("Page"), m_settings, nullptr, &printer),
        -1);
    QVERIFY(landscapeShown);
    // Both the Portrait click and the margin typed before Cancel are dropped.
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(m_settings->pageMarginLeft, 0.5);
}

void TestCInfoDlgWin::passwordsWrittenOnOkOnly()
{
    QString password = QStringLiteral("before");
    whenModal([](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        edit->setText(QStringLiteral("typed"));
        click(dialog, QStringLiteral("Cancel"));
    });
    QCOMPARE(CInfoDlgWin::showReqPasswordDlg(m_settings, password, nullptr), -1);
    QCOMPARE(password, QStringLiteral("before"));
    whenModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("typed"));
        click(dialog, QStringLiteral("Ok"));
    });
    QCOMPARE(CInfoDlgWin::showReqPasswordDlg(m_settings, password, nullptr), 0);
    QCOMPARE(password, QStringLiteral("typed"));

    QString old = QStringLiteral("o"), fresh = QStringLiteral("n"), repeat = QStringLiteral("r");
    QStringList prefilled;
    // The three edits come pre-filled from old, fresh and repeat in that order, and Ok writes each
    // edit's text back to its string.
    whenModal([&prefilled](QWidget *dialog) {
        const auto edits = dialog->findChildren<QLineEdit *>();
        for (QLineEdit *edit : edits) {
            prefilled << edit->text();
            edit->setText(edit->text() + QStringLiteral("2"));
        }
        click(dialog, QStringLiteral("Ok"));
    });
    QCOMPARE(CInfoDlgWin::showReqNewPasswordDlg(m_settings, old, fresh, repeat, nullptr), 0);
    QCOMPARE(prefilled, (QStringList { "o", "n", "r" }));
    QCOMPARE(old + fresh + repeat, QStringLiteral("o2n2r2"));
}

void TestCInfoDlgWin::enterNameEmptyGives101()
{
    QString name = QStringLiteral("Stamps");
    whenModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->clear();
        click(dialog, QStringLiteral("Ok"));
    });
    // Ok on an empty name gives 101, not 0, and still writes the empty name back.
    QCOMPARE(CInfoDlgWin::showEnterNameDlg(m_settings, name, nullptr), 101);
    QCOMPARE(name, QString());

    name = QStringLiteral("Stamps");
    whenModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Coins"));
        click(dialog, QStringLiteral("Cancel"));
    });
    QCOMPARE(CInfoDlgWin::showEnterNameDlg(m_settings, name, nullptr), -1);
    QCOMPARE(name, QStringLiteral("Stamps"));
}

void TestCInfoDlgWin::searchStartsEmptyAndWritesOnOk()
{
    QString text = QStringLiteral("previous");
    int index = 1;
    const QStringList categories { "Country", "Year", "Value" };
    QString shownText;
    int shownIndex = -1;
    // The edit starts empty whatever text holds, while the combo starts on the index passed in.
    whenModal([&](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        auto *combo = dialog->findChild<AweasomeComboBox *>();
        shownText = edit->text();
        shownIndex = combo->currentIndex();
        edit->setText(QStringLiteral("penny"));
        combo->setCurrentIndex(2);
        click(dialog, QStringLiteral("Cancel"));
    });
    QCOMPARE(CInfoDlgWin::showReqSearchDlg(m_settings, text, categories, index, nullptr), -1);
    QCOMPARE(shownText, QString());
    QCOMPARE(shownIndex, 1);
    QCOMPARE(text, QStringLiteral("previous"));
    QCOMPARE(index, 1);

    whenModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("penny"));
        dialog->findChild<AweasomeComboBox *>()->setCurrentIndex(2);
        click(dialog, QStringLiteral("Ok"));
    });
    // Ok writes the typed text and the chosen combo index back through the references.
    QCOMPARE(CInfoDlgWin::showReqSearchDlg(m_settings, text, categories, index, nullptr), 0);
    QCOMPARE(text, QStringLiteral("penny"));
    QCOMPARE(index, 2);
}

void TestCInfoDlgWin::seriesOrderAndCancel()
{
    QStringList values { "stale" };
    // Unlike the other boxes, Cancel here empties the out-list instead of keeping it.
    whenModal([](QWidget *dialog) { click(dialog, QStringLiteral("Cancel")); });
    QCOMPARE(CInfoDlgWin::showReqSeries(m_settings, values, nullptr), -1);
    QCOMPARE(values, QStringList());

    whenModal([](QWidget *dialog) { click(dialog, QStringLiteral("Ok")); });
    QCOMPARE(CInfoDlgWin::showReqSeries(m_settings, values, nullptr), 0);
    // Ok fills five entries, all empty here because nothing was typed.
    QCOMPARE(values, (QStringList { QString(), QString(), QString(), QString(), QString() }));

    whenModal([](QWidget *dialog) {
        // Edits in screen order: title, prefix, suffix, start, end.
        const auto edits = dialog->findChildren<QLineEdit *>();
        const QStringList typed { "Title", "P-", "-S", "1", "10" };
        for (int i = 0; i < edits.size() && i < typed.size(); ++i)
            edits.at(i)->setText(typed.at(i));
        click(dialog, QStringLiteral("Ok"));
    });
    QCOMPARE(CInfoDlgWin::showReqSeries(m_settings, values, nullptr), 0);
    // The list order differs from the screen: title, prefix, start, end, and the suffix comes
    // last.
    QCOMPARE(values, (QStringList { "Title", "P-", "1", "10", "-S" }));
}

void TestCInfoDlgWin::whatsNewOpensTheChangeLogAndStays()
{
    m_urls.urls.clear();
    bool stillOpen = false;
    whenModal([&stillOpen](QWidget *dialog) {
        // Two clicks open the change log twice while the box stays open; only Manual Download ends
        // it, with 0.
        click(dialog, QStringLiteral("What's New?"));
        click(dialog, QStringLiteral("What's New?"));
        stillOpen = dialog->isVisible();
        click(dialog, QStringLiteral("Manual Download"));
    });
    QCOMPARE(CInfoDlgWin::showAskMessageUpdateInfo(
                 QStringLiteral("Update"), QStringLiteral("New version"), m_settings, nullptr),
             0);
    QVERIFY(stillOpen);
    QCOMPARE(m_urls.urls.size(), 2);
    // The change-log address is the settings' web site address followed by /changelog.html.
    QCOMPARE(m_urls.urls.first(), QUrl(QStringLiteral("https://example.invalid/changelog.html")));
}

void TestCInfoDlgWin::customCaptions()
{
    QStringList captions;
    // Collects the captions of visible push buttons in child order, then closes the box without
    // answering.
    auto readCaptions = [&captions](QWidget *dialog) {
        const auto buttons = dialog->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->isVisibleTo(dialog))
                captions << button->text();
        }
        dialog->close();
    };
    // With no picture argument the second caption is Cancel, and with an empty picture path it is
    // Ok. A caption passed after the parent replaces it.
    whenModal(readCaptions);
    CInfoDlgWin::showCustomMessageBox(QStringLiteral("T"), QStringLiteral("X"),
                                      QStringLiteral("Go"), m_settings, nullptr);
    QCOMPARE(captions, (QStringList { "Go", "Cancel" }));
    captions.clear();
    whenModal(readCaptions);
    CInfoDlgWin::showCustomMessageBox(QStringLiteral("T"), QStringLiteral("X"),
                                      QStringLiteral("Go"), m_settings, QString(), nullptr);
    QCOMPARE(captions, (QStringList { "Go", "Ok" }));
    captions.clear();
    whenModal(readCaptions);
    CInfoDlgWin::showCustomMessageBox(QStringLiteral("T"), QStringLiteral("X"),
                                      QStringLiteral("Go"), m_settings, nullptr,
                                      QStringLiteral("Stop"));
    QCOMPARE(captions, (QStringList { "Go", "Stop" }));
}

QTEST_MAIN(TestCInfoDlgWin)
#include "tst_cinfodlgwin.moc"
