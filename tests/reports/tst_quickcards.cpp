/*
 * Tests for the quick cards creator, run on a fresh ReportFixture database that init() opens and
 * cleanup() drops. Each test makes a CThumbnailSettingWin over the fixture. Then it either sets
 * the card parameters and has buildCard() lay out the card in a CReportCreatorWin opened in card
 * mode, or it drives the chip lists by drag and drop. The laid-out page is read back through
 * placedItems(), and the chip lists through chipTexts(). Modal windows, meaning the designer and
 * the creator itself, are answered by handlers registered with ModalTest::whenModal before the
 * call that opens them. Captions are checked against font metrics, both in English and under a
 * written language file.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "chipdrag.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cthumbnailsetting.h"
#include "ctscontainer.h"
#include "qlabelpainter.h"
#include "reportfixtures.h"
#include "statictranslate.h"

#include <QDrag>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

namespace {

// Where a holder stands on its page and how large it is, in page units.
struct Placed
{
    QRectF rect;
    // These content fields stay 0 or empty for a holder without content.
    int type = 0;
    QString fieldId;
    QString text;
    int index = 0;
};

// Only the translation part of each holder's transform is read as its position, and boundSize
// gives the size. There is one entry per holder, in page order.
QList<Placed> placedItems(const CREPage *page)
{
    QList<Placed> list;
    for (const CREPageItem *holder : page->items) {
        Placed p;
        p.rect = QRectF(QPointF(holder->transform.dx(), holder->transform.dy()), holder->boundSize);
        if (const CREPageItem *c = holder->content) {
            p.type = c->type;
            p.fieldId = c->fieldId;
            p.text = c->text;
            p.index = c->index;
        }
        list << p;
    }
    return list;
}


// A null chip appears as "<gap>", so expected lists can show where a gap falls.
QStringList chipTexts(const CTSContainer *box)
{
    QStringList texts;
    for (const CTSItem *chip : box->widget()->items)
        texts << (chip ? chip->text : QStringLiteral("<gap>"));
    return texts;
}

// Counts every live designer window among all application widgets. chipsMoveBetweenLists compares
// the count before and after the preview is redrawn.
int designerWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<CReportCreatorWin *>(w))
            ++n;
    return n;
}

} // namespace

// The quick cards creator over the report fixture's database.
class TestQuickCards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cardGeometry_data();
    void cardGeometry();
    void imageListFirstFieldBecomesRecordImage();
    void chipsMoveBetweenLists();
    void okThenSaveAppendsACard_data();
    void okThenSaveAppendsACard();
    void withoutRecordsOkUsesTheChipLists();
    void captionsShowWhole_data();
    void captionsShowWhole();

private:
    // The unique_ptr owns the parentless creator. Each test destroys it before cleanup() releases
    // the fixture it was built over.
    std::unique_ptr<CThumbnailSettingWin> makeCreator();

    std::unique_ptr<ReportFixture> m_fx;
};

void TestQuickCards::init()
{
    // Each test gets a freshly opened fixture, so its edits to the database, such as header swaps
    // or type changes, do not reach the next test.
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY(m_fx->open());
}

void TestQuickCards::cleanup()
{
    // The drag runner is set on ChipListWidget as a class, so it is cleared here before the
    // fixture goes, and no test's runner stays in place for the next.
    ChipListWidget::setDragRunner({});
    m_fx.reset();
}

std::unique_ptr<CThumbnailSettingWin> TestQuickCards::makeCreator()
{
    return std::make_unique<CThumbnailSettingWin>(m_fx->db.get(), m_fx->settings.get(), nullptr);
}

// bottom and right: field indexes; withIcon: the template keeps its Icon
// field; rects: the holders in page order (icon first when there is one).
void TestQuickCards::cardGeometry_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QList<int>>("bottom");
    QTest::addColumn<QList<int>>("right");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QList<QRectF>>("rects");

    using R = QList<QRectF>;
    // With icon 70 the icon holder is 91 square. Bottom fields sit at y 100 and 120, each 24 high
    // and 208 wide. The right field is 136 wide and would end at 100 + 136 = 236, the page edge,
    // so it starts at 99. In the next row the fourth bottom field would start at 160 and end at
    // 184, past the page height of 177.0044, so it is placed at 152.0044.
    QTest::newRow("card 200, icon 70")
        << 200 << 70 << QList<int> { 0, 4 } << QList<int> { 1 } << true << QSizeF(236, 177.0044)
        << R { QRectF(0, 0, 91, 91), QRectF(0, 100, 208, 24), QRectF(0, 120, 208, 24),
               // Column 10 (100 units), moved back to end one unit inside.
               QRectF(236 - 136 - 1, 0, 136, 24) };
    // Bottom fields past the page end one unit inside it.
    QTest::newRow("fields past the bottom")
        << 200 << 70 << QList<int> { 0, 4, 5, 1 } << QList<int>() << true << QSizeF(236, 177.0044)
        << R { QRectF(0, 0, 91, 91), QRectF(0, 100, 208, 24), QRectF(0, 120, 208, 24),
               QRectF(0, 140, 208, 24), QRectF(0, 177.0044 - 25, 208, 24) };
    // Page size grows in proportion to the card: cards of 20, 200 and 400 give widths of 23.6, 236
    // and 472. With no fields and no icon field, no holder is placed.
    QTest::newRow("card 20") << 20 << 20 << QList<int>() << QList<int>() << false
                             << QSizeF(23.6, 17.7004) << R();
    QTest::newRow("card 400") << 400 << 70 << QList<int>() << QList<int>() << false
                              << QSizeF(472, 354.0089) << R();
    // The icon holder is gone, but the remaining fields stay at y 100 and x 99, as in the first
    // row.
    QTest::newRow("no icon field: the fields keep their places")
        << 200 << 70 << QList<int> { 0 } << QList<int> { 1 } << false << QSizeF(236, 177.0044)
        << R { QRectF(0, 100, 208, 24), QRectF(99, 0, 136, 24) };
    // A card of 100 gives a page 118 wide. The right field is 8 wide and ends one unit inside the
    // page: 109 + 8 = 117.
    QTest::newRow("icon larger than the card: right fields one step wide")
        << 100 << 200 << QList<int>() << QList<int> { 1 } << false << QSizeF(118, 88.5022)
        << R { QRectF(118 - 9, 0, 8, 24) };
}

void TestQuickCards::cardGeometry()
{
    QFETCH(int, card);
    QFETCH(int, icon);
    QFETCH(QList<int>, bottom);
    QFETCH(QList<int>, right);
    QFETCH(bool, withIcon);
    QFETCH(QSizeF, page);
    QFETCH(QList<QRectF>, rects);

    // Making the Icon column a string leaves the template without an icon field, which the rows
    // without an icon expect.
    if (!withIcon)
        m_fx->db->doc.docHeader[ReportFixture::Icon].type = CDataFile::TypeString;
    auto creator = makeCreator();
    CThumbnailSetting *content = creator->content();
    // Parameters are set directly on m_params here, not through the chip lists.
    content->m_params.cardSize = card;
    content->m_params.iconSize = icon;
    content->m_params.bottomFields = bottom;
    content->m_params.rightFields = right;
    // buildCard fills a designer window opened in card mode, and the built page is its report
    // editor's current page.
    CReportCreatorWin window(m_fx->db.get(), m_fx->settings.get(), nullptr,
                             CReportCreator::CardMode);
    content->buildCard(&window);
    const CREPage *built = window.content()->m_pReportPE->currentPage;
    // Page sizes are compared within 0.001 and holder rects within 0.01.
    QVERIFY(qAbs(built->width - page.width()) < 0.001);
    QVERIFY2(qAbs(built->height - page.height()) < 0.001,
             qPrintable(QString::number(built->height)));
    const QList<Placed> items = placedItems(built);
    QCOMPARE(items.size(), rects.size());
    for (int i = 0; i < items.size(); ++i) {
        const QRectF got = items.at(i).rect;
        const QRectF want = rects.at(i);
        QVERIFY2(qAbs(got.x() - want.x()) < 0.01 && qAbs(got.y() - want.y()) < 0.01
                     && qAbs(got.width() - want.width()) < 0.01
                     && qAbs(got.height() - want.height()) < 0.01,
                 qPrintable(QStringLiteral("item %1: %2,%3 %4x%5")
                                .arg(i)
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
    }
    // With an icon field, the first holder holds content of type TypeAllImages.
    if (withIcon && !items.isEmpty())
        QCOMPARE(items.at(0).type, int(CREPageItem::TypeAllImages));
}

void TestQuickCards::imageListFirstFieldBecomesRecordImage()
{
    // Swapping header entry 0 with the Images column puts the image list first among the fields.
    std::swap(m_fx->db->doc.docHeader[0], m_fx->db->doc.docHeader[ReportFixture::Images]);
    auto creator = makeCreator();
    CThumbnailSetting *content = creator->content();
    // The image list field becomes the only chip of the bottom list.
    QCOMPARE(chipTexts(content->m_lists.at(0)), QStringList { "Pictures" });
    // Image lists are not offered among the available fields.
    QVERIFY(!chipTexts(content->m_lists.at(2)).contains(QStringLiteral("Pictures")));
    CReportCreatorWin window(m_fx->db.get(), m_fx->settings.get(), nullptr,
                             CReportCreator::CardMode);
    // Here the parameters come from readParameters() rather than being set by hand.
    content->readParameters();
    content->buildCard(&window);
    const QList<Placed> items = placedItems(window.content()->m_pReportPE->currentPage);
    // There are two holders, and the second shows the record image with index -1.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1).type, int(CREPageItem::TypeRecordImage));
    QCOMPARE(items.at(1).index, -1);

    // An index naming no field: an item without title or field id.
    content->m_params.bottomFields = { 99 };
    content->m_params.rightFields.clear();
    CReportCreatorWin other(m_fx->db.get(), m_fx->settings.get(), nullptr,
                            CReportCreator::CardMode);
    content->buildCard(&other);
    const QList<Placed> bad = placedItems(other.content()->m_pReportPE->currentPage);
    // The index that names no field still yields a holder, so the count stays at 2.
    QCOMPARE(bad.size(), 2);
    QVERIFY(bad.at(1).fieldId.isEmpty() && bad.at(1).text.isEmpty());
}

void TestQuickCards::chipsMoveBetweenLists()
{
    auto creator = makeCreator();
    creator->show();
    CThumbnailSetting *content = creator->content();
    CTSContainer *bottom = content->m_lists.at(0);
    CTSContainer *available = content->m_lists.at(2);
    QCOMPARE(chipTexts(bottom), QStringList { "Title" });
    const QStringList offered = chipTexts(available);
    QCOMPARE(offered, (QStringList { "Title", "Notes", "Code", "Value" }));
    // With the fixture's records a preview pixmap exists from the start, whereas
    // withoutRecordsOkUsesTheChipLists expects none.
    QVERIFY(!content->m_pPreview->extraPixmap().isNull());
    const int windows = designerWindows();

    // Available -> Field Bottom: a copy, the template stays; the preview is
    // made again with a window of its own.
    int previews = 0;
    // Counts signalPress on the bottom list, and one drop must emit it exactly once.
    connect(bottom, &ChipListArea::signalPress, this, [&previews] { ++previews; });
    // dropInto names the target widget and point before pressAndDrag starts the drag from item 1,
    // "Notes".
    ChipDrag::dropInto(bottom->widget(), QPoint(20, 40));
    ChipDrag::pressAndDrag(available->widget(), available->widget()->items.at(1));
    QCOMPARE(chipTexts(bottom), (QStringList { "Title", "Notes" }));
    QCOMPARE(chipTexts(available), offered);
    QCOMPARE(previews, 1);
    QCOMPARE(designerWindows(), windows);
    // No chip stays selected after the drop.
    QVERIFY(!content->m_pSelected);
    // Field 0, the title, stays first and Notes is appended after it.
    QCOMPARE(content->m_params.bottomFields, (QList<int> { 0, ReportFixture::Notes }));

    // Field Bottom -> Available: the chip leaves the card.
    ChipDrag::dropInto(available->widget(), QPoint(20, 10));
    // Dragging item 0, the title, back gives the available list no second Title, and only Notes
    // remains in bottomFields.
    ChipDrag::pressAndDrag(bottom->widget(), bottom->widget()->items.at(0));
    QCOMPARE(chipTexts(bottom), QStringList { "Notes" });
    QCOMPARE(chipTexts(available), offered);
    QCOMPARE(content->m_params.bottomFields, QList<int> { ReportFixture::Notes });
}

void TestQuickCards::okThenSaveAppendsACard_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved in the designer") << true;
    QTest::newRow("cancelled in the designer") << false;
}

void TestQuickCards::okThenSaveAppendsACard()
{
    QFETCH(bool, save);
    CDataFile *db = m_fx->db.get();
    auto creator = makeCreator();
    QString name;
    // This handler serves the designer that Ok opens. It records the report name, saves only in
    // the saved row, and then rejects the designer.
    ModalTest::whenModal(
        [&name, save](QWidget *modal) {
            auto *window = static_cast<CReportCreatorWin *>(modal);
            name = window->content()->m_pReportPE->reportName;
            if (save)
                window->content()->OnOk();
            window->reject();
        },
        [](QWidget *modal) { return qobject_cast<CReportCreatorWin *>(modal) != nullptr; });
    bool creatorClosed = false;
    // This handler serves the creator's own exec(). It clicks Ok, notes whether the creator
    // closed, and rejects the creator if it is still open, so exec() returns in every case.
    ModalTest::whenModal(
        [&](QWidget *modal) {
            QTest::mouseClick(creator->content()->m_pOk, Qt::LeftButton);
            creatorClosed = !creator->isVisible();
            if (modal->isVisible())
                static_cast<QDialog *>(modal)->reject();
        },
        [&creator](QWidget *modal) { return modal == creator.get(); });
    creator->exec();
    QCOMPARE(name, QStringLiteral("Cards"));
    QVERIFY(creatorClosed);
    // Saving in the designer sets m_nResult to 1 and adds exactly one card to the database, while
    // cancelling leaves both at 0.
    QCOMPARE(creator->content()->m_nResult, save ? 1 : 0);
    QCOMPARE(db->doc.cards.size(), save ? 1 : 0);
}

// Without records there is no preview, but "Ok" still builds the card from
// the chips the user placed.
void TestQuickCards::withoutRecordsOkUsesTheChipLists()
{
    CDataFile *db = m_fx->db.get();
    // Removes every record so that no preview can be made.
    qDeleteAll(db->doc.lines);
    QVERIFY(db->doc.lines.clear());
    auto creator = makeCreator();
    creator->show();
    CThumbnailSetting *content = creator->content();
    QVERIFY(content->m_pPreview->extraPixmap().isNull());
    // Drags item 2, "Code", from the available list into list 1.
    ChipDrag::dropInto(content->m_lists.at(1)->widget(), QPoint(20, 10));
    ChipDrag::pressAndDrag(content->m_lists.at(2)->widget(), content->m_lists.at(2)->widget()->items.at(2));
    QCOMPARE(chipTexts(content->m_lists.at(1)), QStringList { "Code" });
    QStringList fields;
    // The designer opened by OnOk is read and then rejected. Its holders, in page order, are the
    // icon, the bottom list's title and the dropped code chip.
    ModalTest::whenModal([&fields](QWidget *modal) {
        auto *window = static_cast<CReportCreatorWin *>(modal);
        for (const Placed &p : placedItems(window->content()->m_pReportPE->currentPage))
            fields << p.fieldId;
        window->reject();
    });
    content->OnOk();
    QCOMPARE(fields, (QStringList { "icon", "title", "code" }));
}

void TestQuickCards::captionsShowWhole_data()
{
    QTest::addColumn<QString>("language"); // "source##translation" lines; empty: English
    QTest::newRow("English") << QString();
    QTest::newRow("long translations")
        << QStringLiteral("Available fields##Verf\u00fcgbare Datenbankfelder\n"
                          "Background##Hintergrundbild der Karte\n"
                          "Field Bottom##Felder unter dem Bild\n");
}

// The painted captions hold their texts whole: as tall as their font, and a
// long translation smaller rather than cut.
void TestQuickCards::captionsShowWhole()
{
    QFETCH(QString, language);
    if (!language.isEmpty()) {
        // A language file: UTF-16 with a byte order mark.
        QByteArray bytes("\xff\xfe", 2);
        // Each character is written low byte first, which matches the FF FE byte order mark.
        for (const QChar c : language) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
        const QString lang = m_fx->home->filePath(QStringLiteral("de.lng"));
        QFile file(lang);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The language is active only while the creator is built and while captions() runs, and it
        // is cleared right after each.
        StaticTranslate::setLang(lang);
    }
    auto creator = makeCreator();
    StaticTranslate::setLang(QString());
    creator->show();
    QVERIFY(QTest::qWaitForWindowExposed(creator.get()));
    CThumbnailSetting *dialog = creator->content();
    if (!language.isEmpty())
        StaticTranslate::setLang(m_fx->home->filePath(QStringLiteral("de.lng")));
    // Captions are taken after the window is exposed, and the language file is active again so
    // that their texts are translated.
    const QVector<CThumbnailSetting::Caption> captions = dialog->captions();
    StaticTranslate::setLang(QString());
    QCOMPARE(captions.size(), 7);
    for (const CThumbnailSetting::Caption &caption : captions) {
        // need is the box the text takes inside the caption rect with the caption's alignment and
        // font, measured against the dialog, and the rect must contain it whole.
        const QFontMetrics metrics(caption.font, dialog);
        const QRect need = metrics.boundingRect(caption.rect, caption.alignment, caption.text);
        QVERIFY2(caption.rect.contains(need),
                 qPrintable(QStringLiteral("%1: needs %2x%3, has %4x%5")
                                .arg(caption.text)
                                .arg(need.width())
                                .arg(need.height())
                                .arg(caption.rect.width())
                                .arg(caption.rect.height())));
        // A long text may shrink its font, but not below 8 points.
        QVERIFY(caption.font.pointSize() >= 8);
    }
    // The third caption is "Available fields", so under the language file it must show the
    // translation.
    if (!language.isEmpty())
        QVERIFY(captions.at(2).text.startsWith(QStringLiteral("Verf")));
}

QTEST_MAIN(TestQuickCards)
#include "tst_quickcards.moc"
