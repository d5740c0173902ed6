/*
 * Tests TemplateCanvas by pressing, dragging and resizing at page coordinates, then checking
 * selection, geometry, previews and the packed field definitions. Each test opens a database
 * through the OpenDatabase base and builds a fresh canvas in init. The canvas is tied to the
 * test's own `fields` vector and to a QListWidget whose row 0 is an empty entry with data -1.
 * addField keeps these in step: each field adds a title item and then a value item, so field k
 * owns items 2k and 2k+1 and list row k+1. cleanup destroys the canvas before the list and the
 * database it points at.
 */
#include "ccategorymanager.h"
#include "cimagemanager.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "ctepage.h"
#include "ctepageitem.h"
#include "ctepageitemhandle.h"
#include "formgrid.h"
#include "opendatabase.h"
#include "templatecanvas.h"
#include "templatefixtures.h"

#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using TemplateFixtures::field;

// The page canvas driven with presses and moves at page coordinates.
class TestTemplateCanvas : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    // Opens the database, then puts the empty row at list row 0 with data -1. A press on empty
    // space is expected to return the list to that row. The canvas is shown and exposed before any
    // test so that synthetic mouse events reach its page widget.
    void init();
    // The canvas goes first because it holds pointers to `list` and to `fields`; the database is
    // closed last.
    void cleanup();

    // Value item (16,40,64,24): x 16 is its left column and y 40 its top row, and neither selects
    // it; (17,41) does, selecting item 1 and list row 1.
    void pressOnLeftColumnOrTopRowMisses();
    // Value items 1 (x 0..127) and 3 (x 64..191) both cover (100,30); the later one, 3, is hit and
    // its field "b" shows as list row 2.
    void laterItemWinsWhereItemsOverlap();
    void shiftClickSelectsTheFirstUnselectedFromTheTop();
    void ctrlClickOnEmptySpaceKeepsSelection();
    // A plain press on an already selected item must leave the group selected, which lets a
    // following drag move every selected item.
    void plainPressOnASelectedItemKeepsTheGroup();
    void plainPressOnEmptySpaceClearsAndShowsRowZero();
    void rightPressOnHandleDoesNothing();
    void rightPressOnItemAddsToSelectionAndAsksForMenu();
    // snappedDrop with a 100x24 item on a 2048x2048 page. x is snapped down from x + dx - 4 to a
    // multiple of 8: 16+10-4 = 22 gives 16, and 16-1-4 = 11 gives 8. The rows show y going to the
    // nearest multiple of 8 with halves going up: 16+3 = 19 gives 16, while 16+4 = 20 gives 24.
    // Both coordinates are clamped to the page.
    void dropSnapping_data();
    // snappedDrop is static, so no canvas state is involved.
    void dropSnapping();
    // The title at (16,16) and the value at (16,32) are both selected, and the drag goes from
    // (20,40) to (60,58), a delta of (40,18).
    void dragMovesTheWholeGroup();
    void foreignDragIsRefused();
    // titleOfHeightEightGrowsAtFirstResize: a title item 8 pixels high is raised to 16 by its
    // first handle drag, even one that only changes the width.
    void titleOfHeightEightGrowsAtFirstResize();
    // The title at (64,200,64,16) is allowed at most 64 in height. Top -64 would make it 80 high,
    // so nothing changes; top -40 gives y 160 and height 56. Bottom +200 stops at 64, and
    // bottom-left +16 gives 32 with y kept at 200.
    void titleHeightLimitByHandle_data();
    void titleHeightLimitByHandle();
    // rightHandleNearLeftPageEdgeIsIgnored: the right handle dragged left to page x 12 changes
    // nothing; a later drag of +16 still widens the item from 128 to 144.
    void rightHandleNearLeftPageEdgeIsIgnored();
    void deletingAnItemRemovesItsHandles();
    void everyTypeGetsItsPreview_data();
    void everyTypeGetsItsPreview();
    void tagsAndPicturesShowTheEntryFormEditors();
    void alignmentAndStyleReachThePreview();
    void alikePreviewsAreSharedUnlikeOnesNot();
    void geometryPacksBack();
    void freeFunctions();

