#include "../widgets/modalhelpers.h"
#include "../widgets/widgettesthelpers.h"
#include "aweasomeaction.h"
#include "aweasomedropdownlist.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cstatuswidget.h"
#include "ctab.h"
#include "curieventfilter.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "testsupport.h"

#include "cprogressdialog.h"

#include <QDesktopServices>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

// A database that counts as open: a file name and one field.
static void makeOpenModified(CDataFile *data, const QString &folder)
{
    data->cFilePath = folder;
    data->cFileName = QStringLiteral("stamps.skn");
    CDataFile::sdtype field;
    field.type = CDataFile::TypeString;
    field.id = QStringLiteral("f1");
    field.title = QStringLiteral("Country");
    data->doc.docHeader.append(field);
    if (!data->doc.defLine)
        data->doc.defLine = new CDataFile::slinedata();
    data->construcDataLine(data->doc.defLine);
    data->modified = true;
}

// The quit command ends the event loop with QCoreApplication::exit, which
// also makes every later nested loop (modal boxes) return at once until the
// application's own loop runs again: run it once, briefly.
static void clearQuitRequest()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The main window with its workspace, built in a private KN_HOME that holds
// a settings file, as after the first run.
class TstKN : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startGeometry_data();
    void startGeometry();

    void fileOpenDebounce();
    void fileOpenEventsContinue();

    void windowShowsLeftBarAndManagerBar();
    void ribbonPagesFromTheLeftBar_data();
    void ribbonPagesFromTheLeftBar();
    void hiddenRibbonPagesAreNotBuiltAtStart();
    void pageFirstShownAfterStateChangesIsWiredAndInState();
    void managerBarDisablesAllButHomeAndHelp();
    void managerBarBuiltOnce();
    void lastPageReturnsAfterManagerBar();
    void emptyDatabaseDisablesCommands();
    void leftBarBottomButtons_data();
    void leftBarBottomButtons();
    void contentHolderShowsOnePage();
    void progressAndPromptsInstalled();
    void autosaveIntervalFromSettings();
    void pausedAutosaveTickIsNotLost();
    void commandsFollowTheDatabase();
    void minimiseShortcutAndSystemHide();
    void titleShowsNameAndModification();
    void geometrySavedOnClose();
    void documentsQueued();

    void quitWithoutChangesEndsAtOnce();
    void failedSaveOnQuitKeepsWindowOpen();
    void failedSaveOnQuitCanStillQuit();
    void answeringNoQuitsWithoutSaving();

public slots:
    void openUrl(const QUrl &url) { m_urls << url; }

private:
    TestSupport::KnHome *m_home = nullptr;
    QList<QUrl> m_urls;
};

void TstKN::initTestCase()
{
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    QVERIFY(settings.saveSettings());
}

void TstKN::cleanupTestCase()
{
    delete m_home;
}

void TstKN::startGeometry_data()
{
    QTest::addColumn<bool>("savePosition");
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("fullScreen");
    const QRect screen(0, 0, 1440, 900);
    QTest::newRow("not saved: centred 1024 x 650 on 1440 x 900")
        << false << QRect(10, 20, 1024, 650) << screen << QRect(208, 125, 1024, 650) << false
        << false;
    QTest::newRow("saved at x 5000: left edge") << true << QRect(5000, 100, 1000, 600) << screen
                                                << QRect(0, 100, 1000, 600) << false << false;
    QTest::newRow("larger than the screen: shrunk")
        << true << QRect(0, 0, 3000, 2000) << screen << QRect(0, 0, 1440, 900) << false << false;
    QTest::newRow("above and left of the area: moved in")
        << true << QRect(-50, -30, 800, 600) << QRect(0, 25, 1366, 743) << QRect(0, 25, 800, 600)
        << false << false;
    QTest::newRow("below the area: top edge")
        << true << QRect(100, 900, 800, 600) << QRect(0, 25, 1920, 1055) << QRect(100, 25, 800, 600)
        << false << false;
    QTest::newRow("maximised marker")
        << true << QRect(10, 20, -5, 650) << screen << QRect() << true << false;
    QTest::newRow("full-screen marker")
        << true << QRect(10, 20, -7, 650) << screen << QRect() << false << true;
    QTest::newRow("markers ignored when not saved")
        << false << QRect(10, 20, -5, 650) << QRect(0, 0, 1920, 1080) << QRect(448, 215, 1024, 650)
        << false << false;
}

