// Escape, Return and Enter in the program's dialog windows: they end
// nothing, whichever control holds the focus (a push button in a dialog
// presses itself on Return before the window sees the key, a line edit, a
// drop-down or a tick box passes the keys on to the window). The space bar
// still presses a focused button.
// The windows are the real ones, on a collection opened by the real main
// window.

#include "../web/webtestmain.h"
#include "aweasomelistwidget.h"
#include "cbackupmanagerdlg.h"
#include "cbackupmanagerdlgwin.h"
#include "ccatmanagerdlgwin.h"
#include "ccsvtransferdlgwin.h"
#include "ccursettingsdlgwin.h"
#include "ccustomreport.h"
#include "cdatafilterdlg.h"
#include "cdbstructuredlgwin.h"
#include "cimgadj.h"
#include "cimgadjwin.h"
#include "clayoutmanagerdlg.h"
#include "clistreportdlgwin.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "csettingsdlgwin.h"
#include "ctagsdlg.h"
#include "cwizardcontentlist.h"
#include "cwizardcontentlistwin.h"
#include "shellworkspace.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A dialog window made for a case, with what the window's caller reads
// back from it, as text.
struct Hosted
{
    // Owns the dialog window, so the window is deleted when the Hosted goes out of scope at the
    // end of a test function, before cleanup() resets the workspace.
    std::unique_ptr<DialogHostWindow> window;
    // Defaults to an empty string, so windows with nothing to read back still compare equal before
    // and after each key.
    std::function<QString()> result = [] { return QString(); };
    // Holds the image given to CImgAdj::setImage as a raw pointer, so that image lives as long as
    // the Hosted does.
    std::shared_ptr<QImage> picture;
};

using Maker = std::function<Hosted(ShellWorkspace &)>;

// Gives the image adjustment window a 60x40 picture. Its result is "<result> <width>x<height>"
// from the full result image, for example "0 60x40", with -1 for both sizes when no image comes
// back.
Hosted imageAdjustment(ShellWorkspace &shell)
{
    Hosted hosted;
    hosted.picture = std::make_shared<QImage>(60, 40, QImage::Format_RGB32);
    hosted.picture->fill(Qt::darkCyan);
    auto *win = new CImgAdjWin(shell.ws, shell.ws->storage(), shell.ws->settings());
    hosted.window.reset(win);
    CImgAdj *content = win->m_pImgAdj;
    content->setImage(hosted.picture.get());
    content->changePage(content->pageItem(0), content->pageItem(0));
    // The lambda keeps a raw pointer into the window, so it may only be called while hosted.window
    // still holds it.
    hosted.result = [content]() -> QString {
        // The image returned by toQImage() is owned and freed here.
        const std::unique_ptr<QImage> image(content->fullResult().toQImage());
        return QString::number(content->result) + QLatin1Char(' ')
            + QString::number(image ? image->width() : -1) + QLatin1Char('x')
            + QString::number(image ? image->height() : -1);
    };
    return hosted;
}

// Builds the report or card designer, depending on mode; the result is the designer's m_cardIndex.
Hosted designer(ShellWorkspace &shell, int mode)
{
    Hosted hosted;
    auto *win = new CReportCreatorWin(shell.db, shell.ws->settings(), shell.ws, mode);
    hosted.window.reset(win);
    CReportCreator *content = win->content();
    // Report mode gets a file name before init() runs, because init() comes after this step.
    if (mode == CReportCreator::ReportMode)
        content->m_pReportPE->fileName = QStringLiteral("report1.knr");
    content->init();
    hosted.result = [content] { return QString::number(content->m_cardIndex); };
    return hosted;
}

// The result is read from the layout manager's main widget.
Hosted layoutManager(ShellWorkspace &shell)
{
    Hosted hosted;
    auto *win = new CLayoutManagerDlgWin(shell.db, shell.ws->settings(), shell.ws);
    hosted.window.reset(win);
    // The result is read from the layout manager's main widget.
    hosted.result = [win] { return QString::number(win->mainWidget->result); };
    return hosted;
}

