/*
 * Checks how parser files are read and which copy is used. Fixture bytes from parserFileBytes are
 * written into scratch folders and then read back through CParserTools::loadParser,
 * Script::readParser and the loadParsers overloads. Each read is judged by the returned version,
 * the section names or count, and fileName. A file is readable only when every byte is accounted
 * for. When the local copy and the resource copy are both readable, the one with the greater
 * version text is loaded, and a resource that wins is copied over the local file. The last tests
 * check that ParserFiles::copyResourceParsers and WebImportCommands::install seed the local add-on
 * folder.
 */
#include "cappsettings.h"
#include "cparsertools.h"
#include "cvirerezuz.h"
#include "dbfolderpaths.h"
#include "kn.h"
#include "parserfiles.h"
#include "parserfixtures.h"
#include "script.h"
#include "testsupport.h"
#include "webimportcommands.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// A small parser: three sections of one-line pieces.
QByteArray smallParser(const QString &version = QStringLiteral("1.2"))
{
    // Three sections with one piece each; the fourth argument overrides the written section count
    // (compare the "section count past the end" row), and -1 is passed so the count matches the
    // list.
    return parserFileBytes({ { "Init", { "var a = 1;" } },
                             { "Colnect", { "b();" } },
                             { "X", { "c();" } } },
                           0x00707273, 2, -1, version);
}

// Sections are named S0, S1, … and each holds the piece "p();", so the section count of a loaded
// parser shows which copy was loaded.
QByteArray versioned(const QString &version, int sections = 1)
{
    QList<Section> list;
    for (int i = 0; i < sections; ++i)
        list.append({ QStringLiteral("S%1").arg(i), { QStringLiteral("p();") } });
    return parserFileBytes(list, 0x00707273, 2, -1, version);
}

} // namespace

// Each slot builds its files in a fresh temporary folder or KnHome, so no test depends on
// another's files.
class TestParserFiles : public QObject
{
    Q_OBJECT

private slots:
    void readsWholeFilesOnly_data();
    void readsWholeFilesOnly();
    void fileCutAtAnyByteIsUnreadable();
    void choiceOfCopy_data();
    void choiceOfCopy();
    void failedWriteReturnsResourceAndLeavesNoFile();
    void startupCopy();
    void workspaceCopiesOnlyWithTheInstall();
};

// Malformed rows expect no sections at all, never a partial list, while loadParser still reports
// success because the file itself could be opened.
void TestParserFiles::readsWholeFilesOnly_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("sections"); // names in file order
    QTest::addColumn<bool>("readable");

    // Sections with the same name are kept apart and stay in file order, so "Init" appears twice.
    QTest::newRow("repeated names in file order")
        << parserFileBytes({ { "Init", { "a" } }, { "X", { "b" } }, { "Init", { "c" } } })
        << QStringList { "Init", "X", "Init" } << true;
    QTest::newRow("no sections") << parserFileBytes({}) << QStringList() << true;
    QTest::newRow("section without pieces")
        << parserFileBytes({ { "Init", {} } }) << QStringList { "Init" } << true;
    // Apart from the format version, these bytes are the same as a readable file, yet they are
    // refused.
    QTest::newRow("format version 1")
        << parserFileBytes({ { "Init", { "a" } } }, 0x00707273, 1) << QStringList() << false;
    QTest::newRow("wrong magic")
        << parserFileBytes({ { "Init", { "a" } } }, 0x00707274) << QStringList() << false;
    QTest::newRow("section count past the end")
        << parserFileBytes({ { "Init", { "a" } } }, 0x00707273, 2, 3) << QStringList() << false;
    // The header is asked to claim one section, and the six appended bytes declare a string length
    // that runs past the end of the data.
    QTest::newRow("string length past the end")
        << parserFileBytes({}, 0x00707273, 2, 1) + QByteArray("\x00\x00\x01\x00\x00\x41", 6)
        << QStringList() << false;
    // A single trailing byte makes the whole file unreadable, so reading must end exactly at the
    // last byte.
    QTest::newRow("one byte after the last section")
        << parserFileBytes({ { "Init", { "a" } } }) + QByteArray(1, '\0') << QStringList()
        << false;
}

void TestParserFiles::readsWholeFilesOnly()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, sections);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeFile(dir.filePath("parser.prs"), file));

    scriptStruct parser;
    scrLangLevel scratch;
    QByteArray raw;
    // The result only tells whether the file opened (see the missing.prs check below); raw always
    // receives the exact bytes, readable or not.
    QVERIFY(CParserTools::loadParser(parser, scratch, dir.path() + "/", "parser.prs", &raw));
    QCOMPARE(raw, file);
    QStringList names;
    for (const scrLangLevel &section : parser.sections)
        names.append(section.name);
    QCOMPARE(names, sections);
    // Readable files get the file name and the version "1.2" that the fixture writes; unreadable
    // ones leave both empty.
    QCOMPARE(parser.fileName, readable ? QStringLiteral("parser.prs") : QString());
    QCOMPARE(parser.version, readable ? QStringLiteral("1.2") : QString());
    // In every other row with sections, the first section holds one piece.
    if (readable && !sections.isEmpty())
        QCOMPARE(parser.sections.first().pieces.size(), QTest::currentDataTag()
                     == QByteArray("section without pieces") ? 0 : 1);

    // The host's reader reads the same bytes the same way.
    const scriptStruct host = Script::loadParsers(dir.path());
    // Only the count and fileName are compared, because the host reader's section names may come
    // back in another form.
    QCOMPARE(host.sections.size(), sections.size());
    QCOMPARE(host.fileName, parser.fileName);

    // A file that cannot be opened is reported as such.
    QVERIFY(!CParserTools::loadParser(parser, scratch, dir.path() + "/", "missing.prs", nullptr));
}

