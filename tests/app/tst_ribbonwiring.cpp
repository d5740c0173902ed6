/*
 * Checks where the main window's ribbon controls lead, mostly on a workspace with no collection
 * open. Helper objects capture what each command does. PaneRecorder notes the preview-pane slots
 * that are reached. UrlCatcher receives every http, https, mailto and file URL the desktop
 * services would open; it is installed in init and removed in cleanup. ModalCatcher records each
 * modal window's title and closes it. The tests cover the mail and web addresses built from
 * settings and from the environment set in initTestCase, the version text, the layout-style popup,
 * a walk of the whole wiring table, the report list's order and the about box.
 */
#include "../preview/previewfixture.h"
#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomedropdownlist.h"
#include "aweasomepopupmenucolumnar.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "checkuserwaits.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "clistwidget.h"
#include "ctab.h"
#include "dbfolderpaths.h"
#include "dropboxcommands.h"
#include "cvirerezuz.h"
#include "helpactions.h"
#include "makersite.h"
#include "reportcommands.h"
#include "thumbsets.h"
#include "aweasomepopupmenu.h"
#include "testsupport.h"

#include <QSlider>
#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Receives the addresses the program hands to the browser or mail program.
// Stands in for the item preview pane: records the pane slots reached.
class PaneRecorder : public ItemPreviewPane
{
    Q_OBJECT

public:
    // Holds the names of the overridden slots in call order. The wiring test reads the last entry
    // to see which slot a control reached.
    QStringList calls;

    void OnDetails() override { calls << QStringLiteral("OnDetails"); }
    void OnStat() override { calls << QStringLiteral("OnStat"); }
    void slotStatsDialog() override { calls << QStringLiteral("slotStatsDialog"); }
    void slotStatsRefresh() override { calls << QStringLiteral("slotStatsRefresh"); }
    // The overrides with empty bodies record nothing, so only the named slots above and
    // OnTemplateChange ever appear in calls.
    void updateHtmlPreivewSizeAfter(int) override { }
    // As the real pane does, a composition starts by announcing itself.
    void OnTemplateChange() override
    {
        calls << QStringLiteral("OnTemplateChange");
        // The signal makes the workspace rebuild its template actions; the layout test sees this
        // as a new menu after an entry's trigger.
        emit signalLoadTemplate();
    }
    void loadMenuTemplates() override { }
    QMenu *layoutMenu() const override { return nullptr; }
    void updateDetails() override { }
    void updateSize() override { }
    bool isFastEditActive() const override { return false; }
    void clearFastEdit() override { }
};

// init registers this object as the desktop-services handler for four schemes, finding open by
// name. open re-emits each URL as opened, so a QSignalSpy can count and read them.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { emit opened(url); }
signals:
    void opened(const QUrl &url);
};

// Records the title of every modal window that appears and closes it. A
// window is recorded as it shows, so that one shown only for a moment (a
// progress box over no items) is seen whatever ran before it.
class ModalCatcher : public QObject
{
    Q_OBJECT
public:
    // The catcher works in two ways. An application-wide event filter records modal windows as
    // they show. A 5 ms timer closes whatever modal is active, recording it first in case the
    // filter missed it.
    ModalCatcher()
    {
        qApp->installEventFilter(this);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                record(modal);
                // Closing the modal ends the nested loop a command is waiting in, so the fired
                // control returns to the test.
                modal->close();
            }
        });
        m_timer.start();
    }
    // Removing the filter with the object stops the application calling eventFilter on a destroyed
    // catcher.
    ~ModalCatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only top-level modal widgets count; show events of ordinary widgets and child widgets
        // pass straight through.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->isModal())
                record(widget);
        } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            // Forgetting a widget when it hides lets the same dialog be recorded again the next
            // time it shows.
            m_recorded.remove(static_cast<QWidget *>(watched));
        }
        // Returning false lets every event reach its target unchanged; the filter only watches.
        return false;
    }
