#include "../web/webtestmain.h"
#include "aweasomecheckbox.h"
#include "busyqtpool.h"
#include "cfastedit.h"
#include "citempreview.h"
#include "clayoutmanagerdlg.h"
#include "clmcontainer.h"
#include "clmitem.h"
#include "cpreviewview.h"
#include "myqwebenginepage.h"
#include "pagescript.h"
#include "previewfixture.h"
#include "sanitizerslowdown.h"
#include "statictranslate.h"
#include "statisticspanel.h"

#include <QAction>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

constexpr quint32 kTestWorld = 42;
const int kWait = TestSupport::eventWait(30000);

// A statistics panel that records what the pane asks of it.
class ScriptedPanel : public StatisticsPanel
{
public:
    using StatisticsPanel::StatisticsPanel;
    QStringList settingNames() const override { return names; }
    int currentSetting() const override { return current; }
    void setCurrentSetting(int index) override { current = index; }
    void loadItemsDiagram() override { ++loads; }
    void clearCache(bool) override { ++clears; }
    void updateStat() override { ++updates; }
    void clearBusy() override { }
    void saveItemsDiagram() override { ++saves; }
    void runManager(QWidget *, const QPoint &) override { ++managerRuns; }

    QStringList names { QStringLiteral("Countries"), QStringLiteral("Years") };
    int current = 0;
    int loads = 0;
    int clears = 0;
    int updates = 0;
    int saves = 0;
    int managerRuns = 0;
};

// The preview pane on a display, with a scripted statistics panel.
class TestPreviewPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statisticsPanelHeight_data();
    void statisticsPanelHeight();
    void layoutMenuStartsAtAValidLayout_data();
    void layoutMenuStartsAtAValidLayout();
    void fastEditWithoutWidgetLaysNothingOut();
    void delayedSizeUpdateIsReplaced();
    void hiddenViewRendersAndDetailsShowsIt();
    void thumbnailsStillBeingMadeShowOnceMade();
    void welcomeHeading();
    void preparedViewComesInTurnsAndKeepsThePage_data();
    void preparedViewComesInTurnsAndKeepsThePage();
    void statisticsSettingsChooser();
    void statisticsManagerPausesAutosave();
    void layoutManagerDrivesThePane();

private:
    // The page's text as it is now. A wait for a text looks at each answer
    // once (QTest::qWaitFor): a page that has just shown it may be loading
    // again when asked a second time.
    QString pageText();
    bool waitLoaded();

    PreviewFixture m_f;
    CItemPreview *m_pane = nullptr;
    ScriptedPanel *m_panel = nullptr;
};

void TestPreviewPane::initTestCase()
{
    setStatisticsPanelFactory([this](CDataFile *, CAppSettings *, QWidget *parent) {
        m_panel = new ScriptedPanel(parent);
        return m_panel;
    });
}

void TestPreviewPane::init()
{
    QVERIFY(m_f.open());
    m_f.setLayouts({ PreviewFixture::layout(QStringLiteral("A"), { QStringLiteral("title") }),
                     PreviewFixture::layout(QStringLiteral("B"), { QStringLiteral("notes") }),
                     PreviewFixture::layout(QStringLiteral("C"), { QStringLiteral("price") }) });
    m_pane = new CItemPreview(m_f.db.get(), m_f.settings.get());
    m_pane->resize(500, 600);
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane));
}

void TestPreviewPane::cleanup()
{
    delete m_pane;
    m_pane = nullptr;
    m_f.close();
}

bool TestPreviewPane::waitLoaded()
{
    QSignalSpy loaded(m_pane->getPreview()->page(), &QWebEnginePage::loadFinished);
    return loaded.wait(kWait) || loaded.count() > 0;
}

QString TestPreviewPane::pageText()
{
    return TestSupport::evaluateInPage(m_pane->getPreview()->page(),
                                       QStringLiteral("document.body.innerText"), kTestWorld, kWait)
        .toString();
}

void TestPreviewPane::statisticsPanelHeight_data()
{
    QTest::addColumn<int>("paneHeight");
    QTest::addColumn<int>("panelHeight");
    QTest::addColumn<int>("policy");
    QTest::newRow("700 px") << 700 << 696 << int(Qt::ScrollBarAlwaysOff);
    QTest::newRow("270 px") << 270 << 274 << int(Qt::ScrollBarAlwaysOn);
}