void TestParserFiles::fileCutAtAnyByteIsUnreadable()
{
    // The whole file is checked first, so the loop below tests prefixes that differ only by being
    // cut short.
    const QByteArray whole = smallParser();
    bool readable = false;
    QCOMPARE(Script::readParser(whole, &readable).sections.size(), 3);
    QVERIFY(readable);
    // Sizes run from 0 to whole.size() - 1, so every cut, even the empty prefix, must give no
    // sections and no version; the failing size becomes the message.
    for (int size = 0; size < whole.size(); ++size) {
        const scriptStruct parser = Script::readParser(whole.left(size), &readable);
        QVERIFY2(!readable, qPrintable(QString::number(size)));
        QVERIFY2(parser.sections.isEmpty() && parser.version.isEmpty(),
                 qPrintable(QString::number(size)));
    }
}

void TestParserFiles::choiceOfCopy_data()
{
    QTest::addColumn<bool>("localFolder");
    // A default-constructed QByteArray is null, which is how "no file" is told apart from an empty
    // file.
    QTest::addColumn<QByteArray>("local"); // null: no file
    QTest::addColumn<QByteArray>("resource"); // null: no file
    QTest::addColumn<QString>("version"); // of the parser returned
    QTest::addColumn<int>("sections"); // of the parser returned
    QTest::addColumn<QByteArray>("localAfter"); // null: no file

    const QByteArray none;
    const QByteArray local0505 = versioned("2017.05", 1);
    const QByteArray res0506 = versioned("2017.06", 2);
    // The newer resource is returned and is also written over the local file.
    QTest::newRow("newer resource") << true << local0505 << res0506 << "2017.06" << 2 << res0506;
    const QByteArray equalRes = versioned("2017.05", 2);
    // When the versions are equal the resource still wins; its two sections prove it was the copy
    // loaded.
    QTest::newRow("equal versions") << true << local0505 << equalRes << "2017.05" << 2
                                    << equalRes;
    const QByteArray local9 = versioned("9", 1);
    // Versions compare as text: "9" is greater than "10" because '9' sorts after '1', so the local
    // copy is kept.
    QTest::newRow("versions compare as text")
        << true << local9 << versioned("10", 2) << "9" << 1 << local9;
    const QByteArray format1 = parserFileBytes({ { "Init", { "a" } } }, 0x00707273, 1);
    // A local file of format 1 cannot be read, so the resource replaces it.
    QTest::newRow("local of format 1") << true << format1 << res0506 << "2017.06" << 2 << res0506;
    // Without a local folder or a local file, nothing is loaded and nothing is created, even
    // though a resource exists.
    QTest::newRow("no local folder") << false << none << res0506 << "" << 0 << none;
    QTest::newRow("no local file") << true << none << res0506 << "" << 0 << none;
    const QByteArray local1 = versioned("1", 1);
    QTest::newRow("resource missing") << true << local1 << none << "1" << 1 << local1;
    const QByteArray broken = local0505.left(local0505.size() - 3);
    // The broken local file is left exactly as it was.
    QTest::newRow("resource missing, local unreadable") << true << broken << none << "" << 0
                                                        << broken;
    // The 40-byte prefix cannot be read, so its version "2099" never beats the local copy.
    QTest::newRow("truncated newer resource")
        << true << local0505 << versioned("2099", 2).left(40) << "2017.05" << 1 << local0505;
}

void TestParserFiles::choiceOfCopy()
{
    QFETCH(bool, localFolder);
    QFETCH(QByteArray, local);
    QFETCH(QByteArray, resource);
    QFETCH(QString, version);
    QFETCH(int, sections);
    QFETCH(QByteArray, localAfter);

    TestSupport::KnHome home;
    CAppSettings settings;
    // Both paths end in "/" because file names are appended to them directly, as with
    // templatesPath + "parsers/parser.prs".
    settings.localDataPath = home.filePath("data") + "/";
    settings.templatesPath = home.filePath("res/templates") + "/";
    const QString localDir = DbFolderPaths::localAddOnFolder(home.filePath("data"));
    const QString localFile = DbFolderPaths::localParserFile(home.filePath("data"));
    if (localFolder)
        QVERIFY(QDir().mkpath(localDir));
    if (!local.isNull())
        QVERIFY(TestSupport::writeFile(localFile, local));
    if (!resource.isNull())
        QVERIFY(TestSupport::writeFile(settings.templatesPath + "parsers/parser.prs", resource));

    const scriptStruct parser = CParserTools::loadParsers(&settings);
    QCOMPARE(parser.version, version);
    QCOMPARE(parser.sections.size(), sections);
    // fileName is empty exactly when no parser was loaded.
    QCOMPARE(parser.fileName, version.isEmpty() ? QString() : QStringLiteral("parser.prs"));
    if (localAfter.isNull()) {
        QVERIFY(!QFileInfo::exists(localFile));
    } else {
        QCOMPARE(TestSupport::readFile(localFile), localAfter);
    }
    // Loading never creates the local folder.
    QCOMPARE(QFileInfo::exists(localDir), localFolder);
    if (localFolder) {
        // Nothing but the parser file: no temporary copy left behind.
        const QStringList entries = QDir(localDir).entryList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::NoDotAndDotDot);
        QCOMPARE(entries, local.isNull() ? QStringList() : QStringList { "parser.prs" });
    }
}

