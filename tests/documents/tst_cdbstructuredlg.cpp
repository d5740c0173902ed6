/*
 * Qt Test cases for the two-step database settings window CDBStructureDlgWin. init sets up a
 * fixture database with every header type, a name, preview settings and an image folder. Each test
 * drives the dialog and checks what it writes back to the document, the storage settings and the
 * pictures on disk. Step one holds the name, previews, size limit and icons. Next shows the field
 * table and Finish, and ticking the localize box makes step one the last. Finishing with a smaller
 * maximum image size rewrites larger pictures through the prompts installed on the settings.
 * runModal and closeNextBox let scripted actions and message boxes run inside the dialog's own
 * event loop.
 */
#include "cdbstructuredlg.h"
#include "cdbstructuredlgwin.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasometablewidget.h"
#include "cprogressdialog.h"
#include "dbfixtures.h"
#include "dialogprompts.h"
#include "firstboxwatcher.h"
#include "opendatabase.h"
#include "recordingprogress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <functional>

namespace {

QString pictureName(int id)
{
    // The id is written in hexadecimal, zero-padded to eight digits: id 26 gives
    // "img0000001a.jpg".
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

QSize storedSize(const QString &path)
{
    // Reads the image's size through QImageReader; an unreadable or missing file gives an invalid
    // QSize.
    return QImageReader(path).size();
}

} // namespace

class TestCDBStructureDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Folder set as the document folder in init; pictures are written here and checked after
    // Finish.
    QString imageFolder;

