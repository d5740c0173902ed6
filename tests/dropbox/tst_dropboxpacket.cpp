/*
 * Checks the packet format that carries a database file and its image folder. DropboxPacketWriter
 * turns the two into a byte stream handed out in batches, and DropboxPacketReader, fed that stream
 * in arbitrary pieces, rebuilds them inside a target as Imported.skn and the folder Imported. The
 * helpers header and element build packets by hand with QDataStream at Qt_4_8, so the writer can
 * be compared with a hand-made packet and the reader can be fed broken ones. Each reader gets a
 * FakeTransfer, whose flags record when it stops the download, and setTransfer and setTarget come
 * before the first getData.
 */
#include "dropboxpacket.h"
#include "testsupport.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The transfer as the reader sees it.
struct FakeTransfer
{
    // Set by the first lambda when the reader stops the transfer and cleared by the third; the
    // second lambda reports it.
    bool aborted = false;
    // Counts every stop, since the flag alone cannot show a stop that was cleared later, as
    // headerOnly needs.
    int aborts = 0;
    DropboxPacketReader::Transfer functions()
    {
        // All three lambdas capture this, so the FakeTransfer must outlive the reader that holds
        // them.
        return { [this] { aborted = true; ++aborts; }, [this] { return aborted; },
                 [this] { aborted = false; } };
    }
};

// Every file below folder, by relative path, with its bytes.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // Lists files only, hidden and system ones too, through every sub-folder; folders get no key,
    // so an empty folder leaves no trace.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Keys are relative to folder with '/' separators, the same form as
        // SampleDatabase::expected.
        tree.insert(QDir(folder).relativeFilePath(it.filePath()), TestSupport::readFile(it.filePath()));
    }
    return tree;
}

// Every entry below folder, folders included, as sorted relative paths; used to find anything
// written outside a target.
QStringList entriesOf(const QString &folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(QDir(folder).relativeFilePath(it.next()));
    all.sort();
    return all;
}

// Builds a header by hand: a 32-bit tag, the database file name, the database bytes and the
// element count, all in QDataStream's Qt_4_8 form.
QByteArray header(const QString &name, const QByteArray &database, qint32 count, bool nullDatabase = false)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << quint32(0x73796E63) << name;
    // With nullDatabase the array is streamed as a null QByteArray, which the "null database" row
    // expects to raise an error, while the empty one in "empty database" raises none.
    if (nullDatabase)
        out << QByteArray();
    else
        out << database;
    out << count;
    return bytes;
}

