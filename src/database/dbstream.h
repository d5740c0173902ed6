#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <cstring>

// Readers for the Qt container and image forms used by the database file that
// never trust the file: each count is checked against the bytes that remain
// before anything is allocated, and any failure leaves the stream's status
// set (ReadPastEnd or ReadCorruptData) and the output empty. Qt's own
// operators reserve the stored count up front, which a damaged file turns
// into an allocation of gigabytes.
namespace DbStream {

// What bytesLeft assumes for a sequential device (1 GiB).
constexpr qint64 sequentialBound = qint64(1) << 30;

// Bytes left to read on a random-access device; sequentialBound for
// sequential devices, where nothing can be known in advance.
qint64 bytesLeft(const QDataStream &in);

// Marks the stream as damaged (unless it already failed) and returns false.
bool fail(QDataStream &in);

// True when the stream has not failed.
inline bool ok(const QDataStream &in)
{
    return in.status() == QDataStream::Ok;
}

// Checks a stored count of entries that take at least minEntryBytes each
// (at least 1 is assumed). A negative count is left for the caller to treat
// as empty; a count that cannot fit in what is left fails the stream.
bool countFits(QDataStream &in, qint64 count, qint64 minEntryBytes);

// Reads a quint32 count followed by that many entries.
bool readStringList(QDataStream &in, QStringList &list);
bool readStringVector(QDataStream &in, QVector<QString> &vector);
bool readByteArrayList(QDataStream &in, QList<QByteArray> &list);
// A map stored as a count and key/value pairs.
bool readStringMap(QDataStream &in, QMap<QString, QString> &map);

// Largest picture the reader decodes from a file: pictures in the database
// file are small (icons), and a larger header only asks for a huge buffer.
constexpr int maxImageSide = 16384;
constexpr qint64 maxImagePixels = 32 * 1024 * 1024;

// A QImage in its stream form (a non-zero marker followed by PNG data). The
// PNG header is checked against the limits above before decoding.
bool readImage(QDataStream &in, QImage &image);
// The pixels that the pictures of one document may still take. With decode
// false the pictures are only weighed: each is checked against what is left
// and skipped chunk by chunk, and image stays null; a loader can so refuse a
// document at once, before it decodes a single picture.
struct PixelBudget
{
    qint64 left = 0;
    bool decode = true;
};

// readImage within a budget shared by the pictures of one document: a
// picture whose header claims more than is left fails the stream before it
// is decoded; a picture read or weighed takes its pixels off the budget.
bool readImage(QDataStream &in, QImage &image, PixelBudget &budget);

// A QPainterPath in its stream form: an element count, each element's type
// and point (20 bytes), the start of the current contour and the fill rule.
// The count is checked against what is left, and the elements must form a
// path Qt can walk (types 0 to 3, a curve followed by its two control
// points, finite points, the contour start inside the path).
bool readPainterPath(QDataStream &in, QPainterPath &path);

// A QIcon in its stream form. Only icons of pixmaps are accepted; an entry
// without a picture is dropped rather than letting a file name stored in the
// file make the icon read a local file. An icon is built on the GUI thread
// of a GUI application only: elsewhere the data is checked, the icon stays
// null and, when later is given, the checked icon goes there for
// iconFromBytes on the GUI thread (empty when there is no picture).
bool readIcon(QDataStream &in, QIcon &icon, QByteArray *later = nullptr);
// The icon that readIcon kept for later; on the GUI thread only.
QIcon iconFromBytes(const QByteArray &later);

// Reads the plain items of the file (integers, doubles, texts, times) from
// memory instead of one device read per item. The bytes come either from a
// buffer held by the caller or, in windows of a few hundred kilobytes, from a
// random-access device starting at its current position; syncDevice() then
// puts the device just after the last byte used. Failures follow
// QDataStream: the first one sticks (ReadPastEnd, ReadCorruptData), and a
// failed read gives 0 or an empty text. Every length is checked against what
// is left before anything is allocated.
class BufferReader
{
public:
    // Reads bytes [data, data + size) that the caller keeps alive.
    BufferReader(const char *data, qint64 size);
    // Reads from the device's current position; the device must be random
    // access and stay open while the reader is used.
    explicit BufferReader(QIODevice *device);
    BufferReader(const BufferReader &) = delete;
    BufferReader &operator=(const BufferReader &) = delete;

