// The entry form's web search tab against result pages served on 127.0.0.1:
// site searches, the harvest, the table page, time-out and failure, Open URL
// and the storing of pictures from the web and the camera.
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "boxanswers.h"
#include "ccamwidget.h"
#include "celistwidget.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cimagemanager.h"
#include "cwebpage.h"
#include "cwview.h"
#include "dbfixtures.h"
#include "diskdatabase.h"
#include "formgrid.h"
#include "httptestserver.h"
#include "myqwebenginepage.h"
#include "opendatabase.h"
#include "pagescript.h"
#include "webtestmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineScript>

#include <memory>

namespace {

// Long enough for the web engine's first page load in a sanitizer build on a
// busy machine; the waits end as soon as what they wait for is there.
const int kWait = 60000;

// A result page whose own scripts try to change what a harvest reports.
const QByteArray kTamper = "<script>JSON.stringify = function () {"
                           " return '{\"ahrefi\":[\"http://127.0.0.1:1/forged.jpg\"]}'; };"
                           " var qt = { jQuery: null };</script>";

// Of the images whose source holds "thumbs", the harvest test expects all but the first, so
// first.jpg must not be kept. The image without src and plain.png are passed over. The link comes
// from the itemprop name block.
QByteArray ebayPage()
{
    return "<html><head>" + kTamper
        + "</head><body>"
          "<img src=\"thumbs/first.jpg\">"
          "<img src=\"/p/thumbs/one.png\">"
          "<img alt=\"no source\">"
          "<img src=\"/p/plain.png\">"
          "<img src=\"/p/x-thumbs-two.png\">"
          "<div itemprop=\"name\"><a href=\"/itm/1\"><b>Penny</b> Black</a></div>"
          "</body></html>";
}

// Only the images marked data-search-image-load count. Each loses its last 14 characters,
// "_AC_UL320_.jpg", and gains "AC_US218_.jpg", so item1._AC_UL320_.jpg becomes
// item1.AC_US218_.jpg.
QByteArray amazonPage()
{
    return "<html><head>" + kTamper
        + "</head><body>"
          "<img srcset=\"a 1x\" data-search-image-load src=\"/p/item1._AC_UL320_.jpg\">"
          "<img srcset=\"a 1x\" src=\"/p/not-a-result._AC_UL320_.jpg\">"
          "<img srcset=\"a 1x\" data-search-image-load src=\"/p/item2._AC_UL320_.jpg\">"
          "</body></html>";
}

// Only zoom anchors with data-zoom count. The one without data-zoom is skipped and the javascript:
// href is dropped. The relative "d2.png" resolves against /delcampe/items to /delcampe/d2.png.
QByteArray delcampePage()
{
    return "<html><head>" + kTamper
        + "</head><body>"
          "<a class=\"img-view btn-zoom\" data-item-id=\"1\" data-zoom=\"z\" "
          "href=\"/p/d1.png\">1</a>"
          "<a class=\"img-view btn-zoom\" data-item-id=\"2\" href=\"/p/no-zoom.png\">2</a>"
          "<a class=\"img-view btn-zoom\" data-item-id=\"3\" data-zoom=\"z\""
          " href=\"javascript:alert(1)\">3</a>"
          "<a class=\"img-view btn-zoom\" data-item-id=\"4\" data-zoom=\"z\" href=\"d2.png\">4</a>"
          "</body></html>";
}

// Puts a field on form page 1, with its label at x 8 and its editor at x 96, and rows 24 px apart;
// row 2 lands at y 56.
CDataFile::sdtype placed(int type, const QString &id, int row)
{
    CDataFile::sdtype def = DbFixtures::definition(type, id);
    def.page = 1;
    def.itemPos[0] = FormGrid::packPoint(QPoint(8, 8 + 24 * row));
    def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
    def.itemPos[1] = FormGrid::packPoint(QPoint(96, 8 + 24 * row));
    def.itemSize[1] = FormGrid::packSize(QSize(160, 16));
    return def;
}

} // namespace