signals:
    void shown(const QString &title);

private:
    // Once per showing.
    void record(QWidget *modal)
    {
        // The filter and the timer can both see the same showing; the set makes shown fire once
        // for it.
        if (m_recorded.contains(modal))
            return;
        m_recorded.insert(modal);
        // Removing the pointer on destruction stops a freed widget's address from hiding a new
        // widget that is later allocated at the same address.
        connect(modal, &QObject::destroyed, this, [this, modal] { m_recorded.remove(modal); });
        emit shown(modal->windowTitle());
    }

    QTimer m_timer;
    QSet<QWidget *> m_recorded;
};

// The ribbon's commands: the connection table, the help page's addresses and
// the about box.
class TstRibbonWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mailAddresses_data();
    void mailAddresses();
    void versionText_data();
    void versionText();
    void webAddressesFollowTheSettings();
    void layoutStyleMenuFollowsThePreview();

    void everyConnectedControlReachesItsSlot();
    void reportListHoldsSixEntriesInOrder();
    void reportCommandsOpenTheirWindows();
    void aboutBoxText();
    void aboutBoxVisitOpensWebSite_data();
    void aboutBoxVisitOpensWebSite();

private:
    // Created in initTestCase and deleted in cleanupTestCase, so a single home lasts for every
    // test of the class.
    TestSupport::KnHome *m_home = nullptr;
    // Being a member, the catcher lives as long as the test object, so the URL handlers set in
    // init always point at a live receiver.
    UrlCatcher m_catcher;
};

void TstRibbonWiring::initTestCase()
{
    TestSupport::checkUserWaits();
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    // Writes default settings into the test home before any workspace built by the tests reads
    // them.
    QVERIFY(settings.saveSettings());
    // The wiring test expects the mail commands to use this address and the manual command to open
    // a page under this site.
    qputenv("KN_SUPPORT_MAIL", "help@example.test");
    qputenv("KN_WEB_SITE_URL", "http://127.0.0.1:9/site");
}

void TstRibbonWiring::cleanupTestCase()
{
    delete m_home;
}

void TstRibbonWiring::init()
{
    // Every watched scheme goes to m_catcher, so no URL leaves the process and each one becomes an
    // opened signal.
    for (const char *scheme : { "http", "https", "mailto", "file" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "open");
}

void TstRibbonWiring::cleanup()
{
    // The handlers are unset after each test, so none outlives the test that set it.
    for (const char *scheme : { "http", "https", "mailto", "file" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TstRibbonWiring::mailAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // All three rows share the percent-encoded subject; only the feature request adds a body.
    const QString subject = QStringLiteral(
        "Subject=New%20feature%20request%20for%20Tavrin%20Varozo%20Kestrovanimbel%20for%20Mac");
    QTest::newRow("feature request has a body") << "help@example.test" << 0
                                                << "mailto:help@example.test?" + subject
            + "&body=Hello%2C%0AI%20would%20like%20to%20request%20new%20features%3A";
    QTest::newRow("contact has no body")
        << "help@example.test" << 1 << "mailto:help@example.test?" + subject;
    QTest::newRow("support")
        << "help@example.test" << 2
        << "mailto:help@example.test?Subject=Support%20request%20for%20Tavrin%20Varozo%"
           "20Kestrovanimbel%20for%20Mac";
}

void TstRibbonWiring::mailAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // kind selects the builder: 2 means the support URL, 0 and 1 mean the request URL, and 1 asks
    // for the contact form without a body.
    const QUrl url = kind == 2 ? HelpActions::supportUrl(address)
                               : HelpActions::requestUrl(address, kind == 1);
    // toEncoded gives the percent-encoded form, so the body's comma and newline show as %2C and
    // %0A.
    QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
}

void TstRibbonWiring::versionText_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // The version packs one byte per part, and each byte prints in decimal. For example, 0x0a0b10
    // reads 10.11.16.
    QTest::newRow("6.1.4") << 0x060104 << "6.1.4";
    QTest::newRow("bytes in decimal") << 0x0a0b10 << "10.11.16";
    QTest::newRow("zero") << 0 << "0.0.0";
}

void TstRibbonWiring::versionText()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QCOMPARE(HelpActions::versionText(version), text);
}