// A folder stands where the local parser should be, so writing the newer resource there must fail.
// The resource is still returned, the folder and keep.txt survive, and no temporary file is left
// next to it.
void TestParserFiles::failedWriteReturnsResourceAndLeavesNoFile()
{
    TestSupport::KnHome home;
    const QString localDir = home.filePath("data/TavrinKN");
    // The parser's path is a folder: nobody can write a file over it.
    QVERIFY(QDir().mkpath(localDir + "/parser.prs"));
    QVERIFY(TestSupport::writeFile(localDir + "/parser.prs/keep.txt", "keep"));
    const QByteArray resource = versioned("2017.06", 2);
    QVERIFY(TestSupport::writeFile(home.filePath("res/parsers/parser.prs"), resource));

    const scriptStruct parser
        = CParserTools::loadParsers(localDir + "/", home.filePath("res/parsers") + "/");
    QCOMPARE(parser.version, QStringLiteral("2017.06"));
    QCOMPARE(parser.sections.size(), 2);
    QVERIFY(QFileInfo(localDir + "/parser.prs").isDir());
    QCOMPARE(QDir(localDir + "/parser.prs").entryList(QDir::Files), QStringList { "keep.txt" });
    QCOMPARE(QDir(localDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList { "parser.prs" });
}

void TestParserFiles::startupCopy()
{
    TestSupport::KnHome home;
    const QString resourceDir = home.filePath("res/parsers");
    QVERIFY(TestSupport::writeFile(resourceDir + "/parser.prs", smallParser()));
    QVERIFY(TestSupport::writeFile(resourceDir + "/notes.txt", "notes"));
    const QString data = home.filePath("data");
    const QString localDir = DbFolderPaths::localAddOnFolder(data);

    // With no local parser yet, every file in the resource folder is copied, notes.txt included.
    QVERIFY(ParserFiles::copyResourceParsers(resourceDir, data));
    QCOMPARE(TestSupport::readFile(localDir + "/parser.prs"), smallParser());
    QCOMPARE(TestSupport::readFile(localDir + "/notes.txt"), QByteArray("notes"));

    // With a local parser present nothing is touched.
    const QByteArray mine = versioned("7");
    QVERIFY(TestSupport::writeFile(localDir + "/parser.prs", mine));
    QVERIFY(QFile::remove(localDir + "/notes.txt"));
    QVERIFY(TestSupport::writeFile(resourceDir + "/parser.prs", versioned("8")));
    // A local parser is present, so the call succeeds without copying: the local parser keeps its
    // own version, and notes.txt is not restored.
    QVERIFY(ParserFiles::copyResourceParsers(resourceDir, data));
    QCOMPARE(TestSupport::readFile(localDir + "/parser.prs"), mine);
    QVERIFY(!QFileInfo::exists(localDir + "/notes.txt"));
}

// KN_RESOURCES points at a scratch resource root before KN is built and is then restored, or unset
// if it was not set before.
void TestParserFiles::workspaceCopiesOnlyWithTheInstall()
{
    TestSupport::KnHome home;
    // A resource folder of the program's own, with a parser in it.
    const QByteArray resources = qgetenv("KN_RESOURCES");
    const QString resourceRoot = home.filePath("kndata");
    QVERIFY(TestSupport::writeFile(resourceRoot + "/templates/parsers/parser.prs", smallParser()));
    qputenv("KN_RESOURCES", QFile::encodeName(resourceRoot));

    KN window;
    CVirerezuz *workspace = window.workspace();
    const QString localFile
        = DbFolderPaths::localParserFile(QDir::cleanPath(workspace->settings()->getLocalDataPath()));
    // Building the window alone must not copy the parser; the copy happens only inside
    // WebImportCommands::install.
    QVERIFY(!QFileInfo::exists(localFile));
    WebImportCommands::install(*workspace);
    QCOMPARE(TestSupport::readFile(localFile), smallParser());

    if (resources.isNull())
        qunsetenv("KN_RESOURCES");
    else
        qputenv("KN_RESOURCES", resources);
}

QTEST_MAIN(TestParserFiles)
#include "tst_parserfiles.moc"