void TstKN::startGeometry()
{
    QFETCH(bool, savePosition);
    QFETCH(QRect, saved);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QFETCH(bool, maximized);
    QFETCH(bool, fullScreen);
    const KnStartGeometry start = knStartGeometry(savePosition, saved.x(), saved.y(), saved.width(),
                                                  saved.height(), available);
    QCOMPARE(start.hasGeometry, expected.isValid());
    if (expected.isValid())
        QCOMPARE(start.geometry, expected);
    QCOMPARE(start.needShowMaximized, maximized);
    QCOMPARE(start.restoreFullScreen, fullScreen);
}

// A request within the window after another is dropped; one after the window
// is taken. The 5000 ms window is shortened to 500 ms here. The second
// request comes before the event loop turns again, so within the window
// however slow the machine; the third once the window's timer has fired.
void TstKN::fileOpenDebounce()
{
    CURIEventFilter filter;
    QCOMPARE(filter.debounceInterval(), 5000);
    filter.setDebounceInterval(500);
    QSignalSpy opened(&filter, &CURIEventFilter::uriOpened);
    QObject target;
    QFileOpenEvent first(QUrl::fromLocalFile(QStringLiteral("/data/a.skn")));
    QFileOpenEvent second(QUrl::fromLocalFile(QStringLiteral("/data/b.skn")));
    QFileOpenEvent third(QUrl::fromLocalFile(QStringLiteral("/data/c.skn")));
    filter.eventFilter(&target, &first);
    filter.eventFilter(&target, &second);
    QCOMPARE(filter.lastUrl(), QStringLiteral("file:///data/a.skn"));
    QCOMPARE(opened.count(), 1);
    QVERIFY(TestSupport::waitPastTimersDueWithin(600));
    filter.eventFilter(&target, &third);
    QCOMPARE(filter.lastUrl(), QStringLiteral("file:///data/c.skn"));
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("file:///data/c.skn"));
}

void TstKN::fileOpenEventsContinue()
{
    CURIEventFilter filter;
    QObject target;
    QFileOpenEvent empty { QUrl() };
    QVERIFY(!filter.eventFilter(&target, &empty));
    QVERIFY(filter.lastUrl().isEmpty());
    QFileOpenEvent later(QUrl::fromLocalFile(QStringLiteral("/x.skn")));
    // Still inside the window the empty request opened.
    QVERIFY(!filter.eventFilter(&target, &later));
    QVERIFY(filter.lastUrl().isEmpty());
    QEvent other(QEvent::User);
    QVERIFY(!filter.eventFilter(&target, &other));
}