private:
    // A field with a title item at title and a value item at value (pixels).
    void addField(int type, const QString &id, const QRect &title, const QRect &value);
    // Canvas items in the order they were added: title 2k and value 2k+1 for field k.
    CTEPageItem *item(int i) const { return canvas->items().at(i); }
    QWidget *page() const { return canvas->page(); }
    // A full click (press then release at the same page point); the modifiers and button are
    // passed to both events.
    void press(const QPoint &p, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(page(), button, mods, p);
        QTest::mouseRelease(page(), button, mods, p);
    }
    // Drags a handle by (dx, dy) with the left button.
    void pullHandle(CTEPageItemHandle *handle, int dx, int dy);

    // Declared after `list` and `fields` would be destroyed first on teardown, so cleanup resets
    // it explicitly before the others.
    std::unique_ptr<TemplateCanvas> canvas;
    std::unique_ptr<QListWidget> list;
    // Owned here and handed to the canvas by pointer in init; addField appends to it so that list
    // row data (index) matches.
    QVector<CDataFile::sdtype> fields;
};

void TestTemplateCanvas::init()
{
    // open() comes from OpenDatabase and provides the `settings` and `db` the canvas is built
    // with.
    QVERIFY(open());
    fields.clear();
    list = std::make_unique<QListWidget>();
    auto *empty = new QListWidgetItem(QString(), list.get());
    empty->setData(Qt::UserRole, -1);
    canvas = std::make_unique<TemplateCanvas>(settings.get(), db.get());
    // The canvas keeps this pointer, so `fields` must stay alive and in place for the canvas's
    // lifetime.
    canvas->setWorkFields(&fields);
    canvas->setFieldList(list.get());
    canvas->resize(800, 600);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
}

void TestTemplateCanvas::cleanup()
{
    canvas.reset();
    list.reset();
    close();
}

void TestTemplateCanvas::addField(int type, const QString &id, const QRect &title,
                                  const QRect &value)
{
    // field() gives the base definition; title and value geometry are then packed into slots 0 and
    // 1 of itemPos and itemSize.
    CDataFile::sdtype def = field(type, id);
    def.itemPos[0] = FormGrid::packPoint(title.topLeft());
    def.itemSize[0] = FormGrid::packSize(title.size());
    def.itemPos[1] = FormGrid::packPoint(value.topLeft());
    def.itemSize[1] = FormGrid::packSize(value.size());
    fields.append(def);
    auto *row = new QListWidgetItem(id, list.get());
    // Row data is the index into `fields`, so row 1 is field 0 because of the empty row 0.
    row->setData(Qt::UserRole, fields.size() - 1);
    // Adds the field's title and value items to the canvas, which keeps its items in the order
    // they are added.
    canvas->addFieldItems(def);
}

void TestTemplateCanvas::pullHandle(CTEPageItemHandle *handle, int dx, int dy)
{
    // Press at (4,4) inside the handle; the move and release are offset from there, so the pointer
    // ends at the handle's position plus (4+dx, 4+dy).
    const QPoint start(4, 4);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand so the move carries the left button as held; the handle sees a drag between
    // press and release.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, dy)),
                     QPointF(handle->mapToGlobal(start + QPoint(dx, dy))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, dy));
}

void TestTemplateCanvas::pressOnLeftColumnOrTopRowMisses()
{
    addField(CDataFile::TypeString, "a", QRect(16, 16, 64, 16), QRect(16, 40, 64, 24));
    // Pressed at x 16, the value item's left column: a miss.
    press(QPoint(16, 50));
    QVERIFY(canvas->getSelected().isEmpty());
    // Pressed at y 40, the value item's top row: a miss.
    press(QPoint(30, 40));
    QVERIFY(canvas->getSelected().isEmpty());
    press(QPoint(17, 41));
    QCOMPARE(canvas->getSelected(), QList<int>({ 1 }));
    QCOMPARE(list->currentRow(), 1);
}

