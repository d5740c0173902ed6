// The card list view in a real record list: the model, the sizes, the cards
// drawn on screen against the same card drawn directly, the selection wash,
// the default and stored card designs and the record walk over pages and
// blocks.

#include "cardlistrendering.h"
#include "cdatagrid.h"
#include "cdrawmode.h"
#include "clistview.h"
#include "clistwidget.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "gridfixture.h"
#include "reportfixtures.h"
#include "viewitemdelegate.h"
#include "viewlistitemwidget.h"
#include "viewlistmodel.h"
#include "viewroles.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QtTest>

namespace {

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels of a that differ from b by more than a shade.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2
                || qAbs(qBlue(p) - qBlue(q)) > 2)
                ++n;
        }
    return n;
}

bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Counts the paints of the card surface.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A card document of its own: a page of w x h units with a data item of the
// title field, as the designer saves it.
QByteArray storedCard(CDataFile *db, double w, double h)
{
    CReportPE doc(db, nullptr);
    doc.currentPage->setPageSize(QSizeF(w, h));
    CREPageItem *item = doc.addDataItem(QStringLiteral("Title"), QPoint(20, 20), QSize(100, 30));
    item->fieldId = QStringLiteral("title");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    doc.save(out);
    return bytes;
}

// A card document whose page of 150 x 150 units shows the first picture of
// the record at (5, 5): fitted into 140 x 120 and centred, or at its natural
// size (fitMode 0).
QByteArray pictureCard(CDataFile *db, int fitMode = 1)
{
    CReportPE doc(db, nullptr);
    CREPage *page = doc.currentPage;
    page->setPageSize(QSizeF(150, 150));
    auto *holder = new CREPageItem(db);
    holder->type = CREPageItem::TypeHolder;
    QPainterPath shape;
    shape.addRect(0, 0, 140, 120);
    holder->shape = shape;
    holder->setBoundSize(QSizeF(140, 120));
    holder->transform = QTransform::fromTranslate(5, 5);
    holder->fixedContent = true;
    auto *picture = new CREPageItem(db);
    picture->type = CREPageItem::TypeRecordImage;
    picture->fieldId = QStringLiteral("images");
    picture->alignment = 4;
    picture->fitMode = fitMode;
    picture->setBoundSize(QSizeF(140, 120));
    picture->holder = holder;
    holder->content = picture;
    page->items.append(holder);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    doc.save(out);
    return bytes;
}

// An 800 x 400 photograph: the left half red, the right half blue.
QImage halvesPicture()
{
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(qRgb(220, 20, 20));
    QPainter painter(&image);
    painter.fillRect(400, 0, 400, 400, qRgb(20, 20, 220));
    return image;
}

bool near(QRgb pixel, QRgb expected)
{
    return qAbs(qRed(pixel) - qRed(expected)) < 40 && qAbs(qGreen(pixel) - qGreen(expected)) < 40
        && qAbs(qBlue(pixel) - qBlue(expected)) < 40;
}

// Pixels of a that differ from b by more than JPEG and scaling noise.
int clearlyDifferingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y)))
                ++n;
    return n;
}

} // namespace

class TestCardList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modelHandsOutItsItems();
    void cardsFollowRemovedRecords();
    void defaultCardHoldsTwoFieldsOfTheTemplate();
    void defaultCardShowsTheTitleWhileNoCardWasChosen();
    void storedCardGivesTheCardSize();
    void sizeHintFollowsZoomAndTextScaleWithoutARefill();
    void cardsOnScreenMatchTheCardDrawnDirectly();
    void selectedCardGetsTheWash();
    void cardPastTheRecordsPaintsBlank();
    void onlyVisibleCardsArePainted();
    void recordWalkBindsPagesAndBlocks();
    void cardPictureLooksAsTheWholePicture();
    void cardPictureIsDecodedAtTheDrawnSize_data();
    void cardPictureIsDecodedAtTheDrawnSize();

private:
    int useHalvesPicture(int fitMode = 1);

    QImage directCard(int position, const QSize &size) const;
    QImage cardOnScreen(int card) const;

    std::unique_ptr<ReportFixture> m_fx;
    CDataFile::FILTERS_OP m_search;
    QWidget *m_workspace = nullptr;
    CListWidget *m_list = nullptr;
};

