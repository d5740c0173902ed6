/*
 * Tests the picture-list editor: adding pictures from chosen files, batches and drops, references
 * added by id, the count limit, moving, renaming, deleting with a remembered answer, editing
 * through Edit Image, and the layout function. init builds a database with one item and saves it
 * to x/coins.skn, and the editor keeps its copies as img*.jpg files in x/coins/ beside it. Every
 * editor is made as Droppable and bound to that database. BoxAnswers records the message boxes
 * shown while it lives and answers them from its answers list and tick. The order in imageList and
 * the row order of the thumbnail list are compared wherever they could drift apart.
 */
#include "boxanswers.h"
#include "celistwidget.h"
#include "cimagemanager.h"
#include "cimgadjwin.h"
#include "diskdatabase.h"
#include "imagemanagerlayout.h"
#include "noisyphotograph.h"
#include "opendatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace DiskDatabase;

namespace {

// The editor with its drop handler reachable: a drop sent as an event is
// not delivered outside a real drag.
struct Droppable : CImageManager
{
    using CImageManager::CImageManager;
    using CImageManager::dropEvent;
};

// cleanup uses this to check that no test leaves an override cursor set, whatever path the editor
// took.
bool noOverrideCursor()
{
    return QApplication::overrideCursor() == nullptr;
}

// Ids in imageList order, for comparing with rowIds.
QList<int> idsOf(const QList<idNameImg> &list)
{
    QList<int> ids;
    for (const idNameImg &entry : list)
        ids.append(entry.id);
    return ids;
}

// Ids as the thumbnail rows hold them in Qt::UserRole, top to bottom; equal to idsOf(imageList)
// when list and model agree.
QList<int> rowIds(const CImageManager &editor)
{
    QList<int> ids;
    for (int i = 0; i < editor.thumbnailList()->count(); ++i)
        ids.append(editor.thumbnailList()->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

// Calls the drop handler directly with the given URLs at (5, 5) as a copy; the static_cast is
// valid because editor() builds every editor as Droppable.
void dropUrls(CImageManager *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<Droppable *>(target)->dropEvent(&drop);
}

} // namespace

class tst_CImageManager : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Where init saves the database; deleteAsksAndRemembers saves and reloads it there.
    QString dbPath;
    // The folder beside the database where the editor's stored files land; pictureFiles lists it.
    QString imageFolder;
    // Parent for the editor and for the box about the maximum; reset in cleanup before the
    // database closes.
    std::unique_ptr<QWidget> owner;

    // A small noisy picture file of the given format.
    QString picture(const QString &name, const char *format = "JPG", QSize size = QSize(40, 30))
    {
        // Source files go to home/pictures, apart from the editor's folder, so pictureFiles counts
        // only the editor's copies. An empty return means the save failed.
        const QString path = home->filePath(QStringLiteral("pictures/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QImage image = TestSupport::noisyPhotograph(name.size(), size.width(), size.height());
        if (!image.save(path, format))
            return QString();
        return path;
    }
    std::unique_ptr<CImageManager> editor(int maxCount = 36)
    {
        // Built as Droppable so that dropUrls can reach dropEvent.
        std::unique_ptr<CImageManager> made = std::make_unique<Droppable>(
            nullptr, owner.get(), maxCount, storage.get(), settings.get(), owner.get(), 1.0);
        // Binds the editor to the open database whose props and trash the delete tests read.
        made->dataFile = db.get();
        made->resize(400, 150);
        return made;
    }
    QStringList pictureFiles() const
    {
        // Stored copies are named img*.jpg whatever the source format, as the PNG and TIFF cases
        // show.
        return QDir(imageFolder).entryList({ QStringLiteral("img*.jpg") }, QDir::Files);
    }

private slots:
    void init()
    {
        QVERIFY(openStore());
        db = newDatabase();
        addHeader(*db);
        addItem(*db, QStringLiteral("one"));
        dbPath = home->filePath(QStringLiteral("x/coins.skn"));
        // Each test starts from a saved database with one item, so the editor has a folder beside
        // it for its pictures.
        QVERIFY(saveAsOpen(*db, dbPath));
        imageFolder = home->filePath(QStringLiteral("x/coins/"));
        owner = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        QVERIFY(noOverrideCursor());
        owner.reset();
        close();
    }

    void maximumIsCappedAt36()
    {
        // A larger requested maximum is cut to 36; 36 itself is kept.
        QCOMPARE(editor(40)->maxCount(), 36);
        QCOMPARE(editor(36)->maxCount(), 36);
    }

    // A one-picture editor that scales on add shows only Add, Del and Edit Image, and a 300 × 120
    // picture fitted into 64 × 64 keeping its shape becomes 64 × 25 (120 × 64 / 300 = 25.6,
    // truncated).
    void iconEditorHoldsOneScaledPicture()
    {
        auto icon = editor(1);
        icon->scaleOnAdd = true;
        icon->scaleTo = QSize(64, 64);
        const auto buttons = icon->findChildren<QAbstractButton *>();
        QStringList shown;
        for (QAbstractButton *button : buttons) {
            if (button->isVisibleTo(icon.get()))
                shown.append(button->toolTip());
        }
        shown.sort();
        QCOMPARE(shown, (QStringList { "Add", "Del", "Edit Image" }));
        QVERIFY(icon->addImage(picture(QStringLiteral("big.png"), "PNG", QSize(300, 120))));
        QCOMPARE(icon->imageList.size(), 1);
        const QImage stored(imageFolder + pictureFiles().value(0));
        QCOMPARE(stored.size(), QSize(64, 25));
    }

    // With maximum 5 and 3 references held there is room for 2: of five chosen files f0 and f1 are
    // added, one box about the maximum appears over the owner, and the folder of the chosen files
    // is remembered as openImage.
    void roomForTwoAddsTwoAndStops()
    {
        auto images = editor(5);
        for (int i = 0; i < 3; ++i)
            images->addImage(idNameImg(900 + i, QStringLiteral("old")));
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files.append(picture(QStringLiteral("f%1.jpg").arg(i)));
        // Returns all five paths, more than the room left, as the chosen files.
        images->setOpenFilesHook(
            [&files](QWidget *, const QString &caption, const QString &, const QString &filter) {
                Q_UNUSED(caption)
                Q_UNUSED(filter)
                return files;
            });
        BoxAnswers boxes;
        images->OnAddImage();
        QCOMPARE(images->imageList.size(), 5);
        QCOMPARE(images->imageList.at(4).name, QStringLiteral("f1"));
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("max number of images")));
        QCOMPARE(boxes.boxes[0].parent, owner.get());
        QCOMPARE(settings->reservedMap.value(QStringLiteral("openImage")),
                 home->filePath(QStringLiteral("pictures/")));
        // Full: Add says so over the editor and opens no dialog.
        images->setOpenFilesHook([](QWidget *, const QString &, const QString &, const QString &) {
            // Fails the test if a full editor still asks for files.
            QTest::qFail("the dialog opened", __FILE__, __LINE__);
            return QStringList();
        });
        images->OnAddImage();
        QCOMPARE(boxes.boxes.size(), 2);
        // When full, the box is parented to the editor itself, not to the owner.
        QCOMPARE(boxes.boxes[1].parent, images.get());
    }

    // Names under 4 characters go in as bare paths and are passed over without a box; the stored
    // name is the file name up to its first dot; a file that is not a picture stops the batch with
    // a box, so c.jpg after it is never added.
    void batch_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("box");
        QTest::newRow("short path skipped as success")
            << QStringList { "a.j", "b.jpg" } << QStringList { "b" } << QString();
        QTest::newRow("name cut at first dot")
            << QStringList { "stamp.front.jpg" } << QStringList { "stamp" } << QString();
        QTest::newRow("tiff and png")
            << QStringList { "t.tif", "p.png" } << QStringList { "t", "p" } << QString();
        QTest::newRow("corrupt file stops the batch")
            << QStringList { "a.jpg", "broken.jpg", "c.jpg" } << QStringList { "a" }
            << "broken.jpg corrupted or is too large!";
    }

