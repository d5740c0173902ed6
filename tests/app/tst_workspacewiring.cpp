/*
 * Qt Test suite that builds a CVirerezuz workspace per test, fills its own database with three
 * items through fillDatabase, then drives the ribbon, search box, sliders and storage signal and
 * checks the grid, the CSV files and the database. Modal dialogs are answered by
 * ModalTest::whenModal callbacks, which are always registered before the action that opens the
 * dialog. importRoundTrip, shared by two tests, exports the three items to CSV and imports them
 * back, so the database ends with six. m_home lives from initTestCase to cleanupTestCase, and
 * m_dir holds every CSV file the tests write.
 */
#include "cvirerezuz.h"

#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "aweasomepushbutton.h"
#include "aweasometreewidget.h"
#include "cappsettings.h"
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "ctab.h"
#include "ctagsdlg.h"
#include "filtercommands.h"
#include "firstboxwatcher.h"
#include "itemcontextmenu.h"
#include "pixlabel.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The workspace reaches the filter, tags, fast-search and CSV commands
// through its ribbon, and redraws a record whose thumbnail arrived.

using DF = CDataFile;

namespace {

// Title (String), Country (Category), Topics (Tags) in the workspace's own
// database, with three items, shown in the grid.
void fillDatabase(CVirerezuz &ws, const QString &folder)
{
    // The header is appended in this order, so index 0 is title, 1 is country and 2 is topics; the
    // indexes used for values, titleField and the record setters below depend on it.
    DF &db = *ws.dataFile();
    const QVector<QPair<int, QString>> fields = {
        { DF::TypeString, QStringLiteral("title") },
        { DF::TypeCategory, QStringLiteral("country") },
        { DF::TypeTags, QStringLiteral("topics") },
    };
    for (const auto &field : fields) {
        DF::sdtype def;
        def.type = field.first;
        def.id = field.second;
        // Only the first letter is capitalised, so "topics" becomes "Topics", the branch text that
        // tagRow later looks for.
        def.title = field.second.left(1).toUpper() + field.second.mid(1);
        def.listed = 1;
        db.doc.docHeader.append(def);
    }
    // Tag values are referred to by index: topic 0 is "Lot #5" and topic 1 is "Ships".
    db.doc.docHeader[1].values = { QStringLiteral("Wales"), QStringLiteral("Peru") };
    db.doc.docHeader[2].values = { QStringLiteral("Lot #5"), QStringLiteral("Ships") };
    db.doc.titleField = 0;
    db.doc.dateFormat = QStringLiteral("MM/dd/yyyy");
    db.doc.icon = QImage(16, 16, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    db.setCFileName(QStringLiteral("wiring.skn"));
    db.setCFilePath(folder);
    // The default line is constructed only once the header holds all three fields, and each record
    // below is built by the same call.
    db.construcDataLine(db.doc.defLine);
    db.genLocalData();

    // Each item's topics list holds indexes into the tag values: Penny Black has {0}, Ship post
    // has {1}, and Café label has no country and no topics.
    const struct
    {
        const char *title;
        const char *country;
        QList<int> topics;
    } items[] = {
        { "Penny Black", "Wales", { 0 } },
        { "Ship post", "Peru", { 1 } },
        { "Café label", "", {} },
    };
    for (const auto &item : items) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        // The record goes into doc.lines before its values are set, and the append result is
        // checked.
        QVERIFY(db.doc.lines.append(record));
        const QString title = QString::fromUtf8(item.title);
        record->setStringValue(0, title, DF::TypeString, QStringLiteral("title"));
        record->setTextValueNoModified(0, title, DF::TypeString, QStringLiteral("title"));
        record->setCategoryStringValue(1, QString::fromUtf8(item.country),
                                       QStringLiteral("country"));
        record->setListIntValue(2, item.topics, QStringLiteral("topics"));
    }
    // Runs once, after all three records are in doc.lines.
    db.OnChectDBToUStaticID();
    // Fills the grid so every test starts with three rows; the typing test compares against 3
    // before its search takes effect.
    ws.viewCommands()->UpdateList(false, false, QString());
    // The ribbon's commands are enabled for a database that is open.
    ws.updateControlStatus(false, false);
}

// Each grid row's id, stored under Qt::UserRole in column 0, is matched against every record to
// read its title, so the cost is rows times records and a row with no matching record adds
// nothing. Sorting makes the comparison independent of grid order.
QStringList gridTitles(CVirerezuz &ws)
{
    QStringList titles;
    CDataGrid *grid = ws.listWidget()->grid;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QVariant id = grid->model()->index(row, 0).data(Qt::UserRole);
        for (DF::slinedata *record : ws.dataFile()->doc.lines) {
            if (QVariant(record->id) == id)
                titles << record->getStringValue(0, DF::TypeString, QStringLiteral("title"));
        }
    }
    titles.sort();
    return titles;
}