void TestCardList::init()
{
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY(m_fx->open());
    CDataFile *db = m_fx->db.get();
    db->setCFilePath(m_fx->home->filePath(QStringLiteral("Coins")));
    db->setCFileName(QStringLiteral("Coins.skn"));
    for (int i = 0; i < db->doc.lines.size(); ++i)
        db->doc.lines.at(i)->id = 100 + i;
    db->doc.lines.reindex();
    db->doc.icon = QImage(32, 32, QImage::Format_RGB32); // the database's own icon
    db->doc.icon.fill(Qt::darkCyan);
    db->genLocalData();

    m_workspace = new QWidget;
    auto *splitter = new QWidget(m_workspace);
    m_list = new CListWidget(m_fx->storage.get(), m_fx->settings.get(), db, &m_search, splitter);
    m_list->resize(500, 400);
    GridFixture::fillGrid(*m_list->grid, *db);
    CardListRendering::install(m_list, m_fx->storage.get());
    m_list->cardView->show();
    m_list->grid->hide();
}

void TestCardList::cleanup()
{
    delete m_workspace;
    m_workspace = nullptr;
    m_fx.reset();
}

// Draws the card window's page bound to one record, at the widget's size.
struct PageSurface : QWidget
{
    CReportPE *doc = nullptr;
    CDataFile *db = nullptr;
    int position = 0;
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        CREPage *page = doc->currentPage;
        page->recordIndex = position;
        page->pageNumber = 1;
        page->prefillData();
        page->textScale = 1.0;
        page->selMode = true;
        CDrawMode mode;
        mode.preview = true;
        mode.data = true;
        mode.boundaries = true;
        mode.dataFile = db;
        page->draw(&painter, QRectF(rect()), &mode, &doc->drawStyle, true, false);
    }
};

// The card of the record drawn straight from the card window's page, at
// twice the size and shown at half, as the card view shows it.
QImage TestCardList::directCard(int position, const QSize &size) const
{
    PageSurface surface;
    surface.doc = m_list->cardWindow()->content()->m_pReportPE;
    surface.db = m_fx->db.get();
    surface.position = position;
    surface.resize(size * 2);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(0.5, 0.5);
    surface.render(&painter, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return rgb(image);
}

QImage TestCardList::cardOnScreen(int card) const
{
    CListView *view = m_list->cardView;
    const QRect r = view->visualRect(view->model()->index(card, 0));
    return rgb(view->viewport()->grab().toImage()).copy(r);
}

void TestCardList::modelHandsOutItsItems()
{
    viewListModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    itemView a;
    a.recordId = 7;
    model.items << a << a;
    model.items[1].recordId = 8;
    QCOMPARE(model.rowCount(), 2);
    const QVariant v = model.data(model.index(1, 0), Qt::DisplayRole);
    QCOMPARE(v.userType(), qMetaTypeId<itemView *>());
    QCOMPARE(v.userType(), QMetaType::type("itemView *"));
    // A pointer at the stored item, not at a copy.
    QCOMPARE(v.value<itemView *>(), &model.items[1]);
    QCOMPARE(cardItemOf(model.index(1, 0))->recordId, 8);
    QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isValid());
    QVERIFY(!model.data(model.index(1, 0), Qt::UserRole).isValid());
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEnabled);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);

    // The record list's model is the card view's.
    QCOMPARE(m_list->cardView->model(), m_list->cardModel);
    QCOMPARE(m_list->cardView->itemDelegate(), m_list->cardRendering()->delegate());

    // The record list's refills keep the model consistent for its views.
    QAbstractItemModelTester tester(m_list->cardModel,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_list->updateThumbs(m_fx->db.get());
    QCOMPARE(m_list->cardModel->rowCount(), m_fx->db->doc.lines.size());
    m_list->updateThumbs(m_fx->db.get());
    QCOMPARE(m_list->cardModel->rowCount(), m_fx->db->doc.lines.size());
}

