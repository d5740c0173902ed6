/*
 * Reads database stream parts defensively. Each count is checked against the bytes left before
 * anything is allocated, and a bad value sets ReadCorruptData so that later reads stop. Images,
 * painter paths and icons are handed to Qt's own readers only after their bytes are validated.
 * BufferReader reads the same big-endian layout from memory or a seekable device through a sliding
 * window; it tracks its own status and consumed count, so syncDevice can put the device where
 * parsing stopped.
 */
#include "dbstream.h"

#include <QBuffer>
#include <QDate>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <QSize>
#include <QThread>
#include <QTime>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace DbStream {

namespace {

// This is the smallest encoding of a QString: its 32-bit length alone, as for a null or empty
// string.
constexpr qint64 stringMinBytes = 4;

// Bytes a device reader holds in memory at a time; a longer item gets a
// window of its own size.
constexpr qint64 readerWindowBytes = 256 * 1024;

template<typename Container> bool readStrings(QDataStream &in, Container &out)
{
    out.clear();
    quint32 n = 0;
    in >> n;
    if (!ok(in) || !countFits(in, n, stringMinBytes))
        return false;
    // Entries are built into a local so that out stays empty if the read fails part-way.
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
    // The check needs 24 bytes: the eight-byte signature, then the IHDR chunk type at offset 12.
    // The width and height are read later at offsets 16 and 20.
    return head.size() >= 24 && head.startsWith(QByteArray::fromRawData(signature, 8))
        && head.mid(12, 4) == "IHDR";
}

bool guiThreadOfGuiApp()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Returns false without a QGuiApplication or on any other thread.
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
    // Only an Ok status is replaced, so the first failure's status is kept.
    if (in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

bool countFits(QDataStream &in, qint64 count, qint64 minEntryBytes)
{
    if (count <= 0)
        return true;
    // For example, with 100 bytes left and 8-byte entries, up to 12 entries fit; a count of 13
    // fails before any entry is read.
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
    PixelBudget unbounded { maxImagePixels, true };
    return readImage(in, image, unbounded);
}

// Moves past a PNG stream chunk by chunk, up to and with its IEND chunk.
static bool skipPngStream(QDataStream &in)
{
    char signature[8];
    if (in.readRawData(signature, 8) != 8)
        return fail(in);
    for (;;) {
        quint32 length = 0;
        char type[4];
        in >> length;
        if (!ok(in) || in.readRawData(type, 4) != 4)
            return fail(in);
        // The data and its CRC must be there.
        if (qint64(length) + 4 > bytesLeft(in)
            || in.skipRawData(int(length) + 4) != int(length) + 4)
            return fail(in);
        // The chunk is skipped before its type is compared, so IEND's CRC is consumed too.
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
    }
}

bool readImage(QDataStream &in, QImage &image, PixelBudget &budget)
{
    image = QImage();
    qint32 marker = 0;
    in >> marker;
    if (!ok(in))
        return false;
    // A zero marker means no picture: the read succeeds with a null image.
    if (marker == 0)
        return true;
    QIODevice *device = in.device();
    // peek leaves the device position unchanged, so the PNG reader below still starts at the
    // signature.
    const QByteArray head = device ? device->peek(24) : QByteArray();
    if (!isPngSignature(head))
        return fail(in);
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    // The size comes from the IHDR header before any decoding, so a picture that is too large is
    // rejected without allocating. A 2000x1500 picture within the side limits costs 3,000,000
    // pixels and fails if less budget is left.
    if (width == 0 || height == 0 || width > quint32(maxImageSide) || height > quint32(maxImageSide)
        || qint64(width) * qint64(height) > maxImagePixels
        || qint64(width) * qint64(height) > budget.left)
        return fail(in);
    if (!budget.decode) {
        budget.left -= qint64(width) * qint64(height);
        // Without decoding, the pixels are still charged to the budget and the PNG is skipped
        // chunk by chunk, leaving the image null.
        return skipPngStream(in);
    }
    // The signature is checked: Qt's own PNG reader, without asking every
    // image format plugin (each a library to load) whether it knows the bytes.
    QImageReader reader(device, "png");
    reader.setAutoDetectImageFormat(false);
    QImage read = reader.read();
    // A PNG that passes the header checks but fails to decode still fails the whole read.
    if (read.isNull())
        return fail(in);
    image = read;
    budget.left -= qint64(width) * qint64(height);
    return true;
}

bool readPainterPath(QDataStream &in, QPainterPath &path)
{
    path = QPainterPath();
    qint32 count = 0;
    in >> count;
    if (!ok(in))
        return false;
    if (count == 0)
        return true;
    constexpr qint64 elementBytes = 4 + 8 + 8;
    // Each element is a qint32 type plus two doubles, 20 bytes; the extra 8 bytes are the contour
    // start and fill rule. So 10 elements need 208 bytes left.
    if (count < 0 || !countFits(in, qint64(count) * elementBytes + 8, 1))
        return fail(in);
    // The checked bytes are handed to Qt's own reader, which builds the path
    // exactly as it was written.
    QByteArray bytes;
    QDataStream copy(&bytes, QIODevice::WriteOnly);
    copy.setVersion(in.version());
    copy << count;
    int curveData = 0; // control points still owed to a curve
    for (qint32 i = 0; i < count; ++i) {
        qint32 type = 0;
        double x = 0;
        double y = 0;
        in >> type >> x >> y;
        if (!ok(in))
            return false;
        if (type < QPainterPath::MoveToElement || type > QPainterPath::CurveToDataElement
            || !std::isfinite(x) || !std::isfinite(y) || (i == 0 && type != 0))
            return fail(in);
        // Data elements must come exactly while a curve still owes control points. A CurveTo owes
        // two, so CurveTo, Data, Data is accepted and a third Data fails.
        if ((type == QPainterPath::CurveToDataElement) != (curveData > 0))
            return fail(in);
        curveData = type == QPainterPath::CurveToElement ? 2
                                                         : qMax(0, curveData - 1);
        copy << type << x << y;
    }
    qint32 contourStart = 0;
    qint32 fillRule = 0;
    in >> contourStart >> fillRule;
    if (!ok(in))
        return false;
    // The read fails on a curve left short of its data, a contour start outside 0..count-1, or any
    // other fill rule.
    if (curveData > 0 || contourStart < 0 || contourStart >= count
        || (fillRule != Qt::OddEvenFill && fillRule != Qt::WindingFill))
        return fail(in);
    copy << contourStart << fillRule;
    QDataStream rebuilt(bytes);
    rebuilt.setVersion(in.version());
    rebuilt >> path;
    return true;
}

bool readIcon(QDataStream &in, QIcon &icon, QByteArray *later)
{
    icon = QIcon();
    if (later)
        later->clear();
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
        // Pictures are read with the unbounded budget, so each is limited only by the per-image
        // caps.
        if (!readImage(in, image))
            return false;
        in >> fileName >> size >> mode >> state;
        if (!ok(in))
            return false;
        // QIcon's modes end with Selected and its states with Off, so larger values are rejected
        // before anything is built.
        if (mode > QIcon::Selected || state > QIcon::Off)
            return fail(in);
        // Entries without a picture are dropped, and kept counts only the others.
        if (image.isNull())
            continue;
        rebuilt << image << fileName << size << mode << state;
        ++kept;
    }
    if (kept == 0)
        return true;
    // QPixmap needs the GUI application and its thread.
    const bool buildNow = guiThreadOfGuiApp();
    // Off the GUI thread with nowhere to defer to, the icon stays null, but the stream has still
    // moved past it.
    if (!buildNow && !later)
        return true;

    // Every entry now has its picture, so Qt's own reader builds the icon
    // without ever looking at a file name.
    QByteArray whole;
    QDataStream out(&whole, QIODevice::WriteOnly);
    out.setVersion(in.version());
    // The stream version goes first so that iconFromBytes can read the rest with the same version
    // later.
    out << qint32(in.version()) << key << kept;
    whole.append(entries);
    if (buildNow)
        icon = iconFromBytes(whole);
    else
        *later = whole;
    return true;
}

QIcon iconFromBytes(const QByteArray &later)
{
    QIcon icon;
    // Empty bytes or a call off the GUI thread give a null icon. Bytes deferred by readIcon become
    // an icon only when passed here on the GUI thread.
    if (later.isEmpty() || !guiThreadOfGuiApp())
        return icon;
    QDataStream back(later);
    qint32 version = 0;
    back >> version;
    back.setVersion(version);
    back >> icon;
    return icon;
}

// ---- BufferReader -------------------------------------------------------------

BufferReader::BufferReader(const char *data, qint64 size)
    : m_cur(data)
    , m_end(data + qMax<qint64>(0, size))
    , m_window(data)
{
}

BufferReader::BufferReader(QIODevice *device)
    : m_device(device)
{
    // Only an open, random-access device is accepted; otherwise the reader starts in ReadPastEnd
    // and every read fails.
    if (!device || !device->isOpen() || device->isSequential()) {
        m_device = nullptr;
        m_status = QDataStream::ReadPastEnd;
        return;
    }
    m_deviceStart = device->pos();
    // Every byte from the current position on may be read; m_deviceLeft counts those not yet in a
    // window.
    m_deviceLeft = qMax<qint64>(0, device->size() - m_deviceStart);
}

bool BufferReader::fail(QDataStream::Status status)
{
    if (m_status == QDataStream::Ok)
        m_status = status;
    return false;
}

bool BufferReader::countFits(qint64 count, qint64 minEntryBytes)
{
    if (!ok())
        return false;
    if (count <= 0)
        return true;
    if (count > bytesLeft() / qMax<qint64>(1, minEntryBytes))
        return fail();
    return true;
}

bool BufferReader::ensure(qint64 n)
{
    if (!ok())
        return false;
    const qint64 inWindow = qint64(m_end - m_cur);
    if (inWindow >= n)
        return true;
    // A window is one QByteArray; nothing stored in the file is that long.
    if (n > qint64(std::numeric_limits<int>::max()) - readerWindowBytes)
        return fail(QDataStream::ReadCorruptData);
    if (!m_device || n > inWindow + m_deviceLeft) {
        // Like QDataStream: what is left is used up and the read fails.
        m_consumedBefore += qint64(m_cur - m_window);
        m_window = m_cur = m_end;
        return fail(QDataStream::ReadPastEnd);
    }
    // Keep the unread tail, then fill the window from the device.
    m_consumedBefore += qint64(m_cur - m_window);
    // Suppose 8 bytes are needed, 3 are in the window and 1 MiB remains on the device: wanted is
    // 262144 and 262141 bytes are read. Near the end, wanted shrinks to what remains.
    const qint64 capacity = qMax(readerWindowBytes, n);
    const qint64 wanted = qMin(capacity, inWindow + m_deviceLeft);
    QByteArray next;
    // The old buffer is reused only when it is unshared, big enough and holds m_cur; memmove
    // handles a tail that overlaps its own destination.
    if (m_buffer.isDetached() && m_buffer.size() >= wanted && m_cur >= m_buffer.constData()
        && m_cur <= m_buffer.constData() + m_buffer.size()) {
        std::memmove(m_buffer.data(), m_cur, size_t(inWindow));
        next = std::move(m_buffer);
    } else {
        next.resize(int(wanted));
        if (inWindow > 0)
            std::memcpy(next.data(), m_cur, size_t(inWindow));
    }
    const qint64 toRead = wanted - inWindow;
    const qint64 got = m_device->read(next.data() + inWindow, toRead);
    // A short device read drops the window and all remaining device bytes, so every later read
    // fails.
    if (got != toRead) {
        m_buffer.clear();
        m_window = m_cur = m_end = nullptr;
        m_deviceLeft = 0;
        return fail(QDataStream::ReadPastEnd);
    }
    m_deviceLeft -= got;
    m_buffer = std::move(next);
    m_window = m_cur = m_buffer.constData();
    m_end = m_cur + wanted;
    return true;
}

qint8 BufferReader::readInt8()
{
    if (!ensure(1))
        return 0;
    return qint8(*m_cur++);
}

qint32 BufferReader::readInt32Slowly()
{
    if (!ensure(4))
        return 0;
    const qint32 value = qFromBigEndian<qint32>(m_cur);
    m_cur += 4;
    return value;
}

qint64 BufferReader::readInt64Slowly()
{
    if (!ensure(8))
        return 0;
    const qint64 value = qFromBigEndian<qint64>(m_cur);
    m_cur += 8;
    return value;
}

bool BufferReader::readStringBytesSlowly(quint32 &byteCount, const char *&bytes)
{
    bytes = nullptr;
    byteCount = readUInt32();
    if (!ok())
        return false;
    // 0xFFFFFFFF marks a null string and 0 an empty one. Both return without bytes, and
    // stringFromBytes tells them apart.
    if (byteCount == 0xFFFFFFFFu || byteCount == 0)
        return true;
    // The bytes are UTF-16 units of two bytes each, so an odd count is corrupt.
    if (byteCount & 1u)
        return fail(QDataStream::ReadCorruptData);
    if (!ensure(qint64(byteCount)))
        return false;
    // bytes points into the window and stays valid only until the next ensure refills it.
    bytes = m_cur;
    m_cur += byteCount;
    return true;
}

QString BufferReader::stringFromBytes(quint32 byteCount, const char *bytes)
{
    if (byteCount == 0xFFFFFFFFu)
        return QString();
    if (byteCount == 0 || !bytes)
        return QString(QLatin1String(""));
    const int units = int(byteCount / 2);
    QString text(units, Qt::Uninitialized);
    qFromBigEndian<quint16>(bytes, units, text.data());
    return text;
}

QString BufferReader::readString()
{
    quint32 byteCount = 0;
    const char *bytes = nullptr;
    if (!readStringBytes(byteCount, bytes))
        return QString();
    return stringFromBytes(byteCount, bytes);
}

QDateTime BufferReader::readDateTime()
{
    // The nine bytes are the Julian day, the milliseconds and the one-byte zone code.
    if (!ensure(9))
        return QDateTime();
    const char *raw = m_cur;
    m_cur += 9;
    const quint32 julianDay = qFromBigEndian<quint32>(raw);
    const quint32 msecs = qFromBigEndian<quint32>(raw + 4);
    const qint8 zone = qint8(raw[8]);
    // The zone codes of stream versions up to 12: -1 to 1 local time, 2 UTC,
    // 3 offset from UTC, 4 time zone. The last two are rare and need Qt's
    // own handling; everything else is built here the way Qt's reader does.
    if (zone == 3 || zone == 4) {
        QDataStream in(QByteArray::fromRawData(raw, 9));
        in.setVersion(12);
        QDateTime time;
        in >> time;
        return time;
    }
    const QDate date = julianDay != 0 ? QDate::fromJulianDay(qint64(julianDay)) : QDate();
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    return QDateTime(date, time, zone == 2 ? Qt::UTC : Qt::LocalTime);
}

bool BufferReader::syncDevice()
{
    if (!m_device)
        return false;
    // Puts the device where parsing stopped, since the window may have read ahead of it.
    return m_device->seek(m_deviceStart + consumed());
}

} // namespace DbStream