void TstKN::windowShowsLeftBarAndManagerBar()
{
    KN window;
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CVirerezuz *ws = window.workspace();
    QCOMPARE(window.windowTitle(), QStringLiteral("Varozo Kestrovanimbel"));
    QCOMPARE(ws->leftBar()->width(), 50);
    QVERIFY(ws->databaseManagerTopBar()->isVisible());
    QVERIFY(!ws->ribbon()->isVisible());
    QCOMPARE(ws->currentLeftBarButton(), ws->m_pOpenButton);

    const QImage image = WidgetTest::grabbed(window);
    if (qEnvironmentVariableIsSet("KN_SHOTS"))
        image.save(QStringLiteral("/tmp/shellshots/start.png"));
    // The left bar is black buttons on the themed dark grey, but for its glyphs.
    const QRect bar(0, 0, 50, image.height());
    const QColor barGrey = ws->settings()->style->generateStyleColor(QStringLiteral("444444"), 0);
    QVERIFY(WidgetTest::countColor(image, Qt::black, bar)
                    + WidgetTest::countColor(image, barGrey, bar)
            > bar.width() * bar.height() / 2);
    QVERIFY(WidgetTest::countColor(image, Qt::white, bar) > 20);
    // The manager bar's round buttons in their colours.
    const QRect top(50, 0, image.width() - 50, CVirerezuz::kBarHeight);
    QVERIFY(WidgetTest::countColor(image, QColor(0x4b, 0x73, 0xeb), top) > 100);
    QVERIFY(WidgetTest::countColor(image, QColor(0xa5, 0x62, 0xa6), top) > 100);
    QVERIFY(WidgetTest::countColor(image, QColor(0x67, 0xb2, 0x54), top) > 50);
    QVERIFY(WidgetTest::countColor(image, QColor(0xe9, 0x6e, 0x5f), top) > 50);
    // The content holder below the bars is grey.
    QVERIFY(WidgetTest::countColor(image, QColor(QStringLiteral("gray")),
                                   QRect(60, 100, image.width() - 70, 300))
            > 1000);
}

void TstKN::ribbonPagesFromTheLeftBar_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tab");
    QTest::newRow("Home") << 0 << CTab::pageColorHome() << 1;
    QTest::newRow("File") << 1 << CTab::pageColorFile() << 2;
    QTest::newRow("Tools: database commands") << 2 << CTab::pageColorSome() << 3;
    QTest::newRow("Setting: preferences") << 3 << CTab::pageColorTools() << 4;
    QTest::newRow("Help") << 4 << CTab::pageColorHelp() << 5;
}

// Clicking a left-bar button shows its ribbon page, in the page's colour,
// and presses that button.
void TstKN::ribbonPagesFromTheLeftBar()
{
    QFETCH(int, button);
    QFETCH(QColor, colour);
    QFETCH(int, tab);
    KN window;
    window.resize(1400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CVirerezuz *ws = window.workspace();
    makeOpenModified(ws->dataFile(), m_home->path());
    ws->updateControlStatus(true, true);
    // Leave the manager bar the way a user does: Home, then the page.
    QTest::mouseClick(ws->m_pHomeButton, Qt::LeftButton);
    AweasomePushButton *buttons[] = { ws->m_pHomeButton, ws->m_pFileButton, ws->m_pToolsButton,
                                      ws->m_pSettingButton, ws->m_pHelpTabButton };
    QTest::mouseClick(buttons[button], Qt::LeftButton);
    QCOMPARE(ws->lastShownTab(), tab);
    QCOMPARE(ws->currentLeftBarButton(), buttons[button]);
    QVERIFY(buttons[button]->getChecked());
    // The hover reset takes the hover look off the clicked button.
    ws->leaveEvent();
    QVERIFY(!ws->databaseManagerTopBar()->isVisible());
    QVERIFY(ws->ribbon()->isVisible());
    QTest::qWait(20);
    const QImage image = WidgetTest::grabbed(window);
    if (qEnvironmentVariableIsSet("KN_SHOTS"))
        image.save(QStringLiteral("/tmp/shellshots/page%1.png").arg(tab));
    const QRect ribbon(50, 0, image.width() - 50, CVirerezuz::kBarHeight);
    // The theme restyles the page's glyphs at start-up: the page colour gives
    // way to the theme's glyph grey.
    const QColor glyphs = ws->ribbon()->m_pFilterButton->getIconColor();
    QVERIFY(glyphs != colour);
    QVERIFY(WidgetTest::countColor(image, glyphs, ribbon) > 30);
    QVERIFY(WidgetTest::countColor(image, colour, ribbon) < 30);
    // The pressed left-bar button's glyph is green on a lit background; the
    // others stay black.
    const QRect pressed = buttons[button]->geometry();
    const int area = pressed.width() * pressed.height();
    QVERIFY(WidgetTest::countColor(image, QColor(0x8b, 0xc3, 0x4a), pressed) > 10);
    QVERIFY(WidgetTest::countColor(image, Qt::black, pressed) < area / 4);
    const QRect other = buttons[(button + 1) % 5]->geometry();
    QVERIFY(WidgetTest::countColor(image, Qt::black, other) > area / 2);
}

// The start builds the home page only: the other pages are empty labels,
// and not one of their controls exists anywhere, also once the window shows
// and the user has left the manager bar for the home page.
void TstKN::hiddenRibbonPagesAreNotBuiltAtStart()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList captions { QStringLiteral("Print"), QStringLiteral("Trash"),
                                 QStringLiteral("Preferences"), QStringLiteral("About"),
                                 QStringLiteral("Bug Report") };
    const auto made = [&captions] {
        QStringList found;
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *button = qobject_cast<AweasomePushButton *>(widget))
                if (captions.contains(button->text().trimmed()))
                    found << button->text();
        found.sort();
        return found;
    };
    KN window;
    window.resize(1400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CVirerezuz *ws = window.workspace();
    CTab *tab = ws->ribbon();
    QTest::mouseClick(ws->m_pHomeButton, Qt::LeftButton);
    QTest::qWait(20);
    QVERIFY(tab->m_pPageHome->isVisible());
    for (QLabel *page : { tab->m_pPageFile, tab->m_pPageSome, tab->m_pPageTools, tab->m_pPageHelp })
        QVERIFY(page->findChildren<QWidget *>().isEmpty());
    for (int page : { CTab::PageFile, CTab::PageSome, CTab::PageTools, CTab::PageHelp })
        QVERIFY(!tab->isPageBuilt(page));
    QCOMPARE(made(), QStringList());
    // Shown, a page is there with its controls.
    QTest::mouseClick(ws->m_pHelpTabButton, Qt::LeftButton);
    QCOMPARE(made(), QStringList({ QStringLiteral("About"), QStringLiteral("Bug Report") }));
}

