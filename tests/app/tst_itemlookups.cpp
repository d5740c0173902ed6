/*
 * Tests the item menu's lookup entries: the search entries build addresses from the selected rows'
 * fields and hand them to the desktop, and the identification entry starts an outside program with
 * the item's picture. During the test case, desktop address handlers for http, https and file are
 * sent to LookupOpened, so nothing opens and the recorded addresses are compared. Each test builds
 * a workspace through ItemBatchFixture, using a template from lookupTemplate and records from
 * addLookupItem, then shows it, sets the grid's selection and triggers a menu entry. The hand-over
 * tests replace the program with a shell script that writes down the arguments it got, and they
 * set environment variables that the workspace reads when it is built.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cstorage.h"
#include "cvirerezuz.h"
#include "itembatchfixture.h"
#include "itemcontextmenu.h"
#include "itemlookups.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using DF = CDataFile;

// Every page the desktop is asked to open.
class LookupOpened : public QObject
{
    Q_OBJECT
public:
    // Addresses are kept in the order they were opened and fully encoded, so percent signs in
    // queries compare exactly; init empties the list before each test function.
    QStringList urls;
public slots:
    // setUrlHandler finds this slot by its name as a string, so renaming it or changing its
    // signature stops it being called without any compile error.
    void open(const QUrl &url) { urls.append(url.toString(QUrl::FullyEncoded)); }
};

// Field ids to a template: "img" is an Image List field, the rest String.
QVector<DF::sdtype> lookupTemplate(const QStringList &ids)
{
    // The field at position i gets the id ids[i], so a column's place in ids is the field index
    // that addLookupItem and the expected addresses use.
    QVector<DF::sdtype> fields;
    for (const QString &id : ids)
        fields.append(ItemBatchFixture::field(id == QLatin1String("img") ? DF::TypeImageList
                                                                           : DF::TypeString,
                                              id));
    return fields;
}

// A record with the values in template order ("img" entries skipped).
void addLookupItem(CVirerezuz &ws, const QStringList &ids, const QStringList &values)
{
    DF &db = *ws.dataFile();
    auto *record = new DF::slinedata;
    db.construcDataLine(record);
    // The loop stops at the shorter list: values {"a"} with ids title, cat, img set only the title
    // at index 0 and leave the other fields unset.
    for (int i = 0; i < ids.size() && i < values.size(); ++i) {
        if (ids.at(i) == QLatin1String("img"))
            continue;
        record->setStringValue(i, values.at(i), DF::TypeString, ids.at(i));
        record->setStringValueNoModified(i, values.at(i), DF::TypeString, ids.at(i));
    }
    // A failed QVERIFY returns only from this helper, not from the test that called it, so the
    // test goes on running.
    QVERIFY(db.doc.lines.append(record));
}

// An eBay address without its random tracking key.
QString withoutTracking(QString url)
{
    // The $ anchor removes the key only when it ends the address; lookups separately checks that
    // every raw address did end with one.
    return url.remove(QRegularExpression(QStringLiteral("&_trksid=p\\d+\\.c0\\.m\\d+\\.l\\d+$")));
}

// The stand-in for the identification program: writes its arguments, one a
// line, beside itself, then sleeps for $VONDREL_SLEEP seconds (holding none
// of the test's output).
QString writeVondrelScript(const QString &folder)
{
    // The name holds a blank and both kinds of quote, so the hand-over must pass the path without
    // splitting it or removing quotes.
    const QString path = folder + QStringLiteral("/Vondrel 'id' \"app\".sh");
    const QByteArray script = "#!/bin/sh\n"
                              "out=\"$(dirname \"$0\")/arguments.txt\"\n"
                              ": > \"$out.part\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                              "mv \"$out.part\" \"$out\"\n"
                              "sleep \"${VONDREL_SLEEP:-0}\" </dev/null >/dev/null 2>&1\n";
    // An empty path means the write failed; the caller checks for that.
    if (!TestSupport::writeFile(path, script))
        return QString();
    // Owner execute permission lets QProcess start the script directly.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TstItemLookups : public QObject
{
    Q_OBJECT

    LookupOpened m_opened;

private slots:
    void initTestCase()
    {
        // Runs once before the first test function; from then on, opening an address with one of
        // these schemes calls m_opened.open.
        for (const char *scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
    }
    void cleanupTestCase()
    {
        // Removed at the end so the handlers never point at m_opened after it is destroyed.
        for (const char *scheme : { "http", "https", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    void init() { m_opened.urls.clear(); }

    // (template, items, selection, item-menu entry) -> pages opened. The
    // marketplaces' addresses are the closed local port the test home sets.
    void lookups_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<QStringList>>("items");
        QTest::addColumn<int>("current"); // -1 selects every row
        QTest::addColumn<int>("goneRow"); // a row whose record is removed, or -1
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("urls");
        // Every expected address for the eBay entries is this prefix, the words, then all; the
        // tracking key is removed before they are compared.
        const QString ebay = "http://127.0.0.1:9/sch/i.html?_nkw=varozo";
        const QString all = "&_sacat=See-All-Categories";
        const QString sw = "http://127.0.0.1:9/search_results.php?keywords=";
        const QString swTail = "&category=1&advsrc=&submitsearch=";

        QList<QStringList> twelve;
        QStringList tenPages; // "+" and the title of each of the first ten rows
        // Twelve rows with titles t1 to t12 and empty other fields, more rows than the entry opens
        // pages for.
        for (int i = 1; i <= 12; ++i)
            twelve.append({ QStringLiteral("t%1").arg(i), QString(), QString() });
        // "first ten rows" is a marker: lookups replaces it with addresses built from the grid's
        // own row order, because the grid decides which records come first.
        QTest::newRow("twelve rows, ten eBay pages")
            << QStringList { "title", "cat", "img" } << twelve << -1 << -1 << "OnLookEBayCom"
            << QStringList { "first ten rows" };
        // The id is used instead of the title T, and the two blanks give a single "+" between the
        // words.
        QTest::newRow("id of two words and two blanks")
            << QStringList { "id", "title", "img" } << QList<QStringList> { { "w1  w2", "T" } }
            << -1 << -1 << "OnLookEBayDe" << QStringList { ebay + "+w1+w2" + all };
        QTest::newRow("title without id")
            << QStringList { "title", "x", "img" } << QList<QStringList> { { "Penny Black" } }
            << -1 << -1 << "OnLookEBayCoUk" << QStringList { ebay + "+Penny+Black" + all };
        // With the id empty, the category words are used, not the title T.
        QTest::newRow("empty id, category words")
            << QStringList { "id", "cat", "img", "title" }
            << QList<QStringList> { { "", "Great Britain", "", "T" } } << -1 << -1
            << "OnLookEBayFr" << QStringList { ebay + "+Great+Britain" + all };
        // & and # become %26 and %23, so they stay inside the keyword value.
        QTest::newRow("query signs encoded")
            << QStringList { "title", "cat", "img" } << QList<QStringList> { { "A&B #1", "" } }
            << -1 << -1 << "OnLookEBayIt" << QStringList { ebay + "+A%26B+%231" + all };
        QTest::newRow("Delcampe, category behind the words")
            << QStringList { "title", "cat", "img" }
            << QList<QStringList> { { "Penny Black", "Great Britain" } } << -1 << -1
            << "OnLookDelcampe"
            << QStringList { "http://127.0.0.1:9/items?searchString=Penny+Black+Great+Britain" };
        // Every row is selected, but only the current row, b with category "c d", is searched.
        QTest::newRow("SW, the current row only")
            << QStringList { "title", "cat", "img" }
            << QList<QStringList> { { "a" }, { "b", "c d" }, { "e" } } << 1 << -1 << "OnLookSW"
            << QStringList { sw + "b+c+d" + swTail };
        // The leading blank gives an empty first word, which stays as a leading "+".
        QTest::newRow("SW, empty first word kept")
            << QStringList { "title", "cat", "img" } << QList<QStringList> { { " x", "" } } << 0
            << -1 << "OnLookSW" << QStringList { sw + "+x" + swTail };
        // With neither an id nor a title field, nothing is opened.
        QTest::newRow("neither id nor title")
            << QStringList { "name", "cat", "img" } << QList<QStringList> { { "a", "b" } } << -1
            << -1 << "OnLookEBayCom" << QStringList();
        // The grid lists c, b, a. Once b leaves behind the grid's back, the
        // rows after it show the next records and the last row has none: the
        // walk ends there with the pages it opened.
        QTest::newRow("a row's record gone ends the walk")
            << QStringList { "title", "cat", "img" }
            << QList<QStringList> { { "a" }, { "b" }, { "c" } } << -1 << 1 << "OnLookEBayEs"
            << QStringList { ebay + "+c" + all, ebay + "+a" + all };
    }
    void lookups()
    {
        QFETCH(QStringList, ids);
        QFETCH(QList<QStringList>, items);
        QFETCH(int, current);
        QFETCH(int, goneRow);
        QFETCH(QString, entry);
        QFETCH(QStringList, urls);
        TestSupport::KnHome home;
        // Outlives the workspace, whose grid may still point at it.
        std::unique_ptr<DF::slinedata, void (*)(DF::slinedata *)> gone(
            nullptr, [](DF::slinedata *record) {
                // The line data is freed before the record is deleted; gone is declared before ws,
                // so this runs after the workspace is destroyed.
                DF::freeDataLine(record);
                delete record;
            });
        CVirerezuz ws;
        QVERIFY(ItemBatchFixture::setUp(ws, home.filePath("db"), lookupTemplate(ids)));
        for (const QStringList &values : items)
            addLookupItem(ws, ids, values);
        ItemBatchFixture::show(ws);
        CDataGrid *grid = ws.listWidget()->grid;
        QCOMPARE(grid->rowCount(), items.size());
        // Everything is selected first; NoUpdate then moves only the current index, so every row
        // stays selected.
        grid->selectAll();
        if (current >= 0)
            grid->selectionModel()->setCurrentIndex(grid->cell(current, 0),
                                                    QItemSelectionModel::NoUpdate);
        if (goneRow >= 0) {
            int id = 0;
            QVERIFY(grid->recordIdOfRow(goneRow, &id));
            // The record leaves the database behind the grid's back: the
            // row stays and its id finds no record.
            DF &db = *ws.dataFile();
            // With the watcher detached, the grid is not told about the removal and keeps the row
            // whose record is gone.
            db.doc.lines.setWatcher(nullptr);
            // takeAt hands the record to gone, which frees it once ws is gone.
            gone.reset(db.doc.lines.takeAt(db.getIndex(id)));
            QCOMPARE(db.getIndex(id), -1);
        }
        // Expected addresses follow the grid's rows 0 to 9: each row's id gives its record, and
        // the record's title (field 0) gives the words.
        if (urls == QStringList { "first ten rows" }) {
            urls.clear();
            for (int row = 0; row < 10; ++row) {
                int id = 0;
                QVERIFY(grid->recordIdOfRow(row, &id));
                const DF &db = *ws.dataFile();
                urls.append("http://127.0.0.1:9/sch/i.html?_nkw=varozo+"
                            + db.doc.lines.at(db.getIndex(id))
                                  ->getStringValue(0, DF::TypeString, QStringLiteral("title"))
                            + "&_sacat=See-All-Categories");
            }
        }
        QAction *action = ws.itemMenu()->entry(entry);
        QVERIFY(action && action->isEnabled());
        // The addresses are compared right after trigger, so the lookup must reach m_opened before
        // trigger returns.
        action->trigger();
        QStringList opened;
        for (const QString &url : m_opened.urls)
            opened.append(entry.startsWith("OnLookEBay") ? withoutTracking(url) : url);
        QCOMPARE(opened, urls);
        // Confirms that each raw address really had a tracking key, so removing it was not a step
        // that did nothing.
        if (entry.startsWith("OnLookEBay")) {
            for (const QString &url : m_opened.urls)
                QVERIFY(QRegularExpression("&_trksid=p\\d+\\.c0\\.m\\d+\\.l\\d+$").match(url).hasMatch());
        }
    }

    void vondrelNotInstalledOffersItsPage()
    {
        TestSupport::KnHome home;
        CVirerezuz ws;
        QVERIFY(ItemBatchFixture::setUp(ws, home.filePath("db"),
                                        lookupTemplate({ "title", "cat", "img" })));
        // Only the title at index 0 is set; cat and img stay empty.
        addLookupItem(ws, { "title" }, { "a" });
        ItemBatchFixture::show(ws);
        ws.listWidget()->grid->setCurrentCell(0, 0);
        QAction *action = ws.itemMenu()->entry(QStringLiteral("OnStampIdentification"));
        QVERIFY(action->isEnabled());
        // The driver answers Question boxes with yes and records every box's text.
        ItemBatchFixture::BoxDriver boxes;
        boxes.on(QStringLiteral("Question"), ItemBatchFixture::yes);
        action->trigger();
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().contains(QLatin1String("Vondrel is not installed!")));
        QCOMPARE(m_opened.urls, QStringList { "http://127.0.0.1:9/vondrel.html" });
    }

    // (Vondrel running, the item has a picture) -> the hand-over.
    void vondrelHandOver_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("picture");
        QTest::newRow("not running") << false << true;
        QTest::newRow("running") << true << true;
        QTest::newRow("no picture") << false << false;
    }
    void vondrelHandOver()
    {
        QFETCH(bool, running);
        QFETCH(bool, picture);
        TestSupport::KnHome home;
        const QString script = writeVondrelScript(home.filePath(QStringLiteral("tools")));
        QVERIFY(!script.isEmpty());
        const QString result = home.filePath(QStringLiteral("tools/arguments.txt"));
        // Set only while ws is built and removed right after; the next check shows that
        // vondrelPath was taken from it at construction.
        qputenv("KN_VONDREL_PATH", QFile::encodeName(script));
        CVirerezuz ws;
        qunsetenv("KN_VONDREL_PATH");
        QCOMPARE(ws.settings()->vondrelPath, script);
        // A database folder whose name holds blanks and quotes.
        QVERIFY(ItemBatchFixture::setUp(ws, home.filePath(QStringLiteral("my 'stamps' \"db\"")),
                                        lookupTemplate({ "title", "cat", "img" })));
        addLookupItem(ws, { "title" }, { "a" });
        QString imagePath;
        if (picture) {
            const QString source = home.filePath(QStringLiteral("photo.png"));
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(source));
            // An id of 0 means the picture was not stored.
            const idNameImg stored = ws.storage()->addImage(source);
            QVERIFY(stored.id != 0);
            // Index 2 is the img field of the template title, cat, img.
            ws.dataFile()->doc.lines.first()->appendListIdNameImg(2, stored, QStringLiteral("img"));
            // The stored file's path, which must be the first argument the program receives.
            imagePath = ws.storage()->getNamebyID(stored.id, false);
            QVERIFY(QFile::exists(imagePath));
        }
        ItemBatchFixture::show(ws);
        ws.listWidget()->grid->setCurrentCell(0, 0);

        QProcess instance;
        if (running) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Far longer than any wait of the test.
            environment.insert(QStringLiteral("VONDREL_SLEEP"), QStringLiteral("120"));
            instance.setProcessEnvironment(environment);
            // This first instance sleeps for 120 s, so it is still running when the menu entry
            // starts a second one.
            instance.start(script, { QStringLiteral("first") });
            QVERIFY(instance.waitForStarted(TestSupport::eventWait(5000)));
            QTRY_COMPARE(TestSupport::readFile(result), QByteArray("first\n"));
            // Removed so that the next arguments file can only come from the hand-over's start.
            QFile::remove(result);
            // The second start sleeps too: only the wait ends it.
            qputenv("VONDREL_SLEEP", "120");
            // Caps the hand-over's wait for the started program at one second, scaled by
            // eventWait.
            ItemLookups::waits().vondrelFinishMs = TestSupport::eventWait(1000);
        }
        ItemBatchFixture::BoxDriver boxes;
        ws.itemMenu()->entry(QStringLiteral("OnStampIdentification"))->trigger();
        // Both the environment variable and the waits go back to their defaults so no later test
        // sees them.
        qunsetenv("VONDREL_SLEEP");
        ItemLookups::waits() = ItemLookups::Waits();
        if (!picture) {
            QCOMPARE(boxes.seen, QStringList { "Message: No image!" });
            // Gives a start that should not have happened time to write its file before the check
            // that no file exists.
            QTest::qWait(200);
            QVERIFY(!QFile::exists(result));
            return;
        }
        QVERIFY(boxes.seen.isEmpty());
        QTRY_VERIFY(QFile::exists(result));
        // One argument a line: the picture's path, then /SELALL.
        QCOMPARE(TestSupport::readFile(result),
                 (imagePath + QStringLiteral("\n/SELALL\n")).toUtf8());
        if (running) {
            // Had the second start been waited for to its end, the first,
            // which sleeps as long and began before it, would have ended.
            QCOMPARE(instance.state(), QProcess::Running);
            // The sleeping first instance is killed so it does not outlive the test.
            instance.kill();
            instance.waitForFinished(TestSupport::eventWait(5000));
        }
    }
};

QTEST_MAIN(TstItemLookups)
#include "tst_itemlookups.moc"
