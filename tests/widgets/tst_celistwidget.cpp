/*
 * Qt Test cases for CEListWidget and its check-box subclass. They cover grid keyboard navigation
 * once setOneRowElementsCount groups items into rows, the style sheet rule added by
 * updateStylesheet, paint blocking, the optional press and release signals, and mass-edit marking
 * through the "isMassEdit" property on the list or a holder widget. They also check
 * CheckboxListWidgetItem rows, whose check state ignores setCheckState while locked and is changed
 * by setSkipSetCheckState(false), setCheckedAll or a click. Every test shares the CAppSettings
 * made in initTestCase; bigTextScale changes its textScale and sets it back to 1.0.
 */
#include "aweasomelistwidgetitemcheckbox.h"
#include "cappsettings.h"
#include "celistwidget.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Each item's text is its own index.
void fill(QListWidget &list, int count)
{
    for (int i = 0; i < count; ++i)
        list.addItem(QString::number(i));
}

// A negative row clears both the selection and the current item, so selectedIndex reports -1, as
// gridUpDown expects.
void select(QListWidget &list, int row)
{
    if (row < 0) {
        list.clearSelection();
        list.setCurrentItem(nullptr, QItemSelectionModel::Clear);
        return;
    }
    list.setCurrentRow(row);
}

} // namespace

class TestCEListWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void gridUpDown_data();
    void gridUpDown();
    void gridRight_data();
    void gridRight();
    void zeroPerRowActsLikePlainList();
    void defaultStyleOnlyOnUpdate();
    void blockPaintStopsPainting();
    void pressAndReleaseSignals();
    void layoutAndRemovalSignals();
    void massEditClick_data();
    void massEditClick();

    void lockedItemIgnoresSetCheckState();
    void setCheckedAllEmitsOnce();
    void clickTogglesAndRelocks();
    void rowPaintsCheckMark();
    void bigTextScale();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

// initTestCase runs before any other slot; the settings are children of the test object and are
// deleted with it.
void TestCEListWidget::initTestCase()
{
    m_settings = new CAppSettings(this);
}

// Each row gives the key, the selected item (-1 for none), and the column and signal row expected
// afterwards.
void TestCEListWidget::gridUpDown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    // Four items per row.
    QTest::newRow("down on item 5") << int(Qt::Key_Down) << 5 << 3 << 2;
    QTest::newRow("down on item 4") << int(Qt::Key_Down) << 4 << 0 << 1;
    QTest::newRow("down without selection") << int(Qt::Key_Down) << -1 << 1 << 0;
    QTest::newRow("up on item 0") << int(Qt::Key_Up) << 0 << 0 << 0;
    QTest::newRow("up on item 7") << int(Qt::Key_Up) << 7 << 1 << 2;
}

// Only the signal for the pressed key may fire, exactly once, carrying the row; the other stays
// silent.
void TestCEListWidget::gridUpDown()
{
    QFETCH(int, key);
    QFETCH(int, selected);
    QFETCH(int, column);
    QFETCH(int, row);
    CEListWidget list(m_settings, QString(), nullptr);
    fill(list, 12);
    list.setOneRowElementsCount(4);
    list.show();
    select(list, selected);
    QCOMPARE(list.selectedIndex(), selected);
    QSignalSpy down(&list, &CEListWidget::signalSelectedRowDown);
    QSignalSpy up(&list, &CEListWidget::signalSelectedRowUp);
    QTest::keyClick(&list, Qt::Key(key));
    QCOMPARE(list.getSelectedColumn(), column);
    QSignalSpy &spy = key == Qt::Key_Down ? down : up;
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), row);
    QCOMPARE((key == Qt::Key_Down ? up : down).count(), 0);
}

void TestCEListWidget::gridRight_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("after");
    QTest::newRow("end of first row stays") << 3 << 3;
    QTest::newRow("end of second row stays") << 7 << 7;
    QTest::newRow("inside a row moves") << 2 << 3;
}