// One element: its name, then its bytes; with null the bytes go out as a null QByteArray, which
// the "null image element" row expects to become an empty file.
QByteArray element(const QString &name, const QByteArray &bytes, bool null = false)
{
    QByteArray piece;
    QDataStream out(&piece, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << name;
    if (null)
        out << QByteArray();
    else
        out << bytes;
    return piece;
}

// A database with an image folder of every kind of entry.
struct SampleDatabase
{
    QTemporaryDir dir;
    QString database;
    QString images;
    // The hidden file, the link and the empty folder made below are never put in here, because
    // they are not expected to travel.
    QMap<QString, QByteArray> expected; // relative to the image folder

    SampleDatabase()
    {
        database = dir.filePath(QStringLiteral("Coins.skn"));
        images = dir.filePath(QStringLiteral("Coins"));
        // The explicit length of 22 keeps the three trailing bytes, the first of them zero, which
        // a plain char* constructor would stop at.
        TestSupport::writeFile(database, QByteArray("SKN database bytes \0\1\2", 22));
        const QList<QPair<QString, QByteArray>> files = {
            { QStringLiteral("img0000002a.jpg"), QByteArray(3000, 'j') },
            { QStringLiteral("empty.dat"), QByteArray() },
            { QString::fromUtf8("name with spaces é.jpg"), QByteArray("spaces") },
            { QStringLiteral("custom-files/a.pdf"), QByteArray("pdf a") },
            { QStringLiteral("custom-files/old/b.pdf"), QByteArray("pdf b") },
            { QStringLiteral("only/old/c.pdf"), QByteArray("pdf c") },
        };
        for (const auto &file : files) {
            TestSupport::writeFile(images + QLatin1Char('/') + file.first, file.second);
            expected.insert(file.first, file.second);
        }
        // These three entries are made but left out of expected; roundTrip checks that none of
        // them reaches the target.
        TestSupport::writeFile(images + QStringLiteral("/.hidden"), "hidden");
        QFile::link(images + QStringLiteral("/img0000002a.jpg"), images + QStringLiteral("/link.jpg"));
        QDir().mkpath(images + QStringLiteral("/emptydir"));
    }

    // Collects every batch the writer hands out into one array; an empty result means write
    // failed, which roundTrip checks first.
    QByteArray packet()
    {
        DropboxPacketWriter writer(database, images);
        QByteArray bytes;
        if (!writer.write([&bytes](const QByteArray &batch) {
                bytes += batch;
                return true;
            }, 100))
            return QByteArray();
        return bytes;
    }
};

// Feeds a packet to a reader for target in the given pieces.
struct ReadResult
{
    // The reader's isComplete after the last piece.
    bool complete = false;
    // The number of error signals seen during the whole read.
    int errors = 0;
    // Whether the transfer was stopped and not cleared again.
    bool aborted = false;
};

// Feeds packet to a fresh reader in the given pieces, then whatever they leave: with pieces {7,
// 13} and a 100-byte packet, getData sees 7, 13 and then the last 80 bytes; pieces past the end
// only yield empty arrays.
ReadResult readPacket(const QByteArray &packet, const QString &targetFolder, const QList<int> &pieces)
{
    FakeTransfer transfer;
    DropboxPacketReader reader;
    reader.setTransfer(transfer.functions());
    // The database lands as Imported.skn and the pictures in the folder Imported inside
    // targetFolder.
    reader.setTarget(QFileInfo(targetFolder), QStringLiteral("Imported"));
    reader.reset();
    // The spy exists before any data arrives, so every error signal is counted.
    QSignalSpy errors(&reader, &DropboxPacketReader::error);
    int at = 0;
    for (int size : pieces) {
        reader.getData(packet.mid(at, size));
        at += size;
    }
    if (at < packet.size())
        reader.getData(packet.mid(at));
    return { reader.isComplete(), errors.size(), transfer.aborted };
}

} // namespace

class TstDropboxPacket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();
    void listingNameAndId_data();
    void listingNameAndId();
    void elementNames();
    void roundTrip();
    void writerMatchesTheFormat();
    void refusedPackets_data();
    void refusedPackets();
    void largestElement();
    void tooMuchWaiting();
    void noImages();
    void truncation();
    void headerOnly_data();
    void headerOnly();
    void writerRefusesLargeFiles();

private:
    // Lives as long as the test object, so it stays in place for every test function; initTestCase
    // stops the run if it is not valid.
    TestSupport::KnHome m_home;
};

void TstDropboxPacket::initTestCase()
{
    QVERIFY(m_home.isValid());
}

void TstDropboxPacket::names_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("docName");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    // Spaces are dropped and the base, database name and id are joined by "_" under
    // Kestrovanimbel: "World, 1900-1950" gives "World_1900_1950".
    QTest::newRow("example") << "My Varozo" << "World, 1900-1950" << "5f3a9c01"
                             << "Kestrovanimbel/MyVarozo_World_1900_1950_5f3a9c01.sknsync";
    // An empty database name still keeps its separator, hence the two underscores.
    QTest::newRow("no database name") << "Coins" << "" << "ab12" << "Kestrovanimbel/Coins__ab12.sknsync";
    // A letter followed by a combining accent stays as those two code points and is not merged
    // into one.
    QTest::newRow("decomposed letter stays")
        << "C" << QString::fromUtf8("Caf") + QChar('e') + QChar(0x0301) << "1"
        << QString::fromUtf8("Kestrovanimbel/C_Caf") + QChar('e') + QChar(0x0301) + QStringLiteral("_1.sknsync");
}

void TstDropboxPacket::names()
{
    QFETCH(QString, base);
    QFETCH(QString, docName);
    QFETCH(QString, id);
    QFETCH(QString, path);
    QCOMPARE(DropboxPacket::packetPath(base, docName, id), path);
    QCOMPARE(DropboxPacket::listingId(path), id);
    // remove changes the local copy base itself; the listing name must begin with the base without
    // spaces, e.g. "MyVarozo".
    QVERIFY(DropboxPacket::listingName(path).startsWith(base.remove(QLatin1Char(' '))));
}