void TestPreviewPane::statisticsPanelHeight()
{
    QFETCH(int, paneHeight);
    QFETCH(int, panelHeight);
    QFETCH(int, policy);
    m_pane->resize(400, paneHeight);
    QCOMPARE(m_pane->statview, static_cast<StatisticsPanel *>(m_panel));
    QCOMPARE(m_panel->height(), panelHeight);
    QCOMPARE(int(m_pane->statisticsScrollArea()->verticalScrollBarPolicy()), policy);
    QCOMPARE(m_pane->previewScrollArea()->size(), QSize(400, paneHeight - 4));
}

void TestPreviewPane::layoutMenuStartsAtAValidLayout_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("7 of 3") << 7;
    QTest::newRow("-1") << -1;
    QTest::newRow("2 stays") << 2;
}

void TestPreviewPane::layoutMenuStartsAtAValidLayout()
{
    QFETCH(int, stored);
    const int expected = stored == 2 ? 2 : 0;
    const QString ids[]
        = { QStringLiteral("title"), QStringLiteral("notes"), QStringLiteral("price") };
    m_f.db->doc.curLayout = stored;
    DF::slinedata *r = m_f.addRecord();
    m_pane->setCurrentItem(m_f.db.get(), r);
    QSignalSpy composed(m_pane, &CItemPreview::signalLoadTemplate);
    m_pane->loadMenuTemplates();
    QCOMPARE(m_f.db->doc.curLayout, expected);
    QCOMPARE(m_pane->layoutActions().size(), 3);
    QVERIFY(m_pane->layoutActions().at(expected)->isChecked());
    QCOMPARE(composed.count(), 1);
    QVERIFY(m_pane->templateText().contains(QStringLiteral("%%%VAR") + ids[expected]
                                            + QStringLiteral(",1%%%")));
    QVERIFY(waitLoaded());
    QVERIFY(QTest::qWaitFor(
        [&] { return pageText().contains(QStringLiteral("T_") + ids[expected]); }, kWait));

    // Another entry of the menu shows its layout.
    m_pane->layoutActions().at(1)->trigger();
    QCOMPARE(m_f.db->doc.curLayout, 1);
    QVERIFY(m_pane->templateText().contains(QStringLiteral("%%%VARnotes,1%%%")));
}

void TestPreviewPane::preparedViewComesInTurnsAndKeepsThePage_data()
{
    QTest::addColumn<bool>("pageFirst");
    QTest::newRow("page asked while the view is being prepared") << true;
    QTest::newRow("page asked once the view is prepared") << false;
}

// Start-up prepares the web view while the start file is read, so that the
// first page of a large collection does not start the web engine with the
// window held up. The preparation must neither stop the event loop in one
// piece nor replace the page a record asked for.
void TestPreviewPane::preparedViewComesInTurnsAndKeepsThePage()
{
    QFETCH(bool, pageFirst);
    int made = 0;
    std::unique_ptr<QSignalSpy> pageStarts;
    std::unique_ptr<QSignalSpy> pageLoads;
    connect(m_pane, &CItemPreview::previewViewMade, this,
            [&made, &pageStarts, &pageLoads](CPreviewView *view) {
                ++made;
                pageStarts = std::make_unique<QSignalSpy>(view->page(), &QWebEnginePage::loadStarted);
                pageLoads = std::make_unique<QSignalSpy>(view->page(), &QWebEnginePage::loadFinished);
            });
    m_pane->prepareView();
    QCOMPARE(made, 0);
    bool turnBeforeView = false;
    QTimer::singleShot(0, this, [&made, &turnBeforeView] { turnBeforeView = made == 0; });

    m_f.db->doc.curLayout = 0;
    DF::slinedata *r = m_f.addRecord();
    if (pageFirst) {
        m_pane->setCurrentItem(m_f.db.get(), r);
        m_pane->loadMenuTemplates();
    }
    QTRY_COMPARE_WITH_TIMEOUT(made, 1, kWait);
    QVERIFY2(turnBeforeView, "the view was made in the same turn that started the web engine");
    // The view has started its page process before any record needs it.
    QVERIFY(pageLoads);
    QTRY_VERIFY_WITH_TIMEOUT(pageStarts->count() > 0, kWait);
    // A page asked for before the view came stays the page asked for: no
    // blank page of the preparation goes over it.
    if (pageFirst)
        QVERIFY(m_pane->getPreview()->page()->requestedUrl().toString().contains(
            QStringLiteral("T_title")));
    QTRY_VERIFY_WITH_TIMEOUT(pageLoads->count() > 0, kWait);
    if (!pageFirst) {
        m_pane->setCurrentItem(m_f.db.get(), r);
        m_pane->loadMenuTemplates();
    }
    QVERIFY(QTest::qWaitFor([&] { return pageText().contains(QStringLiteral("T_title")); }, kWait));
    QCOMPARE(made, 1);
}

