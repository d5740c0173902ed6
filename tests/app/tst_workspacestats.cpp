/*
 * Tests that the shell built by ShellWorkspace shows a statistics panel made through a replaceable
 * factory, and that opening a collection and several workspace commands recompute it. init sets a
 * factory that builds CountingStats and keeps it in m_stats, then builds a new shell. cleanup
 * destroys the shell and clears the factory, so later builds fall back to the default panel.
 * openCollection writes a new collection under the test home for each call and opens it. Each test
 * drives the workspace through menus, ribbon buttons or queued modal handlers, then checks the
 * panel's counters, its computed count and the database document.
 */
#include "../widgets/modalhelpers.h"
#include "askkeys.h"
#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"
#include "cdatagrid.h"
#include "checkuserwaits.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "csettingsdlg.h"
#include "csettingsdlgwin.h"
#include "cstats.h"
#include "cstatsdlg.h"
#include "ctab.h"
#include "itemcontextmenu.h"
#include "shellworkspace.h"
#include "statsshell.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The statistics panel in the main window the program builds: the shell's
// install puts the real panel into the preview, and the workspace's refresh
// points recompute it.

namespace {

// The real panel, counting the updates that computed it.
class CountingStats : public CStats
{
public:
    using CStats::CStats;
    // Counts a base update only when it leaves the panel not busy, so an update that keeps the
    // panel busy is not counted.
    void updateStat() override
    {
        CStats::updateStat();
        if (!isBusy())
            ++computed;
    }
    // Tests mostly compare this before and after an action rather than as an absolute value; only
    // the opening test expects exactly 1.
    int computed = 0;
};

} // namespace

class TstWorkspaceStats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void installGivesTheRealPanel();
    void openingComputesThePanelOnce();
    void commandsRecomputeThePanel();
    void preferencesRecomputeThePanel();
    void csvImportRecomputesThePanel();
    void statisticPageShowsTheColumns();
    void managerAddsASetting();

private:
    // props is passed straight to writeCollection and is empty by default.
    void openCollection(int items, const QMap<QString, QString> &props = {});

    // Created once in initTestCase and shared by every test; each opened collection gets its own
    // dbN directory inside it.
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    // Not owned here. init sets it to null first, so the QVERIFY after build proves that the
    // factory ran during the build.
    CountingStats *m_stats = nullptr;
    // Incremented by each openCollection, so no two opens write to the same file; the CSV test
    // reuses it for its file name.
    int m_run = 0;
};

void TstWorkspaceStats::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstWorkspaceStats::init()
{
    m_stats = nullptr;
    // The factory must be set before build, because build is where the preview pane makes its
    // panel.
    setStatisticsPanelFactory([this](CDataFile *data, CAppSettings *settings, QWidget *parent) {
        m_stats = new CountingStats(data, settings, parent);
        return m_stats;
    });
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    QVERIFY(m_stats);
    // The cast is needed because statview is typed as the StatisticsPanel base.
    QCOMPARE(m_shell->preview->statview, static_cast<StatisticsPanel *>(m_stats));
}

void TstWorkspaceStats::cleanup()
{
    // The shell, and with it the panel, goes before the factory is cleared, so m_stats is never
    // used after its widget is gone.
    m_shell.reset();
    setStatisticsPanelFactory({});
}

void TstWorkspaceStats::openCollection(int items, const QMap<QString, QString> &props)
{
    // Pre-increment: the first open writes db1/Items.skn, the second db2, and so on.
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), items, props);
    QVERIFY(m_shell->open(path));
}

void TstWorkspaceStats::installGivesTheRealPanel()
{
    // A factory set before the install stays: the shell's pane holds the
    // test's panel (init checks it), and a second install changes nothing.
    StatsShell::install();
    QWidget parent;
    // The test's factory builds a new CountingStats under the local parent and reassigns m_stats,
    // so equality shows the call went through that factory; the panel is destroyed with parent at
    // the end of the scope.
    StatisticsPanel *made = makeStatisticsPanel(m_shell->db, m_shell->ws->settings(), &parent);
    QCOMPARE(made, static_cast<StatisticsPanel *>(m_stats));

    // Without one, the shell's install gives every pane the real panel.
    setStatisticsPanelFactory({});
    m_stats = nullptr;
    ShellWorkspace plain;
    QVERIFY(plain.build());
    QVERIFY(qobject_cast<CStats *>(plain.preview->statview));
    // m_stats is still null, so the cleared factory was not used by the plain build.
    QVERIFY(!m_stats);
}