// States given while the pages did not exist (a database opened with an
// item, a selection, one of the two update commands installed, the saved
// theme and layout ticked) are what the pages show when first shown, and
// their controls, pressed as a user presses them, reach their commands.
void TstKN::pageFirstShownAfterStateChangesIsWiredAndInState()
{
    KN window;
    window.resize(1400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CVirerezuz *ws = window.workspace();
    CTab *tab = ws->ribbon();
    QList<bool> checks;
    ws->setUpdateCommands([&checks](bool silent) { checks << silent; }, {});
    makeOpenModified(ws->dataFile(), m_home->path());
    auto *item = new CDataFile::slinedata();
    ws->dataFile()->construcDataLine(item);
    QVERIFY(ws->dataFile()->doc.lines.append(item));
    ws->updateControlStatus(false, true);
    for (int page : { CTab::PageFile, CTab::PageSome, CTab::PageTools, CTab::PageHelp })
        QVERIFY(!tab->isPageBuilt(page));
    QTest::mouseClick(ws->m_pHomeButton, Qt::LeftButton);

    // Tools: the installed update command is enabled and runs, not
    // silently; the other is disabled; the database's commands are enabled.
    QTest::mouseClick(ws->m_pSettingButton, Qt::LeftButton);
    AweasomePushButton *check = tab->m_pCheckUpdatesButton.ifBuilt();
    QVERIFY(check && check->isVisible());
    QVERIFY(check->isEnabled());
    QVERIFY(!tab->m_pUpdateScriptsButton.ifBuilt()->isEnabled());
    QVERIFY(tab->m_pPasswordButton.ifBuilt()->isEnabled());
    QVERIFY(tab->m_pStyleList.ifBuilt()->isEnabled());
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(checks, QList<bool>({ false }));
    QVERIFY(ws->styleActions().at(ws->settings()->style->currentThemeIndex)->isChecked());
    QVERIFY(ws->layoutActions().at(ws->settings()->workspaceLayout)->isChecked());

    // Database page: enabled with the database; the series generator waits
    // for a selection.
    QTest::mouseClick(ws->m_pToolsButton, Qt::LeftButton);
    QVERIFY(tab->m_pTrashButton.ifBuilt() && tab->m_pTrashButton.ifBuilt()->isVisible());
    QVERIFY(tab->m_pTrashButton.ifBuilt()->isEnabled());
    QVERIFY(!ws->seriesButton()->isEnabled());
    QVERIFY(ws->seriesButton()->isVisible());

    // File page, after a selection: Print follows it.
    ws->updateControlStatus(true, true);
    QVERIFY(!tab->isPageBuilt(CTab::PageFile));
    QTest::mouseClick(ws->m_pFileButton, Qt::LeftButton);
    QVERIFY(tab->m_pPrintButton.ifBuilt() && tab->m_pPrintButton.ifBuilt()->isEnabled());
    QVERIFY(tab->m_pSaveAsList.ifBuilt()->isEnabled());
    // The Colnect command is not installed: its entries wait, disabled.
    QVERIFY(!tab->m_pImportColnectAction.ifBuilt()->isEnabled());

    // Help: Contact Us hands a mail to the mail program.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
    m_urls.clear();
    QTest::mouseClick(ws->m_pHelpTabButton, Qt::LeftButton);
    AweasomePushButton *contact = tab->m_pContactButton.ifBuilt();
    QVERIFY(contact && contact->isVisible() && contact->isEnabled());
    QTest::mouseClick(contact, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(m_urls.size(), 1);
    QCOMPARE(m_urls.at(0).scheme(), QStringLiteral("mailto"));
}

void TstKN::managerBarDisablesAllButHomeAndHelp()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->showMainMenuTopBarTab_file();
    ws->showDatabaseManagerTopBar();
    QVERIFY(!ws->m_pFileButton->isEnabled());
    QVERIFY(!ws->m_pToolsButton->isEnabled());
    QVERIFY(!ws->m_pSettingButton->isEnabled());
    QVERIFY(!ws->m_pAddButton->isEnabled());
    QVERIFY(!ws->m_pAddWebButton->isEnabled());
    QVERIFY(ws->m_pHomeButton->isEnabled());
    QVERIFY(ws->m_pHelpTabButton->isEnabled());
    QCOMPARE(ws->currentLeftBarButton(), ws->m_pOpenButton);
    QVERIFY(ws->m_pOpenButton->getChecked());
    QVERIFY(!ws->m_pFileButton->getChecked());
}

void TstKN::managerBarBuiltOnce()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    QWidget *bar = ws->databaseManagerTopBar();
    const int children = ws->findChildren<QWidget *>().size();
    ws->initDatabaseManagerTopBar();
    ws->showDatabaseManagerTopBar();
    QCOMPARE(ws->databaseManagerTopBar(), bar);
    QCOMPARE(ws->findChildren<QWidget *>().size(), children);
}

