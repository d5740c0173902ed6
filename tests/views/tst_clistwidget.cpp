/*
 * Tests CListWidget, which pairs a CDataGrid with a CListView of cards. It also covers a zoom
 * popup with sliders for row height and card scale, and static helpers for card scale settings and
 * image file names. init builds a 20-item collection from GridFixture and fills it into the grid.
 * The list widget sits in a splitter widget inside a parentless workspace. cleanup deletes the
 * workspace and then the database. ModalAnswer answers message boxes raised by drops, and key and
 * mouse events go straight to the list widget to check what it passes on to the grid.
 */
#include "../widgets/modalhelpers.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cmenu.h"
#include "gridfixture.h"
#include "testsupport.h"
#include "viewroles.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

// Answers the next message box with the button, as soon as it shows however
// long a busy machine takes; records whether one came. It waits no longer
// than the test function that made it.
struct ModalAnswer
{
    // Only message boxes match the predicate. The text is recorded before the button is clicked,
    // so it stays empty when no box appeared, which the tests that expect no question check.
    explicit ModalAnswer(QMessageBox::StandardButton button)
    {
        ModalTest::whenModal(
            [this, button](QWidget *modal) {
                auto *box = static_cast<QMessageBox *>(modal);
                text = box->text();
                box->button(button)->click();
            },
            [](QWidget *modal) { return qobject_cast<QMessageBox *>(modal) != nullptr; });
    }
    QString text;
};

// Turns each path into a file URL; the files need not exist.
QList<QUrl> localUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

} // namespace

class TestCListWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsInGridMode();
    void resizePlacesTheViews();
    void markerStandsUnderTheHundredPercentMark();

    void getScaled_data();
    void getScaled();
    void saveScaled_data();
    void saveScaled();
    void firstScaleChangeOfANewDatabase();

    void imageFileName_data();
    void imageFileName();
    void dropAsksOnceAndEmitsInOrder();
    void dropAnsweredNoEmitsNothing();
    void dropWithoutPicturesAsksNothing();
    void dropWithoutOpenDatabaseDoesNothing();

    void cardsFollowTheGridRows();
    void cardFillStopsAtAnUnknownRecord();
    void cardScaleSliderReadsTheChosenCard();
    void emptyDatabaseKeepsTheCards();

    void returnOpensTheLastSelectedItem();
    void returnWithoutSelectionDoesNothing();
    void otherKeysAndPressesGoToTheGrid();
    void rowHeightPopupShowsTheCurrentHeightSilently();
    void popupsNeedTheirAnchors();
    void cardViewSelectAllIsBracketed();

private:
    void drop(const QStringList &paths);

    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    CDataFile::FILTERS_OP m_search;
    QWidget *m_workspace = nullptr;
    CListWidget *m_list = nullptr;
};

void TestCListWidget::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestCListWidget::init()
{
    m_db = new CDataFile(nullptr, m_settings, false);
    GridFixture::makeCollection(*m_db, 20);
    m_workspace = new QWidget;
    auto *splitter = new QWidget(m_workspace);
    m_list = new CListWidget(nullptr, m_settings, m_db, &m_search, splitter);
    // The workspace turns drops on.
    m_list->setAcceptDrops(true);
    m_list->resize(400, 300);
    // The grid is filled after the widget has its size.
    GridFixture::fillGrid(*m_list->grid, *m_db);
}

void TestCListWidget::cleanup()
{
    // The workspace goes first, so no view outlives the database it points to.
    delete m_workspace;
    delete m_db;
}