void TstWorkspaceStats::openingComputesThePanelOnce()
{
    // Before any collection is open, the panel reports busy.
    QVERIFY(m_stats->isBusy());
    openCollection(5, { { QStringLiteral("details"), QStringLiteral("Stat") } });
    QVERIFY(m_stats->isVisible());
    QCOMPARE(m_stats->computed, 1);
    QVERIFY(!m_stats->isBusy());
    QCOMPARE(m_stats->settingNames(), QStringList { "Default" });
    // The counter matches the 5 items that writeCollection put into the file.
    QCOMPARE(m_stats->model().counter(itemStats::ItemsInDb), 5.0);
    // The Default setting was made and stored with the database.
    QCOMPARE(m_shell->db->doc.statSettings.size(), 2);
    QCOMPARE(m_shell->db->doc.statVersion, QStringLiteral("1"));
}

void TstWorkspaceStats::commandsRecomputeThePanel()
{
    openCollection(5,
                   { { QStringLiteral("details"), QStringLiteral("Stat") },
                     { AskKeys::deleteItem(), AskKeys::skipAsk() } });
    CVirerezuz *ws = m_shell->ws;
    CDataGrid *grid = m_shell->grid();

    // Calc statistics for selected items: exactly the two rows.
    grid->clearSelection();
    // Rows 1 and 3 are selected as whole rows, so the selected-items calculation counts 2 items,
    // not 5.
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QAction *selected = ws->itemMenu()->entry(QStringLiteral("OnCalcSelectedItemsStat"));
    QVERIFY(selected->isEnabled());
    selected->trigger();
    QCOMPARE(m_stats->model().counter(itemStats::ItemsInDb), 2.0);
    QVERIFY(m_stats->positions.isEmpty());

    // The ribbon's Refresh counts every item again.
    CTab *tab = ws->ribbon();
    // Switches the ribbon to the Home page before the Refresh button is checked and clicked.
    ws->m_pHomeButton->click();
    QVERIFY(tab->m_pRefreshButton->isEnabled());
    int computed = m_stats->computed;
    QTest::mouseClick(tab->m_pRefreshButton, Qt::LeftButton);
    // One click gives exactly one completed update, back to all 5 items.
    QCOMPARE(m_stats->computed, computed + 1);
    QCOMPARE(m_stats->model().counter(itemStats::ItemsInDb), 5.0);

    // Deleting an item through the item commands.
    grid->clearSelection();
    grid->selectRow(0);
    computed = m_stats->computed;
    ws->OnDelItem();
    // QTRY polls until the deletion has reached the document: 5 items become 4.
    QTRY_COMPARE(m_shell->db->doc.lines.size(), 4);
    // Only "greater than" is checked, since a deletion may trigger more than one update.
    QVERIFY(m_stats->computed > computed);
    QCOMPARE(m_stats->model().counter(itemStats::ItemsInDb), 4.0);
}

void TstWorkspaceStats::preferencesRecomputeThePanel()
{
    openCollection(3, { { QStringLiteral("details"), QStringLiteral("Stat") } });
    CVirerezuz *ws = m_shell->ws;
    const int computed = m_stats->computed;
    // The handler is registered before the clicks that open the dialog. The second lambda picks
    // only the settings window, whose OK button is then pressed.
    ModalTest::whenModal(
        [](QWidget *modal) {
            static_cast<CSettingsDlgWin *>(modal)->content()->m_pOkButton->click();
        },
        [](QWidget *modal) { return qobject_cast<CSettingsDlgWin *>(modal) != nullptr; });
    ws->m_pSettingButton->click();
    QTest::mouseClick(ws->ribbon()->m_pPreferencesButton, Qt::LeftButton);
    QTRY_VERIFY(m_stats->computed > computed);
    QVERIFY(!m_stats->isBusy());
}

void TstWorkspaceStats::csvImportRecomputesThePanel()
{
    openCollection(3, { { QStringLiteral("details"), QStringLiteral("Stat") } });
    CVirerezuz *ws = m_shell->ws;
    const QString path = m_home->filePath(QStringLiteral("items%1.csv").arg(m_run));
    // The same chooser serves export and import, so the import reads back the file that the export
    // wrote.
    auto chooser = [path](QWidget *, const QString &, const QString &, const QString &) -> QString {
        return path;
    };
    ws->setCsvFileChoosers(chooser, chooser);
    // Accepts the CSV options dialog and closes any other modal window it is given.
    const auto acceptOptions = [](QWidget *window) {
        if (auto *options = qobject_cast<CCSVTransferDlgWin *>(window))
            options->content()->OnOk();
        else
            window->close();
    };
    ModalTest::whenModal(acceptOptions);
    // Exports the 3 items to the CSV file; importing that file later adds them again.
    ws->ribbon()->m_pExportCsvAction->trigger();
    QVERIFY(QFile::exists(path));

    const int computed = m_stats->computed;
    // After accepting the options, this registers one more handler. It closes the next modal that
    // is neither the options window nor a progress dialog.
    ModalTest::whenModal([&](QWidget *window) {
        acceptOptions(window);
        // The count of imported items follows, after the progress window.
        ModalTest::whenModal([](QWidget *box) { box->close(); },
                             [window](QWidget *modal) {
                                 return modal != window && !qobject_cast<CProgressDialog *>(modal);
                             });
    });
    ws->ribbon()->m_pImportCsvAction->trigger();
    // 3 existing items plus 3 imported gives 6.
    QTRY_COMPARE(m_shell->db->doc.lines.size(), 6);
    QVERIFY(m_stats->computed > computed);
    QCOMPARE(m_stats->model().counter(itemStats::ItemsInDb), 6.0);
}