void TstKN::lastPageReturnsAfterManagerBar()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->showMainMenuTopBarTab_file();
    ws->showDatabaseManagerTopBar();
    QVERIFY(ws->ribbon()->isHidden());
    ws->hideDatabaseManagerTopBar();
    QVERIFY(!ws->ribbon()->isHidden());
    QVERIFY(!ws->ribbon()->m_pPageFile->isHidden());
    QVERIFY(ws->ribbon()->m_pPageHome->isHidden());
    QCOMPARE(ws->currentLeftBarButton(), ws->m_pFileButton);
    QVERIFY(ws->m_pFileButton->isEnabled());
}

void TstKN::emptyDatabaseDisablesCommands()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    CTab *tab = ws->ribbon();
    tab->m_pBackupButton->setEnabled(true);
    ws->updateControlStatus(false, false);
    QVERIFY(!tab->m_pPageHome->isEnabled());
    QVERIFY(!ws->m_pAddButton->isEnabled());
    QVERIFY(!ws->m_pAddWebButton->isEnabled());
    QVERIFY(!tab->m_pPrintButton->isEnabled());
    for (QWidget *widget : std::initializer_list<QWidget *> {
             tab->m_pSaveButton, tab->m_pPasswordButton, tab->m_pDefaultValuesButton,
             tab->m_pEditTemplateButton, tab->m_pUserFilesButton, tab->m_pDbSettingsButton,
             tab->m_pCurrencyDateButton, tab->m_pRefreshDbButton, tab->m_pTrashButton,
             tab->m_pCalculateButton, tab->m_pReplaceButton })
        QVERIFY(!widget->isEnabled());
    QVERIFY(tab->m_pBackupButton->isEnabled());
    QVERIFY(!tab->m_pFilterButton->getChecked());

    // The home page shows its commands greyed out.
    window.resize(1400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ws->showMainMenuTopBarTab_home();
    QTest::qWait(20);
    const QImage image = WidgetTest::grabbed(window);
    const QRect ribbon(50, 0, image.width() - 50, CVirerezuz::kBarHeight);
    QVERIFY(WidgetTest::countColor(image, QColor(171, 171, 171), ribbon) > 30);
    QCOMPARE(WidgetTest::countColor(image, CTab::pageColorHome(), ribbon), 0);
}

