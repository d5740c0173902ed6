/*
 * Tests the file helpers: the per-run private temporary folder, clearing and copying folders,
 * reading and saving strings, free-space queries, the user name taken from the environment, and
 * fixed values and paths. init gives each case a fresh work-XXXXXX folder inside one KnHome made
 * for the whole run, because getTmpPath keeps the folder it first chose. EnvOverride sets or
 * unsets an environment variable for a case and restores it at the end of scope. modeOf reads
 * permission bits without following links. The file relies on POSIX calls (lstat, getrlimit,
 * setrlimit, SIGXFSZ), so it builds only on Unix-like systems.
 */
#include "filehelpers.h"
#include "knpaths.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Uses lstat so a link reports its own mode, not its target's. It returns -1 when the path doesn't
// exist. The 0777 mask keeps only the permission bits, so a folder made with mode 0700 gives 0700.
int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Sets or unsets an environment variable for its lifetime.
class EnvOverride
{
public:
    // Keeps both the old value and whether the variable was set at all. That lets the destructor
    // tell "unset" from "set to empty" when it restores it. Only the pointer to the name is
    // stored, so the name must outlive the object; every caller here passes a string literal.
    EnvOverride(const char *name, const QByteArray &value, bool set)
        : m_name(name)
        , m_previous(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

} // namespace

class tst_FileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void duCheckDir_data();
    void duCheckDir();
    void tmpPathIsPrivateAndFixedForTheRun();
    void clearTmpFolderEmptiesOrRecreates();
    void clearFolderKeepsSubFolders();
    void clearFolderRemovesLinksNotTheirTargets();
    void copyFolder_data();
    void copyFolder();
    void copyFolderSurvivesLinkLoop();
    void copyFolderIntoItselfEnds();
    void readStringStopsAtZeroByte();
    void saveStringToFile_data();
    void saveStringToFile();
    void saveFailureKeepsOldFile();
    void freeTotalSpace();
    void userName_data();
    void userName();
    void fixedValuesAndPlatformPaths();
    void debugOutAppends();

private:
    TestSupport::KnHome m_home; // one for the run: the temporary folder is cached
    // The pointer lets init replace the folder for each case. reset deletes the previous
    // QTemporaryDir, and that removes its folder and contents.
    QScopedPointer<QTemporaryDir> m_work;
    // Joins a relative name to the current case's work folder; it creates nothing.
    QString path(const QString &name) const { return m_work->filePath(name); }
};

void tst_FileHelpers::initTestCase()
{
    QVERIFY(m_home.isValid());
}

void tst_FileHelpers::init()
{
    // QTemporaryDir replaces XXXXXX with a unique part, so no two cases share a folder.
    m_work.reset(new QTemporaryDir(m_home.filePath(QStringLiteral("work-XXXXXX"))));
    QVERIFY(m_work->isValid());
}

void tst_FileHelpers::duCheckDir_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");

    // A path ending in "untitled", with or without a slash, that doesn't exist is cut back to its
    // parent with a trailing slash: work/a/untitled/ becomes work/a/.
    QTest::newRow("missing untitled/") << "a/untitled/" << false << "a/";
    QTest::newRow("missing untitled") << "a/untitled" << false << "a/";
    QTest::newRow("existing untitled kept") << "b/untitled" << true << "b/untitled";
    // The match is case-sensitive, so "Untitled" is kept as given.
    QTest::newRow("case-sensitive") << "a/Untitled" << false << "a/Untitled";
    QTest::newRow("other missing kept") << "a/photos" << false << "a/photos";
}

void tst_FileHelpers::duCheckDir()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, expected);
    // Only the "existing" row creates its folder. In every other row the path is absent because
    // each case starts in a fresh folder.
    if (exists)
        QVERIFY(QDir().mkpath(path(name)));
    QCOMPARE(::duCheckDir(path(name)), path(expected));
}