// A delete takes items out of the list before their formulas are
// recalculated: from then on each card draws (by position) the item it
// names, and the cards of the items gone are gone.
void TestCardList::cardsFollowRemovedRecords()
{
    CDataFile *db = m_fx->db.get();
    QVERIFY(db->doc.lines.size() >= 2);
    QSignalSpy removedRows(m_list->cardModel, &QAbstractItemModel::rowsRemoved);
    m_list->updateThumbs(db);
    QList<int> ids;
    for (const itemView &card : m_list->cardItems())
        ids << card.recordId;
    QVERIFY(ids.removeOne(int(db->doc.lines.at(0)->id)));

    QVERIFY(db->doc.lines.removePositions({ 0 }));
    db->recordsRemoved({ 0 });

    // The view hears of it: the card's row goes, the others stay.
    QCOMPARE(removedRows.size(), 1);
    QCOMPARE(m_list->cardModel->rowCount(), ids.size());
    for (int row = 0; row < ids.size(); ++row) {
        const itemView &card = m_list->cardItems().at(row);
        QCOMPARE(card.recordId, ids.at(row));
        QCOMPARE(int(db->doc.lines.at(card.recordIndex)->id), card.recordId);
        QCOMPARE(m_list->cardModel->index(row, 0).data(ViewRoles::ShownItem).toInt(),
                 card.recordId);
    }
}

void TestCardList::defaultCardHoldsTwoFieldsOfTheTemplate()
{
    m_list->updateThumbs(m_fx->db.get());
    QCOMPARE(m_list->cardItems().size(), 2);
    CReportCreatorWin *window = m_list->cardWindow();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->content()->m_mode, int(CReportCreator::CardMode));
    for (const itemView &card : m_list->cardItems())
        QCOMPARE(card.cardWindow, window);
    CReportPE *doc = window->content()->m_pReportPE;
    QCOMPARE(doc->reportName, QStringLiteral("Cards"));
    CREPage *page = doc->currentPage;
    QCOMPARE(page->width, 150.0);
    QCOMPARE(page->height, 150.0);
    QCOMPARE(*m_list->cardWidth, 112);
    QCOMPARE(*m_list->cardHeight, 112);
    QCOMPARE(page->items.size(), 2);
    // Field 1 above, left aligned; field 0 below, centred; 12 points.
    const CREPageItem *top = page->items.at(0)->content;
    const CREPageItem *bottom = page->items.at(1)->content;
    QCOMPARE(top->type, int(CREPageItem::TypeData));
    QCOMPARE(top->fieldId, QStringLiteral("notes"));
    QCOMPARE(top->alignment, 1);
    QCOMPARE(top->boundSize, QSizeF(144, 75));
    QCOMPARE(bottom->fieldId, QStringLiteral("title"));
    QCOMPARE(bottom->alignment, 4);
    QCOMPARE(bottom->boundSize, QSizeF(144, 60));
    QCOMPARE(top->font.pointSize(), 12);
    const QRectF topBox = page->items.at(0)->transform.mapRect(QRectF(0, 0, 144, 75));
    const QRectF bottomBox = page->items.at(1)->transform.mapRect(QRectF(0, 0, 144, 60));
    QVERIFY(topBox.top() < bottomBox.top());
    QVERIFY(QRectF(0, 0, 150, 150).contains(topBox));
    QVERIFY(QRectF(0, 0, 150, 150).contains(bottomBox));

    // A refill replaces the window.
    const QPointer<CReportCreatorWin> old = window;
    m_list->updateThumbs(m_fx->db.get());
    QVERIFY(old.isNull());
    QVERIFY(m_list->cardWindow());

    // A template whose field 1 is a picture list gives a record-image item.
    std::swap(m_fx->db->doc.docHeader[1], m_fx->db->doc.docHeader[2]);
    m_list->updateThumbs(m_fx->db.get());
    const CREPageItem *picture = m_list->cardWindow()->content()->m_pReportPE->currentPage
                                     ->items.at(0)->content;
    QCOMPARE(picture->type, int(CREPageItem::TypeRecordImage));
    QCOMPARE(picture->index, -1);
    QCOMPARE(picture->alignment, 4);
}

void TestCardList::defaultCardShowsTheTitleWhileNoCardWasChosen()
{
    CDataFile *db = m_fx->db.get();
    struct Case
    {
        QStringList settings;
        bool title;
    };
    const QVector<Case> cases { { {}, false },
                                { { QStringLiteral("-1") }, true },
                                { { QStringLiteral("-1"), QStringLiteral("100") }, false } };
    for (const Case &c : cases) {
        // The slider handler is not connected here: the settings stay.
        db->doc.cardSettings = c.settings;
        m_list->updateThumbs(db);
        CREPage *page = m_list->cardWindow()->content()->m_pReportPE->currentPage;
        QCOMPARE(page->titleOnDefaultCard, c.title);
    }
}

