/*
 * Tests the new-collection wizard (CNewFileDlg inside CNewFileDlgWin) on a temporary folder. Its
 * message boxes go to ScriptedTemplatePrompts, so each error becomes a log entry instead of a
 * modal box. Each test builds a fresh window with makeWizard in mode 0, 1 (template bytes handed
 * in) or 2. It then fills the folder, file-name and collection edits and drives initDBName,
 * validateDB or the Create and Cancel buttons. Results are read from result, newDbPath, the prompt
 * log and saved snapshots of the open database. init opens the database and resets the prompts
 * before each test, and cleanup destroys the window before closing the database.
 */
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "cinterfacescriptdb.h"
#include "cnewfiledlg.h"
#include "cnewfiledlgwin.h"
#include "opendatabase.h"
#include "scriptedtemplateprompts.h"
#include "templatefixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using C = CDataFile;

// The new-collection wizard with its boxes scripted, on a temporary folder.
class TestCNewFileDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nameProposal();
    void checks_data();
    void checks();
    void typedNames_data();
    void typedNames();
    void callerDataFileUntouchedUnlessCreated_data();
    void callerDataFileUntouchedUnlessCreated();
    void createUnderAScriptRunIsRefused();
    void templateMode();
    void unreadableTemplateIsRefused();
    void restoreMode();
    void keysDoNotEndIt();

private:
    // Replaces any earlier window, so each call starts from a fresh wizard bound to the current
    // db. The prompts are attached straight after construction so that later boxes land in the
    // log. The tests pass bytes only in mode 1.
    void makeWizard(int mode, QByteArray *bytes = nullptr)
    {
        window = std::make_unique<CNewFileDlgWin>(db.get(), settings.get(), nullptr, mode, bytes);
        wiz()->setPrompts(&prompts);
    }
    // Valid only after makeWizard; it points into the window that cleanup destroys.
    CNewFileDlg *wiz() const { return window->m_pContent; }
    // The trailing slash matters: the tests build paths as folder() + name, and expect folder-edit
    // values that end in '/'.
    QString folder() const { return home->path() + QStringLiteral("/x/"); }
    // A saved database with items; its bytes as the file holds them.
    QByteArray fixtureBytes()
    {
        // Gives the open database content before it is saved; the saved bytes are what mode 1
        // receives as a template.
        TemplateFixtures::fillTagsDatabase(*db, { "a", "b" }, { { 0 }, { 1 } });
        db->doc.docName = QStringLiteral("Open one");
        const QString path = home->filePath("open/open.skn");
        QDir().mkpath(home->filePath("open"));
        // An empty result means the save failed; callers check for this with isEmpty.
        if (!db->saveToFile(path))
            return QByteArray();
        return TestSupport::readFile(path);
    }
    // Takes a snapshot of the open database as it would be written now. It needs the "open" folder
    // to exist, which fixtureBytes or the test itself creates. The file is deleted afterwards so
    // it does not linger between snapshots.
    QByteArray savedBytes()
    {
        const QString path = home->filePath("open/again.skn");
        if (!db->saveToFile(path))
            return QByteArray("save failed");
        QByteArray bytes = TestSupport::readFile(path);
        QFile::remove(path);
        return bytes;
    }

    std::unique_ptr<CNewFileDlgWin> window;
    ScriptedTemplatePrompts prompts;
};

void TestCNewFileDlg::init()
{
    // Each test starts on a newly opened database, an empty prompt log with no queued answers, and
    // an existing, empty folder().
    QVERIFY(open());
    prompts = ScriptedTemplatePrompts();
    QVERIFY(QDir().mkpath(folder()));
}

void TestCNewFileDlg::cleanup()
{
    // The window goes first because the wizard was built with db.get(), which close() gives up.
    window.reset();
    close();
}