void TestCListWidget::startsInGridMode()
{
    // In grid mode the grid and backdrop show and the cards are hidden. The card scale slider runs
    // 25–400 from 100, and the row height slider runs 22–176 and stays hidden until its popup
    // opens.
    QVERIFY(!m_list->grid->isHidden());
    QVERIFY(!m_list->backdrop->isHidden());
    QVERIFY(m_list->cardView->isHidden());
    QCOMPARE(m_list->grid->property("disableGradientBackground"), QVariant(true));
    QVERIFY(m_list->grid->verticalHeader()->isHidden());
    QVERIFY(m_list->grid->alternatingRowColors());
    QVERIFY(!m_list->grid->showGrid());
    QCOMPARE(m_list->cardView->viewMode(), QListView::IconMode);
    QCOMPARE(m_list->cardView->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(m_list->cardView->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(m_list->zoomPopup->parentWidget(), m_workspace);
    QCOMPARE(m_list->cardScaleSlider->minimum(), 25);
    QCOMPARE(m_list->cardScaleSlider->maximum(), 400);
    QCOMPARE(m_list->cardScaleSlider->value(), 100);
    QCOMPARE(m_list->cardScaleLabel->text(), QStringLiteral("100%"));
    QCOMPARE(m_list->rowHeightSlider->minimum(), 22);
    QCOMPARE(m_list->rowHeightSlider->maximum(), 176);
    QVERIFY(m_list->rowHeightSlider->isHidden());
    QCOMPARE(*m_list->zoomFactor, 1.0);
}

void TestCListWidget::resizePlacesTheViews()
{
    // Shown first so the resize lays out the children. The grid starts one pixel above the
    // backdrop, and the grid and the cards are two pixels taller than it.
    m_workspace->show();
    m_list->resize(500, 320);
    QCOMPARE(m_list->backdrop->geometry(), QRect(0, 7, 500, 312));
    QCOMPARE(m_list->grid->geometry(), QRect(0, 6, 500, 314));
    QCOMPARE(m_list->cardView->geometry(), QRect(0, 7, 500, 314));
}

void TestCListWidget::markerStandsUnderTheHundredPercentMark()
{
    const QImage &marker = m_list->markerImage;
    QCOMPARE(marker.size(), QSize(150, 31));
    // Spot checks only: a black column that moves from x 30–31 near the top to x 27 at the bottom,
    // with transparent pixels just left of it.
    QCOMPARE(marker.pixelColor(30, 0), QColor(Qt::black));
    QCOMPARE(marker.pixelColor(31, 10), QColor(Qt::black));
    QCOMPARE(marker.pixelColor(29, 10).alpha(), 0);
    QCOMPARE(marker.pixelColor(29, 28), QColor(Qt::black));
    QCOMPARE(marker.pixelColor(27, 30), QColor(Qt::black));
    QCOMPARE(marker.pixelColor(26, 30).alpha(), 0);
}

void TestCListWidget::getScaled_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("cardIndex");
    QTest::addColumn<int>("percent");
    // Element 0 is the chosen card and element 1 holds the scales joined by "[,]". Card -1 reads
    // scale 0 and card i reads scale i + 1. For "0", "150[,]200", card -1 gives 150 and card 0
    // gives 200. Any missing, empty or non-numeric scale gives 100.
    QTest::newRow("empty list") << QStringList() << -1 << 100;
    QTest::newRow("one entry") << QStringList { "-1" } << -1 << 100;
    QTest::newRow("default card") << QStringList { "-1", "150[,]200" } << -1 << 150;
    QTest::newRow("stored card 0") << QStringList { "0", "150[,]200" } << 0 << 200;
    QTest::newRow("beyond the list") << QStringList { "0", "150[,]200" } << 1 << 100;
    QTest::newRow("index -2") << QStringList { "0", "150[,]200" } << -2 << 100;
    QTest::newRow("not a number") << QStringList { "0", "100[,]big" } << 0 << 100;
    QTest::newRow("empty element") << QStringList { "0", "[,]75" } << -1 << 100;
    QTest::newRow("empty parts kept") << QStringList { "0", "[,]75" } << 0 << 75;
    // Card 5 reads scale index 6, the seventh element, 70.
    QTest::newRow("chosen 5, element 6")
        << QStringList { "5", "1[,]2[,]3[,]4[,]5[,]6[,]70" } << 5 << 70;
}

void TestCListWidget::getScaled()
{
    QFETCH(QStringList, settings);
    QFETCH(int, cardIndex);
    QFETCH(int, percent);
    m_db->doc.cardSettings = settings;
    QCOMPARE(CListWidget::getScaled(cardIndex, m_db), percent);
    // Reading leaves the settings untouched.
    QCOMPARE(m_db->doc.cardSettings, settings);
}

void TestCListWidget::saveScaled_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("storedCards");
    QTest::addColumn<int>("cardIndex");
    QTest::addColumn<QStringList>("expected");
    // The scales are filled up with 100 to one more than the number of stored cards. Card -2 then
    // stores nothing, which leaves three defaults for two cards.
    QTest::newRow("empty list, index -2: only the defaults")
        << QStringList() << 2 << -2 << QStringList { "-1", "100[,]100[,]100" };
    QTest::newRow("empty list, default card")
        << QStringList() << 0 << -1 << QStringList { "-1", "150" };
    QTest::newRow("fill up for a new card")
        << QStringList { "1", "100[,]100" } << 2 << 1 << QStringList { "1", "100[,]100[,]150" };
    // Extra scales beyond the stored cards are kept; card 0 overwrites only scale index 1, 120 →
    // 150.
    QTest::newRow("surplus of deleted cards stays")
        << QStringList { "0", "100[,]120[,]130[,]140" } << 1 << 0
        << QStringList { "0", "100[,]150[,]130[,]140" };
    // Card 5 would need scale index 6, past the two-element list, so nothing changes.
    QTest::newRow("beyond the filled-up list stores nothing")
        << QStringList { "0", "100[,]100" } << 1 << 5 << QStringList { "0", "100[,]100" };
    QTest::newRow("non-numeric entry replaced")
        << QStringList { "-1", "word[,]100" } << 1 << -1 << QStringList { "-1", "150[,]100" };
    // Element 0 is kept as given; only an empty list gets "-1".
    QTest::newRow("one entry gets its scales")
        << QStringList { "0" } << 1 << 0 << QStringList { "0", "100[,]150" };
}

