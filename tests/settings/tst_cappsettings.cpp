/*
 * Checks how CAppSettings reads, writes and recovers its binary settings file, and how it handles
 * databases, languages, folders and service addresses. buildFile writes the file independently as
 * a table of 38 positions through a QDataStream. Saved bytes can then be compared with it, and
 * whole, shortened or damaged files can be fed to loadSettings. Sample holds one value per
 * position, sampleFrom and applySample copy between it and a CAppSettings, and describe turns it
 * into numbered lines so a mismatch names the position. Each test runs inside a
 * TestSupport::KnHome, and several set or unset environment variables before constructing
 * CAppSettings.
 */
#include "cappsettings.h"
#include "cappstyle.h"
#include "knpaths.h"
#include "statictranslate.h"
#include "testsupport.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextCodec>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every value the settings file stores, by position.
struct Sample
{
    QString backupFolder;
    QString language;
    // Stored at position 5, but loading resets the theme to 0, so tests that expect a load result
    // overwrite this field.
    qint32 theme = 0;
    bool savePosition = false;
    qint32 window[4] = {}; // x, y, width, height
    qint32 autosaveMinutes = 0;
    qint32 backupCount = 0;
    qint32 workspaceLayout = 0;
    qint32 splitterSizes[4] = {};
    qint32 startState = 0;
    QStringList databases;
    QDateTime lastUpdateCheck;
    qint32 updateCheckInterval = 0;
    QStringList reservedList;
    QList<QByteArray> reservedByteArrays;
    QByteArray reservedBytes;
    QMap<QString, QString> reservedMap;
    bool hideDatabasePath = false;
    QString dropboxToken;
    QString dropboxTokenSecret;
    double textScale = 0;
    // One byte in the file. describe widens it to int because QDebug would print a qint8 as a
    // character.
    qint8 copyFilesChoice = 0;
    double margins[4] = {}; // left, right, top, bottom
    QString reservedText;
    qint32 pageMarginsVersion = 0;
    bool refreshPreviewLayouts = false;
};

// Values that differ from every default.
Sample nonDefaultSample()
{
    Sample v;
    v.backupFolder = QStringLiteral("/srv/kn backups/");
    v.language = QStringLiteral("Deutsch");
    v.theme = 3;
    v.savePosition = true;
    v.window[0] = 11;
    v.window[1] = 22;
    // A negative width keeps the round trip honest for signed values.
    v.window[2] = -5;
    v.window[3] = 700;
    v.autosaveMinutes = 15;
    v.backupCount = 7;
    v.workspaceLayout = 1;
    v.splitterSizes[0] = 111;
    v.splitterSizes[1] = 222;
    v.splitterSizes[2] = 333;
    v.splitterSizes[3] = 444;
    v.startState = 5;
    v.databases
        = QStringList { QStringLiteral("/data/a.skn"), QStringLiteral("/data/Ä b.skn/Ä b.skn") };
    // Milliseconds and a UTC time spec make the date comparison sensitive to any loss of
    // precision.
    v.lastUpdateCheck = QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 160), Qt::UTC);
    v.updateCheckInterval = 3;
    // A null entry next to a real one; the byte comparisons tell a null string from an empty one.
    v.reservedList = QStringList { QStringLiteral("r1"), QString() };
    // An embedded zero byte requires byte arrays to be length-prefixed, not terminated.
    v.reservedByteArrays = { QByteArray("\x00\x01", 2), QByteArray("x") };
    v.reservedBytes = QByteArray("bytes");
    // Inserted out of order: QMap sorts the keys, and buildFile writes them in reverse.
    v.reservedMap = { { QStringLiteral("b"), QStringLiteral("2") },
                      { QStringLiteral("a"), QStringLiteral("1") },
                      { QStringLiteral("c"), QStringLiteral("3") } };
    v.hideDatabasePath = true;
    v.dropboxToken = QStringLiteral("tok-123");
    v.dropboxTokenSecret = QStringLiteral("sec-456");
    v.textScale = 1.5;
    v.copyFilesChoice = 2;
    v.margins[0] = 0.5;
    v.margins[1] = 0.6;
    v.margins[2] = 0.7;
    v.margins[3] = 0.8;
    v.reservedText = QStringLiteral("rt");
    v.pageMarginsVersion = 1;
    v.refreshPreviewLayouts = false;
    return v;
}

// Copies every stored value out of a settings object. The theme comes from its style object, not
// from a settings field.
Sample sampleFrom(const CAppSettings &s)
{
    Sample v;
    v.backupFolder = s.backupFolder;
    v.language = s.language;
    v.theme = s.style->currentThemeIndex;
    v.savePosition = s.savePosition;
    v.window[0] = s.windowX;
    v.window[1] = s.windowY;
    v.window[2] = s.windowWidth;
    v.window[3] = s.windowHeight;
    v.autosaveMinutes = s.autosaveMinutes;
    v.backupCount = s.backupCount;
    v.workspaceLayout = s.workspaceLayout;
    std::copy(std::begin(s.splitterSizes), std::end(s.splitterSizes), v.splitterSizes);
    v.startState = s.startState;
    v.databases = s.databases;
    v.lastUpdateCheck = s.lastUpdateCheck;
    v.updateCheckInterval = s.updateCheckInterval;
    v.reservedList = s.reservedList;
    v.reservedByteArrays = s.reservedByteArrays;
    v.reservedBytes = s.reservedBytes;
    v.reservedMap = s.reservedMap;
    v.hideDatabasePath = s.hideDatabasePath;
    v.dropboxToken = s.dropboxToken;
    v.dropboxTokenSecret = s.dropboxTokenSecret;
    v.textScale = s.textScale;
    v.copyFilesChoice = s.copyFilesChoice;
    v.margins[0] = s.pageMarginLeft;
    v.margins[1] = s.pageMarginRight;
    v.margins[2] = s.pageMarginTop;
    v.margins[3] = s.pageMarginBottom;
    v.reservedText = s.reservedText;
    v.pageMarginsVersion = s.pageMarginsVersion;
    v.refreshPreviewLayouts = s.refreshPreviewLayouts;
    return v;
}