void TestCNewFileDlg::nameProposal()
{
    // With a mode 0 wizard and an empty file-name edit, initDBName proposes the bare base name
    // when nothing is in the folder.
    makeWizard(0);
    wiz()->folderEdit->setText(folder());
    wiz()->fileNameEdit->clear();
    wiz()->initDBName();
    QCOMPARE(wiz()->fileNameEdit->text(), QStringLiteral("mystampcollection"));
    // The file mystampcollection.skn takes the bare name, and the folder mystampcollection1 takes
    // number 1. The next proposal is therefore mystampcollection2.
    QVERIFY(TestSupport::writeFile(folder() + "mystampcollection.skn", "x"));
    QVERIFY(QDir().mkpath(folder() + "mystampcollection1"));
    wiz()->fileNameEdit->clear();
    wiz()->initDBName();
    QCOMPARE(wiz()->fileNameEdit->text(), QStringLiteral("mystampcollection2"));
    // A name already there is kept.
    wiz()->initDBName();
    QCOMPARE(wiz()->fileNameEdit->text(), QStringLiteral("mystampcollection2"));

    // In mode 2, a name already in the edit is still renumbered when it is taken:
    // mystampcollection becomes mystampcollection2.
    makeWizard(2);
    wiz()->folderEdit->setText(folder());
    wiz()->fileNameEdit->setText("mystampcollection");
    wiz()->initDBName();
    QCOMPARE(wiz()->fileNameEdit->text(), QStringLiteral("mystampcollection2"));
}

void TestCNewFileDlg::checks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("collection");
    // An empty message means validateDB must accept the row. "!blocker" is handled specially in
    // checks.
    QTest::addColumn<QString>("existing"); // made before the check, "dir/" for a folder
    QTest::addColumn<QString>("message");
    // The text contains \r\n because it must match the prompt log exactly.
    const QString exists = "Files or folders for new collection already exists!\r\nUse another "
                           "file name!";
    QTest::newRow("plain") << 0 << "a"
                           << "Coll"
                           << ""
                           << "";
    QTest::newRow("plain, mode 1") << 1 << "a"
                                   << "Coll"
                                   << ""
                                   << "";
    QTest::newRow("plain, mode 2") << 2 << "a"
                                   << "Coll"
                                   << ""
                                   << "";
    QTest::newRow("space") << 0 << "my coins"
                           << "Coll"
                           << ""
                           << "Wrong database file name!";
    QTest::newRow("dot") << 0 << "my.coins"
                         << "Coll"
                         << ""
                         << "Wrong database file name!";
    QTest::newRow("hyphen") << 0 << "my-coins"
                            << "Coll"
                            << ""
                            << "Wrong database file name!";
    // Non-ASCII letters and an underscore are accepted; space, dot, hyphen and an empty name are
    // not.
    QTest::newRow("umlaut and underscore") << 0 << "Münzen_2"
                                           << "Coll"
                                           << ""
                                           << "";
    QTest::newRow("empty name") << 0 << ""
                                << "Coll"
                                << ""
                                << "Wrong database file name!";
    QTest::newRow("spaces as collection") << 0 << "a"
                                          << "   "
                                          << ""
                                          << "Wrong collection name!";
    // The collection would live at a.skn/a.skn. A file or folder a.skn, or anything inside that
    // folder, counts as taken.
    QTest::newRow("file a.skn there") << 0 << "a"
                                      << "Coll"
                                      << "a.skn" << exists;
    QTest::newRow("folder a.skn there") << 0 << "a"
                                        << "Coll"
                                        << "a.skn/" << exists;
    QTest::newRow("a.skn/a.skn there") << 0 << "a"
                                       << "Coll"
                                       << "a.skn/a.skn" << exists;
    QTest::newRow("a.skn/a there") << 0 << "a"
                                   << "Coll"
                                   << "a.skn/a/" << exists;
    QTest::newRow("folder through a file")
        << 0 << "a"
        << "Coll"
        << "!blocker"
        << "Bad DB name or destination folder is write-protected!\r\nUse another file name!";
}