// OpenDatabase supplies db, home, storage, settings, open() and close(). dlg is the window's
// mainWidget and is only valid while win holds the window.
class TestWebSearchTab : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    HttpTestServer server;
    std::unique_ptr<CEntryDlgWin> win;
    CEntryDlg *dlg = nullptr;
    CDataFile::slinedata *record = nullptr;
    QString imageFolder;

    // Title, id and the image list at index 2, saved so that the image store
    // has its folder.
    void buildForm(bool imageListAt2 = true)
    {
        db->doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
        db->doc.docHeader.append(placed(CDataFile::TypeString, "title", 0));
        db->doc.docHeader.append(placed(CDataFile::TypeString, "id", 1));
        db->doc.docHeader.append(
            placed(imageListAt2 ? CDataFile::TypeImageList : CDataFile::TypeText, "images", 2));
        // The default line is built before the record, and the record is built the same way so
        // that it has the form's three fields.
        db->construcDataLine(db->doc.defLine);
        record = new CDataFile::slinedata;
        db->construcDataLine(record);
        QVERIFY(db->doc.lines.append(record));
        // The database is saved under c/ so the image store has the folder c/coins/ to write
        // pictures into.
        QVERIFY(DiskDatabase::saveAsOpen(*db, home->filePath("c/coins.skn")));
        imageFolder = home->filePath("c/coins/");
        QDir().mkpath(imageFolder);
        win = std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(), false);
        dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
        dlg->updateLayout(db.get(), record, false, 0, false, true, true);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        // The second-to-last tab is the web search tab. repaintRunsOnlyOnTheWebTab relies on this
        // same index.
        dlg->tabList->setCurrentRow(dlg->pageWidgets.size() - 2);
        // Searches that must finish may take as long as the test waits; the
        // time-out tests set their own limit.
        dlg->pageTimeoutMs = kWait;
    }
    // webLineEdits holds the search phrase at index 0 and the Open URL address at index 1.
    QLineEdit *phraseEdit() const { return qobject_cast<QLineEdit *>(dlg->webLineEdits.at(0)); }
    QLineEdit *addressEdit() const { return qobject_cast<QLineEdit *>(dlg->webLineEdits.at(1)); }
    QStringList pictureFiles() const
    {
        // Only files named img*.jpg count as stored pictures.
        return QDir(imageFolder).entryList({ QStringLiteral("img*.jpg") }, QDir::Files);
    }
    bool buttonsEnabled() const
    {
        // buttonsEnabled and buttonsDisabled are not opposites: if the buttons are in a mixed
        // state, both return false.
        return dlg->ebayButton->isEnabled() && dlg->delcampeButton->isEnabled()
            && dlg->amazonButton->isEnabled() && dlg->openUrlButton->isEnabled();
    }
    bool buttonsDisabled() const
    {
        return !dlg->ebayButton->isEnabled() && !dlg->delcampeButton->isEnabled()
            && !dlg->amazonButton->isEnabled() && !dlg->openUrlButton->isEnabled();
    }
    // ApplicationWorld keeps these scripts apart from the page's own scripts, so the
    // JSON.stringify that kTamper replaces does not affect them.
    QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        return TestSupport::evaluateInPage(page, script, QWebEngineScript::ApplicationWorld, kWait);
    }
    // The text of the view's page once it holds part.
    bool viewShows(const QString &part)
    {
        QElapsedTimer clock;
        clock.start();
        // Reads the whole page every 50 ms until part appears or kWait has passed.
        while (clock.elapsed() < kWait) {
            const QString html
                = evaluate(dlg->getWview()->page(), "document.documentElement.outerHTML")
                      .toString();
            if (html.contains(part))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    QString origin() const { return server.origin(); }

private slots:
    void initTestCase()
    {
        // QImage * must be registered because the camera's imageCaptured signal carries one.
        qRegisterMetaType<QImage *>();
        CEntryDlg::setScreenSize(QSize(1440, 900));
        CCamWidget::setCamerasEnabled(false);
        QVERIFY(server.start());
        server.setBody("/ebay/sch/i.html", ebayPage());
        server.setBody("/amazon/s/ref=nb_sb_noss", amazonPage());
        server.setBody("/delcampe/items", delcampePage());
        server.setBody("/colnect/en/varozo/list/item_name/Penny+Black", "<html>colnect</html>");
        // The stall reply never answers, so a search sent to /stall keeps loading until it times
        // out or is stopped.
        HttpTestServer::Reply stall;
        stall.stall = true;
        server.setReply("/stall/items", stall);
        server.setBody("/start", "<html><body>start page</body></html>");
        server.setBody("/open", "<html><body>opened</body></html>");
        // Only these three pictures are served, as 40 by 30 PNG images.
        for (const char *picture : { "/p/thumbs/one.png", "/p/x-thumbs-two.png", "/p/d1.png" })
            server.setBody(picture, testPng(40, 30), "image/png");
    }
    // Every site and the start page point at the local server. The Amazon base ends in '/' and the
    // others do not. Clearing the request log makes each test's counts start at zero.
    void init()
    {
        QVERIFY(open());
        settings->ebayBaseUrl = origin() + "/ebay";
        settings->amazonBaseUrl = origin() + "/amazon/";
        settings->delcampeBaseUrl = origin() + "/delcampe";
        settings->colnectBaseUrl = origin() + "/colnect";
        settings->webSearchStartUrl = origin() + "/start";
        server.clearRequests();
    }
    void cleanup()
    {
        // The window is destroyed before the database is closed.
        win.reset();
        dlg = nullptr;
        close();
    }

    void harvest_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("requestPath");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("links");
        // Relative addresses come back resolved against the result page.
        const QString o = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        QTest::newRow("eBay: later thumbs only, an img without src passed over")
            << 0 << "/ebay/sch/i.html"
            << QStringList { o + "/p/thumbs/one.png", o + "/p/x-thumbs-two.png" }
            << QStringList { "/itm/1" };
        QTest::newRow("Amazon: 14 characters off, AC_US218_.jpg on")
            << 1 << "/amazon/s/ref=nb_sb_noss"
            << QStringList { o + "/p/item1.AC_US218_.jpg", o + "/p/item2.AC_US218_.jpg" }
            << QStringList();
        QTest::newRow("Delcampe: zoom links, no script address")
            << 2 << "/delcampe/items" << QStringList { o + "/p/d1.png", o + "/delcampe/d2.png" }
            << QStringList();
    }
    void harvest()
    {
        QFETCH(int, site);
        QFETCH(QString, requestPath);
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, links);
        buildForm();
        phraseEdit()->setText("Penny Black");
        if (site == 0)
            QTest::mouseClick(dlg->ebayButton, Qt::LeftButton);
        else if (site == 1)
            dlg->OnAmazonSearch();
        else
            QTest::mouseClick(dlg->delcampeButton, Qt::LeftButton);
        // The buttons go off as soon as a search starts and must be back on once its harvest
        // arrives.
        QVERIFY(buttonsDisabled());
        QCOMPARE(dlg->siteCode, site);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->imageAddresses.isEmpty(), kWait);
        QCOMPARE(dlg->imageAddresses, pictures);
        QCOMPARE(dlg->linkAddresses, links);
        QVERIFY(buttonsEnabled());
        // Exactly one request per search; a retry would make this 2.
        QCOMPARE(server.count(requestPath.toLatin1()), 1);
        QByteArray target;
        // Keeps the target of the last request for the searched path, with its query, so the
        // encoded phrase can be checked.
        for (const HttpTestServer::Request &request : server.requests()) {
            if (request.path == requestPath.toLatin1())
                target = request.target;
        }
        QVERIFY2(target.contains("Penny+Black"), target.constData());
        if (site == 0)
            QVERIFY(target.contains("&_sacat=See-All-Categories&_trksid=p"));
        // The table page shows the harvested pictures, and only those.
        QVERIFY(viewShows("img_click_really_catch"));
        const QString html
            = evaluate(dlg->getWview()->page(), "document.documentElement.outerHTML").toString();
        QCOMPARE(html.count("img_click_really_catch"), pictures.size());
        // No "forged" address may reach the table, so the page's own scripts must not be able to
        // change what the harvest returns.
        QVERIFY(!html.contains("forged"));
    }

    void busyPageShowsThePhraseEscaped()
    {
        buildForm();
        settings->delcampeBaseUrl = origin() + "/stall";
        dlg->pageTimeoutMs = 60000;
        // The phrase is markup carrying an id, so the page can test whether it was rendered as an
        // element.
        phraseEdit()->setText("<b id=\"inj\">bold</b>");
        QTest::mouseClick(dlg->delcampeButton, Qt::LeftButton);
        QVERIFY(viewShows("Processing request"));
        QCOMPARE(
            evaluate(dlg->getWview()->page(), "document.getElementById('inj') === null").toBool(),
            true);
        QVERIFY(viewShows("&lt;b id="));
        // Ends the search still waiting on the stalled reply before cleanup runs.
        dlg->stopWebSearch();
    }

    void stalledSearchTimesOut()
    {
        buildForm();
        settings->delcampeBaseUrl = origin() + "/stall";
        // 300 ms is far shorter than the stall, so this search has to end through the time-out.
        dlg->pageTimeoutMs = 300;
        phraseEdit()->setText("slow");
        QTest::mouseClick(dlg->delcampeButton, Qt::LeftButton);
        QVERIFY(buttonsDisabled());
        QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(), kWait);
        QVERIFY(viewShows("Unable to complete request!"));
        // A load that ends after the time-out changes nothing.
        emit dlg->searchPage->loadFinished(true);
        QTest::qWait(300);
        QVERIFY(dlg->imageAddresses.isEmpty());
        QVERIFY(viewShows("Unable to complete request!"));
    }

    void failedLoadShowsTheFailurePage()
    {
        buildForm();
        // Nothing listens on port 1.
        settings->ebayBaseUrl = "http://127.0.0.1:1";
        phraseEdit()->setText("refused");
        QTest::mouseClick(dlg->ebayButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(), kWait);
        QVERIFY(viewShows("Unable to complete request!"));
        QVERIFY(dlg->imageAddresses.isEmpty());
    }

    void emptyPhraseSearchesNothing_data()
    {
        QTest::addColumn<int>("site");
        // reset says whether an empty phrase sets the scene back to the view's size; Colnect
        // leaves the scene as it was.
        QTest::addColumn<bool>("reset");
        QTest::newRow("eBay") << 0 << true;
        QTest::newRow("Delcampe") << 2 << true;
        QTest::newRow("Colnect") << 3 << false;
    }
    void emptyPhraseSearchesNothing()
    {
        QFETCH(int, site);
        QFETCH(bool, reset);
        buildForm();
        phraseEdit()->clear();
        // Let the resizes of the new window settle first.
        QTest::qWait(300);
        // An arbitrary rect that differs from the view's, so that a reset can be seen.
        const QRectF odd(5, 5, 10, 10);
        dlg->graphicsView->scene()->setSceneRect(odd);
        if (site == 0)
            dlg->OnEBaySearch();
        else if (site == 2)
            dlg->OnDelcampe();
        else
            dlg->OnColnect();
        const QRectF viewRect(0, 0, dlg->getWview()->width(), dlg->getWview()->height());
        QCOMPARE(dlg->graphicsView->scene()->sceneRect(), reset ? viewRect : odd);
        QVERIFY(buttonsEnabled());
        QTest::qWait(200);
        // The 200 ms wait gives a request the time to arrive if one was sent; none may arrive.
        QVERIFY(server.requests().isEmpty());
    }

    // Colnect has no harvest. Its buttons come back once the load ends, and the view keeps the
    // busy page instead of showing the result.
    void colnectLoadsAndKeepsTheBusyPage()
    {
        buildForm();
        phraseEdit()->setText("Penny Black");
        dlg->OnColnect();
        QCOMPARE(dlg->siteCode, 3);
        QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(), kWait);
        QCOMPARE(server.count("/colnect/en/varozo/list/item_name/Penny+Black"), 1);
        QTest::qWait(200);
        QVERIFY(viewShows("Processing request"));
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("empty: the start page") << "" << QByteArray("/start");
        // %1 is replaced with the server's port when the test runs.
        QTest::newRow("capital scheme stays") << "HTTP://127.0.0.1:%1/open" << QByteArray("/open");
    }
    void openUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, path);
        buildForm();
        addressEdit()->setText(typed.contains("%1") ? typed.arg(server.serverPort()) : typed);
        QTest::mouseClick(dlg->openUrlButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.count(path), 1, kWait);
        QVERIFY(buttonsEnabled());
    }

    void clickedPictureIsStored()
    {
        buildForm();
        phraseEdit()->setText("Penny Black");
        QTest::mouseClick(dlg->delcampeButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->imageAddresses.isEmpty(), kWait);
        MyQWebEnginePage *page = dlg->getWview()->getMypage();
        // The click handlers must be bound before the double click is sent, or the event would go
        // unhandled.
        QSignalSpy bound(page, &MyQWebEnginePage::clickHandlersBound);
        QVERIFY(viewShows("img_click_really_catch"));
        QTRY_VERIFY_WITH_TIMEOUT(bound.count() > 0, kWait);
        QSignalSpy clicked(dlg->getWview(), &CWView::imageClicked);
        // A double click on the first picture, through the page's own handler.
        evaluate(page, "document.querySelector('img').dispatchEvent("
                       "new MouseEvent('dblclick', {bubbles: true})); true;");
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWait);
        // One click must leave one picture in the list, one img file in the folder and one
        // thumbnail.
        QTRY_COMPARE_WITH_TIMEOUT(dlg->sharedImageList->imageList.size(), 1, kWait);
        QCOMPARE(pictureFiles().size(), 1);
        QCOMPARE(dlg->sharedImageList->thumbnailList()->count(), 1);
    }

    void fullListStoresNothing()
    {
        buildForm();
        CImageManager *images = dlg->sharedImageList;
        QVERIFY(images);
        // Fills the list up to maxCount with made-up entries whose ids start at 1000.
        for (int i = 0; i < images->maxCount(); ++i)
            images->imageList.append(idNameImg(1000 + i, QString::number(i)));
        const QStringList before = pictureFiles();
        BoxAnswers answers;
        emit dlg->getWview()->imageClicked(QPixmap::fromImage(QImage(testPng(), "PNG")));
        QImage camera(20, 10, QImage::Format_RGB32);
        camera.fill(Qt::red);
        emit dlg->camera->imageCaptured(&camera);
        // The web click and the camera capture each give one message box saying the list is full.
        QCOMPARE(answers.boxes.size(), 2);
        for (const BoxAnswers::Box &box : qAsConst(answers.boxes))
            QVERIFY(box.text.contains("You have added max number of images!"));
        // The page capture stays silent.
        QTest::mouseClick(dlg->captureButton, Qt::LeftButton);
        QTest::qWait(100);
        // The capture button adds no box of its own, and nothing is stored by any of the three
        // routes.
        QCOMPARE(answers.boxes.size(), 2);
        QCOMPARE(pictureFiles(), before);
        QCOMPARE(images->imageList.size(), images->maxCount());
        // The lent picture is still the caller's.
        QCOMPARE(camera.pixelColor(0, 0), QColor(Qt::red));
    }

    void picturesOfEveryRouteAreStored()
    {
        buildForm();
        BoxAnswers answers;
        QImage camera(20, 10, QImage::Format_RGB32);
        camera.fill(Qt::blue);
        // The camera route and the capture button together store two pictures. The camera image is
        // only lent, so its pixels must be unchanged afterwards.
        emit dlg->camera->imageCaptured(&camera);
        QCOMPARE(camera.pixelColor(0, 0), QColor(Qt::blue));
        QTest::mouseClick(dlg->captureButton, Qt::LeftButton);
        QCOMPARE(dlg->sharedImageList->imageList.size(), 2);
        QCOMPARE(pictureFiles().size(), 2);
        // A picture that could not be fetched.
        emit dlg->getWview()->imageClicked(QPixmap());
        QCOMPARE(answers.boxes.size(), 1);
        // The message is matched exactly as the dialog words it.
        QVERIFY(answers.boxes.at(0).text.contains("The file  corrupted or is too large!"));
        QCOMPARE(pictureFiles().size(), 2);
    }

    void noImageListSaysSo()
    {
        // Index 2 holds a text field, so the form has no image list.
        buildForm(false);
        QVERIFY(!dlg->sharedImageList);
        BoxAnswers answers;
        emit dlg->getWview()->imageClicked(QPixmap::fromImage(QImage(testPng(), "PNG")));
        // A web click gives one message; the capture button gives none and stores nothing.
        QCOMPARE(answers.boxes.size(), 1);
        QTest::mouseClick(dlg->captureButton, Qt::LeftButton);
        QCOMPARE(answers.boxes.size(), 1);
        QVERIFY(pictureFiles().isEmpty());
    }

    void destroyedDialogIgnoresALateHarvest()
    {
        buildForm();
        phraseEdit()->setText("Penny Black");
        QWebEnginePage *searchPage = dlg->searchPage;
        bool destroyed = false;
        // Right after the dialog's own handler has started the harvest.
        connect(searchPage, &QWebEnginePage::loadFinished, this, [&] {
            QTimer::singleShot(0, this, [&] {
                win.reset();
                // dlg is cleared so that cleanup does not touch the deleted dialog.
                dlg = nullptr;
                destroyed = true;
            });
        });
        QTest::mouseClick(win->mainWidget->ebayButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(destroyed, kWait);
        // Gives the harvest's late reply time to arrive after the dialog is gone; the test passes
        // if nothing crashes.
        QTest::qWait(500);
    }

    void repaintRunsOnlyOnTheWebTab()
    {
        buildForm();
        const int pages = dlg->pageWidgets.size();
        // The 25 ms repaint timer runs only while the web tab, at pages - 2, is current. It stops
        // on the last tab and on the first, and starts again on coming back.
        QVERIFY(dlg->wviewUpdateTimer->isActive());
        QCOMPARE(dlg->wviewUpdateTimer->interval(), 25);
        dlg->tabList->setCurrentRow(pages - 1);
        QVERIFY(!dlg->wviewUpdateTimer->isActive());
        dlg->tabList->setCurrentRow(0);
        QVERIFY(!dlg->wviewUpdateTimer->isActive());
        dlg->tabList->setCurrentRow(pages - 2);
        QVERIFY(dlg->wviewUpdateTimer->isActive());
    }
};

KN_WEB_TEST_MAIN(TestWebSearchTab)
#include "tst_websearchtab.moc"