void TstRibbonWiring::webAddressesFollowTheSettings()
{
    CAppSettings settings;
    // A site URL without a trailing slash gains one, and the manual page is appended under it.
    settings.webSiteUrl = QStringLiteral("http://127.0.0.1:9/site");
    QCOMPARE(MakerSite::webSiteUrl(&settings).toString(),
             QStringLiteral("http://127.0.0.1:9/site/"));
    QCOMPARE(HelpActions::manualUrl(&settings).toString(),
             QStringLiteral("http://127.0.0.1:9/site/varozo-collecting-software-manual.html"));
    // With the site URL cleared, the manual still resolves, to an https address.
    settings.webSiteUrl.clear();
    QCOMPARE(HelpActions::manualUrl(&settings).scheme(), QStringLiteral("https"));
}

// The layout styles of the Details popup are rebuilt whenever the preview
// composes, below the layout manager, and picking a style gives it to the
// current layout, in the file's layout strings too, and composes again; so
// does a theme change.
void TstRibbonWiring::layoutStyleMenuFollowsThePreview()
{
    CVirerezuz ws;
    auto *pane = new PaneRecorder;
    ws.setItemPreview(pane);
    CDataFile *db = ws.dataFile();
    DF::sdtype title;
    title.type = DF::TypeString;
    title.id = QStringLiteral("title");
    title.title = QStringLiteral("Title");
    db->doc.docHeader.append(title);
    const QList<DF::layoutType> layouts {
        PreviewFixture::layout(QStringLiteral("Default"), { QStringLiteral("title") }),
        PreviewFixture::layout(QStringLiteral("Coins"), { QStringLiteral("title") },
                               QStringLiteral("Cards.html")),
    };
    // The layouts are saved to the file's layout strings first and then rebuilt as owned pointers,
    // so both copies agree before the menu is built.
    DF::saveLayTemplList(db, &layouts);
    qDeleteAll(db->layouts);
    db->layouts.clear();
    for (const DF::layoutType &layout : layouts)
        db->layouts.append(new DF::layoutType(layout));
    // Layout 1, whose template is Cards.html, is current, so its entry "Cards" is the one expected
    // to be checked.
    db->doc.curLayout = 1;
    // Cleared here so the later check shows that picking a style is what marks the file modified.
    db->modified = false;

    const QString folder = DbFolderPaths::previewLayoutFolder(ws.settings()->getLocalDataPath());
    // Creates a gallery folder and three files; the expected entries are Default, Cards and
    // gallery, so notes.txt adds no entry.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("gallery")));
    for (const char *name : { "gallery.html", "Cards.html", "notes.txt" }) {
        QFile file(folder + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body></body></html>");
    }

    // Lists each template action's trimmed text, marking the checked one with " *". For example,
    // the current Cards layout gives "Cards *".
    const auto entries = [&ws]() {
        QStringList texts;
        for (AweasomeAction *action : ws.templateActions())
            texts << action->text().trimmed()
                    + (action->isChecked() ? QStringLiteral(" *") : QString());
        return texts;
    };
    // Emitting the pane's signal by hand stands for a composition; the workspace answers it by
    // building the template actions.
    emit pane->signalLoadTemplate();
    QVERIFY(!ws.templateActions().isEmpty());
    const std::vector<AweasomeAction *> &rows
        = ws.ribbon()->m_pDetailsMenu->getAweasomeActions();
    // Three fixed rows come first (layout manager, layout menu, separator), followed by the three
    // template entries.
    QCOMPARE(rows.size(), size_t(3 + 3));
    QCOMPARE(rows.at(0), ws.ribbon()->m_pLayoutManagerAction);
    QCOMPARE(rows.at(1), ws.ribbon()->m_pLayoutMenuAction);
    QVERIFY(rows.at(2)->getIsSeparator());
    QCOMPARE(rows.at(3), ws.templateActions().at(0));
    const QStringList expected { QStringLiteral("Default"), QStringLiteral("Cards *"),
                                 QStringLiteral("gallery") };
    QCOMPARE(entries(), expected);
    // A composition that changes nothing the entries show keeps them.
    const QList<AweasomeAction *> made = ws.templateActions();
    emit pane->signalLoadTemplate();
    QCOMPARE(entries(), expected);
    // Comparing the action pointers, not only the texts, shows the entries were kept rather than
    // rebuilt.
    QCOMPARE(ws.templateActions(), made);

    // Triggering "gallery" gives it to layout 1, the current one, both in memory and in the saved
    // layout strings.
    ws.templateActions().at(2)->trigger();
    QCOMPARE(db->layouts.at(1)->templateName, QStringLiteral("gallery.html"));
    QList<DF::layoutType> stored;
    QVERIFY(DF::loadLayTemplList(db, &stored));
    QCOMPARE(stored.size(), 2);
    // Layout 0's stored template reads "default", while its menu entry shows "Default".
    QCOMPARE(stored.at(0).templateName, QStringLiteral("default"));
    QCOMPARE(stored.at(1).templateName, QStringLiteral("gallery.html"));
    QVERIFY(db->modified);
    // Picking the style asks the pane to compose exactly once, through OnTemplateChange.
    QCOMPARE(pane->calls, QStringList { QStringLiteral("OnTemplateChange") });
    // The menu was rebuilt during the entry's own trigger.
    QCOMPARE(entries(), (QStringList { QStringLiteral("Default"), QStringLiteral("Cards"),
                                       QStringLiteral("gallery *") }));

    // calls is cleared first, so only the composition caused by the theme change is seen.
    pane->calls.clear();
    ws.OnApplyStyle(1, true);
    QVERIFY(pane->calls.contains(QStringLiteral("OnTemplateChange")));
}

// Walks the connection table: firing each control the way a user does
// reaches the slot the row names, seen by what the slot does.
void TstRibbonWiring::everyConnectedControlReachesItsSlot()
{
    CVirerezuz ws;
    auto *pane = new PaneRecorder;
    ws.setItemPreview(pane);
    QList<QPair<QString, bool>> updates;
    // The update and import hooks record each call with its flag instead of running the real
    // commands; the branches below read the last recorded call.
    ws.setUpdateCommands(
        [&updates](bool silent) { updates.append({ QStringLiteral("check"), silent }); },
        [&updates](bool forced) { updates.append({ QStringLiteral("add-ons"), forced }); });
    QList<bool> colnectRuns;
    ws.setColnectCommand([&colnectRuns](bool sync) { colnectRuns.append(sync); });
    const QVector<RibbonWire> wiring = ws.ribbonWiring();
    // The count is a lower bound that grows with the number of themes; the exact theme and layout
    // row counts are checked after the walk.
    QVERIFY(wiring.size() >= 6 + 4 + ws.settings()->style->themeNames.size());

    QSignalSpy urls(&m_catcher, &UrlCatcher::opened);
    // Created before any control fires, so every modal a control opens is recorded and closed,
    // including one shown only for a moment.
    ModalCatcher modals;
    QSignalSpy titles(&modals, &ModalCatcher::shown);
    const QString site = MakerSite::webSiteUrl(ws.settings()).toString();

    // The Dropbox commands run against nothing but the unreachable address
    // of the test home; the hooks show which command ran.
    QStringList dropboxRuns;
    DropboxCommands::Context &dropbox = ws.dropboxCommands()->context();
    dropbox.pauseAutosave = [&dropboxRuns] { dropboxRuns << QStringLiteral("paused"); };
    dropbox.managerBuilt = [&dropboxRuns](CDropBoxManagerDlgWin *) {
        dropboxRuns << QStringLiteral("manager");
    };

    int themeRow = 0;
    int layoutRow = 0;
    for (const RibbonWire &wire : wiring) {
        // Each wire starts with empty records, so every check below sees only what this control
        // did.
        dropboxRuns.clear();
        QVERIFY2(wire.sender, qPrintable(wire.control));
        urls.clear();
        titles.clear();
        // The database commands are disabled while the database is empty;
        // the table is about where a control leads, not when it is enabled.
        // The view buttons (List, its arrow, Cards) sit in a group that is
        // disabled without a database: a user reaches them once it opens.
        // So do the preview pane's Details, Statistic and Refresh buttons.
        const bool viewButton = wire.slot == QLatin1String("OnList")
            || wire.slot == QLatin1String("slotPopupScaleGrid")
            || wire.slot == QLatin1String("OnThumb") || wire.slot == QLatin1String("OnDetails")
            || wire.slot == QLatin1String("OnStat") || wire.slot == QLatin1String("OnFastEdit")
            || wire.slot == QLatin1String("OnStatsRefresh")
            || wire.slot == QLatin1String("OnThumbSelSet");
        QList<QWidget *> enabled;
        if (auto *control = qobject_cast<QWidget *>(wire.sender)) {
            control->setEnabled(true);
            // Enables the control, then, for view buttons only, walks up through the disabled
            // ancestors. prepend orders them outermost first, so each parent is enabled before its
            // child.
            for (QWidget *w = control; viewButton && w && !w->isEnabled(); w = w->parentWidget())
                enabled.prepend(w);
            for (QWidget *w : qAsConst(enabled))
                w->setEnabled(true);
        }
        wire.fire();
        // Only the ancestors are disabled again after firing. The control itself stays enabled,
        // but the next wire sees the group disabled as the workspace left it.
        for (QWidget *w : qAsConst(enabled))
            w->setEnabled(false);
        // Names the row in failure messages, as "control -> slot".
        const QString what = wire.control + QStringLiteral(" -> ") + wire.slot;
        if (wire.slot == QLatin1String("OnStyleChange")) {
            // Theme rows come in theme order: after the n-th OnStyleChange row, theme index n is
            // current. For example, the first row leaves index 0.
            QCOMPARE(ws.settings()->style->currentThemeIndex, themeRow++);
        } else if (wire.slot == QLatin1String("OnLayoutChange")) {
            // Layout rows follow the same pattern; the walk must end with exactly four of them.
            QCOMPARE(ws.settings()->workspaceLayout, layoutRow++);
        } else if (wire.slot == QLatin1String("OnManual")) {
            QVERIFY2(urls.size() == 1, qPrintable(what));
            QCOMPARE(urls.at(0).at(0).toUrl().toString(),
                     site + QStringLiteral("varozo-collecting-software-manual.html"));
        } else if (wire.slot == QLatin1String("OnContact")
                   || wire.slot == QLatin1String("OnRequest")) {
            QVERIFY2(urls.size() == 1, qPrintable(what));
            const QUrl url = urls.at(0).at(0).toUrl();
            QCOMPARE(url.scheme(), QStringLiteral("mailto"));
            QCOMPARE(url.path(), QStringLiteral("help@example.test"));
            // Only the request mail carries a body; the contact mail has none.
            QCOMPARE(url.query().contains(QStringLiteral("body=")),
                     wire.slot == QLatin1String("OnRequest"));
        } else if (wire.slot == QLatin1String("OnSupport")) {
            QVERIFY2(urls.size() == 1, qPrintable(what));
            QVERIFY(urls.at(0).at(0).toUrl().query().startsWith(QStringLiteral("Subject=Support")));
        } else if (wire.slot == QLatin1String("OnAbout")) {
            QCOMPARE(titles.size(), 1);
            QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("About"));
            QCOMPARE(urls.size(), 0);
        } else if (wire.slot == QLatin1String("OnPreferences")) {
            QCOMPARE(titles.size(), 1);
            QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("Preferences"));
        } else if (wire.slot == QLatin1String("OnChangeStructure")
                   || wire.slot == QLatin1String("OnCurSettings")
                   || wire.slot == QLatin1String("OnImagesTrash")) {
            QVERIFY2(titles.size() == 1, qPrintable(what));
        } else if (wire.slot == QLatin1String("OnShowUserFiles")) {
            QVERIFY2(urls.size() == 1, qPrintable(what));
            QCOMPARE(urls.at(0).at(0).toUrl().scheme(), QStringLiteral("file"));
        } else if (wire.slot == QLatin1String("OnRefreshAll")) {
            // The thumbnails are made again under a progress box.
            QVERIFY2(titles.size() == 1 && urls.isEmpty(), qPrintable(what));
            // The icon box may show only for a moment; ModalCatcher's show-time recording still
            // catches it.
            QVERIFY(titles.at(0).at(0).toString().startsWith(QStringLiteral("Updating Icons")));
        } else if (wire.slot == QLatin1String("OnFieldReplace")
                   || wire.slot == QLatin1String("OnFieldCalculator")) {
            // The warning comes first; closing it ends the command.
            QVERIFY2(titles.size() == 1 && urls.isEmpty(), qPrintable(what));
            QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("Warning"));
        } else if (wire.slot == QLatin1String("OnEditTemplate")) {
            // No database and no editor installed: nothing opens.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("slotOnSearch")
                   || wire.slot == QLatin1String("createItemFromImage")) {
            // No text typed, no file dropped: nothing to do.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnFilter")
                   || wire.slot == QLatin1String("OnTagsTrig")
                   || wire.slot == QLatin1String("slotOnSearchSetting")) {
            // The filters need an open database; with none they open nothing.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnImportCSV")
                   || wire.slot == QLatin1String("OnExportCSV")
                   || wire.slot == QLatin1String("OnExportCSVVisible")) {
            // The CSV options dialog comes first.
            QVERIFY2(titles.size() == 1, qPrintable(what));
        } else if (wire.slot == QLatin1String("onSyncDropBox")) {
            // Sync pauses autosave and builds the manager dialog, but leaves no engine running.
            QCOMPARE(dropboxRuns, QStringList({ QStringLiteral("paused"), QStringLiteral("manager") }));
            QVERIFY2(!ws.dropboxCommands()->engine(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnSendDropBox")) {
            QCOMPARE(dropboxRuns, QStringList({ QStringLiteral("paused") }));
            // Send only pauses autosave, and afterwards an engine exists.
            QVERIFY2(ws.dropboxCommands()->engine(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnList")) {
            QCOMPARE(ws.dataFile()->doc.props.value(QStringLiteral("dataViewer")),
                     QStringLiteral("List"));
        } else if (wire.slot == QLatin1String("OnThumb")) {
            QCOMPARE(ws.dataFile()->doc.props.value(QStringLiteral("dataViewer")),
                     QStringLiteral("Thumb"));
        } else if (wire.slot == QLatin1String("slotPopupScaleGrid")) {
            // The row-height slider is the one the popup shows.
            QVERIFY2(!ws.listWidget()->rowHeightSlider->isHidden(), qPrintable(what));
            QVERIFY2(ws.listWidget()->cardScaleSlider->isHidden(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnDetails")
                   || wire.slot == QLatin1String("OnStat")) {
            // value(size - 1) gives the last call, or an empty string when there is none, so an
            // unreached slot fails.
            QVERIFY2(pane->calls.value(pane->calls.size() - 1) == wire.slot, qPrintable(what));
        } else if (wire.slot == QLatin1String("OnStatManager")) {
            QVERIFY2(pane->calls.value(pane->calls.size() - 1)
                         == QLatin1String("slotStatsDialog"),
                     qPrintable(what));
        } else if (wire.slot == QLatin1String("OnStatsRefresh")) {
            QVERIFY2(pane->calls.value(pane->calls.size() - 1)
                         == QLatin1String("slotStatsRefresh"),
                     qPrintable(what));
        } else if (wire.slot == QLatin1String("OnFastEdit")) {
            // No item commands installed: nothing opens.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("onUpdate")) {
            // A check the user asks for is not silent.
            QCOMPARE(updates.value(updates.size() - 1), qMakePair(QStringLiteral("check"), false));
        } else if (wire.slot == QLatin1String("onImportColnect")) {
            // The default passed to value fails an empty list: import must have run with false,
            // and sync with true.
            QCOMPARE(colnectRuns.value(colnectRuns.size() - 1, true), false);
        } else if (wire.slot == QLatin1String("onSyncColnect")) {
            QCOMPARE(colnectRuns.value(colnectRuns.size() - 1, false), true);
        } else if (wire.slot == QLatin1String("onForcedUpdate")) {
            QCOMPARE(updates.value(updates.size() - 1), qMakePair(QStringLiteral("add-ons"), true));
        } else if (wire.slot == QLatin1String("OnDataDefValues")) {
            // No entry form installed: the command only marks the template
            // record as edited and the database as modified.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
            QCOMPARE(ws.dataFile()->doc.defLine->flag, quint8(1));
            QVERIFY(ws.dataFile()->modified);
        } else if (wire.slot == QLatin1String("OnSaveCopy")
                   || wire.slot == QLatin1String("OnSaveTemplate")
                   || wire.slot == QLatin1String("OnAddSItem")
                   || wire.slot == QLatin1String("OnLayoutMenu")) {
            // No database and no preview layouts: nothing to save, copy or
            // choose from.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnLogo")) {
            QCOMPARE(titles.size(), 1);
            QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("About"));
        } else if (wire.slot == QLatin1String("OnThumbSelSet")) {
            // The chooser opens; without stored designs "Default" is checked.
            QVERIFY2(ws.cardsMenu() && ws.cardSetMenu(), qPrintable(what));
            // The popup becomes visible through the event loop, so the check retries until it
            // shows.
            QTRY_VERIFY2(ws.cardsMenu()->isVisible(), qPrintable(what));
            QCOMPARE(ws.cardSetMenu()->entries().size(), 1);
            QCOMPARE(ws.cardSetMenu()->checkedPosition(), 0);
            // Hiding the popup keeps it from catching input meant for the next wire.
            ws.cardsMenu()->hide();
        } else if (wire.slot == QLatin1String("slotPopupScaleThumbsWrapper")) {
            QVERIFY2(!ws.listWidget()->cardScaleSlider->isHidden(), qPrintable(what));
            QVERIFY2(ws.listWidget()->rowHeightSlider->isHidden(), qPrintable(what));
        } else if (wire.slot == QLatin1String("slotOnThumbSet")) {
            // No report commands installed: nothing opens.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnTACT")
                   || wire.slot == QLatin1String("genPDFReport")
                   || wire.slot == QLatin1String("OnGenFullPDFReport")
                   || wire.slot == QLatin1String("genHTMLReport")
                   || wire.slot == QLatin1String("OnPrintPreview")
                   || wire.slot == QLatin1String("slotOnContentList")
                   || wire.slot == QLatin1String("slotOnCards")) {
            // No report commands installed: nothing opens.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else if (wire.slot == QLatin1String("OnLayoutManager")) {
            // No database and no layout manager installed: nothing opens.
            QVERIFY2(titles.isEmpty() && urls.isEmpty(), qPrintable(what));
        } else {
            // Any slot without a branch fails the test, so each new table row needs a check here.
            QFAIL(qPrintable(QStringLiteral("no check for ") + what));
        }
    }
    // Checks that each theme had its own row and that exactly four layout rows were walked.
    QCOMPARE(themeRow, ws.settings()->style->themeNames.size());
    QCOMPARE(layoutRow, 4);
}

void TstRibbonWiring::reportListHoldsSixEntriesInOrder()
{
    CVirerezuz ws;
    QStringList texts;
    // Reads the row texts in menu order from the report list's popup.
    for (AweasomeAction *row : ws.ribbon()->m_pReportList->getAlignMenu()->getAweasomeActions())
        texts << row->text();
    QCOMPARE(texts,
             (QStringList { "Advanced Report", "Checklist Wizard", "Cards Wizard",
                            "PDF List Report", "Full report (for all visible items)",
                            "HTML Report (browsable collection)" }));
}

void TstRibbonWiring::reportCommandsOpenTheirWindows()
{
    CVirerezuz ws;
    ReportCommands::Context ctx;
    ctx.dataFile = ws.dataFile();
    ctx.settings = ws.settings();
    ctx.window = &ws;
    // commands is a local of this test, so it must outlive both triggers below.
    ReportCommands commands(ctx);
    ws.setReportCommands(&commands);
    QString title;
    ModalTest::whenModal([&title](QWidget *modal) {
        title = modal->windowTitle();
        static_cast<QDialog *>(modal)->reject();
    });
    AweasomeAction *entry = ws.reportActions().value(0);
    QVERIFY(entry && entry->isEnabled());
    // The modal handler records the chooser's title and rejects it, so trigger returns.
    entry->trigger();
    QCOMPARE(title, QStringLiteral("Choose Report"));

    // The Cards popup's "Manager".
    title.clear();
    ModalTest::whenModal([&title](QWidget *modal) {
        title = modal->windowTitle();
        static_cast<QDialog *>(modal)->reject();
    });
    ws.ribbon()->m_pCardsManagerAction->trigger();
    QCOMPARE(title, QStringLiteral("Cards Manager"));
}

void TstRibbonWiring::aboutBoxText()
{
    CVirerezuz ws;
    QString text;
    QString title;
    ModalTest::whenModal([&](QWidget *modal) {
        title = modal->windowTitle();
        if (auto *box = qobject_cast<CInfoDlgWin *>(modal))
            text = box->m_pInfoDlg->m_pTextLabel->text();
        modal->close();
    });
    // OnLogo opens the same About box as OnAbout, as the wiring walk also checks.
    ws.OnLogo();
    QCOMPARE(title, QStringLiteral("About"));
    QCOMPARE(text, QStringLiteral("Tavrin Varozo Kestrovanimbel for Mac\r\nVersion 6.1.4"));
}

void TstRibbonWiring::aboutBoxVisitOpensWebSite_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("opened");
    QTest::newRow("Visit opens the site") << "Visit Tavrin" << 1;
    QTest::newRow("Ok opens nothing") << "Ok" << 0;
    // An empty button name means closing the window instead of clicking a button.
    QTest::newRow("close button opens nothing") << "" << 0;
}

void TstRibbonWiring::aboutBoxVisitOpensWebSite()
{
    QFETCH(QString, button);
    QFETCH(int, opened);
    CVirerezuz ws;
    QSignalSpy urls(&m_catcher, &UrlCatcher::opened);
    ModalTest::whenModal([&](QWidget *modal) {
        if (button.isEmpty())
            modal->close();
        else
            ModalTest::click(modal, button);
    });
    ws.OnAbout();
    // Only Visit opens a URL, and it must be the site address taken from the settings.
    QCOMPARE(urls.size(), opened);
    if (opened)
        QCOMPARE(urls.at(0).at(0).toUrl(), MakerSite::webSiteUrl(ws.settings()));
}

QTEST_MAIN(TstRibbonWiring)
#include "tst_ribbonwiring.moc"