void TstDropboxPacket::listingNameAndId_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::newRow("packet") << "/Kestrovanimbel/Coins_World_ab12.sknsync" << "Coins_World" << "ab12";
    // Without "_" the whole file name is both.
    QTest::newRow("no underscore") << "/Kestrovanimbel/ABC.sknsync" << "ABC" << "ABC";
    // Without an extension the id runs to the end of the file name.
    QTest::newRow("no extension") << "/Kestrovanimbel/Coins_ab12" << "Coins" << "ab12";
    QTest::newRow("neither") << "/Kestrovanimbel/ABC" << "ABC" << "ABC";
    QTest::newRow("no folder") << "Coins_ab12.sknsync" << "Coins" << "ab12";
    // Only the last "." ends the name; only the last "_" splits it.
    QTest::newRow("dots in the name") << "/K/My.Coins_x.y_7f.sknsync" << "My.Coins_x.y" << "7f";
    // A trailing "_" gives an empty id and the name before it.
    QTest::newRow("empty id") << "/K/Coins_.sknsync" << "Coins" << "";
    // Only the file name is split, so a "_" in a folder counts for nothing.
    QTest::newRow("underscore in the folder only") << "/a_b/ABC.sknsync" << "ABC" << "ABC";
}

void TstDropboxPacket::listingNameAndId()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, id);
    QCOMPARE(DropboxPacket::listingName(path), name);
    QCOMPARE(DropboxPacket::listingId(path), id);
}

void TstDropboxPacket::elementNames()
{
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("Coins"));
    TestSupport::writeFile(images + QStringLiteral("/img0000002a.jpg"), "x");
    TestSupport::writeFile(images + QStringLiteral("/custom-files/a.pdf"), "x");
    TestSupport::writeFile(images + QStringLiteral("/custom-files/old/b.pdf"), "x");
    // A file directly in the image folder keeps its own name.
    QCOMPARE(DropboxPacket::elementName(dir.path(), QStringLiteral("Coins"),
                                        QFileInfo(images + QStringLiteral("/img0000002a.jpg"))),
             QStringLiteral("img0000002a.jpg"));
    // A file in a sub-folder becomes its name followed by each folder below the image folder, each
    // after a backslash: custom-files/old/b.pdf gives "b.pdf\custom-files\old".
    QCOMPARE(DropboxPacket::elementName(dir.path(), QStringLiteral("Coins"),
                                        QFileInfo(images + QStringLiteral("/custom-files/a.pdf"))),
             QStringLiteral("a.pdf\\custom-files"));
    QCOMPARE(DropboxPacket::elementName(dir.path(), QStringLiteral("Coins"),
                                        QFileInfo(images + QStringLiteral("/custom-files/old/b.pdf"))),
             QStringLiteral("b.pdf\\custom-files\\old"));
}

void TstDropboxPacket::roundTrip()
{
    SampleDatabase sample;
    const QByteArray packet = sample.packet();
    QVERIFY(!packet.isEmpty());

    QList<QList<int>> chunkings;
    chunkings.append(QList<int>{ packet.size() });
    // One byte per piece: a list of packet.size() ones.
    chunkings.append(QVector<int>(packet.size(), 1).toList());
    // The fixed seed makes the 40 random chunkings the same in every run, so a failing one can be
    // repeated.
    QRandomGenerator random(20261214);
    for (int i = 0; i < 40; ++i) {
        QList<int> pieces;
        for (int left = packet.size(); left > 0;) {
            // Pieces of 1 to 600 bytes, the last one cut to what is left, so they add up to
            // packet.size() and readPacket has no rest to send.
            const int size = qMin(left, 1 + int(random.bounded(600)));
            pieces.append(size);
            left -= size;
        }
        chunkings.append(pieces);
    }
    for (const QList<int> &pieces : qAsConst(chunkings)) {
        QTemporaryDir target;
        const ReadResult result = readPacket(packet, target.path(), pieces);
        QVERIFY(result.complete);
        QCOMPARE(result.errors, 0);
        QCOMPARE(TestSupport::readFile(target.filePath(QStringLiteral("Imported.skn"))),
                 TestSupport::readFile(sample.database));
        const QMap<QString, QByteArray> tree = treeOf(target.filePath(QStringLiteral("Imported")));
        // The keys are compared first so that a failure shows which paths differ before the bytes
        // are checked.
        QCOMPARE(tree.keys(), sample.expected.keys());
        QVERIFY(tree == sample.expected);
        // The hidden file, the link and the empty folder did not travel.
        QVERIFY(!QFileInfo::exists(target.filePath(QStringLiteral("Imported/emptydir"))));
    }
}

