/*
 * Drives the report and card designer window end to end. Each test opens a fresh CReportCreatorWin
 * over the shared DesignerFixture database, works it through its field tree, canvas, buttons and
 * modal dialogs, and then checks page items, widget geometry and saved bytes. open() must run
 * before any helper that reads d. cleanup() destroys the window, restores the creator's hooks and
 * empties the document folder and the card list, so no test sees another's state. Saved output is
 * compared through bytesOf, which serialises with the same stream version that every reading
 * stream here sets.
 */
#include "aweasomecombobox.h"
#include "aweasometreewidget.h"
#include "ccolordialog.h"
#include "cdrawmode.h"
#include "cpapersizedlg.h"
#include "cpropertieswidget.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "creportpepages.h"
#include "designerfixture.h"

#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace {

using C = CDataFile;

// Serialises doc into memory with the stream version used by every reader in these tests, so that
// a reloaded file and the live document can be compared byte for byte.
QByteArray bytesOf(CReportPE &doc)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    return TestSupport::readFile(path);
}

} // namespace

class TestDesigner : public QObject
{
    Q_OBJECT

private:
    // Opened once in initTestCase and shared by all tests; cleanup() resets only the folder,
    // storage settings and cards.
    DesignerFixture fx;
    std::unique_ptr<CReportCreatorWin> win;
    // Points into the window owned by win and is set back to nullptr whenever that window is
    // destroyed.
    CReportCreator *d = nullptr;
    // What a save had written at its temporary name when a test stopped it.
    QByteArray written;

    // Mode 0 opens the report designer and mode 1 the card designer. newReport() and the fixed
    // file name are set before init(), so every save targets report1.knr in the document folder.
    // Tests that check geometry or click the canvas pass show as true.
    CReportCreator *open(int mode, bool show = true)
    {
        win = std::make_unique<CReportCreatorWin>(fx.db.get(), fx.settings.get(), nullptr, mode);
        d = win->content();
        d->m_pReportPE->newReport();
        d->m_pReportPE->fileName = QStringLiteral("report1.knr");
        d->init();
        if (show) {
            win->show();
            // qFail marks the test as failed, but because it is called inside a helper it does not
            // leave the test function.
            if (!QTest::qWaitForWindowExposed(win.get()))
                QTest::qFail("the designer window was never shown", __FILE__, __LINE__);
        }
        return d;
    }

    // Linear search over every registered tree entry by its visible text; the first match wins,
    // and nullptr comes back when none matches.
    QTreeWidgetItem *entry(const QString &text) const
    {
        for (QTreeWidgetItem *item : d->m_treeItems)
            if (item->text(0) == text)
                return item;
        return nullptr;
    }

    // Searches top-level headings only, so an entry's text never matches here.
    QTreeWidgetItem *group(const QString &text) const
    {
        for (int i = 0; i < d->m_pFieldTree->topLevelItemCount(); ++i)
            if (d->m_pFieldTree->topLevelItem(i)->text(0) == text)
                return d->m_pFieldTree->topLevelItem(i);
        return nullptr;
    }

    // Lists a heading's children as text=UserRole data, for example F3=4. A missing heading gives
    // an empty list because the loop condition checks g.
    QStringList entriesOf(const QString &heading) const
    {
        QStringList result;
        QTreeWidgetItem *g = group(heading);
        for (int i = 0; g && i < g->childCount(); ++i)
            result << g->child(i)->text(0) + QLatin1Char('=')
                    + g->child(i)->data(0, Qt::UserRole).toString();
        return result;
    }

    // Drops the entry through the canvas, as a drag from the tree ends.
    QList<CREPageItem *> drop(QTreeWidgetItem *item, const QPoint &pos = QPoint(200, 200))
    {
        // Items appended by the drop are found by comparing the item count before and after it,
        // and the content of each new holder is returned. A drop that adds nothing gives an empty
        // list.
        CREPage *page = d->m_pReportPE->currentPage;
        const int before = page->items.size();
        // Only the given entry may be selected when the drop fires; with a null item nothing is
        // selected.
        d->m_pFieldTree->clearSelection();
        if (item)
            item->setSelected(true);
        emit d->m_pReportPE->itemDropped(pos);
        QList<CREPageItem *> added;
        for (int i = before; i < page->items.size(); ++i)
            added << page->items.at(i)->content;
        return added;
    }

