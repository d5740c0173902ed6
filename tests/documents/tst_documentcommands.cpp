/*
 * Tests DocumentCommands in two groups. The first covers pure helpers: tag filters, geometry text,
 * row height, handed-over paths, new ids and copy targets. The second covers loading, saving, Save
 * As, Save Template, localization, password change and backup on real files under m_home. init()
 * builds fresh settings, storage, database and commands for each test and installs a file-step
 * hook that appends to m_steps, so saveCount() can count completed file replacements.
 * openDatabase() writes a database with the given items and loads it through the commands.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfolderpaths.h"
#include "dbmanagerfixtures.h"
#include "diskdatabase.h"
#include "documentcommands.h"
#include "scriptedprompts.h"
#include "statictranslate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {
// A column of the current test row, usable inside expressions.
template<typename T> T fetch(const char *column)
{
    // qData returns the current row's value as an untyped pointer, so T must be the exact type
    // given to addColumn, e.g. fetch<bool>("applied") for a bool column.
    return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}
} // namespace

class TestDocumentCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Pure rules.
    void tagChoice_data();
    void tagChoice();
    void geometry_data();
    void geometry();
    void rowHeight_data();
    void rowHeight();
    void handedOverPath_data();
    void handedOverPath();
    void newDatabaseIdsAreHexAndDistinct();
    void copyTargetPath_data();
    void copyTargetPath();

    // Loading.
    void loadSetsNameAndClearsModified();
    void databaseWhoseFormulaCrashesTheHelperOpens();
    void openAskedWhileFormulasRunIsRefusedAndSaid();
    void refusedFileKeepsPreviousDocument_data();
    void refusedFileKeepsPreviousDocument();
    void refusedFileWithNothingOpenLeavesNoName();
    void protectedFileAsksPassword_data();
    void protectedFileAsksPassword();

    // Saving.
    void saveKeepsPreviousVersionAndStoresViewState();
    void failedSaveKeepsFileAndModifiedFlag_data();
    void failedSaveKeepsFileAndModifiedFlag();
    void autosaveWritesOnlyModifiedDatabasesWithItems_data();
    void autosaveWritesOnlyModifiedDatabasesWithItems();

    // Save As and Save Template.
    void saveAsCopiesImagesAndOpensCopy();
    void saveAsOntoCurrentFileKeepsImages();
    void saveTemplateRestoresIdentity_data();
    void saveTemplateRestoresIdentity();

    // Localization.
    void localizeOffered_data();
    void localizeOffered();
    void localizeTranslatesTitlesAndCategoryTexts();

    // Password and backup.
    void changePassword_data();
    void changePassword();
    void manualBackupWritesIntoFolder();

private:
    QString path(const QString &relative) const { return m_home.filePath(relative); }
    // Opens a database of items at file: written, then loaded through the
    // commands as a user would open it.
    void openDatabase(const QString &file, const QStringList &items);
    // Each completed file replacement reports the step "replaced", so this counts the saves that
    // actually wrote.
    int saveCount() const { return m_steps.count(QStringLiteral("replaced")); }

    TestSupport::KnHome m_home;
    ScriptedPrompts m_prompts;
    CAppSettings *m_settings = nullptr;
    CStorageSettings m_storageSettings;
    CStorage *m_storage = nullptr;
    CDataFile *m_db = nullptr;
    std::unique_ptr<DocumentCommands> m_commands;
    // Step names reported by the CDataFile file-step hook, in order.
    QStringList m_steps;
};

void TestDocumentCommands::init()
{
    // m_home is shared by all tests, so the db folder left by an earlier test is removed first.
    QDir(path(QStringLiteral("db"))).removeRecursively();
    m_prompts = ScriptedPrompts();
    m_settings = new CAppSettings(this);
    m_settings->getLocalDataPath();
    m_settings->setPrompts(&m_prompts);
    m_storage = new CStorage(this, m_storageSettings);
    m_db = new CDataFile(m_storage, m_settings, false);
    m_commands
        = std::make_unique<DocumentCommands>(m_db, m_settings, m_storage, &m_storageSettings);
    m_steps.clear();
    // The hook is static and captures this, so cleanup() must clear it.
    CDataFile::setFileStepHook([this](const QString &step) { m_steps.append(step); });
}

void TestDocumentCommands::cleanup()
{
    // Cleared first because the static hook captures this. The commands object then goes before
    // the database, storage and settings it was built on.
    CDataFile::setFileStepHook({});
    m_commands.reset();
    delete m_db;
    delete m_storage;
    delete m_settings;
}

void TestDocumentCommands::openDatabase(const QString &file, const QStringList &items)
{
    CDataFile source(nullptr, nullptr, false);
    // Id and name come from the file's base name, e.g. id-Coins and Coins for db/Coins.skn.
    source.doc.cfuid = QStringLiteral("id-") + QFileInfo(file).baseName();
    source.doc.docName = QFileInfo(file).baseName();
    DiskDatabase::addHeader(source);
    for (const QString &item : items)
        DiskDatabase::addItem(source, item);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY(source.saveToFile(file, false, true));
    QCOMPARE(m_commands->loadDocument(file, nullptr), DocumentCommands::LoadResult::Loaded);
    // Steps from the load are dropped, so saveCount() sees only what the test does next.
    m_steps.clear();
}

// ---- Pure rules ----------------------------------------------------------------

void TestDocumentCommands::tagChoice_data()
{
    // Entries are separated by "#", one per header field, each an on flag, "[|]", then values
    // separated by "[,]". applied is the return value; first and firstOn are field 0's tags and
    // switch afterwards, and second is field 1's tags.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<bool>("firstOn");
    QTest::addColumn<QStringList>("second");

    // Three entries for three fields: field 0 is on with Coins and Notes, and field 1 is off with
    // no tags. The x in the third entry belongs to field 2, which is not checked.
    QTest::newRow("two values") << "true[|]Coins[,]Notes#false[|]#true[|]x" << true
                                << QStringList { "Coins", "Notes" } << true << QStringList();
    QTest::newRow("one value whole") << "true[|]A#true[|]B#false[|]" << true << QStringList { "A" }
                                     << true << QStringList { "B" };
    QTest::newRow("empty pieces dropped") << "true[|][,]A[,]#false[|]#false[|]" << true
                                          << QStringList { "A" } << true << QStringList();
    // junk has no "[|]", so field 0 keeps old and its switch stays off, while the other entries
    // still apply.
    QTest::newRow("entry without separator keeps field")
        << "junk#true[|]B#false[|]" << true << QStringList { "old" } << false
        << QStringList { "B" };
    // The entry count must equal the three fields exactly; otherwise nothing changes and false is
    // returned.
    QTest::newRow("one entry fewer ignored")
        << "true[|]A#true[|]B" << false << QStringList { "old" } << false << QStringList();
    QTest::newRow("one entry more ignored") << "true[|]A#true[|]B#x[|]#y[|]" << false
                                            << QStringList { "old" } << false << QStringList();
    // The Tags command writes "%", "#", "[|]" and "[,]" inside a value
    // percent-encoded: "Lot #5" used to come back as "Lot %235" and the
    // filter then hid the items it should show.
    QTest::newRow("encoded values decoded")
        << "true[|]Lot %235[,]100%25#true[|]a%5B|]b[,]x%5B,]y#false[|]" << true
        << QStringList { "Lot #5", "100%" } << true << QStringList { "a[|]b", "x[,]y" };
    // A "%" not followed by two hex digits, as in "50% off" and "%zz", is kept as written.
    QTest::newRow("stray percent kept") << "true[|]50% off[,]%zz#false[|]#false[|]" << true
                                        << QStringList { "50% off", "%zz" } << true
                                        << QStringList();
}

void TestDocumentCommands::tagChoice()
{
    QFETCH(QString, text);
    // Three fields; field 0 starts with old so that rows which ignore the text can be told apart.
    QVector<CDataFile::sdtype> header(3);
    header[0].tagsSelected = QStringList { QStringLiteral("old") };
    QCOMPARE(DocumentCommands::applyTagChoice(header, text), fetch<bool>("applied"));
    QCOMPARE(header.at(0).tagsSelected, fetch<QStringList>("first"));
    QCOMPARE(header.at(0).tagsOn, fetch<bool>("firstOn"));
    QCOMPARE(header.at(1).tagsSelected, fetch<QStringList>("second"));
    if (fetch<bool>("applied")) {
        // What was applied is written back the same way.
        QVector<CDataFile::sdtype> again(3);
        // Parsing tagChoiceText's output must give the same lists again, encoded values included.
        QVERIFY(DocumentCommands::applyTagChoice(again, DocumentCommands::tagChoiceText(header)));
        QCOMPARE(again.at(0).tagsSelected, header.at(0).tagsSelected);
        QCOMPARE(again.at(1).tagsSelected, header.at(1).tagsSelected);
    }
}

void TestDocumentCommands::geometry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QList<int>>("outer");
    QTest::addColumn<QList<int>>("inner");
    // A text that does not parse must leave both lists at these values.
    const QList<int> untouched { -1, -1 };
    // Exactly four numbers: the first two go to outer and the last two to inner. Three, five or
    // none are refused.
    QTest::newRow("four") << "200#800#500#300" << true << QList<int> { 200, 800 }
                          << QList<int> { 500, 300 };
    QTest::newRow("three") << "200#800#500" << false << untouched << untouched;
    QTest::newRow("five") << "1#2#3#4#5" << false << untouched << untouched;
    QTest::newRow("empty") << "" << false << untouched << untouched;
}

void TestDocumentCommands::geometry()
{
    QFETCH(QString, text);
    QList<int> outer { -1, -1 };
    QList<int> inner { -1, -1 };
    QCOMPARE(DocumentCommands::parseGeometry(text, &outer, &inner), fetch<bool>("parsed"));
    QCOMPARE(outer, fetch<QList<int>>("outer"));
    QCOMPARE(inner, fetch<QList<int>>("inner"));
    // Parsed lists write back to the very same text.
    if (fetch<bool>("parsed"))
        QCOMPARE(DocumentCommands::geometryText(outer, inner), text);
}

// Stored heights from 16 to 176 are kept and larger ones are cut to 176. Those below 16, 0
// included, give 22 rather than 16.
void TestDocumentCommands::rowHeight_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("height");
    QTest::newRow("10") << 10 << 22;
    QTest::newRow("0") << 0 << 22;
    QTest::newRow("15") << 15 << 22;
    QTest::newRow("16") << 16 << 16;
    QTest::newRow("64") << 64 << 64;
    QTest::newRow("176") << 176 << 176;
    QTest::newRow("200") << 200 << 176;
}

void TestDocumentCommands::rowHeight()
{
    QCOMPARE(DocumentCommands::clampRowHeight(fetch<int>("stored")), fetch<int>("height"));
}

// A file URL becomes a local path, and a folder named X.skn that holds X.skn resolves to that
// inner file. Any name not ending in lower-case .skn gives an empty string.
void TestDocumentCommands::handedOverPath_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    const QString root = path(QStringLiteral("handed"));
    QTest::newRow("plain file") << root + "/a.skn" << root + "/a.skn";
    QTest::newRow("file url") << "file://" + root + "/a.skn" << root + "/a.skn";
    QTest::newRow("folder names inner file")
        << root + "/Coins.skn" << root + "/Coins.skn/Coins.skn";
    QTest::newRow("last name equals parent")
        << root + "/Same.skn/Same.skn" << root + "/Same.skn/Same.skn";
    QTest::newRow("not a database name") << root + "/a.txt" << QString();
    QTest::newRow("upper-case extension") << root + "/a.SKN" << QString();
}

void TestDocumentCommands::handedOverPath()
{
    const QString root = path(QStringLiteral("handed"));
    // The three databases are written first, because the rows name real files and folders.
    QVERIFY(DiskDatabase::writeDatabase(root + "/a.skn", "id-a", "A"));
    QVERIFY(DiskDatabase::writeDatabase(root + "/Coins.skn/Coins.skn", "id-c", "C"));
    QVERIFY(DiskDatabase::writeDatabase(root + "/Same.skn/Same.skn", "id-s", "S"));
    QCOMPARE(DocumentCommands::handedOverPath(fetch<QString>("argument")),
             fetch<QString>("expected"));
}

void TestDocumentCommands::newDatabaseIdsAreHexAndDistinct()
{
    // Ids made within the same second must not collide, as seeding with the
    // clock made them do.
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{1,8}$"));
    QSet<QString> ids;
    for (int i = 0; i < 1000; ++i) {
        const QString id = DocumentCommands::newDatabaseId();
        QVERIFY2(hex.match(id).hasMatch(), qPrintable(id));
        ids.insert(id);
    }
    // At most one repeat among 1000 ids is allowed; each id must be 1 to 8 lower-case hex digits.
    QVERIFY(ids.size() >= 999);
}

// The chosen folder gets a database named after its last part: /f/Coins gives /f/Coins/Coins.skn.
// A folder already ending in .skn stays the folder, and the file inside is Coins.skn, not
// Coins.skn.skn.
void TestDocumentCommands::copyTargetPath_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("target");
    QTest::newRow("Coins") << "/f/Coins"
                           << "/f/Coins/Coins.skn";
    QTest::newRow("Coins.skn") << "/f/Coins.skn"
                               << "/f/Coins.skn/Coins.skn";
}

void TestDocumentCommands::copyTargetPath()
{
    QCOMPARE(DocumentCommands::copyTargetPath(fetch<QString>("answer")), fetch<QString>("target"));
}

// ---- Loading -------------------------------------------------------------------

void TestDocumentCommands::loadSetsNameAndClearsModified()
{
    const QString file = path(QStringLiteral("db/Coins.skn"));
    // Set before loading to show that a load clears it.
    m_db->modified = true;
    openDatabase(file, { QStringLiteral("one"), QStringLiteral("two") });
    // cFilePath is the folder without a trailing slash, and cFileName is the bare file name.
    QCOMPARE(m_db->cFilePath, path(QStringLiteral("db")));
    QCOMPARE(m_db->cFileName, QStringLiteral("Coins.skn"));
    QCOMPARE(m_db->doc.lines.size(), 2);
    QVERIFY(!m_db->modified);
    QVERIFY(m_db->doc.props.contains(QStringLiteral("Ignore diaeresis init")));
    QCOMPARE(m_commands->loadedPath(), file);
}

// A formula stored in the file that ends its engine with a native recursion
// used to end the program on open. Now the file opens, every item is there
// and the field shows the error; the other items' formulas compute.
void TestDocumentCommands::databaseWhoseFormulaCrashesTheHelperOpens()
{
    const QString file = path(QStringLiteral("db/Crash.skn"));
    CDataFile source(nullptr, nullptr, false);
    source.doc.cfuid = QStringLiteral("id-crash");
    source.doc.docName = QStringLiteral("Crash");
    DiskDatabase::addHeader(source);
    CDataFile::sdtype formula;
    formula.type = CDataFile::TypeFormula;
    formula.id = QStringLiteral("r");
    formula.title = QStringLiteral("r");
    // item_id * 10 gives 0 for item 0 and 20 for item 2.
    formula.values = { QStringLiteral("item_id * 10") };
    source.doc.docHeader.append(formula);
    const int r = source.doc.docHeader.size() - 1;
    // The template's fields are freed and rebuilt, so it has a slot for the new formula field
    // before any item is added.
    CDataFile::freeFields(source.doc.defLine->getFields());
    source.doc.defLine->clearFields();
    source.construcDataLine(source.doc.defLine);
    for (const QString &title : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
        DiskDatabase::addItem(source, title);
    // Only item 1 gets a formula that nests 200000 objects and then stringifies them.
    source.doc.lines.at(1)->setFormulaValue(
        r,
        QStringLiteral(
            "var o = {}; for (var i = 0; i < 200000; ++i) o = { a: o }; JSON.stringify(o).length"),
        QStringLiteral("r"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY(source.saveToFile(file, false, true));

    QCOMPARE(m_commands->loadDocument(file, nullptr), DocumentCommands::LoadResult::Loaded);
    QCOMPARE(m_db->doc.lines.size(), 3);
    const auto result
        = [&](int j) { return m_db->doc.lines.at(j)->getSdtFormula(r, QStringLiteral("r")); };
    // Item 0 computes 0 * 10 and item 2 computes 2 * 10; only item 1 holds NaN and an error text.
    QCOMPARE(result(0).numberResult, 0.0);
    QVERIFY(std::isnan(result(1).numberResult));
    QVERIFY2(result(1).textResult.contains(QLatin1String("Error")),
             qPrintable(result(1).textResult));
    QCOMPARE(result(2).numberResult, 20.0);
}

// An open asked for while the open database's formulas wait for their
// helper (by an event the wait serves) would free the records they compute:
// it is refused, the user is told, and the open database stays whole.
void TestDocumentCommands::openAskedWhileFormulasRunIsRefusedAndSaid()
{
    // Both files are in db/, which openDatabase(other) creates, so slow needs no mkpath.
    const QString slow = path(QStringLiteral("db/Slow.skn"));
    const QString other = path(QStringLiteral("db/Other.skn"));
    openDatabase(other, { QStringLiteral("x") });
    CDataFile source(nullptr, nullptr, false);
    source.doc.cfuid = QStringLiteral("id-slow");
    DiskDatabase::addHeader(source);
    CDataFile::sdtype formula;
    formula.type = CDataFile::TypeFormula;
    formula.id = QStringLiteral("r");
    // Each item's formula spins for 100 ms, so computing all eight keeps the engine busy for about
    // 800 ms.
    formula.values
        = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 100) {} item_id") };
    source.doc.docHeader.append(formula);
    const int r = source.doc.docHeader.size() - 1;
    CDataFile::freeFields(source.doc.defLine->getFields());
    source.doc.defLine->clearFields();
    source.construcDataLine(source.doc.defLine);
    for (int j = 0; j < 8; ++j)
        DiskDatabase::addItem(source, QString::number(j));
    QVERIFY(source.saveToFile(slow, false, true));
    QCOMPARE(m_commands->loadDocument(slow, nullptr), DocumentCommands::LoadResult::Loaded);
    m_prompts.messages.clear();

    DocumentCommands::LoadResult asked = DocumentCommands::LoadResult::Loaded;
    // Fires 300 ms in, while calcFormulaAll is still computing.
    QTimer::singleShot(300, [&] { asked = m_commands->loadDocument(other, nullptr); });
    m_db->calcFormulaAll();
    QCOMPARE(asked, DocumentCommands::LoadResult::FormulasRunning);
    QCOMPARE(m_prompts.messages.size(), 1);
    QVERIFY2(m_prompts.messages.first().contains(QLatin1String("cannot be opened while")),
             qPrintable(m_prompts.messages.first()));
    QCOMPARE(m_commands->loadedPath(), slow);
    QCOMPARE(m_db->cFileName, QStringLiteral("Slow.skn"));
    QCOMPARE(m_db->doc.lines.size(), 8);
    // Each record's result is its own item_id, so every formula finished on intact records.
    for (int j = 0; j < 8; ++j)
        QCOMPARE(m_db->doc.lines.at(j)->getSdtFormula(r, QStringLiteral("r")).numberResult,
                 double(j));
    // Asked again once they are done, it opens.
    QCOMPARE(m_commands->loadDocument(other, nullptr), DocumentCommands::LoadResult::Loaded);
}

// kind picks how Bad.skn is spoiled; message is a piece of text that the single error message must
// contain.
void TestDocumentCommands::refusedFileKeepsPreviousDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("newer format") << "newer"
                                  << "newer version";
    QTest::newRow("foreign magic") << "magic"
                                   << "damaged";
    QTest::newRow("truncated") << "truncated"
                               << "damaged";
    QTest::newRow("unreadable folder") << "folder"
                                       << "Can't open file!";
    QTest::newRow("missing") << "missing"
                             << "Can't open file!";
}

void TestDocumentCommands::refusedFileKeepsPreviousDocument()
{
    QFETCH(QString, kind);
    const QString good = path(QStringLiteral("db/Good.skn"));
    openDatabase(good, { QStringLiteral("kept") });
    const QString bad = path(QStringLiteral("db/Bad.skn"));
    if (kind == QLatin1String("newer")) {
        QVERIFY(DbManagerFixtures::writeVersion536(bad));
    } else if (kind == QLatin1String("magic")) {
        QVERIFY(DbManagerFixtures::writeWrongMagic(bad));
    } else if (kind == QLatin1String("truncated")) {
        QVERIFY(DiskDatabase::writeDatabase(bad, "id-bad", "Bad"));
        QByteArray bytes = TestSupport::readFile(bad);
        // Keeps only the first half of a valid file.
        QVERIFY(TestSupport::writeFile(bad, bytes.left(bytes.size() / 2)));
    } else if (kind == QLatin1String("folder")) {
        // The database path itself is a folder.
        QVERIFY(QDir().mkpath(bad));
    }
    // Taken before the load, so the later comparison shows autosave left Bad.skn as it was.
    const QByteArray badBytes = TestSupport::readFile(bad);

    // The caller names the file first, as the manager page and the system do.
    m_db->setCFileName(QStringLiteral("Bad.skn"));
    QVERIFY(m_commands->loadDocument(bad, nullptr) != DocumentCommands::LoadResult::Loaded);
    QCOMPARE(m_prompts.messages.size(), 1);
    QVERIFY2(m_prompts.messages.first().contains(fetch<QString>("message")),
             qPrintable(m_prompts.messages.first()));

    // The previous content and its name stay; a later save goes to its file.
    QCOMPARE(m_db->doc.lines.size(), 1);
    QCOMPARE(m_db->cFileName, QStringLiteral("Good.skn"));
    m_db->modified = true;
    // Autosave must write to Good.skn, which is then reread with its one item.
    QVERIFY(m_commands->autoSave());
    QCOMPARE(TestSupport::readFile(bad), badBytes);
    CDataFile reread(nullptr, nullptr, false);
    QCOMPARE(reread.loadFromFile(good), 0);
    QCOMPARE(reread.doc.lines.size(), 1);
}

// With only the refused file named, the name is cleared, the document stays empty, and
// saveDocument returns false.
void TestDocumentCommands::refusedFileWithNothingOpenLeavesNoName()
{
    const QString bad = path(QStringLiteral("db/Bad.skn"));
    QVERIFY(DbManagerFixtures::writeWrongMagic(bad));
    m_db->setCFilePath(path(QStringLiteral("db")));
    m_db->setCFileName(QStringLiteral("Bad.skn"));
    QCOMPARE(m_commands->loadDocument(bad, nullptr), DocumentCommands::LoadResult::Refused);
    QVERIFY(m_db->cFileName.isEmpty());
    QVERIFY(m_db->isDocEmpty());
    QVERIFY(!m_commands->saveDocument(false));
}

// answer is the word typed in; cancel says whether the question is dismissed.
void TestDocumentCommands::protectedFileAsksPassword_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("right password") << "secret" << false << true;
    QTest::newRow("wrong password") << "guess" << false << false;
    QTest::newRow("cancelled") << "" << true << false;
}

void TestDocumentCommands::protectedFileAsksPassword()
{
    // A file handed over by the system is opened only with its password.
    const QString file = path(QStringLiteral("db/Locked.skn"));
    QVERIFY(DbManagerFixtures::writeProtectedDb(file, QStringLiteral("secret"), m_settings));
    QFETCH(QString, answer);
    QFETCH(bool, cancel);
    int asked = 0;
    // The question fills in password and returns whether the user confirmed. It must be asked
    // exactly once for the first load.
    m_commands->setPasswordQuestion([&](const QString &, QString &password) {
        ++asked;
        password = answer;
        return !cancel;
    });
    const auto result = m_commands->loadDocument(file, nullptr);
    QCOMPARE(asked, 1);
    QCOMPARE(result == DocumentCommands::LoadResult::Loaded, fetch<bool>("loaded"));
    QCOMPARE(m_db->doc.lines.size(), fetch<bool>("loaded") ? 1 : 0);
    if (fetch<bool>("loaded")) {
        // Once given in this run, reopening does not ask again.
        QCOMPARE(m_commands->loadDocument(file, nullptr), DocumentCommands::LoadResult::Loaded);
        QCOMPARE(asked, 1);
    }
}

// ---- Saving --------------------------------------------------------------------

void TestDocumentCommands::saveKeepsPreviousVersionAndStoresViewState()
{
    const QString file = path(QStringLiteral("db/Coins.skn"));
    openDatabase(file, { QStringLiteral("one") });
    const QByteArray before = TestSupport::readFile(file);
    // A stale .000 file must end up holding the file's content from before the save.
    QVERIFY(TestSupport::writeFile(file + ".000", "stale"));
    // The view state is taken during the save. The sizes are joined as 210#790#600#190, groupBy -1
    // is stored as catGroup 0, and sort is stored unchanged.
    m_commands->setViewStateSource([] {
        DocumentCommands::ViewState state;
        state.outerSizes = { 210, 790 };
        state.innerSizes = { 600, 190 };
        state.styleId = 3;
        state.rowHeight = 40;
        state.groupBy = -1;
        state.sort = 2 + 0x10000;
        return state;
    });
    DiskDatabase::addItem(*m_db, QStringLiteral("two"));
    m_db->modified = true;
    QVERIFY(m_commands->saveDocument(false));
    QVERIFY(!m_db->modified);
    QCOMPARE(TestSupport::readFile(file + ".000"), before);
    // No temporary file is left behind once the save completes.
    QVERIFY(!QFileInfo::exists(file + ".tmp"));

    CDataFile reread(nullptr, nullptr, false);
    QCOMPARE(reread.loadFromFile(file), 0);
    QCOMPARE(reread.doc.lines.size(), 2);
    QCOMPARE(reread.doc.props.value(QStringLiteral("Geometry")), QStringLiteral("210#790#600#190"));
    QCOMPARE(reread.doc.props.value(QStringLiteral("StyleID")), QStringLiteral("3"));
    QCOMPARE(reread.doc.gridRowHeight, 40);
    QCOMPARE(reread.doc.catGroup, 0);
    QCOMPARE(reread.doc.gridSort, 2 + 0x10000);
}

// Each fault stops the save at a different point: the parent folder is a file, a folder holds the
// .tmp name, or the database path itself is a folder.
void TestDocumentCommands::failedSaveKeepsFileAndModifiedFlag_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder replaced by a file") << "folder";
    QTest::newRow("temporary file cannot be created") << "tmp";
    QTest::newRow("database path is a folder") << "target";
}

void TestDocumentCommands::failedSaveKeepsFileAndModifiedFlag()
{
    QFETCH(QString, fault);
    const QString file = path(QStringLiteral("db/sub/Coins.skn"));
    openDatabase(file, { QStringLiteral("one") });
    QByteArray before = TestSupport::readFile(file);
    // kept is the path whose content must stay as it was.
    QString kept = file;
    if (fault == QLatin1String("folder")) {
        // The database's folder was moved away and a file took its name.
        QVERIFY(QDir(path(QStringLiteral("db")))
                    .rename(QStringLiteral("sub"), QStringLiteral("moved")));
        QVERIFY(TestSupport::writeFile(path(QStringLiteral("db/sub")), "a file"));
        kept = path(QStringLiteral("db/sub"));
        before = "a file";
    } else if (fault == QLatin1String("tmp")) {
        // A non-empty folder takes the temporary file's name.
        QVERIFY(QDir().mkpath(file + ".tmp/x"));
    } else {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + "/inside"));
        // The file is removed and a folder with content takes its path. kept then names the inner
        // folder, which is expected to read back empty.
        kept = file + "/inside";
        before.clear();
    }
    DiskDatabase::addItem(*m_db, QStringLiteral("two"));
    m_db->modified = true;
    // The save fails with one error message, modified stays set, and no replaced step happens.
    QVERIFY(!m_commands->saveDocument(false));
    QVERIFY(m_db->modified);
    QCOMPARE(m_prompts.messages, QStringList { QStringLiteral("Error / Can't save DB!") });
    QCOMPARE(TestSupport::readFile(kept), before);
    QCOMPARE(saveCount(), 0);
}

// Autosave writes only a modified database that has at least one item; saves is the expected
// number of replaced steps.
void TestDocumentCommands::autosaveWritesOnlyModifiedDatabasesWithItems_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("saves");
    QTest::newRow("modified with items") << 2 << true << 1;
    QTest::newRow("unmodified") << 2 << false << 0;
    QTest::newRow("no records") << 0 << true << 0;
}

void TestDocumentCommands::autosaveWritesOnlyModifiedDatabasesWithItems()
{
    QStringList items;
    for (int i = 0; i < fetch<int>("items"); ++i)
        items.append(QString::number(i));
    openDatabase(path(QStringLiteral("db/Auto.skn")), items);
    m_db->modified = fetch<bool>("modified");
    const bool saved = m_commands->autoSave();
    QCOMPARE(saveCount(), fetch<int>("saves"));
    QCOMPARE(saved, fetch<int>("saves") == 1);
    // A .000 copy of the previous file may exist only if the autosave wrote.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("db/Auto.skn.000"))) || saved);
}

// ---- Save As and Save Template ---------------------------------------------------

void TestDocumentCommands::saveAsCopiesImagesAndOpensCopy()
{
    const QString file = path(QStringLiteral("db/Old.skn"));
    openDatabase(file, { QStringLiteral("one") });
    // The open database's pictures sit in a folder named after it, next to the file: db/Old/.
    QVERIFY(TestSupport::writeFile(path(QStringLiteral("db/Old/img00000001.jpg")), "picture"));
    const QString oldId = m_db->doc.cfuid;

    // Save As into F/Coins writes F/Coins/Coins.skn and copies the pictures into F/Coins/Coins/.
    // The open document then becomes the copy, with a new id, a name ending in New, the copy's
    // image folder and an entry in the database list.
    const QString written = m_commands->saveCopy(path(QStringLiteral("F/Coins")), false);
    const QString target = path(QStringLiteral("F/Coins/Coins.skn"));
    QCOMPARE(written, target);
    QCOMPARE(TestSupport::readFile(path(QStringLiteral("F/Coins/Coins/img00000001.jpg"))),
             QByteArray("picture"));
    QCOMPARE(m_db->cFileName, QStringLiteral("Coins.skn"));
    QVERIFY(m_db->doc.cfuid != oldId);
    QVERIFY(m_db->doc.docName.endsWith(QStringLiteral(" New")));
    QCOMPARE(m_storage->getSettings()->getDocFolder(),
             DbFolderPaths::imageFolderOf(target) + QLatin1Char('/'));
    QVERIFY(m_settings->databases.contains(target));
    // The file that was open stays as it was.
    QCOMPARE(TestSupport::readFile(path(QStringLiteral("db/Old/img00000001.jpg"))),
             QByteArray("picture"));
}

void TestDocumentCommands::saveAsOntoCurrentFileKeepsImages()
{
    // Saving a copy onto the open file itself must not empty its own image
    // folder (the copy removes its target first).
    const QString file = path(QStringLiteral("F/Coins/Coins.skn"));
    openDatabase(file, { QStringLiteral("one") });
    const QString picture = path(QStringLiteral("F/Coins/Coins/img00000001.jpg"));
    QVERIFY(TestSupport::writeFile(picture, "picture"));
    const QString id = m_db->doc.cfuid;
    m_db->modified = true;
    // The same file path comes back; the picture and the id survive and modified is cleared.
    QCOMPARE(m_commands->saveCopy(path(QStringLiteral("F/Coins")), false), file);
    QCOMPARE(TestSupport::readFile(picture), QByteArray("picture"));
    QCOMPARE(m_db->doc.cfuid, id);
    QVERIFY(!m_db->modified);
}

void TestDocumentCommands::saveTemplateRestoresIdentity_data()
{
    // In the failing row, a non-empty folder on the template's .tmp path makes the write fail.
    QTest::addColumn<bool>("fail");
    QTest::newRow("written") << false;
    QTest::newRow("write failed") << true;
}

// In both rows the open database keeps its file name, folder, id, title, items, modified flag and
// folders, and the template is not added to the database list. A written template has no items, a
// new id and a name ending in Template.
void TestDocumentCommands::saveTemplateRestoresIdentity()
{
    const QString file = path(QStringLiteral("db/Mine.skn"));
    openDatabase(file, { QStringLiteral("one"), QStringLiteral("two") });
    m_db->modified = true;
    const QString id = m_db->doc.cfuid;
    const QString title = m_db->doc.docName;
    const QString images = m_storage->getSettings()->getDocFolder();
    const QString cache = m_storage->getSettings()->getCacheFolder();
    const QString target = path(QStringLiteral("T/Tmpl/Tmpl.skn"));
    if (fetch<bool>("fail"))
        QVERIFY(QDir().mkpath(target + ".tmp/x"));

    const QString written = m_commands->saveCopy(path(QStringLiteral("T/Tmpl")), true);
    QCOMPARE(written.isEmpty(), fetch<bool>("fail"));
    QCOMPARE(m_db->cFileName, QStringLiteral("Mine.skn"));
    QCOMPARE(m_db->cFilePath, path(QStringLiteral("db")));
    QCOMPARE(m_db->doc.cfuid, id);
    QCOMPARE(m_db->doc.docName, title);
    QCOMPARE(m_db->doc.lines.size(), 2);
    QVERIFY(m_db->modified);
    QCOMPARE(m_storage->getSettings()->getDocFolder(), images);
    QCOMPARE(m_storage->getSettings()->getCacheFolder(), cache);
    QVERIFY(!m_settings->databases.contains(target));
    if (!fetch<bool>("fail")) {
        CDataFile reread(nullptr, nullptr, false);
        QCOMPARE(reread.loadFromFile(target), 0);
        QCOMPARE(reread.doc.lines.size(), 0);
        QVERIFY(reread.doc.cfuid != id);
        QVERIFY(reread.doc.docName.endsWith(QStringLiteral(" Template")));
    }
}

// ---- Localization --------------------------------------------------------------

void TestDocumentCommands::localizeOffered_data()
{
    // Offered only with a database open and a language other than English or the built-in texts,
    // which are the empty language.
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("offered");
    QTest::newRow("German") << "Deutsch" << true << true;
    QTest::newRow("English") << "English" << true << false;
    QTest::newRow("built-in texts") << "" << true << false;
    QTest::newRow("no database") << "Deutsch" << false << false;
}

void TestDocumentCommands::localizeOffered()
{
    QFETCH(QString, language);
    if (fetch<bool>("open"))
        openDatabase(path(QStringLiteral("db/Loc.skn")), { QStringLiteral("one") });
    m_settings->language = language;
    QCOMPARE(m_commands->canLocalize(), fetch<bool>("offered"));
}

void TestDocumentCommands::localizeTranslatesTitlesAndCategoryTexts()
{
    // A language file: UTF-16 with a byte order mark, "source##translation".
    const QString text = QStringLiteral("Country##Land\nEurope##Europa\ntitle##Titel\n");
    // A little-endian UTF-16 byte order mark, then each character low byte first.
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    const QString lang = path(QStringLiteral("lang/de.lng"));
    QVERIFY(TestSupport::writeFile(lang, bytes));

    openDatabase(path(QStringLiteral("db/Loc.skn")), { QStringLiteral("Europe") });
    CDataFile::sdtype category;
    category.type = CDataFile::TypeCategory;
    category.id = QStringLiteral("region");
    category.title = QStringLiteral("Country");
    category.values = { QStringLiteral("Europe"), QStringLiteral("Asia") };
    // A category field whose title and first value have translations and whose second value has
    // none.
    m_db->doc.docHeader.append(category);
    CDataFile::slinedata *record = m_db->doc.lines.first();
    CDataFile::freeFields(m_db->doc.defLine->getFields()); // clearFields does not free them
    m_db->doc.defLine->clearFields();
    m_db->construcDataLine(m_db->doc.defLine);
    CDataFile::freeFields(record->getFields()); // clearFields does not free them
    record->clearFields();
    // Template and record are rebuilt so that both have a slot for the new field.
    m_db->construcDataLine(record);
    const int field = m_db->doc.docHeader.size() - 1;
    record->setStringValue(field, QStringLiteral("Europe"), CDataFile::TypeCategory,
                           QStringLiteral("region"));

    // The language file is set only for the call and cleared afterwards, so later tests see no
    // translations.
    StaticTranslate::setLang(lang);
    m_commands->localize();
    StaticTranslate::setLang(QString());
    // Field 0 from addHeader is titled title, which becomes Titel. Asia stays as it is, and the
    // record's stored category value follows the translation.
    QCOMPARE(m_db->doc.docHeader.at(0).title, QStringLiteral("Titel"));
    QCOMPARE(m_db->doc.docHeader.at(field).title, QStringLiteral("Land"));
    QCOMPARE(m_db->doc.docHeader.at(field).values,
             (QVector<QString> { QStringLiteral("Europa"), QStringLiteral("Asia") }));
    QCOMPARE(record->getStringValue(field, CDataFile::TypeCategory, QStringLiteral("region")),
             QStringLiteral("Europa"));
    QCOMPARE(m_db->doc.props.value(QStringLiteral("localized")), QStringLiteral("true"));
}

// ---- Password and backup -------------------------------------------------------

void TestDocumentCommands::changePassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("oldWord");
    QTest::addColumn<QString>("newWord");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("opens"); // a word that opens the file afterwards
    using R = DocumentCommands::PasswordResult;
    // With no stored password, any old word is accepted.
    QTest::newRow("set, any old accepted") << ""
                                           << "whatever"
                                           << "pw"
                                           << "pw" << int(R::Changed) << "pw";
    QTest::newRow("mismatch") << ""
                              << ""
                              << "pw"
                              << "px" << int(R::Mismatch) << "";
    QTest::newRow("wrong old") << "old"
                               << "bad"
                               << "pw"
                               << "pw" << int(R::WrongOld) << "old";
    QTest::newRow("removed with right old") << "old"
                                            << "old"
                                            << ""
                                            << "" << int(R::Changed) << "";
}

void TestDocumentCommands::changePassword()
{
    const QString file = path(QStringLiteral("db/Pw.skn"));
    openDatabase(file, { QStringLiteral("one") });
    QFETCH(QString, stored);
    // A stored password is set and saved before the change is tried.
    if (!stored.isEmpty()) {
        QVERIFY(m_db->setPassword(stored));
        QVERIFY(m_commands->saveDocument(false));
    }
    m_steps.clear();
    const auto result = m_commands->changePassword(
        fetch<QString>("oldWord"), fetch<QString>("newWord"), fetch<QString>("repeat"));
    QCOMPARE(int(result), fetch<int>("result"));
    // Only a successful change saves the file, and only a failure shows a message.
    QCOMPARE(saveCount(), result == DocumentCommands::PasswordResult::Changed ? 1 : 0);
    QCOMPARE(m_prompts.messages.isEmpty(), result == DocumentCommands::PasswordResult::Changed);

    CDataFile::sDBFile header;
    // The header is read back from the file to see what protection was saved.
    QVERIFY(CDataFile::loadDBPreview(file, header, QString()));
    QFETCH(QString, opens);
    if (opens.isEmpty()) {
        // An unprotected file has either access mode 0 or an empty stored password.
        QVERIFY(header.accessMode == 0 || header.password.isEmpty());
    } else {
        QVERIFY(header.accessMode != 0);
        QVERIFY(m_db->checkPassword(opens, header.password));
    }
}

void TestDocumentCommands::manualBackupWritesIntoFolder()
{
    openDatabase(path(QStringLiteral("db/Bk.skn")), { QStringLiteral("one") });
    const QString folder = path(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    // An empty folder name is refused; a real folder receives exactly one new subfolder.
    QVERIFY(!m_commands->manualBackup(QString()));
    QVERIFY(m_commands->manualBackup(folder));
    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

QTEST_MAIN(TestDocumentCommands)
#include "tst_documentcommands.moc"