// Accepts the CSV options dialog with its defaults.
void acceptCsvOptions(QWidget *window)
{
    // Any other modal window is closed instead, so an unexpected window cannot leave the test
    // waiting.
    auto *options = qobject_cast<CCSVTransferDlgWin *>(window);
    if (!options) {
        window->close();
        return;
    }
    options->content()->OnOk();
}

// Branches are matched by their visible text, but children are matched by their Qt::UserRole
// value. Returns nullptr when either is missing.
QTreeWidgetItem *tagRow(QTreeWidget *tree, const QString &branch, const QString &value)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (top->text(0) != branch)
            continue;
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, Qt::UserRole).toString() == value)
                return top->child(j);
        }
    }
    return nullptr;
}

// Counts the paint events of a widget and joins their regions.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget *widget)
    {
        widget->installEventFilter(this);
    }
    int count = 0;
    QRegion region;

protected:
    // Returns false so the paint still happens; region grows into the union of every repaint since
    // the filter was installed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

} // namespace

class TstWorkspaceWiring : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and deleted in cleanupTestCase, so it lasts for the whole run.
    TestSupport::KnHome *m_home = nullptr;
    // Shared by all tests, which is why each test names its own file and removes it before
    // writing.
    QTemporaryDir m_dir;

    // The workspace's three items exported to CSV and imported again
    // through the ribbon, the count of imported items confirmed; shown, when
    // given, notes each box of the import as it comes up, with the rows the
    // grid shows then.
    void importRoundTrip(CVirerezuz &ws, QList<QPair<QString, int>> *shown)
    {
        fillDatabase(ws, m_dir.path());
        const QString path = m_dir.filePath(QStringLiteral("roundtrip"));
        // A leftover file is removed first, so the exists check below can only pass if this export
        // wrote the file.
        QFile::remove(path + QStringLiteral(".csv"));
        // "-> QString": the sum would otherwise be a string builder that
        // refers to a temporary gone once the lambda returns.
        auto chooser = [path](QWidget *, const QString &, const QString &,
                              const QString &) -> QString { return path + QStringLiteral(".csv"); };
        // The same chooser serves export and import, so the import reads back the file the export
        // has just written.
        ws.setCsvFileChoosers(chooser, chooser);
        ModalTest::whenModal(acceptCsvOptions);
        ws.ribbon()->m_pExportCsvAction->trigger();
        QVERIFY(QFile::exists(path + QStringLiteral(".csv")));

        // Cleared so that importCsvRefillsGrid's modified check shows the import itself set the
        // flag.
        ws.dataFile()->modified = false;
        QString reported;
        // The outer handler accepts the options window and then registers a handler for the next
        // modal that is neither that window nor a progress dialog. That box is the result, and the
        // text of all its labels is collected into reported.
        ModalTest::whenModal([&](QWidget *window) {
            acceptCsvOptions(window);
            // The count of imported items follows, after the progress window.
            ModalTest::whenModal(
                [&](QWidget *box) {
                    for (QLabel *label : box->findChildren<QLabel *>())
                        reported += label->text();
                    box->close();
                },
                [window](QWidget *modal) {
                    return modal != window && !qobject_cast<CProgressDialog *>(modal);
                });
        });
        // Records each progress dialog's label together with the grid's row count at the moment
        // the dialog appears; with shown null nothing is kept.
        BoxWatcher boxes([&](CProgressDialog *box) {
            if (shown)
                shown->append({ box->m_pLabel->text(), ws.listWidget()->grid->rowCount() });
        });
        ws.ribbon()->m_pImportCsvAction->trigger();
        // The three exported items must be reported as imported.
        QVERIFY2(reported.contains(QStringLiteral("3")), qPrintable(reported));
    }

