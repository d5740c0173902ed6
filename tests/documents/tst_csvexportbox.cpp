// The CSV export's progress box while the pictures of the items are copied
// beside the file. On a slow disk the copies used to run on the GUI thread
// between two event passes: the box stood still for seconds, its Cancel came
// late, and input given meanwhile acted on the window once the box had gone.
// Here a copy is held up until the test has seen what it waits for, with a
// generous limit after which it goes on, so that a box that serves no events
// during the copy fails the case instead of hanging it.

#include "csvcommands.h"

#include "cdatafile.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "csvformat.h"
#include "diskdatabase.h"
#include "opendatabase.h"
#include "progressdialogsink.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using C = CDataFile;

namespace {

// The window the box belongs to; counts the input that reaches it.
class InputCounter : public QWidget
{
public:
    int presses = 0;
    int keys = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

// Waits until flag is set or the generous limit has passed; true when set.
bool waitFor(const std::atomic<bool> &flag)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class TestCsvExportBox : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    ScriptedPrompts prompts;
    std::unique_ptr<InputCounter> window;
    QString csvFolder;

    // items records, each with a picture of its own.
    void addPicturedItems(int items)
    {
        const QString sources = home->filePath(QStringLiteral("src/"));
        QVERIFY(QDir().mkpath(sources));
        for (int i = 0; i < items; ++i) {
            QImage image(6, 4, QImage::Format_RGB32);
            image.fill(qRgb(10 * i, 50, 90));
            const QString source = sources + QStringLiteral("p%1.png").arg(i);
            QVERIFY(image.save(source));
            const idNameImg added = storage->addImage(source);
            QVERIFY(added.id >= 0);
            auto *record = new C::slinedata;
            db->construcDataLine(record);
            record->setStringValue(0, QStringLiteral("item %1").arg(i), C::TypeString,
                                   QStringLiteral("title"));
            record->setListIdNameImg(1, { idNameImg(added.id, QStringLiteral("p")) },
                                     QStringLiteral("images"));
            QVERIFY(db->doc.lines.append(record));
        }
    }

    QString pictureName(int item) const
    {
        const int id = db->doc.lines.at(item)->getListIdNameImgAt(1, 0, QString()).id;
        return QFileInfo(storage->getNamebyID(id, false)).fileName();
    }

    // The item lines of an exported file.
    static int itemLinesIn(const QString &path)
    {
        return CsvFormat::tokenize(
                   CsvFormat::decode(TestSupport::readFile(path), QStringLiteral("UTF-8")),
                   QLatin1Char(','))
            .rows.size();
    }

private slots:
    void init()
    {
        QVERIFY(openStore());
        prompts = ScriptedPrompts();
        settings->setPrompts(&prompts);
        db = newDatabase();
        C::sdtype title;
        title.type = C::TypeString;
        title.id = QStringLiteral("title");
        db->doc.docHeader.append(title);
        C::sdtype images;
        images.type = C::TypeImageList;
        images.id = QStringLiteral("images");
        db->doc.docHeader.append(images);
        CDataFile::freeFields(db->doc.defLine->getFields()); // clearFields does not free them
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        QVERIFY(DiskDatabase::saveAsOpen(*db, home->filePath(QStringLiteral("db/items.skn"))));
        csvFolder = home->filePath(QStringLiteral("csv/"));
        QVERIFY(QDir().mkpath(csvFolder));
        window = std::make_unique<InputCounter>();
        window->resize(400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        window.reset();
        close();
    }

    // A GUI timer runs while a picture copy is held up.
    void boxServesEventsDuringASlowCopy()
    {
        addPicturedItems(3);
        const QString slow = pictureName(1);
        std::atomic<bool> copying { false };
        std::atomic<bool> served { false };
        CsvCommands commands(db.get(), &prompts);
        commands.setPictureCopy([&](const QString &source, const QString &target) {
            if (QFileInfo(source).fileName() == slow) {
                copying = true;
                waitFor(served);
                copying = false;
            }
            return CsvCommands::copyPicture(source, target);
        });
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, [&] {
            if (copying)
                served = true;
        });
        timer.start();
        ProgressDialogSink sink(window.get());
        const QString path = csvFolder + QStringLiteral("served.csv");
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(','), &sink),
                 CsvCommands::ExportStatus::Written);
        QVERIFY2(served, "no event was served while a picture was copied");
        QCOMPARE(itemLinesIn(path), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(QFile::exists(csvFolder + pictureName(i)), qPrintable(pictureName(i)));
    }