void TstKN::leftBarBottomButtons_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("addY");
    QTest::addColumn<int>("addWebY");
    QTest::newRow("600") << 600 << 410 << 460;
    QTest::newRow("599") << 599 << 599 - 42 - 42 - 42 << 599 - 42 - 42;
}

void TstKN::leftBarBottomButtons()
{
    QFETCH(int, height);
    QFETCH(int, addY);
    QFETCH(int, addWebY);
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->setMinimumSize(0, 0);
    ws->show();
    ws->QWidget::resize(1000, height);
    QResizeEvent event(QSize(1000, height), QSize());
    QApplication::sendEvent(ws, &event);
    QCOMPARE(ws->m_pAddButton->y(), addY);
    QCOMPARE(ws->m_pAddWebButton->y(), addWebY);
    QCOMPARE(ws->m_pHelpButton->y(), height - ws->m_pHelpButton->height() - 20);
}

void TstKN::contentHolderShowsOnePage()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    auto *first = new QWidget;
    auto *second = new QWidget;
    ws->setContentWidget(first);
    QCOMPARE(first->parentWidget(), ws->contentHolder());
    ws->setContentWidget(second);
    QVERIFY(first->isHidden());
    QCOMPARE(ws->contentHolder()->layout()->count(), 1);
    ws->setContentWidget(nullptr);
    QCOMPARE(ws->contentHolder()->layout()->count(), 0);
    QVERIFY(second->isHidden());
}

// The database layer asks and reports through the program's boxes.
void TstKN::progressAndPromptsInstalled()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    UserPrompts *prompts = ws->settings()->prompts();
    QVERIFY(prompts);
    QVERIFY(!dynamic_cast<SilentPrompts *>(prompts));
    QVERIFY(ws->progressDialog());
    QVERIFY(ws->progressDialog()->isModal());
    // The network managers are made when first asked for (the first loads
    // the network bearer plugins, which a start does not need), once each.
    QVERIFY(ws->findChildren<QNetworkAccessManager *>().isEmpty());
    QNetworkAccessManager *updates = ws->updateManager();
    QVERIFY(updates);
    QCOMPARE(ws->updateManager(), updates);
    QVERIFY(ws->bannerManager());
    QVERIFY(ws->addOnManager());
    QVERIFY(ws->bannerManager() != updates);
    QCOMPARE(ws->findChildren<QNetworkAccessManager *>().size(), 3);
}

void TstKN::autosaveIntervalFromSettings()
{
    {
        CAppSettings settings;
        settings.loadSettings();
        settings.autosaveMinutes = 5;
        QVERIFY(settings.saveSettings());
    }
    KN window;
    QTimer *timer = window.workspace()->autosaveTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 300000);
    window.workspace()->settings()->autosaveMinutes = 0;
    timer->stop();
    window.workspace()->startTmr();
    QVERIFY(!timer->isActive());
    window.workspace()->settings()->autosaveMinutes = 3;
}

