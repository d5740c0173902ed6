/*
 * Checks the record classes built from service replies: QDropboxFileInfo read from a folder
 * listing and from file or folder metadata, and QDropboxAccount read from an account reply. A
 * listing holds its entries under one array member, from which contents() builds one
 * QDropboxFileInfo per object element. Sizes in the thousands of millions are used to check that
 * 64-bit values survive parsing, copying and the getters. Copies are checked both for what they
 * carry over and for what they rebuild.
 */
#include "qdropboxaccount.h"
#include "qdropboxfileinfo.h"

#include <QTest>

namespace {

// A two-entry listing shared by two slots; the second entry has brackets and braces in its name
// and a size of 3000000000, which does not fit a signed 32-bit integer.
const char kListing[] = R"({"entries": [
  {".tag": "file", "name": "Stamps_Main_17.sknsync", "path_lower": "/kestrovanimbel/stamps_main_17.sknsync",
   "path_display": "/Kestrovanimbel/Stamps_Main_17.sknsync", "id": "id:a1",
   "client_modified": "2020-05-17T10:11:12Z", "server_modified": "2020-05-17T10:11:13Z",
   "rev": "a1c10ce0dd78", "size": 7212, "content_hash": "e3b0"},
  {".tag": "file", "name": "Coins [1900] {old}.sknsync", "path_lower": "/kestrovanimbel/coins [1900] {old}.sknsync",
   "path_display": "/Kestrovanimbel/Coins [1900] {old}.sknsync", "id": "id:a2",
   "client_modified": "2021-01-02T03:04:05Z", "server_modified": "2021-01-02T03:04:06Z",
   "rev": "a1c10ce0dd79", "size": 3000000000, "content_hash": "e3b1"}],
 "cursor": "ZtkX9", "has_more": false})";

} // namespace

class TstQDropboxRecords : public QObject
{
    Q_OBJECT

private slots:
    void listingOfTwoFiles();
    void folderMetadata();
    void fileSizes_data();
    void fileSizes();
    void copyIsRebuiltFromTheDocument();
    void accountFigures_data();
    void accountFigures();
    void accountCopy();
};

void TstQDropboxRecords::listingOfTwoFiles()
{
    const QDropboxFileInfo listing(QString::fromUtf8(kListing));
    QVERIFY(listing.isValid());
    // isDir is true here because the reply holds an entries array; the reply itself has no size,
    // so getSize gives 0.
    QVERIFY(listing.isDir());
    QCOMPARE(listing.getSize(), quint64(0));
    const QList<QDropboxFileInfo> files = listing.contents();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).getPathDisplay(), QStringLiteral("/Kestrovanimbel/Stamps_Main_17.sknsync"));
    QCOMPARE(files.at(0).getClientModified(), QDateTime(QDate(2020, 5, 17), QTime(10, 11, 12), Qt::UTC));
    QCOMPARE(files.at(0).getSize(), quint64(7212));
    QCOMPARE(files.at(0).getRevision(), QStringLiteral("a1c10ce0dd78"));
    // A name with brackets and braces, and a size past 32 bits.
    QCOMPARE(files.at(1).getName(), QStringLiteral("Coins [1900] {old}.sknsync"));
    QCOMPARE(files.at(1).getSize(), quint64(3000000000ULL));
    QCOMPARE(files.at(1).getTag(), QStringLiteral("file"));
    QVERIFY(!files.at(0).isDir());

    // Elements that are no objects are left out.
    const QDropboxFileInfo mixed(QStringLiteral("{\"entries\": [\"x\", {\"name\": \"y\"}]}"));
    QCOMPARE(mixed.contents().size(), 1);
    QCOMPARE(mixed.contents().at(0).getName(), QStringLiteral("y"));
}

void TstQDropboxRecords::folderMetadata()
{
    const QDropboxFileInfo folder(QStringLiteral(
        "{\".tag\": \"folder\", \"name\": \"Kestrovanimbel\", \"path_lower\": \"/kestrovanimbel\", "
        "\"path_display\": \"/Kestrovanimbel\", \"id\": \"id:f1\"}"));
    // Metadata without size, rev or time members gives 0, an empty revision and invalid times.
    QCOMPARE(folder.getSize(), quint64(0));
    QVERIFY(folder.getRevision().isEmpty());
    QVERIFY(!folder.getClientModified().isValid());
    QVERIFY(!folder.getServerModified().isValid());
    // isDir looks at the listing, not at the tag.
    QVERIFY(!folder.isDir());
    QVERIFY(folder.contents().isEmpty());
    QCOMPARE(folder.getTag(), QStringLiteral("folder"));

    // An invalid reply keeps the defaults: the times of construction.
    const QDropboxFileInfo invalid(QStringLiteral("not json"));
    QVERIFY(!invalid.isValid());
    QVERIFY(invalid.getClientModified().isValid());
}

void TstQDropboxRecords::fileSizes_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("small") << "1234" << quint64(1234);
    // The rows straddle the limits: 2147483648 is one past the signed 32-bit maximum, 3000000000
    // lies between that and the unsigned maximum 4294967295, and 5368709120, five times
    // 1073741824, is past both.
    QTest::newRow("2 GiB") << "2147483648" << quint64(2147483648ULL);
    QTest::newRow("three thousand million") << "3000000000" << quint64(3000000000ULL);
    QTest::newRow("5 GiB") << "5368709120" << quint64(5368709120ULL);
}