void TestCEListWidget::gridRight()
{
    QFETCH(int, selected);
    QFETCH(int, after);
    CEListWidget list(m_settings, QString(), nullptr);
    list.setViewMode(QListView::IconMode);
    list.setFlow(QListView::LeftToRight);
    list.setWrapping(true);
    list.setGridSize(QSize(50, 50));
    // The width fits four 50-pixel grid cells, matching the count of four per row, so Right at a
    // row's last item has nowhere to go.
    list.resize(4 * 50 + 30, 300);
    fill(list, 12);
    list.setOneRowElementsCount(4);
    list.show();
    list.setCurrentRow(selected);
    QTest::keyClick(&list, Qt::Key_Right);
    QCOMPARE(list.selectedIndex(), after);
}

// With zero per row, Down moves to the next item as in a plain list, no row signal fires and the
// column is -1.
void TestCEListWidget::zeroPerRowActsLikePlainList()
{
    CEListWidget list(m_settings, QString(), nullptr);
    fill(list, 8);
    list.setOneRowElementsCount(0);
    list.show();
    list.setCurrentRow(3);
    QSignalSpy down(&list, &CEListWidget::signalSelectedRowDown);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(down.count(), 0);
    QCOMPARE(list.getSelectedColumn(), -1);
    QCOMPARE(list.selectedIndex(), 4);
}

void TestCEListWidget::defaultStyleOnlyOnUpdate()
{
    // The plain base widget keeps its style sheet when updateStylesheet is called.
    AweasomeListWidget plain(m_settings, QStringLiteral("CEntryDlg QWidget "), nullptr);
    const QString before = plain.styleSheet();
    plain.updateStylesheet();
    QCOMPARE(plain.styleSheet(), before);

    CEListWidget list(m_settings, QStringLiteral("CEntryDlg QWidget "), nullptr);
    // CEListWidget sets this property at construction, but adds its selected-item rule only when
    // updateStylesheet is called, after the given prefix.
    QCOMPARE(list.property("CEListWidget_").toBool(), true);
    QVERIFY(!list.styleSheet().contains(QLatin1String("CEListWidget[")));
    list.updateStylesheet();
    QVERIFY(list.styleSheet().endsWith(
        QLatin1String("  CEntryDlg QWidget  CEListWidget[CEListWidget_=true]::item:selected { "
                      "color: black; } ")));
}

void TestCEListWidget::blockPaintStopsPainting()
{
    CEListWidget list(m_settings, QString(), nullptr);
    list.setStyleSheet(QStringLiteral("QListWidget { background: white; } "
                                      "QListWidget::item { background: rgb(10, 200, 10); }"));
    list.addItem(QStringLiteral("a"));
    list.resize(100, 100);
    list.show();
    const QPoint inItem = list.visualItemRect(list.item(0)).center();
    // 30 pixels right of the item's centre is still inside the item, so it shows the item's green;
    // after setBlockPaint(true) only the white view background is left.
    QCOMPARE(list.viewport()->grab().toImage().pixelColor(inItem + QPoint(30, 0)),
             QColor(10, 200, 10));
    list.setBlockPaint(true);
    QCOMPARE(list.viewport()->grab().toImage().pixelColor(inItem + QPoint(30, 0)),
             QColor(Qt::white));
}

void TestCEListWidget::pressAndReleaseSignals()
{
    CEListWidget list(m_settings, QString(), nullptr);
    fill(list, 2);
    list.show();
    QSignalSpy pressed(&list, &CEListWidget::mousePressedSignal);
    QSignalSpy released(&list, &CEListWidget::mouseReleasedSignal);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // Both signals are off by default, and each setter turns one of them on.
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(released.count(), 0);
    list.setneedEmitMousePressSignal(true);
    list.setNeedEmitMouseReleaseSignal(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 1);
}