void TstDropboxPacket::writerMatchesTheFormat()
{
    SampleDatabase sample;
    DropboxPacketWriter writer(sample.database, sample.images);
    QVERIFY(writer.check());
    // The expected packet is a header counting one element per file the writer will send, then one
    // element per file in the writer's own order.
    QByteArray expected = header(QStringLiteral("Coins.skn"), TestSupport::readFile(sample.database),
                                 writer.files().size());
    for (const QFileInfo &file : writer.files()) {
        // Names are made relative to the folder that holds the image folder; adding QByteArray("")
        // turns a null array read from an empty file into an empty one, so it is streamed with
        // length zero rather than as null.
        expected += element(DropboxPacket::elementName(QFileInfo(sample.images).absolutePath(),
                                                       QStringLiteral("Coins"), file),
                            TestSupport::readFile(file.absoluteFilePath()) + QByteArray(""));
    }
    QCOMPARE(sample.packet(), expected);
    // packetSize predicts the exact byte count before anything is written.
    QCOMPARE(writer.packetSize(), qint64(expected.size()));
    QTemporaryDir target;
    // The hand-built packet is also read back, in pieces of 7 and 13 bytes and then the rest.
    QVERIFY(readPacket(expected, target.path(), { 7, 13 }).complete);
}

// Packets the reader refuses, or takes with care.
void TstDropboxPacket::refusedPackets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("obstacle"); // "image-file", "database-folder" or empty
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("targetDeleted");
    QTest::addColumn<QString>("written"); // a file that must exist afterwards

    const QByteArray db("database");
    // Four bytes that make no valid header: an error signal and a stopped transfer.
    QTest::newRow("SYNC") << QByteArray("SYNC") << QString() << true << false << QString();
    QTest::newRow("null database") << header("a.skn", db, 0, true) << QString() << true << false << QString();
    // An empty but non-null database raises no error, yet the transfer is stopped without
    // completing.
    QTest::newRow("empty database") << header("a.skn", QByteArray(""), 0) << QString() << false << false
                                    << QString();
    // Only the streamed name "x" is kept (4 length bytes and 2 bytes of UTF-16); the data length
    // is replaced by 0x0BEBC201, which is 200,000,001, and no data follows.
    QTest::newRow("element of 200,000,001 bytes")
        << header("a.skn", db, 1) + element("x", QByteArray()).left(4 + 2) + QByteArray::fromHex("0BEBC201")
        << QString() << true << false << QString();
    // Names that climb out with "..", hold a '/', end in a separator, name a hidden file, or are
    // empty; each must raise an error and remove the target.
    const QStringList badNames{ "..\\..\\x", "x\\..\\..", "x\\a/b", "x\\", ".bashrc", "" };
    for (const QString &name : badNames) {
        QTest::newRow(qPrintable(QStringLiteral("name ") + name))
            << header("a.skn", db, 1) + element(name, "evil") << QString() << true << true << QString();
    }
    // A file named Imported blocks the image folder: no error signal, but the target is removed
    // and the transfer stopped.
    QTest::newRow("image folder taken by a file")
        << header("a.skn", db, 1) + element("x.jpg", "x") << "image-file" << false << true << QString();
    // A folder at Imported.skn blocks the database: no error signal and the target is kept, but
    // the transfer is stopped.
    QTest::newRow("database path taken by a folder")
        << header("a.skn", db, 0) << "database-folder" << false << false << QString();
    // A null element is written as an empty file, and the packet completes.
    QTest::newRow("null image element") << header("a.skn", db, 1) + element("e.jpg", QByteArray(), true)
                                        << QString() << false << false << "Imported/e.jpg";
}