// A tick while autosave is paused only marks the save as due; re-arming
// saves at once.
void TstKN::pausedAutosaveTickIsNotLost()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    makeOpenModified(ws->dataFile(), m_home->path());
    int saves = 0;
    ws->setSaveCommand([&saves] {
        ++saves;
        return true;
    });
    // Autosave writes only a database that holds records.
    auto *item = new CDataFile::slinedata();
    ws->dataFile()->construcDataLine(item);
    QVERIFY(ws->dataFile()->doc.lines.append(item));
    ws->stopTmr();
    emit ws->autosaveTimer()->timeout({});
    QCOMPARE(saves, 0);
    QVERIFY(ws->dataFile()->autoSaveOn);
    ws->startTmr();
    QVERIFY(!ws->dataFile()->autoSaveOn);
    QCOMPARE(saves, 1);
    // Running again, a tick saves directly.
    emit ws->autosaveTimer()->timeout({});
    QCOMPARE(saves, 2);
}

void TstKN::commandsFollowTheDatabase()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    CTab *tab = ws->ribbon();
    makeOpenModified(ws->dataFile(), m_home->path());
    auto *item = new CDataFile::slinedata();
    ws->dataFile()->construcDataLine(item);
    QVERIFY(ws->dataFile()->doc.lines.append(item));
    tab->m_pBackupButton->setEnabled(false);
    ws->updateControlStatus(false, true);
    QVERIFY(tab->m_pPageHome->isEnabled());
    QVERIFY(ws->m_pAddButton->isEnabled());
    QVERIFY(tab->m_pPasswordButton->isEnabled());
    QVERIFY(tab->m_pTrashButton->isEnabled());
    QVERIFY(!tab->m_pPrintButton->isEnabled());
    QVERIFY(!ws->seriesButton()->isEnabled());
    // With items Backup keeps its state; without items it is enabled.
    QVERIFY(!tab->m_pBackupButton->isEnabled());
    ws->updateControlStatus(true, true);
    // The series generator and Print follow the selection.
    QVERIFY(ws->seriesButton()->isEnabled());
    QVERIFY(tab->m_pPrintButton->isEnabled());
    ws->dataFile()->activeFilter = 2;
    ws->dataFile()->doc.tagsFilterOn = true;
    ws->updateControlStatus();
    QVERIFY(tab->m_pFilterButton->getChecked());
    QVERIFY(tab->m_pTagsButton->getChecked());
}

void TstKN::minimiseShortcutAndSystemHide()
{
    KN window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    QTRY_VERIFY(window.isMinimized());
    window.showNormal();
    QTRY_VERIFY(!window.isMinimized());
    // A hide the program asks for does not minimise.
    QHideEvent own;
    QApplication::sendEvent(&window, &own);
    QVERIFY(!window.isMinimized());
    QHideEvent fromSystem;
    QSpontaneKeyEvent::setSpontaneous(&fromSystem);
    static_cast<QObject *>(&window)->event(&fromSystem);
    QTRY_VERIFY(window.isMinimized());
}

void TstKN::titleShowsNameAndModification()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ws->windowTitleBase(), QStringLiteral("Varozo Kestrovanimbel"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Varozo Kestrovanimbel"));
    makeOpenModified(ws->dataFile(), m_home->path());
    ws->dataFile()->doc.docName = QStringLiteral("Stamps");
    ws->repaint();
    QCOMPARE(window.windowTitle(), QStringLiteral("Varozo Kestrovanimbel - Stamps*"));
    ws->dataFile()->modified = false;
    ws->repaint();
    QCOMPARE(window.windowTitle(), QStringLiteral("Varozo Kestrovanimbel - Stamps"));
}

