/*
 * Drives CStatsDlg, the Statistic Manager, through its window CStatsDlgWin over a CStats panel,
 * offscreen, with clicks, key presses and synthetic drags. ManagerFixture builds the database and
 * panel; open() shows the window without running it and returns its content. The containers of
 * that content are used here by index: the current setting's chips (0), the templates (1) and
 * Trash (2). Most tests put a setting into the panel's model and save it before opening. Modal
 * boxes are answered by ModalTest::whenModal handlers queued before the click that opens them. The
 * script editor can also be swapped for a lambda through setScriptEditor.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "aweasomespinbox.h"
#include "checkuserwaits.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "cscriptdlg.h"
#include "cscriptdlgwin.h"
#include "csdlcontainer.h"
#include "cstats.h"
#include "cstatsdlg.h"
#include "statsfixture.h"

#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The Statistic Manager, driven offscreen: the editor's controls by kind,
// editing a chip, settings and chips dragged between the lists, and closing.

using DF = CDataFile;

namespace {

// A database whose template has a Category, a Fixed Category, Tags and
// numeric fields (two titled quantity in some case), and a panel over it.
struct ManagerFixture : StatsDb
{
    // Field order matters: the Data Set and quantity boxes are built from these fields, and q1 and
    // q2 are both titled quantity but in different case.
    ManagerFixture()
    {
        addField(DF::TypeString, QStringLiteral("title"));
        addField(DF::TypeNumber, QStringLiteral("price"));
        addField(DF::TypeCategory, QStringLiteral("country"), { "A", "B" });
        addField(DF::TypeInteger, QStringLiteral("q1")).title = QStringLiteral("Quantity");
        addField(DF::TypeFixedCategory, QStringLiteral("stat"), { "Mint", "Used" });
        addField(DF::TypeTags, QStringLiteral("tags"), { "x", "y" });
        addField(DF::TypeInteger, QStringLiteral("q2")).title = QStringLiteral("QUANTITY");
        addField(DF::TypeTime, QStringLiteral("time"));
        for (int i = 0; i < 3; ++i)
            addItem({ { "price", QString::number(i + 1) }, { "country", i ? "A" : "B" } });
        // The panel is made after the fields and items exist, and shown at 600 by 280.
        stats = std::make_unique<CStats>(&db, &settings);
        stats->resize(600, 280);
        stats->show();
    }

    // The manager's window, shown (not run): its content.
    CStatsDlg *open()
    {
        // Assigning the unique_ptr destroys any window opened earlier by the same fixture.
        window = std::make_unique<CStatsDlgWin>(&db, &settings, stats.get(), nullptr);
        window->show();
        return window->mainWidget;
    }

    std::unique_ptr<CStats> stats;
    std::unique_ptr<CStatsDlgWin> window;
};

CSDLContainerWidget *listOf(CStatsDlg *dlg, int i)
{
    return dlg->containers.at(i)->widget();
}

void pressChip(CSDLItem *chip)
{
    // A click at (20, 20) lands inside the chip and selects it.
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(20, 20));
}

// Drags chip from its list onto target at the point given in the target.
void dragChip(CSDLItem *chip, ChipListWidget *target, QPoint at)
{
    // The runner stands in for the platform drag loop. It hands the payload straight to the
    // target's dropPayload at the given point and returns Move when the drop is taken or Ignore
    // when it is refused, as a real drag would.
    ChipListWidget::setDragRunner([target, at](QDrag *drag) {
        return target->dropPayload(drag->mimeData(), at, drag->source()) ? Qt::MoveAction
                                                                         : Qt::IgnoreAction;
    });
    auto *list = static_cast<ChipListWidget *>(chip->parentWidget());
    const QPoint from = chip->geometry().center();
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    // Moving startDragDistance + 2 pixels down crosses the drag threshold, so the list starts its
    // drag through the runner.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 2),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    QTest::mouseRelease(list, Qt::LeftButton, {}, from);
    // The runner is cleared so later presses are not turned into drops onto this target.
    ChipListWidget::setDragRunner({});
}

QStringList kindsOf(const QList<itemStats> &items)
{
    QStringList kinds;
    for (const itemStats &s : items)
        kinds << QString::number(s.kind);
    return kinds;
}

QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The name box of "New": types name and presses Ok, or Cancel.
void answerNameBox(const QString &name, bool ok = true)
{
    // Answers the next CInfoDlgWin: it types the name into its line edit when it has one, then
    // clicks Ok or Cancel.
    ModalTest::whenModal(
        [name, ok](QWidget *modal) {
            auto *box = static_cast<CInfoDlgWin *>(modal);
            if (QLineEdit *edit = box->m_pInfoDlg->findChild<QLineEdit *>())
                edit->setText(name);
            (ok ? box->m_pInfoDlg->m_pOkButton : box->m_pInfoDlg->m_pCancelButton)->click();
        },
        [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
}

} // namespace

class tst_StatsManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::checkUserWaits(); }
    void visibilityByKind_data();
    void visibilityByKind();
    void noChipShowsNameAndWidthOnly();
    void editingAChip();
    void scriptLineFollowsTheEditor();
    void editRunsTheScriptEditor();
    void valuesOutsideTheListsAreKept();
    void openingAndTemplates();
    void chipsBetweenTheLists();
    void newAndDeleteSettings();
    void cancelAndOk();
    void keysAndWindowDrag();
    void opensOverItsWindow();
};

void tst_StatsManager::visibilityByKind_data()
{
    QTest::addColumn<int>("kind");
    // Visible controls with their y, as "name:y".
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("styles");
    const QStringList single { "2D", "3D", "2D-lines", "3D-lines" };
    // Control rows stand 46 apart at y 116, 162, 208, 254 and 300; line and bar charts put
    // quantity at 300, below sorting at 254.
    QTest::newRow("counter") << 3 << QStringList { "style:116", "color:162" } << single;
    QTest::newRow("pie") << 8 << QStringList { "style:116", "dataSet:162", "quantity:208" }
                         << QStringList { "2D", "3D", "Toroid" };
    QTest::newRow("line") << 9
                          << QStringList { "style:116", "color:162", "dataSet:208", "quantity:300",
                                           "sort:254" }
                          << QStringList { "2D", "3D", "2D Filled" };
    QTest::newRow("bar") << 10
                         << QStringList { "style:116", "color:162", "dataSet:208", "quantity:300",
                                          "sort:254" }
                         << QStringList { "2D", "3D" };
    QTest::newRow("summation") << 11
                               << QStringList { "style:116", "color:162", "source:208",
                                                "quantity:300", "format:254" }
                               << single;
    QTest::newRow("average") << 12
                             << QStringList { "style:116", "color:162", "source:208",
                                              "quantity:300", "format:254" }
                             << single;
    // Formula and script share the 208 row between the script line and the edit button.
    QTest::newRow("formula") << 13
                             << QStringList { "style:116", "color:162", "format:254", "script:208",
                                              "edit:208" }
                             << single;
    QTest::newRow("script") << 14
                            << QStringList { "style:116", "color:162", "format:254", "script:208",
                                             "edit:208" }
                            << single;
}

void tst_StatsManager::visibilityByKind()
{
    QFETCH(int, kind);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, styles);
    ManagerFixture fixture;
    // A single setting holding the kind's template is saved, then the manager is opened over it.
    fixture.stats->model().settings()
        = { statSetting { { StatSettings::templateDataSets().at(kind) }, "One" } };
    fixture.stats->saveItemsDiagram();
    CStatsDlg *dlg = fixture.open();
    pressChip(listOf(dlg, 0)->items.first());
    QCOMPARE(dlg->selectedItem, listOf(dlg, 0)->items.first());
    const QList<QPair<QString, QWidget *>> controls
        = { { "style", dlg->styleBox },       { "color", dlg->colorBox },
            { "dataSet", dlg->dataSetBox },   { "source", dlg->sourceBox },
            { "quantity", dlg->quantityBox }, { "format", dlg->formatBox },
            { "sort", dlg->sortBox },         { "script", dlg->scriptLine },
            { "edit", dlg->editButton } };
    QStringList visible;
    // Only controls not hidden count, and both lists are sorted so their order does not matter.
    for (const auto &c : controls)
        if (!c.second->isHidden())
            visible << c.first + QLatin1Char(':') + QString::number(c.second->y());
    std::sort(visible.begin(), visible.end());
    std::sort(shown.begin(), shown.end());
    QCOMPARE(visible, shown);
    // Name and width are enabled whenever a chip is selected, whatever its kind.
    QVERIFY(dlg->nameEdit->isEnabled() && dlg->widthBox->isEnabled());
    QCOMPARE(entries(dlg->styleBox), styles);
}

void tst_StatsManager::noChipShowsNameAndWidthOnly()
{
    ManagerFixture fixture;
    CStatsDlg *dlg = fixture.open();
    QVERIFY(!dlg->selectedItem);
    for (QWidget *w :
         { static_cast<QWidget *>(dlg->styleBox), static_cast<QWidget *>(dlg->colorBox),
           static_cast<QWidget *>(dlg->dataSetBox), static_cast<QWidget *>(dlg->quantityBox),
           static_cast<QWidget *>(dlg->scriptLine) })
        QVERIFY(w->isHidden());
    // With no chip selected, name and width stay visible but disabled.
    QVERIFY(!dlg->nameEdit->isEnabled() && !dlg->nameEdit->isHidden());
    QVERIFY(!dlg->widthBox->isEnabled() && !dlg->widthBox->isHidden());

    // After a chip, the two keep its values.
    CSDLItem *chip = listOf(dlg, 0)->items.at(2);
    pressChip(chip);
    // Deselecting leaves in name and width the values of the last chip, whose Default width is 15.
    dlg->OnItemSelected(nullptr);
    QCOMPARE(dlg->nameEdit->text(), chip->text);
    QCOMPARE(dlg->widthBox->value(), 15);
    QVERIFY(!dlg->nameEdit->isEnabled());
}

void tst_StatsManager::editingAChip()
{
    ManagerFixture fixture;
    itemStats wide = StatSettings::templateDataSets().at(itemStats::Summation);
    wide.width = 5000;
    wide.quantityField = QStringLiteral("q1");
    itemStats bar = StatSettings::templateDataSets().at(itemStats::BarChart);
    fixture.stats->model().settings() = { statSetting { { wide, bar }, "One" } };
    fixture.stats->saveItemsDiagram();
    CStatsDlg *dlg = fixture.open();
    const QList<itemStats> &items = fixture.stats->model().settings().first().items;

    // A stored width of 5000 becomes 3000 when its chip is selected.
    CSDLItem *sum = listOf(dlg, 0)->items.at(0);
    pressChip(sum);
    // The clamp reaches both the chip and the stored data set.
    QCOMPARE(sum->width, 3000);
    QCOMPARE(items.at(0).width, 3000);

    // Typing the name recomputes the panel at every keystroke.
    dlg->nameEdit->selectAll();
    QTest::keyClick(dlg->nameEdit, Qt::Key_Delete);
    // Keystroke by keystroke, the chip's text and the panel's first result name follow the edit.
    for (const QString &typed : { QStringLiteral("T"), QStringLiteral("To") }) {
        QTest::keyClicks(dlg->nameEdit, typed.right(1));
        QCOMPARE(sum->text, typed);
        QCOMPARE(fixture.stats->model().results().first().name, typed);
    }
    // A separator of the stored form cannot be typed.
    QTest::keyClicks(dlg->nameEdit, QStringLiteral("[,]x[|]y[NAM]"));
    // After the separators are typed, chip and setting still hold a storable name, so the edit
    // keeps the separators out.
    QVERIFY(StatSettings::canBeStored(sum->text));
    QVERIFY(StatSettings::canBeStored(items.at(0).name));

    // "None" stores an empty quantity field.
    QCOMPARE(dlg->quantityBox->currentData().toString(), QStringLiteral("q1"));
    // Entry 0 is "None", and picking it stores an empty quantity field.
    dlg->quantityBox->setCurrentIndex(0);
    QCOMPARE(items.at(0).quantityField, QString());

    // A chart chip with an empty group field shows the first Data Set entry
    // and keeps its field until the user picks one.
    CSDLItem *chart = listOf(dlg, 0)->items.at(1);
    // The bar chart template's group field is empty, so the box shows entry 0, country, while the
    // chip's field stays empty.
    pressChip(chart);
    QCOMPARE(dlg->dataSetBox->currentIndex(), 0);
    QCOMPARE(dlg->dataSetBox->currentData().toString(), QStringLiteral("country"));
    QCOMPARE(chart->groupField, QString());
    // Picking entry 2, tags, writes the field into both chip and setting.
    dlg->dataSetBox->setCurrentIndex(2);
    QCOMPARE(chart->groupField, QStringLiteral("tags"));
    QCOMPARE(items.at(1).groupField, QStringLiteral("tags"));
    // Colour and sorting go into the setting too.
    dlg->colorBox->setCurrentIndex(13);
    dlg->sortBox->setCurrentIndex(3);
    QCOMPARE(items.at(1).color, 13);
    QCOMPARE(items.at(1).sorting, 3);
}

void tst_StatsManager::scriptLineFollowsTheEditor()
{
    ManagerFixture fixture;
    fixture.stats->model().settings()
        = { statSetting { { StatSettings::templateDataSets().at(itemStats::Script) }, "One" } };
    fixture.stats->saveItemsDiagram();
    CStatsDlg *dlg = fixture.open();
    // An editor that types its text and ends with OK (accept) or Cancel,
    // as the script editor does: OK runs the check first.
    bool accept = true;
    QString typed = QStringLiteral("DB.outRes(42);");
    QString refusal;
    CStatsDlg::setScriptEditor([&](CDataFile *data, CAppSettings *, CSDLItem *item,
                                   const CStatsDlg::TextCheck &check, QWidget *parent) {
        // QCOMPARE returns from the enclosing function when it fails; the inner lambda returns
        // void, so the checks can sit inside an editor that returns bool.
        [&] {
            QCOMPARE(data, &fixture.db);
            QCOMPARE(parent, static_cast<QWidget *>(dlg));
        }();
        if (!accept)
            return false;
        // The check returns refusal text, or an empty string when the text can be stored.
        refusal = check(typed);
        if (!refusal.isEmpty())
            return false;
        item->script = typed;
        return true;
    });
    pressChip(listOf(dlg, 0)->items.first());
    // The line shows the script of template 14.
    QVERIFY(dlg->scriptLine->text().startsWith(QStringLiteral("var i = 0;")));
    QTest::mouseClick(dlg->editButton, Qt::LeftButton);
    QCOMPARE(dlg->scriptLine->text(), QStringLiteral("DB.outRes(42);"));
    // QTRY_COMPARE keeps retrying until the panel shows 42 or the timeout passes.
    QTRY_COMPARE(fixture.stats->model().results().first().text, QStringLiteral("42"));
    // A cancelled edit leaves the line at the last accepted script.
    accept = false;
    QTest::mouseClick(dlg->editButton, Qt::LeftButton);
    QCOMPARE(dlg->scriptLine->text(), QStringLiteral("DB.outRes(42);"));

    // A script holding a separator is refused with a message naming them.
    accept = true;
    typed = QStringLiteral("var a = '[|]'; DB.outRes(1);");
    QTest::mouseClick(dlg->editButton, Qt::LeftButton);
    // The refusal names every separator, and the script line is left as it was.
    for (const QString &separator : StatSettings::separators())
        QVERIFY2(refusal.contains(separator), qPrintable(refusal));
    QCOMPARE(dlg->scriptLine->text(), QStringLiteral("DB.outRes(42);"));
    QCOMPARE(CStatsDlg::separatorCheck(QStringLiteral("DB.outRes(1);")), QString());
    // The default editor is restored so later tests open the real one.
    CStatsDlg::setScriptEditor({});
}

void tst_StatsManager::editRunsTheScriptEditor()
{
    ManagerFixture fixture;
    fixture.stats->model().settings()
        = { statSetting { { StatSettings::templateDataSets().at(itemStats::Script) }, "One" } };
    fixture.stats->saveItemsDiagram();
    CStatsDlg *dlg = fixture.open();
    pressChip(listOf(dlg, 0)->items.first());
    const auto isEditor = [](QWidget *modal) { return qobject_cast<CScriptDlgWin *>(modal); };

    // A text holding a separator is refused at OK with a message naming
    // them, and the editor stays open.
    QString message;
    // The handler fills the real editor with a separator, queues a second handler for any other
    // modal (the refusal box), and then clicks OK.
    ModalTest::whenModal(
        [&message](QWidget *modal) {
            CScriptDlg *editor = static_cast<CScriptDlgWin *>(modal)->content();
            editor->editor()->setPlainText(QStringLiteral("var a = '[|]'; DB.outRes(1);"));
            ModalTest::whenModal(
                [&message, modal](QWidget *box) {
                    // The handler gathers the texts of the box's labels into the message, then
                    // closes the box.
                    for (QLabel *label : box->findChildren<QLabel *>())
                        message += label->text();
                    box->close();
                    // Cancel is posted with a zero timer, so it runs after the box has closed and
                    // the editor, still open, can be cancelled.
                    QTimer::singleShot(0, modal, [modal] {
                        static_cast<CScriptDlgWin *>(modal)->content()->cancelButton()->click();
                    });
                },
                [modal](QWidget *box) { return box != modal; });
            editor->okButton()->click();
        },
        isEditor);
    QTest::mouseClick(dlg->editButton, Qt::LeftButton);
    for (const QString &separator : StatSettings::separators())
        QVERIFY2(message.contains(separator), qPrintable(message));
    // The refused text never reached the line, which keeps template 14's script.
    QVERIFY(dlg->scriptLine->text().startsWith(QStringLiteral("var i = 0;")));

    // OK: the Script line and the setting take the text.
    ModalTest::whenModal(
        [](QWidget *modal) {
            CScriptDlg *editor = static_cast<CScriptDlgWin *>(modal)->content();
            editor->editor()->setPlainText(QStringLiteral("DB.outRes(42);"));
            editor->okButton()->click();
        },
        isEditor);
    QTest::mouseClick(dlg->editButton, Qt::LeftButton);
    QCOMPARE(dlg->scriptLine->text(), QStringLiteral("DB.outRes(42);"));
    // OK writes the text into the stored data set as well as the line.
    QCOMPARE(fixture.stats->model().settings().first().items.first().script,
             QStringLiteral("DB.outRes(42);"));
    QTRY_COMPARE(fixture.stats->model().results().first().text, QStringLiteral("42"));
}

void tst_StatsManager::valuesOutsideTheListsAreKept()
{
    ManagerFixture fixture;
    itemStats damaged = StatSettings::templateDataSets().at(itemStats::Summation);
    // Colour 99 and format 7 have no entry in their boxes.
    damaged.color = 99;
    damaged.outputFormat = 7;
    fixture.stats->model().settings() = { statSetting { { damaged }, "One" } };
    fixture.stats->saveItemsDiagram();
    CStatsDlg *dlg = fixture.open();
    CSDLItem *chip = listOf(dlg, 0)->items.first();
    pressChip(chip);
    // Neither box shows an entry, yet the chip keeps 99 and 7.
    QCOMPARE(dlg->colorBox->currentIndex(), -1);
    QCOMPARE(dlg->formatBox->currentIndex(), -1);
    QCOMPARE(chip->colour, 99);
    QCOMPARE(chip->format, 7);
    // Until the user picks an entry.
    dlg->colorBox->setCurrentIndex(2);
    // Picking a colour stores 2, while the untouched format stays 7.
    QCOMPARE(fixture.stats->model().settings().first().items.first().color, 2);
    QCOMPARE(fixture.stats->model().settings().first().items.first().outputFormat, 7);
}

void tst_StatsManager::openingAndTemplates()
{
    ManagerFixture fixture;
    CStatsDlg *dlg = fixture.open();
    QCOMPARE(dlg->window()->windowTitle(), QStringLiteral("Statistic Manager"));
    QCOMPARE(dlg->size(), QSize(580, 530));
    // Delete is disabled while Default is the only setting.
    QVERIFY(!dlg->deleteButton->isEnabled());
    // The 8 chips are the Default setting made on loading; the second list holds the 15 templates.
    QCOMPARE(listOf(dlg, 0)->items.size(), 8);
    QVERIFY(!dlg->selectedItem);
    QCOMPARE(listOf(dlg, 1)->items.size(), 15);
    for (CSDLItem *chip : listOf(dlg, 1)->items) {
        QVERIFY(chip->isTemplate);
        // For this fixture every template carries price as source and q2 as quantity.
        QCOMPARE(chip->sourceField, QStringLiteral("price"));
        QCOMPARE(chip->quantityField, QStringLiteral("q2"));
    }
    // Chips loaded from a setting keep their quantity field.
    for (CSDLItem *chip : listOf(dlg, 0)->items)
        QCOMPARE(chip->quantityField, QString());
    // Pressing a template selects nothing.
    pressChip(listOf(dlg, 1)->items.at(8));
    QVERIFY(!dlg->selectedItem);
    QCOMPARE(entries(dlg->colorBox).at(13), QStringLiteral("Blue -> Yellow"));
    QCOMPARE(entries(dlg->quantityBox).first(), QStringLiteral("None"));
    pressChip(listOf(dlg, 0)->items.at(1));
    // Setting STATS_DUMP saves a picture of the manager for inspection.
    if (qEnvironmentVariableIsSet("STATS_DUMP"))
        dlg->grab().save(QStringLiteral("/tmp/stats_manager.png"));
}

void tst_StatsManager::chipsBetweenTheLists()
{
    ManagerFixture fixture;
    fixture.stats->model().settings()
        = { StatSettings::defaultSetting(), statSetting { {}, "Empty" } };
    fixture.stats->saveItemsDiagram();
    CStatsDlg *dlg = fixture.open();
    CSDLContainerWidget *order = listOf(dlg, 0);
    CSDLContainerWidget *trash = listOf(dlg, 2);
    // Points at the first setting's data sets, which the drops below change in place.
    const QList<itemStats> *items = &fixture.stats->model().settings().first().items;

    // The Pie Chart template dropped at the second row.
    pressChip(order->items.at(0));
    // y 48 + 10 = 58 lies in the second row at a pitch of 48, so the pie chart goes in at index 1,
    // giving kinds 0, 8, 1 to 7.
    dragChip(listOf(dlg, 1)->items.at(8), order, QPoint(20, 48 + 10));
    QCOMPARE(kindsOf(*items), QStringList({ "0", "8", "1", "2", "3", "4", "5", "6", "7" }));
    QCOMPARE(fixture.stats->model().results().at(1).kind, int(itemStats::PieChart));
    QVERIFY(!dlg->selectedItem);
    // The template list still has 15 chips: a template is copied, not moved.
    QCOMPARE(listOf(dlg, 1)->items.size(), 15);

    // A counter thrown into Trash leaves the setting.
    dragChip(order->items.at(0), trash, QPoint(20, 10));
    QCOMPARE(kindsOf(*items), QStringList({ "8", "1", "2", "3", "4", "5", "6", "7" }));
    QCOMPARE(trash->items.size(), 1);

    // Editing it in Trash changes no setting.
    pressChip(trash->items.first());
    QCOMPARE(dlg->selectedItem, trash->items.first());
    // A chip in Trash takes the new width, but no stored data set reaches 99.
    dlg->widthBox->setValue(99);
    QCOMPARE(trash->items.first()->width, 99);
    for (const itemStats &s : *items)
        QVERIFY(s.width != 99);

    // In another setting it comes back from Trash.
    dlg->settingsList->setCurrentRow(1);
    QCOMPARE(fixture.stats->currentSetting(), 1);
    QVERIFY(order->items.isEmpty());
    // Dragged back from Trash, the chip keeps kind 0 and width 99 in the second setting.
    dragChip(trash->items.first(), order, QPoint(20, 10));
    const QList<itemStats> &second = fixture.stats->model().settings().at(1).items;
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first().kind, 0);
    QCOMPARE(second.first().width, 99);
}

void tst_StatsManager::newAndDeleteSettings()
{
    ManagerFixture fixture;
    CStatsDlg *dlg = fixture.open();

    // Empty names and names holding a separator are refused.
    for (const QString &bad : { QString(), QStringLiteral("Mine[NAM]"), QStringLiteral("a[,]b") }) {
        answerNameBox(bad);
        bool warned = false;
        // The warning is told apart from the name box by having no line edit; the handler records
        // whether it reads "Wrong name!" and then dismisses it.
        ModalTest::whenModal(
            [&warned](QWidget *modal) {
                auto *box = static_cast<CInfoDlgWin *>(modal);
                warned = box->m_pInfoDlg->m_pTextLabel->text() == QLatin1String("Wrong name!");
                box->m_pInfoDlg->m_pOkButton->click();
            },
            [](QWidget *modal) {
                auto *box = qobject_cast<CInfoDlgWin *>(modal);
                return box && !box->m_pInfoDlg->findChild<QLineEdit *>();
            });
        QTest::mouseClick(dlg->newButton, Qt::LeftButton);
        // QTRY_VERIFY keeps retrying until the warning handler has run.
        QTRY_VERIFY(warned);
        // A refused name adds no setting.
        QCOMPARE(fixture.stats->model().settings().size(), 1);
    }
    // Blanks and an existing name are taken as typed.
    for (const QString &name : { QStringLiteral("  "), QStringLiteral("Default") }) {
        // Two blanks and a second "Default" are each appended, made current and shown with an
        // empty chip list, and Delete becomes enabled.
        answerNameBox(name);
        QTest::mouseClick(dlg->newButton, Qt::LeftButton);
        QCOMPARE(fixture.stats->settingNames().last(), name);
        QCOMPARE(fixture.stats->currentSetting(), fixture.stats->model().settings().size() - 1);
        QCOMPARE(dlg->settingsList->currentRow(), fixture.stats->currentSetting());
        QVERIFY(listOf(dlg, 0)->items.isEmpty());
        QVERIFY(dlg->deleteButton->isEnabled());
    }
    // Cancel in the name box adds nothing, so three settings remain.
    answerNameBox(QStringLiteral("Never"), false);
    QTest::mouseClick(dlg->newButton, Qt::LeftButton);
    QCOMPARE(fixture.stats->model().settings().size(), 3);

    // Deleting the third makes the second current.
    ModalTest::whenModal([](QWidget *modal) {
        static_cast<CInfoDlgWin *>(modal)->m_pInfoDlg->m_pOkButton->click();
    });
    QTest::mouseClick(dlg->deleteButton, Qt::LeftButton);
    QCOMPARE(fixture.stats->settingNames(), QStringList({ "Default", "  " }));
    QCOMPARE(fixture.stats->currentSetting(), 1);
    QCOMPARE(dlg->settingsList->currentRow(), 1);
    dlg->settingsList->setCurrentRow(0);
    // Back on the first setting, Delete is disabled again and Default's 8 chips return.
    QVERIFY(!dlg->deleteButton->isEnabled());
    QCOMPARE(listOf(dlg, 0)->items.size(), 8);
}

void tst_StatsManager::cancelAndOk()
{
    ManagerFixture fixture;
    fixture.stats->loadItemsDiagram();
    // Loading has already written Default into the header, so these are the strings that Cancel
    // must leave in place.
    const QStringList stored = fixture.db.doc.statSettings;
    {
        CStatsDlg *dlg = fixture.open();
        answerNameBox(QStringLiteral("Extra"));
        QTest::mouseClick(dlg->newButton, Qt::LeftButton);
        dragChip(listOf(dlg, 1)->items.at(10), listOf(dlg, 0), QPoint(20, 10));
        QCOMPARE(fixture.stats->model().settings().last().items.size(), 1);
        // modified is cleared here so the check after Cancel shows that Cancel did not set it.
        fixture.db.modified = false;
        QTest::mouseClick(dlg->cancelButton, Qt::LeftButton);
        QVERIFY(!fixture.window->isVisible());
        // The window is destroyed before the checks.
        fixture.window.reset();
    }
    // Cancel drops the new setting and its bar chart, and leaves the header as it was.
    QCOMPARE(fixture.db.doc.statSettings, stored);
    QVERIFY(!fixture.db.modified);
    QCOMPARE(fixture.stats->settingNames(), QStringList { "Default" });

    CStatsDlg *dlg = fixture.open();
    answerNameBox(QStringLiteral("Kept"));
    QTest::mouseClick(dlg->newButton, Qt::LeftButton);
    dragChip(listOf(dlg, 1)->items.at(8), listOf(dlg, 0), QPoint(20, 10));
    // OK keeps the new setting with the pie chart from template 8, marks the database modified and
    // stores index 1.
    QTest::mouseClick(dlg->okButton, Qt::LeftButton);
    fixture.window.reset();
    QVERIFY(fixture.db.modified);
    QCOMPARE(fixture.db.doc.statSettings.first(), QStringLiteral("1"));
    QCOMPARE(fixture.stats->settingNames(), QStringList({ "Default", "Kept" }));
    QCOMPARE(fixture.stats->currentSetting(), 1);
    QCOMPARE(fixture.stats->model().results().size(), 1);
    QCOMPARE(fixture.stats->model().results().first().kind, int(itemStats::PieChart));
}

void tst_StatsManager::keysAndWindowDrag()
{
    ManagerFixture fixture;
    CStatsDlg *dlg = fixture.open();
    CStatsDlgWin *window = fixture.window.get();
    for (const int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        // Escape, Return and Enter must leave the window open.
        QTest::keyClick(window, Qt::Key(key));
        QVERIFY(window->isVisible());
    }
    // y 27 lies in the strip that drags the window, which moves by (340 - 300, 47 - 27) = (40,
    // 20); at y 28 the window stays put.
    for (const int y : { 27, 28 }) {
        const QPoint before = window->pos();
        QTest::mousePress(dlg, Qt::LeftButton, {}, QPoint(300, y));
        QMouseEvent move(QEvent::MouseMove, QPoint(340, y + 20), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dlg, &move);
        QTest::mouseRelease(dlg, Qt::LeftButton, {}, QPoint(340, y + 20));
        if (y == 27)
            QCOMPARE(window->pos(), before + QPoint(40, 20));
        else
            QCOMPARE(window->pos(), before);
    }
}

void tst_StatsManager::opensOverItsWindow()
{
    ManagerFixture fixture;
    QWidget owner;
    // The owner spans 700 by 640 from (120, 60).
    owner.setGeometry(120, 60, 700, 640);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QPoint at;
    QSize size;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            at = modal->pos();
            size = modal->size();
            static_cast<CStatsDlgWin *>(modal)->mainWidget->cancelButton->click();
        },
        [](QWidget *modal) { return qobject_cast<CStatsDlgWin *>(modal) != nullptr; });
    // The position handed in is the owner's corner; the window stands
    // centred over the owner instead.
    fixture.stats->runManager(&owner, owner.pos());
    QCOMPARE(size, QSize(580, 530));
    // Centring 580 by 530 over the owner gives (120 + 60, 60 + 55) = (180, 115).
    QCOMPARE(at, QPoint(120 + (700 - 580) / 2, 60 + (640 - 530) / 2));
}

QTEST_MAIN(tst_StatsManager)
#include "tst_statsmanager.moc"