    void cancelDuringASlowCopyStopsBeforeTheNextItem_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close request") << false;
    }
    // The user cancels while the second item's picture is being copied:
    // that item's line is the last one written and no later picture is
    // copied.
    void cancelDuringASlowCopyStopsBeforeTheNextItem()
    {
        QFETCH(bool, escape);
        addPicturedItems(4);
        const QString slow = pictureName(1);
        std::atomic<bool> copying { false };
        std::atomic<bool> sent { false };
        CsvCommands commands(db.get(), &prompts);
        commands.setPictureCopy([&](const QString &source, const QString &target) {
            if (QFileInfo(source).fileName() == slow) {
                copying = true;
                waitFor(sent);
            }
            return CsvCommands::copyPicture(source, target);
        });
        ProgressDialogSink sink(window.get());
        bool stayedUp = false;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, [&] {
            QPointer<CProgressDialog> box = sink.dialog();
            if (!copying || sent || !box)
                return;
            if (escape) {
                QTest::keyClick(box.data(), Qt::Key_Escape);
            } else {
                QCloseEvent close;
                QSpontaneKeyEvent::setSpontaneous(&close);
                QApplication::instance()->notify(box->windowHandle(), &close);
            }
            stayedUp = box && box->isVisible();
            sent = true;
        });
        timer.start();
        const QString path = csvFolder + QStringLiteral("cancel.csv");
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(','), &sink),
                 CsvCommands::ExportStatus::Stopped);
        QVERIFY(sent);
        QVERIFY(stayedUp);
        QCOMPARE(itemLinesIn(path), 2);
        QVERIFY(QFile::exists(csvFolder + pictureName(0)));
        QVERIFY(QFile::exists(csvFolder + pictureName(1)));
        QVERIFY(!QFile::exists(csvFolder + pictureName(2)));
        QVERIFY(!QFile::exists(csvFolder + pictureName(3)));
    }

    // A click on the window and Delete given while the export holds the
    // window, after the box's last event pass: they wait in the queue and
    // used to act on the window once the box had gone.
    void inputGivenDuringTheExportDoesNotActAfter()
    {
        addPicturedItems(3);
        QWindow *handle = window->windowHandle();
        const QPointF centre(window->width() / 2.0, window->height() / 2.0);
        const auto give = [handle, centre] {
            QCoreApplication::postEvent(handle,
                                        new QMouseEvent(QEvent::MouseButtonPress, centre, centre,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(handle,
                                        new QMouseEvent(QEvent::MouseButtonRelease, centre, centre,
                                                        Qt::LeftButton, {}, {}));
            QCoreApplication::postEvent(handle,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, {}));
            QCoreApplication::postEvent(handle,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Delete, {}));
        };
        // The real box; the input comes once the bar is full.
        struct LateInput : ProgressSink
        {
            ProgressDialogSink *box;
            std::function<void()> give;
            bool given = false;
            void begin(const QString &label, int minimum, int maximum) override
            {
                box->begin(label, minimum, maximum);
            }
            void setLabelText(const QString &label) override { box->setLabelText(label); }
            void setValue(double value) override
            {
                box->setValue(value);
                if (value >= 100 && !given) {
                    given = true;
                    give();
                }
            }
            void hideCancelButton() override { box->hideCancelButton(); }
            bool wasCanceled() const override { return box->wasCanceled(); }
            void end() override { box->end(); }
        };
        ProgressDialogSink box(window.get());
        LateInput sink;
        sink.box = &box;
        sink.give = give;
        CsvCommands commands(db.get(), &prompts);
        const QString path = csvFolder + QStringLiteral("input.csv");
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(','), &sink),
                 CsvCommands::ExportStatus::Written);
        QVERIFY(sink.given);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(window->presses, 0);
        QCOMPARE(window->keys, 0);
        // The same input given with no box up reaches the window.
        window->activateWindow();
        give();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(window->presses, 1);
        QCOMPARE(window->keys, 1);
    }

    // The default copy takes regular files only, and never writes over a
    // file.
    void copyPictureTakesRegularFilesOnly()
    {
        const QString source = csvFolder + QStringLiteral("a.png");
        QVERIFY(TestSupport::writeFile(source, "picture"));
        QVERIFY(CsvCommands::copyPicture(source, csvFolder + QStringLiteral("b.png")));
        QCOMPARE(TestSupport::readFile(csvFolder + QStringLiteral("b.png")), QByteArray("picture"));
        QVERIFY(TestSupport::writeFile(source, "other"));
        QVERIFY(!CsvCommands::copyPicture(source, csvFolder + QStringLiteral("b.png")));
        QCOMPARE(TestSupport::readFile(csvFolder + QStringLiteral("b.png")), QByteArray("picture"));
        QCOMPARE(QDir(csvFolder).entryList(QDir::Files), QStringList({ "a.png", "b.png" }));
        const QString fifo = csvFolder + QStringLiteral("fifo.png");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!CsvCommands::copyPicture(fifo, csvFolder + QStringLiteral("c.png")));
        QVERIFY(!QFile::exists(csvFolder + QStringLiteral("c.png")));
        QVERIFY(!CsvCommands::copyPicture(csvFolder + QStringLiteral("none.png"),
                                          csvFolder + QStringLiteral("d.png")));
        QVERIFY(!QFile::exists(csvFolder + QStringLiteral("d.png")));
    }
};

QTEST_MAIN(TestCsvExportBox)
#include "tst_csvexportbox.moc"