void TestCardList::storedCardGivesTheCardSize()
{
    CDataFile *db = m_fx->db.get();
    db->doc.cards = { storedCard(db, 150, 150), storedCard(db, 300, 150) };
    db->doc.cardSettings = QStringList { QStringLiteral("1") };
    m_list->updateThumbs(db);
    CReportPE *doc = m_list->cardWindow()->content()->m_pReportPE;
    QCOMPARE(doc->currentPage->width, 300.0);
    QCOMPARE(*m_list->cardWidth, int(300 / 1.334));
    QCOMPARE(*m_list->cardHeight, 112);
    QCOMPARE(doc->currentPage->items.size(), 1);
    QCOMPARE(doc->currentPage->items.at(0)->content->fieldId, QStringLiteral("title"));

    // An index past the stored designs draws the default card.
    db->doc.cardSettings = QStringList { QStringLiteral("5") };
    m_list->updateThumbs(db);
    QCOMPARE(m_list->cardWindow()->content()->m_pReportPE->reportName, QStringLiteral("Cards"));

    // A design that does not read leaves no page: cards of no size, drawn
    // blank.
    db->doc.cards = { QByteArray("not a card") };
    db->doc.cardSettings = QStringList { QStringLiteral("0") };
    m_list->updateThumbs(db);
    QCOMPARE(*m_list->cardWidth, 0);
    viewListItemWidget surface(m_fx->storage.get());
    const QImage blank = surface.getThumbImage(0, db, m_list->cardWindow(), 1.0, false, nullptr);
    QCOMPARE(blank.size(), QSize(10, 10));
    QVERIFY(allWhite(rgb(blank)));
}

void TestCardList::sizeHintFollowsZoomAndTextScaleWithoutARefill()
{
    m_list->updateThumbs(m_fx->db.get());
    auto *delegate = m_list->cardRendering()->delegate();
    const QModelIndex first = m_list->cardModel->index(0, 0);
    const itemView *before = cardItemOf(first);
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), first), QSize(112, 112));
    *m_list->zoomFactor = 2.0;
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), first), QSize(224, 224));
    m_fx->settings->textScale = 1.5;
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), first), QSize(336, 336));
    QCOMPARE(cardItemOf(first), before);

    // Laid out again, the view shows the new size.
    m_fx->settings->textScale = 1.0;
    m_list->cardView->reset();
    QTRY_COMPARE(m_list->cardView->visualRect(first).size(), QSize(224, 224));
}

void TestCardList::cardsOnScreenMatchTheCardDrawnDirectly()
{
    m_workspace->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_workspace));
    m_list->updateThumbs(m_fx->db.get());
    QTRY_COMPARE(m_list->cardView->visualRect(m_list->cardModel->index(0, 0)).size(),
                 QSize(112, 112));
    // Grid row n shows card n: the grid lists the records the other way round.
    m_list->grid->gridModel()->setRows({ 1, 0 });
    m_list->updateThumbs(m_fx->db.get());
    QCOMPARE(m_list->cardItems().at(0).recordIndex, 1);

    const QImage first = cardOnScreen(0);
    const QImage second = cardOnScreen(1);
    QVERIFY(!allWhite(first));
    QVERIFY(differingPixels(first, second) > 20);
    QCOMPARE(differingPixels(first, directCard(1, QSize(112, 112))), 0);
    QCOMPARE(differingPixels(second, directCard(0, QSize(112, 112))), 0);
}