void TestCNewFileDlg::checks()
{
    QFETCH(int, mode);
    QFETCH(QString, fileName);
    QFETCH(QString, collection);
    QFETCH(QString, existing);
    QFETCH(QString, message);
    // Mode 1 needs real template bytes so that the template loads and only the name checks decide
    // the outcome.
    QByteArray bytes = mode == 1 ? fixtureBytes() : QByteArray();
    makeWizard(mode, mode == 1 ? &bytes : nullptr);
    QString dest = folder();
    if (existing == "!blocker") {
        // A folder path that runs through a regular file cannot be written,
        // even by root.
        QVERIFY(TestSupport::writeFile(folder() + "blocker", "x"));
        dest = folder() + "blocker/";
    } else if (existing.endsWith('/')) {
        QVERIFY(QDir().mkpath(folder() + existing));
    } else if (!existing.isEmpty()) {
        QVERIFY(TestSupport::writeFile(folder() + existing, "x"));
    }
    // The snapshot taken before validation lets the test check that validateDB leaves no file or
    // folder behind, whether it accepts or refuses.
    const QStringList before = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    wiz()->folderEdit->setText(dest);
    wiz()->fileNameEdit->setText(fileName);
    wiz()->collectionNameEdit->setText(collection);
    // validateDB returns true exactly when the row expects no message.
    QCOMPARE(wiz()->validateDB(), message.isEmpty());
    // No check leaves anything behind.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (!message.isEmpty()) {
        QCOMPARE(prompts.log, QStringList({ "info:Error/" + message }));
        // On refusal, newDbPath stays empty and the folder edit keeps what was typed.
        QVERIFY(wiz()->newDbPath.isEmpty());
        QCOMPARE(wiz()->folderEdit->text(), dest);
        return;
    }
    QVERIFY(prompts.log.isEmpty());
    // Example: dest ".../x/" and name "a" give newDbPath ".../x/a.skn/a.skn".
    QCOMPARE(wiz()->newDbPath, dest + fileName + ".skn/" + fileName + ".skn");
    // In modes 0 and 1 the folder edit is rewritten to the collection's own folder, dest +
    // "a.skn/". Mode 2 leaves it as typed.
    QCOMPARE(wiz()->folderEdit->text(), mode == 2 ? dest : dest + fileName + ".skn/");
}

void TestCNewFileDlg::typedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // "cafe" followed by a combining acute accent, so the name ends in a mark that belongs to a
    // letter.
    const QString decomposedCafe = QStringLiteral("cafe") + QChar(0x0301);
    QTest::newRow("decomposed accent") << decomposedCafe << true;
    // Hindi: the vowel sign and the virama are marks.
    QTest::newRow("hindi") << QStringLiteral("संग्रह") << true;
    // Thai: the vowel sign above is a mark.
    QTest::newRow("thai") << QStringLiteral("สะสม_แสตมป์") << true;
    QTest::newRow("latin letters, digits and underscore") << QStringLiteral("Coins_1999") << true;
    QTest::newRow("space") << QStringLiteral("a b") << false;
    QTest::newRow("dot") << QStringLiteral("a.b") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    // A mark attached to a space does not make the space acceptable.
    QTest::newRow("mark after a space") << QStringLiteral("a ") + QChar(0x0301) << false;
}

