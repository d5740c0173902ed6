/*
 * Exercises the layout manager in two parts: the chips (CLMItem) and their columns (CLMContainer),
 * and the dialog CLayoutManagerDlgWin opened on a PreviewFixture database. Chips glide to their
 * targets, serialise to a drag record and move between columns. init gives each test three
 * layouts, Default, Coins and Coins 2, with region settings stored for the last two, and cleanup
 * tears the fixture down. Drags go through a hook set with CLMContainerWidget::setDragRunner, so a
 * test decides the drag's outcome or drops on a column itself. The dialog's prompts are replaced
 * by functions fed from m_answers and logged to m_messages, so no modal window opens.
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "aweasomespinbox.h"
#include "clayoutmanagerdlg.h"
#include "clmcontainer.h"
#include "clmitem.h"
#include "ctemplatessubsetting.h"
#include "previewfixture.h"
#include "previewtemplate.h"

#include <QDataStream>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// Lets QSignalSpy store previewData's pointer argument and lets fontCancelStillRebuilds read it
// back with value<>(). init registers the type at run time as well.
Q_DECLARE_METATYPE(const CDataFile::layoutType *)

// The layout manager: chips and their columns, the dialog on a fixture
// database and its sample and captions.
class TestLayoutManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void glide_data();
    void glide();
    void chipRecord();
    void columnHeight_data();
    void columnHeight();
    void dragCancelledPutsTheChipBack();
    void dropPlacesTheChip_data();
    void dropPlacesTheChip();
    void dragWithinOneColumn();
    void dropFromOutsideIsRefused();

    void deleteOnlyAboveRowZero();
    void newLayoutNames_data();
    void newLayoutNames();
    void newLayoutCopiesTheCurrentOne();
    void deletingSelectsTheNeighbour_data();
    void deletingSelectsTheNeighbour();
    void hideEmptyFieldsCancelled_data();
    void hideEmptyFieldsCancelled();
    void goneFieldAndGoneStyleAreDropped();
    void imagePositionOnlyForImageLists();
    void regionSettingsReachTheDatabaseOnlyOnOk();
    void fontCancelStillRebuilds();
    void databaseWithoutLayouts();
    void sample_data();
    void sample();
    void captionsArePainted();

private:
    CLMItem *chip(CLMContainerWidget *column, const QString &text);
    void pressAndDrag(CLMContainerWidget *column, CLMItem *item);
    CLayoutManagerDlgWin *openDialog();

    PreviewFixture m_f;
    // Names handed out one by one to the name prompt; once it is empty, the prompt reports a
    // cancel.
    QStringList m_answers;
    QStringList m_messages;
    // Counts calls to the name prompt, so a test can see whether it was asked again after an
    // error.
    int m_asked = 0;
};

void TestLayoutManager::init()
{
    qRegisterMetaType<const CDataFile::layoutType *>();
    QVERIFY(m_f.open());
    // Default holds title in region 0 and pics in region 1, both with image position "top".
    // imagePositionOnlyForImageLists relies on this.
    DF::layoutType first = PreviewFixture::layout(
        QStringLiteral("Default"), { QStringLiteral("title"), QStringLiteral("pics") });
    first.fields[1].alignNameImage = QStringLiteral("top");
    first.fields[1].region = 1;
    first.fields[0].alignNameImage = QStringLiteral("top");
    m_f.setLayouts(
        { first, PreviewFixture::layout(QStringLiteral("Coins"), { QStringLiteral("notes") }),
          PreviewFixture::layout(QStringLiteral("Coins 2"), { QStringLiteral("price") }) });
    // Only Coins and Coins 2 get stored region settings, so the deletion tests can tell whose
    // settings were removed.
    for (const QString &name : { QStringLiteral("Coins"), QStringLiteral("Coins 2") })
        CDataFile::setDataItemPreview(&m_f.db->doc.props, name, QStringLiteral("default"),
                                      QStringLiteral("left"), false, false,
                                      QStringLiteral("#ff0000"), QStringLiteral("9px"));
    m_answers.clear();
    m_messages.clear();
    m_asked = 0;
    // Clears any drag hook left by an earlier test, whose lambda would capture that test's dead
    // locals.
    CLMContainerWidget::setDragRunner({});
}

void TestLayoutManager::cleanup()
{
    CLMContainerWidget::setDragRunner({});
    m_f.close();
}

// ---- Chips ---------------------------------------------------------------------

void TestLayoutManager::glide_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<QList<int>>("steps");
    // The expected steps are half the remaining distance, rounded away from zero. For 100 px: 50
    // leaves 50, 25 leaves 25, 13 leaves 12, 6 leaves 6, 3 leaves 3, 2 leaves 1, then 1.
    QTest::newRow("100 px") << QPoint(0, 0) << QPoint(100, 0)
                            << QList<int> { 50, 25, 13, 6, 3, 2, 1 };
    QTest::newRow("100 px back") << QPoint(100, 0) << QPoint(0, 0)
                                 << QList<int> { -50, -25, -13, -6, -3, -2, -1 };
    // 48 px down halves the same way: 24, 12, 6, 3, 2, 1. The move is along y, so the recorded
    // step is the y change.
    QTest::newRow("one row down") << QPoint(6, 4) << QPoint(6, 52)
                                  << QList<int> { 24, 12, 6, 3, 2, 1 };
    QTest::newRow("at the target") << QPoint(6, 4) << QPoint(6, 4) << QList<int> {};
}

void TestLayoutManager::glide()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, target);
    QFETCH(QList<int>, steps);
    CLMItem item(nullptr);
    item.setPos(start.x(), start.y());
    QCOMPARE(item.pos(), start);
    // The first setPos places the chip at once. After it a glide timer exists, so the next setPos
    // only sets a target and leaves the position as it is.
    QVERIFY(item.hasGlideTimer());
    item.setPos(target.x(), target.y());
    QCOMPARE(item.pos(), start);
    QList<int> moved;
    // The loop stops at the first tick that does not move the chip. The cap of 20 ticks turns a
    // glide that never settles into a failed comparison instead of an endless loop.
    for (int tick = 0; tick < 20; ++tick) {
        const QPoint before = item.pos();
        item.glideTick();
        const QPoint d = item.pos() - before;
        if (d.isNull())
            break;
        moved << (d.x() != 0 ? d.x() : d.y());
    }
    QCOMPARE(moved, steps);
    QCOMPARE(item.pos(), target);
}

void TestLayoutManager::chipRecord()
{
    CLMItem item(nullptr);
    item.fieldIndex = 7;
    item.carried = -3;
    item.kept = 42;
    item.text = QStringLiteral("Year");
    item.titleFont = QFont(QStringLiteral("Serif"), 11, 75, true);
    item.valueFont = QFont(QStringLiteral("Mono"), 9);
    item.titleColor = QColor(1, 2, 3);
    item.titleVisible = true;
    item.valueVisible = false;
    item.separator = QStringLiteral("below");
    item.valueColor = QColor(4, 5, 6);
    item.alignment = QStringLiteral("center");
    item.imagePosition = QStringLiteral("top");
    QByteArray expected;
    QDataStream out(&expected, QIODevice::WriteOnly);
    // The record is a QDataStream of version 12. Its field order is index, carried, kept, text,
    // both fonts, title colour, both visibilities, separator, value colour, alignment and image
    // position.
    out.setVersion(12);
    out << qint32(7) << qint32(-3) << qint32(42) << QStringLiteral("Year") << item.titleFont
        << item.valueFont << QColor(1, 2, 3) << true << false << QStringLiteral("below")
        << QColor(4, 5, 6) << QStringLiteral("center") << QStringLiteral("top");
    QCOMPARE(item.toRecord(), expected);

    CLMItem copy(nullptr);
    QVERIFY(copy.fromRecord(expected));
    QCOMPARE(copy.fieldIndex, 7);
    QCOMPARE(copy.carried, -3);
    QCOMPARE(copy.kept, 42);
    QCOMPARE(copy.text, item.text);
    QCOMPARE(copy.titleFont, item.titleFont);
    QCOMPARE(copy.valueFont, item.valueFont);
    QCOMPARE(copy.titleColor, item.titleColor);
    QCOMPARE(copy.valueColor, item.valueColor);
    QCOMPARE(copy.titleVisible, true);
    QCOMPARE(copy.valueVisible, false);
    QCOMPARE(copy.separator, item.separator);
    QCOMPARE(copy.alignment, item.alignment);
    QCOMPARE(copy.imagePosition, item.imagePosition);

    // A record cut short changes nothing.
    CLMItem untouched(nullptr);
    // Cutting 3 bytes makes the last string unreadable. fromRecord must fail without assigning any
    // field, so fieldIndex keeps its default of -1.
    QVERIFY(!untouched.fromRecord(expected.left(expected.size() - 3)));
    QCOMPARE(untouched.fieldIndex, -1);
    QVERIFY(untouched.text.isEmpty());
}

CLMItem *TestLayoutManager::chip(CLMContainerWidget *column, const QString &text)
{
    // The chip is a child of the column and goes into its items list. updateContainer lays the
    // list out and sets each chip's target.
    auto *item = new CLMItem(nullptr, column);
    item->text = text;
    item->resize(150, 22);
    column->items.append(item);
    item->show();
    column->updateContainer();
    return item;
}

void TestLayoutManager::columnHeight_data()
{
    QTest::addColumn<int>("chips");
    QTest::addColumn<int>("height");
    // Ten chips are taller than the 150 px viewport, so the container grows past it and scrolls.
    // With two chips it stays at the viewport's height.
    QTest::newRow("10 chips scroll") << 10 << 264;
    QTest::newRow("2 chips fill the viewport") << 2 << 150;
}

void TestLayoutManager::columnHeight()
{
    QFETCH(int, chips);
    QFETCH(int, height);
    CLMContainer box(m_f.settings.get(), QStringLiteral("CLayoutManagerDlg"));
    box.show();
    box.resize(178, 150);
    // The second resize adds the frame and margins measured after the first, so the viewport comes
    // out at exactly 150 px.
    box.resize(178, 150 + (box.height() - box.viewport()->height()));
    QCOMPARE(box.viewport()->height(), 150);
    for (int i = 0; i < chips; ++i)
        chip(box.container(), QString::number(i));
    QCOMPARE(box.container()->height(), height);
    QCOMPARE(box.container()->width(), 158);
    // Rows are 24 px apart, starting at (6, 4). The tenth chip, for example, targets (6, 24*9+4) =
    // (6, 220).
    QCOMPARE(box.container()->items.last()->target(), QPoint(6, 24 * (chips - 1) + 4));
}

void TestLayoutManager::pressAndDrag(CLMContainerWidget *column, CLMItem *item)
{
    const QPoint at = item->geometry().center();
    // The move is sent directly so that it reports the left button held. It goes just past the
    // start-drag distance so the column starts a drag.
    QTest::mousePress(column, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, at + QPoint(0, QApplication::startDragDistance() + 2),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &move);
}

void TestLayoutManager::dragCancelledPutsTheChipBack()
{
    CLMContainer box(m_f.settings.get(), QStringLiteral("CLayoutManagerDlg"));
    box.resize(178, 150);
    box.show();
    CLMItem *only = chip(box.container(), QStringLiteral("only"));
    QSignalSpy dropped(&box, &CLMContainer::signalDroped);
    bool hiddenDuringDrag = false;
    bool chipFormat = false;
    // The runner receives the QDrag and returns its result. Here it checks the state during the
    // drag and then reports a cancel.
    CLMContainerWidget::setDragRunner([&](QDrag *drag) {
        hiddenDuringDrag = !only->isVisible() && box.container()->items.isEmpty();
        chipFormat = drag->mimeData()->hasFormat(QStringLiteral("int/x-lm-item"));
        return Qt::IgnoreAction;
    });
    pressAndDrag(box.container(), only);
    QVERIFY(hiddenDuringDrag);
    QVERIFY(chipFormat);
    // signalDroped is emitted once even when the drag is cancelled, and the chip returns to its
    // column and is shown again.
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(box.container()->items, QList<CLMItem *> { only });
    QVERIFY(only->isVisible());
}

void TestLayoutManager::dropPlacesTheChip_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<QStringList>("order");
    // With chips at y 4 and 28, y 10 falls in the first row and y 30 in the second. y 130 lies
    // below every chip, so the chip is appended.
    QTest::newRow("lower empty part appends") << 130 << QStringList { "a", "b", "moved" };
    QTest::newRow("row 0 puts it first") << 10 << QStringList { "moved", "a", "b" };
    QTest::newRow("row 1") << 30 << QStringList { "a", "moved", "b" };
}

void TestLayoutManager::dropPlacesTheChip()
{
    QFETCH(int, y);
    QFETCH(QStringList, order);
    CLMContainer from(m_f.settings.get(), QStringLiteral("CLayoutManagerDlg"));
    CLMContainer to(m_f.settings.get(), QStringLiteral("CLayoutManagerDlg"));
    from.resize(178, 150);
    to.resize(178, 150);
    from.show();
    to.show();
    CLMItem *moved = chip(from.container(), QStringLiteral("moved"));
    moved->fieldIndex = 5;
    chip(to.container(), QStringLiteral("a"));
    chip(to.container(), QStringLiteral("b"));
    QSignalSpy dropped(&from, &CLMContainer::signalDroped);
    QSignalSpy selected(to.container(), &CLMContainerWidget::itemSel);
    CLMContainerWidget::setDragRunner([&](QDrag *drag) {
        // The drop is done on the target column inside the runner, and the drag succeeds only if
        // dropRecord accepts the record.
        return to.container()->dropRecord(drag->mimeData(), QPoint(20, y), drag->source())
            ? Qt::MoveAction
            : Qt::IgnoreAction;
    });
    pressAndDrag(from.container(), moved);
    QCOMPARE(dropped.count(), 1);
    QVERIFY(from.container()->items.isEmpty());
    QStringList texts;
    for (CLMItem *item : to.container()->items)
        texts << item->text;
    QCOMPARE(texts, order);
    const QList<CLMItem *> items = to.container()->items;
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->target(), QPoint(6, 24 * i + 4));
    // The field index travels with the record, so the placed chip keeps the value 5 set on the
    // dragged one.
    QCOMPARE(items.at(order.indexOf(QStringLiteral("moved")))->fieldIndex, 5);
}

void TestLayoutManager::dragWithinOneColumn()
{
    CLMContainer box(m_f.settings.get(), QStringLiteral("CLayoutManagerDlg"));
    box.resize(178, 150);
    box.show();
    CLMItem *a = chip(box.container(), QStringLiteral("a"));
    chip(box.container(), QStringLiteral("b"));
    chip(box.container(), QStringLiteral("c"));
    CLMContainerWidget::setDragRunner([&](QDrag *drag) {
        // During the drag the column holds only b and c, ending at y 50, so y 60 lies below them
        // and a is appended.
        return box.container()->dropRecord(drag->mimeData(), QPoint(20, 60), drag->source())
            ? Qt::MoveAction
            : Qt::IgnoreAction;
    });
    pressAndDrag(box.container(), a);
    QStringList texts;
    for (CLMItem *item : box.container()->items)
        texts << item->text;
    QCOMPARE(texts, QStringList({ "b", "c", "a" }));
    // Exactly three chip children remain: the dropped chip is not kept alongside a copy.
    QCOMPARE(box.container()->findChildren<CLMItem *>().size(), 3);
}

void TestLayoutManager::dropFromOutsideIsRefused()
{
    CLMContainer box(m_f.settings.get(), QStringLiteral("CLayoutManagerDlg"));
    box.resize(178, 150);
    box.show();
    chip(box.container(), QStringLiteral("a"));
    CLMItem source(nullptr);
    source.text = QStringLiteral("file");
    QMimeData data;
    data.setData(QStringLiteral("int/x-lm-item"), source.toRecord());
    // A drop event made outside a drag has no source, like a file from the
    // desktop that offers the format.
    QDropEvent drop(QPointF(20, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.container(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(box.container()->items.size(), 1);
    // A source chip that belongs to no column is refused by dropRecord as well.
    QVERIFY(!box.container()->dropRecord(&data, QPoint(20, 10), &source));
    QCOMPARE(box.container()->items.size(), 1);
}

// ---- The dialog ----------------------------------------------------------------

CLayoutManagerDlgWin *TestLayoutManager::openDialog()
{
    // The caller owns the returned window. Each test wraps it in a unique_ptr.
    auto *window = new CLayoutManagerDlgWin(m_f.db.get(), m_f.settings.get());
    CLayoutManagerDlg *dlg = window->mainWidget;
    // The prompt hands out the next answer and returns 0, or returns -1 when no answers are left.
    dlg->prompts.askName = [this](QString &name) {
        ++m_asked;
        if (m_answers.isEmpty())
            return -1;
        name = m_answers.takeFirst();
        return 0;
    };
    dlg->prompts.showMessage = [this](const QString &title, const QString &text) {
        m_messages << title + QStringLiteral(": ") + text;
    };
    // The font and colour choosers report a cancel, so these tests never change a font or colour
    // through them.
    dlg->prompts.chooseFont = [](QFont &, bool) { return false; };
    dlg->prompts.chooseColour = [](QColor &) { return false; };
    return window;
}

void TestLayoutManager::deleteOnlyAboveRowZero()
{
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    QCOMPARE(dlg->layoutList->currentRow(), 0);
    // Row 0, the first layout, cannot be deleted. Calling the slot anyway leaves all three
    // layouts.
    QVERIFY(!dlg->deleteButton->isEnabled());
    dlg->slotDelSetting();
    QCOMPARE(dlg->workingLayouts().size(), 3);
    dlg->layoutList->setCurrentRow(1);
    QVERIFY(dlg->deleteButton->isEnabled());
}

void TestLayoutManager::newLayoutNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString forbidden
        = QStringLiteral("Error: The characters \"&, #, |\" and \"default\" are forbidden!");
    // Blanks around the name are trimmed and inner runs, tabs included, collapse to one space,
    // giving "My new".
    QTest::newRow("blanks trimmed and collapsed") << "  My \t  new  "
                                                  << "";
    QTest::newRow("default in any case") << "My DeFault" << forbidden;
    QTest::newRow("&") << "a&b" << forbidden;
    QTest::newRow("#") << "a#b" << forbidden;
    QTest::newRow("|") << "a|b" << forbidden;
    // " coins  2" becomes "coins 2" after trimming, which matches "Coins 2" once case is ignored,
    // so the name counts as taken.
    QTest::newRow("occupied in another case") << " coins  2"
                                              << "Error: Name is occupied!";
    QTest::newRow("blank") << "   "
                           << "Error: Wrong name!";
}

void TestLayoutManager::newLayoutNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    m_answers = QStringList { name };
    dlg->slotAddSetting();
    if (message.isEmpty()) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(dlg->workingLayouts().size(), 4);
        QCOMPARE(dlg->workingLayouts().last().name, QStringLiteral("My new"));
        QCOMPARE(dlg->layoutList->item(3)->text(), QStringLiteral("My new"));
        QCOMPARE(m_asked, 1);
    } else {
        QCOMPARE(m_messages, QStringList { message });
        // The prompt came back for another try, which was cancelled.
        QCOMPARE(m_asked, 2);
        QCOMPARE(dlg->workingLayouts().size(), 3);
    }
}

void TestLayoutManager::newLayoutCopiesTheCurrentOne()
{
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    dlg->layoutList->setCurrentRow(1);
    QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
    // Row 1 is Coins, so the new layout is a copy of its single field, notes.
    m_answers = QStringList { QStringLiteral("Coins 3") };
    dlg->slotAddSetting();
    // The new layout is appended as row 3, becomes current, and its chips fill the first region.
    // One preview is emitted.
    QCOMPARE(dlg->layoutList->currentRow(), 3);
    const DF::layoutType copy = dlg->workingLayouts().at(3);
    QCOMPARE(copy.fields.size(), 1);
    QCOMPARE(copy.fields.at(0).fieldId, QStringLiteral("notes"));
    QCOMPARE(dlg->regionBoxes().at(0)->container()->items.size(), 1);
    QCOMPARE(preview.count(), 1);
    const QMap<QString, QString> props = dlg->workingProperties();
    // getDataItemPreview takes a non-const pointer, hence the cast. An empty result shows the
    // region settings were not copied to the new layout.
    QVERIFY(CDataFile::getDataItemPreview(&const_cast<QMap<QString, QString> &>(props),
                                          QStringLiteral("Coins 3"), QStringLiteral("default"),
                                          QStringLiteral("left"))
                .isEmpty());
}

void TestLayoutManager::deletingSelectsTheNeighbour_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("shown");
    // Deleting the last row (Coins 2) selects the row before it, Coins, which shows notes.
    // Deleting row 1 leaves Coins 2 in that row, showing price.
    QTest::newRow("last row: the one before") << 2 << 1 << "notes";
    QTest::newRow("middle row: the one that moved up") << 1 << 1 << "price";
}

void TestLayoutManager::deletingSelectsTheNeighbour()
{
    QFETCH(int, row);
    QFETCH(int, current);
    QFETCH(QString, shown);
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    dlg->layoutList->setCurrentRow(row);
    dlg->slotDelSetting();
    QCOMPARE(dlg->layoutList->count(), 2);
    QCOMPARE(dlg->layoutList->currentRow(), current);
    const QList<CLMItem *> items = dlg->regionBoxes().at(0)->container()->items;
    QCOMPARE(items.size(), 1);
    // Chip text is the field's title, which the fixture builds as "T_" plus the id.
    QCOMPARE(items.at(0)->text, QStringLiteral("T_") + shown);
    // Only the deleted layout's region settings went.
    QMap<QString, QString> props = dlg->workingProperties();
    const QString deleted = row == 1 ? QStringLiteral("Coins") : QStringLiteral("Coins 2");
    const QString kept = row == 1 ? QStringLiteral("Coins 2") : QStringLiteral("Coins");
    QVERIFY(CDataFile::getDataItemPreview(&props, deleted, QStringLiteral("default"),
                                          QStringLiteral("left"))
                .isEmpty());
    QVERIFY(!CDataFile::getDataItemPreview(&props, kept, QStringLiteral("default"),
                                           QStringLiteral("left"))
                 .isEmpty());
}

void TestLayoutManager::hideEmptyFieldsCancelled_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel puts it back") << false;
    QTest::newRow("Ok keeps it") << true;
}

void TestLayoutManager::hideEmptyFieldsCancelled()
{
    QFETCH(bool, ok);
    // The flag is false before the test, so any true value afterwards can only come from the
    // dialog.
    m_f.db->hideEmptyFields = false;
    {
        std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
        CLayoutManagerDlg *dlg = window->mainWidget;
        QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
        dlg->hideEmptyBox->click();
        // The checkbox writes to the database at once so the preview can use it. Cancel must
        // restore the old value, while OK keeps it.
        QVERIFY(m_f.db->hideEmptyFields);
        QCOMPARE(preview.count(), 1);
        if (ok)
            dlg->okButton->click();
        else
            dlg->cancelButton->click();
        // result is 1 after OK and 0 after Cancel.
        QCOMPARE(dlg->result, ok ? 1 : 0);
    }
    QCOMPARE(m_f.db->hideEmptyFields, ok);
}

void TestLayoutManager::goneFieldAndGoneStyleAreDropped()
{
    DF::layoutType layout = PreviewFixture::layout(
        QStringLiteral("Default"), { QStringLiteral("title"), QStringLiteral("notes") },
        QStringLiteral("Gone.html"));
    m_f.setLayouts({ layout });
    // Renaming the field's id makes the layout's "notes" entry refer to no field. Saving must drop
    // that entry and keep title.
    m_f.db->doc.docHeader[m_f.field(QStringLiteral("notes"))].id = QStringLiteral("renamed");
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    QCOMPARE(dlg->styleBox->currentIndex(), 0);
    QCOMPARE(dlg->styleBox->currentData().toString(), QStringLiteral("default"));
    dlg->okButton->click();
    QList<DF::layoutType> saved;
    QVERIFY(CDataFile::loadLayTemplList(m_f.db.get(), &saved));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.at(0).templateName, QStringLiteral("default"));
    QCOMPARE(saved.at(0).fields.size(), 1);
    QCOMPARE(saved.at(0).fields.at(0).fieldId, QStringLiteral("title"));
}

void TestLayoutManager::imagePositionOnlyForImageLists()
{
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    CLMItem *title = dlg->regionBoxes().at(0)->container()->items.at(0);
    CLMItem *pics = dlg->regionBoxes().at(1)->container()->items.at(0);
    dlg->OnItemSelected(title);
    QCOMPARE(dlg->selectedItem(), title);
    QVERIFY(dlg->titleFontButton->isEnabled());
    // title is a string field, so the image-position box is off. It still shows index 0, and the
    // handler does not change the stored "top".
    QVERIFY(!dlg->imagePositionBox->isEnabled());
    QCOMPARE(dlg->imagePositionBox->currentIndex(), 0);
    dlg->OnCurrentAlignNameImage(2);
    QCOMPARE(dlg->workingLayouts().at(0).fields.at(0).alignNameImage, QStringLiteral("top"));

    dlg->OnItemSelected(pics);
    QVERIFY(dlg->imagePositionBox->isEnabled());
    // pics keeps "top" from init, which shows as index 1. Index 2 stores "bottom".
    QCOMPARE(dlg->imagePositionBox->currentIndex(), 1);
    dlg->imagePositionBox->setCurrentIndex(2);
    QCOMPARE(dlg->workingLayouts().at(0).fields.at(1).alignNameImage, QStringLiteral("bottom"));

    // No chip: the property controls are off.
    dlg->OnItemSelected(nullptr);
    QVERIFY(!dlg->titleFontButton->isEnabled());
    QVERIFY(!dlg->separatorBox->isEnabled());
}

void TestLayoutManager::regionSettingsReachTheDatabaseOnlyOnOk()
{
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    // The region dialog runs through this hook. It turns off automatic width, sets 321 and closes
    // with Done.
    dlg->prompts.runDialog = [](QWidget *widget) {
        auto *dialog = qobject_cast<CTemplatesSubSetting *>(widget);
        QVERIFY(dialog);
        if (dialog->widthAuto->isChecked())
            dialog->widthAuto->click();
        dialog->widthBox->setValue(321);
        dialog->doneButton->click();
    };
    QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
    // The fifth gear button edits the settings stored under the "header" region of Default.
    dlg->gearButtons().at(4)->click();
    // Changing region settings emits no preview.
    QCOMPARE(preview.count(), 0);
    QMap<QString, QString> props = dlg->workingProperties();
    QCOMPARE(CDataFile::getDataItemPreviewWidth(
                 CDataFile::getDataItemPreview(&props, QStringLiteral("Default"),
                                               QStringLiteral("default"), QStringLiteral("header")),
                 false),
             QStringLiteral("321px"));
    // Until OK the width lives only in the dialog's working properties, and the database's own
    // properties have no header entry.
    QVERIFY(CDataFile::getDataItemPreview(&m_f.db->doc.props, QStringLiteral("Default"),
                                          QStringLiteral("default"), QStringLiteral("header"))
                .isEmpty());
    dlg->okButton->click();
    QCOMPARE(CDataFile::getDataItemPreviewWidth(
                 CDataFile::getDataItemPreview(&m_f.db->doc.props, QStringLiteral("Default"),
                                               QStringLiteral("default"), QStringLiteral("header")),
                 false),
             QStringLiteral("321px"));
}

void TestLayoutManager::fontCancelStillRebuilds()
{
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    dlg->OnItemSelected(dlg->regionBoxes().at(0)->container()->items.at(0));
    const DF::layoutType before = dlg->workingLayouts().at(0);
    QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
    // The font chooser reports a cancel, yet the layout is rebuilt and one preview is emitted,
    // carrying the unchanged title font.
    dlg->titleFontButton->click();
    QCOMPARE(preview.count(), 1);
    const auto *sent = preview.at(0).at(0).value<const DF::layoutType *>();
    QVERIFY(sent);
    QCOMPARE(sent->fields.at(0).titleFont, before.fields.at(0).titleFont);
    // Every rebuild emits once: a change of separator.
    preview.clear();
    // Index 2 of the separator box is "below". A single change emits exactly one preview.
    dlg->separatorBox->setCurrentIndex(2);
    QCOMPARE(preview.count(), 1);
    QCOMPARE(dlg->workingLayouts().at(0).fields.at(0).separator, QStringLiteral("below"));
}

void TestLayoutManager::databaseWithoutLayouts()
{
    m_f.setLayouts({});
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    // With no layouts nothing is current and Delete stays off.
    QCOMPARE(dlg->layoutList->currentRow(), -1);
    QVERIFY(!dlg->deleteButton->isEnabled());
    QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
    dlg->slotDelSetting();
    dlg->hideEmptyBox->click();
    dlg->styleBox->addItem(QStringLiteral("x"), QStringLiteral("x.html"));
    dlg->styleBox->setCurrentIndex(1);
    // Deleting, toggling hide-empty and changing the style all do nothing and emit no preview
    // while there is no layout.
    QCOMPARE(preview.count(), 0);
    m_answers = QStringList { QStringLiteral("New one") };
    dlg->slotAddSetting();
    // With no layout to copy, adding one leaves the list empty even though a name was available.
    QVERIFY(dlg->workingLayouts().isEmpty());
}

void TestLayoutManager::sample_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("has");
    QTest::addColumn<QString>("hasNot");
    // These are the font descriptions written when title and value are hidden: family and size of
    // each.
    const QString descriptions
        = QStringLiteral("<wbr><font size=\"4\">Arial, 10: Arial, 10</font>");
    QTest::newRow("both hidden, separator above")
        << "hidden"
        << "<wbr><div align=\"left\"><br></div>" + descriptions << "Title: </font>";
    // Title weight 57 gives no bold tag, while 58 wraps the title in <b>, so the bold cut-off lies
    // between the two.
    QTest::newRow("weight 57 not bold") << "57"
                                        << "<div align=\"left\"><font"
                                        << "<b><font style";
    QTest::newRow("weight 58 bold")
        << "58"
        << "<div align=\"left\"><b><font style=\"font-family: 'Arial'; font-size:10px;\" "
           "color=#000000>Title: </font></b>"
        << "";
    QTest::newRow("alignment none") << "none"
                                    << "<div align=\"none\">"
                                    << "";
    // In the family name the apostrophe gets a backslash, < becomes &lt; and the double quote
    // becomes \&quot;, so the raw name must not appear.
    QTest::newRow("family escaped") << "family"
                                    << "font-family: 'a\\'&lt;b\\&quot;'"
                                    << "a'<b\"";
}

void TestLayoutManager::sample()
{
    QFETCH(QString, change);
    QFETCH(QString, has);
    QFETCH(QString, hasNot);
    // Without a chip the sample is empty.
    QCOMPARE(CLayoutManagerDlg::sampleText(nullptr), QString());
    CLMItem item(nullptr);
    item.titleFont = item.valueFont = QFont(QStringLiteral("Arial"), 10);
    item.titleColor = item.valueColor = QColor(Qt::black);
    item.titleVisible = item.valueVisible = true;
    item.alignment = QStringLiteral("left");
    item.separator = QStringLiteral("none");
    if (change == QLatin1String("hidden")) {
        item.titleVisible = item.valueVisible = false;
        item.separator = QStringLiteral("above");
    } else if (change == QLatin1String("57")) {
        item.titleFont.setWeight(57);
    } else if (change == QLatin1String("58")) {
        item.titleFont.setWeight(58);
    } else if (change == QLatin1String("none")) {
        item.alignment = change;
    } else if (change == QLatin1String("family")) {
        item.titleFont.setFamily(QStringLiteral("a'<b\""));
    }
    const QString text = CLayoutManagerDlg::sampleText(&item);
    QVERIFY2(text.contains(has), qPrintable(text));
    if (!hasNot.isEmpty())
        QVERIFY2(!text.contains(hasNot), qPrintable(text));
    // Every sample opens with the same centred, bold header whatever the change.
    QVERIFY(text.startsWith(QStringLiteral("<div align=\"center\"><b><font size=\"4\" >")));
}

void TestLayoutManager::captionsArePainted()
{
    std::unique_ptr<CLayoutManagerDlgWin> window(openDialog());
    CLayoutManagerDlg *dlg = window->mainWidget;
    // Nothing but the painted background and captions in the rectangles.
    for (QWidget *child : dlg->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    // Hiding the direct children first leaves only what the dialog itself paints in the grab.
    const QImage image = dlg->grab().toImage();
    // Pixels of another colour than the rectangle's commonest one.
    const auto inked = [&image](const QRect &r) {
        // The commonest colour in the rectangle is taken as its background. Every other pixel
        // counts as ink.
        QHash<QRgb, int> counts;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ++counts[image.pixel(x, y)];
        int most = 0;
        for (const int n : qAsConst(counts))
            most = qMax(most, n);
        return r.width() * r.height() - most;
    };
    // Each caption's rectangle must hold more than 10 inked pixels, and a failure names the
    // caption.
    for (const CLayoutManagerDlg::Caption &caption : CLayoutManagerDlg::captions())
        QVERIFY2(inked(caption.rect) > 10, caption.text);
    // Between the two header captions nothing is painted.
    QVERIFY(inked(QRect(250, 20, 150, 20)) <= 2);
}

QTEST_MAIN(TestLayoutManager)
#include "tst_layoutmanager.moc"