// The table uses mode 0 for the checklist wizard and mode 1 for the cards wizard. The result is
// "<result> <reportPath>", so an empty path gives a trailing space, as in "-1 ".
Hosted wizard(ShellWorkspace &shell, int mode)
{
    Hosted hosted;
    auto *win = new CWizardContentListWin(shell.db, shell.ws->settings(), mode, shell.ws);
    hosted.window.reset(win);
    hosted.result = [win]() -> QString {
        return QString::number(win->content()->result) + QLatin1Char(' ')
            + win->content()->reportPath;
    };
    return hosted;
}

// Lists the backups found by checkDir with an empty directory argument. The backup made in init()
// gives row 0 something to select.
Hosted backupManager(ShellWorkspace &shell)
{
    Hosted hosted;
    auto *win = new CBackupManagerDlgWin(shell.db, shell.ws->settings(), shell.ws);
    hosted.window.reset(win);
    win->content()->checkDir(QString());
    // A backup picked, so that Restore has something to restore.
    win->content()->backupList()->setCurrentRow(0);
    hosted.result = [win] { return QString::number(win->content()->result()); };
    return hosted;
}

// For windows built from (db, settings, ws) that hand nothing back, so the result stays the empty
// default.
template<typename Window> Hosted plain(ShellWorkspace &shell)
{
    Hosted hosted;
    hosted.window.reset(new Window(shell.db, shell.ws->settings(), shell.ws));
    return hosted;
}

// Built once, on first call. Its keys are both the data row names and the lookup keys. QMap sorts
// keys case-sensitively, so "CSV options" comes before the lower-case names.
const QMap<QString, Maker> &makers()
{
    static const QMap<QString, Maker> table = {
        { QStringLiteral("image adjustment"), imageAdjustment },
        { QStringLiteral("report designer"),
          [](ShellWorkspace &s) { return designer(s, CReportCreator::ReportMode); } },
        { QStringLiteral("card designer"),
          [](ShellWorkspace &s) { return designer(s, CReportCreator::CardMode); } },
        { QStringLiteral("layout manager"), layoutManager },
        { QStringLiteral("checklist wizard"), [](ShellWorkspace &s) { return wizard(s, 0); } },
        { QStringLiteral("cards wizard"), [](ShellWorkspace &s) { return wizard(s, 1); } },
        { QStringLiteral("backup manager"), backupManager },
        { QStringLiteral("report manager"), plain<CCustomReportWin> },
        { QStringLiteral("paper size"),
          [](ShellWorkspace &s) {
              Hosted hosted;
              auto *win = new CPaperSizeDlgWin(s.ws->settings(), s.ws, false, 0);
              hosted.window.reset(win);
              hosted.result = [win] { return QString::number(win->content()->m_result); };
              return hosted;
          } },
        { QStringLiteral("list report"), plain<CListReportDlgWin> },
        { QStringLiteral("filter editor"), plain<CDataFilterDlgWin> },
        { QStringLiteral("tags filter"), plain<CTagsDlgWin> },
        { QStringLiteral("currency and date"), plain<CCurSettingsDlgWin> },
        { QStringLiteral("database settings"), plain<CDBStructureDlgWin> },
        { QStringLiteral("category manager"), plain<CCatManagerDlgWin> },
        { QStringLiteral("preferences"),
          [](ShellWorkspace &s) {
              Hosted hosted;
              auto *win = new CSettingsDlgWin(s.ws->settings(), s.db, s.ws);
              hosted.window.reset(win);
              hosted.result = [win] { return QString::number(win->getResult()); };
              return hosted;
          } },
        { QStringLiteral("CSV options"),
          [](ShellWorkspace &s) {
              Hosted hosted;
              hosted.window.reset(new CCSVTransferDlgWin(s.db, s.ws->settings(), s.ws, 0));
              return hosted;
          } },
    };
    return table;
}

