#include "cvirerezuz.h"

#include "../widgets/modalhelpers.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "ccursettingsdlg.h"
#include "ccursettingsdlgwin.h"
#include "cdatafile.h"
#include "itemcontextmenu.h"
#include "testsupport.h"

#include <QLabel>
#include <QtTest>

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