// Mirrors sampleFrom field by field, so a Sample applied and read back is unchanged.
void applySample(const Sample &v, CAppSettings &s)
{
    s.backupFolder = v.backupFolder;
    s.language = v.language;
    s.style->currentThemeIndex = v.theme;
    s.savePosition = v.savePosition;
    s.windowX = v.window[0];
    s.windowY = v.window[1];
    s.windowWidth = v.window[2];
    s.windowHeight = v.window[3];
    s.autosaveMinutes = v.autosaveMinutes;
    s.backupCount = v.backupCount;
    s.workspaceLayout = v.workspaceLayout;
    std::copy(std::begin(v.splitterSizes), std::end(v.splitterSizes), s.splitterSizes);
    s.startState = v.startState;
    s.databases = v.databases;
    s.lastUpdateCheck = v.lastUpdateCheck;
    s.updateCheckInterval = v.updateCheckInterval;
    s.reservedList = v.reservedList;
    s.reservedByteArrays = v.reservedByteArrays;
    s.reservedBytes = v.reservedBytes;
    s.reservedMap = v.reservedMap;
    s.hideDatabasePath = v.hideDatabasePath;
    s.dropboxToken = v.dropboxToken;
    s.dropboxTokenSecret = v.dropboxTokenSecret;
    s.textScale = v.textScale;
    s.copyFilesChoice = v.copyFilesChoice;
    s.pageMarginLeft = v.margins[0];
    s.pageMarginRight = v.margins[1];
    s.pageMarginTop = v.margins[2];
    s.pageMarginBottom = v.margins[3];
    s.reservedText = v.reservedText;
    s.pageMarginsVersion = v.pageMarginsVersion;
    s.refreshPreviewLayouts = v.refreshPreviewLayouts;
}

// The settings file as its position table defines it, positions 1 to
// lastPosition, written value by value.
QByteArray buildFile(const Sample &v, int lastPosition,
                     const QString &header = QStringLiteral("KNSET"))
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed stream version keeps these bytes independent of the Qt default, so they can be
    // compared byte for byte with what CAppSettings writes.
    out.setVersion(12);
    // A list is a quint32 count followed by each string in QDataStream's length-prefixed UTF-16
    // form.
    auto stringList = [&out](const QStringList &list) {
        out << quint32(list.size());
        for (const QString &s : list)
            out << s;
    };
    // One writer per file position in file order. Index 0 is position 1 (the header) and index 37
    // is position 38.
    const std::function<void()> positions[] = {
        [&] { out << header; },
        [&] { out << quint32(0); }, // reserved: an empty (not null) string
        [&] { out << v.backupFolder; },
        [&] { out << v.language; },
        [&] { out << v.theme; },
        [&] { out << quint8(v.savePosition ? 1 : 0); },
        [&] { out << v.window[0]; },
        [&] { out << v.window[1]; },
        [&] { out << v.window[2]; },
        [&] { out << v.window[3]; },
        [&] { out << v.autosaveMinutes; },
        [&] { out << v.backupCount; },
        [&] { out << v.workspaceLayout; },
        [&] { out << v.splitterSizes[0]; },
        [&] { out << v.splitterSizes[1]; },
        [&] { out << v.splitterSizes[2]; },
        [&] { out << v.splitterSizes[3]; },
        [&] { out << v.startState; },
        [&] { stringList(v.databases); },
        [&] { out << v.lastUpdateCheck; },
        [&] { out << v.updateCheckInterval; },
        [&] { stringList(v.reservedList); },
        [&] {
            // The same count-then-items layout as the string lists, applied to byte arrays.
            out << quint32(v.reservedByteArrays.size());
            for (const QByteArray &b : v.reservedByteArrays)
                out << b;
        },
        [&] { out << v.reservedBytes; },
        [&] {
            // Largest key first.
            out << quint32(v.reservedMap.size());
            // keys() returns ascending order, so the reverse walk writes the sample map as c, b,
            // a.
            const QStringList keys = v.reservedMap.keys();
            for (auto it = keys.crbegin(); it != keys.crend(); ++it)
                out << *it << v.reservedMap.value(*it);
        },
        [&] { out << quint8(v.hideDatabasePath ? 1 : 0); },
        [&] { out << v.dropboxToken; },
        [&] { out << v.dropboxTokenSecret; },
        [&] { out << v.textScale; },
        [&] { out << v.copyFilesChoice; },
        [&] { out << v.margins[0]; },
        [&] { out << v.margins[1]; },
        [&] { out << v.margins[2]; },
        [&] { out << v.margins[3]; },
        [&] { out << v.reservedText; },
        [&] { out << v.pageMarginsVersion; },
        [&] { out << qint32(0); }, // reserved
        [&] { out << quint8(v.refreshPreviewLayouts ? 1 : 0); },
    };
    // Only the first lastPosition writers run. So buildFile(v, 18) ends right after startState,
    // and its size marks where position 19 begins; the damaged-file rows cut relative to such
    // sizes.
    for (int p = 0; p < lastPosition; ++p)
        positions[p]();
    return bytes;
}