// Every file under root with its bytes' digest, and what of the open
// collection a dialog may change in memory.
QByteArray snapshot(const QString &root, const CDataFile *db)
{
    // Builds one line per file with its path and MD5, then the in-memory counts, the card digests,
    // the props and the layout templates. Two snapshots compare equal only if none of these
    // changed. db must not be null.
    QStringList lines;
    // Hidden files are included and symlinks are skipped, so a dialog that writes a dot-file is
    // still noticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        lines << path + QLatin1Char(' ')
                + QString::fromLatin1(
                     QCryptographicHash::hash(TestSupport::readFile(path), QCryptographicHash::Md5)
                         .toHex());
    }
    // Sorted, so that the order in which QDirIterator returns files cannot make two equal trees
    // look different.
    lines.sort();
    lines << QStringLiteral("items %1 fields %2 filters %3 cards %4")
                 .arg(db->doc.lines.size())
                 .arg(db->doc.docHeader.size())
                 .arg(db->doc.filters.size())
                 .arg(db->doc.cards.size());
    // Each card is hashed rather than copied, which keeps the snapshot short while still catching
    // any change of bytes.
    for (const QByteArray &card : db->doc.cards)
        lines << QString::fromLatin1(
            QCryptographicHash::hash(card, QCryptographicHash::Md5).toHex());
    for (auto p = db->doc.props.cbegin(); p != db->doc.props.cend(); ++p)
        lines << p.key() + QLatin1Char('=') + p.value();
    lines << db->doc.layoutTemplates;
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// Closes every box and popup that comes up while it lives, and names them:
// a key that opened one did something.
class BoxCatcher : public QObject
{
public:
    // Sweeps every 10 ms while the event loop runs. A modal box opened with exec() inside keyClick
    // is therefore closed and recorded even though the test is blocked under it.
    explicit BoxCatcher(QWidget *host)
        : m_host(host)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &BoxCatcher::sweep);
        m_timer.start();
    }
    // Accumulates "ClassName "title"" for each box closed. It is never cleared, so one box fails
    // every later check of the same test.
    QStringList boxes;

    void sweep()
    {
        // Either pointer may be null. The host is excluded because the dialog window itself can be
        // the active modal widget.
        for (QWidget *box :
             { QApplication::activePopupWidget(), QApplication::activeModalWidget() }) {
            if (box && box != m_host) {
                boxes << QString::fromLatin1(box->metaObject()->className()) + QLatin1String(" \"")
                        + box->windowTitle() + QLatin1Char('"');
                // Closing ends a blocking exec(), letting the keyClick that opened the box return.
                box->close();
            }
        }
    }

private:
    QWidget *m_host;
    QTimer m_timer;
};

// Buttons are named by caption. Other controls are named by class, objectName and their offset
// within the window, for example QLineEdit "" at 12,40, because many controls have no object name.
QString describe(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QPushButton *>(control))
        return QStringLiteral("button \"%1\"").arg(button->text());
    const QPoint at = control->mapTo(control->window(), QPoint());
    return QStringLiteral("%1 \"%2\" at %3,%4")
        .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName())
        .arg(at.x())
        .arg(at.y());
}

// Only Escape, Return and Enter are passed in, so every other key falls into the Enter branch.
QString keyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    default:
        return QStringLiteral("Enter");
    }
}

// The window's controls of type T that a user can reach with the keyboard.
template<typename T> QList<QPointer<T>> reachable(QWidget *window)
{
    // Returns QPointers, so a control deleted by an earlier key becomes null instead of dangling.
    QList<QPointer<T>> found;
    const auto all = window->findChildren<T *>();
    for (T *control : all) {
        // window() == window drops controls inside other top-level windows. The TabFocus bit keeps
        // only controls that Tab can reach.
        if (control->isVisible() && control->isEnabled() && control->window() == window
            && (control->focusPolicy() & Qt::TabFocus))
            found << control;
    }
    return found;
}

