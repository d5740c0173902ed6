#include "dbstream.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <QSize>
#include <QThread>
#include <QtEndian>

namespace DbStream {

namespace {

constexpr qint64 stringMinBytes = 4;

template<typename Container> bool readStrings(QDataStream &in, Container &out)
{
    out.clear();
    quint32 n = 0;
    in >> n;
    if (!ok(in) || !countFits(in, n, stringMinBytes))
        return false;
    Container read;
    for (quint32 i = 0; i < n; ++i) {
        QString text;
        in >> text;
        if (!ok(in))
            return false;
        read.append(text);
    }
    out = read;
    return true;
}

bool isPngSignature(const QByteArray &head)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return head.size() >= 24 && head.startsWith(QByteArray::fromRawData(signature, 8))
        && head.mid(12, 4) == "IHDR";
}

bool guiThreadOfGuiApp()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

qint64 bytesLeft(const QDataStream &in)
{
    const QIODevice *device = in.device();
    if (!device)
        return 0;
    // Nothing is known ahead on a pipe or socket; a generous bound still
    // stops counts that would otherwise run for billions of empty entries.
    if (device->isSequential())
        return sequentialBound;
    return qMax<qint64>(0, device->size() - device->pos());
}

bool fail(QDataStream &in)
{
    if (in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

bool countFits(QDataStream &in, qint64 count, qint64 minEntryBytes)
{
    if (count <= 0)
        return true;
    if (count > bytesLeft(in) / qMax<qint64>(1, minEntryBytes))
        return fail(in);
    return true;
}

bool readStringList(QDataStream &in, QStringList &list)
{
    return readStrings(in, list);
}

bool readStringVector(QDataStream &in, QVector<QString> &vector)
{
    return readStrings(in, vector);
}

bool readByteArrayList(QDataStream &in, QList<QByteArray> &list)
{
    list.clear();
    quint32 n = 0;
    in >> n;
    if (!ok(in) || !countFits(in, n, 4))
        return false;
    QList<QByteArray> read;
    for (quint32 i = 0; i < n; ++i) {
        QByteArray bytes;
        in >> bytes;
        if (!ok(in))
            return false;
        read.append(bytes);
    }
    list = read;
    return true;
}

bool readStringMap(QDataStream &in, QMap<QString, QString> &map)
{
    map.clear();
    quint32 n = 0;
    in >> n;
    if (!ok(in) || !countFits(in, n, 2 * stringMinBytes))
        return false;
    QMap<QString, QString> read;
    for (quint32 i = 0; i < n; ++i) {
        QString key;
        QString value;
        in >> key >> value;
        if (!ok(in))
            return false;
        read.insert(key, value);
    }
    map = read;
    return true;
}

bool readImage(QDataStream &in, QImage &image)
{
    image = QImage();
    qint32 marker = 0;
    in >> marker;
    if (!ok(in))
        return false;
    if (marker == 0)
        return true;
    QIODevice *device = in.device();
    const QByteArray head = device ? device->peek(24) : QByteArray();
    if (!isPngSignature(head))
        return fail(in);
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    if (width == 0 || height == 0 || width > quint32(maxImageSide) || height > quint32(maxImageSide)
        || qint64(width) * qint64(height) > maxImagePixels)
        return fail(in);
    QImageReader reader(device, "png");
    QImage read = reader.read();
    if (read.isNull())
        return fail(in);
    image = read;
    return true;
}

bool readIcon(QDataStream &in, QIcon &icon)
{
    icon = QIcon();
    QString key;
    in >> key;
    if (!ok(in))
        return false;
    if (key.isEmpty())
        return true;
    if (key != QLatin1String("QPixmapIconEngine"))
        return fail(in);
    qint32 n = 0;
    in >> n;
    // Per entry at least: image marker, file name, size, mode and state.
    if (!ok(in) || !countFits(in, n, 4 + 4 + 8 + 4 + 4))
        return false;

    QByteArray entries;
    QDataStream rebuilt(&entries, QIODevice::WriteOnly);
    rebuilt.setVersion(in.version());
    qint32 kept = 0;
    for (qint32 i = 0; i < n; ++i) {
        QImage image;
        QString fileName;
        QSize size;
        quint32 mode = 0;
        quint32 state = 0;
        if (!readImage(in, image))
            return false;
        in >> fileName >> size >> mode >> state;
        if (!ok(in))
            return false;
        if (mode > QIcon::Selected || state > QIcon::Off)
            return fail(in);
        if (image.isNull())
            continue;
        rebuilt << image << fileName << size << mode << state;
        ++kept;
    }
    // QPixmap needs the GUI application and its thread.
    if (kept == 0 || !guiThreadOfGuiApp())
        return true;

    // Every entry now has its picture, so Qt's own reader builds the icon
    // without ever looking at a file name.
    QByteArray whole;
    QDataStream out(&whole, QIODevice::WriteOnly);
    out.setVersion(in.version());
    out << key << kept;
    whole.append(entries);
    QDataStream back(whole);
    back.setVersion(in.version());
    back >> icon;
    return true;
}

} // namespace DbStream
