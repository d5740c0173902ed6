/*
 * Checks the workspace command that turns picture files into items. Each test runs on a fresh
 * workspace whose database, set up by open(), holds one existing item, with pictures written by
 * picture() under the in folder. New items are appended after that item in the order the files are
 * given, each titled by its file name cut at the first dot. Every image-list field gets the
 * picture through the image store, and thumbnails are registered by item position. A file the
 * store refuses still gives an item, without a picture, and every refused file is named in one
 * message box.
 */
#include "cvirerezuz.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "firstboxwatcher.h"
#include "itembatchfixture.h"
#include "itemsfromimages.h"
#include "noisyphotograph.h"
#include "testsupport.h"

#include <QDataStream>
#include <QFile>
#include <QtTest>

// Items from dropped pictures, through the workspace's command, against a
// real image store in a temporary KN_HOME.

using namespace ItemBatchFixture;

namespace {

const QString kImages = QStringLiteral("images");

// Bit-by-bit CRC-32 as PNG chunks need it: 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in without a branch; the register starts all ones and
// is inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims width x height pixels; it holds no pixels.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    // IHDR's data follows its type: width and height, then five one-byte fields, 13 bytes in all,
    // which is the length written below; QDataStream writes big-endian by default, as PNG
    // requires.
    QDataStream(&ihdr, QIODevice::Append)
        << width << height << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    QDataStream out(&png, QIODevice::Append);
    out << quint32(13);
    out.writeRawData(ihdr.constData(), ihdr.size());
    // The CRC covers the chunk type and data but never the length, which is why ihdr holds the
    // type too.
    out << crc32(ihdr);
    const QByteArray idat("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12);
    // The length counts data only, so the four type bytes are taken off the 12.
    out << quint32(idat.size() - 4);
    out.writeRawData(idat.constData(), idat.size());
    // IEND is written with a zero length and a CRC of its type alone.
    out << crc32(idat) << quint32(0);
    out.writeRawData("IEND", 4);
    out << crc32("IEND");
    return png;
}

// The thumbnail files registered for a position, all present on disk.
bool thumbnailsExist(CVirerezuz &ws, int position)
{
    // Positions are item positions, so the existing item is 0 and the first new item is 1; a
    // position with no registered names counts as missing.
    const QStringList names = ws.storage()->getThumbFileName().value(position);
    if (names.isEmpty())
        return false;
    for (const QString &name : names) {
        if (!QFile::exists(name))
            return false;
    }
    return true;
}

} // namespace

class TstItemsFromImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void filesBecomeItemsInDropOrder();
    void accentedNames_data();
    void accentedNames();
    void eachImageListFieldGetsItsOwnCopy();
    void refusedFilesGiveItemsWithoutPictureAndOneMessage();
    void batchesOfFiftyAreWaitedFor();

private:
    QString picture(const QString &name, int index, const char *format = nullptr);
    void open(const QVector<DF::sdtype> &fields);

    TestSupport::KnHome *m_home = nullptr;
    CVirerezuz *m_ws = nullptr;
};

void TstItemsFromImages::initTestCase()
{
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    QVERIFY(settings.saveSettings());
}

void TstItemsFromImages::cleanupTestCase()
{
    delete m_home;
}

void TstItemsFromImages::init()
{
    m_ws = new CVirerezuz;
}

void TstItemsFromImages::cleanup()
{
    delete m_ws;
    m_ws = nullptr;
    QDir(m_home->filePath(QStringLiteral("db"))).removeRecursively();
    QDir(m_home->filePath(QStringLiteral("in"))).removeRecursively();
}