// Returns the first visible button whose caption matches exactly, or nullptr if there is none.
QPushButton *buttonNamed(QWidget *window, const QString &text)
{
    const auto buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

class TstDialogKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogKeysOnAFocusedControlEndNothing_data();
    void dialogKeysOnAFocusedControlEndNothing();
    void dialogKeysInALineEditEndNothing_data();
    void dialogKeysInALineEditEndNothing();
    void spaceStillPressesTheFocusedButton_data();
    void spaceStillPressesTheFocusedButton();

private:
    bool showActive(QWidget *window);
    bool focusOn(QWidget *control);

    // Lives for the whole run and holds every collection directory.
    std::unique_ptr<TestSupport::KnHome> m_home;
    // Rebuilt for each test function by init() and destroyed by cleanup().
    std::unique_ptr<ShellWorkspace> m_shell;
    // Incremented in init(), so each test function opens a fresh db1, db2, and so on, instead of a
    // collection changed by the previous test.
    int m_run = 0;
};

void TstDialogKeys::initTestCase()
{
    QVERIFY(makeShellHome(&m_home));
}

void TstDialogKeys::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    // The shell must build before a collection can be opened in it.
    QVERIFY(m_shell->build());
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), 6);
    QVERIFY(m_shell->open(path));
    // A backup for the backup manager to offer.
    QVERIFY(m_shell->db->doBackup());
}

void TstDialogKeys::cleanup()
{
    // Runs after the test's Hosted has already deleted its window, so no dialog outlives the
    // workspace it points into.
    m_shell.reset();
}

// Returns false if the window does not become active within QTest's default wait, because keys
// sent to an inactive window prove nothing.
bool TstDialogKeys::showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

bool TstDialogKeys::focusOn(QWidget *control)
{
    // TabFocusReason reproduces focus arriving from the keyboard. The check fails for a control
    // that passes its focus on, which is why callers skip or follow focus proxies.
    control->setFocus(Qt::TabFocusReason);
    return QApplication::focusWidget() == control;
}

void TstDialogKeys::dialogKeysOnAFocusedControlEndNothing_data()
{
    QTest::addColumn<QString>("dialog");
    // One data row per entry of makers(), in its key order.
    const auto names = makers().keys();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// Every control the keyboard reaches: push buttons, line edits, drop-downs,
// tick boxes, lists and sliders alike.
void TstDialogKeys::dialogKeysOnAFocusedControlEndNothing()
{
    QFETCH(QString, dialog);
    Hosted hosted = makers().value(dialog)(*m_shell);
    QWidget *window = hosted.window.get();
    QVERIFY(showActive(window));
    // The test needs at least one reachable push button, because a push button is where Return
    // would press a default.
    QVERIFY2(!reachable<QPushButton>(window).isEmpty(), "the window offers no push button");
    const auto controls = reachable<QWidget>(window);
    // The baseline result and snapshot are taken before any key is sent. Every key is then checked
    // against the same baseline, not against the state after the previous key.
    const QString result = hosted.result();
    const QByteArray before = snapshot(m_home->path(), m_shell->db);
    BoxCatcher catcher(window);
    for (const QPointer<QWidget> &control : controls) {
        // The edit of a spin box or date edit gets its keys through its
        // owner, which is a control of the list itself.
        if (!control || !control->isVisible() || !control->isEnabled() || control->focusProxy())
            continue;
        const QString name = describe(control);
        for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
            // Focus is set again before every key, because a key may move it elsewhere.
            QVERIFY2(focusOn(control), qPrintable(name + QLatin1String(" takes no focus")));
            QTest::keyClick(control.data(), key);
            // A popup or modeless box does not block keyClick, so it is swept at once rather than
            // waiting for the timer.
            catcher.sweep();
            const QString after = name + QLatin1String(", ") + keyName(key);
            QVERIFY2(window->isVisible(), qPrintable(after + QLatin1String(": the window closed")));
            QVERIFY2(catcher.boxes.isEmpty(),
                     qPrintable(after + QLatin1String(": it opened ") + catcher.boxes.join(", ")));
            QVERIFY2(hosted.result() == result,
                     qPrintable(after + QLatin1String(": the result became ") + hosted.result()));
            QVERIFY2(snapshot(m_home->path(), m_shell->db) == before,
                     qPrintable(after + QLatin1String(": the collection or its files changed")));
        }
    }
}