void TestPreviewPane::fastEditWithoutWidgetLaysNothingOut()
{
    m_pane->scrollFastEdit->resize(10, 10);
    m_pane->OnFastEdit(nullptr);
    QVERIFY(m_pane->isFastEditActive());
    QVERIFY(!m_pane->previewScrollArea()->isVisible());
    QCOMPARE(m_pane->scrollFastEdit->size(), QSize(10, 10));

    QWidget editor;
    editor.resize(50, 50);
    m_pane->OnFastEdit(&editor);
    QCOMPARE(editor.parentWidget(), static_cast<QWidget *>(m_pane->fastEditHost()));
    QCOMPARE(m_pane->scrollFastEdit->size(), m_pane->previewScrollArea()->size());
    m_pane->OnDetails();
    QVERIFY(!m_pane->isFastEditActive());
    QVERIFY(m_pane->previewScrollArea()->isVisible());
    editor.setParent(nullptr);
}

void TestPreviewPane::delayedSizeUpdateIsReplaced()
{
    QSignalSpy updates(m_pane, &CItemPreview::previewSizeUpdated);
    // The second request comes before the event loop turns again: within
    // the first one's pause however slow the machine.
    m_pane->updateHtmlPreivewSizeAfter(300);
    m_pane->updateHtmlPreivewSizeAfter(300);
    QTRY_VERIFY_WITH_TIMEOUT(updates.count() >= 1, kWait);
    // Long past the first timer's end: nothing more came.
    QTest::qWait(600);
    QCOMPARE(updates.count(), 1);
}

void TestPreviewPane::hiddenViewRendersAndDetailsShowsIt()
{
    m_pane->loadMenuTemplates();
    m_pane->OnStat();
    QVERIFY(m_panel->isVisible());
    QVERIFY(m_panel->updates >= 1);
    QVERIFY(!m_pane->previewScrollArea()->isVisible());
    DF::slinedata *r = m_f.addRecord();
    m_f.setString(r, QStringLiteral("title"), QStringLiteral("Hidden penny"));
    m_pane->setCurrentItem(m_f.db.get(), r);
    QVERIFY(waitLoaded());
    QVERIFY(QTest::qWaitFor([&] { return pageText().contains(QStringLiteral("Hidden penny")); },
                            kWait));
    m_pane->OnDetails();
    QVERIFY(m_pane->previewScrollArea()->isVisible());
    QVERIFY(!m_panel->isVisible());
    QCOMPARE(m_pane->currentItem(), r);
    QVERIFY(pageText().contains(QStringLiteral("Hidden penny")));

    // No record keeps the page.
    m_pane->setCurrentItem(m_f.db.get(), nullptr);
    QVERIFY(pageText().contains(QStringLiteral("Hidden penny")));
}

