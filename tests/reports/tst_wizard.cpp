/*
 * Checks the report wizard in checklist mode (0) and cards mode (1) over a database that has a
 * field of every type. wizard() opens and shows the window, and choose() moves fields into "Field
 * order" through real mouse events; a drag runner replaces the drag loop and drops on the order
 * list. OK writes a .knr into the documents folder, which readBack loads with the report engine.
 * holders, rects and compareRects then compare item rectangles within 0.05 units. cleanup clears
 * the static drag runner and the beforeReportReplace hook so neither leaks into the next test.
 */
#include "cappsettings.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomespinbox.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cwclcontainer.h"
#include "cwizardcontentlist.h"
#include "cwizardcontentlistwin.h"
#include "designerfixture.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include <memory>

using RectList = QList<QRectF>;
// Registered so the rectangle lists can be columns of the data tables.
Q_DECLARE_METATYPE(RectList)

// The checklist and cards wizard over a database with a field of every
// type: fields dragged into "Field order" as a user drags them, OK pressed,
// and the saved report read back with the report engine.
class TestWizard : public QObject
{
    Q_OBJECT

private:
    // Recreated by init, so every test starts from an empty documents folder.
    std::unique_ptr<DesignerFixture> m_f;

    std::unique_ptr<CWizardContentListWin> wizard(int mode)
    {
        auto win = std::make_unique<CWizardContentListWin>(m_f->db.get(), m_f->settings.get(),
                                                           mode);
        // Shown so that visibility and geometry checks hold and mouse events reach the widgets.
        win->show();
        return win;
    }

    // Drags the available chip of each field below the last chip of
    // "Field order".
    static void choose(CWizardContentList *w, const QList<int> &fields)
    {
        CWCLContainerWidget *available = w->lists.at(1)->widget();
        CWCLContainerWidget *order = w->lists.at(0)->widget();
        // Makes each drag drop at a point below the last chip of the order list, at y = rowPitch ×
        // chipCount + 5; with two chips at a pitch of 30 that is y 65. The drop counts as a move
        // only if the order list accepts the payload.
        ChipListWidget::setDragRunner([order](QDrag *drag) {
            const QPoint below(20, order->rowPitch * order->chipCount() + 5);
            return order->dropPayload(drag->mimeData(), below, drag->source()) ? Qt::MoveAction
                                                                               : Qt::IgnoreAction;
        });
        for (int field : fields) {
            CWCLItem *chip = nullptr;
            // If two chips share a field index, the last one wins.
            for (CWCLItem *item : qAsConst(available->items))
                if (item->fieldIndex == field)
                    chip = item;
            QVERIFY2(chip, "no chip for the field");
            const QPoint at = chip->geometry().center();
            QTest::mousePress(available, Qt::LeftButton, {}, at);
            // Moving by startDragDistance with the left button held is what starts a drag from the
            // pressed chip.
            QMouseEvent move(QEvent::MouseMove, at + QPoint(QApplication::startDragDistance(), 1),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(available, &move);
        }
        // Cleared so later drags in the same test run the real drag loop.
        ChipListWidget::setDragRunner({});
    }

    // The saved report, read back.
    std::unique_ptr<CReportPE> readBack(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        QDataStream in(&file);
        auto canvas = std::make_unique<CReportPE>(m_f->db.get(), m_f->settings.get());
        // load returns 0 on success; any other value makes readBack return null.
        if (canvas->load(in) != 0)
            return nullptr;
        return canvas;
    }

    // With contentType below 0, every item that has content is kept; otherwise only items of that
    // content type are kept. Items without content are always skipped.
    static QList<CREPageItem *> holders(const CREPage *page, int contentType = -1)
    {
        QList<CREPageItem *> out;
        for (CREPageItem *holder : page->items)
            if (holder->content && (contentType < 0 || holder->content->type == contentType))
                out << holder;
        return out;
    }

    static RectList rects(const QList<CREPageItem *> &items)
    {
        RectList out;
        for (const CREPageItem *item : items)
            out << item->getBoundRect();
        return out;
    }

    // Allows 0.05 units on each of x, y, width and height, so the expected thirds such as 130 +
    // 2/3 match.
    static bool near(const QRectF &a, const QRectF &b)
    {
        return qAbs(a.x() - b.x()) < 0.05 && qAbs(a.y() - b.y()) < 0.05
            && qAbs(a.width() - b.width()) < 0.05 && qAbs(a.height() - b.height()) < 0.05;
    }

    static void compareRects(const RectList &actual, const RectList &expected)
    {
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < actual.size(); ++i) {
            if (!near(actual.at(i), expected.at(i))) {
                // Prints the item that differs before failing, since the failure message itself is
                // generic.
                qWarning() << "item" << i << actual.at(i) << "expected" << expected.at(i);
                QFAIL("item rectangle differs");
            }
        }
    }