    QString reportPath() const { return fx.docFolder + QStringLiteral("report1.knr"); }

private slots:
    void initTestCase()
    {
        // Qt's test mode points standard locations at test folders, so the settings written here
        // stay out of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
        CPaperSizeDlg::blinkPhaseMs = 1;
    }
    // Runs after every test. The window is destroyed before the hooks are restored, so a replaced
    // chooser or replace hook never outlives the test that set it. The folder is recreated empty
    // and handed back to the storage, which undoes tests that point it elsewhere.
    void cleanup()
    {
        win.reset();
        d = nullptr;
        CReportCreator::restoreHooks();
        QDir(fx.docFolder).removeRecursively();
        QDir().mkpath(fx.docFolder);
        fx.storage->getSettings()->setDocFolder(fx.docFolder);
        fx.db->doc.cards.clear();
    }

    void treeContents_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("objects");
        QStringList common;
        // Types 5, 12 and 13 never appear. The report list then drops F11=12 and the card list
        // drops F6=7, so each mode lists 13 fields.
        for (int t : { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 14, 15, 16 })
            common << QStringLiteral("F%1=%2").arg(t).arg(t + 1);
        QStringList report = common;
        report.removeOne(QStringLiteral("F11=12"));
        QStringList card = common;
        card.removeOne(QStringLiteral("F6=7"));
        QTest::newRow("report") << 0 << report
                                << QStringList { "Page number=1000", "Date=1001", "DB Name=1002" }
                                << QStringList { "Text=2000", "Image=2001", "Bar Code=2002" };
        QTest::newRow("card") << 1 << card << QStringList { "Date=1001", "DB Name=1002" }
                              << QStringList { "Text=2000", "Image=2001" };
    }

    void treeContents()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, data);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, objects);
        open(mode, false);
        QCOMPARE(d->m_pFieldTree->topLevelItemCount(), 3);
        QCOMPARE(entriesOf("Data"), data);
        QCOMPARE(entriesOf("Variables"), variables);
        QCOMPARE(entriesOf("Objects"), objects);
        // The count equals the entries alone, so the three headings are not registered in
        // m_treeItems.
        QCOMPARE(d->m_treeItems.size(), data.size() + variables.size() + objects.size());
        QVERIFY(group("Data")->data(0, Qt::UserRole).isNull());
        QStringList dataIds;
        // F6 and F11 are absent from m_dataFields in both modes. m_barcodeFields is the same list
        // without the rating type, in the same order.
        for (int t : { 0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 15, 16 })
            dataIds << DesignerFixture::id(t);
        QCOMPARE(d->m_dataFields, dataIds);
        dataIds.removeOne(DesignerFixture::id(C::TypeRating));
        QCOMPARE(d->m_barcodeFields, dataIds);
        QCOMPARE(win->windowTitle(),
                 mode == 0 ? QStringLiteral("Report Creator") : QStringLiteral("Cards Creator"));
    }

    void drops_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("alt");
        // Each expected item reads type|text|field id|holder width x height|flags, where v marks a
        // variable item, f a free-text item and - neither. For example, dropping F3 gives
        // 5|F3|f3|150x25|--. With Alt, the image list field gets a second type-6 title item.
        QTest::addColumn<QStringList>("items"); // type, text, field ID, w x h, flags
        QTest::newRow("string field") << 0 << "F3" << false << QStringList { "5|F3|f3|150x25|--" };
        QTest::newRow("image list field with Alt")
            << 0 << "F6" << true << QStringList { "7|F6|f6|120x120|--", "6|F6|f6|150x25|v-" };
        QTest::newRow("icon field in a card")
            << 1 << "F11" << false << QStringList { "9|F11|f11|120x120|--" };
        QTest::newRow("page number")
            << 0 << "Page number" << false << QStringList { "6|PAGE #|#pagenumber|120x25|v-" };
        QTest::newRow("date") << 0 << "Date" << false << QStringList { "6|DATE|#date|120x25|v-" };
        QTest::newRow("db name in a card")
            << 1 << "DB Name" << false << QStringList { "6|DB NAME|#dbname|120x25|v-" };
        QTest::newRow("text") << 0 << "Text" << false << QStringList { "6|Text|#text|120x25|-f" };
        QTest::newRow("bar code") << 0 << "Bar Code" << false
                                  << QStringList { "10|Bar Code||120x25|-f" };
        QTest::newRow("group heading") << 0 << "" << false << QStringList();
    }

    void drops()
    {
        QFETCH(int, mode);
        QFETCH(QString, entry);
        QFETCH(bool, alt);
        QFETCH(QStringList, items);
        open(mode, false);
        // The key goes to d so that m_altDown is already set when the drop is handled; the release
        // afterwards must clear it again.
        if (alt)
            QTest::keyPress(d, Qt::Key_Alt);
        // An empty entry name stands for the Data heading, whose drop must add nothing.
        QTreeWidgetItem *item = entry.isEmpty() ? group("Data") : this->entry(entry);
        QVERIFY(item);
        const QList<CREPageItem *> added = drop(item);
        QTest::keyRelease(d, Qt::Key_Alt);
        QVERIFY(!d->m_altDown);
        QCOMPARE(added.size(), items.size());
        for (int i = 0; i < added.size(); ++i) {
            CREPageItem *c = added.at(i);
            const QString flags = QString(c->isVariable ? "v" : "-") + (c->isFreeText ? "f" : "-");
            const QSizeF size = c->holder->getBoundSize();
            QCOMPARE(QStringLiteral("%1|%2|%3|%4x%5|%6")
                         .arg(c->type)
                         .arg(c->text, c->fieldId)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(flags),
                     items.at(i));
            // Dropped items get a 16-point font in reports and a 12-point font in cards.
            QCOMPARE(c->font.pointSize(), mode == 0 ? 16 : 12);
        }
        if (alt) {
            // The title sits 25 units above the field.
            const QRectF field = added.at(0)->holder->getShapeBoundRect();
            const QRectF title = added.at(1)->holder->getShapeBoundRect();
            QCOMPARE(title.top(), field.top() - 25);
        }
    }

    // The title of a field dropped at the top edge is moved back onto the page.
    void altTitleStaysOnThePage()
    {
        open(0, false);
        QTest::keyPress(d, Qt::Key_Alt);
        // Maps page point (300, 0) to view coordinates. A title placed 25 units above a field
        // dropped there would start at -25 without the correction this test expects.
        const QPoint top = d->m_pReportPE->calcDocViewTransform().map(QPointF(300, 0)).toPoint();
        const QList<CREPageItem *> added = drop(entry("F6"), top);
        QTest::keyRelease(d, Qt::Key_Alt);
        QCOMPARE(added.size(), 2);
        QVERIFY(added.at(1)->holder->getShapeBoundRect().top() >= 0);
    }

    void imageObject_data()
    {
        // file picks what the replaced chooser returns: the path of a readable 40x30 PNG, an empty
        // string as a cancel, or the path of a file holding plain text.
        QTest::addColumn<QString>("file"); // "png", "cancel", "broken"
        QTest::addColumn<bool>("added");
        QTest::newRow("picture") << "png" << true;
        QTest::newRow("cancelled") << "cancel" << false;
        QTest::newRow("unreadable") << "broken" << false;
    }

    void imageObject()
    {
        QFETCH(QString, file);
        QFETCH(bool, added);
        open(0, false);
        const QString path = fx.home->filePath(QStringLiteral("stamp.png"));
        if (file == "png") {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path));
        } else if (file == "broken") {
            QVERIFY(TestSupport::writeFile(path, "not a picture"));
        }
        // Replaces the file dialog for this test; cleanup() restores it. It captures by reference,
        // which works because file and path live until the drop has returned.
        CReportCreator::chooseImageFile
            = [&](QWidget *) { return file == "cancel" ? QString() : path; };
        const QList<CREPageItem *> items = drop(entry("Image"));
        QCOMPARE(items.size(), added ? 1 : 0);
        if (added) {
            QCOMPARE(items.first()->type, int(CREPageItem::TypeImage));
            QCOMPARE(items.first()->fieldId, QStringLiteral("#image"));
        }
    }

    void layout_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("report") << 0;
        QTest::newRow("card") << 1;
    }

    void layout()
    {
        QFETCH(int, mode);
        open(mode);
        QCOMPARE(win->size(), QSize(1000, 640));
        QCOMPARE(d->size(), QSize(1000, 640));
        // The window is fixed at 1000x640 and the splitter is inset 5 at each side and 10 at the
        // top, which gives 990x630.
        QCOMPARE(d->m_pSplitter->geometry(), QRect(5, 10, 990, 630));
        QCOMPARE(d->m_pLeftPanel->isVisible(), mode == 0);
        if (mode == 0) {
            QCOMPARE(d->m_pLeftPanel->width(), 100);
            QCOMPARE(d->m_pPages->size(), d->m_pLeftPanel->size());
        }
        QWidget *mid = d->m_pMiddlePanel;
        const int w = mid->width();
        const int h = mid->height();
        // The canvas starts 30 below the middle panel's top, under the toolbar, and ends 45 above
        // its bottom, where Save and Close sit.
        QCOMPARE(d->m_pReportPE->geometry(), QRect(0, 30, w, h - 75));
        const QList<QPushButton *> toolbar { d->m_pZoomNormal, d->m_pZoomIn, d->m_pZoomOut,
                                             d->m_pGrid,       d->m_pSnap,   d->m_pBoundaries,
                                             d->m_pProperties, d->m_pDelete, d->m_pBringFront,
                                             d->m_pSendBack };
        // Every button is 35 wide. Inside the four groups (zoom, grid/snap/boundaries,
        // properties/delete, front/back) the gaps are 10 then 5, and between groups they are 45:
        // 85 + 35 + 45 = 165.
        const int xs[] = { 0, 45, 85, 165, 205, 245, 325, 365, 445, 485 };
        for (int i = 0; i < toolbar.size(); ++i) {
            QCOMPARE(toolbar.at(i)->geometry(), QRect(xs[i], 0, 35, 26));
            QVERIFY(!toolbar.at(i)->icon().isNull());
        }
        QCOMPARE(d->m_pProperties->toolTip(),
                 mode == 0 ? QStringLiteral("Report Properties")
                           : QStringLiteral("Card Properties"));
        // Save starts 10 right of the middle of the area left after 10 units, and Close starts 100
        // left of Save. With w = 610, Save is at 310 and Close at 210.
        QCOMPARE(d->m_pSaveButton->pos(), QPoint((w - 10) / 2 + 10, h - 30));
        QCOMPARE(d->m_pCloseButton->pos(), QPoint((w - 10) / 2 - 90, h - 30));
        const int rw = d->m_pRightPanel->width();
        const int rh = d->m_pRightPanel->height();
        // The properties box gets an eighth of the right panel plus 85, and the tree fills the
        // rest. With rh = 640, p is 165 and k is 475, so the tree is 420 high, the label sits at
        // 440 and the box at 460.
        const int p = rh / 8 + 85;
        const int k = rh - p;
        QCOMPARE(d->m_pFieldTree->geometry(), QRect(0, 20, rw, k - 55));
        QCOMPARE(d->m_pPropertiesLabel->pos(), QPoint(0, k - 35));
        QCOMPARE(d->m_pProperties_->geometry(), QRect(0, k - 15, rw, p));
    }

    // Delete and the two order commands need a selected item.
    void commandStates()
    {
        open(0);
        QVERIFY(!d->m_pDelete->isEnabled());
        QVERIFY(!d->m_pBringFront->isEnabled());
        QVERIFY(!d->m_pSendBack->isEnabled());
        QVERIFY(d->m_pSaveButton->isEnabled() && d->m_pProperties->isEnabled());
        CREPageItem *item = drop(entry("F3"), QPoint(150, 150)).first();
        const QPointF centre = item->holder->getShapeBoundRect().center();
        // The click goes to the viewport in view coordinates, so the item's page-space centre is
        // mapped through the current view transform.
        const QPoint at = d->m_pReportPE->calcDocViewTransform().map(centre).toPoint();
        QTest::mouseClick(d->m_pReportPE->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(item->holder->selected);
        QVERIFY(d->m_pDelete->isEnabled());
        QVERIFY(d->m_pBringFront->isEnabled());
        QVERIFY(d->m_pSendBack->isEnabled());
        // The corner of the viewport holds no item, because F3 was dropped at (150, 150), so this
        // click deselects the item.
        QTest::mouseClick(d->m_pReportPE->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!d->m_pDelete->isEnabled());
    }

    // Report pages are shown in inches and come back in quarter millimetres.
    void reportProperties()
    {
        open(0);
        ModalAnswers answers;
        QString width;
        QString height;
        answers.add([&](QWidget *w) {
            auto *dlg = w->findChild<CPaperSizeDlg *>();
            width = dlg->m_pWidthEdit->text();
            height = dlg->m_pHeightEdit->text();
            dlg->m_pTitleEdit->setText(QStringLiteral("Catalogue"));
            ModalAnswers::click(w, QStringLiteral("Ok"));
        });
        d->m_pProperties->click();
        // A4 is matched and shown in millimetres.
        QCOMPARE(width + "x" + height, QStringLiteral("210.00x297.00"));
        CREPage *page = d->m_pReportPE->currentPage;
        // A4 comes back in quarter millimetres: 210 x 4 = 840 and 297 x 4 = 1188.
        QCOMPARE(page->width, 840.0);
        QCOMPARE(page->height, 1188.0);
        QCOMPARE(d->m_pReportPE->reportName, QStringLiteral("Catalogue"));
        answers.add([&](QWidget *w) {
            auto *dlg = w->findChild<CPaperSizeDlg *>();
            dlg->m_pPaperCombo->setCurrentIndex(0);
            dlg->m_pUnitsCombo->setCurrentIndex(0);
            dlg->m_pWidthEdit->setText(QStringLiteral("5"));
            dlg->m_pHeightEdit->setText(QStringLiteral("4"));
            ModalAnswers::click(w, QStringLiteral("Ok"));
        });
        d->m_pProperties->click();
        // Five inches is 5 x 25.4 x 4 = 508 quarter millimetres.
        QCOMPARE(page->width, 5 * 101.6);
        QCOMPARE(page->height, 4 * 101.6);
    }

    // Cards are shown in whole card units; a background waits for OK.
    void cardProperties()
    {
        open(1);
        CREPage *page = d->m_pReportPE->currentPage;
        // The dialog shows this size divided by 1.18: 236 becomes 200 and 118 becomes 100.
        page->setPageSize(QSizeF(236, 118));
        ModalAnswers answers;
        QString shown;
        // Set Background, chosen in its dialog, then the properties cancelled.
        answers.add([&](QWidget *w) {
            auto *dlg = w->findChild<CPaperSizeDlg *>();
            shown = dlg->m_pWidthEdit->text() + "x" + dlg->m_pHeightEdit->text();
            QVERIFY(ModalAnswers::click(w, QStringLiteral("Set Background")));
        });
        answers.add([&](QWidget *w) {
            auto *colours = qobject_cast<CColorDialog *>(w);
            QVERIFY(colours);
            colours->slotSetColor(QColor(0, 128, 0));
            colours->slotOk();
        });
        answers.add([&](QWidget *w) { ModalAnswers::click(w, QStringLiteral("Cancel")); });
        d->m_pProperties->click();
        // Processes events until all three queued answers have been used, since the colour dialog
        // and the Cancel run inside the properties click.
        QTRY_VERIFY(answers.steps.isEmpty());
        QCOMPARE(shown, QStringLiteral("200x100"));
        // After the Cancel, the page keeps -1 while the creator still holds the chosen background
        // as pending.
        QCOMPARE(page->bgMode, qint8(-1));
        QVERIFY(d->m_bgMode != 0xFF);
        QCOMPARE(page->width, 236.0);
        // The next OK applies the waiting background and the new size.
        answers.add([&](QWidget *w) {
            auto *dlg = w->findChild<CPaperSizeDlg *>();
            dlg->m_pWidthEdit->setText(QStringLiteral("300"));
            dlg->m_pHeightEdit->setText(QStringLiteral("150"));
            ModalAnswers::click(w, QStringLiteral("Ok"));
        });
        d->m_pProperties->click();
        QCOMPARE(page->bgMode, qint8(d->m_bgMode));
        QCOMPARE(page->bgColor.rgb(), QColor(0, 128, 0).rgb());
        // The dialog's 300x150 is multiplied by 1.18, giving 354x177 page units.
        QCOMPARE(page->width, 300 * 1.18);
        QCOMPARE(page->height, 150 * 1.18);
        // A cancelled background dialog clears the waiting choice.
        answers.add([&](QWidget *w) { w->close(); });
        d->slotOnBackground();
        QCOMPARE(d->m_bgMode, quint8(0xFF));
    }

    void escapeDoesNothing()
    {
        open(0);
        QTest::keyClick(win.get(), Qt::Key_Escape);
        QTest::keyClick(win.get(), Qt::Key_Return);
        QVERIFY(win->isVisible());
    }

    // Close asks until the document is saved as it stands.
    void closeAsksAboutUnsavedChanges()
    {
        open(0);
        ModalAnswers answers;
        // answers.seen accumulates across all three openings: one question after No, still one
        // after a close with nothing to save, and two after the Yes below.
        answers.answer(QStringLiteral("No"));
        d->m_pCloseButton->click();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().contains(QStringLiteral("Save changes?")));
        QVERIFY(!win->isVisible());

        open(0);
        d->m_pSaveButton->click();
        QCOMPARE(d->m_unsaved, 0);
        d->m_pCloseButton->click();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(!win->isVisible());

        // A change after a Save asks again, the title bar's close button too.
        open(0);
        d->m_pSaveButton->click();
        drop(entry("F3"));
        answers.answer(QStringLiteral("Yes"));
        // Closing through the window goes through its close event and asks the same question as
        // the Close button.
        QVERIFY(win->close());
        QCOMPARE(answers.seen.size(), 2);
        QVERIFY(!win->isVisible());
        // Yes saved the change.
        CReportPE reader(fx.db.get(), fx.settings.get());
        QDataStream in(readAll(reportPath()));
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(reader.load(in), 0);
        QCOMPARE(bytesOf(reader), bytesOf(*d->m_pReportPE));
    }

    void saveWritesTheReportFile()
    {
        open(0);
        drop(entry("F3"));
        drop(entry("Date"));
        d->m_pReportPE->reportName = QStringLiteral("Stock list");
        // The directory part of the file name is not used: the file still lands as report1.knr in
        // the document folder, and no .000 temporary file is left behind.
        d->m_pReportPE->fileName = QStringLiteral("../elsewhere/report1.knr");
        d->m_pSaveButton->click();
        QVERIFY(QFile::exists(reportPath()));
        QVERIFY(!QFile::exists(reportPath() + QStringLiteral(".000")));
        CReportPE reader(fx.db.get(), fx.settings.get());
        QDataStream in(readAll(reportPath()));
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(reader.load(in), 0);
        QCOMPARE(reader.reportName, QStringLiteral("Stock list"));
        QCOMPARE(bytesOf(reader), bytesOf(*d->m_pReportPE));
        // A successful report save leaves the database marked unmodified.
        QCOMPARE(fx.db->modified, false);
    }

    // A save that cannot finish keeps the old report whole and the changes
    // unsaved.
    void failedSaveKeepsTheOldReport_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("folder through a file") << "folder";
        QTest::newRow("temporary file blocked") << "temp";
        QTest::newRow("failure before the rename") << "rename";
        QTest::newRow("document without pages") << "nopages";
    }

    // Four ways to make the save fail: a document folder below a plain file, a directory occupying
    // the .000 temporary name, the replace hook, and a document cleared of its pages. Each failure
    // must show one message, leave the old bytes in place and keep m_unsaved at -1.
    void failedSaveKeepsTheOldReport()
    {
        QFETCH(QString, failure);
        const QByteArray old = "an older report";
        QVERIFY(TestSupport::writeFile(reportPath(), old));
        open(0);
        drop(entry("F3"));
        if (failure == "folder") {
            const QString file = fx.home->filePath(QStringLiteral("plain-file"));
            QVERIFY(TestSupport::writeFile(file, "x"));
            fx.storage->getSettings()->setDocFolder(file + QStringLiteral("/Docs/"));
        } else if (failure == "temp") {
            QVERIFY(QDir().mkpath(reportPath() + QStringLiteral(".000/inside")));
        } else if (failure == "rename") {
            // The failure hits once the new file is written whole beside the
            // old one, just before the rename.
            const QByteArray document = bytesOf(*d->m_pReportPE);
            // The hook copies the temporary file and returns false exactly when that copy equals
            // the whole document, so the failure comes only after a complete write.
            CReportCreator::beforeReportReplace = [document, this](const QString &temp) {
                written = readAll(temp);
                return written != document;
            };
        } else {
            d->m_pReportPE->clear();
        }
        ModalAnswers answers;
        answers.answer(QStringLiteral("Ok"));
        d->m_pSaveButton->click();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().contains(QStringLiteral("Can't save report!")));
        QCOMPARE(readAll(reportPath()), old);
        QCOMPARE(d->m_unsaved, -1);
        if (failure == "rename") {
            QCOMPARE(written, bytesOf(*d->m_pReportPE));
            // After the failure the temporary file is gone, even though it held the complete new
            // report.
            QVERIFY(!QFile::exists(reportPath() + QStringLiteral(".000")));
        }
        if (failure == "nopages")
            return;
        // Close still asks; Yes tries again, fails again, and the window closes.
        answers.answer(QStringLiteral("Yes"));
        answers.answer(QStringLiteral("Ok"));
        d->m_pCloseButton->click();
        QTRY_COMPARE(answers.seen.size(), 3);
        QVERIFY(answers.seen.at(1).contains(QStringLiteral("Save changes?")));
        QVERIFY(answers.seen.at(2).contains(QStringLiteral("Can't save report!")));
        QVERIFY(!win->isVisible());
        QCOMPARE(readAll(reportPath()), old);
    }

    // A link left at the temporary name is replaced, never written through:
    // the file it names keeps its bytes.
    void saveDoesNotWriteThroughALeftLink()
    {
        const QString other = fx.home->filePath(QStringLiteral("other.txt"));
        QVERIFY(TestSupport::writeFile(other, "someone else's file"));
        QVERIFY(TestSupport::writeFile(reportPath(), "an older report"));
        // The .000 temporary name is made a symbolic link to an unrelated file before the save.
        // Afterwards the report must be a regular file holding the new bytes, and the link must be
        // gone.
        QVERIFY(QFile::link(other, reportPath() + QStringLiteral(".000")));
        open(0);
        drop(entry("F3"));
        d->m_pSaveButton->click();
        QCOMPARE(d->m_unsaved, 0);
        QCOMPARE(readAll(other), QByteArray("someone else's file"));
        QCOMPARE(readAll(reportPath()), bytesOf(*d->m_pReportPE));
        QVERIFY(!QFileInfo(reportPath()).isSymLink());
        QVERIFY(!QFileInfo::exists(reportPath() + QStringLiteral(".000")));
    }

    // A new card is appended once, then replaced; an index outside the list
    // appends.
    void cardSaves()
    {
        // One existing card. The first save appends the new card at index 1, the second replaces
        // it, and index 7, which lies outside the list, appends at index 2 and corrects
        // m_cardIndex.
        fx.db->doc.cards = { QByteArray("first card") };
        open(1);
        d->m_pSaveButton->click();
        QCOMPARE(fx.db->doc.cards.size(), 2);
        QCOMPARE(d->m_cardIndex, 1);
        drop(entry("F3"));
        d->m_pSaveButton->click();
        QCOMPARE(fx.db->doc.cards.size(), 2);
        QCOMPARE(fx.db->doc.cards.at(1), bytesOf(*d->m_pReportPE));
        QCOMPARE(fx.db->doc.cards.at(0), QByteArray("first card"));
        d->m_cardIndex = 7;
        d->m_pSaveButton->click();
        QCOMPARE(fx.db->doc.cards.size(), 3);
        QCOMPARE(d->m_cardIndex, 2);
        QCOMPARE(fx.db->modified, false);
        // Card saves write into the database's card list only; no report file appears.
        QVERIFY(!QFile::exists(reportPath()));
    }

    // An unshown holder with no parent: a card is loaded and drawn for three
    // records; nothing outside it changes.
    void holderChangesNothingOutside()
    {
        // Settings are saved first so that a file exists whose bytes can be compared at the end.
        fx.settings->getLocalDataPath();
        QVERIFY(fx.settings->saveSettings());
        const QString settingsFile = fx.settings->localDataPath + QStringLiteral("sknset.cfg");
        const QByteArray settingsBefore = readAll(settingsFile);
        QVERIFY(!settingsBefore.isEmpty());
        open(1, false);
        d->m_pReportPE->currentPage->setPageSize(QSizeF(236, 118));
        d->m_pReportPE->OnZoomNormal();
        // Drops F3 near the card's top-left corner, at page point (10, 10) on the 236x118 card, so
        // it falls inside the area drawn below.
        drop(entry("F3"), d->m_pReportPE->calcDocViewTransform().map(QPointF(10, 10)).toPoint());
        const QByteArray card = bytesOf(*d->m_pReportPE);
        // The designer window is destroyed and modified is cleared, so the final checks see only
        // what the unshown holder does.
        win.reset();
        fx.db->modified = false;
        fx.db->doc.cards = { card };

        // Never shown and without a parent widget; only its document is used.
        CReportCreatorWin holder(fx.db.get(), fx.settings.get(), nullptr, 1);
        QDataStream in(card);
        in.setVersion(QDataStream::Qt_4_6);
        CReportPE *doc = holder.content()->m_pReportPE;
        QCOMPARE(doc->load(in), 0);
        CREPage *page = doc->currentPage;
        QVERIFY(page);
        int inked = 0;
        for (int r = 0; r < 3; ++r) {
            page->recordIndex = r;
            page->prefillData();
            QImage image(300, 150, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            CDrawMode mode;
            mode.data = true;
            // With data set in the draw mode, the page draws the record's values into the 300x150
            // image.
            page->draw(&painter, QRectF(0, 0, 300, 150), &mode, &doc->drawStyle, true, false);
            painter.end();
            // Counts pixels with a gray level below 200 over all three records; any such pixel
            // shows that something was drawn.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 200)
                        ++inked;
        }
        QVERIFY(inked > 0);
        QVERIFY(!holder.isVisible());
        QCOMPARE(fx.db->modified, false);
        QCOMPARE(fx.db->doc.cards, QList<QByteArray> { card });
        QCOMPARE(readAll(settingsFile), settingsBefore);
        // No file at all may appear in the document folder.
        QVERIFY(QDir(fx.docFolder).entryList(QDir::Files).isEmpty());
    }
};

// QTEST_MAIN creates the application object that the widget tests need and runs every private slot
// as a test.
QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
