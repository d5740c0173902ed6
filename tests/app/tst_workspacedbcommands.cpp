#include "cvirerezuz.h"

#include "../widgets/modalhelpers.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "ccursettingsdlg.h"
#include "ccursettingsdlgwin.h"
#include "cdatafile.h"
#include "itemcontextmenu.h"
#include "kn.h"
#include "legacydbfile.h"
#include "recordingprogress.h"
#include "testsupport.h"

#include <QLabel>
#include <QUrl>
#include <QtTest>

namespace {

// A database file of the given format version: a title, a number and a
// picture list, two items.
QByteArray olderFormatFile(int version)
{
    Legacy::File f;
    f.version = version;
    f.docName = QStringLiteral("Vintage");
    f.icon = QImage(5, 5, QImage::Format_RGB32);
    f.icon.fill(Qt::darkCyan);
    f.previewImages = 2;
    Legacy::Field title(CDataFile::TypeString, QStringLiteral("title"));
    Legacy::Field price(CDataFile::TypeNumber, QStringLiteral("price"));
    Legacy::Field pictures(CDataFile::TypeImageList, QStringLiteral("custom3"));
    f.fields << title << price << pictures;
    const auto record = [version](const QString &text, int seed) {
        Legacy::Record r(version);
        r.timeAndUid(QDateTime(QDate(2015, 6, 7), QTime(8, 9, 10), Qt::UTC), 1000 + seed)
            .text(text)
            .number(2.5 * seed)
            .images({ { 3, QStringLiteral("three") } });
        return r.bytes();
    };
    f.templateRecord = record(QString(), 0);
    f.records << record(QStringLiteral("Penny"), 1) << record(QStringLiteral("Inverted Jenny"), 2);
    return f.bytes();
}

} // namespace

// The workspace's database commands reach their dialogs and message boxes,
// and the item menu follows the workspace's slots.
class TstWorkspaceDbCommands : public QObject
{
    Q_OBJECT

private:
    TestSupport::KnHome *m_home = nullptr;

private slots:
    void initTestCase()
    {
        m_home = new TestSupport::KnHome;
        CAppSettings settings;
        QVERIFY(settings.saveSettings());
    }
    void cleanupTestCase() { delete m_home; }

    void trashAsksAlsoWithNothingToDelete()
    {
        CVirerezuz ws;
        QString title;
        QString text;
        ModalTest::whenModal([&](QWidget *box) {
            title = box->windowTitle();
            for (QLabel *label : box->findChildren<QLabel *>())
                text += label->text();
            box->close();
        });
        ws.OnImagesTrash();
        QCOMPARE(title, QStringLiteral("Question"));
        QVERIFY2(text.contains(QStringLiteral("You have 0 images in Trash")), qPrintable(text));
    }

    void currencyCommandStoresAndMarksModified()
    {
        CVirerezuz ws;
        ws.dataFile()->modified = false;
        bool sawDialog = false;
        ModalTest::whenModal([&](QWidget *window) {
            auto *win = qobject_cast<CCurSettingsDlgWin *>(window);
            sawDialog = win != nullptr;
            if (!win) {
                window->close();
                return;
            }
            win->content()->currencyBox()->setEditText(QStringLiteral("CHF"));
            win->content()->OnOk();
        });
        ws.OnCurSettings();
        QVERIFY(sawDialog);
        QCOMPARE(ws.dataFile()->doc.curSymbol, QStringLiteral("CHF"));
        QVERIFY(ws.dataFile()->modified);
    }

    // Opening a file of an older format runs the structure pass, which makes
    // the thumbnails anew ("Updating Icons..."); a file of the current
    // format does not get it. The open still ends unmodified.
    void olderFormatGetsTheStructurePass_data()
    {
        QTest::addColumn<int>("version");
        for (int version = 511; version <= 535; ++version)
            QTest::addRow("%d", version) << version;
    }
    void olderFormatGetsTheStructurePass()
    {
        QFETCH(int, version);
        const QString path = m_home->filePath(QStringLiteral("old/Vintage%1.skn").arg(version));
        QVERIFY(TestSupport::writeFile(path, olderFormatFile(version)));
        RecordingPrompts prompts;
        KN window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CVirerezuz *ws = window.workspace();
        UserPrompts *installed = ws->settings()->prompts();
        ws->settings()->setPrompts(&prompts);
        ws->listenUPDParam(QUrl::fromLocalFile(path).toString());
        ws->OnOpenDoc(true);
        QCOMPARE(ws->dataFile()->cFileName, QFileInfo(path).fileName());
        QCOMPARE(ws->dataFile()->doc.lines.size(), 2);
        QCOMPARE(prompts.sink.labels.contains(QStringLiteral("Updating Icons......")), version < 535);
        QVERIFY(!ws->dataFile()->modified);
        ws->settings()->setPrompts(installed);
    }

    void itemMenuEntriesFollowTheSlots()
    {
        CVirerezuz ws;
        // The views' builder connected the menus; a second call keeps them.
        ItemContextMenu *menu = ws.itemMenu();
        QVERIFY(menu);
        ws.connectContextMenus();
        QCOMPARE(ws.itemMenu(), menu);
        QVERIFY(ws.columnPopup());
        const QMetaObject *meta = ws.metaObject();
        for (const QString &slot : ItemContextMenu::slotNames()) {
            const bool present
                = meta->indexOfMethod((slot + QStringLiteral("()")).toLatin1().constData()) >= 0;
            QCOMPARE(menu->entry(slot)->isEnabled(), present);
        }
        QVERIFY(menu->entry(QStringLiteral("OnLookEBayDe"))->isEnabled());
        QVERIFY(menu->entry(QStringLiteral("OnLookSW"))->isEnabled());
    }
};

QTEST_MAIN(TstWorkspaceDbCommands)
#include "tst_workspacedbcommands.moc"