void TestCEListWidget::layoutAndRemovalSignals()
{
    CEListWidget list(m_settings, QString(), nullptr);
    list.show();
    QSignalSpy edited(&list, &CEListWidget::signalEdited);
    QSignalSpy moved(&list, &CEListWidget::signalMoved);
    // A LayoutRequest event emits signalEdited once.
    QCoreApplication::postEvent(&list, new QEvent(QEvent::LayoutRequest));
    QCoreApplication::processEvents();
    QCOMPARE(edited.count(), 1);
    // Creating and at once deleting a child widget emits signalMoved exactly once.
    delete new QWidget(&list);
    QCOMPARE(moved.count(), 1);
}

void TestCEListWidget::massEditClick_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("control");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("after");
    QTest::newRow("left click edits") << "true" << false << int(Qt::LeftButton) << "true|edited";
    QTest::newRow("control click takes back")
        << "true|edited" << true << int(Qt::LeftButton) << "true";
    QTest::newRow("right click leaves") << "true" << false << int(Qt::RightButton) << "true";
    QTest::newRow("outside mass edit") << "false" << false << int(Qt::LeftButton) << "false";
}

void TestCEListWidget::massEditClick()
{
    QFETCH(QString, before);
    QFETCH(bool, control);
    QFETCH(int, button);
    QFETCH(QString, after);
    bool controlHeld = control;
    QWidget holder;
    holder.setProperty("isMassEdit", before);
    // The holder is passed here in the parent position with no separate holder, so the click marks
    // the list itself.
    CEListWidget list(m_settings, QString(), &controlHeld, &holder, nullptr);
    list.show();
    // Without a holder the list marks itself.
    list.setProperty("isMassEdit", before);
    QTest::mouseClick(list.viewport(), Qt::MouseButton(button), {}, QPoint(5, 5));
    QCOMPARE(list.property("isMassEdit").toString(), after);

    // With the holder passed as the last argument, the click marks the holder instead of the list.
    CEListWidget held(m_settings, QString(), &controlHeld, nullptr, &holder);
    held.show();
    QTest::mouseClick(held.viewport(), Qt::MouseButton(button), {}, QPoint(5, 5));
    QCOMPARE(holder.property("isMassEdit").toString(), after);
}

void TestCEListWidget::lockedItemIgnoresSetCheckState()
{
    CheckBoxCEListWidget list(m_settings, nullptr, QString());
    auto *item = new CheckboxListWidgetItem(QStringLiteral("Topic"));
    // Adding with true locks the item, so the setCheckState below changes nothing and emits
    // nothing.
    list.addItem(item, true);
    QSignalSpy changed(&list, &CheckBoxCEListWidget::valuesCustomChanged);
    item->setCheckState(Qt::Checked);
    QVERIFY(!item->getChecked());
    QCOMPARE(changed.count(), 0);

    // Once unlocked, setCheckState checks the item and emits valuesCustomChanged once.
    item->setSkipSetCheckState(false);
    item->setCheckState(Qt::Checked);
    QVERIFY(item->getChecked());
    QCOMPARE(changed.count(), 1);
    // No native check box stays behind.
    QVERIFY(!item->data(Qt::CheckStateRole).isValid());
    // The item shows a row widget that carries the check state and the text, while the item's own
    // text is left empty.
    auto *row = qobject_cast<AweasomeListWidgetItemCheckbox *>(list.itemWidget(item));
    QVERIFY(row);
    QVERIFY(row->isChecked());
    QCOMPARE(row->text, QStringLiteral("Topic"));
    QVERIFY(item->text().isEmpty());
}