// Renders any value through QDebug into text, giving lists, maps and dates a form that a
// QStringList comparison can print.
template<typename T> QString show(const T &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

// One line per file position (1 to 38), for comparisons that name the
// position that differs.
QStringList describe(const Sample &v)
{
    // Position 1 is the fixed header text. Position 2, the reserved string Sample does not hold,
    // is always an empty line. Plain texts go in raw rather than through show.
    QStringList values = { QStringLiteral("KNSET"), QString(),           v.backupFolder, v.language,
                           show(v.theme),           show(v.savePosition) };
    for (const qint32 n : v.window)
        values << show(n);
    values << show(v.autosaveMinutes) << show(v.backupCount) << show(v.workspaceLayout);
    for (const qint32 n : v.splitterSizes)
        values << show(n);
    values << show(v.startState) << show(v.databases) << show(v.lastUpdateCheck)
           << show(v.updateCheckInterval) << show(v.reservedList) << show(v.reservedByteArrays)
           << show(v.reservedBytes) << show(v.reservedMap) << show(v.hideDatabasePath)
           << v.dropboxToken << v.dropboxTokenSecret << show(v.textScale)
           << show(int(v.copyFilesChoice));
    for (const double m : v.margins)
        values << show(m);
    // The empty line stands for reserved position 37, which Sample does not hold.
    values << v.reservedText << show(v.pageMarginsVersion) << QString()
           << show(v.refreshPreviewLayouts);
    // Prefixing each line with p+1 makes a list mismatch report the file position, for example "5:
    // 3" for the theme.
    for (int p = 0; p < values.size(); ++p)
        values[p] = QStringLiteral("%1: %2").arg(p + 1).arg(values.at(p));
    return values;
}

// The path CAppSettings saves to and loads from, under the test home's data folder.
QString settingsFile()
{
    return KnPaths::dataFolder() + QStringLiteral("/sknset.cfg");
}

} // namespace

class tst_CAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstStartWithoutFile();
    void marginsSetOnFirstRunSurviveNextStart();
    void saveBeforeLoadWritesIntoDataFolder();
    void savedFileMatchesPositionTable();
    void newFileWritesEmptyTexts();
    void everyStoredValueSurvivesReload();
    void shorterFilesKeepLaterDefaults_data();
    void shorterFilesKeepLaterDefaults();
    void foreignHeaderIsRefused_data();
    void foreignHeaderIsRefused();
    void damagedFileKeepsPositionsBeforeDamage_data();
    void damagedFileKeepsPositionsBeforeDamage();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void loadNormalisesPaths();
    void storedThemeNeverSurvivesLoad();
    void addAndRemoveDatabases();
    void findDatabasesListsSknEntries();
    void languageListAndTranslation();
    void foldersAndAddresses();
    void dropboxAddresses_data();
    void dropboxAddresses();
    void dropboxAppKeyPrecedence();
    void promptsFallBackToSilent();
};