void TstDropboxPacket::refusedPackets()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, obstacle);
    QFETCH(bool, error);
    QFETCH(bool, targetDeleted);
    QFETCH(QString, written);

    QTemporaryDir outer;
    const QString target = outer.filePath(QStringLiteral("target"));
    QDir().mkpath(target);
    if (obstacle == QLatin1String("image-file"))
        TestSupport::writeFile(target + QStringLiteral("/Imported"), "in the way");
    if (obstacle == QLatin1String("database-folder"))
        QDir().mkpath(target + QStringLiteral("/Imported.skn"));
    // A snapshot taken before reading, so that entries the test made can be told apart from
    // anything the reader left outside the target.
    const QStringList before = entriesOf(outer.path());

    // The small pieces split the header fields in the middle; readPacket sends anything past the
    // 1012 bytes afterwards.
    const ReadResult result = readPacket(packet, target, { 4, 3, 5, 1000 });
    QCOMPARE(result.errors > 0, error);
    // Only the null-element row may complete; every other row must end unfinished.
    QCOMPARE(result.complete, written.isEmpty() ? false : true);
    QCOMPARE(QFileInfo::exists(target), !targetDeleted);
    // An unfinished read must have stopped the transfer, and a finished one must not have.
    if (written.isEmpty()) {
        QVERIFY(result.aborted);
    } else {
        QVERIFY(!result.aborted);
        QVERIFY(QFileInfo(target + QLatin1Char('/') + written).isFile());
        QCOMPARE(QFileInfo(target + QLatin1Char('/') + written).size(), qint64(0));
    }
    // Nothing was written beside the target.
    for (const QString &entry : entriesOf(outer.path()))
        QVERIFY2(entry.startsWith(QStringLiteral("target")) || before.contains(entry), qPrintable(entry));
    // outer/x is where "..\..\x" would land, counted up from target/Imported.
    QVERIFY(!QFileInfo::exists(outer.filePath(QStringLiteral("x"))));
}

void TstDropboxPacket::largestElement()
{
    // An element of exactly the limit is taken.
    const QByteArray big(int(DropboxPacket::kMaxElement), 'b');
    // The count is 1, with a single element of exactly kMaxElement bytes.
    QByteArray packet = header("a.skn", "db", 1) + element("big.bin", big);
    QTemporaryDir target;
    QList<int> pieces;
    // Pieces of 16 MiB, the last one cut to what is left.
    for (int left = packet.size(); left > 0; left -= 16 * 1024 * 1024)
        pieces.append(qMin(left, 16 * 1024 * 1024));
    const ReadResult result = readPacket(packet, target.path(), pieces);
    QVERIFY(result.complete);
    // The whole element reaches the disk, not just a part of it.
    QCOMPARE(QFileInfo(target.filePath(QStringLiteral("Imported/big.bin"))).size(),
             DropboxPacket::kMaxElement);
}

void TstDropboxPacket::tooMuchWaiting()
{
    // Bytes left after the last element pile up; past the limit the packet
    // is refused when more come.
    const QByteArray packet = header("a.skn", "db", 0) + QByteArray(int(DropboxPacket::kMaxElement) + 1, 'z');
    QTemporaryDir target;
    FakeTransfer transfer;
    DropboxPacketReader reader;
    reader.setTransfer(transfer.functions());
    reader.setTarget(QFileInfo(target.path()), QStringLiteral("Imported"));
    QSignalSpy errors(&reader, &DropboxPacketReader::error);
    // The whole surplus of kMaxElement + 1 bytes in one call is neither completed nor refused yet.
    reader.getData(packet);
    QVERIFY(!reader.isComplete());
    QVERIFY(errors.isEmpty());
    // Only the next bytes push the pile past the limit and make the reader refuse.
    reader.getData("more");
    QCOMPARE(errors.size(), 1);
    // The first argument of the first error signal carries the message.
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Data is corrupted!"));
    QVERIFY(transfer.aborted);
}

void TstDropboxPacket::noImages()
{
    QTemporaryDir source;
    TestSupport::writeFile(source.filePath(QStringLiteral("Plain.skn")), "plain database");
    DropboxPacketWriter writer(source.filePath(QStringLiteral("Plain.skn")),
                               source.filePath(QStringLiteral("Plain")));
    QByteArray packet;
    QVERIFY(writer.write([&packet](const QByteArray &b) { packet += b; return true; }));
    // With no elements the count is the last header field, a qint32 zero streamed as four zero
    // bytes.
    QVERIFY(packet.endsWith(QByteArray(4, '\0')));
    QTemporaryDir target;
    QVERIFY(readPacket(packet, target.path(), { packet.size() }).complete);
    // The reader still creates the image folder, empty.
    QVERIFY(QFileInfo(target.filePath(QStringLiteral("Imported"))).isDir());
    QCOMPARE(TestSupport::readFile(target.filePath(QStringLiteral("Imported.skn"))), QByteArray("plain database"));
}