    // Returns the first descendant push button whose caption equals text, or nullptr.
    static QPushButton *button(QWidget *content, const QString &text)
    {
        for (QPushButton *b : content->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    static void runModal(CDBStructureDlgWin &win, const std::function<void()> &act)
    {
        bool acted = false;
        QTimer::singleShot(0, &win, [&] {
            QVERIFY(QApplication::activeModalWidget() == &win);
            act();
            acted = true;
        });
        win.exec();
        QVERIFY(acted);
    }

    // Closes the next modal box that opens above host and records its title.
    static void closeNextBox(QWidget *host, QStringList *titles)
    {
        // Polls every 10 ms from whatever event loop is running. The timer and the counter live on
        // the heap because the lambda outlives this call, and both are freed when polling ends.
        auto *timer = new QTimer;
        timer->setInterval(10);
        auto *tries = new int(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            QWidget *modal = QApplication::activeModalWidget();
            // Keeps waiting while no modal widget other than host is up, for at most 500 ticks. If
            // nothing appears in that time it stops without recording anything.
            if ((!modal || modal == host) && ++*tries < 500)
                return;
            timer->stop();
            timer->deleteLater();
            delete tries;
            if (modal && modal != host) {
                titles->append(modal->windowTitle());
                modal->close();
            }
        });
        timer->start();
    }

    // Writes count pictures named pictureName(1) to pictureName(count), each side by side/2
    // pixels: side 800 gives 800x400.
    void writePictures(int count, int side)
    {
        QImage picture(side, side / 2, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int id = 1; id <= count; ++id)
            QVERIFY(picture.save(imageFolder + pictureName(id), "JPG"));
    }

private slots:
    void init()
    {
        QVERIFY(open());
        // Header 2 is put on page 0, which leaves it out of the field table (see
        // fieldTitlesTakenAsTyped).
        DbFixtures::addEveryTypeHeader(*db);
        db->doc.docHeader[2].page = 0;
        db->doc.docName = QStringLiteral("My Stamps");
        // These values show as combo indices 1 and 2 in opensOnStepOneWithStoredChoices.
        db->doc.previewImages = 2;
        db->doc.previewQuality = 3;
        imageFolder = home->filePath(QStringLiteral("db/"));
        QVERIFY(QDir().mkpath(imageFolder));
        storage->getSettings()->setDocFolder(imageFolder);
    }
    void cleanup()
    {
        // Unhooks any prompts a test installed, since those objects are locals of the test, before
        // the database and settings are closed.
        settings->setPrompts(nullptr);
        close();
    }

    void opensOnStepOneWithStoredChoices()
    {
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        QCOMPARE(win.windowTitle(), QStringLiteral("Database Settings"));
        QCOMPARE(win.size(), QSize(700, 620));
        QCOMPARE(dlg->nameBox()->text(), QStringLiteral("My Stamps"));
        QCOMPARE(dlg->previewCountBox()->currentIndex(), 1);
        QCOMPARE(dlg->qualityBox()->currentIndex(), 2);
        // Quality index 2 carries a 512x512 size as its item data.
        QCOMPARE(dlg->qualityBox()->currentData().toSize(), QSize(512, 512));
        QCOMPARE(dlg->iconList()->count(), 1);
        QVERIFY(dlg->nameBox()->isVisibleTo(&win));
        QVERIFY(button(dlg, QStringLiteral("Next"))->isVisibleTo(&win));
        QVERIFY(!button(dlg, QStringLiteral("Finish"))->isVisibleTo(&win));
        QVERIFY(!button(dlg, QStringLiteral("Back"))->isVisibleTo(&win));
        // Next and Back switch the visible step without the window being run.
        button(dlg, QStringLiteral("Next"))->click();
        QVERIFY(dlg->fieldTable()->isVisibleTo(&win));
        QVERIFY(!dlg->nameBox()->isVisibleTo(&win));
        QVERIFY(button(dlg, QStringLiteral("Finish"))->isVisibleTo(&win));
        QVERIFY(button(dlg, QStringLiteral("Back"))->isVisibleTo(&win));
        button(dlg, QStringLiteral("Back"))->click();
        QVERIFY(dlg->nameBox()->isVisibleTo(&win));
        QVERIFY(!button(dlg, QStringLiteral("Finish"))->isVisibleTo(&win));
    }

    void maximumSizeChoice_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("shown");
        // stored is the document's maxImageSize. The list has nine entries, and any size not in
        // it, including unset and non-square sizes, selects 4096x4096.
        QTest::newRow("listed") << QSize(1024, 1024) << "1024x1024";
        QTest::newRow("first entry") << QSize(4096, 4096) << "4096x4096";
        QTest::newRow("not listed reads as 4096") << QSize(5000, 5000) << "4096x4096";
        QTest::newRow("unset reads as 4096") << QSize(-1, -1) << "4096x4096";
        QTest::newRow("not square reads as 4096") << QSize(1024, 800) << "4096x4096";
    }
    void maximumSizeChoice()
    {
        QFETCH(QSize, stored);
        QFETCH(QString, shown);
        db->doc.maxImageSize = stored;
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        QCOMPARE(dlg->maxSizeBox()->count(), 9);
        QCOMPARE(dlg->maxSizeBox()->currentText(), shown);
        // OnOk called directly finishes with result 0 and writes the shown size to both the
        // document and the storage settings.
        runModal(win, [&] { dlg->OnOk(); });
        QCOMPARE(dlg->result(), 0);
        // The side is the number before 'x': "4096x4096" gives 4096. Both stores must hold a
        // square of that side.
        const int side = shown.section(QLatin1Char('x'), 0, 0).toInt();
        QCOMPARE(db->doc.maxImageSize, QSize(side, side));
        QCOMPARE(storage->getSettings()->maxImageSize, QSize(side, side));
    }