void tst_CAppSettings::firstStartWithoutFile()
{
    TestSupport::KnHome home;
    // The database goes into the default document folder before construction, where the
    // constructor looks for databases.
    const QString docs = CAppSettings::getDefaultDocFolder(QString());
    QVERIFY(TestSupport::writeFile(docs + "sample.skn", "db"));

    CAppSettings s;
    QCOMPARE(s.databases, QStringList { docs + "sample.skn" }); // found by the constructor...
    s.loadSettings();
    QVERIFY(s.firstRun);
    QVERIFY(s.databases.isEmpty()); // ...and dropped with no file to confirm them
    // With no file, the backup folder is Backup/ inside the document folder, and the local data
    // path is the data folder with a trailing slash.
    QCOMPARE(s.backupFolder,
             QString(KnPaths::documentsFolder() + "/Tavrin Kestrovanimbel Docs/Backup/"));
    QCOMPARE(s.localDataPath, QString(KnPaths::dataFolder() + "/"));

    // With the permissive umask 022, saveSettings itself must set the 0600 and 0700 modes checked
    // below. The old mask is restored at once.
    const mode_t savedMask = ::umask(022);
    const bool saved = s.saveSettings();
    ::umask(savedMask);
    QVERIFY(saved);
    QVERIFY(QFileInfo(settingsFile()).isFile());
    // The file holds the Dropbox tokens.
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(settingsFile()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // So does its folder, with the thumbnail caches: only the user may enter.
    QCOMPARE(::stat(QFile::encodeName(KnPaths::dataFolder()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);

    // A second object finds the file just written, so it is no longer a first run.
    CAppSettings again;
    again.loadSettings();
    QVERIFY(!again.firstRun);
}

// The first save wrote margins version 0, so the next start reset the
// margins the user had set during the first session.
void tst_CAppSettings::marginsSetOnFirstRunSurviveNextStart()
{
    TestSupport::KnHome home;
    CAppSettings s;
    s.loadSettings();
    QVERIFY(s.firstRun);
    s.pageMarginLeft = 1.25;
    s.pageMarginBottom = 2.5;
    QVERIFY(s.saveSettings());

    CAppSettings again;
    again.loadSettings();
    QCOMPARE(again.pageMarginLeft, 1.25);
    QCOMPARE(again.pageMarginBottom, 2.5);
    // Version 1 is the value under which a reload keeps the stored margins, as
    // shorterFilesKeepLaterDefaults shows.
    QCOMPARE(again.pageMarginsVersion, 1);
}

// Saving used to join the file name to an empty folder and write
// "/sknset.cfg" at the root of the file system.
void tst_CAppSettings::saveBeforeLoadWritesIntoDataFolder()
{
    TestSupport::KnHome home;
    CAppSettings s;
    // Before loadSettings the local data path is still empty, so saveSettings must locate the data
    // folder by itself.
    QVERIFY(s.localDataPath.isEmpty());
    QVERIFY(s.saveSettings());
    // Saving without loading leaves firstRun set.
    QVERIFY(s.firstRun);
    QVERIFY(QFileInfo(settingsFile()).isFile());
}

void tst_CAppSettings::savedFileMatchesPositionTable()
{
    TestSupport::KnHome home;
    CAppSettings s;
    const Sample sample = nonDefaultSample();
    applySample(sample, s);
    QVERIFY(s.saveSettings());
    // Comparing hex text makes QCOMPARE print the differing bytes. All 38 positions must match
    // buildFile.
    QCOMPARE(TestSupport::readFile(settingsFile()).toHex(), buildFile(sample, 38).toHex());
}

// The texts of a new file are empty strings (length 0), not null ones
// (0xFFFFFFFF).
void tst_CAppSettings::newFileWritesEmptyTexts()
{
    TestSupport::KnHome home;
    CAppSettings s;
    QVERIFY(s.saveSettings());
    // sampleFrom takes the constructor's defaults. The four texts are then set to empty, non-null
    // strings so buildFile writes them with length 0.
    Sample expected = sampleFrom(s);
    expected.language = QLatin1String("");
    expected.dropboxToken = QLatin1String("");
    expected.dropboxTokenSecret = QLatin1String("");
    expected.reservedText = QLatin1String("");
    QCOMPARE(TestSupport::readFile(settingsFile()).toHex(), buildFile(expected, 38).toHex());
}

void tst_CAppSettings::everyStoredValueSurvivesReload()
{
    TestSupport::KnHome home;
    Sample sample = nonDefaultSample();
    QVERIFY(TestSupport::writeFile(settingsFile(), buildFile(sample, 38)));

    CAppSettings s;
    s.loadSettings();
    QVERIFY(!s.firstRun);
    // The file stores theme 3, but loading resets the theme to 0, so the expectation is adjusted
    // for both comparisons.
    sample.theme = 0;
    QCOMPARE(describe(sampleFrom(s)), describe(sample));

    // And back out unchanged.
    QVERIFY(s.saveSettings());
    // Apart from the theme, the saved bytes must equal the input. So load followed by save keeps
    // every other position, reserved lists, bytes and map included.
    QCOMPARE(TestSupport::readFile(settingsFile()).toHex(), buildFile(sample, 38).toHex());
}

void tst_CAppSettings::shorterFilesKeepLaterDefaults_data()
{
    QTest::addColumn<int>("lastPosition");
    QTest::addColumn<bool>("marginsReset");

    // Files of older versions end after a position; the margins only count
    // once their version (position 36) is there.
    QTest::newRow("positions 1-20") << 20 << true;
    QTest::newRow("positions 1-25") << 25 << true;
    QTest::newRow("margins without version") << 35 << true;
    QTest::newRow("margins with version") << 36 << false;
}

void tst_CAppSettings::shorterFilesKeepLaterDefaults()
{
    QFETCH(int, lastPosition);
    QFETCH(bool, marginsReset);

    TestSupport::KnHome home;
    const Sample sample = nonDefaultSample();
    QVERIFY(TestSupport::writeFile(settingsFile(), buildFile(sample, lastPosition)));

    CAppSettings s;
    // Defaults are captured from the freshly constructed object, before loading changes it.
    Sample defaults = sampleFrom(s);
    s.loadSettings();

    const QStringList fromFile = describe(sample);
    // A margins reset leaves the version at 1, so the default lines carry 1.
    defaults.pageMarginsVersion = 1;
    const QStringList fromDefaults = describe(defaults);
    // Lines from the file up to lastPosition, then defaults. For 20 this takes indexes 0 to 19 of
    // fromFile and 20 to 37 of fromDefaults.
    QStringList expected = fromFile.mid(0, lastPosition) + fromDefaults.mid(lastPosition);
    expected[4] = fromDefaults.at(4); // the theme always goes back to 0
    if (marginsReset) {
        // List index p-1 holds position p, so this replaces the margins (31 to 34). Index 35 is
        // position 36, the version.
        for (int p = 31; p <= 34; ++p)
            expected[p - 1] = fromDefaults.at(p - 1);
        expected[35] = fromDefaults.at(35);
    }
    QCOMPARE(describe(sampleFrom(s)), expected);
}

void tst_CAppSettings::foreignHeaderIsRefused_data()
{
    QTest::addColumn<QString>("header");
    QTest::newRow("lower case") << QStringLiteral("knset");
    QTest::newRow("trailing blank") << QStringLiteral("KNSET ");
    // A null QString is written as the null marker instead of text, so an absent header must be
    // refused too.
    QTest::newRow("null string") << QString();
    QTest::newRow("other file") << QStringLiteral("SKNDB");
}

void tst_CAppSettings::foreignHeaderIsRefused()
{
    QFETCH(QString, header);

    TestSupport::KnHome home;
    QVERIFY(TestSupport::writeFile(settingsFile(), buildFile(nonDefaultSample(), 38, header)));

    CAppSettings s;
    // A refused file changes nothing, so every line must equal the constructed state. A file was
    // present, so firstRun stays false.
    const QStringList before = describe(sampleFrom(s));
    s.loadSettings();
    QCOMPARE(describe(sampleFrom(s)), before);
    QVERIFY(s.databases.isEmpty());
    QVERIFY(!s.firstRun);
}

void tst_CAppSettings::damagedFileKeepsPositionsBeforeDamage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("completePositions"); // whole positions before the damage
    QTest::addColumn<int>("listEntries"); // database entries read whole

    const Sample sample = nonDefaultSample();
    // cut(p, n) keeps positions 1 to p plus n bytes of position p+1, so the file ends inside p+1.
    auto cut = [&sample](int position, int extraBytes) {
        return buildFile(sample, 38).left(buildFile(sample, position).size() + extraBytes);
    };
    // A QString header is a 4-byte length and then UTF-16 data, so 5 bytes stop one byte into the
    // characters.
    QTest::newRow("inside the header") << cut(0, 5) << 0 << 0;
    QTest::newRow("inside the backup folder") << cut(2, 9) << 2 << 0;
    QTest::newRow("after position 10") << cut(10, 0) << 10 << 0;
    // Position 19 is a 4-byte count, then each path as a 4-byte length plus UTF-16 data.
    // "/data/a.skn" takes 4+22 bytes, so 10 extra bytes end inside it, and 4+4+22+9 ends 9 bytes
    // into the second entry.
    QTest::newRow("inside the first database") << cut(18, 10) << 19 << 0;
    QTest::newRow("inside the second database") << cut(18, 4 + 4 + 22 + 9) << 19 << 1;
    // From here both database entries were read whole, so listEntries is 2 in every later row.
    QTest::newRow("inside the date") << cut(19, 5) << 19 << 2;
    QTest::newRow("inside the map") << cut(24, 6) << 24 << 2;
    // Position 29 is the textScale double, and only 4 of its 8 bytes remain.
    QTest::newRow("half of the text size") << cut(28, 4) << 28 << 2;
    // Position 35 is reservedText, and 3 bytes do not even complete its 4-byte length.
    QTest::newRow("inside the last text") << cut(34, 3) << 34 << 2;

    // A count far beyond the file must be refused before anything is
    // allocated for it.
    QByteArray hugeList = buildFile(sample, 18);
    // The appended count is far larger than the bytes that follow. Position 19 then stands as an
    // empty list.
    hugeList.append("\x7f\xff\xff\xff", 4);
    QTest::newRow("database count beyond the file") << hugeList << 19 << 0;
    QByteArray hugeMap = buildFile(sample, 24);
    // The same for the map at position 25: positions 1 to 24 stay.
    hugeMap.append("\x7f\xff\xff\xff", 4);
    QTest::newRow("map count beyond the file") << hugeMap << 24 << 2;
    QByteArray oddString = buildFile(sample, 26);
    // A byte length that is odd cannot hold whole UTF-16 characters, so position 27, the Dropbox
    // token, must be refused.
    oddString.append("\x00\x00\x00\x03"
                     "abc",
                     7);
    QTest::newRow("odd string length") << oddString << 26 << 2;
}

void tst_CAppSettings::damagedFileKeepsPositionsBeforeDamage()
{
    QFETCH(QByteArray, file);
    QFETCH(int, completePositions);
    QFETCH(int, listEntries);

    TestSupport::KnHome home;
    QVERIFY(TestSupport::writeFile(settingsFile(), file));

    CAppSettings s;
    Sample defaults = sampleFrom(s);
    // The expected state has both lists empty wherever the file did not supply them.
    defaults.databases.clear();
    defaults.reservedList.clear();
    s.loadSettings();

    const Sample sample = nonDefaultSample();
    QStringList expected;
    if (completePositions == 0) {
        expected = describe(defaults); // a damaged header: nothing applies
    } else {
        defaults.pageMarginsVersion = 1; // no version read: margins reset
        Sample partial = sample;
        partial.databases = sample.databases.mid(0, listEntries);
        expected = describe(sample).mid(0, completePositions)
            + describe(defaults).mid(completePositions);
        // A cut inside or right after the database list keeps only its whole entries, for example
        // one entry in the "inside the second database" row.
        if (completePositions == 19)
            expected[18] = describe(partial).at(18);
        expected[4] = describe(defaults).at(4); // the theme always goes back to 0
        // Unless position 36 was read whole, positions 31 to 36 take the default lines, with
        // version 1.
        for (int p = 31; p <= 36 && completePositions < 36; ++p)
            expected[p - 1] = describe(defaults).at(p - 1);
    }
    QCOMPARE(describe(sampleFrom(s)), expected);

    // The next save keeps what was recovered.
    QVERIFY(s.saveSettings());
    CAppSettings again;
    again.loadSettings();
    // The recovered list must come back out of the newly saved file.
    QCOMPARE(again.databases, s.databases);
}

void tst_CAppSettings::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
    QTest::newRow("folder not writable") << QStringLiteral("readonly");
    QTest::newRow("write cut short") << QStringLiteral("filesize");
}

void tst_CAppSettings::failedSaveKeepsOldFile()
{
    QFETCH(QString, failure);
    TestSupport::ChildOutcome child;
    // Permission bits do not stop a privileged user, so the read-only case may run again in an
    // unprivileged child. When it does, only the child's result is checked here.
    if (failure == QLatin1String("readonly") && TestSupport::rerunUnprivileged(&child)) {
        QVERIFY2(child.passed, qPrintable(child.failure()));
        return;
    }

    TestSupport::KnHome home;
    const QString folder = KnPaths::dataFolder();
    const QByteArray old = buildFile(nonDefaultSample(), 38);
    const bool targetIsFolder = failure == QLatin1String("folder");
    if (targetIsFolder) {
        // A folder holding a file occupies the settings path, so the save cannot replace it.
        QVERIFY(TestSupport::writeFile(settingsFile() + "/inside.txt", old));
    } else {
        QVERIFY(TestSupport::writeFile(settingsFile(), old));
    }
    if (failure == QLatin1String("readonly")) {
        // The owner may read and enter the folder but not create files in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    CAppSettings s;
    s.windowX = 999;
    // 4000 characters make the file far larger than the 100-byte limit below.
    s.reservedText = QString(4000, QLatin1Char('r'));
    bool saved = false;
    if (failure == QLatin1String("filesize")) {
        // Files may not grow past 100 bytes: the write fails half-way, as on
        // a full disk.
        struct rlimit previous;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        struct rlimit small = previous;
        small.rlim_cur = 100;
        // SIGXFSZ would otherwise end the process when the limit is crossed. Ignored, it lets the
        // write fail with an error instead.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        saved = s.saveSettings();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::signal(SIGXFSZ, oldHandler);
    } else {
        saved = s.saveSettings();
    }
    // Write permission comes back before any check, because a failing QVERIFY returns at once and
    // would leave the folder unwritable.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    if (targetIsFolder) {
        QVERIFY(QFileInfo(settingsFile()).isDir());
        QCOMPARE(TestSupport::readFile(settingsFile() + "/inside.txt"), old);
    } else {
        QCOMPARE(TestSupport::readFile(settingsFile()), old);
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), targetIsFolder ? 0 : 1);
}