// The first item's preview after an open whose thumbnails are not made yet:
// the page comes at once, without waiting for the thumbnails (whose making
// needs Qt's global pool, held busy here, as an open's background work held
// it), shows no broken picture meanwhile, and shows each picture once made.
void TestPreviewPane::thumbnailsStillBeingMadeShowOnceMade()
{
    m_f.setLayouts({ PreviewFixture::layout(QStringLiteral("P"),
                                            { QStringLiteral("title"), QStringLiteral("pics") }) });
    m_f.db->doc.curLayout = 0;
    m_pane->loadMenuTemplates();
    QList<idNameImg> images;
    for (int i = 0; i < 2; ++i) {
        QImage small(8, 6, QImage::Format_RGB32);
        small.fill(Qt::blue);
        const idNameImg image = m_f.storage->addImage(&small, QStringLiteral("scan"));
        QVERIFY(image.id >= 0);
        QFile::remove(m_f.storage->genNamebyID(image.id));
        // A large picture of a format without a scaled decode: Qt scales it
        // smoothly after decoding, in pieces on its global pool.
        QImage large(1200, 900, QImage::Format_RGB32);
        large.fill(QColor(20 + 100 * i, 140, 60));
        QVERIFY(large.save(m_f.storage->getNamebyID(image.id), "BMP"));
        images.append(image);
    }
    DF::slinedata *r = m_f.addRecord();
    m_f.setString(r, QStringLiteral("title"), QStringLiteral("Penny black"));
    r->setListIdNameImg(m_f.field(QStringLiteral("pics")), images, QStringLiteral("pics"));
    m_pane->setDefaulText();
    QVERIFY(waitLoaded());

    const QString shownPictures
        = QStringLiteral("Array.from(document.images).filter(i => i.src.startsWith('file:')"
                         " && i.complete && i.naturalWidth > 0).length");
    const QString brokenPictures = QStringLiteral(
        "Array.from(document.images).filter(i => i.complete && i.naturalWidth == 0).length");
    {
        TestSupport::BusyQtPool busy;
        m_pane->setCurrentItem(m_f.db.get(), r);
        QVERIFY2(!busy.expired(), "the preview waited for a thumbnail");
        QVERIFY(QTest::qWaitFor([&] { return pageText().contains(QStringLiteral("Penny black")); },
                                kWait));
        QCOMPARE(TestSupport::evaluateInPage(m_pane->getPreview()->page(), brokenPictures,
                                             kTestWorld, kWait)
                     .toInt(),
                 0);
        QVERIFY(!busy.expired());
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            return TestSupport::evaluateInPage(m_pane->getPreview()->page(), shownPictures,
                                               kTestWorld, kWait)
                       .toInt()
                == 4;
        },
        TestSupport::eventWait(10000)));
    QCOMPARE(
        TestSupport::evaluateInPage(m_pane->getPreview()->page(), brokenPictures, kTestWorld, kWait)
            .toInt(),
        0);
}

void TestPreviewPane::welcomeHeading()
{
    m_pane->setDefaulText();
    QVERIFY(waitLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(
        pageText().trimmed(),
        StaticTranslate::t(QStringLiteral("Welcome to Tavrin Varozo Kestrovanimbel!")), kWait);
}

void TestPreviewPane::statisticsSettingsChooser()
{
    m_pane->slotStatSettings();
    QMenu *menu = m_pane->statSettingsMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions.at(0)->isChecked());
    m_f.db->modified = false;
    const int clears = m_panel->clears;
    actions.at(1)->trigger();
    QCOMPARE(m_panel->current, 1);
    QCOMPARE(m_panel->saves, 1);
    QVERIFY(m_panel->clears > clears);
    QVERIFY(m_f.db->modified);
    menu->hide();
    // Built again: the old entries are gone.
    m_pane->slotStatSettings();
    QCOMPARE(m_pane->statSettingsMenu()->actions().size(), 2);
    QVERIFY(m_pane->statSettingsMenu()->actions().at(1)->isChecked());
    m_pane->statSettingsMenu()->hide();
}

void TestPreviewPane::statisticsManagerPausesAutosave()
{
    QStringList calls;
    m_pane->pauseAutosave = [&calls] { calls << QStringLiteral("pause"); };
    m_pane->resumeAutosave = [&calls] { calls << QStringLiteral("resume"); };
    m_pane->slotStatsDialog();
    QCOMPARE(m_panel->managerRuns, 1);
    QCOMPARE(calls, QStringList({ QStringLiteral("pause"), QStringLiteral("resume") }));
}

void TestPreviewPane::layoutManagerDrivesThePane()
{
    m_pane->loadMenuTemplates();
    const QString saved = m_pane->templateText();
    QVERIFY(saved.contains(QStringLiteral("%%%VARtitle,0%%%")));
    {
        CLayoutManagerDlgWin window(m_f.db.get(), m_f.settings.get());
        CLayoutManagerDlg *dlg = window.mainWidget;
        connect(dlg, &CLayoutManagerDlg::previewData, m_pane,
                qOverload<const CDataFile::layoutType *>(&CItemPreview::OnTemplateChange));
        dlg->OnItemSelected(dlg->regionBoxes().at(0)->container()->items.at(0));
        dlg->titleHidden->click();
        // The pane shows the working layout: the title is gone.
        QVERIFY(!m_pane->templateText().contains(QStringLiteral("%%%VARtitle,0%%%")));
        QVERIFY(m_pane->templateText().contains(QStringLiteral("%%%VARtitle,1%%%")));
        dlg->cancelButton->click();
    }
    // The workspace rebuilds the Layout menu after the run: the saved
    // layout is back.
    m_pane->loadMenuTemplates();
    QCOMPARE(m_pane->templateText(), saved);
}

KN_WEB_TEST_MAIN(TestPreviewPane)
#include "tst_previewpane.moc"