void tst_FileHelpers::tmpPathIsPrivateAndFixedForTheRun()
{
    const QString tmp = getTmpPath();
    QVERIFY(tmp.startsWith(m_home.path() + QLatin1Char('/')));
    QVERIFY(!tmp.endsWith(QLatin1Char('/')));
    QVERIFY(QFileInfo(tmp).isDir());
    // The temporary folder must be open to its owner only.
    QCOMPARE(modeOf(tmp), 0700);

    // Changing TMPDIR and KN_HOME after the first call must not move the temporary folder; it
    // stays fixed for the run. Both overrides are undone in reverse order when the case ends.
    EnvOverride elsewhere("TMPDIR", QFile::encodeName(path(QStringLiteral("other"))), true);
    EnvOverride home("KN_HOME", QFile::encodeName(path(QStringLiteral("home2"))), true);
    QCOMPARE(getTmpPath(), tmp);
}

void tst_FileHelpers::clearTmpFolderEmptiesOrRecreates()
{
    const QString tmp = getTmpPath();
    QVERIFY(writeFile(tmp + QStringLiteral("/left.jpg"), "x"));
    clearTmpFolder();
    QVERIFY(!QFileInfo::exists(tmp + QStringLiteral("/left.jpg")));

    // After the whole folder is removed, clearTmpFolder must make it again at the same path with
    // the same private mode.
    QVERIFY(QDir(tmp).removeRecursively());
    clearTmpFolder();
    QCOMPARE(getTmpPath(), tmp);
    QVERIFY(QFileInfo(tmp).isDir());
    QCOMPARE(modeOf(tmp), 0700);
}

void tst_FileHelpers::clearFolderKeepsSubFolders()
{
    QVERIFY(writeFile(path(QStringLiteral("a.txt")), "a"));
    QVERIFY(writeFile(path(QStringLiteral("B.jpg")), "b"));
    QVERIFY(writeFile(path(QStringLiteral(".hidden")), "h"));
    QVERIFY(writeFile(path(QStringLiteral("sub/inner.txt")), "i"));

    clearFolder(m_work->path());

    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.txt"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("B.jpg"))));
    // clearFolder removes plain files whatever their case, but keeps files whose names start with
    // a dot, and keeps subfolders with their contents.
    QVERIFY(QFileInfo::exists(path(QStringLiteral(".hidden"))));
    QCOMPARE(readFile(path(QStringLiteral("sub/inner.txt"))), QByteArray("i"));

    clearFolder(path(QStringLiteral("no-such-folder"))); // passes over silently
}

// Emptying a folder must never reach through a link into another folder.
void tst_FileHelpers::clearFolderRemovesLinksNotTheirTargets()
{
    QVERIFY(writeFile(path(QStringLiteral("outside/keep.txt")), "keep"));
    QVERIFY(writeFile(path(QStringLiteral("outside/dir/inner.txt")), "inner"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("cleared"))));
    QVERIFY(QFile::link(path(QStringLiteral("outside/keep.txt")),
                        path(QStringLiteral("cleared/file-link"))));
    QVERIFY(
        QFile::link(path(QStringLiteral("outside/dir")), path(QStringLiteral("cleared/dir-link"))));

    clearFolder(path(QStringLiteral("cleared")));

    // The link itself is gone, while the targets of both the file link and the folder link keep
    // their contents.
    QVERIFY(!QFileInfo(path(QStringLiteral("cleared/file-link"))).isSymLink());
    QCOMPARE(readFile(path(QStringLiteral("outside/keep.txt"))), QByteArray("keep"));
    QCOMPARE(readFile(path(QStringLiteral("outside/dir/inner.txt"))), QByteArray("inner"));
}

void tst_FileHelpers::copyFolder_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("keep existing") << false;
    QTest::newRow("overwrite") << true;
}