void tst_CAppSettings::loadNormalisesPaths()
{
    TestSupport::KnHome home;
    Sample sample = nonDefaultSample();
    sample.backupFolder = QStringLiteral("C:\\Data\\Backup");
    sample.databases = QStringList { QStringLiteral("a\\b.skn"), QStringLiteral("a/b.skn"),
                                     QStringLiteral("A/b.skn") };
    QVERIFY(TestSupport::writeFile(settingsFile(), buildFile(sample, 38)));

    CAppSettings s;
    s.loadSettings();
    // Backslashes become slashes, and the backup folder gains a trailing slash.
    QCOMPARE(s.backupFolder, QStringLiteral("C:/Data/Backup/"));
    // After normalising, a\b.skn duplicates a/b.skn and is dropped. A/b.skn differs in case and
    // stays.
    QCOMPARE(s.databases, QStringList({ "a/b.skn", "A/b.skn" }));
}

void tst_CAppSettings::storedThemeNeverSurvivesLoad()
{
    TestSupport::KnHome home;
    QVERIFY(TestSupport::writeFile(settingsFile(), buildFile(nonDefaultSample(), 38)));
    CAppSettings s;
    // Both a theme set on the style before loading and the theme 3 in the file are discarded.
    s.style->setGlobalStyle(2);
    s.loadSettings();
    QCOMPARE(s.style->currentThemeIndex, 0);
}