void TestCardList::selectedCardGetsTheWash()
{
    m_workspace->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_workspace));
    m_list->updateThumbs(m_fx->db.get());
    QTRY_COMPARE(m_list->cardView->visualRect(m_list->cardModel->index(0, 0)).size(),
                 QSize(112, 112));
    auto *delegate = static_cast<viewItemDelegate *>(m_list->cardRendering()->delegate());
    QSignalSpy selected(delegate->renderWidget(), &viewListItemWidget::selected);
    const QImage plain = cardOnScreen(0);

    m_list->cardView->selectionModel()->select(m_list->cardModel->index(0, 0),
                                               QItemSelectionModel::Select);
    const QImage washed = cardOnScreen(0);
    QCOMPARE(selected.count(), 1);
    QVERIFY(m_list->cardItems().at(0).selectedOnce);
    QVERIFY(!m_list->cardItems().at(1).selectedOnce);
    // Outline from (0, 0) to (110, 110); inside, a translucent grey over the
    // card; the last column and row of the card are left as they were.
    QCOMPARE(washed.pixel(0, 50), qRgb(150, 150, 150));
    QCOMPARE(washed.pixel(110, 50), qRgb(150, 150, 150));
    QCOMPARE(washed.pixel(50, 110), qRgb(150, 150, 150));
    QCOMPARE(washed.pixel(111, 50), plain.pixel(111, 50));
    QCOMPARE(washed.pixel(50, 111), plain.pixel(50, 111));
    const QRgb inside = washed.pixel(100, 5);
    QCOMPARE(plain.pixel(100, 5), qRgb(255, 255, 255));
    QVERIFY(qRed(inside) < 255 && qRed(inside) > 230);
    QCOMPARE(qRed(inside), qBlue(inside));
    // The other card is not washed; painting the selected card again sends
    // no second signal.
    QCOMPARE(cardOnScreen(1).pixel(0, 50), plain.pixel(0, 50));
    cardOnScreen(0);
    QCOMPARE(selected.count(), 1);

    m_list->cardView->selectionModel()->clearSelection();
    QCOMPARE(differingPixels(cardOnScreen(0), plain), 0);
}

void TestCardList::cardPastTheRecordsPaintsBlank()
{
    m_workspace->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_workspace));
    m_list->updateThumbs(m_fx->db.get());
    QTRY_COMPARE(m_list->cardView->visualRect(m_list->cardModel->index(1, 0)).size(),
                 QSize(112, 112));
    QVERIFY(!allWhite(cardOnScreen(1)));
    // The last record goes without a refill of the cards.
    CDataFile *db = m_fx->db.get();
    delete db->doc.lines.takeAt(1);
    QVERIFY(allWhite(cardOnScreen(1)));
    QVERIFY(!allWhite(cardOnScreen(0)));

    viewListItemWidget surface(m_fx->storage.get());
    QCOMPARE(surface.getThumbImage(0, db, nullptr, 1.0, false, nullptr).size(), QSize(10, 10));
    const QImage card = surface.getThumbImage(0, db, m_list->cardWindow(), 1.0, false, nullptr);
    QCOMPARE(card.size(), QSize(224, 224));
    QVERIFY(!allWhite(rgb(card)));
    QVERIFY(allWhite(rgb(surface.getThumbImage(1, db, m_list->cardWindow(), 1.0, false, nullptr))));
}

void TestCardList::onlyVisibleCardsArePainted()
{
    // A collection of many items: a paint of the view draws the cards that
    // show, not one per item.
    auto db = std::make_unique<CDataFile>(m_fx->storage.get(), m_fx->settings.get(), false);
    GridFixture::makeCollection(*db, 20000);
    GridFixture::fillGrid(*m_list->grid, *db);
    m_workspace->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_workspace));
    m_list->updateThumbs(db.get());
    QCOMPARE(m_list->cardItems().size(), 20000);
    QTRY_COMPARE(m_list->cardView->visualRect(m_list->cardModel->index(0, 0)).size(),
                 QSize(112, 112));
    auto *delegate = static_cast<viewItemDelegate *>(m_list->cardRendering()->delegate());
    PaintCounter counter;
    delegate->renderWidget()->installEventFilter(&counter);
    m_list->cardView->viewport()->grab();
    const QSize viewport = m_list->cardView->viewport()->size();
    const int visible = (viewport.width() / 114 + 1) * (viewport.height() / 114 + 2);
    QVERIFY2(counter.paints > 0 && counter.paints <= visible,
             qPrintable(QString::number(counter.paints)));
    // Far down the list as well: the paints of one grab, not those of the
    // turns of the event loop while the view scrolled, which a slow machine
    // takes more of.
    m_list->cardView->scrollTo(m_list->cardModel->index(15000, 0));
    QTRY_VERIFY(m_list->cardView->viewport()->rect().intersects(
        m_list->cardView->visualRect(m_list->cardModel->index(15000, 0))));
    counter.paints = 0;
    m_list->cardView->viewport()->grab();
    QVERIFY2(counter.paints > 0 && counter.paints <= visible,
             qPrintable(QString::number(counter.paints)));
    delegate->renderWidget()->removeEventFilter(&counter);
    m_list->updateThumbs(m_fx->db.get());
}

