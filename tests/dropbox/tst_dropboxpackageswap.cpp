#include "cappsettings.h"
#include "cdatafile.h"
#include "diskdatabase.h"
#include "dropboxpackageswap.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every entry below folder (hidden ones included) with the bytes of the
// files, by relative path, leaving out what lies below the folder skipped;
// folders map to an empty array.
QMap<QString, QByteArray> packageSwapContents(const QString &folder,
                                              const QString &skipped = QString())
{
    QMap<QString, QByteArray> contents;
    for (const QString &entry : DiskDatabase::tree(folder))
        if (skipped.isEmpty() || !entry.startsWith(skipped + QLatin1Char('/')))
            contents.insert(entry,
                            entry.endsWith(QLatin1Char('/'))
                                ? QByteArray()
                                : TestSupport::readFile(folder + QLatin1Char('/') + entry));
    return contents;
}

// A package P holding Coins.skn and the image folder Coins (with a hidden
// file and a sub-folder), and the download in Coins.skn0.
struct SwapPackage
{
    QTemporaryDir dir;
    QString p = dir.path() + QStringLiteral("/Coins.skn");
    QString d = p + QStringLiteral("/Coins.skn");
    QString i = p + QStringLiteral("/Coins");
    QString t = p + QStringLiteral("/Coins.skn0");
    QString td = t + QStringLiteral("/Coins.skn");
    QString ti = t + QStringLiteral("/Coins");

    SwapPackage()
    {
        TestSupport::writeFile(d, "old database");
        TestSupport::writeFile(i + QStringLiteral("/img00000001.jpg"), "old picture");
        TestSupport::writeFile(i + QStringLiteral("/.thumbs"), "hidden");
        TestSupport::writeFile(i + QStringLiteral("/custom-files/a.pdf"), "pdf");
        TestSupport::writeFile(td, "new database");
        TestSupport::writeFile(ti + QStringLiteral("/img00000002.jpg"), "new picture");
    }
    QMap<QString, QByteArray> package() const
    {
        return packageSwapContents(p, QStringLiteral("Coins.skn0"));
    }
    DropboxPackageSwap::Result replace() const { return DropboxPackageSwap(d, td, ti).replace(); }
    // Replaces, and checks that the download took the place of the old
    // database and pictures and left no work file.
    void replaceByDownload() const
    {
        const QMap<QString, QByteArray> newImages = packageSwapContents(ti);
        QCOMPARE(replace(), DropboxPackageSwap::Result::Replaced);
        QCOMPARE(TestSupport::readFile(d), QByteArray("new database"));
        QCOMPARE(packageSwapContents(i), newImages);
        QCOMPARE(DiskDatabase::tree(p),
                 (QStringList { "Coins.skn", "Coins.skn0/", "Coins/", "Coins/img00000002.jpg" }));
    }
};

} // namespace

class TstDropboxPackageSwap : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CDataFile::setFileStepHook({}); }
    void unusableDownloadLeavesThePackage_data();
    void unusableDownloadLeavesThePackage();
    void failedSwapPutsTheOldBack();
    void replacementLeavesNoWorkFiles();
    void packetWithoutPicturesGetsAnEmptyFolder();
    void interruptedEarlierReplacementIsSettledFirst();
    void plantedLinkIsNeverFollowed_data();
    void plantedLinkIsNeverFollowed();
};

// A download that is no database file and image folder is refused before
// anything of the package moves.
void TstDropboxPackageSwap::unusableDownloadLeavesThePackage_data()
{
    QTest::addColumn<QString>("broken");
    QTest::newRow("database is a folder") << "database folder";
    QTest::newRow("database missing") << "database missing";
    QTest::newRow("images are a file") << "images file";
    QTest::newRow("images are a link") << "images link";
}

void TstDropboxPackageSwap::unusableDownloadLeavesThePackage()
{
    QFETCH(QString, broken);
    SwapPackage s;
    if (broken.startsWith(QLatin1String("database")))
        QVERIFY(QFile::remove(s.td));
    if (broken == QLatin1String("database folder"))
        QVERIFY(QDir().mkpath(s.td));
    if (broken.startsWith(QLatin1String("images"))) {
        QVERIFY(QDir(s.ti).removeRecursively());
        if (broken == QLatin1String("images file"))
            TestSupport::writeFile(s.ti, "no folder");
        else
            QVERIFY(QFile::link(s.i, s.ti));
    }
    const QMap<QString, QByteArray> before = s.package();
    QCOMPARE(s.replace(), DropboxPackageSwap::Result::Unchanged);
    QCOMPARE(s.package(), before);
}

// A swap step that fails once the journal is written (the staged database
// file vanished before its rename) puts the old pictures back beside the old
// file, hidden ones included, and leaves no work file.
void TstDropboxPackageSwap::failedSwapPutsTheOldBack()
{
    SwapPackage s;
    const QMap<QString, QByteArray> before = s.package();
    CDataFile::setFileStepHook([&s](const QString &step) {
        if (step == QLatin1String("import: previous folder aside"))
            QFile::remove(CDataFile::preparedDatabaseFile(s.d));
    });
    QCOMPARE(s.replace(), DropboxPackageSwap::Result::RolledBack);
    QCOMPARE(s.package(), before);
}