void TestTemplateCanvas::laterItemWinsWhereItemsOverlap()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    addField(CDataFile::TypeString, "b", QRect(200, 0, 64, 16), QRect(64, 16, 128, 24));
    // Of the two value items both covering (100,30), the later one, 3, is reported.
    QCOMPARE(canvas->isOnItem(100, 30), 3);
    press(QPoint(100, 30));
    QCOMPARE(canvas->getSelected(), QList<int>({ 3 }));
    QCOMPARE(list->currentRow(), 2);
    // Index 7 and index -1 both lie outside the four items, and both give false.
    QCOMPARE(canvas->isOnItem(100, 30, 7), false);
    QCOMPARE(canvas->isOnItem(100, 30, -1), false);
}

void TestTemplateCanvas::shiftClickSelectsTheFirstUnselectedFromTheTop()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    addField(CDataFile::TypeString, "b", QRect(200, 0, 64, 16), QRect(64, 16, 128, 24));
    press(QPoint(100, 30)); // the upper value item
    // With 3 already selected, Shift picks the next unselected item in the stack under the
    // pointer, which is 1.
    press(QPoint(100, 30), Qt::ShiftModifier);
    QCOMPARE(canvas->getSelected(), QList<int>({ 1, 3 }));
    // The whole stack is selected now: another Shift-click changes nothing.
    press(QPoint(100, 30), Qt::ShiftModifier);
    QCOMPARE(canvas->getSelected(), QList<int>({ 1, 3 }));
}

void TestTemplateCanvas::ctrlClickOnEmptySpaceKeepsSelection()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    // Selects value item 1; Ctrl on title 0 then adds it.
    press(QPoint(10, 20));
    press(QPoint(10, 5), Qt::ControlModifier);
    QCOMPARE(canvas->getSelected(), QList<int>({ 0, 1 }));
    // Ctrl-press on empty space leaves the selection as it is.
    press(QPoint(500, 500), Qt::ControlModifier);
    QCOMPARE(canvas->getSelected(), QList<int>({ 0, 1 }));
    press(QPoint(10, 5), Qt::ControlModifier); // toggles off
    QCOMPARE(canvas->getSelected(), QList<int>({ 1 }));
}

void TestTemplateCanvas::plainPressOnASelectedItemKeepsTheGroup()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    press(QPoint(10, 20));
    press(QPoint(10, 5), Qt::ControlModifier);
    // Plain press on selected item 1 keeps title 0 selected too.
    press(QPoint(10, 20));
    QCOMPARE(canvas->getSelected(), QList<int>({ 0, 1 }));
}

void TestTemplateCanvas::plainPressOnEmptySpaceClearsAndShowsRowZero()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    // Counted from here, so only the select and the clear below are seen, at least one signal
    // each.
    QSignalSpy states(canvas.get(), &TemplateCanvas::statesChanged);
    press(QPoint(10, 20));
    QCOMPARE(list->currentRow(), 1);
    press(QPoint(600, 600));
    QVERIFY(canvas->getSelected().isEmpty());
    // Row 0 is the empty entry added in init.
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(states.count() >= 2);
    // Handles are hidden when their item is deselected.
    QVERIFY(!item(1)->handle(0)->isVisible());
}

void TestTemplateCanvas::rightPressOnHandleDoesNothing()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(64, 64, 128, 24));
    // Selects value item 1 at (64,64) so that its handles are shown.
    press(QPoint(70, 70));
    CTEPageItemHandle *handle = item(1)->handle(CTEPageItemHandle::BottomRight);
    QVERIFY(handle->isVisible());
    QSignalSpy menu(canvas.get(), &TemplateCanvas::contextMenuRequested);
    const QRect before = item(1)->geometry();
    // Right press and release on the handle, in the handle's own coordinates.
    QTest::mousePress(handle, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseRelease(handle, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(menu.count(), 0);
    QCOMPARE(item(1)->geometry(), before);
    QCOMPARE(canvas->getSelected(), QList<int>({ 1 }));
}

void TestTemplateCanvas::rightPressOnItemAddsToSelectionAndAsksForMenu()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    QSignalSpy menu(canvas.get(), &TemplateCanvas::contextMenuRequested);
    // Selects title 0 first; the right press on value 1 then adds to it instead of replacing it.
    press(QPoint(10, 5));
    press(QPoint(10, 20), Qt::NoModifier, Qt::RightButton);
    // One context-menu request for one right press.
    QCOMPARE(menu.count(), 1);
    QCOMPARE(canvas->getSelected(), QList<int>({ 0, 1 }));
}