void tst_CAppSettings::addAndRemoveDatabases()
{
    TestSupport::KnHome home;
    CAppSettings s;
    s.loadSettings();

    // The second argument asks for a save, so false leaves the file absent. The backslash path is
    // stored with slashes.
    s.addDatabase(QStringLiteral("C:\\db\\one.skn"), false);
    QCOMPARE(s.databases, QStringList { "C:/db/one.skn" });
    QVERIFY(!QFile::exists(settingsFile()));

    // Already known: nothing changes and nothing is saved, even when asked.
    s.addDatabase(QStringLiteral("C:/db/one.skn"), true);
    QCOMPARE(s.databases.size(), 1);
    QVERIFY(!QFile::exists(settingsFile()));

    s.addDatabase(QStringLiteral("/db/two.skn"), true);
    QVERIFY(QFile::exists(settingsFile()));
    CAppSettings reread;
    reread.loadSettings();
    QCOMPARE(reread.databases, QStringList({ "C:/db/one.skn", "/db/two.skn" }));

    // Removal reaches the file without a saveSettings call, as the reread shows. Removing a path
    // not in the list changes nothing.
    s.removeDatabase(QStringLiteral("C:/db/one.skn"));
    s.removeDatabase(QStringLiteral("/db/missing.skn"));
    reread.loadSettings();
    QCOMPARE(reread.databases, QStringList { "/db/two.skn" });
}