void TstQDropboxRecords::fileSizes()
{
    QFETCH(QString, size);
    QFETCH(quint64, expected);
    // The same number goes under both size and bytes, so getSize and bytes() must agree on every
    // row.
    const QDropboxFileInfo file(QStringLiteral("{\"name\": \"a\", \"size\": ") + size
                                + QStringLiteral(", \"bytes\": ") + size + QLatin1Char('}'));
    QCOMPARE(file.getSize(), expected);
    QCOMPARE(file.bytes(), expected);
}

void TstQDropboxRecords::copyIsRebuiltFromTheDocument()
{
    QObject owner;
    QDropboxFileInfo file(QStringLiteral("{\"name\": \"a\", \"size\": 10}"), &owner);
    // setSize changes only the live object: the copy is rebuilt from the document text and reads
    // the parsed 10, not 99, while the QObject parent is carried over.
    file.setSize(99);
    const QDropboxFileInfo copy(file);
    QCOMPARE(copy.getSize(), quint64(10));
    QCOMPARE(copy.parent(), &owner);
    QDropboxFileInfo assigned;
    // Assignment rebuilds the same way as copying.
    assigned = file;
    QCOMPARE(assigned.getSize(), quint64(10));

    const QDropboxFileInfo listing(QString::fromUtf8(kListing));
    // A copied listing parses its entries again, keeping the large size of the second entry.
    const QDropboxFileInfo listingCopy(listing);
    QCOMPARE(listingCopy.contents().size(), 2);
    QCOMPARE(listingCopy.contents().at(1).getSize(), quint64(3000000000ULL));
}

void TstQDropboxRecords::accountFigures_data()
{
    QTest::addColumn<quint64>("allocated");
    QTest::addColumn<quint64>("used");
    QTest::newRow("1 GiB") << quint64(1ULL << 30) << quint64(12345);
    QTest::newRow("3 GiB") << quint64(3ULL << 30) << quint64(1ULL << 30);
    // 2 << 40 is 2199023255552; used may exceed allocated, and both figures are returned as read
    // with no check between them.
    QTest::newRow("2 TiB, used 5 TiB") << quint64(2ULL << 40) << quint64(5ULL << 40);
}

void TstQDropboxRecords::accountFigures()
{
    QFETCH(quint64, allocated);
    QFETCH(quint64, used);
    // %1 appears twice, in allocated2 and in the nested allocation object, and arg fills each
    // occurrence.
    const QString text = QStringLiteral(
                             "{\"account_id\": \"dbid:1\", \"email\": \"f@example.org\", "
                             "\"email_verified\": true, \"country\": \"DE\", \"allocated2\": %1, "
                             "\"used\": %2, \"allocation\": {\".tag\": \"individual\", "
                             "\"allocated\": %1}}")
                             .arg(allocated)
                             .arg(used);
    const QDropboxAccount account(text);
    QVERIFY(account.isValid());
    QCOMPARE(account.getAllocatedSpace(), allocated);
    QCOMPARE(account.getUsedSpace(), used);
    QCOMPARE(account.getEmail(), QStringLiteral("f@example.org"));
    QVERIFY(account.getEmailVerified());
}

void TstQDropboxRecords::accountCopy()
{
    QObject owner;
    const QDropboxAccount account(
        QStringLiteral("{\"account_id\": \"dbid:1\", \"display_name\": \"Franz\", \"email\": "
                       "\"f@example.org\", \"email_verified\": true, \"disabled\": false, "
                       "\"country\": \"DE\", \"locale\": \"en\", \"referral_link\": "
                       "\"https://db.tt/x\", \"is_paired\": true, \"allocated2\": 2199023255552, "
                       "\"used\": 5}"),
        &owner);
    const QDropboxAccount copy(account);
    // The copy carries every account field over yet reports itself invalid, so validity is not
    // part of what is copied.
    QVERIFY(!copy.isValid());
    QCOMPARE(copy.parent(), &owner);
    QCOMPARE(copy.getAccountId(), QStringLiteral("dbid:1"));
    QCOMPARE(copy.getDisplayName(), QStringLiteral("Franz"));
    QCOMPARE(copy.display_name(), QStringLiteral("Franz"));
    QCOMPARE(copy.getEmail(), QStringLiteral("f@example.org"));
    QCOMPARE(copy.getCountry(), QStringLiteral("DE"));
    QCOMPARE(copy.getLocale(), QStringLiteral("en"));
    // referral_link comes back as a QUrl built from the member's text.
    QCOMPARE(copy.referral_link(), QUrl(QStringLiteral("https://db.tt/x")));
    QVERIFY(copy.getIsPaired());
    QVERIFY(copy.getEmailVerified());
    QCOMPARE(copy.getAllocatedSpace(), quint64(2199023255552ULL));
    QCOMPARE(copy.getUsedSpace(), quint64(5));
}

QTEST_GUILESS_MAIN(TstQDropboxRecords)
#include "tst_qdropboxrecords.moc"