void TestCardList::recordWalkBindsPagesAndBlocks()
{
    // A card of two pages: the first shows only a label and, when asked, two
    // blocks that show record data (numbered 1 and 0 in page order) and a
    // plain block; the second a data item.
    CDataFile *db = m_fx->db.get();
    struct Card
    {
        std::unique_ptr<CReportCreatorWin> window;
        CREPage *first = nullptr;
        CREPage *second = nullptr;
        CREPageItem *blockA = nullptr;
        CREPageItem *blockB = nullptr;
        CREPageItem *plainBlock = nullptr;
    };
    const auto makeCard = [db](bool withBlocks) {
        Card card;
        card.window = std::make_unique<CReportCreatorWin>(db, nullptr, nullptr,
                                                          CReportCreator::CardMode);
        CReportPE *doc = card.window->content()->m_pReportPE;
        card.first = doc->currentPage;
        card.first->setPageSize(QSizeF(150, 150));
        doc->addTextItem(QStringLiteral("Label"), QPoint(0, 0));
        if (withBlocks) {
            CREPage *block = doc->addBlock(QSizeF(40, 20), QStringLiteral("B"));
            doc->currentPage = block;
            doc->addDataItem(QStringLiteral("Title"), QPoint(0, 0), QSize(30, 10))->fieldId
                = QStringLiteral("title");
            CREPage *plain = doc->addBlock(QSizeF(40, 20), QStringLiteral("P"));
            doc->currentPage = card.first;
            card.blockA = doc->addBlockItem(block, QPoint(0, 100));
            card.blockB = doc->addBlockItem(block, QPoint(0, 200));
            card.plainBlock = doc->addBlockItem(plain, QPoint(100, 200));
            card.blockA->blockNumber = 1;
            card.blockB->blockNumber = 0;
        }
        card.second = doc->addPage(QSizeF(150, 150), QStringLiteral("Two"));
        doc->currentPage = card.second;
        doc->addDataItem(QStringLiteral("Title"), QPoint(0, 0), QSize(30, 10))->fieldId
            = QStringLiteral("title");
        doc->currentPage = card.first;
        return card;
    };

    viewListItemWidget surface(m_fx->storage.get());
    QImage image(224, 224, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        const Card card = makeCard(true);
        QPainter painter(&image);
        surface.drawThumbImage(&painter, 1, db, card.window.get(), 1.0, true, &m_search);
        // The first page takes no record: its lower-numbered record block
        // takes the one record, the other draws nothing; the plain block
        // shows the first record of the list.
        QCOMPARE(card.first->recordIndex, 1);
        QCOMPARE(card.first->pageNumber, 1);
        QCOMPARE(card.blockB->recordIndex, 1);
        QCOMPARE(card.blockB->index, 0);
        QCOMPARE(card.blockA->index, -1);
        QCOMPARE(card.plainBlock->recordIndex, 1);
        QCOMPARE(card.plainBlock->index, 0);
        QCOMPARE(card.plainBlock->pageNumber, 1);
        QCOMPARE(card.first->searchElement, &m_search);
        QVERIFY(card.first->selMode);
        // The record is used up: the second page is not drawn.
        QCOMPARE(card.second->recordIndex, -1);
    }
    {
        // Without the blocks the walk goes on to the second page, drawn over
        // the first as page 2.
        const Card card = makeCard(false);
        QPainter painter(&image);
        surface.drawThumbImage(&painter, 0, db, card.window.get(), 1.0, false, nullptr);
        QCOMPARE(card.first->pageNumber, 1);
        QCOMPARE(card.second->recordIndex, 0);
        QCOMPARE(card.second->pageNumber, 2);
        QVERIFY(!card.second->selMode);
    }
}

// Record 0 shows the 800 x 400 halves picture as its only picture, on the
// picture card; its id.
int TestCardList::useHalvesPicture(int fitMode)
{
    CDataFile *db = m_fx->db.get();
    const QImage halves = halvesPicture();
    const int id = m_fx->storage->addImage(&halves, QStringLiteral("halves")).id;
    db->doc.lines.at(0)->setListIdNameImg(ReportFixture::Images,
                                          { idNameImg(id, QStringLiteral("halves")) },
                                          QStringLiteral("images"));
    db->doc.cards = { pictureCard(db, fitMode) };
    db->doc.cardSettings = QStringList { QStringLiteral("0") };
    return id;
}

