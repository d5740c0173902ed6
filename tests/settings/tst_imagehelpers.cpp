/*
 * Exercises the image helpers from imagehelpers.h through Qt Test's data-driven slots. It covers
 * byte-array and base64 round trips, decoding files with an optional fit size, refusing
 * non-regular files without blocking, descriptor reuse after a file closes, a pixel-count limit
 * and the fit-scale arithmetic. Test pictures come from sample(), which paints a fixed gradient,
 * or from writeMonoPng(), which gives large pictures in small files. File rows share one
 * QTemporaryDir, m_dir, whose files each _data slot writes before its test slot fetches the rows
 * by column name and type.
 */
#include "imagehelpers.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a fixed test picture: red steps by 20 per column and green by 10 per row, both wrapping
// at 256, blue stays at 77, and alpha is 128 on even columns and 255 on odd ones; pixel (1, 2),
// for instance, is (20, 20, 77, 255). Formats without alpha, such as RGB32, keep only the colour.
QImage sample(QImage::Format format, int width, int height)
{
    QImage image(width, height, format);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 20 % 256, y * 10 % 256, 77, 128 + x % 2 * 127));
    }
    return image;
}

// A 1-bit picture whose PNG file is tiny however many pixels it has.
bool writeMonoPng(const QString &path, int width, int height)
{
    // Format_Mono stores one bit per pixel, so even 10001 x 10000 needs only about 12.5 MB in
    // memory; isNull() catches an allocation that failed, and fill(0) makes the picture uniform so
    // its PNG compresses well.
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return false;
    image.fill(0);
    return image.save(path, "PNG");
}

} // namespace

// Lets ImageReadError be held in a QVariant, which QTest::addColumn and QFETCH need for the error
// column.
Q_DECLARE_METATYPE(ImageReadError)

class tst_ImageHelpers : public QObject
{
    Q_OBJECT

private slots:
    void byteArrayRoundTrip_data();
    void byteArrayRoundTrip();
    void damagedBytesGiveNullImage_data();
    void damagedBytesGiveNullImage();
    void copyImageIsSeparate();
    void base64IsPngDataUrl();
    void readImageFile_data();
    void readImageFile();
    void fifoIsRefusedWithoutBlocking();
    void descriptorClosesWithTheFile_data();
    void descriptorClosesWithTheFile();
    void oversizedStreamImageIsNotDecoded();
    void calcFitScale_data();
    void calcFitScale();

private:
    // One temporary folder for the whole test object; the files the slots write in it stay until
    // the object is destroyed.
    QTemporaryDir m_dir;
};

void tst_ImageHelpers::byteArrayRoundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("ARGB32 with alpha") << sample(QImage::Format_ARGB32, 10, 20);
    QTest::newRow("RGB32") << sample(QImage::Format_RGB32, 7, 3);
    // A null image must come back null, not as an empty but valid image.
    QTest::newRow("null") << QImage();
}

void tst_ImageHelpers::byteArrayRoundTrip()
{
    QFETCH(QImage, image);
    const QImage back = byteArrayToImage(imageToByteArray(image));
    QCOMPARE(back.isNull(), image.isNull());
    // QImage equality compares size, format and pixels, so the round trip must keep the pixel
    // format as well.
    QCOMPARE(back, image);
}

void tst_ImageHelpers::damagedBytesGiveNullImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = imageToByteArray(sample(QImage::Format_ARGB32, 10, 20));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("this is not an image at all");
    // The bytes begin as a valid serialisation of a 10 x 20 picture but stop halfway.
    QTest::newRow("truncated") << good.left(good.size() / 2);
}

void tst_ImageHelpers::damagedBytesGiveNullImage()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(byteArrayToImage(bytes).isNull());
}

void tst_ImageHelpers::copyImageIsSeparate()
{
    QImage original = sample(QImage::Format_ARGB32, 10, 20);
    // Deep copy taken before copyImage runs, so any change that reaches the original shows up.
    const QImage before = original.copy();
    // copyImage returns a heap object the caller owns; the scoped pointer frees it.
    QScopedPointer<QImage> copy(copyImage(original));
    QCOMPARE(copy->size(), QSize(10, 20));
    QCOMPARE(*copy, before);
    // Painting the copy red must leave the original exactly as it was.
    copy->fill(Qt::red);
    QCOMPARE(original, before);
}