// The name is typed into the wizard and Create pressed, as a collector does.
void TestCNewFileDlg::typedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    makeWizard(0);
    // The window is shown and exposed so that the key events and the mouse click reach the real
    // widgets.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    wiz()->folderEdit->setText(folder());
    wiz()->collectionNameEdit->setText(QStringLiteral("Mine"));
    // The proposed name is removed with a select-all and Delete, as a keyboard user would do it.
    wiz()->fileNameEdit->selectAll();
    QTest::keyClick(wiz()->fileNameEdit, Qt::Key_Delete);
    // Typed one character at a time, as a keyboard of the script sends
    // them: most have no key code of their own.
    for (const QChar c : name)
        QTest::sendKeyEvent(QTest::Click, wiz()->fileNameEdit, Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    // Confirms that every character arrived before Create is pressed.
    QCOMPARE(wiz()->fileNameEdit->text(), name);
    QTest::mouseClick(wiz()->createButton, Qt::LeftButton);
    if (!accepted) {
        QCOMPARE(prompts.log, QStringList({ "info:Error/Wrong database file name!" }));
        // A refused name keeps the wizard open with result -1.
        QCOMPARE(wiz()->result, -1);
        QVERIFY(window->isVisible());
        return;
    }
    QCOMPARE(prompts.log, QStringList());
    // An accepted name closes the wizard with result 0 and raises no box.
    QCOMPARE(wiz()->result, 0);
    QVERIFY(!window->isVisible());
    QCOMPARE(wiz()->newDbPath, folder() + name + ".skn/" + name + ".skn");
}

void TestCNewFileDlg::callerDataFileUntouchedUnlessCreated_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ending");
    // Modes 0 and 2, each with four endings, give eight rows.
    for (int mode : { 0, 2 }) {
        const QByteArray m = QByteArray::number(mode);
        QTest::newRow(QByteArray("refused, mode " + m).constData()) << mode << "refused";
        QTest::newRow(QByteArray("cancel, mode " + m).constData()) << mode << "cancel";
        QTest::newRow(QByteArray("closed, mode " + m).constData()) << mode << "closed";
        QTest::newRow(QByteArray("created, mode " + m).constData()) << mode << "created";
    }
}

void TestCNewFileDlg::callerDataFileUntouchedUnlessCreated()
{
    QFETCH(int, mode);
    QFETCH(QString, ending);
    // Called for its side effects: it fills and saves db and creates the "open" folder that
    // savedBytes writes into.
    QVERIFY(!fixtureBytes().isEmpty());
    const QByteArray before = savedBytes();
    makeWizard(mode);
    window->show();
    wiz()->folderEdit->setText(folder());
    // "bad name" contains a space, so Create is refused.
    wiz()->fileNameEdit->setText(ending == "refused" ? "bad name" : "fine");
    wiz()->collectionNameEdit->setText("Mine");
    if (ending == "cancel")
        QTest::mouseClick(wiz()->cancelButton, Qt::LeftButton);
    else if (ending == "closed")
        window->close();
    else
        QTest::mouseClick(wiz()->createButton, Qt::LeftButton);
    // Refused, cancelled and closed wizards give result -1 and leave the caller's database
    // byte-for-byte unchanged.
    if (ending != "created") {
        QCOMPARE(wiz()->result, -1);
        QCOMPARE(savedBytes(), before);
        return;
    }
    QCOMPARE(wiz()->result, 0);
    QVERIFY(!window->isVisible());
    // Only a completed Create replaces the caller's data with a new, empty collection. It is named
    // from the collection edit and has 28 header fields, no records and 2 forms.
    QCOMPARE(db->doc.docName, QStringLiteral("Mine"));
    QCOMPARE(db->doc.docHeader.size(), 28);
    QCOMPARE(db->doc.lines.size(), 0);
    QCOMPARE(db->doc.forms.size(), 2);
}

