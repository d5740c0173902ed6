#include "imagehelpers.h"

#include <QPainter>
#include <QTest>

namespace {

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

} // namespace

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
};

void tst_ImageHelpers::byteArrayRoundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("ARGB32 with alpha") << sample(QImage::Format_ARGB32, 10, 20);
    QTest::newRow("RGB32") << sample(QImage::Format_RGB32, 7, 3);
    QTest::newRow("null") << QImage();
}

void tst_ImageHelpers::byteArrayRoundTrip()
{
    QFETCH(QImage, image);
    const QImage back = byteArrayToImage(imageToByteArray(image));
    QCOMPARE(back.isNull(), image.isNull());
    QCOMPARE(back, image);
}

void tst_ImageHelpers::damagedBytesGiveNullImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = imageToByteArray(sample(QImage::Format_ARGB32, 10, 20));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("this is not an image at all");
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
    const QImage before = original.copy();
    QScopedPointer<QImage> copy(copyImage(original));
    QCOMPARE(copy->size(), QSize(10, 20));
    QCOMPARE(*copy, before);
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
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32), image);
}

QTEST_GUILESS_MAIN(tst_ImageHelpers)
#include "tst_imagehelpers.moc"