void TestCListWidget::saveScaled()
{
    QFETCH(QStringList, settings);
    QFETCH(int, storedCards);
    QFETCH(int, cardIndex);
    QFETCH(QStringList, expected);
    m_db->doc.cardSettings = settings;
    m_db->doc.cards.clear();
    for (int i = 0; i < storedCards; ++i)
        m_db->doc.cards << QByteArray("card");
    CListWidget::saveScaled(cardIndex, 150, m_db);
    QCOMPARE(m_db->doc.cardSettings, expected);
}

void TestCListWidget::firstScaleChangeOfANewDatabase()
{
    m_db->doc.cardSettings.clear();
    m_db->doc.cards = { QByteArray("a") };
    // One stored card gives two default scales; the next save for card -1 overwrites scale 0 with
    // 130.
    CListWidget::saveScaled(-2, 130, m_db);
    QCOMPARE(m_db->doc.cardSettings, QStringList({ "-1", "100[,]100" }));
    CListWidget::saveScaled(-1, 130, m_db);
    QCOMPARE(CListWidget::getScaled(-1, m_db), 130);
    QCOMPARE(m_db->doc.cardSettings, QStringList({ "-1", "130[,]100" }));
}

void TestCListWidget::imageFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("image");
    QTest::newRow("upper-case JPG") << "/p/SCAN.JPG" << true;
    QTest::newRow("tiff") << "/p/scan.tiff" << true;
    QTest::newRow("tif") << "/p/scan.tif" << true;
    QTest::newRow("jpeg") << "/p/a.jpeg" << true;
    QTest::newRow("png") << "/p/a.png" << true;
    QTest::newRow("gif") << "/p/a.Gif" << true;
    QTest::newRow("bmp") << "/p/a.bmp" << true;
    // Only the file's suffix matters, in any case: a png folder does not make a text file an
    // image, and a .xbmp name is accepted.
    QTest::newRow("xbmp counts") << "/p/a.xbmp" << true;
    QTest::newRow("pdf") << "/p/a.pdf" << false;
    QTest::newRow("png folder, text file") << "/png/notes.txt" << false;
    QTest::newRow("no suffix") << "/p/scan" << false;
}

void TestCListWidget::imageFileName()
{
    QFETCH(QString, path);
    QFETCH(bool, image);
    QCOMPARE(CListWidget::isImageFileName(path), image);
}

void TestCListWidget::drop(const QStringList &paths)
{
    QMimeData mime;
    mime.setUrls(localUrls(paths));
    // A drop goes to the widget that took the drag when it entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list, &enter);
    // Failing here ends only this helper, and the caller still runs its checks.
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list, &event);
}

void TestCListWidget::dropAsksOnceAndEmitsInOrder()
{
    QSignalSpy requested(m_list, &CListWidget::pleaseCrateItemsFromImages);
    ModalAnswer answer(QMessageBox::Yes);
    // The pdf is skipped. One question is asked, and one signal carries the two pictures in the
    // order they were dropped.
    drop({ QStringLiteral("/p/b.JPG"), QStringLiteral("/p/doc.pdf"), QStringLiteral("/p/a.tiff") });
    QCOMPARE(answer.text, QStringLiteral("Create item(s) from images?"));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toStringList(), QStringList({ "/p/b.JPG", "/p/a.tiff" }));
}

void TestCListWidget::dropAnsweredNoEmitsNothing()
{
    QSignalSpy requested(m_list, &CListWidget::pleaseCrateItemsFromImages);
    ModalAnswer answer(QMessageBox::No);
    drop({ QStringLiteral("/p/b.png") });
    // The question was shown, but the answer No sends nothing.
    QVERIFY(!answer.text.isEmpty());
    QCOMPARE(requested.count(), 0);
}