// Create pressed by an event that a statistics script's wait serves would
// empty the open database under the script: the build is refused and said,
// the wizard ends without a new collection (nothing may be saved as one),
// and the script's result is of the open database alone.
void TestCNewFileDlg::createUnderAScriptRunIsRefused()
{
    // Two number columns, n and m.
    for (const QString &id : { QStringLiteral("n"), QStringLiteral("m") }) {
        C::sdtype def;
        def.type = C::TypeNumber;
        def.id = id;
        db->doc.docHeader.append(def);
    }
    // Twelve records with n = j and m = 10*j, so the n column sums to 66 and the m column to 660.
    for (int j = 0; j < 12; ++j) {
        auto *record = new C::slinedata;
        db->construcDataLine(record);
        record->setDoubleValue(0, j, QStringLiteral("n"));
        record->setDoubleValue(1, 10 * j, QStringLiteral("m"));
        QVERIFY(db->doc.lines.append(record));
    }
    // savedBytes writes into this folder.
    QVERIFY(QDir().mkpath(home->filePath("open")));
    const QByteArray before = savedBytes();
    makeWizard(0);
    window->show();
    wiz()->folderEdit->setText(folder());
    wiz()->fileNameEdit->setText("fine");
    wiz()->collectionNameEdit->setText("Mine");
    CInterfaceScriptDB script(db.get());
    int tried = 0;
    // Create is clicked 300 ms in, while the script is still running. That is inside its 800 ms
    // wait between reading n and reading m.
    QTimer::singleShot(300, [&] {
        ++tried;
        QTest::mouseClick(wiz()->createButton, Qt::LeftButton);
    });
    // Reads the column n, runs on, then reads the column m.
    bool error = true;
    const double value = script.runScript(
        QStringLiteral("var s = 0, i;"
                       "for (i = 0; i < db_total; ++i) s += DB.getItemNumber('n', i);"
                       "var t = Date.now(); while (Date.now() - t < 800) {}"
                       "for (i = 0; i < db_total; ++i) s += DB.getItemNumber('m', i);"
                       "DB.outRes(s + 1000 * db_total);"),
        error);
    // The click happened exactly once, during runScript.
    QCOMPARE(tried, 1);
    QVERIFY(!error);
    // 66 + 660 + 1000*12 = 12726: both reads saw all 12 records of the open database.
    QCOMPARE(value, 66.0 + 660 + 12000);
    // The refused build closes the wizard with result -1 and one error box.
    QCOMPARE(wiz()->result, -1);
    QVERIFY(!window->isVisible());
    QCOMPARE(prompts.log.size(), 1);
    QVERIFY2(prompts.log.first().startsWith("info:Error/A new collection cannot be made while"),
             qPrintable(prompts.log.first()));
    // The open database's bytes are the same as before the script.
    QCOMPARE(savedBytes(), before);
}

void TestCNewFileDlg::templateMode()
{
    TemplateFixtures::fillTagsDatabase(*db, { "a" }, {});
    // A 96x96 icon filled with green, so its centre pixel identifies it after the round trip.
    db->doc.icon = QImage(96, 96, QImage::Format_ARGB32);
    db->doc.icon.fill(Qt::green);
    db->doc.previewImages = 3;
    const QString path = home->filePath("tpl/tpl.skn");
    QDir().mkpath(home->filePath("tpl"));
    QVERIFY(db->saveToFile(path));
    QByteArray bytes = TestSupport::readFile(path);
    // After the swap, the wizard's database is a fresh one, and everything it shows about the
    // template comes only from the bytes.
    std::unique_ptr<CDataFile> other = newDatabase();
    db.swap(other); // the wizard's data file is a fresh one
    makeWizard(1, &bytes);
    // Only the template's icon is listed, and it is selected.
    QCOMPARE(wiz()->iconList->count(), 1);
    QCOMPARE(wiz()->iconList->currentRow(), 0);
    const QImage shown = wiz()->iconList->item(0)->icon().pixmap(96, 96).toImage();
    QCOMPARE(QColor(shown.pixel(48, 48)), QColor(Qt::green));
    // A previewImages value of 3 in the template shows up as index 2 of the combo.
    QCOMPARE(wiz()->previewImagesCombo->currentIndex(), 2);
    QCOMPARE(wiz()->previewQualityCombo->currentIndex(), 1);
    QVERIFY(wiz()->showAllButton->isVisibleTo(window.get()));
    // Show All adds the stock entries: the template icon stays untitled at row 0, and rows 1 to 7
    // are "Custom 2" to "Custom 8". The button is then disabled.
    QTest::mouseClick(wiz()->showAllButton, Qt::LeftButton);
    QVERIFY(!wiz()->showAllButton->isEnabled());
    QCOMPARE(wiz()->iconList->count(), 8);
    QCOMPARE(wiz()->iconList->item(0)->text(), QString());
    QCOMPARE(wiz()->iconList->item(1)->text(), QStringLiteral("Custom 2"));
    QCOMPARE(wiz()->iconList->item(7)->text(), QStringLiteral("Custom 8"));
    QVERIFY(prompts.log.isEmpty());

    // Only the header is read for the icon and the preview count: the same
    // template with its end cut off shows the same (its records are read
    // when the new database is opened).
    QByteArray cut = bytes.left(bytes.size() - 16);
    CDataFile whole(nullptr, nullptr, false);
    QDataStream in(cut);
    // A full load of the cut bytes returns nonzero. The wizard below still takes the icon and the
    // preview count from them.
    QVERIFY(whole.load(in, QString(), QString(), nullptr) != 0);
    makeWizard(1, &cut);
    QVERIFY(wiz()->templateLoads());
    QCOMPARE(wiz()->iconList->count(), 1);
    QCOMPARE(QColor(wiz()->iconList->item(0)->icon().pixmap(96, 96).toImage().pixel(48, 48)),
             QColor(Qt::green));
    QCOMPARE(wiz()->previewImagesCombo->currentIndex(), 2);
}