void tst_FileHelpers::copyFolder()
{
    QFETCH(bool, overwrite);
    QVERIFY(writeFile(path(QStringLiteral("src/a.txt")), "new a"));
    QVERIFY(writeFile(path(QStringLiteral("src/c.txt")), "new c"));
    QVERIFY(writeFile(path(QStringLiteral("src/.hidden")), "hidden"));
    QVERIFY(writeFile(path(QStringLiteral("src/sub/b.txt")), "new b"));
    QVERIFY(writeFile(path(QStringLiteral("src/sub/deeper/d.txt")), "new d"));
    QVERIFY(writeFile(path(QStringLiteral("dst/a.txt")), "old a"));
    QVERIFY(writeFile(path(QStringLiteral("dst/sub/b.txt")), "old b"));

    ::copyFolder(path(QStringLiteral("src")), path(QStringLiteral("dst")), overwrite);

    // overwrite decides only whether files that already exist in dst are replaced. Files found
    // only in src are copied either way, subfolders are copied recursively, and hidden files are
    // not copied.
    const QByteArray a = overwrite ? "new a" : "old a";
    const QByteArray b = overwrite ? "new b" : "old b";
    QCOMPARE(readFile(path(QStringLiteral("dst/a.txt"))), a);
    QCOMPARE(readFile(path(QStringLiteral("dst/sub/b.txt"))), b);
    QCOMPARE(readFile(path(QStringLiteral("dst/c.txt"))), QByteArray("new c"));
    QCOMPARE(readFile(path(QStringLiteral("dst/sub/deeper/d.txt"))), QByteArray("new d"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("dst/.hidden"))));

    // A missing target is made (one level), a missing source does nothing.
    ::copyFolder(path(QStringLiteral("src")), path(QStringLiteral("fresh")), overwrite);
    QCOMPARE(readFile(path(QStringLiteral("fresh/sub/b.txt"))), QByteArray("new b"));
    ::copyFolder(path(QStringLiteral("nothing")), path(QStringLiteral("none")), overwrite);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("none"))));
}

void tst_FileHelpers::copyFolderSurvivesLinkLoop()
{
    QVERIFY(writeFile(path(QStringLiteral("src/sub/b.txt")), "b"));
    // src/sub/loop points back at src. A copy that followed it would never end; the expected
    // result has b.txt and nothing below loop.
    QVERIFY(QFile::link(path(QStringLiteral("src")), path(QStringLiteral("src/sub/loop"))));

    ::copyFolder(path(QStringLiteral("src")), path(QStringLiteral("dst")), false);

    QCOMPARE(readFile(path(QStringLiteral("dst/sub/b.txt"))), QByteArray("b"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("dst/sub/loop/sub"))));
}

void tst_FileHelpers::copyFolderIntoItselfEnds()
{
    QVERIFY(writeFile(path(QStringLiteral("src/a.txt")), "a"));
    ::copyFolder(path(QStringLiteral("src")), path(QStringLiteral("src/copy")), false);
    QCOMPARE(readFile(path(QStringLiteral("src/copy/a.txt"))), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("src/copy/copy"))));
}

void tst_FileHelpers::readStringStopsAtZeroByte()
{
    // The UTF-8 bytes are decoded, and reading stops at the first zero byte; whatever follows it
    // is dropped.
    QVERIFY(writeFile(path(QStringLiteral("z.txt")), QByteArray("h\xc3\xa9llo\0rest", 10)));
    QCOMPARE(readStringFromFIle(path(QStringLiteral("z.txt"))), QStringLiteral("héllo"));
    // A missing file gives an empty string.
    QCOMPARE(readStringFromFIle(path(QStringLiteral("missing.txt"))), QString());
}

void tst_FileHelpers::saveStringToFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("content");

    const QString text = QStringLiteral("Grüße");
    QTest::newRow("new file") << false << false << text << true << text.toUtf8();
    // Without overwrite, an existing file is left as it was and the save reports false.
    QTest::newRow("existing, keep") << true << false << text << false << QByteArray("old");
    QTest::newRow("existing, overwrite") << true << true << text << true << text.toUtf8();
    QTest::newRow("shorter text replaces whole file")
        << true << true << QStringLiteral("o") << true << QByteArray("o");
    // A zero character in the text ends what is written, so only "ab" reaches the file.
    QTest::newRow("stops at zero character")
        << false << false << QString(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")) << true
        << QByteArray("ab");
}

void tst_FileHelpers::saveStringToFile()
{
    QFETCH(bool, existing);
    QFETCH(bool, overwrite);
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QByteArray, content);

    const QString file = path(QStringLiteral("out.txt"));
    if (existing)
        QVERIFY(writeFile(file, "old"));
    QCOMPARE(::saveStringToFile(text, file, overwrite), result);
    QCOMPARE(readFile(file), content);
    // The folder must hold only the target file, so no temporary or backup file is left behind.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("out.txt") });
}

