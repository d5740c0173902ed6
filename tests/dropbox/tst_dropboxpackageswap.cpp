#include "diskdatabase.h"
#include "dropboxpackageswap.h"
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

} // namespace

class TstDropboxPackageSwap : public QObject
{
    Q_OBJECT

private slots:
    void failureLeavesTheOldDatabase_data();
    void failureLeavesTheOldDatabase();
    void replacementKeepsTheOldInTheBackup();
};

// A package P holding Coins.skn and the image folder Coins (with a hidden
// file and a sub-folder), the backup folder made, and the download in
// Coins.skn0. Each row breaks one move; restore() must give back the old
// files exactly, hidden ones included.
void TstDropboxPackageSwap::failureLeavesTheOldDatabase_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<bool>("backedUp");
    QTest::newRow("database into the backup") << "backup database" << false;
    QTest::newRow("images into the backup") << "backup images" << false;
    QTest::newRow("new database no file") << "new database" << true;
    QTest::newRow("new images no folder") << "new images" << true;
}

void TstDropboxPackageSwap::failureLeavesTheOldDatabase()
{
    QFETCH(QString, broken);
    QFETCH(bool, backedUp);
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/Coins.skn");
    const QString b = p + QStringLiteral("/backUp/Coins.skn");
    const QString t = p + QStringLiteral("/Coins.skn0");
    TestSupport::writeFile(p + QStringLiteral("/Coins.skn"), "old database");
    TestSupport::writeFile(p + QStringLiteral("/Coins/img00000001.jpg"), "old picture");
    TestSupport::writeFile(p + QStringLiteral("/Coins/.thumbs"), "hidden");
    TestSupport::writeFile(p + QStringLiteral("/Coins/custom-files/a.pdf"), "pdf");
    TestSupport::writeFile(t + QStringLiteral("/Coins.skn"), "new database");
    TestSupport::writeFile(t + QStringLiteral("/Coins/img00000002.jpg"), "new picture");
    QVERIFY(QDir().mkpath(b));
    if (broken == QLatin1String("backup database"))
        TestSupport::writeFile(b + QStringLiteral("/Coins.skn"), "in the way");
    if (broken == QLatin1String("backup images"))
        TestSupport::writeFile(b + QStringLiteral("/Coins"), "in the way");
    if (broken == QLatin1String("new database")) {
        QVERIFY(QFile::remove(t + QStringLiteral("/Coins.skn")));
        QVERIFY(QDir().mkpath(t + QStringLiteral("/Coins.skn")));
    }
    if (broken == QLatin1String("new images")) {
        QVERIFY(QDir(t + QStringLiteral("/Coins")).removeRecursively());
        TestSupport::writeFile(t + QStringLiteral("/Coins"), "no folder");
    }
    // The download itself is not the swap's to keep.
    const QMap<QString, QByteArray> before = packageSwapContents(p, QStringLiteral("Coins.skn0"));
    DropboxPackageSwap swap(p + QStringLiteral("/Coins.skn"), p + QStringLiteral("/Coins"),
                            b + QStringLiteral("/Coins.skn"), b + QStringLiteral("/Coins"),
                            t + QStringLiteral("/Coins.skn"), t + QStringLiteral("/Coins"));
    QCOMPARE(swap.backUp(), backedUp);
    if (backedUp)
        QVERIFY(!swap.placeNew());
    QVERIFY(swap.restore());
    QCOMPARE(packageSwapContents(p, QStringLiteral("Coins.skn0")), before);
}

void TstDropboxPackageSwap::replacementKeepsTheOldInTheBackup()
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/Coins.skn");
    const QString b = p + QStringLiteral("/backUp/Coins.skn");
    const QString t = p + QStringLiteral("/Coins.skn0");
    TestSupport::writeFile(p + QStringLiteral("/Coins.skn"), "old database");
    TestSupport::writeFile(p + QStringLiteral("/Coins/.thumbs"), "hidden");
    TestSupport::writeFile(t + QStringLiteral("/Coins.skn"), "new database");
    TestSupport::writeFile(t + QStringLiteral("/Coins/custom-files/a.pdf"), "new pdf");
    QVERIFY(QDir().mkpath(b));
    const QMap<QString, QByteArray> oldImages = packageSwapContents(p + QStringLiteral("/Coins"));
    const QMap<QString, QByteArray> newImages = packageSwapContents(t + QStringLiteral("/Coins"));
    DropboxPackageSwap swap(p + QStringLiteral("/Coins.skn"), p + QStringLiteral("/Coins"),
                            b + QStringLiteral("/Coins.skn"), b + QStringLiteral("/Coins"),
                            t + QStringLiteral("/Coins.skn"), t + QStringLiteral("/Coins"));
    QVERIFY(swap.backUp());
    QVERIFY(swap.placeNew());
    QCOMPARE(TestSupport::readFile(p + QStringLiteral("/Coins.skn")), QByteArray("new database"));
    QCOMPARE(packageSwapContents(p + QStringLiteral("/Coins")), newImages);
    QCOMPARE(TestSupport::readFile(b + QStringLiteral("/Coins.skn")), QByteArray("old database"));
    QCOMPARE(packageSwapContents(b + QStringLiteral("/Coins")), oldImages);
    QVERIFY(DiskDatabase::tree(t).isEmpty());
}

QTEST_GUILESS_MAIN(TstDropboxPackageSwap)
#include "tst_dropboxpackageswap.moc"