void TstDropboxPacket::truncation()
{
    // Two elements, the second with a sub-folder path, so the cuts fall inside every kind of
    // field.
    const QByteArray packet = header("a.skn", "database", 2) + element("x.jpg", "picture")
        + element("b.pdf\\custom-files\\old", "pdf");
    QTemporaryDir outer;
    // Every prefix from empty up to one byte short is read in one piece into its own folder, named
    // by its length; none may complete.
    for (int cut = 0; cut < packet.size(); ++cut) {
        const QString target = outer.filePath(QString::number(cut));
        QDir().mkpath(target);
        QVERIFY2(!readPacket(packet.left(cut), target, { cut }).complete, qPrintable(QString::number(cut)));
    }
    // Nothing outside the targets.
    for (const QString &entry : entriesOf(outer.path()))
        QVERIFY(QFileInfo(outer.filePath(entry.section(QLatin1Char('/'), 0, 0))).isDir());
    // Trailing bytes after the last element also keep the packet from completing.
    QTemporaryDir extra;
    QVERIFY(!readPacket(packet + "junk", extra.path(), { packet.size() + 4 }).complete);
}

void TstDropboxPacket::headerOnly_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("1 KB") << 1024;
    // 50 MB spans many 1 MiB pieces, while 1 KB fits in the first one.
    QTest::newRow("50 MB") << 50 * 1024 * 1024;
}

void TstDropboxPacket::headerOnly()
{
    QFETCH(int, size);
    const QByteArray database(size, 'd');
    const QByteArray packet = header("a.skn", database, 1) + element("x.jpg", "x");
    QTemporaryDir target;
    FakeTransfer transfer;
    DropboxPacketReader reader;
    reader.setTransfer(transfer.functions());
    reader.setTarget(QFileInfo(target.path()), QStringLiteral("Imported"));
    // In header-only mode the reader keeps the database bytes and then stops the transfer.
    reader.setHeaderOnly(true);
    reader.reset();
    // Feeds 1 MiB at a time and stops at the first abort, as a download would end there.
    for (int at = 0; at < packet.size(); at += 1024 * 1024) {
        reader.getData(packet.mid(at, 1024 * 1024));
        if (transfer.aborts)
            break;
    }
    // Exactly one stop, and the reader cleared the flag again afterwards through the third lambda.
    QCOMPARE(transfer.aborts, 1);
    QVERIFY(!transfer.aborted);
    QVERIFY(reader.databaseBytes() == database);
    QCOMPARE(reader.packetDatabaseName(), QStringLiteral("a.skn"));
    // Nothing is written into the target in header-only mode.
    QVERIFY(entriesOf(target.path()).isEmpty());
}

void TstDropboxPacket::writerRefusesLargeFiles()
{
    // One byte over the limit.
    const qint64 tooLarge = DropboxPacket::kMaxElement + 1;
    // First the image is made too large, then the database.
    for (const QString &which : { QStringLiteral("image"), QStringLiteral("database") }) {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("Big.skn"));
        const QString image = dir.filePath(QStringLiteral("Big/custom-files/film.mov"));
        TestSupport::writeFile(database, "db");
        TestSupport::writeFile(image, "x");
        QFile large(which == QLatin1String("image") ? image : database);
        QVERIFY(large.resize(tooLarge)); // sparse
        DropboxPacketWriter writer(database, dir.filePath(QStringLiteral("Big")));
        int batches = 0;
        // write fails before any batch is handed out, so no part of the packet leaves.
        QVERIFY(!writer.write([&batches](const QByteArray &) { ++batches; return true; }));
        QCOMPARE(batches, 0);
        // refusedFile names the oversized file by its absolute path.
        QCOMPARE(writer.refusedFile(), QFileInfo(large.fileName()).absoluteFilePath());
    }
}

QTEST_GUILESS_MAIN(TstDropboxPacket)
#include "tst_dropboxpacket.moc"