void tst_ImageHelpers::base64IsPngDataUrl()
{
    const QImage image = sample(QImage::Format_ARGB32, 4, 4);
    const QString url = imageToBase64(image);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    QVERIFY(url.startsWith(prefix));
    const QByteArray png = QByteArray::fromBase64(url.mid(prefix.size()).toLatin1());
    // The PNG reader may return a different pixel format, so the decoded picture is converted to
    // ARGB32 before the comparison.
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32), image);
}

void tst_ImageHelpers::readImageFile_data()
{
    QVERIFY(m_dir.isValid());
    const QString dir = m_dir.path() + QLatin1Char('/');
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<ImageReadError>("error");

    QVERIFY(sample(QImage::Format_RGB32, 1000, 500).save(dir + "wide.jpg", "JPG"));
    QVERIFY(sample(QImage::Format_RGB32, 100, 50).save(dir + "small.jpg", "JPG"));
    QVERIFY(sample(QImage::Format_ARGB32, 60, 90).save(dir + "tall.png", "PNG"));
    // 10001 x 10000 is 100,010,000 pixels, one row over the 100,000,000 that limit.png reaches
    // exactly; the rows expect TooManyPixels for the first and success for the second.
    QVERIFY(writeMonoPng(dir + "huge.png", 10001, 10000));
    QVERIFY(writeMonoPng(dir + "limit.png", 10000, 10000));
    QFile garbage(dir + "garbage.jpg");
    QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("not a picture") > 0);
    garbage.close();
    // zero.jpg points at a character device and link.jpg at wide.jpg, so the rows check that links
    // are followed and that the target's type decides the result.
    QVERIFY(::symlink("/dev/zero", QFile::encodeName(dir + "zero.jpg").constData()) == 0);
    QVERIFY(::symlink(QFile::encodeName(dir + "wide.jpg").constData(),
                      QFile::encodeName(dir + "link.jpg").constData())
            == 0);

    QTest::newRow("jpeg") << dir + "wide.jpg" << QSize() << QSize(1000, 500)
                          << ImageReadError::None;
    // Fitting keeps the aspect ratio: 1000 x 500 into 384 x 384 scales by 0.384 to 384 x 192.
    QTest::newRow("jpeg decoded to fit")
        << dir + "wide.jpg" << QSize(384, 384) << QSize(384, 192) << ImageReadError::None;
    // Small pictures grow: 100 x 50 scales by 3.84 to the same 384 x 192.
    QTest::newRow("jpeg enlarged to fit")
        << dir + "small.jpg" << QSize(384, 384) << QSize(384, 192) << ImageReadError::None;
    // Height decides here: 256 / 90 = 2.844 makes the width 60 x 2.844 = 170.7, expected as 170,
    // so the width is rounded down.
    QTest::newRow("png decoded to fit")
        << dir + "tall.png" << QSize(256, 256) << QSize(170, 256) << ImageReadError::None;
    QTest::newRow("link to a picture")
        << dir + "link.jpg" << QSize() << QSize(1000, 500) << ImageReadError::None;
    QTest::newRow("exactly 100 megapixels")
        << dir + "limit.png" << QSize() << QSize(10000, 10000) << ImageReadError::None;
    QTest::newRow("over 100 megapixels")
        << dir + "huge.png" << QSize() << QSize() << ImageReadError::TooManyPixels;
    // The limit is judged on the file's own size, so a small fit size does not let the huge
    // picture through.
    QTest::newRow("over 100 megapixels, even to fit")
        << dir + "huge.png" << QSize(256, 256) << QSize() << ImageReadError::TooManyPixels;
    QTest::newRow("not a picture")
        << dir + "garbage.jpg" << QSize() << QSize() << ImageReadError::Unreadable;
    QTest::newRow("missing") << dir + "none.jpg" << QSize() << QSize() << ImageReadError::Missing;
    QTest::newRow("folder") << m_dir.path() << QSize() << QSize() << ImageReadError::NotRegularFile;
    QTest::newRow("link to a device")
        << dir + "zero.jpg" << QSize() << QSize() << ImageReadError::NotRegularFile;
}

