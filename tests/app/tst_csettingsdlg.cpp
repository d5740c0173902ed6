/*
 * Qt Test suite for the preferences window, CSettingsDlg, shown inside CSettingsDlgWin.
 * Table-driven tests check the static mappings between stored values and combo box indexes, and
 * how a chosen folder is normalised. The dialog tests open the window modally through runDialog
 * and drive it from a step queued into the window's own event loop. Nested modal windows, such as
 * the CInfoDlgWin restart notice or the window opened by the workspace command, are answered
 * through ModalTest::whenModal, which is registered before the call that opens them. Results are
 * checked in memory, in the database properties or by rereading the settings file.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "csettingsdlg.h"
#include "csettingsdlgwin.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "cvirerezuz.h"
#include "statictranslate.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The preferences window: value tables, the round trip through the settings
// file, the ask keys of the open database, and the workspace command.
class TstCSettingsDlg : public QObject
{
    Q_OBJECT

private slots:
    // Creates m_home before anything else, then saves a default CAppSettings so later loadSettings
    // calls have a file to read.
    void initTestCase();
    void cleanupTestCase();

    void autosaveChoices_data();
    void autosaveChoices();
    void backupChoices_data();
    void backupChoices();
    void updateChoices_data();
    void updateChoices();
    void folderNormalised_data();
    void folderNormalised();

    void okRoundTripsThroughSettingsFile();
    void unknownScaleShowsNormalAndStoresOne();
    void languageRestartMessage_data();
    void languageRestartMessage();
    void emptyLanguageListAsksNoRestart();
    void shippedLanguageListHasEnglish();
    void changedAskKeysMarkDatabaseModified();
    void cancelChangesNothing();
    void geometryAndButtons();
    void preferencesCommandRestylesAfterOk();

private:
    // Runs the window: step answers it (through the content), and the
    // result is returned.
    int runDialog(CAppSettings *settings, CDataFile *data,
                  std::function<void(CSettingsDlg *)> step);

    // Owned by the test object: created in initTestCase, deleted in cleanupTestCase, and used
    // through filePath for the storage temp folders.
    TestSupport::KnHome *m_home = nullptr;
};

void TstCSettingsDlg::initTestCase()
{
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    QVERIFY(settings.saveSettings());
}

void TstCSettingsDlg::cleanupTestCase()
{
    // Runs once after every slot, so m_home stays alive for all tests.
    delete m_home;
}

int TstCSettingsDlg::runDialog(CAppSettings *settings, CDataFile *data,
                               std::function<void(CSettingsDlg *)> step)
{
    CSettingsDlgWin window(settings, data, nullptr);
    CSettingsDlg *content = window.content();
    // A zero-delay timer fires only once exec has started its loop, so step runs while the window
    // is modal. Calling step directly would finish before exec, and exec would then block. The
    // content is the context object, so the call is dropped if the content is destroyed first.
    QTimer::singleShot(0, content, [content, step]() { step(content); });
    window.exec();
    // Read after exec returns; the tests expect 0 after OK and 1 after Cancel or close.
    return window.getResult();
}

void TstCSettingsDlg::autosaveChoices_data()
{
    // Each row gives the stored minutes, the box index they select and the minutes that index
    // stores back. Example: 4 selects index 1, which stores 3, so values between the choices round
    // down. Zero maps to the last index, 7, and a negative value maps to index 0, which stores 1.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::newRow("off") << 0 << 7 << 0;
    QTest::newRow("negative") << -4 << 0 << 1;
    QTest::newRow("2") << 2 << 0 << 1;
    QTest::newRow("4 falls to 3") << 4 << 1 << 3;
    QTest::newRow("9 falls to 5") << 9 << 2 << 5;
    QTest::newRow("19 falls to 15") << 19 << 3 << 15;
    QTest::newRow("44 falls to 30") << 44 << 4 << 30;
    QTest::newRow("89 falls to 60") << 89 << 5 << 60;
    QTest::newRow("500 falls to 120") << 500 << 6 << 120;
}

void TstCSettingsDlg::autosaveChoices()
{
    QFETCH(int, minutes);
    QFETCH(int, index);
    QFETCH(int, stored);
    QCOMPARE(CSettingsDlg::autosaveIndexForMinutes(minutes), index);
    QCOMPARE(CSettingsDlg::autosaveMinutesForIndex(index), stored);
    // Both out-of-range indexes, -1 and 8, fall back to 5 minutes.
    QCOMPARE(CSettingsDlg::autosaveMinutesForIndex(-1), 5);
    QCOMPARE(CSettingsDlg::autosaveMinutesForIndex(8), 5);
}

void TstCSettingsDlg::backupChoices_data()
{
    // The list runs downwards: index 0 is 10 and index 6 is off. Example: 8 shows index 1 (7) and
    // 50 shows index 0 (10), but 4 and negative counts show index 2 (5).
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::newRow("off") << 0 << 6 << 0;
    QTest::newRow("1") << 1 << 5 << 1;
    QTest::newRow("2") << 2 << 4 << 2;
    QTest::newRow("3") << 3 << 3 << 3;
    QTest::newRow("4 shows 5") << 4 << 2 << 5;
    QTest::newRow("negative shows 5") << -1 << 2 << 5;
    QTest::newRow("8 shows 7") << 8 << 1 << 7;
    QTest::newRow("50 shows 10") << 50 << 0 << 10;
}

void TstCSettingsDlg::backupChoices()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, stored);
    QCOMPARE(CSettingsDlg::backupIndexForCount(count), index);
    QCOMPARE(CSettingsDlg::backupCountForIndex(index), stored);
    // Index 7, one past the last entry, stores 3.
    QCOMPARE(CSettingsDlg::backupCountForIndex(7), 3);
}

void TstCSettingsDlg::updateChoices_data()
{
    // An unknown interval such as 9 shows index 2, and index 2 stores 3, so saving rewrites it as
    // 3.
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::newRow("daily") << 1 << 0 << 1;
    QTest::newRow("weekly") << 2 << 1 << 2;
    QTest::newRow("never") << 0 << 3 << 0;
    QTest::newRow("other shows monthly") << 9 << 2 << 3;
}

void TstCSettingsDlg::updateChoices()
{
    QFETCH(int, interval);
    QFETCH(int, index);
    QFETCH(int, stored);
    QCOMPARE(CSettingsDlg::updateIndexForInterval(interval), index);
    QCOMPARE(CSettingsDlg::updateIntervalForIndex(index), stored);
}

void TstCSettingsDlg::folderNormalised_data()
{
    // Backslashes become forward slashes and a trailing slash is added once. An empty string, from
    // a cancelled browse, stays empty and never becomes "/".
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("backslashes") << "C:\\Backups\\kn"
                                 << "C:/Backups/kn/";
    QTest::newRow("already with slash") << "/home/u/b/"
                                        << "/home/u/b/";
    QTest::newRow("cancelled stays empty") << ""
                                           << "";
}

void TstCSettingsDlg::folderNormalised()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QCOMPARE(CSettingsDlg::normalizedFolder(chosen), shown);
}

// OK without changes writes the settings file; values between the choices
// come back as the choices the boxes show.
void TstCSettingsDlg::okRoundTripsThroughSettingsFile()
{
    {
        // The inner scope destroys this object before the reread, so the checks below see only
        // what the file holds.
        CAppSettings settings;
        settings.loadSettings();
        // Both 4s lie between the box choices, so the reread expects 3 minutes and 5 backups:
        // proof that OK wrote the file again.
        settings.autosaveMinutes = 4;
        settings.backupCount = 4;
        settings.updateCheckInterval = 2;
        settings.savePosition = true;
        settings.hideDatabasePath = true;
        // Never passes through the folder browser, so it comes back exactly as typed, spaces
        // included.
        settings.backupFolder = QStringLiteral("/tmp/typed as is/");
        settings.textScale = 1.5;
        settings.copyFilesChoice = 2;
        settings.language = QStringLiteral("English");
        settings.languageNames = QStringList { QStringLiteral("English") };
        QVERIFY(settings.saveSettings());

        // A null data file means no database is open, so no ask keys are involved.
        const int result = runDialog(&settings, nullptr, [](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_pAutoSaveBox->currentText(), QStringLiteral("3 min"));
            QCOMPARE(dlg->m_pBackupsBox->currentText(), QStringLiteral("5"));
            QCOMPARE(dlg->m_pScaleBox->currentText(), QStringLiteral("Large"));
            QCOMPARE(dlg->m_pCopyBox->currentText(), QStringLiteral("Shortcut"));
            QVERIFY(dlg->m_pGeometryCheck->isChecked());
            QTest::mouseClick(dlg->m_pOkButton, Qt::LeftButton);
        });
        QCOMPARE(result, 0);
    }
    // A new object loads only what OK wrote.
    CAppSettings reread;
    reread.loadSettings();
    QCOMPARE(reread.autosaveMinutes, 3);
    QCOMPARE(reread.backupCount, 5);
    QCOMPARE(reread.updateCheckInterval, 2);
    QVERIFY(reread.savePosition);
    QVERIFY(reread.hideDatabasePath);
    QCOMPARE(reread.backupFolder, QStringLiteral("/tmp/typed as is/"));
    QCOMPARE(reread.textScale, 1.5);
    QCOMPARE(int(reread.copyFilesChoice), 2);
    QCOMPARE(reread.language, QStringLiteral("English"));
}

void TstCSettingsDlg::unknownScaleShowsNormalAndStoresOne()
{
    CAppSettings settings;
    settings.loadSettings();
    // 1.25 is not one of the scale choices, so the box shows Normal and OK stores 1.0 into this
    // same object.
    settings.textScale = 1.25;
    settings.language = QStringLiteral("English");
    settings.languageNames = QStringList { QStringLiteral("English") };
    runDialog(&settings, nullptr, [](CSettingsDlg *dlg) {
        QCOMPARE(dlg->m_pScaleBox->currentText(), QStringLiteral("Normal"));
        dlg->m_pOkButton->click();
    });
    QCOMPARE(settings.textScale, 1.0);
}

void TstCSettingsDlg::languageRestartMessage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("message");
    QTest::addColumn<QString>("after");
    // With an empty stored language, English counts as unchanged; any other choice asks for a
    // restart. In every row the chosen language is stored, whether or not the notice appeared.
    QTest::newRow("same language: no message") << "Deutsch"
                                               << "Deutsch" << false << "Deutsch";
    QTest::newRow("another language") << "Deutsch"
                                      << "English" << true << "English";
    QTest::newRow("empty stored, English chosen") << ""
                                                  << "English" << false << "English";
    QTest::newRow("empty stored, other chosen") << ""
                                                << "Deutsch" << true << "Deutsch";
}

void TstCSettingsDlg::languageRestartMessage()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(bool, message);
    QFETCH(QString, after);
    CAppSettings settings;
    settings.loadSettings();
    settings.language = stored;
    // Both names must be listed, or setCurrentText could not select them (checked on the next
    // line).
    settings.languageNames = QStringList { QStringLiteral("English"), QStringLiteral("Deutsch") };
    bool seen = false;
    runDialog(&settings, nullptr, [&](CSettingsDlg *dlg) {
        dlg->m_pLanguageBox->setCurrentText(chosen);
        QCOMPARE(dlg->m_pLanguageBox->currentText(), chosen);
        // Must be set up before OnOk, because the notice runs its own modal loop inside OnOk.
        // Closing it lets OnOk return, and the cast ignores any other modal window.
        ModalTest::whenModal([&](QWidget *modal) {
            if (qobject_cast<CInfoDlgWin *>(modal)) {
                seen = true;
                modal->close();
            }
        });
        // Called directly instead of clicking OK, which exercises the same handler.
        dlg->OnOk();
    });
    QCOMPARE(seen, message);
    QCOMPARE(settings.language, after);
}

// An empty language list used to ask for a restart at every OK.
void TstCSettingsDlg::emptyLanguageListAsksNoRestart()
{
    CAppSettings settings;
    settings.loadSettings();
    settings.language = QStringLiteral("English");
    // With no names in the list the box has nothing to select, yet the stored English must survive
    // OK.
    settings.languageNames.clear();
    bool seen = false;
    runDialog(&settings, nullptr, [&](CSettingsDlg *dlg) {
        ModalTest::whenModal([&](QWidget *modal) {
            if (qobject_cast<CInfoDlgWin *>(modal)) {
                seen = true;
                modal->close();
            }
        });
        dlg->OnOk();
    });
    QVERIFY(!seen);
    QCOMPARE(settings.language, QStringLiteral("English"));
}

// The program ships its interface language: English, whose translation file
// leaves every text as written; choosing it again asks for no restart.
void TstCSettingsDlg::shippedLanguageListHasEnglish()
{
    CAppSettings settings;
    settings.loadSettings();
    // Fills languageNames and languageFiles from the shipped files. value(0) yields an empty path
    // on an empty list, so isFile fails instead of indexing out of range.
    settings.loadLangsList();
    QCOMPARE(settings.languageNames, QStringList { QStringLiteral("English") });
    QVERIFY(QFileInfo(settings.languageFiles.value(0)).isFile());
    // Loading the English file and translating "Open" to itself shows the file leaves texts
    // unchanged.
    StaticTranslate::setLang(settings.languageFiles.value(0));
    QCOMPARE(StaticTranslate::t(QStringLiteral("Open")), QStringLiteral("Open"));
    settings.language = QStringLiteral("English");
    bool seen = false;
    runDialog(&settings, nullptr, [&](CSettingsDlg *dlg) {
        QCOMPARE(dlg->m_pLanguageBox->currentText(), QStringLiteral("English"));
        ModalTest::whenModal([&](QWidget *modal) {
            if (qobject_cast<CInfoDlgWin *>(modal)) {
                seen = true;
                modal->close();
            }
        });
        dlg->OnOk();
    });
    QVERIFY(!seen);
}

// The ask keys live in the database file only: unless the change marks the
// database modified, a save never writes them and the choice is lost.
void TstCSettingsDlg::changedAskKeysMarkDatabaseModified()
{
    CAppSettings settings;
    settings.loadSettings();
    CStorageSettings storageSettings;
    // Keeps the storage's temporary files under the test home.
    storageSettings.tempFolder = m_home->filePath(QStringLiteral("tmp"));
    CStorage storage(nullptr, storageSettings);
    CDataFile data(&storage, &settings, false);
    // Cleared so that only the dialog's change can set the flag.
    data.modified = false;
    settings.language = QStringLiteral("English");
    settings.languageNames = QStringList { QStringLiteral("English") };

    runDialog(&settings, &data, [](CSettingsDlg *dlg) {
        QVERIFY(dlg->m_pAskItemsCheck->isChecked());
        QVERIFY(dlg->m_pAskImageCheck->isChecked());
        dlg->m_pAskItemsCheck->setChecked(false);
        dlg->m_pOkButton->click();
    });
    // An unticked ask key is stored as "skip_ask"; a ticked one stays absent, so value returns an
    // empty string.
    QCOMPARE(data.doc.props.value(QStringLiteral("askDeleteItemDB")), QStringLiteral("skip_ask"));
    QCOMPARE(data.doc.props.value(QStringLiteral("askDeleteImage")), QString());
    QVERIFY(data.modified);

    // OK with the same ticks leaves the flag as it was.
    data.modified = false;
    // The box reads "skip_ask" back as unticked. OK with nothing changed must not set modified, so
    // the flag follows real changes only.
    runDialog(&settings, &data, [](CSettingsDlg *dlg) {
        QVERIFY(!dlg->m_pAskItemsCheck->isChecked());
        dlg->m_pOkButton->click();
    });
    QVERIFY(!data.modified);
}

void TstCSettingsDlg::cancelChangesNothing()
{
    CAppSettings settings;
    settings.loadSettings();
    settings.autosaveMinutes = 15;
    settings.language = QStringLiteral("English");
    settings.languageNames = QStringList { QStringLiteral("English") };
    CStorageSettings storageSettings;
    storageSettings.tempFolder = m_home->filePath(QStringLiteral("tmp"));
    CStorage storage(nullptr, storageSettings);
    CDataFile data(&storage, &settings, false);
    data.modified = false;
    const int result = runDialog(&settings, &data, [](CSettingsDlg *dlg) {
        // Both changes must be discarded by Cancel: the minutes stay 15, the image key stays
        // absent and the database stays unmodified.
        dlg->m_pAutoSaveBox->setCurrentIndex(0);
        dlg->m_pAskImageCheck->setChecked(false);
        dlg->m_pCancelButton->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(settings.autosaveMinutes, 15);
    QVERIFY(data.doc.props.value(QStringLiteral("askDeleteImage")).isEmpty());
    QVERIFY(!data.modified);

    // Closing the window leaves the result at 1 too.
    QCOMPARE(runDialog(&settings, &data, [](CSettingsDlg *dlg) { dlg->window()->close(); }), 1);
}

void TstCSettingsDlg::geometryAndButtons()
{
    CAppSettings settings;
    settings.loadSettings();
    CSettingsDlgWin window(&settings, nullptr, nullptr);
    CSettingsDlg *dlg = window.content();
    // The layout uses fixed pixel positions: both buttons sit at y 530 in a 560-high window, with
    // Cancel to the left of OK.
    QCOMPARE(window.size(), QSize(333, 560));
    QCOMPARE(window.windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(dlg->m_pOkButton->pos(), QPoint(176, 530));
    QCOMPARE(dlg->m_pCancelButton->pos(), QPoint(76, 530));
    QCOMPARE(dlg->m_pBrowseButton->geometry(), QRect(276, 128, 40, 20));
    QCOMPARE(dlg->m_pScaleBox->geometry(), QRect(16, 345, 300, 22));
    // Eight autosave entries, matching indexes 0 to 7 in the table above.
    QCOMPARE(dlg->m_pAutoSaveBox->count(), 8);
    QCOMPARE(dlg->m_pBackupsBox->itemText(6), QStringLiteral("Backup OFF"));
    // Index 1 carries 1.5 as item data, which is why selecting index 1 later stores 1.5.
    QCOMPARE(dlg->m_pScaleBox->itemData(1).toDouble(), 1.5);
    // The window must not be placed above or left of the screen origin.
    QVERIFY(window.pos().x() >= 0 && window.pos().y() >= 0);
    // Before any button is pressed the result is already 1, so closing counts as Cancel.
    QCOMPARE(dlg->getResult(), 1);
}

// After OK the workspace takes the new text scale at once: its sheet's font
// size follows, and autosave runs again.
void TstCSettingsDlg::preferencesCommandRestylesAfterOk()
{
    CVirerezuz ws;
    ws.settings()->textScale = 1.0;
    ws.settings()->language = QStringLiteral("English");
    ws.settings()->languageNames = QStringList { QStringLiteral("English") };
    // The marker comment lets the test check that OK replaces the font-size placeholder in the
    // workspace sheet.
    ws.setStyleSheet(QStringLiteral("QWidget { /*FONT_SCALE_12PX*/ }"));
    int rebuilds = 0;
    // Counts calls to the entry-dialog rebuild hook; OK must trigger exactly one.
    ws.setEntryDialogRebuild([&rebuilds]() { ++rebuilds; });
    // OnPreferences opens the window modally, so the answer is registered first. Any modal window
    // without a CSettingsDlg child is closed so the test cannot hang.
    ModalTest::whenModal([](QWidget *modal) {
        auto *dlg = modal->findChild<CSettingsDlg *>();
        if (!dlg) {
            modal->close();
            return;
        }
        dlg->m_pScaleBox->setCurrentIndex(1);
        dlg->m_pOkButton->click();
    });
    ws.OnPreferences();
    QCOMPARE(ws.settings()->textScale, 1.5);
    QCOMPARE(rebuilds, 1);
    // The autosave timer must be running after OK.
    QVERIFY(ws.autosaveTimer()->isActive());
    QVERIFY(!ws.styleSheet().contains(QStringLiteral("/*FONT_SCALE_12PX*/")));
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstCSettingsDlg)
#include "tst_csettingsdlg.moc"