    void batch()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, added);
        QFETCH(QString, box);
        QStringList paths;
        for (const QString &name : names) {
            // Files not ending in .tif are written as PNG whatever their name, so these rows also
            // accept PNG content under a .jpg name.
            if (name.size() < 4)
                paths.append(name);
            else if (name.startsWith(QLatin1String("broken")))
                paths.append(home->filePath(name)),
                    TestSupport::writeFile(paths.last(), "not a picture at all");
            else
                paths.append(picture(name, name.endsWith(QLatin1String(".tif")) ? "TIFF" : "PNG"));
        }
        auto images = editor();
        BoxAnswers boxes;
        images->addFiles(paths);
        QStringList namesAdded;
        for (const idNameImg &entry : images->imageList)
            namesAdded.append(entry.name);
        QCOMPARE(namesAdded, added);
        // Rows must hold the same ids in the same order as imageList, and one stored file must
        // exist per added picture.
        QCOMPARE(rowIds(*images), idsOf(images->imageList));
        QCOMPARE(pictureFiles().size(), added.size());
        if (box.isEmpty()) {
            QVERIFY(boxes.boxes.isEmpty());
        } else {
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY2(boxes.boxes[0].text.contains(box), qPrintable(boxes.boxes[0].text));
        }
    }

    // The suffix check ignores case (X.TIFF) and needs no dot (photojpg); a text file is refused.
    // Every row also drops a web URL, which adds nothing and raises no box.
    void drops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::newRow("upper-case TIFF") << "X.TIFF" << true;
        QTest::newRow("no dot before jpg") << "photojpg" << true;
        QTest::newRow("text file") << "notes.txt" << false;
    }

    void drops()
    {
        QFETCH(QString, name);
        QFETCH(bool, added);
        const QString path
            = name.endsWith(QLatin1String("txt")) ? home->filePath(name) : picture(name, "PNG");
        if (name.endsWith(QLatin1String("txt")))
            QVERIFY(TestSupport::writeFile(path, "plain words"));
        auto images = editor();
        BoxAnswers boxes;
        dropUrls(images.get(),
                 { QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://x.test/a.jpg")) });
        QCOMPARE(images->imageList.size(), added ? 1 : 0);
        QVERIFY(boxes.boxes.isEmpty());
    }

    // References are not held to the 36 limit: 40 added by id all get a row.
    void fortyReferencesAllShow()
    {
        auto images = editor();
        for (int i = 1; i <= 40; ++i)
            images->addImage(idNameImg(i, QString::number(i)));
        QCOMPARE(images->thumbnailList()->count(), 40);
        QCOMPARE(images->imageList.size(), 40);
    }

    // OnMoveFirst moves the current row to the front; with row 0 or no current row the order
    // stays, and row 2 gives 3, 1, 2.
    void moveToFirst_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("row 0") << 0 << QList<int> { 1, 2, 3 };
        QTest::newRow("no row") << -1 << QList<int> { 1, 2, 3 };
        QTest::newRow("row 2") << 2 << QList<int> { 3, 1, 2 };
    }

    void moveToFirst()
    {
        QFETCH(int, row);
        QFETCH(QList<int>, order);
        auto images = editor();
        for (int id : { 1, 2, 3 })
            images->addImage(idNameImg(id, QString::number(id)));
        images->thumbnailList()->setCurrentRow(row);
        images->OnMoveFirst();
        QCOMPARE(idsOf(images->imageList), order);
        QCOMPARE(rowIds(*images), order);
    }

    // Box counts trace the asks: the call with no row, the No and the ticked Yes each show one
    // box, so the fourth delete, after the tick, removes id 1 while the count stays at 3.
    void deleteAsksAndRemembers()
    {
        auto images = editor();
        for (int id : { 1, 2, 3 })
            images->addImage(idNameImg(id, QString::number(id)));
        BoxAnswers boxes;
        // No current row: it still asks, then removes nothing.
        images->thumbnailList()->setCurrentRow(-1);
        boxes.answers = QStringList { QStringLiteral("Yes") };
        images->OnDeleteImage();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(images->imageList.size(), 3);
        // Without the tick no answer is stored.
        QCOMPARE(db->doc.props.value(QStringLiteral("askDeleteImage")), QString());
        // No keeps the picture.
        images->thumbnailList()->setCurrentRow(1);
        boxes.answers = QStringList { QStringLiteral("No") };
        images->OnDeleteImage();
        QCOMPARE(images->imageList.size(), 3);
        // Yes with the tick: removed, and never asked again in this database.
        boxes.tick = true;
        boxes.answers = QStringList { QStringLiteral("Yes") };
        images->OnDeleteImage();
        QCOMPARE(idsOf(images->imageList), (QList<int> { 1, 3 }));
        QCOMPARE(db->doc.props.value(QStringLiteral("askDeleteImage")), QStringLiteral("skip_ask"));
        images->thumbnailList()->setCurrentRow(0);
        images->OnDeleteImage();
        QCOMPARE(boxes.boxes.size(), 3);
        QCOMPARE(idsOf(images->imageList), (QList<int> { 3 }));
        // The choice is the database's: it survives a save and a load.
        QVERIFY(db->saveToFile(dbPath, false, true));
        CDataFile reloaded(storage.get(), settings.get(), false);
        // loadFromFile returns 0 on success.
        QCOMPARE(reloaded.loadFromFile(dbPath), 0);
        QCOMPARE(reloaded.doc.props.value(QStringLiteral("askDeleteImage")),
                 QStringLiteral("skip_ask"));
    }

    // Delete and Clear All each ask once and empty the list, but both stored files stay on disk
    // and are listed as trash images.
    void deleteAndClearLeaveFiles()
    {
        auto images = editor();
        QVERIFY(images->addImage(picture(QStringLiteral("a.jpg"))));
        QVERIFY(images->addImage(picture(QStringLiteral("bb.jpg"))));
        QCOMPARE(pictureFiles().size(), 2);
        BoxAnswers boxes;
        boxes.answers = QStringList { QStringLiteral("Yes"), QStringLiteral("Yes") };
        images->thumbnailList()->setCurrentRow(0);
        images->OnDeleteImage();
        images->OnClearAll();
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(images->imageList.isEmpty());
        QCOMPARE(images->thumbnailList()->count(), 0);
        QCOMPARE(pictureFiles().size(), 2);
        QCOMPARE(db->getTrashImages().size(), 2);
    }

    void editImageOkStoresNewPicture()
    {
        auto images = editor();
        QVERIFY(images->addImage(picture(QStringLiteral("edit.jpg"), "JPG", QSize(60, 40))));
        const int oldId = images->imageList.at(0).id;
        // OnChangeImage runs Edit Image modally and blocks, so the clicks are queued first and run
        // once its event loop starts: Rotate CW, then Ok.
        QTimer::singleShot(0, [] {
            auto *window = qobject_cast<CImgAdjWin *>(QApplication::activeModalWidget());
            QVERIFY(window);
            const auto buttons = window->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                if (button->text() == QLatin1String("Rotate CW"))
                    button->click();
            }
            for (QPushButton *button : buttons) {
                if (button->text() == QLatin1String("Ok"))
                    button->click();
            }
        });
        images->OnChangeImage();
        // Ok stores the edited picture under a new id with the old name; the old file stays, so
        // the folder holds two, and the 60 × 40 picture is stored turned to 40 × 60.
        QCOMPARE(images->imageList.at(0).name, QStringLiteral("edit"));
        QVERIFY(images->imageList.at(0).id != oldId);
        QCOMPARE(rowIds(*images), idsOf(images->imageList));
        QCOMPARE(pictureFiles().size(), 2);
        QCOMPARE(storage->getImage(images->imageList.at(0).id)->size(), QSize(40, 60));
    }

    void renameToEmptyText()
    {
        auto images = editor();
        for (int id : { 1, 2 })
            images->addImage(idNameImg(id, QString::number(id)));
        images->thumbnailList()->item(1)->setText(QString());
        // Copies the row text into imageList, empty text included, and leaves the other entry
        // alone.
        images->OnEditImageName();
        QCOMPARE(images->imageList.at(1).name, QString());
        QCOMPARE(images->imageList.at(0).name, QStringLiteral("1"));
    }

    // Rows cover a list drop that leaves the original row in place and one that removes it;
    // imageList must end in the order the rows show. First to after third: 1, 2, 3, 4 becomes 1,
    // 2, 3, 1, 4 with the copy, then 2, 3, 1, 4 once the original goes.
    void reorderFollowsRows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("originalRemoved");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("first to after third") << 0 << 3 << false << QList<int> { 2, 3, 1, 4 };
        QTest::newRow("last to front") << 3 << 0 << false << QList<int> { 4, 1, 2, 3 };
        QTest::newRow("moved, original gone") << 0 << 3 << true << QList<int> { 2, 3, 1, 4 };
    }

    void reorderFollowsRows()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, originalRemoved);
        QFETCH(QList<int>, order);
        auto images = editor();
        images->show();
        for (int id : { 1, 2, 3, 4 })
            images->addImage(idNameImg(id, QString::number(id)));
        CEListWidget *list = images->thumbnailList();
        QListWidgetItem *pressed = list->item(from);
        // A press on the row, as the list reports it.
        list->setCurrentItem(pressed);
        emit list->itemPressed(pressed);
        // What the list's own drop does: a copy of the dragged row inserted
        // at the target row.
        list->insertItem(to, pressed->clone());
        // Inserting before the original shifts it down one: moving row 3 to the front leaves the
        // original at row 4.
        if (originalRemoved)
            delete list->takeItem(to < from ? from + 1 : from);
        // The drag object going away is what tells the list a move ended.
        delete new QObject(list);
        // Lets queued work from the press and from the child removal run before the orders are
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(idsOf(images->imageList), order);
        QCOMPARE(rowIds(*images), order);
        // Row texts must follow the same order as the names.
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->text(), images->imageList.at(i).name);
    }

    // Wide editors get the column arrangement and tall ones the row arrangement, five holders in
    // both. At 1.0 in a column the holders are 25 square from y = 2 to y = 98, the list runs from
    // x = 39 to the right edge (39 + 560 = 599) and a 1-pixel separator sits at x = 28; in a row
    // the last holder is cut to 8 wide at x = 100, 2 short of 110.
    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("column");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("last");
        QTest::addColumn<QRect>("list");
        QTest::addColumn<QRect>("separator");
        // Column arrangement: a wide editor.
        QTest::newRow("column 1.0/100/1440")
            << QSize(600, 150) << 1.0 << 100 << 1440 << true << QRect(2, 2, 25, 25)
            << QRect(2, 98, 25, 25) << QRect(39, 1, 560, 148) << QRect(28, 4, 1, 141);
        QTest::newRow("column 1.5/100/1366")
            << QSize(600, 150) << 1.5 << 100 << 1366 << true << QRect(4, -15, 37, 37)
            << QRect(4, 129, 37, 19) << QRect(61, 1, 540, 148) << QRect(42, 4, 1, 141);
        QTest::newRow("column 0.77/75 acts as 1.5")
            << QSize(600, 150) << 0.77 << 75 << 1440 << true << QRect(2, 3, 19, 19)
            << QRect(2, 77, 19, 19) << QRect(29, 1, 569, 148) << QRect(21, 1, 1, 144);
        // Row arrangement: a tall editor; the last holder is cut at the edge.
        QTest::newRow("row 1.0/100/1440")
            << QSize(110, 200) << 1.0 << 100 << 1440 << false << QRect(4, 2, 25, 25)
            << QRect(100, 2, 8, 25) << QRect(4, 39, 102, 157) << QRect(4, 28, 101, 1);
        QTest::newRow("row 1.5/75/1366")
            << QSize(300, 400) << 1.5 << 75 << 1366 << false << QRect(-25, 2, 37, 37)
            << QRect(119, 2, 37, 37) << QRect(1, 57, 292, 335) << QRect(1, 42, 294, 1);
    }

    void layout()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(int, factor);
        QFETCH(int, screen);
        QFETCH(bool, column);
        QFETCH(QRect, first);
        QFETCH(QRect, last);
        QFETCH(QRect, list);
        QFETCH(QRect, separator);
        // The last argument is the button side, 25 × scale truncated: 37 at 1.5 and 19 at 0.77,
        // the holder sizes expected.
        const ImageManagerLayout layout
            = imageManagerLayout(size, scale, factor, screen, int(25 * scale));
        QCOMPARE(layout.column, column);
        QCOMPARE(layout.holders.size(), 5);
        QCOMPARE(layout.holders.first(), first);
        QCOMPARE(layout.holders.last(), last);
        QCOMPARE(layout.list, list);
        QCOMPARE(layout.separator, separator);
    }
};

QTEST_MAIN(tst_CImageManager)

#include "tst_cimagemanager.moc"