void TstDropboxPackageSwap::replacementLeavesNoWorkFiles()
{
    SwapPackage s;
    s.replaceByDownload();
}

void TstDropboxPackageSwap::packetWithoutPicturesGetsAnEmptyFolder()
{
    SwapPackage s;
    QVERIFY(QDir(s.ti).removeRecursively());
    QCOMPARE(s.replace(), DropboxPackageSwap::Result::Replaced);
    QVERIFY(QFileInfo(s.i).isDir());
    QVERIFY(DiskDatabase::tree(s.i).isEmpty());
}

// A replacement killed after the new pictures took the folder's name but
// before the new file did is rolled back before the next one starts: a
// failure of the next one then puts back the package's own pictures, not
// the ones the killed one had brought in.
void TstDropboxPackageSwap::interruptedEarlierReplacementIsSettledFirst()
{
    SwapPackage s;
    const QMap<QString, QByteArray> before = s.package();
    TestSupport::writeFile(CDataFile::preparedDatabaseFile(s.d), "stale database");
    QVERIFY(QDir().rename(s.i, s.p + QStringLiteral("/.Coins.replaced")));
    TestSupport::writeFile(s.i + QStringLiteral("/stale.jpg"), "stale");
    TestSupport::writeFile(s.p + QStringLiteral("/.Coins.skn.restore"), "import\n");
    CDataFile::setFileStepHook([&s](const QString &step) {
        if (step == QLatin1String("import: previous folder aside"))
            QFile::remove(CDataFile::preparedDatabaseFile(s.d));
    });
    QCOMPARE(s.replace(), DropboxPackageSwap::Result::RolledBack);
    QCOMPARE(s.package(), before);
}

void TstDropboxPackageSwap::plantedLinkIsNeverFollowed_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("byOpen"); // the next open, or else the next import
    QTest::addColumn<QString>("message"); // what the open tells
    const QString keptAsBefore = QStringLiteral(
        "Message / An import of this database was interrupted. The database was kept as it was "
        "before:");
    // A journal and a prepared file say an import was interrupted before
    // its file was in place; the old-pictures name is a link to a folder
    // outside: the package's own pictures stay, the link never takes their place.
    QTest::newRow("old pictures: open") << "old pictures" << true << keptAsBefore;
    QTest::newRow("old pictures: import") << "old pictures" << false << QString();
    // A dangling link at the journal's name: the import's journal is not
    // written where it points.
    QTest::newRow("dangling journal: open") << "dangling journal" << true << QString();
    QTest::newRow("dangling journal: import") << "dangling journal" << false << QString();
    // A link at the journal's name to a file outside that reads as a
    // journal, with a prepared file beside: no journal of the package's own.
    QTest::newRow("journal to a file: open") << "journal file" << true << QString();
    QTest::newRow("journal to a file: import") << "journal file" << false << QString();
}

void TstDropboxPackageSwap::plantedLinkIsNeverFollowed()
{
    QFETCH(QString, planted);
    QFETCH(bool, byOpen);
    QFETCH(QString, message);
    TestSupport::KnHome home;
    SwapPackage s;
    const QMap<QString, QByteArray> before = s.package();
    const QString outside = s.dir.path() + QStringLiteral("/outside");
    TestSupport::writeFile(outside + QStringLiteral("/kept.jpg"), "outside picture");
    const QString journal = s.p + QStringLiteral("/.Coins.skn.restore");
    if (planted == QLatin1String("old pictures")) {
        TestSupport::writeFile(journal, "import\n");
        TestSupport::writeFile(CDataFile::preparedDatabaseFile(s.d), "stale database");
        QVERIFY(QFile::link(outside, s.p + QStringLiteral("/.Coins.replaced")));
    } else if (planted == QLatin1String("dangling journal")) {
        // Planted while the import runs, as a syncing client could, once
        // the earlier replacement has been looked for.
        const auto plant = [outside, journal] {
            return QFile::link(outside + QStringLiteral("/journal"), journal);
        };
        if (byOpen)
            QVERIFY(plant());
        else
            CDataFile::setFileStepHook([plant](const QString &step) {
                if (step == QLatin1String("import: folder staged"))
                    QVERIFY(plant());
            });
    } else {
        TestSupport::writeFile(outside + QStringLiteral("/journal"), "import\n");
        TestSupport::writeFile(CDataFile::preparedDatabaseFile(s.d), "stale database");
        QVERIFY(QFile::link(outside + QStringLiteral("/journal"), journal));
    }
    const QMap<QString, QByteArray> outsideBefore = packageSwapContents(outside);

    if (byOpen) {
        CAppSettings settings;
        ScriptedPrompts prompts;
        settings.setPrompts(&prompts);
        CDataFile db(nullptr, &settings, false);
        db.loadFromFile(s.d);
        if (message.isEmpty())
            QCOMPARE(prompts.messages, QStringList());
        else
            QCOMPARE(prompts.messages,
                     QStringList { message + QLatin1Char('\n') + QDir::toNativeSeparators(s.d) });
        // The old file and pictures, and nothing the link left behind.
        QCOMPARE(s.package(), before);
    } else {
        s.replaceByDownload();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(packageSwapContents(outside), outsideBefore);
}

QTEST_GUILESS_MAIN(TstDropboxPackageSwap)
#include "tst_dropboxpackageswap.moc"
