#include "checkuserwaits.h"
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

// Records each message box, and how many saves had been made when it came.
class MessagePrompts : public RecordingPrompts
{
public:
    int showInfoMessageBox(const QString &, const QString &text) override
    {
        messages.append(text);
        savesAtMessage.append(*saves);
        return 0;
    }

    const int *saves = nullptr;
    QStringList messages;
    QList<int> savesAtMessage;
};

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
        TestSupport::checkUserWaits();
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

    // Refresh DB recomputes the formulas as an open does: one pass within
    // its time budget, with one message of what was stopped and not
    // computed, and no autosave while it runs (the autosave timer fires
    // while the pass waits for its formulas).
    void refreshIsOneFormulaPassWithAutosaveHeld()
    {
        CVirerezuz ws;
        CDataFile *db = ws.dataFile();
        db->cFilePath = m_home->path();
        db->cFileName = QStringLiteral("loops.skn");
        CDataFile::sdtype field;
        field.type = CDataFile::TypeFormula;
        field.id = QStringLiteral("r");
        field.title = QStringLiteral("Spin");
        field.values = { QStringLiteral("while (true) {}") };
        db->doc.docHeader.append(field);
        db->construcDataLine(db->doc.defLine);
        for (int j = 0; j < 40; ++j) {
            auto *item = new CDataFile::slinedata;
            db->construcDataLine(item);
            QVERIFY(db->doc.lines.append(item));
        }
        db->formulaTimeoutMs = 300;
        // Room for the helper's start on a busy machine before the first run
        // reaches its limit, which the message must name; the forty items
        // still need four times the budget.
        db->formulaPassBudgetMs = 3000;
        db->modified = true;
        int saves = 0;
        ws.setSaveCommand([&saves] {
            ++saves;
            return true;
        });
        MessagePrompts prompts;
        prompts.saves = &saves;
        UserPrompts *installed = ws.settings()->prompts();
        ws.settings()->setPrompts(&prompts);
        ws.startTmr();
        ws.autosaveTimer()->start(20);

        ws.OnRefreshAll();
        ws.settings()->setPrompts(installed);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().contains(QLatin1String("\"Spin\" took too long"))
                     && prompts.messages.first().contains(QLatin1String("were not computed")),
                 qPrintable(prompts.messages.first()));
        QCOMPARE(prompts.savesAtMessage, QList<int>({ 0 }));
        // Items past the budget keep what they held.
        const CDataFile::SDTFormula last
            = db->doc.lines.last()->getSdtFormula(0, QStringLiteral("r"));
        QVERIFY(!last.textResult.contains(QLatin1String("stopped")));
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