void TestTemplateCanvas::dropSnapping_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("expected");
    // 16+10-4 = 22 snaps down to 16.
    QTest::newRow("x +10 stays") << QPoint(16, 16) << QPoint(10, 0) << QPoint(16, 16);
    // 16-1-4 = 11 snaps down to 8.
    QTest::newRow("x -1 lands on 8") << QPoint(16, 16) << QPoint(-1, 0) << QPoint(8, 16);
    // x: 16+4-4 = 16 stays; y: 19 stays at 16.
    QTest::newRow("y +3 stays") << QPoint(16, 16) << QPoint(4, 3) << QPoint(16, 16);
    // y: 20 goes to 24.
    QTest::newRow("y +4 lands on 24") << QPoint(16, 16) << QPoint(4, 4) << QPoint(16, 24);
    // x snaps down from x - 4: a purely vertical drop moves a column left.
    QTest::newRow("vertical only") << QPoint(16, 16) << QPoint(0, 8) << QPoint(8, 24);
    // Both coordinates are clamped at 0.
    QTest::newRow("far left and above") << QPoint(16, 16) << QPoint(-900, -900) << QPoint(0, 0);
    // (2048 - 100 - 4) rounded down to a multiple of 8.
    QTest::newRow("far right") << QPoint(16, 16) << QPoint(5000, 0) << QPoint(1944, 16);
}

void TestTemplateCanvas::dropSnapping()
{
    QFETCH(QPoint, pos);
    QFETCH(QPoint, delta);
    // QTEST compares the result with the "expected" column of the current row.
    QTEST(TemplateCanvas::snappedDrop(pos, QSize(100, 24), delta.x(), delta.y(), QSize(2048, 2048)),
          "expected");
}