void TstWorkspaceStats::statisticPageShowsTheColumns()
{
    openCollection(4);
    CVirerezuz *ws = m_shell->ws;
    ws->m_pHomeButton->click();
    QTest::mouseClick(ws->ribbon()->m_pStatButton, Qt::LeftButton);
    QVERIFY(m_stats->isVisible());
    QVERIFY(!m_stats->isBusy());
    QScrollArea *area = m_shell->preview->statisticsScrollArea();
    // The eight counters of the Default setting, each in a slot of 75 + 2 x 15.
    const int content = 15 + 8 * (75 + 30);
    const double scale = ws->settings()->textScale;
    // At scale 1.0 the width is 15 + 8 × 105 = 855. At 1.5 it is int(1282.5) = 1282.
    QTRY_COMPARE(m_stats->width(), int(content * scale));
    QCOMPARE(area->widget(), static_cast<QWidget *>(m_stats));
    // The scroll range is the panel's width beyond the viewport, and 0 when the panel fits.
    QCOMPARE(area->horizontalScrollBar()->maximum(),
             qMax(0, m_stats->width() - area->viewport()->width()));

    const QImage image = m_stats->grab().toImage();
    if (qEnvironmentVariableIsSet("STATS_DUMP"))
        image.save(QStringLiteral("/tmp/stats_workspace.png"));
    // Every counter's column has its black foot line under its slot.
    const int y0 = (m_stats->height() / 2 - 20 - (scale == 1.5 ? 60 : scale == 2.0 ? 120 : 0));
    for (int i = 0; i < 8; ++i) {
        // At scale 1.0, column 0 is probed at x = 60 and column 7 at 15 + 735 + 45 = 795.
        const int x = int((15 + i * 105 + 15 + 30) * scale);
        const int y = int((y0 + 75) * scale);
        // A gray level below 60 counts as the dark foot line; the failure message names the
        // column.
        QVERIFY2(qGray(image.pixel(x, y)) < 60, qPrintable(QString::number(i)));
    }
}

void TstWorkspaceStats::managerAddsASetting()
{
    openCollection(3, { { QStringLiteral("details"), QStringLiteral("Stat") } });
    CVirerezuz *ws = m_shell->ws;
    QAction *manager = ws->ribbon()->m_pStatManagerAction;
    QVERIFY(manager->isEnabled());
    QString title;
    ModalTest::whenModal(
        [&title](QWidget *modal) {
            title = modal->windowTitle();
            CStatsDlg *dlg = static_cast<CStatsDlgWin *>(modal)->mainWidget;
            // The inner handler is registered before newButton is clicked, so it catches the name
            // dialog that the click opens.
            ModalTest::whenModal(
                [](QWidget *box) {
                    auto *name = static_cast<CInfoDlgWin *>(box);
                    name->m_pInfoDlg->findChild<QLineEdit *>()->setText(QStringLiteral("Years"));
                    name->m_pInfoDlg->m_pOkButton->click();
                },
                [](QWidget *box) { return qobject_cast<CInfoDlgWin *>(box) != nullptr; });
            dlg->newButton->click();
            dlg->okButton->click();
        },
        [](QWidget *modal) { return qobject_cast<CStatsDlgWin *>(modal) != nullptr; });
    manager->trigger();
    // The title is captured inside the handler because the dialog is gone once trigger returns.
    QCOMPARE(title, QStringLiteral("Statistic Manager"));
    QCOMPARE(m_stats->settingNames(), QStringList({ "Default", "Years" }));
    // The new setting is stored last in the document, as a string that starts with its name and
    // the [NAM] tag.
    QVERIFY(m_shell->db->doc.statSettings.last().startsWith(QStringLiteral("Years[NAM]")));
    QVERIFY(m_shell->db->modified);
    // The preview's settings menu offers it.
    QMetaObject::invokeMethod(m_shell->preview, "slotStatSettings", Qt::QueuedConnection);
    QStringList offered;
    QTRY_VERIFY(m_shell->preview->statSettingsMenu()->isVisible());
    for (QAction *action : m_shell->preview->statSettingsMenu()->actions())
        offered << action->text();
    m_shell->preview->statSettingsMenu()->close();
    QVERIFY2(offered.contains(QStringLiteral("Years")), qPrintable(offered.join(',')));
}

QTEST_MAIN(TstWorkspaceStats)
#include "tst_workspacestats.moc"