void tst_CAppSettings::findDatabasesListsSknEntries()
{
    TestSupport::KnHome home;
    const QString folder = home.filePath("F");
    QVERIFY(TestSupport::writeFile(folder + "/x.skn", "db"));
    QVERIFY(TestSupport::writeFile(folder + "/Y.SKN/Y.SKN", "db"));
    QVERIFY(QDir().mkpath(folder + "/empty.skn"));
    QVERIFY(TestSupport::writeFile(folder + "/notes.txt", "text"));
    // A link named .skn that points at x.skn.
    QVERIFY(QFile::link(folder + "/x.skn", folder + "/link.skn"));

    CAppSettings s;
    s.databases.clear();
    s.findDatabases(folder);
    // Only paths that name a database file: a folder of its own name holds
    // one, an empty folder and a plain file hold none below them.
    QCOMPARE(s.databases, QStringList({ folder + "/Y.SKN/Y.SKN", folder + "/x.skn" }));
    // Searching does not save the settings.
    QVERIFY(!QFile::exists(settingsFile()));
}

void tst_CAppSettings::languageListAndTranslation()
{
    TestSupport::KnHome home;
    const QString resources = home.filePath("kndata");
    qputenv("KN_RESOURCES", QFile::encodeName(resources));
    // Lines with one or three comma-separated parts are skipped. The CRLF ending is stripped, the
    // spaces around each part are kept, and the ../ path is accepted.
    const QByteArray list = "English,en.lng\n"
                            "Deutsch,de1.lng\n"
                            "Deutsch,de2.lng\n"
                            "broken line\n"
                            "a,b,c\n"
                            "Escape,../../outside.lng\n"
                            " Spaced , kept.lng\r\n";
    QVERIFY(TestSupport::writeFile(resources + "/languages/lang.cfg", list));
    // Translation files are UTF-16 text made of key##translation lines.
    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16");
    QVERIFY(
        TestSupport::writeFile(resources + "/languages/de1.lng",
                               utf16->fromUnicode(QStringLiteral("Open##Erst\nSave##Sichern\n"))));
    QVERIFY(TestSupport::writeFile(resources + "/languages/de2.lng",
                                   utf16->fromUnicode(QStringLiteral("Open##Öffnen\n"))));

    CAppSettings s;
    // The variable matters only during construction; the paths below keep the folder it named.
    qunsetenv("KN_RESOURCES");
    QCOMPARE(s.knDataPath, QString(resources + "/"));
    QCOMPARE(s.templatesPath, QString(resources + "/templates/"));
    QCOMPARE(s.imagesPath, QString(resources + "/images/"));
    // Every line of exactly two parts counts as it stands: the list is the
    // program's own resource, not outside input.
    QCOMPARE(s.languageNames,
             QStringList({ "English", "Deutsch", "Deutsch", "Escape", " Spaced " }));
    QCOMPARE(
        s.languageFiles,
        QStringList({ resources + "/languages/en.lng", resources + "/languages/de1.lng",
                      resources + "/languages/de2.lng", resources + "/languages/../../outside.lng",
                      resources + "/languages/ kept.lng" }));

    // Both files of the name load in list order; the later one stays.
    s.language = QStringLiteral("Deutsch");
    s.loadSettings();
    QCOMPARE(StaticTranslate::t(QStringLiteral("Open")), QStringLiteral("Öffnen"));
    // Save exists only in de1.lng and falls back to its key, so loading de2.lng replaces the whole
    // table rather than merging into it.
    QCOMPARE(StaticTranslate::t(QStringLiteral("Save")), QStringLiteral("Save"));
    // Translation is shared static state, so it is pointed at a file this test never writes before
    // the next test runs.
    StaticTranslate::setLang(resources + "/languages/none.lng");

    // A list that cannot be read keeps the languages already known.
    QVERIFY(QFile::remove(resources + "/languages/lang.cfg"));
    s.loadLangsList();
    QCOMPARE(s.languageNames.size(), 5);
}