    void localizeBoxOffered_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("localized");
        QTest::addColumn<bool>("offered");
        // The box is offered only for a language other than empty or "English", and only when the
        // "localized" property is not exactly "true".
        QTest::newRow("built-in English") << ""
                                          << "" << false;
        QTest::newRow("English") << "English"
                                 << "" << false;
        QTest::newRow("other language") << "Deutsch"
                                        << "" << true;
        QTest::newRow("already localized") << "Deutsch"
                                           << "true" << false;
        QTest::newRow("case-sensitive mark") << "Deutsch"
                                             << "True" << true;
    }
    void localizeBoxOffered()
    {
        QFETCH(QString, language);
        QFETCH(QString, localized);
        QFETCH(bool, offered);
        settings->language = language;
        db->doc.props.insert(QStringLiteral("localized"), localized);
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        QCOMPARE(win.content()->localizeBox()->isVisibleTo(&win), offered);
    }

    void localizeTickMakesOneStep()
    {
        settings->language = QStringLiteral("Deutsch");
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        // Ticking the box makes Finish replace Next on step one; unticking brings Next back.
        dlg->localizeBox()->setChecked(true);
        QVERIFY(button(dlg, QStringLiteral("Finish"))->isVisibleTo(&win));
        QVERIFY(!button(dlg, QStringLiteral("Next"))->isVisibleTo(&win));
        dlg->localizeBox()->setChecked(false);
        QVERIFY(!button(dlg, QStringLiteral("Finish"))->isVisibleTo(&win));
        QVERIFY(button(dlg, QStringLiteral("Next"))->isVisibleTo(&win));
    }

    void fieldTitlesTakenAsTyped()
    {
        const QString hiddenTitle = db->doc.docHeader.at(2).title;
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        AweasomeTableWidget *table = dlg->fieldTable();
        // The table has one row fewer than the header list because header 2 is left out, so table
        // row 2 shows header 3.
        QCOMPARE(table->rowCount(), db->doc.docHeader.size() - 1);
        QCOMPARE(table->item(0, 0)->text(), db->doc.docHeader.at(0).id);
        QCOMPARE(table->item(2, 0)->text(), db->doc.docHeader.at(3).id);
        // The id column is read-only and the title column is editable.
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(table->item(0, 1)->flags() & Qt::ItemIsEditable);
        // Titles are stored exactly as typed, spaces included, and an empty one replaces the old
        // title. The left-out header keeps its title.
        table->item(0, 1)->setText(QStringLiteral("  Country "));
        table->item(2, 1)->setText(QString());
        runModal(win, [&] {
            button(dlg, QStringLiteral("Next"))->click();
            button(dlg, QStringLiteral("Finish"))->click();
        });
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(db->doc.docHeader.at(0).title, QStringLiteral("  Country "));
        QCOMPARE(db->doc.docHeader.at(2).title, hiddenTitle);
        QCOMPARE(db->doc.docHeader.at(3).title, QString());
    }

    // A blank name used to close the dialog as if it had finished; it now
    // stays open so that the user can correct the name.
    void blankNameKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
    }
    void blankNameKeepsDialogOpen()
    {
        QFETCH(QString, name);
        db->doc.maxImageSize = QSize(1024, 1024);
        const QString oldTitle = db->doc.docHeader.at(0).title;
        writePictures(1, 800);
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        QStringList boxes;
        bool openAfterFinish = false;
        runModal(win, [&] {
            dlg->nameBox()->setText(name);
            dlg->maxSizeBox()->setCurrentIndex(1);
            dlg->fieldTable()->item(0, 1)->setText(QStringLiteral("Changed"));
            // Armed before Finish, so the Error box is closed and its title recorded while Finish
            // still runs.
            closeNextBox(&win, &boxes);
            button(dlg, QStringLiteral("Next"))->click();
            button(dlg, QStringLiteral("Finish"))->click();
            openAfterFinish = win.isVisible();
            button(dlg, QStringLiteral("Cancel"))->click();
        });
        QCOMPARE(boxes, QStringList { QStringLiteral("Error") });
        QVERIFY(openAfterFinish);
        // Cancel after the failed Finish gives -1. The name, size limit, field title and picture
        // all keep their old values.
        QCOMPARE(dlg->result(), -1);
        QCOMPARE(db->doc.docName, QStringLiteral("My Stamps"));
        QCOMPARE(db->doc.maxImageSize, QSize(1024, 1024));
        QCOMPARE(db->doc.docHeader.at(0).title, oldTitle);
        QCOMPARE(storedSize(imageFolder + pictureName(1)), QSize(800, 400));
    }

    void blankNameThenValidNameFinishes()
    {
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        QStringList boxes;
        runModal(win, [&] {
            dlg->nameBox()->setText(QStringLiteral(" "));
            // One blank-name attempt gives exactly one box. The second OnOk, with a padded name,
            // succeeds and stores the name untrimmed.
            closeNextBox(&win, &boxes);
            dlg->OnOk();
            dlg->nameBox()->setText(QStringLiteral(" New name "));
            dlg->OnOk();
        });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(db->doc.docName, QStringLiteral(" New name "));
    }

    void cancelWritesNothing()
    {
        db->doc.maxImageSize = QSize(1024, 1024);
        writePictures(1, 800);
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        runModal(win, [&] {
            dlg->nameBox()->setText(QStringLiteral("Other"));
            dlg->maxSizeBox()->setCurrentIndex(1);
            button(dlg, QStringLiteral("Cancel"))->click();
        });
        // Cancel gives -1 here, where Finish gives 0, and the name, limit and picture stay
        // untouched.
        QCOMPARE(dlg->result(), -1);
        QCOMPARE(db->doc.docName, QStringLiteral("My Stamps"));
        QCOMPARE(db->doc.maxImageSize, QSize(1024, 1024));
        QCOMPARE(storedSize(imageFolder + pictureName(1)), QSize(800, 400));
    }

    void keysDoNotCloseTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void keysDoNotCloseTheWindow()
    {
        QFETCH(int, key);
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        bool open = false;
        runModal(win, [&] {
            // Each key goes to the name line edit first, then to the window.
            QTest::keyClick(dlg->nameBox(), Qt::Key(key));
            QTest::keyClick(&win, Qt::Key(key));
            open = win.isVisible();
            button(dlg, QStringLiteral("Cancel"))->click();
        });
        QVERIFY(open);
        QCOMPARE(dlg->result(), -1);
    }

    void finishShrinksOnlyLargerPictures()
    {
        // Two 900x450 pictures exceed 640 and one 300x200 picture does not. Only the first two are
        // rewritten, scaled with their aspect kept to 640x320, and the small file must keep its
        // exact bytes.
        writePictures(2, 900);
        QImage small(300, 200, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(imageFolder + pictureName(3), "JPG"));
        const QByteArray smallBytes = TestSupport::readFile(imageFolder + pictureName(3));
        // RecordingPrompts records the progress labels, whether cancel was hidden and how often
        // progress ended, as checked below.
        RecordingPrompts prompts;
        settings->setPrompts(&prompts);
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        runModal(win, [&] {
            dlg->maxSizeBox()->setCurrentIndex(2); // 640x640
            dlg->OnOk();
        });
        QCOMPARE(storedSize(imageFolder + pictureName(1)), QSize(640, 320));
        QCOMPARE(storedSize(imageFolder + pictureName(2)), QSize(640, 320));
        QCOMPARE(TestSupport::readFile(imageFolder + pictureName(3)), smallBytes);
        QCOMPARE(prompts.sink.labels.value(0), QStringLiteral("Updating image..."));
        QVERIFY(prompts.sink.cancelHidden);
        QCOMPARE(prompts.sink.ended, 1);
        // The dialog leaves the test's prompts installed on the settings.
        QCOMPARE(settings->prompts(), &prompts);
    }

    void shrinkingRunsThroughEscapeAndClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close request") << false;
    }

    // The shrinking cannot be cancelled: Escape or a close request sent to
    // the program's own box leave it up, and every picture over the new
    // limit is shrunk. They used to stop the pass with no word said.
    void shrinkingRunsThroughEscapeAndClose()
    {
        QFETCH(bool, escape);
        // Writes 300 pictures of 400x200, each over the 320x320 limit chosen below, so each must
        // end as 320x160.
        writePictures(300, 400);
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        // With DialogPrompts installed, the pass shows a CProgressDialog above win.
        // FirstBoxWatcher hands the first one to the lambda, which records its label and tries
        // Escape or a close request on it.
        DialogPrompts prompts(settings.get(), &win);
        settings->setPrompts(&prompts);
        QString label;
        bool stayedUp = false;
        bool cancelled = true;
        FirstBoxWatcher watcher([&](CProgressDialog *box) {
            label = box->m_pLabel->text();
            const StopAttempt attempt = tryToStopBox(box, escape);
            stayedUp = attempt.stayedUp;
            cancelled = attempt.cancelled;
        });
        runModal(win, [&] {
            dlg->maxSizeBox()->setCurrentIndex(1); // 320x320
            dlg->OnOk();
        });
        // Prompts are removed before the checks, while win and prompts still exist.
        settings->setPrompts(nullptr);
        QVERIFY2(watcher.ran, "the shrinking showed no box");
        QCOMPARE(label, QStringLiteral("Updating image..."));
        QVERIFY(stayedUp);
        QVERIFY(!cancelled);
        // Hidden files count too, so nothing may appear beside the 300 pictures.
        const QStringList files = QDir(imageFolder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 300);
        for (const QString &name : files)
            QCOMPARE(storedSize(imageFolder + name), QSize(320, 160));
    }

    void showAllAddsBuiltInIconsOnce()
    {
        const QString resources = home->filePath(QStringLiteral("kndata/"));
        QVERIFY(QDir().mkpath(resources + QStringLiteral("images")));
        settings->knDataPath = resources;
        // Writes three built-in icons to the images folder: number 5 is 50x96 and the others are
        // 96x96.
        for (int n : { 1, 2, 5 }) {
            QImage icon(n == 5 ? 50 : 96, 96, QImage::Format_ARGB32);
            icon.fill(Qt::blue);
            QVERIFY(icon.save(resources + QStringLiteral("images/ctstamp0%1.png").arg(n)));
        }
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        CDBStructureDlg *dlg = win.content();
        QPushButton *showAll = button(dlg, QStringLiteral("Show All"));
        showAll->click();
        AweasomeListWidget *list = dlg->iconList();
        // After Show All the list holds four items, the first with no text.
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(0)->text(), QString());
        QCOMPARE(list->item(1)->text(), QStringLiteral("Custom 2"));
        QCOMPARE(list->item(3)->text(), QStringLiteral("Custom 4"));
        QCOMPARE(list->currentRow(), 0);
        // Show All disables itself, so a second click cannot add the icons again.
        QVERIFY(!showAll->isEnabled());

        QImage custom(200, 100, QImage::Format_RGB32);
        custom.fill(Qt::green);
        const QString customPath = home->filePath(QStringLiteral("custom.png"));
        QVERIFY(custom.save(customPath));
        // A name without a full image suffix and a missing file are both refused and add nothing.
        // A real PNG is appended and becomes the current row.
        QVERIFY(!dlg->addCustomIconFile(QStringLiteral("a.pn")));
        QVERIFY(!dlg->addCustomIconFile(home->filePath(QStringLiteral("missing.png"))));
        QCOMPARE(list->count(), 4);
        QVERIFY(dlg->addCustomIconFile(customPath));
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->currentRow(), 4);

        runModal(win, [&] { dlg->OnOk(); });
        // OnOk stores the selected icon, the 200x100 green picture, as a 96x96 image that is green
        // at its centre.
        QCOMPARE(db->doc.icon.size(), QSize(96, 96));
        QCOMPARE(QColor(db->doc.icon.pixel(48, 48)), QColor(Qt::green));
    }

    void titleFieldOfChoice()
    {
        CDBStructureDlgWin win(db.get(), settings.get(), nullptr);
        // With no items the title field is 0; otherwise it is the current item's data, so 7 for
        // "Country".
        QCOMPARE(win.getTitleFieldName(), 0);
        win.content()->titleFieldBox()->addItem(QStringLiteral("Title"), 4);
        win.content()->titleFieldBox()->addItem(QStringLiteral("Country"), 7);
        win.content()->titleFieldBox()->setCurrentIndex(1);
        QCOMPARE(win.getTitleFieldName(), 7);
    }
};

QTEST_MAIN(TestCDBStructureDlg)
#include "tst_cdbstructuredlg.moc"