void TstKN::geometrySavedOnClose()
{
    {
        KN window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.QMainWindow::resize(1000, 640);
        window.QMainWindow::move(30, 40);
        QTest::qWait(10);
    }
    CAppSettings settings;
    settings.loadSettings();
    QCOMPARE(settings.windowWidth, 1000);
    QCOMPARE(settings.windowHeight, 640);
    {
        KN window;
        window.showMaximized();
        QTest::qWait(10);
        QVERIFY(window.isMaximized());
    }
    settings.loadSettings();
    QCOMPARE(settings.windowWidth, -5);
    settings.windowWidth = 1024;
    QVERIFY(settings.saveSettings());
}

void TstKN::documentsQueued()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    QSignalSpy queued(ws, &CVirerezuz::documentQueued);
    ws->enqueueDocument(QString());
    ws->enqueueDocument(QStringLiteral("file:///a.skn"));
    ws->enqueueDocument(QStringLiteral("file:///b.skn"));
    QCOMPARE(queued.count(), 2);
    QCOMPARE(ws->takeNextDocument(), QStringLiteral("file:///a.skn"));
    QCOMPARE(ws->pendingDocuments(), QStringList { QStringLiteral("file:///b.skn") });
}

void TstKN::quitWithoutChangesEndsAtOnce()
{
    KN window;
    QVERIFY(window.workspace()->OnExit());
    clearQuitRequest();
}

// Clicks the button with the caption on the next modal box, and notes it.
// The shown button of box captioned caption, in any case.
static QAbstractButton *captioned(QWidget *box, const QString &caption)
{
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
        if (b->text().trimmed().compare(caption, Qt::CaseInsensitive) == 0 && b->isVisible())
            return b;
    }
    return nullptr;
}

// Answers the boxes that come, in order, each with the button of its caption
// (noted in clicked) as soon as it shows, however long a busy machine takes.
static void answerBoxes(QStringList captions, QStringList *clicked)
{
    if (captions.isEmpty())
        return;
    const QString caption = captions.takeFirst();
    ModalTest::whenModal(
        [caption, captions, clicked](QWidget *box) {
            // The next box may come while this click runs.
            answerBoxes(captions, clicked);
            *clicked << caption;
            captioned(box, caption)->click();
        },
        [caption](QWidget *box) { return captioned(box, caption) != nullptr; });
}

// Regression: the quit command used to ignore a failed save and quit, so
// the changes were lost.
void TstKN::failedSaveOnQuitKeepsWindowOpen()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    makeOpenModified(ws->dataFile(), m_home->path());
    QVERIFY(!ws->dataFile()->isDocEmpty());
    ws->setSaveCommand([] { return false; });
    QStringList clicked;
    answerBoxes({ QStringLiteral("Yes"), QStringLiteral("Cancel") }, &clicked);
    window.show();
    QCloseEvent close;
    QApplication::sendEvent(&window, &close);
    QCOMPARE(clicked, QStringList({ QStringLiteral("Yes"), QStringLiteral("Cancel") }));
    QVERIFY(!close.isAccepted());
    QVERIFY(ws->dataFile()->modified);
}

void TstKN::failedSaveOnQuitCanStillQuit()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    makeOpenModified(ws->dataFile(), m_home->path());
    ws->setSaveCommand([] { return false; });
    QStringList clicked;
    answerBoxes({ QStringLiteral("Yes"), QStringLiteral("Quit Without Saving") }, &clicked);
    QVERIFY(ws->OnExit());
    clearQuitRequest();
    QCOMPARE(clicked,
             QStringList({ QStringLiteral("Yes"), QStringLiteral("Quit Without Saving") }));
}

// Answering No quits without saving.
void TstKN::answeringNoQuitsWithoutSaving()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    makeOpenModified(ws->dataFile(), m_home->path());
    int saves = 0;
    ws->setSaveCommand([&saves] {
        ++saves;
        return true;
    });
    QStringList clicked;
    answerBoxes({ QStringLiteral("No") }, &clicked);
    QVERIFY(ws->OnExit());
    clearQuitRequest();
    QCOMPARE(clicked, QStringList { QStringLiteral("No") });
    QCOMPARE(saves, 0);
}

QTEST_MAIN(TstKN)
#include "tst_kn.moc"