void TstDialogKeys::dialogKeysInALineEditEndNothing_data()
{
    // Uses the same rows: one per dialog.
    dialogKeysOnAFocusedControlEndNothing_data();
}

// A line edit passes Escape and Return on to its window, where the dialog would
// reject or press its default button.
void TstDialogKeys::dialogKeysInALineEditEndNothing()
{
    QFETCH(QString, dialog);
    Hosted hosted = makers().value(dialog)(*m_shell);
    QWidget *window = hosted.window.get();
    QVERIFY(showActive(window));
    const auto edits = reachable<QLineEdit>(window);
    // A window without line edits passes this test with nothing checked.
    if (edits.isEmpty())
        return;
    BoxCatcher catcher(window);
    for (const QPointer<QLineEdit> &edit : edits) {
        if (!edit || !edit->isVisible() || !edit->isEnabled())
            continue;
        const QString name = describe(edit);
        // The edit of a spin box or date edit gets its keys through its owner.
        QWidget *holder = edit;
        // Follows the chain of focus proxies to its end, so the key goes where setFocus would
        // actually send it.
        while (holder->focusProxy())
            holder = holder->focusProxy();
        for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
            QVERIFY2(focusOn(holder), qPrintable(name + QLatin1String(" takes no focus")));
            // Only the window staying open and no box appearing are checked here; the result and
            // files are left to the first test.
            QTest::keyClick(holder, key);
            catcher.sweep();
            QVERIFY2(window->isVisible(), qPrintable(name + QLatin1String(": the window closed")));
            QVERIFY2(catcher.boxes.isEmpty(),
                     qPrintable(name + QLatin1String(": it opened ") + catcher.boxes.join(", ")));
        }
    }
}

void TstDialogKeys::spaceStillPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    // Each row names a dialog, the caption of a button to focus, and the exact text that
    // Hosted::result should return once the window has closed.
    QTest::newRow("image adjustment, Ok") << "image adjustment"
                                          << "Ok"
                                          << "0 60x40";
    QTest::newRow("layout manager, Cancel") << "layout manager"
                                            << "Cancel"
                                            << "0";
    QTest::newRow("checklist wizard, Cancel") << "checklist wizard"
                                              << "Cancel"
                                              << "-1 ";
    QTest::newRow("paper size, Cancel") << "paper size"
                                        << "Cancel"
                                        << "-1";
    QTest::newRow("preferences, Ok") << "preferences"
                                     << "Ok"
                                     << "0";
    QTest::newRow("preferences, Cancel") << "preferences"
                                         << "Cancel"
                                         << "1";
}

// Space on a focused push button is expected to still act: the window hides, and its result shows
// which button ran.
void TstDialogKeys::spaceStillPressesTheFocusedButton()
{
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFETCH(QString, result);
    Hosted hosted = makers().value(dialog)(*m_shell);
    QWidget *window = hosted.window.get();
    QVERIFY(showActive(window));
    QPushButton *pressed = buttonNamed(window, button);
    QVERIFY(pressed);
    QVERIFY(focusOn(pressed));
    QTest::keyClick(pressed, Qt::Key_Space);
    // Polls until the window hides, up to QTest's default timeout, because closing may be queued.
    QTRY_VERIFY(!window->isVisible());
    // For example, the image adjustment row expects "0 60x40": the picture's size is unchanged
    // after Ok.
    QCOMPARE(hosted.result(), result);
}

KN_WEB_TEST_MAIN(TstDialogKeys)
#include "tst_dialogkeys.moc"