void TestTemplateCanvas::dragMovesTheWholeGroup()
{
    // The value item's top is y 32, 16 below the title's.
    addField(CDataFile::TypeString, "a", QRect(16, 16, 64, 16), QRect(16, 32, 128, 24));
    // Selects value 1, then Ctrl adds title 0.
    press(QPoint(20, 40));
    press(QPoint(20, 20), Qt::ControlModifier);
    const QPoint from(20, 40);
    const QPoint to(60, 58);
    bool hiddenDuringDrag = false;
    bool entered = false;
    // Replaces the blocking drag run with a fake one. The fake checks that the dragged items are
    // hidden, then delivers enter and drop at `to` on the page with the drag's own mime data.
    canvas->runDrag = [&](QDrag *drag) {
        hiddenDuringDrag = !item(0)->isVisible() && !item(1)->isVisible();
        QDragEnterEvent enter(to, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page(), &enter);
        // Read after sendEvent, since the canvas accepts or refuses the enter in its handler.
        entered = enter.isAccepted();
        QDropEvent dropEvent(QPointF(to), Qt::MoveAction, drag->mimeData(), Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(page(), &dropEvent);
    };
    QTest::mousePress(page(), Qt::LeftButton, Qt::NoModifier, from);
    // A 20-pixel move with the left button held after the press starts the canvas's drag, which
    // calls runDrag.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(20, 0)),
                     QPointF(page()->mapToGlobal(from + QPoint(20, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page(), &move);
    QTest::mouseRelease(page(), Qt::LeftButton, Qt::NoModifier, from + QPoint(20, 0));
    QVERIFY(hiddenDuringDrag);
    QVERIFY(entered);
    QVERIFY(item(0)->isVisible() && item(1)->isVisible());
    // Both moved by the same snapped offset: x 16 + 40 snaps to 48, y to 32/48.
    QCOMPARE(item(0)->pos(), QPoint(48, 32));
    QCOMPARE(item(1)->pos(), QPoint(48, 48));
    QCOMPARE(canvas->getSelected(), QList<int>({ 0, 1 }));
    // The handles followed their items.
    QCOMPARE(item(1)->handle(0)->pos(), QPoint(44, 44));
}

void TestTemplateCanvas::foreignDragIsRefused()
{
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    // Both a plain-text payload and the canvas-looking format are refused when no drag of the
    // canvas's own is running.
    for (const QString &format :
         { QStringLiteral("text/plain"), QStringLiteral("int/x-tm-item") }) {
        QMimeData data;
        data.setData(format, QByteArray("x"));
        // Outside the canvas's own drag nothing is being dragged.
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(page(), &enter);
        QVERIFY2(!enter.isAccepted(), qPrintable(format));
        QDropEvent dropEvent(QPointF(300, 300), Qt::MoveAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        // The drop is sent anyway; the check after the loop shows it did not move value item 1
        // from (0,16).
        QApplication::sendEvent(page(), &dropEvent);
    }
    QCOMPARE(item(1)->pos(), QPoint(0, 16));
}

void TestTemplateCanvas::titleOfHeightEightGrowsAtFirstResize()
{
    addField(CDataFile::TypeString, "a", QRect(64, 64, 64, 8), QRect(64, 96, 128, 24));
    // Title items start at their stored height, 8 here.
    QCOMPARE(item(0)->height(), 8);
    // Selects the title so that its handles are shown and can be dragged.
    press(QPoint(70, 68));
    // Width 64 + 8 = 72, with the height raised from 8 to 16.
    pullHandle(item(0)->handle(CTEPageItemHandle::Right), 8, 0);
    QCOMPARE(item(0)->size(), QSize(72, 16));
}

void TestTemplateCanvas::titleHeightLimitByHandle_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QRect>("expected");
    // Top -64: 16 + 64 = 80 is over 64, so the whole change is refused.
    QTest::newRow("top handle past 64 changes nothing")
        << int(CTEPageItemHandle::Top) << -64 << QRect(64, 200, 64, 16);
    // Top -40: y 200 - 40 = 160, height 16 + 40 = 56.
    QTest::newRow("top handle within 64")
        << int(CTEPageItemHandle::Top) << -40 << QRect(64, 160, 64, 56);
    // Bottom +200: the height is capped at 64 and the top stays at 200.
    QTest::newRow("bottom handle stops at 64")
        << int(CTEPageItemHandle::Bottom) << 200 << QRect(64, 200, 64, 64);
    // The bottom-left handle moves the bottom edge, not the top one.
    QTest::newRow("bottom-left keeps the top")
        << int(CTEPageItemHandle::BottomLeft) << 16 << QRect(64, 200, 64, 32);
}

void TestTemplateCanvas::titleHeightLimitByHandle()
{
    QFETCH(int, handle);
    QFETCH(int, dy);
    addField(CDataFile::TypeString, "a", QRect(64, 200, 64, 16), QRect(64, 300, 128, 24));
    // (70,205) is inside the title, so it selects item 0 and shows its handles.
    press(QPoint(70, 205));
    // Handles are indexed by the CTEPageItemHandle enum values, passed here as ints.
    pullHandle(item(0)->handle(handle), 0, dy);
    QTEST(item(0)->geometry(), "expected");
}

void TestTemplateCanvas::rightHandleNearLeftPageEdgeIsIgnored()
{
    addField(CDataFile::TypeString, "a", QRect(8, 8, 64, 16), QRect(8, 32, 128, 24));
    press(QPoint(20, 40));
    CTEPageItemHandle *handle = item(1)->handle(CTEPageItemHandle::Right);
    // The handle sits at x 132; the pointer goes to x 12 on the page.
    pullHandle(handle, 12 - handle->x() - 4, 0);
    QCOMPARE(item(1)->size(), QSize(128, 24));
    // The same handle still works afterwards: 128 + 16 = 144.
    pullHandle(handle, 16, 0);
    QCOMPARE(item(1)->size(), QSize(144, 24));
}

void TestTemplateCanvas::deletingAnItemRemovesItsHandles()
{
    addField(CDataFile::TypeString, "a", QRect(8, 8, 64, 16), QRect(8, 32, 128, 24));
    // 16 handles for two items, 8 each.
    QCOMPARE(page()->findChildren<CTEPageItemHandle *>().size(), 16);
    // clearItems deletes every item and its handles, leaving none under the page.
    canvas->clearItems();
    QCOMPARE(page()->findChildren<CTEPageItemHandle *>().size(), 0);
    QCOMPARE(page()->findChildren<CTEPageItem *>().size(), 0);
}

void TestTemplateCanvas::everyTypeGetsItsPreview_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("preview");
    // Types 0 to 16, with 5, 11, 12 and 13 expected to have no preview editor and no preview
    // picture.
    for (int type = 0; type <= 16; ++type) {
        const bool none = type == 5 || type == 11 || type == 12 || type == 13;
        // The type's number is appended to its name so every row name is unique.
        QTest::newRow(
            qPrintable(CDataFile::dtypeName(CDataFile::EntryTypes(type)) + QString::number(type)))
            << type << !none;
    }
}

void TestTemplateCanvas::everyTypeGetsItsPreview()
{
    QFETCH(int, type);
    QFETCH(bool, preview);
    // The value item is 208x144, so the preview picture size can be compared with it.
    addField(type, "f", QRect(0, 0, 64, 16), QRect(0, 16, 208, 144));
    QCOMPARE(item(1)->type, type);
    QCOMPARE(item(1)->previewEditor() != nullptr, preview);
    QCOMPARE(!item(1)->previewImage.isNull(), preview);
    if (preview) {
        QCOMPARE(item(1)->previewImage.size(), QSize(208, 144));
        QCOMPARE(item(1)->previewImage.format(), QImage::Format_ARGB32);
        // Resizing renders again at the new size.
        item(1)->resize(160, 48);
        QCOMPARE(item(1)->previewImage.size(), QSize(160, 48));
    }
    // The title item draws its text; the page shows something either way.
    QVERIFY(!page()->grab(QRect(0, 0, 208, 160)).isNull());
}

void TestTemplateCanvas::tagsAndPicturesShowTheEntryFormEditors()
{
    addField(CDataFile::TypeTags, "t", QRect(0, 0, 64, 16), QRect(0, 16, 208, 144));
    // The tag preview is a real CCategoryManager; the fixture's tag field is expected to give
    // three names, with the first and third ticked.
    auto *tags = qobject_cast<CCategoryManager *>(item(1)->previewEditor());
    QVERIFY(tags);
    QCOMPARE(tags->checkList()->count(), 3);
    QCOMPARE(tags->tickedPositions(), (QList<int> { 0, 2 }));
    QVERIFY(tags->checkList()->item(0)->text().startsWith(QStringLiteral("Tag 1")));

    addField(CDataFile::TypeImageList, "i", QRect(0, 200, 64, 16), QRect(0, 216, 208, 144));
    // The second field's value item is item 3; its picture preview starts with no thumbnails.
    auto *images = qobject_cast<CImageManager *>(item(3)->previewEditor());
    QVERIFY(images);
    QCOMPARE(images->thumbnailList()->count(), 0);
}

void TestTemplateCanvas::alignmentAndStyleReachThePreview()
{
    // Built by hand rather than with addField, so only the value slot is positioned and
    // addFieldItems' returned value item is used.
    CDataFile::sdtype def = field(CDataFile::TypeString, "s");
    def.itemPos[1] = FormGrid::packPoint(QPoint(0, 16));
    def.itemSize[1] = FormGrid::packSize(QSize(128, 24));
    def.props.insert("Edit/Align", "right");
    def.props.insert("Edit/Color", "#ff0000");
    fields.append(def);
    CTEPageItem *value = canvas->addFieldItems(def);
    auto *edit = qobject_cast<QLineEdit *>(value->previewEditor());
    QVERIFY(edit);
    // Only the horizontal bits of the editor's alignment are compared.
    QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(value->styleText.contains("#ff0000"));
    // A colour given in the props means the default colour is no longer used.
    QVERIFY(!value->defaultColor);
    // The editor's style sheet is checked for the item's style text only when it sets a border.
    if (edit->styleSheet().contains("border"))
        QVERIFY(edit->styleSheet().contains(value->styleText));
}

// Value items of the same type, size and look take one rendered picture;
// the second makes no editor. Another alignment or a new size renders anew.
void TestTemplateCanvas::alikePreviewsAreSharedUnlikeOnesNot()
{
    // Fields a and b have equal value items (string, 128x24, default look); c differs only in
    // alignment.
    addField(CDataFile::TypeString, "a", QRect(0, 0, 64, 16), QRect(0, 16, 128, 24));
    addField(CDataFile::TypeString, "b", QRect(0, 48, 64, 16), QRect(0, 64, 128, 24));
    CDataFile::sdtype right = field(CDataFile::TypeString, "c");
    right.itemPos[1] = FormGrid::packPoint(QPoint(0, 112));
    right.itemSize[1] = FormGrid::packSize(QSize(128, 24));
    right.props.insert("Edit/Align", "right");
    fields.append(right);
    CTEPageItem *c = canvas->addFieldItems(right);
    CTEPageItem *a = item(1);
    CTEPageItem *b = item(3);
    QVERIFY(a->previewWidget);
    // b shares a's picture and has no editor of its own.
    QVERIFY(!b->previewWidget);
    QCOMPARE(b->previewImage, a->previewImage);
    QVERIFY(c->previewWidget);
    QVERIFY(c->previewImage != a->previewImage);
    // A new size ends the sharing: b gets its own editor and a picture at 200x24.
    b->resize(200, 24);
    QVERIFY(b->previewWidget);
    QCOMPARE(b->previewImage.size(), QSize(200, 24));
    // The picture is the editor's at that size, as an unshared item draws it.
    CTEPageItem alone(page(), settings.get(), db.get(), false);
    alone.styleText = b->styleText;
    alone.alignment = b->alignment;
    alone.defaultColor = b->defaultColor;
    alone.resize(200, 24);
    alone.setType(CDataFile::TypeString);
    QCOMPARE(b->previewImage, alone.previewImage);
}

void TestTemplateCanvas::geometryPacksBack()
{
    addField(CDataFile::TypeString, "a", QRect(8, 8, 64, 16), QRect(8, 32, 128, 24));
    // Moved to x 2032 and resized to 16x48 directly, without the handles.
    item(1)->setGeometry(2032, 40, 16, 48);
    // applyItems writes item geometry back into the given definitions.
    canvas->applyItems(fields);
    QCOMPARE(fields.at(0).itemPos[1], FormGrid::pack(2032, 40));
    // The low byte is 254, which is 2032 / 8.
    QCOMPARE(fields.at(0).itemPos[1] & 0xff, 254);
    QCOMPARE(fields.at(0).itemSize[1], FormGrid::pack(16, 48));
    // The untouched title packs back to its original (8,8).
    QCOMPARE(fields.at(0).itemPos[0], FormGrid::pack(8, 8));
}

void TestTemplateCanvas::freeFunctions()
{
    // (0,0,10,10) and (9,9,5,5) share the pixel (9,9).
    QVERIFY(rectIntersects(0, 0, 10, 10, 9, 9, 5, 5));
    // The second rect starts at x 10, where the first ends, so they only touch.
    QVERIFY(!rectIntersects(0, 0, 10, 10, 10, 0, 5, 5));
    // A zero-width rect intersects nothing.
    QVERIFY(!rectIntersects(0, 0, 0, 10, 0, 0, 5, 5));
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(40, 50, 60, 0));
    // Every pixel's alpha is set to 128, whatever it was before (255 or 0), and the colour
    // channels are kept.
    setImageTransparency(image, 128);
    QCOMPARE(image.pixel(0, 0), qRgba(10, 20, 30, 128));
    QCOMPARE(image.pixel(1, 0), qRgba(40, 50, 60, 128));
}

QTEST_MAIN(TestTemplateCanvas)
#include "tst_templatecanvas.moc"