void tst_ImageHelpers::readImageFile()
{
    QFETCH(QString, path);
    QFETCH(QSize, fitInto);
    QFETCH(QSize, size);
    QFETCH(ImageReadError, error);
    // Starts at a value other than None, so success rows show that readImageFile wrote None
    // itself.
    ImageReadError got = ImageReadError::Unreadable;
    const QImage image = ::readImageFile(path, fitInto, &got);
    QCOMPARE(got, error);
    // An invalid expected size, QSize(), means the row expects a null image.
    QCOMPARE(image.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(image.size(), size);
}

// A FIFO (or a link to one) has no writer: reading it would wait for ever.
void tst_ImageHelpers::fifoIsRefusedWithoutBlocking()
{
    QVERIFY(m_dir.isValid());
    const QByteArray fifo = QFile::encodeName(m_dir.filePath("pipe.jpg"));
    const QByteArray link = QFile::encodeName(m_dir.filePath("pipelink.jpg"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    QVERIFY(::symlink(fifo.constData(), link.constData()) == 0);

    // The reads run on their own thread, so a blocking open stalls only that thread; done tells
    // the main thread that the reads finished.
    std::atomic<bool> done { false };
    std::atomic<int> nulls { 0 };
    std::thread reader([&] {
        for (const QByteArray &path : { fifo, link }) {
            ImageReadError error = ImageReadError::None;
            QFile file;
            // Each path scores one when readImageFile returns a null image with NotRegularFile and
            // one when openRegularFile refuses it, so four means both paths were refused by both
            // calls.
            nulls += ::readImageFile(QFile::decodeName(path), QSize(), &error).isNull()
                    && error == ImageReadError::NotRegularFile
                ? 1
                : 0;
            nulls += openRegularFile(file, QFile::decodeName(path)) ? 0 : 1;
        }
        done = true;
    });
    // Polls for at most five seconds in 10 ms steps.
    for (int waited = 0; !done && waited < 5000; waited += 10)
        QThread::msleep(10);
    const bool blocked = !done;
    if (blocked) {
        // Free the reader: a writer that opens and closes the FIFO gives it
        // an end of file.
        for (int i = 0; i < 4; ++i)
            ::close(::open(fifo.constData(), O_WRONLY));
    }
    // Joined before any check can return, because destroying a joinable std::thread terminates the
    // program and the thread captures locals by reference.
    reader.join();
    QVERIFY2(!blocked, "reading a FIFO blocked");
    QCOMPARE(nulls.load(), 4);
}

// The descriptor a file reads is closed with the file, once, and by the code
// that opened it: a folder then listed on another thread takes the same
// number without sharing anything with the file. The lister waits on Qt's
// semaphore, as Qt's pool threads wait for work: a thread checker does not
// see that order, so had it not seen the close either, it would report the
// listing as a race with the file's open.
void tst_ImageHelpers::descriptorClosesWithTheFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("closed") << "close";
    QTest::newRow("destroyed") << "destroy";
    QTest::newRow("opened again by name") << "reopen";
}

void tst_ImageHelpers::descriptorClosesWithTheFile()
{
    QFETCH(QString, end);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("descriptor.png");
    QVERIFY(sample(QImage::Format_ARGB32, 4, 4).save(path, "PNG"));

    QSemaphore go;
    // Stays -1 unless the lister opens the folder; compared with fd at the end.
    int reused = -1;
    // The lister waits on go until the file's number is free, then opens the folder; POSIX hands
    // out the lowest free descriptor number, so it should receive the freed one.
    std::thread lister([&] {
        go.acquire();
        if (DIR *dir = ::opendir(QFile::encodeName(m_dir.path()).constData())) {
            reused = ::dirfd(dir);
            ::closedir(dir);
        }
    });
    // If a QVERIFY or QCOMPARE returns early, the guard still releases and joins the lister; after
    // the normal join, joinable() is false and the guard does nothing.
    const auto joinLister = qScopeGuard([&] {
        if (lister.joinable()) {
            go.release();
            lister.join();
        }
    });

    auto file = std::make_unique<QFile>();
    QVERIFY(openRegularFile(*file, path));
    const int fd = int(file->handle());
    QVERIFY(fd >= 0);
    // The destroy row frees the QFile without calling close; the other rows close it explicitly.
    if (end == "destroy")
        file.reset();
    else
        file->close();
    if (end == "reopen") {
        // Someone else's descriptor takes the freed number; the file, opened
        // again by name and closed, must leave it alone.
        const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(other, fd);
        file->setFileName(path);
        // The file reopened by name gets a different number because fd is taken; closing it must
        // not touch other.
        QVERIFY(file->open(QIODevice::ReadOnly));
        file->close();
        // F_GETFD succeeds only on an open descriptor, so this proves other survived the file's
        // close.
        QVERIFY(::fcntl(other, F_GETFD) >= 0);
        ::close(other);
    } else {
        // Cleared first, so an EBADF left over from an earlier call cannot satisfy the check.
        errno = 0;
        QCOMPARE(::fcntl(fd, F_GETFD), -1);
        QCOMPARE(errno, EBADF);
    }

    // Released only now, when fd is free in every row, so the lister's opendir can take that
    // number.
    go.release();
    lister.join();
    QCOMPARE(reused, fd);
}

void tst_ImageHelpers::oversizedStreamImageIsNotDecoded()
{
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // The same 10001 x 10000 pixel count as huge.png, one row over the limit.
    QImage huge(10001, 10000, QImage::Format_Mono);
    huge.fill(0);
    QVERIFY(huge.save(&buffer, "PNG"));
    QByteArray bytes;
    // The header is a qint32 value of 1, which QDataStream writes as four big-endian bytes; the
    // PNG bytes follow it directly.
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(1);
    bytes.append(png);
    // The oversized picture must give a null image even though the bytes are well formed.
    QVERIFY(byteArrayToImage(bytes).isNull());

    // The same layout with a small picture still reads.
    const QImage small = sample(QImage::Format_ARGB32, 5, 6);
    QCOMPARE(byteArrayToImage(imageToByteArray(small)), small);
}

void tst_ImageHelpers::calcFitScale_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("offset");
    // 1600 x 1200 into 800 x 800: the smaller ratio, 0.5, gives 800 x 600, centred with (800 -
    // 600) / 2 = 100 above it.
    QTest::newRow("wide picture, width decides") << QSize(1600, 1200) << QSize(800, 800) << 0.5
                                                 << QPoint(0, 100);
    // The ratios are 778 / 300 = 2.59 and 408 / 600 = 0.68; at 0.68 the picture is 204 x 408, so
    // offX is (778 - 204) / 2 = 287.
    QTest::newRow("tall picture, height decides") << QSize(300, 600) << QSize(778, 408) << 0.68
                                                  << QPoint(287, 0);
    QTest::newRow("small picture is enlarged") << QSize(400, 300) << QSize(800, 800) << 2.0
                                               << QPoint(0, 100);
    // Scale 7 / 3 makes a 7 x 7 picture; (10 - 7) / 2 = 1.5 is cut to 1.
    QTest::newRow("odd leftover truncated") << QSize(3, 3) << QSize(10, 7) << 7.0 / 3
                                            << QPoint(1, 0);
    // A zero width gives scale 0 and puts the zero-size picture at the centre, half of the area.
    QTest::newRow("empty picture") << QSize(0, 10) << QSize(800, 600) << 0.0 << QPoint(400, 300);
}

void tst_ImageHelpers::calcFitScale()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(double, scale);
    QFETCH(QPoint, offset);
    // Offsets start at -7, so a call that never writes them fails every row.
    int offX = -7;
    int offY = -7;
    // QCOMPARE compares doubles fuzzily, so a computed 408 / 600 matches the literal 0.68.
    QCOMPARE(::calcFitScale(picture.width(), picture.height(), area.width(), area.height(), offX,
                            offY),
             scale);
    QCOMPARE(QPoint(offX, offY), offset);
}

QTEST_GUILESS_MAIN(tst_ImageHelpers)
#include "tst_imagehelpers.moc"