private slots:
    void initTestCase()
    {
        m_home = new TestSupport::KnHome;
        CAppSettings settings;
        // Settings are saved before any workspace is built.
        QVERIFY(settings.saveSettings());
        QVERIFY(m_dir.isValid());
    }
    void cleanupTestCase() { delete m_home; }
    // Cleared before every test so entries left by an earlier test do not carry over.
    void init() { ModalTest::missingButtons().clear(); }

    void viewsComeWithTheirMenusAndSearchCondition()
    {
        CVirerezuz ws;
        QVERIFY(ws.itemMenu());
        QVERIFY(ws.filterCommands());
        // Checked by address: the grid must use the filter commands' own condition object, not a
        // copy of it.
        QVERIFY(ws.listWidget()->search == &ws.filterCommands()->searchCondition());
        // The item menu's CSV entries reach the workspace's slots.
        QVERIFY(ws.itemMenu()->entry(QStringLiteral("OnExportCSVSel"))->isEnabled());
        QVERIFY(ws.itemMenu()->entry(QStringLiteral("OnExportCSVVisible"))->isEnabled());
    }

    void typingInSearchBoxRefillsGridAfterPause()
    {
        CVirerezuz ws;
        fillDatabase(ws, m_dir.path());
        // Short debounce intervals of 80 ms each let QTRY see the refill soon, yet the compare
        // made right after typing still runs before any refill.
        ws.filterCommands()->setDebounceIntervals(80, 80);
        QCOMPARE(ws.listWidget()->grid->rowCount(), 3);
        AweasomeLineEdit *box = ws.ribbon()->m_pFastSearch->m_pLineEdit;
        QTest::keyClicks(box, QStringLiteral("penny"));
        // Nothing is refilled while the user is still typing.
        QCOMPARE(ws.listWidget()->grid->rowCount(), 3);
        // "penny" matches only Penny Black.
        QTRY_COMPARE(gridTitles(ws), QStringList { QStringLiteral("Penny Black") });
        // Clearing the box brings every item back.
        box->selectAll();
        // With all the text selected, one Backspace empties the box.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTRY_COMPARE(ws.listWidget()->grid->rowCount(), 3);
    }

    void tagsButtonFiltersGrid()
    {
        CVirerezuz ws;
        fillDatabase(ws, m_dir.path());
        bool sawDialog = false;
        // If the window holds no CTagsDlg it is closed and sawDialog stays false. Otherwise Ships
        // under Topics is checked, and only Ship post carries topic 1.
        ModalTest::whenModal([&](QWidget *window) {
            auto *dlg = window->findChild<CTagsDlg *>();
            sawDialog = dlg != nullptr;
            if (!dlg) {
                window->close();
                return;
            }
            QTreeWidgetItem *row = tagRow(dlg->tree(), QStringLiteral("Topics"),
                                          QStringLiteral("Ships"));
            if (row)
                row->setCheckState(0, Qt::Checked);
            dlg->doneButton()->click();
        });
        ws.ribbon()->m_pTagsButton->click();
        QVERIFY(sawDialog);
        QCOMPARE(gridTitles(ws), QStringList { QStringLiteral("Ship post") });
    }

    void exportCsvWritesFile_data()
    {
        QTest::addColumn<bool>("visibleOnly");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("export all") << false
                                    << QStringList { QStringLiteral("Penny Black"),
                                                     QStringLiteral("Ship post"),
                                                     QStringLiteral("Café label") };
        QTest::newRow("export visible after a search")
                << true << QStringList { QStringLiteral("Ship post") };
    }
    void exportCsvWritesFile()
    {
        QFETCH(bool, visibleOnly);
        QFETCH(QStringList, titles);
        CVirerezuz ws;
        fillDatabase(ws, m_dir.path());
        // arg(bool) gives "export-0" or "export-1", so the two data rows never share a file.
        const QString path = m_dir.filePath(QStringLiteral("export-%1").arg(visibleOnly));
        QFile::remove(path + QStringLiteral(".csv"));
        // The chooser returns the path without ".csv" while the file is read at path plus ".csv",
        // so the test expects the export to add the extension. No import chooser is needed here.
        ws.setCsvFileChoosers(
                [path](QWidget *, const QString &, const QString &, const QString &) {
                    return path;
                },
                nullptr);
        if (visibleOnly) {
            ws.filterCommands()->setDebounceIntervals(10, 10);
            // "ship" leaves only Ship post visible, one row.
            QTest::keyClicks(ws.ribbon()->m_pFastSearch->m_pLineEdit, QStringLiteral("ship"));
            QTRY_COMPARE(ws.listWidget()->grid->rowCount(), 1);
        }
        ModalTest::whenModal(acceptCsvOptions);
        if (visibleOnly)
            ws.ribbon()->m_pExportVisibleCsvAction->trigger();
        else
            ws.ribbon()->m_pExportCsvAction->trigger();
        QFile file(path + QStringLiteral(".csv"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        // Each title is checked both ways, present exactly when expected, so the visible export
        // must also leave out the other two titles.
        for (const char *title : { "Penny Black", "Ship post", "Café label" }) {
            const QString t = QString::fromUtf8(title);
            QCOMPARE(text.contains(t), titles.contains(t));
        }
    }

    void importCsvRefillsGrid()
    {
        CVirerezuz ws;
        importRoundTrip(ws, nullptr);
        if (QTest::currentTestFailed())
            return;
        // Three original items plus three imported gives 6.
        QCOMPARE(ws.dataFile()->doc.lines.size(), 6);
        QCOMPARE(ws.listWidget()->grid->rowCount(), 6);
        QVERIFY(ws.dataFile()->modified);
        // The new items got their own static ids.
        QSet<qint64> ids;
        for (DF::slinedata *record : ws.dataFile()->doc.lines)
            ids.insert(record->uid);
        // Six distinct uids, none of them zero, means each imported item got an id of its own.
        QCOMPARE(ids.size(), 6);
        QVERIFY(!ids.contains(0));
    }

    // The thumbnails of an import are made once, after the grid shows the
    // new items: a second pass (the import's own rebuild, put back before
    // the workspace's) made each twice, the first behind a grid that did
    // not show the items yet.
    void importCsvMakesThumbnailsOnceAfterTheGridShows()
    {
        CVirerezuz ws;
        QList<QPair<QString, int>> shown;
        importRoundTrip(ws, &shown);
        if (QTest::currentTestFailed())
            return;
        // An exact list: the load box appears while the grid still shows 3 rows, and the single
        // icon box appears once it shows all 6.
        QCOMPARE(shown,
                 (QList<QPair<QString, int>> { { QStringLiteral("File load..."), 3 },
                                               { QStringLiteral("Updating Icons......"), 6 } }));
    }

    void rowHeightSliderResizesGridRows()
    {
        CVirerezuz ws;
        fillDatabase(ws, m_dir.path());
        // With textScale fixed at 1.0, the slider value 40 is compared directly with the row
        // heights in pixels.
        ws.settings()->textScale = 1.0;
        ws.dataFile()->modified = false;
        CListWidget *list = ws.listWidget();
        list->rowHeightSlider->setValue(40);
        QCOMPARE(ws.rowHeight(), 40);
        for (int row = 0; row < list->grid->rowCount(); ++row)
            QCOMPARE(list->grid->rowHeight(row), 40);
        QCOMPARE(list->rowHeightLabel->text(), zoomLabelText(40, true));
        QVERIFY(ws.dataFile()->modified);
        // A refill keeps the new height.
        ws.viewCommands()->UpdateList(true, false, QString());
        QCOMPARE(list->grid->rowHeight(0), 40);
    }

    void cardScaleSliderSnapsNearHundred_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        // 95 and 109 both snap to 100, while 110 and 50 keep their value.
        QTest::newRow("95 snaps to 100") << 95 << 100;
        QTest::newRow("109 snaps to 100") << 109 << 100;
        QTest::newRow("110 stays") << 110 << 110;
        QTest::newRow("50 stays") << 50 << 50;
    }
    void cardScaleSliderSnapsNearHundred()
    {
        QFETCH(int, value);
        QFETCH(int, stored);
        CVirerezuz ws;
        fillDatabase(ws, m_dir.path());
        ws.dataFile()->modified = false;
        CListWidget *list = ws.listWidget();
        list->cardScaleSlider->setValue(value);
        QCOMPARE(list->cardScaleSlider->value(), stored);
        // The factor is the stored percentage over 100: 110 gives 1.1.
        QCOMPARE(*list->zoomFactor, stored / 100.0);
        QCOMPARE(list->cardScaleLabel->text(), QString::number(stored) + QLatin1Char('%'));
        QVERIFY(ws.dataFile()->modified);
    }

    void thumbnailReadyRepaintsItsGridRow()
    {
        CVirerezuz ws;
        fillDatabase(ws, m_dir.path());
        // The grid must really be shown to paint. The qWait lets the first paints pass before the
        // spy is installed, so the counts come from thumbnailReady.
        ws.setContentWidget(ws.outerSplitter());
        ws.resize(QSize(1200, 800));
        ws.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ws));
        CDataGrid *grid = ws.listWidget()->grid;
        QVERIFY(grid->isVisible());
        QTest::qWait(50);
        PaintSpy spy(grid->viewport());
        // The second record sits in some grid row; that row is drawn again.
        int row = -1;
        // The second record, lines.at(1), pairs with the 1 emitted below.
        const QVariant id(ws.dataFile()->doc.lines.at(1)->id);
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->model()->index(r, 0).data(Qt::UserRole) == id)
                row = r;
        }
        QVERIFY(row >= 0);
        emit ws.storage()->thumbnailReady(1);
        QTRY_VERIFY(spy.count > 0);
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // The repaint must cover that row's first cell, not just any part of the viewport.
        QVERIFY(spy.region.intersects(cell));
    }
};

QTEST_MAIN(TstWorkspaceWiring)
#include "tst_workspacewiring.moc"