void tst_CAppSettings::foldersAndAddresses()
{
    TestSupport::KnHome home;
    // The default addresses: the test home points them elsewhere.
    qunsetenv("KN_UPDATE_SERVER_URL");
    qunsetenv("KN_WEB_SITE_URL");
    CAppSettings s;
    const QString docs = KnPaths::documentsFolder() + "/Tavrin Kestrovanimbel Docs/";
    // The argument is ignored; the document folder is always the same fixed folder inside the
    // documents folder.
    QCOMPARE(CAppSettings::getDefaultDocFolder(QStringLiteral("ignored")), docs);
    QString folder;
    QVERIFY(s.getDefaultFolder(folder));
    QCOMPARE(folder, docs);
    QCOMPARE(getSettingsLocationFolder(), QString(KnPaths::dataFolder() + "/"));
    QCOMPARE(s.getLocalDataPath(), QString(KnPaths::dataFolder() + "/"));

    QVERIFY(TestSupport::writeFile(home.filePath("file.txt"), "x"));
    QVERIFY(CAppSettings::isFileExists(home.filePath("file.txt")));
    // A folder does not count as a file, and removeFileIfExist leaves it in place.
    QVERIFY(!CAppSettings::isFileExists(home.path()));
    QVERIFY(!CAppSettings::isFileExists(home.filePath("missing")));
    CAppSettings::removeFileIfExist(home.path());
    QVERIFY(QFileInfo(home.path()).isDir());
    CAppSettings::removeFileIfExist(home.filePath("file.txt"));
    QVERIFY(!QFile::exists(home.filePath("file.txt")));

    QVERIFY(s.getUPDURL().startsWith("https://"));
    QVERIFY(s.getUPDURL().endsWith("/sknupd2.php"));
    QVERIFY(s.getDOWNLOAD_UPDATE_URL().startsWith("https://"));
    QVERIFY(s.getDOWNLOAD_UPDATE_URL().endsWith("/files/TavrinVarozoKNSetup.dmg"));
    // A server variable set before construction replaces the update host. Unsetting it afterwards
    // does not change the object already built.
    qputenv("KN_UPDATE_SERVER_URL", "http://127.0.0.1:8123");
    CAppSettings local;
    qunsetenv("KN_UPDATE_SERVER_URL");
    QCOMPARE(local.getUPDURL(), QStringLiteral("http://127.0.0.1:8123/sknupd2.php"));

    // Database access is not granted for the document folder here, and stopping access with null
    // must just return.
    QVERIFY(!allowDBAccess(docs));
    stopDBAccess(nullptr);
}

// The Dropbox addresses: the service's own, or the variable's when it is
// https or plain http on a loopback host.
void tst_CAppSettings::dropboxAddresses_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("api");
    QTest::newRow("unset") << QByteArray() << "https://api.dropboxapi.com";
    // A trailing slash is dropped from an accepted address.
    QTest::newRow("loopback http") << QByteArray("http://127.0.0.1:8123/")
                                   << "http://127.0.0.1:8123";
    QTest::newRow("https elsewhere") << QByteArray("https://dropbox.example.org")
                                     << "https://dropbox.example.org";
    // Plain http off the loopback host, and other schemes such as file, fall back to the service's
    // https address.
    QTest::newRow("plain http elsewhere") << QByteArray("http://dropbox.example.org")
                                          << "https://api.dropboxapi.com";
    QTest::newRow("a file") << QByteArray("file:///etc/hostname") << "https://api.dropboxapi.com";
}

void tst_CAppSettings::dropboxAddresses()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, api);
    TestSupport::KnHome home;
    if (value.isEmpty())
        qunsetenv("KN_DROPBOX_API_URL");
    else
        qputenv("KN_DROPBOX_API_URL", value);
    // The content and web variables are unset so only the api one varies; those two keep their
    // defaults.
    qunsetenv("KN_DROPBOX_CONTENT_URL");
    qunsetenv("KN_DROPBOX_WEB_URL");
    CAppSettings s;
    QCOMPARE(s.dropboxApiUrl, api);
    QCOMPARE(s.dropboxContentUrl, QStringLiteral("https://content.dropboxapi.com"));
    QCOMPARE(s.dropboxWebUrl, QStringLiteral("https://www.dropbox.com"));
}

void tst_CAppSettings::dropboxAppKeyPrecedence()
{
    TestSupport::KnHome home;
    // The test home names a key of its own.
    QCOMPARE(CAppSettings().dropboxAppKey(), QStringLiteral("test-app-key"));

    qunsetenv("KN_DROPBOX_APP_KEY");
    {
        CAppSettings s;
        s.loadSettings();
        // Without a key anywhere, the build's default (none in test builds).
        QCOMPARE(s.dropboxAppKey(), QString());
        // A key stored in reservedMap replaces the empty build default.
        s.reservedMap.insert(QStringLiteral("dropboxAppKey"), QStringLiteral("key-from-map"));
        QCOMPARE(s.dropboxAppKey(), QStringLiteral("key-from-map"));
        QVERIFY(s.saveSettings());
    }
    CAppSettings reread;
    reread.loadSettings();
    // The key survives save and reload because reservedMap is stored at position 25.
    QCOMPARE(reread.dropboxAppKey(), QStringLiteral("key-from-map"));
    // The variable is set after loading and still wins, so dropboxAppKey reads it at each call.
    qputenv("KN_DROPBOX_APP_KEY", "key-from-variable");
    QCOMPARE(reread.dropboxAppKey(), QStringLiteral("key-from-variable"));
}

// An empty subclass, used only as an object distinct from the default prompts.
class RecordingPrompts : public SilentPrompts
{
};

void tst_CAppSettings::promptsFallBackToSilent()
{
    TestSupport::KnHome home;
    CAppSettings s;
    // With no prompts installed, prompts() returns a built-in object that also supplies progress.
    UserPrompts *silent = s.prompts();
    QVERIFY(silent);
    QVERIFY(silent->progress());
    RecordingPrompts mine;
    s.setPrompts(&mine);
    QCOMPARE(s.prompts(), static_cast<UserPrompts *>(&mine));
    // Passing null brings back the very same default object, so prompts() is never left empty.
    s.setPrompts(nullptr);
    QCOMPARE(s.prompts(), silent);
}

QTEST_MAIN(tst_CAppSettings)
#include "tst_cappsettings.moc"