// The write fails part-way (file size limit); the old file must survive whole.
void tst_FileHelpers::saveFailureKeepsOldFile()
{
    const QString file = path(QStringLiteral("keep.txt"));
    QVERIFY(writeFile(file, "old content"));

    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored so that writing past the limit makes the write fail with an error instead
    // of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // A 1024-byte soft limit, while 100000 'x' need 100000 bytes, so the write fails part-way.
    small.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ::saveStringToFile(QString(100000, QLatin1Char('x')), file, true);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QCOMPARE(readFile(file), QByteArray("old content"));
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("keep.txt") });
}

void tst_FileHelpers::freeTotalSpace()
{
    double freeSpace = -1;
    double totalSpace = -1;
    QVERIFY(getFreeTotalSpace(m_work->path(), freeSpace, totalSpace));
    QVERIFY(totalSpace > 0);
    QVERIFY(freeSpace >= 0 && freeSpace <= totalSpace);

    double tmpFree = -1;
    double tmpTotal = -1;
    QVERIFY(getFreeTmpTotalSpace(tmpFree, tmpTotal));
    QVERIFY(tmpTotal > 0);

    freeSpace = totalSpace = -1;
    // For a missing path the call returns false and doesn't touch its outputs, which keep their
    // -1.
    QVERIFY(!getFreeTotalSpace(path(QStringLiteral("missing")), freeSpace, totalSpace));
    QCOMPARE(freeSpace, -1.0);
    QCOMPARE(totalSpace, -1.0);
}

void tst_FileHelpers::userName_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("userNameSet");
    QTest::addColumn<QByteArray>("userName");
    QTest::addColumn<QString>("expected");

    // USER wins when it is set and not empty. An empty USER falls back to USERNAME, and with
    // neither set the result is a null string.
    QTest::newRow("USER") << true << QByteArray("jörg") << true << QByteArray("other")
                          << QStringLiteral("jörg");
    QTest::newRow("empty USER, USERNAME")
        << true << QByteArray() << true << QByteArray("bob") << QStringLiteral("bob");
    QTest::newRow("only USERNAME")
        << false << QByteArray() << true << QByteArray("bob") << QStringLiteral("bob");
    QTest::newRow("neither") << false << QByteArray() << false << QByteArray() << QString();
}

void tst_FileHelpers::userName()
{
    QFETCH(bool, userSet);
    QFETCH(QByteArray, user);
    QFETCH(bool, userNameSet);
    QFETCH(QByteArray, userName);
    QFETCH(QString, expected);

    EnvOverride a("USER", user, userSet);
    EnvOverride b("USERNAME", userName, userNameSet);
    const QString name = getUserName();
    QCOMPARE(name, expected);
    // QCOMPARE treats a null and an empty QString as equal, so nullness is checked on its own.
    QCOMPARE(name.isNull(), expected.isNull());
}

void tst_FileHelpers::fixedValuesAndPlatformPaths()
{
    QCOMPARE(getKNVER(), 393476);
    // getDefaultDocFolder returns a null string whatever it is given.
    QVERIFY(getDefaultDocFolder(QStringLiteral("anything")).isNull());

    EnvOverride resources("KN_RESOURCES", QFile::encodeName(path(QStringLiteral("res"))), true);
    // getKnDataPath returns the KN_RESOURCES folder with a trailing slash added.
    QCOMPARE(getKnDataPath(), path(QStringLiteral("res/")));
    QCOMPARE(getApplicationPath(), QCoreApplication::applicationFilePath());
}

void tst_FileHelpers::debugOutAppends()
{
    const QString previous = QDir::currentPath();
    // debug_out writes deb.txt in the current directory, so the case switches to its work folder
    // and switches back before checking.
    QVERIFY(QDir::setCurrent(m_work->path()));
    debug_out(QStringLiteral("caf\u00e9 "));
    debug_out("two");
    QDir::setCurrent(previous);
    // Both calls append to the same file with no separator between them. The é is stored as the
    // single byte 0xE9, not as UTF-8.
    QCOMPARE(readFile(path(QStringLiteral("deb.txt"))), QByteArray("caf\xe9 two"));
}

QTEST_GUILESS_MAIN(tst_FileHelpers)
#include "tst_filehelpers.moc"