QString TstItemsFromImages::picture(const QString &name, int index, const char *format)
{
    // Each picture lands under in/ in the temporary home, which cleanup() removes; a null format
    // lets QImage choose it from the suffix.
    const QString path = m_home->filePath(QStringLiteral("in/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestSupport::noisyPhotograph(index, 48, 32).save(path, format);
    return path;
}

void TstItemsFromImages::open(const QVector<DF::sdtype> &fields)
{
    QVERIFY(setUp(*m_ws, m_home->filePath(QStringLiteral("db")), fields));
    // The existing item makes new items start at index 1, which the checks and the thumbnailsExist
    // positions assume.
    addItem(*m_ws, QStringLiteral("Existing"));
    show(*m_ws);
}

void TstItemsFromImages::filesBecomeItemsInDropOrder()
{
    open({ field(DF::TypeString, QStringLiteral("title")),
           field(DF::TypeIcon, QStringLiteral("thumb")), field(DF::TypeImageList, kImages) });
    const QStringList files
        = { picture(QStringLiteral("zeta.jpg"), 1), picture(QStringLiteral("a.b.c.jpg"), 2),
            picture(QStringLiteral("mid.png"), 3) };
    // The bar's value when the progress box goes away.
    int lastValue = -1;
    {
        // The watcher reads the bar's value when the progress box closes; the driver has no
        // handlers, so any message box would show up in seen and fail the check.
        BoxWatcher boxes({}, [&lastValue](CProgressDialog *box) { lastValue = box->value(); });
        BoxDriver driver;
        m_ws->createItemFromImage(files);
        QVERIFY2(driver.seen.isEmpty(), qPrintable(driver.seen.join(QLatin1Char('|'))));
    }

    QCOMPARE(lastValue, 99);
    DF &db = *m_ws->dataFile();
    QCOMPARE(db.doc.lines.size(), 4);
    QVERIFY(db.modified);
    // "a.b.c.jpg" becomes "a": the title stops at the first dot, not the last.
    const QStringList names = { "zeta", "a", "mid" };
    for (int k = 0; k < 3; ++k) {
        const DF::slinedata *item = db.doc.lines.at(k + 1);
        QCOMPARE(item->getStringValue(0, DF::TypeString, QStringLiteral("title")), names.at(k));
        const QList<idNameImg> pictures = item->getListIdNameImg(2, kImages);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.at(0).name, names.at(k));
        // The stored picture is a file of the store, looked up by its id, not the dropped file.
        QVERIFY(QFile::exists(m_ws->storage()->getNamebyID(pictures.at(0).id)));
        // Unlike series copies, these items get a non-zero uid at once.
        QVERIFY(item->uid != 0);
        QVERIFY2(thumbnailsExist(*m_ws, k + 1), qPrintable(names.at(k)));
    }
    QCOMPARE(m_ws->listWidget()->grid->rowCount(), 4);
}

void TstItemsFromImages::accentedNames_data()
{
    QTest::addColumn<bool>("ignoreDiaeresis");
    QTest::addColumn<QString>("searchForm");

    QTest::newRow("folded") << true << QStringLiteral("denier");
    QTest::newRow("as written") << false << QStringLiteral("Dénier");
}

void TstItemsFromImages::accentedNames()
{
    QFETCH(bool, ignoreDiaeresis);
    QFETCH(QString, searchForm);
    open({ field(DF::TypeString, QStringLiteral("title")), field(DF::TypeImageList, kImages) });
    // With this property the search form folds case and accents ("Dénier" to "denier"); without it
    // the search form equals the shown text.
    if (ignoreDiaeresis)
        m_ws->dataFile()->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    m_ws->createItemFromImage({ picture(QStringLiteral("Dénier.jpg"), 4) });
    const DF::slinedata *item = m_ws->dataFile()->doc.lines.last();
    QCOMPARE(item->getStringValue(0, DF::TypeString, QString()), QStringLiteral("Dénier"));
    QCOMPARE(item->getStringValueNoModified(0, DF::TypeString, QString()), searchForm);
}

void TstItemsFromImages::eachImageListFieldGetsItsOwnCopy()
{
    open({ field(DF::TypeString, QStringLiteral("title")),
           field(DF::TypeImageList, QStringLiteral("front")),
           field(DF::TypeImageList, QStringLiteral("back")) });
    m_ws->createItemFromImage({ picture(QStringLiteral("coin.png"), 5, "PNG") });
    const DF::slinedata *item = m_ws->dataFile()->doc.lines.last();
    const QList<idNameImg> front = item->getListIdNameImg(1, QStringLiteral("front"));
    const QList<idNameImg> back = item->getListIdNameImg(2, QStringLiteral("back"));
    QCOMPARE(front.size(), 1);
    QCOMPARE(back.size(), 1);
    // Two image-list fields get two stored files with their own ids rather than one shared entry.
    QVERIFY(front.at(0).id != back.at(0).id);
    QVERIFY(QFile::exists(m_ws->storage()->getNamebyID(front.at(0).id)));
    QVERIFY(QFile::exists(m_ws->storage()->getNamebyID(back.at(0).id)));
    QCOMPARE(imageFiles(*m_ws).size(), 2);
}

// A file the store refused used to leave a picture entry with a negative id
// in the item, saved into the file as a reference to nothing.
void TstItemsFromImages::refusedFilesGiveItemsWithoutPictureAndOneMessage()
{
    open({ field(DF::TypeString, QStringLiteral("title")), field(DF::TypeImageList, kImages) });
    const QString text = m_home->filePath(QStringLiteral("in/letter.jpg"));
    QVERIFY(TestSupport::writeFile(text, "Dear collector, this is no picture."));
    const QString huge = m_home->filePath(QStringLiteral("in/huge.png"));
    // The header declares 20000 by 20000 pixels and holds no pixel data; the store refuses it,
    // just as it refuses the text file named .jpg.
    QVERIFY(TestSupport::writeFile(huge, pngHeaderOnly(20000, 20000)));
    const QString good = picture(QStringLiteral("good.jpg"), 6);
    BoxDriver driver;
    // The order text, good, huge maps to items at indices 1, 2 and 3; only index 2 gets a picture,
    // yet each refused file still yields an item titled from its name.
    m_ws->createItemFromImage({ text, good, huge });

    DF &db = *m_ws->dataFile();
    QCOMPARE(db.doc.lines.size(), 4);
    QCOMPARE(db.doc.lines.at(1)->getListIdNameImgSize(1, kImages), 0);
    QCOMPARE(db.doc.lines.at(2)->getListIdNameImgSize(1, kImages), 1);
    QCOMPARE(db.doc.lines.at(3)->getListIdNameImgSize(1, kImages), 0);
    QCOMPARE(db.doc.lines.at(1)->getStringValue(0, DF::TypeString, QString()),
             QStringLiteral("letter"));
    // The refusals are gathered into one box naming both files, and the command keeps the list for
    // refusedFiles().
    QCOMPARE(driver.seen.size(), 1);
    const QString message = driver.seen.at(0);
    QVERIFY2(message.contains(QStringLiteral("letter.jpg"))
                 && message.contains(QStringLiteral("huge.png"))
                 && !message.contains(QStringLiteral("good.jpg")),
             qPrintable(message));
    QCOMPARE(m_ws->itemsFromImages()->refusedFiles().size(), 2);
    QCOMPARE(imageFiles(*m_ws).size(), 1);
}

void TstItemsFromImages::batchesOfFiftyAreWaitedFor()
{
    open({ field(DF::TypeString, QStringLiteral("title")), field(DF::TypeImageList, kImages) });
    QStringList files;
    // 120 files cross two batch boundaries: before the 51st file (index 50) and before the 101st
    // (index 100).
    for (int i = 0; i < 120; ++i)
        files << picture(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')), i, "PNG");
    // Before the 51st and the 101st file, every earlier item has its
    // thumbnails.
    QStringList missing;
    // fileStarting carries the zero-based file index; at each boundary the item of every earlier
    // file, at position k + 1, must already have its thumbnails, so the earlier batch has been
    // waited for.
    connect(m_ws->itemsFromImages(), &ItemsFromImages::fileStarting, this, [&](int index) {
        if (index != 50 && index != 100)
            return;
        for (int k = 0; k < index; ++k) {
            if (!thumbnailsExist(*m_ws, k + 1))
                missing << QStringLiteral("%1 before %2").arg(k).arg(index);
        }
    });
    m_ws->createItemFromImage(files);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(','))));
    // 120 new items plus the existing one.
    QCOMPARE(m_ws->dataFile()->doc.lines.size(), 121);
    // When the command returns, every task has ended.
    for (int k = 1; k <= 120; ++k)
        QVERIFY2(thumbnailsExist(*m_ws, k), qPrintable(QString::number(k)));
}

QTEST_MAIN(TstItemsFromImages)
#include "tst_itemsfromimages.moc"