void TestCListWidget::dropWithoutPicturesAsksNothing()
{
    QSignalSpy requested(m_list, &CListWidget::pleaseCrateItemsFromImages);
    ModalAnswer answer(QMessageBox::Yes);
    drop({ QStringLiteral("/p/doc.pdf") });
    // Gives a wrongly shown box time to appear before the empty text is checked.
    QTest::qWait(100);
    QVERIFY(answer.text.isEmpty());
    QCOMPARE(requested.count(), 0);
    // Web addresses are no local files.
    QMimeData mime;
    mime.setUrls({ QUrl(QStringLiteral("https://127.0.0.1/x.jpg")) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list, &event);
    QTest::qWait(100);
    QVERIFY(answer.text.isEmpty());
}

void TestCListWidget::dropWithoutOpenDatabaseDoesNothing()
{
    // With no fields in the header, the drop asks nothing and emits nothing.
    m_db->doc.docHeader.clear();
    QSignalSpy requested(m_list, &CListWidget::pleaseCrateItemsFromImages);
    ModalAnswer answer(QMessageBox::Yes);
    drop({ QStringLiteral("/p/b.png") });
    QTest::qWait(100);
    QVERIFY(answer.text.isEmpty());
    QCOMPARE(requested.count(), 0);
}

void TestCListWidget::cardsFollowTheGridRows()
{
    // Sorting by column 2, descending, makes grid order differ from record order, so the cards
    // must follow the rows.
    m_list->grid->sortByColumn(2, Qt::DescendingOrder);
    m_list->updateThumbs(m_db);
    const QList<itemView> &cards = m_list->cardItems();
    QCOMPARE(cards.size(), m_list->grid->rowCount());
    for (int row = 0; row < cards.size(); ++row) {
        const QModelIndex first = m_list->grid->model()->index(row, 0);
        const int id = first.data(ViewRoles::RecordId).toInt();
        QCOMPARE(cards.at(row).recordId, id);
        QCOMPARE(cards.at(row).recordIndex, m_db->getIndex(id));
        // First texts: field 0 of the record.
        QCOMPARE(cards.at(row).bottomTexts, QStringList { first.data().toString() });
        QVERIFY(cards.at(row).rightTexts.isEmpty());
        // Each card holds the widget's own zoom and width pointers, so a change there reaches
        // every card.
        QCOMPARE(cards.at(row).zoom, m_list->zoomFactor);
        QCOMPARE(cards.at(row).cardWidth, m_list->cardWidth);
        QCOMPARE(cards.at(row).searchElement, &m_search);
    }
    // The default card: 150 page units, 112 pixels.
    QCOMPARE(*m_list->cardWidth, 112);
    QCOMPARE(*m_list->cardHeight, 112);
}

void TestCListWidget::cardFillStopsAtAnUnknownRecord()
{
    // A row naming no record has no cell in column 0.
    m_list->grid->gridModel()->setRowRecord(5, 999999);
    m_list->updateThumbs(m_db);
    QCOMPARE(m_list->cardItems().size(), 5);
    m_list->grid->gridModel()->setRowRecord(3, -1);
    m_list->updateThumbs(m_db);
    QCOMPARE(m_list->cardItems().size(), 3);
}

void TestCListWidget::cardScaleSliderReadsTheChosenCard()
{
    m_db->doc.cards = { QByteArray("a"), QByteArray("b") };
    // Card 1 is chosen, so it reads scale index 2, 180; clearing the settings falls back to 100.
    m_db->doc.cardSettings = QStringList { "1", "100[,]120[,]180" };
    m_list->updateThumbs(m_db);
    QCOMPARE(m_list->cardScaleSlider->value(), 180);
    QCOMPARE(m_list->cardScaleLabel->text(), QStringLiteral("180%"));
    m_db->doc.cardSettings.clear();
    m_list->updateThumbs(m_db);
    QCOMPARE(m_list->cardScaleSlider->value(), 100);
}

void TestCListWidget::emptyDatabaseKeepsTheCards()
{
    m_list->updateThumbs(m_db);
    const int cards = m_list->cardItems().size();
    QVERIFY(cards > 0);
    CDataFile empty(nullptr, m_settings, false);
    // A database without items leaves the previous cards in place.
    m_list->updateThumbs(&empty);
    QCOMPARE(m_list->cardItems().size(), cards);
}

void TestCListWidget::returnOpensTheLastSelectedItem()
{
    m_list->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->grid->selectRow(2);
    QList<QModelIndex> opened;
    connect(m_list->grid, &CDataGrid::itemDoubleClicked, this,
            [&opened](const QModelIndex &cell) { opened << cell; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return sent to the list widget opens the last selected cell of row 2 through the grid's
    // itemDoubleClicked.
    QApplication::sendEvent(m_list, &press);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0), m_list->grid->selectedCells().constLast());
    QCOMPARE(opened.at(0).row(), 2);
}

void TestCListWidget::returnWithoutSelectionDoesNothing()
{
    m_list->grid->clearSelection();
    int opened = 0;
    connect(m_list->grid, &CDataGrid::itemDoubleClicked, this, [&opened] { ++opened; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
    QApplication::sendEvent(m_list, &press);
    QCOMPARE(opened, 0);
}

void TestCListWidget::otherKeysAndPressesGoToTheGrid()
{
    m_list->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->grid->setCurrentCell(3, 0);
    QList<QModelIndex> clicked;
    connect(m_list->grid, &CDataGrid::itemClicked, this,
            [&clicked](const QModelIndex &cell) { clicked << cell; });
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down goes to the grid, moves from row 3 and reports row 4; the mouse press is passed on as
    // the grid's press signal.
    QApplication::sendEvent(m_list, &down);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).row(), 4);
    int presses = 0;
    connect(m_list->grid, &CDataGrid::mousePressEventSignal, this, [&presses] { ++presses; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_list, &press);
    QCOMPARE(presses, 1);
    // In card mode the grid is hidden and hears nothing.
    m_list->grid->hide();
    QApplication::sendEvent(m_list, &down);
    QApplication::sendEvent(m_list, &press);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(presses, 1);
}

void TestCListWidget::rowHeightPopupShowsTheCurrentHeightSilently()
{
    m_workspace->show();
    auto *ribbon = new QWidget(m_workspace);
    auto *arrow = new QPushButton(ribbon);
    arrow->setGeometry(10, 10, 20, 20);
    ribbon->show();
    // Only the second anchor is given, which is enough for the row height popup.
    m_list->setPopupAnchors(nullptr, arrow);
    m_list->setRowHeightSource([] { return 50; });
    QSignalSpy changed(m_list->rowHeightSlider, &QSlider::valueChanged);
    m_list->slotPopupScaleGrid();
    QCOMPARE(m_list->rowHeightSlider->value(), 50);
    // The slider takes the current height, 50, without emitting valueChanged.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_list->rowHeightLabel->text(), QStringLiteral("  50 px  "));
    // The workspace translates the unit only on a label that carries settings.
    QCOMPARE(m_list->rowHeightLabel->getSetting(), m_settings);
    QVERIFY(!m_list->rowHeightSlider->isHidden());
    QVERIFY(m_list->cardScaleSlider->isHidden());
    QVERIFY(m_list->zoomPopup->isVisible());
    const QPoint p = ribbon->mapToGlobal(arrow->pos());
    // The popup sits at the arrow's global x. Its y is 70% down the 20-pixel arrow plus 19: for an
    // arrow at global y 100, int(114) + 19 = 133.
    QCOMPARE(m_list->zoomPopup->pos(), QPoint(p.x(), int(20 * 0.7 + p.y()) + 19));
    QVERIFY(m_list->sliderContainer->pixmap(Qt::ReturnByValue).isNull());
    // Hidden here so the popup does not outlast the test.
    m_list->zoomPopup->hide();
}

void TestCListWidget::popupsNeedTheirAnchors()
{
    // Without anchors neither popup shows. Opening the card scale popup still shows its slider and
    // hides the row height slider.
    m_list->slotPopupScaleGrid();
    QVERIFY(!m_list->zoomPopup->isVisible());
    m_list->slotPopupScaleThumbs();
    QVERIFY(!m_list->zoomPopup->isVisible());
    QVERIFY(!m_list->cardScaleSlider->isHidden());
    QVERIFY(m_list->rowHeightSlider->isHidden());
}

void TestCListWidget::cardViewSelectAllIsBracketed()
{
    QStringList events;
    connect(m_list->cardView, &CListView::signalSelectAllStart, this,
            [&] { events << QStringLiteral("start"); });
    connect(m_list->cardView, &CListView::signalSelectAllEnd, this,
            [&] { events << QStringLiteral("end"); });
    // The card view brackets selectAll with a start signal and then an end signal.
    m_list->cardView->selectAll();
    QCOMPARE(events, QStringList({ "start", "end" }));
}

QTEST_MAIN(TestCListWidget)
#include "tst_clistwidget.moc"