void TestCEListWidget::setCheckedAllEmitsOnce()
{
    CheckBoxCEListWidget list(m_settings, nullptr, QString());
    for (int i = 0; i < 5; ++i)
        list.addItem(new CheckboxListWidgetItem(QString::number(i)), false);
    QSignalSpy changed(&list, &CheckBoxCEListWidget::valuesCustomChanged);
    // Checking all items emits a single signal rather than one per item, and leaves each item
    // locked again.
    list.setCheckedAll(true, true);
    QCOMPARE(changed.count(), 1);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(list.item(i)->getChecked());
        // Locked again afterwards.
        list.item(i)->setCheckState(Qt::Unchecked);
        QVERIFY(list.item(i)->getChecked());
    }
    // Unchecking all with false, false adds no signal.
    list.setCheckedAll(false, false);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!list.item(2)->getChecked());
}

void TestCEListWidget::clickTogglesAndRelocks()
{
    CheckBoxCEListWidget list(m_settings, nullptr, QString());
    for (int i = 0; i < 3; ++i)
        list.addItem(new CheckboxListWidgetItem(QString::number(i)), true);
    list.resize(200, 200);
    list.show();
    QSignalSpy changed(&list, &CheckBoxCEListWidget::valuesCustomChanged);
    // The click lands on the painted row, which passes it to the list.
    QWidget *row = list.itemWidget(list.item(1));
    // Each click on the row toggles the item and emits once; setCheckState between the clicks is
    // ignored because the item is locked again.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, row->height() / 2));
    QVERIFY(list.item(1)->getChecked());
    QCOMPARE(changed.count(), 1);
    list.item(1)->setCheckState(Qt::Unchecked);
    QVERIFY(list.item(1)->getChecked());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, row->height() / 2));
    QVERIFY(!list.item(1)->getChecked());
    QCOMPARE(changed.count(), 2);
    QVERIFY(list.isEnabled());
}

void TestCEListWidget::rowPaintsCheckMark()
{
    AweasomeListWidgetItemCheckbox row(m_settings, nullptr);
    row.resize(200, 24);
    row.iconColor = QColor(200, 0, 0);
    // Counts strongly red pixels in the 24-by-24 square on the left, where the check mark is
    // painted in iconColor.
    auto redPixels = [&row] {
        const QImage image = row.grab().toImage();
        int count = 0;
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 24; ++y)
                count += QColor(image.pixel(x, y)).red() > 150
                    && QColor(image.pixel(x, y)).green() < 100;
        return count;
    };
    QCOMPARE(redPixels(), 0);
    QSignalSpy changed(&row, &AweasomeListWidgetItemCheckbox::valueCustomChanged);
    // Checking with false as the second argument paints the mark without emitting
    // valueCustomChanged, and the far right of the row stays white.
    row.setChecked(true, false);
    QCOMPARE(changed.count(), 0);
    QVERIFY(redPixels() > 5);
    QCOMPARE(row.grab().toImage().pixelColor(150, 2), QColor(Qt::white));
}

void TestCEListWidget::bigTextScale()
{
    // With the text scale Big the check mark grows with it.
    AweasomeListWidgetItemCheckbox normal(m_settings, nullptr);
    normal.resize(200, 40);
    normal.iconColor = QColor(200, 0, 0);
    normal.setChecked(true, false);
    // Measures the span of columns holding low-green pixels in the left 40-by-40 square, the check
    // mark's painted width.
    auto inkWidth = [](QWidget &w) {
        const QImage image = w.grab().toImage();
        int left = 1000, right = -1;
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                if (QColor(image.pixel(x, y)).green() < 100) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        return right - left;
    };
    const int normalWidth = inkWidth(normal);
    // The shared settings are put back to 1.0 right after measuring, before the check can fail.
    m_settings->textScale = 2.0;
    const int bigWidth = inkWidth(normal);
    m_settings->textScale = 1.0;
    QVERIFY2(bigWidth > normalWidth * 3 / 2,
             qPrintable(QStringLiteral("%1 vs %2").arg(bigWidth).arg(normalWidth)));
}

// QTEST_MAIN builds the application, and the moc include is needed for the Q_OBJECT class declared
// here.
QTEST_MAIN(TestCEListWidget)
#include "tst_celistwidget.moc"