void TestCNewFileDlg::unreadableTemplateIsRefused()
{
    // Bytes that do not load as a template.
    QByteArray bytes("VarozoKestrovanimbelFile->garbage");
    makeWizard(1, &bytes);
    QVERIFY(!wiz()->templateLoads());
    QCOMPARE(wiz()->iconList->count(), 0);
    wiz()->folderEdit->setText(folder());
    wiz()->collectionNameEdit->setText("Mine");
    // Each Create press reports the unreadable template again, so two presses give two identical
    // log entries.
    QTest::mouseClick(wiz()->createButton, Qt::LeftButton);
    QTest::mouseClick(wiz()->createButton, Qt::LeftButton);
    QCOMPARE(prompts.log,
             QStringList({ "info:Error/The template cannot be read!",
                           "info:Error/The template cannot be read!" }));
    QCOMPARE(wiz()->result, -1);
    QVERIFY(wiz()->newDbPath.isEmpty());
    // The wizard's database header stays empty: nothing was built from the bad template.
    QVERIFY(db->doc.docHeader.isEmpty());
}

void TestCNewFileDlg::restoreMode()
{
    // Mode 2 uses a compact 800x150 layout with the buttons at y = 120, and the icon and preview
    // widgets hidden.
    makeWizard(2);
    wiz()->collectionNameEdit->setText("Remote");
    wiz()->collectionNameEdit->setEnabled(false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->size(), QSize(800, 150));
    QCOMPARE(wiz()->createButton->y(), 120);
    QCOMPARE(wiz()->cancelButton->y(), 120);
    QVERIFY(!wiz()->iconList->isVisible());
    QVERIFY(!wiz()->customIconButton->isVisible());
    QVERIFY(!wiz()->previewImagesCombo->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("New Collection"));
}

void TestCNewFileDlg::keysDoNotEndIt()
{
    makeWizard(0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Mode 0 opens at 800x580 with seven stock icons, the first titled "Varozo 1".
    QCOMPARE(window->size(), QSize(800, 580));
    QCOMPARE(wiz()->iconList->count(), 7);
    QCOMPARE(wiz()->iconList->item(0)->text(), QStringLiteral("Varozo 1"));
    // Neither Escape, Return nor Enter closes the wizard; result stays -1.
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(window.get(), Qt::Key(key));
        QVERIFY(window->isVisible());
    }
    QCOMPARE(wiz()->result, -1);
}

QTEST_MAIN(TestCNewFileDlg)
#include "tst_cnewfiledlg.moc"