void TestCardList::cardPictureLooksAsTheWholePicture()
{
    const int id = useHalvesPicture();
    QVERIFY(id >= 0);
    // The thumbnail as the cache makes it.
    QVERIFY(!m_fx->storage->getScaledThumbImage(id, 0, 256, 256).isNull());
    m_workspace->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_workspace));
    m_list->updateThumbs(m_fx->db.get());
    QTRY_COMPARE(m_list->cardView->visualRect(m_list->cardModel->index(0, 0)).size(),
                 QSize(112, 112));

    // The card on screen against the page drawn straight from the whole
    // picture: the same picture in the same place.
    const QImage card = cardOnScreen(0);
    const QImage whole = directCard(0, QSize(112, 112));
    QVERIFY(near(card.pixel(30, 30), qRgb(220, 20, 20)));
    QVERIFY(near(card.pixel(82, 30), qRgb(20, 20, 220)));
    QVERIFY(near(whole.pixel(30, 30), qRgb(220, 20, 20)));
    // At most the column where the halves meet may differ.
    QVERIFY2(clearlyDifferingPixels(card, whole) <= 2 * 60,
             qPrintable(QString::number(clearlyDifferingPixels(card, whole))));
}

void TestCardList::cardPictureIsDecodedAtTheDrawnSize_data()
{
    QTest::addColumn<int>("fitMode");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRgb>("left");
    // The thumbnail is 256 x 128; the card is 2 x 150 / 1.334 x scale
    // pixels wide; the fitted picture 140 units of it, the natural one 800.
    QTest::newRow("half size: the thumbnail") << 1 << 0.5 << qRgb(20, 200, 20);
    QTest::newRow("card size: the thumbnail") << 1 << 1.0 << qRgb(20, 200, 20);
    QTest::newRow("larger than the thumbnail: the picture decoded smaller")
        << 1 << 3.0 << qRgb(220, 20, 20);
    QTest::newRow("larger than the picture: the whole picture") << 1 << 5.0 << qRgb(220, 20, 20);
    QTest::newRow("natural size, small card: the thumbnail") << 0 << 0.2 << qRgb(20, 200, 20);
    QTest::newRow("natural size: the picture decoded smaller") << 0 << 1.0 << qRgb(220, 20, 20);
}

void TestCardList::cardPictureIsDecodedAtTheDrawnSize()
{
    QFETCH(int, fitMode);
    QFETCH(double, scale);
    QFETCH(QRgb, left);
    const int id = useHalvesPicture(fitMode);
    QVERIFY(id >= 0);
    // A thumbnail told apart from the picture by its colour.
    QImage green(256, 128, QImage::Format_RGB32);
    green.fill(qRgb(20, 200, 20));
    m_fx->storage->saveThumbIcon({ green }, 0, id);
    m_list->updateThumbs(m_fx->db.get());
    CReportCreatorWin *window = m_list->cardWindow();
    QVERIFY(window);

    viewListItemWidget surface(m_fx->storage.get());
    const QImage card
        = rgb(surface.getThumbImage(0, m_fx->db.get(), window, scale, false, &m_search));
    const int side = 2 * int(150 / 1.334 * scale);
    QCOMPARE(card.size(), QSize(side, side));
    // The picture starts at (5, 5), 70 units high or more: a point of its
    // left half.
    const QPoint leftHalf(int(side * 40 / 150.0), int(side * 40 / 150.0));
    QVERIFY2(near(card.pixel(leftHalf), left), qPrintable(QColor(card.pixel(leftHalf)).name()));

    // Printing draws the whole picture whatever its size on the page.
    CREPage *page = window->content()->m_pReportPE->currentPage;
    page->recordIndex = 0;
    page->pageNumber = 1;
    page->prefillData();
    QImage printed(side, side, QImage::Format_RGB32);
    printed.fill(Qt::white);
    {
        QPainter painter(&printed);
        CDrawMode print;
        print.data = true;
        print.boundaries = true;
        print.dataFile = m_fx->db.get();
        page->draw(&painter, QRectF(printed.rect()), &print,
                   &window->content()->m_pReportPE->drawStyle, true, false);
    }
    QVERIFY(near(printed.pixel(leftHalf), qRgb(220, 20, 20)));
}

QTEST_MAIN(TestCardList)
#include "tst_cardlist.moc"