    QDataStream::Status status() const { return m_status; }
    bool ok() const { return m_status == QDataStream::Ok; }
    // Sets a failure unless one is already set; returns false.
    bool fail(QDataStream::Status status = QDataStream::ReadCorruptData);
    // Bytes not read yet.
    qint64 bytesLeft() const { return qint64(m_end - m_cur) + m_deviceLeft; }
    // Bytes read since the start.
    qint64 consumed() const { return m_consumedBefore + qint64(m_cur - m_window); }
    // See DbStream::countFits.
    bool countFits(qint64 count, qint64 minEntryBytes);

    qint8 readInt8();
    // The numbers read most (every value of a load) are read here when the
    // window holds them, and by the out-of-line reader otherwise.
    qint32 readInt32()
    {
        if (Q_LIKELY(m_end - m_cur >= 4 && ok())) {
            const qint32 value = qFromBigEndian<qint32>(m_cur);
            m_cur += 4;
            return value;
        }
        return readInt32Slowly();
    }
    quint32 readUInt32() { return quint32(readInt32()); }
    qint64 readInt64()
    {
        if (Q_LIKELY(m_end - m_cur >= 8 && ok())) {
            const qint64 value = qFromBigEndian<qint64>(m_cur);
            m_cur += 8;
            return value;
        }
        return readInt64Slowly();
    }
    double readDouble()
    {
        const quint64 bits = quint64(readInt64());
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A QString in its stream form: null for 0xFFFFFFFF, an empty non-null
    // text for 0, an odd byte count is damage.
    QString readString();
    // The raw form of a text without decoding it: the byte count (0xFFFFFFFF
    // for null) and, for a proper text, its UTF-16 big-endian bytes, valid
    // until the next read. False on damage.
    bool readStringBytes(quint32 &byteCount, const char *&bytes)
    {
        // A proper text that the window holds whole.
        if (Q_LIKELY(m_end - m_cur >= 4 && ok())) {
            const quint32 count = qFromBigEndian<quint32>(m_cur);
            if (count != 0xFFFFFFFFu && count != 0 && !(count & 1u)
                && quint64(m_end - m_cur) - 4 >= count) {
                byteCount = count;
                bytes = m_cur + 4;
                m_cur += 4 + count;
                return true;
            }
        }
        return readStringBytesSlowly(byteCount, bytes);
    }
    // A text made from the bytes that readStringBytes gave.
    static QString stringFromBytes(quint32 byteCount, const char *bytes);
    // A QDateTime in the form of stream version 12: Julian day (quint32),
    // milliseconds of the day (quint32), zone code (qint8).
    QDateTime readDateTime();

    // Moves a device reader's device to just after the last byte read.
    bool syncDevice();

private:
    // Makes n bytes available at m_cur; false (ReadPastEnd) when fewer are left.
    bool ensure(qint64 n);
    qint32 readInt32Slowly();
    qint64 readInt64Slowly();
    bool readStringBytesSlowly(quint32 &byteCount, const char *&bytes);

    const char *m_cur = nullptr;
    const char *m_end = nullptr;
    const char *m_window = nullptr; // start of the bytes in memory
    QIODevice *m_device = nullptr;
    qint64 m_deviceStart = 0;
    qint64 m_deviceLeft = 0; // bytes still on the device
    qint64 m_consumedBefore = 0; // bytes of earlier windows
    QByteArray m_buffer; // the window of a device reader
    QDataStream::Status m_status = QDataStream::Ok;
};

} // namespace DbStream