    QStringList reportFiles() const
    {
        return QDir(m_f->docFolder).entryList({ QStringLiteral("*") }, QDir::Files);
    }

private slots:
    void init()
    {
        m_f = std::make_unique<DesignerFixture>();
        QVERIFY(m_f->open());
    }
    void cleanup()
    {
        // Both are process-wide statics, so they must be reset even when a test fails midway.
        ChipListWidget::setDragRunner({});
        CReportCreator::beforeReportReplace = nullptr;
        m_f.reset();
    }

    // The eligible fields of the template become the available chips; in
    // cards mode the Image List field gives its position instead.
    void availableChips_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<int>("imageField");
        // Fields 5 and 11 to 13 never get a chip. In cards mode field 6 is also left out and
        // reported as imageField instead; in checklist mode imageField stays 0.
        QTest::newRow("checklist") << 0 << QList<int> { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 14, 15, 16 }
                                   << 0;
        QTest::newRow("cards") << 1 << QList<int> { 0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 15, 16 } << 6;
    }

    void availableChips()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, fields);
        QFETCH(int, imageField);
        auto win = wizard(mode);
        CWizardContentList *w = win->content();
        QList<int> got;
        for (const CWCLItem *chip : w->lists.at(1)->widget()->items) {
            got << chip->fieldIndex;
            QVERIFY(chip->isTemplate);
            QCOMPARE(chip->text, DesignerFixture::title(chip->fieldIndex));
            // The fixture gives each field the type equal to its index.
            QCOMPARE(chip->fieldType, chip->fieldIndex);
        }
        QCOMPARE(got, fields);
        QCOMPARE(w->imageField, imageField);
        // The cards window is 100 taller because it also holds the rows spin box.
        QCOMPARE(win->size(), QSize(580, mode ? 385 : 285));
        QCOMPARE(win->windowTitle(), mode ? QStringLiteral("Cards Wizard")
                                          : QStringLiteral("Checklist Wizard"));
        // A count of 0 would divide the page by nothing.
        QCOMPARE(w->columnsSpin->minimum(), 1);
        // Only cards mode has a rows spin box.
        if (mode)
            QCOMPARE(w->rowsSpin->minimum(), 1);
        else
            QVERIFY(!w->rowsSpin);
    }

    // Where the wizard puts the block items, the block's fields and the
    // title row, read back from the saved report in page units.
    void layout_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<int>("cardLayout");
        QTest::addColumn<int>("title");
        QTest::addColumn<bool>("extras");
        QTest::addColumn<QSizeF>("block");
        QTest::addColumn<RectList>("blockItems"); // empty: not checked
        QTest::addColumn<RectList>("blockFields"); // empty: not checked
        QTest::addColumn<RectList>("labels");

        // Two columns at x 40 and 440, each 24 rows with a 40 pitch from y 60; the last row spans
        // 980 to 1010, inside the 1117.6 page.
        RectList rows;
        for (double x : { 40.0, 440.0 })
            for (int r = 0; r < 24; ++r)
                rows << QRectF(x, 60 + 40 * r, 390, 30);
        QTest::newRow("checklist: two columns of 24 rows")
            << 0 << QList<int> { 3 } << 0 << 0 << false << QSizeF(390, 30) << rows
            << RectList { QRectF(0, 0, 390, 30) } << RectList {};
        // Three fields share the 390 width at a pitch of 130 + 2/3. The third would start at 261 +
        // 1/3 and end at 391 + 1/3, past the block edge, so it is moved back to 259 and ends at
        // 389.
        QTest::newRow("checklist: three fields, the last clamped")
            << 0 << QList<int> { 3, 0, 1 } << 0 << 0 << false << QSizeF(390, 30) << RectList {}
            << RectList { QRectF(0, 0, 130, 30), QRectF(130 + 2 / 3.0, 0, 130, 30),
                          QRectF(259, 0, 130, 30) }
            << RectList {};

        // Two columns of five 397 x 187 cards.
        RectList cards;
        for (double x : { 20.0, 420.0 })
            for (double y : { 60.0, 240.0, 429 + 1 / 3.0, 620.0, 809 + 1 / 3.0 })
                cards << QRectF(x, y, 397, 187);
        // Vertical layout: fields stacked at x 164 with a pitch of 40, and the image slot 157 x
        // 180 on the left.
        QTest::newRow("cards: vertical")
            << 1 << QList<int> { 3, 0, 1 } << 0 << 0 << false << QSizeF(397, 187) << cards
            << RectList { QRectF(164, 20, 232, 32), QRectF(164, 60, 232, 32),
                          QRectF(164, 100, 232, 32), QRectF(0, 0, 157, 180) }
            << RectList {};
        // Horizontal layout: a 390 x 75 image on top and fields from y 100. The third would end
        // past the 187 block height, so it is clamped to y 154, ending at 186.
        QTest::newRow("cards: horizontal")
            << 1 << QList<int> { 3, 0, 1 } << 1 << 0 << false << QSizeF(397, 187) << RectList {}
            << RectList { QRectF(9 + 1 / 3.0, 100, 285, 32), QRectF(9 + 1 / 3.0, 140, 285, 32),
                          QRectF(9 + 1 / 3.0, 154, 285, 32), QRectF(0, 0, 390, 75) }
            << RectList {};
        // Title option 2 puts the title at the bottom, clamped to end 1 unit above the page edge:
        // 1117.6 − 30 − 1 = 1086.6.
        QTest::newRow("cards: bottom title, clamped")
            << 1 << QList<int> { 3 } << 0 << 2 << false << QSizeF(397, 187) << RectList {}
            << RectList {} << RectList { QRectF(361 + 1 / 3.0, 1117.6 - 30 - 1, 160, 30) };
        // The order is title, date at the left margin 40, and page number clamped to end 1 unit
        // inside the right edge: 863.6 − 160 − 1 = 702.6.
        QTest::newRow("checklist: top title, date, page number clamped")
            << 0 << QList<int> { 3 } << 0 << 1 << true << QSizeF(390, 30) << RectList {}
            << RectList {}
            << RectList { QRectF(401 + 1 / 3.0, 9 + 1 / 3.0, 160, 22),
                          QRectF(40, 9 + 1 / 3.0, 160, 22),
                          QRectF(863.6 - 160 - 1, 9 + 1 / 3.0, 160, 22) };
        // With no title chosen, the date and page number checks add no labels.
        QTest::newRow("checklist: date and page numbers ignored without a title")
            << 0 << QList<int> { 3 } << 0 << 0 << true << QSizeF(390, 30) << RectList {}
            << RectList {} << RectList {};
    }

    void layout()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, fields);
        QFETCH(int, cardLayout);
        QFETCH(int, title);
        QFETCH(bool, extras);
        QFETCH(QSizeF, block);
        QFETCH(RectList, blockItems);
        QFETCH(RectList, blockFields);
        QFETCH(RectList, labels);
        auto win = wizard(mode);
        CWizardContentList *w = win->content();
        choose(w, fields);
        // Index 0 is vertical and 1 is horizontal.
        w->layoutCombo->setCurrentIndex(cardLayout);
        w->titleCombo->setCurrentIndex(title);
        w->dateCheck->setChecked(extras);
        w->pageNumbersCheck->setChecked(extras);
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        // 0 means a report was saved; -1 means nothing was written.
        QCOMPARE(w->result, 0);
        QVERIFY(!win->isVisible());
        // The first free name in an empty folder ends in 1.
        QCOMPARE(w->reportPath, m_f->docFolder + QStringLiteral("wizard_report1.knr"));
        auto report = readBack(w->reportPath);
        QVERIFY(report);
        QCOMPARE(report->blocks.size(), 1);
        const CREPage *blockPage = report->blocks.first();
        QCOMPARE(QSizeF(blockPage->width, blockPage->height), block);
        const CREPage *page = report->pageGroups.first()->first();
        // 863.6 x 1117.6 is 8.5 x 11 at 101.6 units each, the size the page settings test expects.
        QCOMPARE(QSizeF(page->width, page->height), QSizeF(863.6, 1117.6));
        // Empty lists in the data mean the value is not checked; labels are always compared, even
        // when empty.
        if (!blockItems.isEmpty())
            compareRects(rects(holders(page, CREPageItem::TypeBlock)), blockItems);
        if (!blockFields.isEmpty())
            compareRects(rects(holders(blockPage)), blockFields);
        compareRects(rects(holders(page, CREPageItem::TypeLabel)), labels);
    }

    // What the block's items are: data items of their fields, and record
    // images for Image List fields.
    void fieldContent_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<bool>("withImageList");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<int>>("imageNumbers");
        // In checklist mode, a chosen Image List field becomes a record image item with id "f6".
        QTest::newRow("checklist: an Image List field is a record image")
            << 0 << QList<int> { 6, 3 } << true
            << QList<int> { CREPageItem::TypeRecordImage, CREPageItem::TypeData }
            << QStringList { "f6", "f3" } << QList<int> { 0, 0 };
        // Cards mode appends the image slot after the chosen fields, using the Image List field 6.
        QTest::newRow("cards: image imageSlots of the Image List field")
            << 1 << QList<int> { 3 } << true
            << QList<int> { CREPageItem::TypeData, CREPageItem::TypeRecordImage }
            << QStringList { "f3", "f6" } << QList<int> { 0, 0 };
        // Without an Image List field, the slot falls back to a data item of field 0.
        QTest::newRow("cards without an Image List: field 0 in the slot")
            << 1 << QList<int> { 3 } << false
            << QList<int> { CREPageItem::TypeData, CREPageItem::TypeData }
            << QStringList { "f3", "f0" } << QList<int> { 0, 0 };
    }

    void fieldContent()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, fields);
        QFETCH(bool, withImageList);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, ids);
        QFETCH(QList<int>, imageNumbers);
        // Changing field 6 to type 5 removes the Image List field before the wizard reads the
        // template.
        if (!withImageList)
            m_f->db->doc.docHeader[6].type = 5;
        auto win = wizard(mode);
        CWizardContentList *w = win->content();
        choose(w, fields);
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        auto report = readBack(w->reportPath);
        QVERIFY(report);
        const QList<CREPageItem *> items = holders(report->blocks.first());
        QCOMPARE(items.size(), types.size());
        for (int i = 0; i < items.size(); ++i) {
            const CREPageItem *content = items.at(i)->content;
            QCOMPARE(content->type, types.at(i));
            QCOMPARE(content->fieldId, ids.at(i));
            QVERIFY(!content->isVariable);
            if (content->type == CREPageItem::TypeRecordImage) {
                QCOMPARE(content->imageNumber, imageNumbers.at(i));
                // Record images are checked for the first image number and alignment 4.
                QCOMPARE(content->alignment, 4);
            }
        }
    }

    void titleLabels()
    {
        auto win = wizard(0);
        CWizardContentList *w = win->content();
        choose(w, { 3 });
        w->reportName = QStringLiteral("Meine Münzen");
        // Date and page number stay disabled until a title position is chosen.
        QVERIFY(!w->dateCheck->isEnabled());
        w->titleCombo->setCurrentIndex(1);
        QVERIFY(w->dateCheck->isEnabled() && w->pageNumbersCheck->isEnabled());
        w->dateCheck->setChecked(true);
        w->pageNumbersCheck->setChecked(true);
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        auto report = readBack(w->reportPath);
        QVERIFY(report);
        QCOMPARE(report->reportName, QStringLiteral("Meine Münzen"));
        const QList<CREPageItem *> labels
            = holders(report->pageGroups.first()->first(), CREPageItem::TypeLabel);
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels.at(0)->content->fieldId, QStringLiteral("#text"));
        // The report name becomes free, non-variable title text.
        QCOMPARE(labels.at(0)->content->text, QStringLiteral("Meine Münzen"));
        QVERIFY(labels.at(0)->content->isFreeText && !labels.at(0)->content->isVariable);
        QCOMPARE(labels.at(1)->content->fieldId, QStringLiteral("#date"));
        QVERIFY(labels.at(1)->content->isVariable);
        QCOMPARE(labels.at(2)->content->fieldId, QStringLiteral("#pagenumber"));
        // The page number label carries the "PAGE #" text.
        QCOMPARE(labels.at(2)->content->text, QStringLiteral("PAGE #"));
    }

    // A report of the same name is never replaced.
    void nextFreeName()
    {
        QVERIFY(TestSupport::writeFile(m_f->docFolder + QStringLiteral("wizard_report1.knr"),
                                       "kept"));
        auto win = wizard(0);
        CWizardContentList *w = win->content();
        choose(w, { 3 });
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        QCOMPARE(w->reportPath, m_f->docFolder + QStringLiteral("wizard_report2.knr"));
        QCOMPARE(TestSupport::readFile(m_f->docFolder + QStringLiteral("wizard_report1.knr")),
                 QByteArray("kept"));
        QVERIFY(readBack(w->reportPath));
        // Names 1 and 2 are both taken now, so the next free one is 3.
        QCOMPARE(CWizardContentList::freeReportName(m_f->docFolder),
                 QStringLiteral("wizard_report3.knr"));
    }

    void emptyFieldOrderWritesNothing()
    {
        auto win = wizard(1);
        CWizardContentList *w = win->content();
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        // Pressing OK with no chosen fields closes the wizard as a cancel does, leaving the folder
        // empty.
        QCOMPARE(w->result, -1);
        QVERIFY(!win->isVisible());
        QVERIFY(reportFiles().isEmpty());
    }

    void cancelWritesNothing()
    {
        auto win = wizard(0);
        CWizardContentList *w = win->content();
        choose(w, { 3 });
        QTest::mouseClick(w->cancelButton, Qt::LeftButton);
        QCOMPARE(w->result, -1);
        QVERIFY(!win->isVisible());
        QVERIFY(reportFiles().isEmpty());
    }

    // A save that fails says so, keeps the dialog open and the folder as it
    // was; OK again lays out exactly the images value of image imageSlots.
    void failedSaveKeepsTheDialog()
    {
        QVERIFY(TestSupport::writeFile(m_f->docFolder + QStringLiteral("wizard_report1.knr"),
                                       "kept"));
        auto win = wizard(1);
        CWizardContentList *w = win->content();
        choose(w, { 3, 0 });
        w->imagesSpin->setValue(3);
        // The hook returning false makes the save fail. The message box answer is queued before
        // the click because that box is modal.
        CReportCreator::beforeReportReplace = [](const QString &) { return false; };
        ModalAnswers answers;
        answers.answer(QStringLiteral("Ok"));
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().contains(QStringLiteral("Can't save report!")));
        QCOMPARE(w->result, -1);
        QVERIFY(win->isVisible());
        // The failed save neither replaced the kept file nor left a new one.
        QCOMPARE(reportFiles(), QStringList { QStringLiteral("wizard_report1.knr") });

        CReportCreator::beforeReportReplace = nullptr;
        // With the hook cleared, the same dialog saves as wizard_report2, since report1 is still
        // taken. Its block holds exactly three image slots, numbered 0 to 2 from imagesSpin.
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        QCOMPARE(w->result, 0);
        QVERIFY(!win->isVisible());
        auto report = readBack(m_f->docFolder + QStringLiteral("wizard_report2.knr"));
        QVERIFY(report);
        const QList<CREPageItem *> imageSlots
            = holders(report->blocks.first(), CREPageItem::TypeRecordImage);
        QCOMPARE(imageSlots.size(), 3);
        for (int k = 0; k < imageSlots.size(); ++k)
            QCOMPARE(imageSlots.at(k)->content->imageNumber, k);
    }

    // Pages too small for the settings still give sizes of at least 1 unit.
    void tinyPageKeepsSizesPositive()
    {
        auto win = wizard(1);
        CWizardContentList *w = win->content();
        choose(w, { 3, 0, 1 });
        // A 50 x 60 page with 10 columns, 20 rows and 10 images cannot fit its items, so every
        // size is expected to end up at least 1 unit.
        w->pageSize = QSizeF(50, 60);
        w->columnsSpin->setValue(10);
        w->rowsSpin->setValue(20);
        w->lineHeightSpin->setValue(10);
        w->imagesSpin->setValue(10);
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        QCOMPARE(w->result, 0);
        auto report = readBack(w->reportPath);
        QVERIFY(report);
        const CREPage *blockPage = report->blocks.first();
        QVERIFY(blockPage->width >= 1 && blockPage->height >= 1);
        for (const CREPageItem *holder : blockPage->items) {
            QVERIFY(holder->boundSize.width() >= 1);
            QVERIFY(holder->boundSize.height() >= 1);
        }
    }

    // The page settings dialog takes the name and the page size.
    void pageSettings()
    {
        auto win = wizard(0);
        CWizardContentList *w = win->content();
        ModalAnswers answers;
        // The dialog has three line edits, and the first one holds the report name.
        answers.add([](QWidget *dialog) {
            const auto edits = dialog->findChildren<QLineEdit *>();
            QCOMPARE(edits.size(), 3);
            edits.at(0)->setText(QStringLiteral("Stamps"));
            ModalAnswers::click(dialog, QStringLiteral("Ok"));
        });
        QTest::mouseClick(w->pageSettingsButton, Qt::LeftButton);
        QCOMPARE(w->reportName, QStringLiteral("Stamps"));
        QCOMPARE(w->pageSize.width(), 8.5 * 101.6);
        QCOMPARE(w->pageSize.height(), 11 * 101.6);
    }

    // A press on a chip of "Field order" marks it; the next drop clears it.
    void chipHighlight()
    {
        auto win = wizard(0);
        CWizardContentList *w = win->content();
        choose(w, { 3, 0 });
        CWCLContainerWidget *order = w->lists.at(0)->widget();
        // Pressing a chip in the order list marks it as the selected chip.
        QTest::mousePress(order->items.at(1), Qt::LeftButton);
        QCOMPARE(w->selectedChip, order->items.at(1));
        QVERIFY(order->items.at(1)->selected && !order->items.at(0)->selected);
        // A second press moves the mark, so only one chip is marked at a time.
        QTest::mousePress(order->items.at(0), Qt::LeftButton);
        QVERIFY(order->items.at(0)->selected && !order->items.at(1)->selected);
        // Dropping another field clears both the mark and selectedChip.
        choose(w, { 1 });
        QCOMPARE(w->selectedChip, nullptr);
        for (const CWCLItem *chip : order->items)
            QVERIFY(!chip->selected);
    }
};

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
